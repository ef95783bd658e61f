// The platform's element names. The engine builds its branches from the element names it was
// designed with; on this platform some of them are macOS elements with a Linux counterpart,
// and some are upstream names whose extended behaviour comes from a stand-in of our own
// (lumiplatform) that cannot take the upstream name. Every such mapping lives in this table
// and nowhere else. Elements our plug-in registers under their own names (the UVC source, the
// face landmark element, the transformation element, background removal, audio delay) need
// no entry.
#include "GraphHelper.h"

#include <cstring>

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
    // VideoToolbox and AudioToolbox codecs.
    {"vtenc_h264", "x264enc"},
    {"vtenc_h264_hw", "x264enc"},
    {"vtenc_h265", "x265enc"},
    {"vtenc_h265_hw", "x265enc"},
    {"vtdec", "avdec_h264"},
    {"atdec", "avdec_aac"},
};
} // namespace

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
