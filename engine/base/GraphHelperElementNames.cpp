// The platform's element names. The engine builds its branches from the element names it was
// designed with; on this platform some of them are macOS elements with a Linux counterpart,
// and some are upstream names whose extended behaviour comes from a stand-in of our own
// (lumiplatform) that cannot take the upstream name. Every such mapping lives in this table
// and nowhere else. Elements our plug-in registers under their own names (the UVC source, the
// face landmark element, the transformation element, background removal, audio delay) need
// no entry.
#include "GraphHelper.h"

#include <cstring>

#include "VexaGstLog.h"

namespace {
struct ElementNameMapping {
    const char* designName;
    const char* platformName;
};

const ElementNameMapping kElementNames[] = {
    // OpenGL mixer with backgrounds 4 to 7, "background-image" and "custom-colors".
    {"glvideomixer", "vexaglvideomixer"},
    // OpenGL window sink with "do-render" and the "mouse-move" signal.
    {"glimagesinkelement", "vexaglimagesink"},
    // Camera (our camera over v4l2src, with the device index and capture format the engine
    // sets), audio capture and audio monitor.
    {"avfvideosrc", "lumicamerasrc"},
    {"osxaudiosrc", "pulsesrc"},
    {"osxaudiosink", "pulsesink"},
    // VideoToolbox and AudioToolbox codecs. The hardware-only encoders are the hardware
    // encoders of this platform (V4L2 memory-to-memory devices): where none is offered the
    // element is missing and the encoder is refused, never replaced by a software one.
    {"vtenc_h264", "x264enc"},
    {"vtenc_h264_hw", "v4l2h264enc"},
    {"vtenc_h265", "x265enc"},
    {"vtenc_h265_hw", "v4l2h265enc"},
    {"vtdec", "avdec_h264"},
    {"atdec", "avdec_aac"},
    {"ataacenc", "avenc_aac"},
};

// x264enc's settings for the platform H.264 encoder's: "realtime" is x264's zero-latency tune
// (flag 4) at the superfast preset (2), "allow-frame-reordering" false is no B-frames, the
// key-frame interval is "key-int-max", the bit rate (kbit/s) keeps its name.
void toX264(const ElementDescriptor& from, ElementDescriptor& to)
{
    const auto bools = from.getBoolPropertyList();
    if (bools.value(QStringLiteral("realtime"), false)) {
        to.addProperty(QStringLiteral("tune"), 4);
        to.addProperty(QStringLiteral("speed-preset"), 2);
    }
    if (bools.contains(QStringLiteral("allow-frame-reordering")) && !bools.value(QStringLiteral("allow-frame-reordering"))) {
        to.addProperty(QStringLiteral("bframes"), 0u);
    }
    const auto uints = from.getUintPropertyList();
    if (uints.contains(QStringLiteral("max-keyframe-interval"))) {
        to.addProperty(QStringLiteral("key-int-max"), uints.value(QStringLiteral("max-keyframe-interval")));
    }
    const auto ints = from.getIntPropertyList();
    if (ints.contains(QStringLiteral("bitrate"))) {
        to.addProperty(QStringLiteral("bitrate"), static_cast<unsigned int>(ints.value(QStringLiteral("bitrate"))));
    } else if (uints.contains(QStringLiteral("bitrate"))) {
        to.addProperty(QStringLiteral("bitrate"), uints.value(QStringLiteral("bitrate")));
    }
}
} // namespace

void GraphHelper::toPlatformElement(ElementDescriptor& descriptor)
{
    const QString design = descriptor.getPluginName();
    const QString platform = getPlatformElementName(design);
    if (platform == design) {
        return;
    }
    ElementDescriptor translated(platform, descriptor.getDisplayName());
    if (platform == QLatin1String("x264enc")) {
        toX264(descriptor, translated);
    } else if (platform == QLatin1String("avenc_aac")) {
        // Both take the bit rate in bit/s.
        const auto ints = descriptor.getIntPropertyList();
        if (ints.contains(QStringLiteral("bitrate"))) {
            translated.addProperty(QStringLiteral("bitrate"), ints.value(QStringLiteral("bitrate")));
        }
    } else {
        // The hardware encoders take their settings as device controls: they run with the
        // device's own rate and key-frame settings.
        VEXA_LOG("GraphHelper", LOG_LEVEL_WARNING, "settings of %s are not mapped to %s",
                 design.toUtf8().constData(), platform.toUtf8().constData());
    }
    descriptor = translated;
}

QString GraphHelper::getPlatformElementName(const QString& name)
{
    const QByteArray key = name.toUtf8();
    for (const ElementNameMapping& entry : kElementNames) {
        if (std::strcmp(entry.designName, key.constData()) == 0) {
            return QString::fromLatin1(entry.platformName);
        }
    }
    return name;
}
