/*
 * Turns a device path, size, format and rate into a running capture branch, and watches that
 * branch through pad probes. The settings calls choose the capture element's kind. onCreateGraph
 * then makes the element and its caps filter, and onDecodeSource adds a decoder if the delivered
 * format needs one and keeps the decode output pad. Frame counting, end of stream, range
 * conversion and snapshots hang on those pads and run on streaming threads. removeGraph and the
 * destructor therefore take the probes off before freeing the data they use.
 */
#include "VideoCaptureSource.h"
#include "GstRef.h"
#include "VideoCaptureSourceFeatures.h"

#include <QDateTime>
#include <QVariant>
#include <gst/video/video.h>

#include "ColorConversion.h"
#include "GraphHelper.h"
#include "ImageHelper.h"
#include "VexaGstDevice.h"
#include "VexaGstDeviceController.h"
#include "VexaGstDeviceStates.h"
#include "VexaGstLog.h"
#include "VexaThread.h"

namespace {

const char kTag[] = "VideoCaptureSource";
#define SOURCE_ERROR(...) VEXA_LOG(kTag, LOG_LEVEL_ERROR, __VA_ARGS__)

// Buffers before this presentation time are dropped at start for the models that need it.
constexpr quint64 kStartUpDropThreshold = 500000000ULL;

using Plugin = Medora::VIDEO_CAPTURE_SOURCE_PLUGIN;

// The capture-format code the platform camera takes for a format.
int captureFormatCode(int format)
{
    // The code is taken from the configured format, not from the one the branch ends up with. A
    // configured YV12 has no code of its own and gives 0, while the caps filter then asks for
    // NV12. The 6 must stay equal to kCaptureFormatTransportStream, which the codec parser of
    // VideoAudioCaptureSource gives to the same property.
    switch (format) {
    case VIDEO_FORMAT_MJPEG: return 1;
    case VIDEO_FORMAT_BGRA: return 2;
    case VIDEO_FORMAT_YUY2: return 3;
    case VIDEO_FORMAT_UYVY: return 4;
    case VIDEO_FORMAT_NV12: return 5;
    case VIDEO_FORMAT_MPEGTS: return 6;
    default: return 0;
    }
}

} // namespace

// The result is a base name: callers pass it through GraphHelper::getPlatformElementName before
// they make the element.
QString Medora::VideoCaptureSourcePlugin::getPluginName(VIDEO_CAPTURE_SOURCE_PLUGIN plugin)
{
    switch (plugin) {
    case VIDEO_CAPTURE_SOURCE_PLUGIN_DAL: return QStringLiteral("dalsourcesrc");
    case VIDEO_CAPTURE_SOURCE_PLUGIN_UVC: return QStringLiteral("vexauvcsrc");
    default: return QStringLiteral("avfvideosrc");
    }
}

// One snapshot request, shared by the source, the pad probe and the idle callback; the last of
// them to let go frees it. Its mutex guards the fields. Where both locks are needed, finish takes
// the job's mutex first and then the source's m_snapshotMutex. takeSnapshot takes them the other
// way round, but on a job that no other thread knows yet.
struct VideoCaptureSource::SnapshotJob {
    QMutex mutex;
    VideoCaptureSource* source = nullptr; // cleared when the source goes first
    int sourceId = 0;
    VIDEO_FORMAT videoFormat = VIDEO_FORMAT_YUY2;
    IMAGE_FORMAT format = IMAGE_FORMAT_JPEG;
    QString path;
    GstSample* sample = nullptr;
    // Borrowed from the source's decode output pad, so removeGraph clears it before it lets that
    // pad go.
    GstPad* pad = nullptr;
    // Zero means that the frame has been taken or the request given up, so at most one buffer
    // serves a job.
    gulong probeId = 0;

    ~SnapshotJob()
    {
        // The idle callback clears the sample once it has used it, so this frees only a sample
        // that was never handled.
        if (sample) {
            gst_sample_unref(sample);
        }
    }
    // Ends the job for its source (under the job's mutex): the source may take a new one.
    void finish(SNAPSHOT_STATUS status);
};

VideoCaptureSource::VideoCaptureSource(int id, bool multipleOutput, bool decode, bool transformation)
    : QObject(nullptr)
    , CaptureSource(id, SOURCE_TYPE_VIDEO_CAPTURE, multipleOutput, decode)
    , m_transformationEnabled(transformation)
    , m_features(std::make_unique<VideoCaptureSourceFeatures>())
{
}

// After removeGraph the pads are already null and most of this does nothing. The steps matter when
// the object goes without it: the probes carry a plain pointer to this object, and the plane
// layout is read by one of them.
VideoCaptureSource::~VideoCaptureSource()
{
    // The body detection worker and the landmark callback use this object: both end first.
    removeFeatureElements(nullptr);
    if (m_captureSrcPad) {
        if (m_frameRateProbeId) {
            gst_pad_remove_probe(m_captureSrcPad.get(), m_frameRateProbeId);
        }
        m_captureSrcPad.reset();
    }
    if (m_decodeOutputPad) {
        if (m_fullToLimitedProbeId) {
            gst_pad_remove_probe(m_decodeOutputPad.get(), m_fullToLimitedProbeId);
        }
        if (m_endOfStreamProbeId) {
            gst_pad_remove_probe(m_decodeOutputPad.get(), m_endOfStreamProbeId);
        }
        m_decodeOutputPad.reset();
    }
    delete m_planeLayout;
    m_planeLayout = nullptr;
    // A snapshot still on its way is no longer this source's.
    std::shared_ptr<SnapshotJob> job;
    {
        QMutexLocker lock(&m_snapshotMutex);
        job = std::move(m_snapshot);
    }
    // The job's mutex makes this wait for a save or a report in progress. Afterwards finish sees
    // no source and emits nothing, although the image may still be written.
    if (job) {
        QMutexLocker lock(&job->mutex);
        job->source = nullptr;
    }
    if (m_deviceController) {
        m_deviceController->close();
        delete m_deviceController;
        m_deviceController = nullptr;
    }
}

// --- Settings --------------------------------------------------------------------------------

Medora::VIDEO_CAPTURE_SOURCE_PLUGIN VideoCaptureSource::getSuitableSourcePlugin() const
{
    // Decides by the configured format, because m_videoFormat may already hold the replacement the
    // camera delivers. The answer can change as the path and the format become known, so it is
    // worked out again in setDevicePath, setProperty and onCreateGraph.
    switch (m_product) {
    case VexaGstDevice::PRODUCT_KX80: return Medora::VIDEO_CAPTURE_SOURCE_PLUGIN_DAL;
    case VexaGstDevice::PRODUCT_KX82:
    case VexaGstDevice::PRODUCT_KX83:
    case VexaGstDevice::PRODUCT_KX84: return Medora::VIDEO_CAPTURE_SOURCE_PLUGIN_UVC;
    case VexaGstDevice::PRODUCT_KX81:
    case VexaGstDevice::PRODUCT_KT42:
        // Their 10-bit format comes only through the UVC element.
        return m_configuredFormat == VIDEO_FORMAT_P010_10LE ? Medora::VIDEO_CAPTURE_SOURCE_PLUGIN_UVC
                                                       : Medora::VIDEO_CAPTURE_SOURCE_PLUGIN_AVF;
    default: return Medora::VIDEO_CAPTURE_SOURCE_PLUGIN_AVF;
    }
}

void VideoCaptureSource::setDevicePath(QString path)
{
    CaptureSource::setDevicePath(path);
    // The product is read into a local first, so a failed lookup leaves the earlier m_product
    // standing.
    int product = 0;
    if (GraphHelper::getDeviceInfoFromDevicePath(path, product, m_vendorId, m_productId, m_locationId)) {
        m_product = product;
    }
    m_captureKind = getSuitableSourcePlugin();
}

void VideoCaptureSource::setProperty(QSize size, VIDEO_FORMAT format, VexaGstFrameRate frameRate)
{
    // Keeps what was asked for, whereas m_videoFormat may later be changed to what the element
    // delivers.
    m_configuredFormat = format;
    applyOutputFormat(size, format, frameRate);
    // The element kind of two models depends on the format: decide again now that both are known.
    m_captureKind = getSuitableSourcePlugin();
}

// Keeps the source info, m_videoFormat, the two caps strings and the frame rate in step. It runs
// once with the asked format and, for the platform camera, again with the delivered one. Setting
// one of these alone would make the caps filter and the choice of decoder disagree.
void VideoCaptureSource::applyOutputFormat(QSize size, VIDEO_FORMAT format, VexaGstFrameRate frameRate)
{
    setSourceInfoLocked(size, frameRate.getFrameRateN(), frameRate.getFrameRateD(), format);
    m_videoFormat = format;
    GraphHelper::getVideoFormatString(format, m_capsMediaType, m_capsFormatName);
    m_frameRate = frameRate;
}

// Returns the setting now in force, not success: switching it off also returns false. The value
// reaches the device when createCaptureElement next makes a platform camera. The kind must be
// known by then, so set the path and format first.
bool VideoCaptureSource::enableDeviceExclusivity(bool enable)
{
    if (m_captureKind != Medora::VIDEO_CAPTURE_SOURCE_PLUGIN_AVF) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "Unsupported. Set device exclusivity of source ID %d to false.", getId());
        m_deviceExclusivity = false;
    } else {
        m_deviceExclusivity = enable;
    }
    return m_deviceExclusivity;
}

// The element's position becomes the time stamp of captured frames in frameRateProbe. Null turns
// that off.
bool VideoCaptureSource::setReferenceClock(GstElement* element)
{
    m_referenceClock = element;
    return true;
}

// Looks the turn and the mirror up as one combined mode. Turning by 180 and mirroring horizontally
// equals a vertical mirror: rotate 2 and flip 1 give 2. Rotate 2 with flip 3 cancels out and gives
// 0.
int VideoCaptureSource::getFlipModeValue(const VexaGstOverlayParam& param)
{
    static const int kModes[4][4] = {
        {0, 1, 2, 4},   // no rotation: none, horizontal, vertical, both
        {3, -1, -2, 5}, // 90 clockwise
        {4, 2, 1, 0},   // 180
        {5, -2, -1, 3}, // 90 counter-clockwise
    };
    // Values out of range count as no rotation or no flip, so the table is never read outside its
    // bounds: rotate 7 with flip 1 gives 1.
    const int rotate = param.rotate >= 0 && param.rotate <= 3 ? param.rotate : 0;
    const int flip = param.flip >= 1 && param.flip <= 3 ? param.flip : 0;
    return kModes[rotate][flip];
}

void VideoCaptureSource::setOverlayParam(const VexaGstOverlayParam& param)
{
    // The property is looked up first because setting one that an element does not have only
    // raises a GLib warning. Without a landmark element the parameters just go to the base class.
    if (m_faceLandmarkElement && g_object_class_find_property(G_OBJECT_GET_CLASS(m_faceLandmarkElement), "flip-mode")) {
        g_object_set(m_faceLandmarkElement, "flip-mode", getFlipModeValue(param), nullptr);
    }
    Source::setOverlayParam(param);
}

// --- Building the branch ------------------------------------------------------------------------

bool VideoCaptureSource::onCreateGraph(GstElement** last)
{
    // The order matters. The index and kind are needed to make the element, the delivered format
    // must be settled before the caps are built, and the workaround needs the device before the
    // real capture element opens it. connectSourceCapsFilter is virtual, so a derived source can
    // put a longer chain here. The device index is required for every kind, also for those that
    // find their device by other means.
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (!GraphHelper::getAvfVideoSrcDeviceIndexFromDevicePath(m_devicePath, m_deviceIndex)) {
        SOURCE_ERROR("Failed to get device index.");
        return false;
    }
    m_captureKind = getSuitableSourcePlugin();
    updateSourcePluginOutputFormat();
    const QSize size = getSourceInfo().getSize();
    // m_videoFormat is the delivered format at this point, so a device configured for YV12, which
    // arrives as NV12, takes this path too.
    if (m_product == VexaGstDevice::PRODUCT_KX81 && m_videoFormat == VIDEO_FORMAT_NV12 && size == QSize(1920, 1080)
        && m_captureKind != Medora::VIDEO_CAPTURE_SOURCE_PLUGIN_UVC) {
        // The result is not used: if the workaround fails, the branch is still built.
        doKX81Nv12At1080Workaround();
    }
    if (!onCreateSourceGraph()) {
        SOURCE_ERROR("failed to create source graph");
        return false;
    }
    if (!connectSourceCapsFilter()) {
        SOURCE_ERROR("failed to connect source capsfilter");
        return false;
    }
    *last = m_captureCapsFilter;

    m_captureSrcPad = GstRef<GstPad>::adopt(gst_element_get_static_pad(m_sourceElement, "src"));
    // The counters are reset before the probe is added, because the probe updates them from the
    // streaming thread. The timer restarts from zero together with m_lastMeasurement, so the first
    // measuring window starts here.
    m_lastMeasurement = 0;
    m_lastReportedMeasurement = 0;
    m_frameCount = 0;
    m_frameCountAtMeasurement = 0;
    m_frameRateTimer.start();
    if (m_captureSrcPad) {
        m_frameRateProbeId =
            gst_pad_add_probe(m_captureSrcPad.get(), GST_PAD_PROBE_TYPE_BUFFER, frameRateProbe, this, nullptr);
    }
    createDeviceController();
    return true;
}

void VideoCaptureSource::updateSourcePluginOutputFormat()
{
    // The other element kinds keep the configured format, compressed formats included.
    if (m_captureKind != Medora::VIDEO_CAPTURE_SOURCE_PLUGIN_AVF) {
        return;
    }
    // The platform camera delivers raw video, or the transport stream of a capture card as it
    // is: what it cannot deliver as asked it delivers as NV12 (from YV12) or YUY2. The camera is always asked for the configured
    // format, so that a branch built again (detach, attach) asks for the same mode.
    m_requestedCaptureFormat = m_configuredFormat;
    VIDEO_FORMAT output = VIDEO_FORMAT_YUY2;
    switch (m_configuredFormat) {
    case VIDEO_FORMAT_YUY2:
    case VIDEO_FORMAT_UYVY:
    case VIDEO_FORMAT_NV12:
    case VIDEO_FORMAT_BGRA:
    case VIDEO_FORMAT_MPEGTS: output = m_configuredFormat; break;
    case VIDEO_FORMAT_YV12: output = VIDEO_FORMAT_NV12; break;
    default: break;
    }
    // Only the format changes. Size and frame rate are passed back as they were.
    applyOutputFormat(getSourceInfo().getSize(), output, m_frameRate);
}

// The bin takes over the floating element. m_sourceElement is set only after that has worked, so
// it does not name an element outside the pipeline.
bool VideoCaptureSource::onCreateSourceGraph()
{
    GstElement* element = createCaptureElement();
    if (!element) {
        SOURCE_ERROR("failed to get source element");
        return false;
    }
    if (!gst_bin_add(GST_BIN(m_pipeline), element)) {
        SOURCE_ERROR("failed to get source element");
        return false;
    }
    m_sourceElement = element;
    return true;
}

// Makes the element for m_captureKind and tells it which device to open. The platform and DAL
// elements take the index found in onCreateGraph, the UVC element the ids and location that
// setDevicePath looked up. The start-up threshold is in nanoseconds, so 500000000 is 0.5 s. If the
// start-up drop cannot be set up, this is logged and the element is used all the same.
GstElement* VideoCaptureSource::createCaptureElement()
{
    const QString name = GraphHelper::getPlatformElementName(Medora::VideoCaptureSourcePlugin::getPluginName(m_captureKind));
    GstElement* element = gst_element_factory_make(name.toUtf8().constData(), nullptr);
    if (!element) {
        SOURCE_ERROR("failed to create source element");
        return nullptr;
    }
    switch (m_captureKind) {
    case Medora::VIDEO_CAPTURE_SOURCE_PLUGIN_DAL:
        // With do-timestamp the element stamps buffers with the time they arrive, by the
        // pipeline's clock.
        g_object_set(element, "device-index", m_deviceIndex, "do-timestamp", TRUE, nullptr);
        break;
    case Medora::VIDEO_CAPTURE_SOURCE_PLUGIN_UVC:
        g_object_set(element, "vid", m_vendorId, "pid", m_productId, "location-id", m_locationId, "do-timestamp", TRUE,
                     nullptr);
        break;
    default:
        g_object_set(element, "device-index", m_deviceIndex, "capture-format",
                     captureFormatCode(m_requestedCaptureFormat), "lock-device-mode", gboolean(m_deviceExclusivity),
                     nullptr);
        break;
    }
    // Their first frames after start are not settled: half a second of them goes.
    if (m_product == VexaGstDevice::PRODUCT_KT42 && !dropData(element, kStartUpDropThreshold, 10)) {
        SOURCE_ERROR("failed to handle KT42 video");
    } else if (m_product == VexaGstDevice::PRODUCT_KX81 && !dropData(element, kStartUpDropThreshold, 0)) {
        SOURCE_ERROR("failed to handle KX81 video");
    }
    return element;
}

// The caller owns the returned caps. Null means that this class has no caps for the format, as
// with the transport stream, for which VideoAudioCaptureSource builds its own filters. Raw formats
// are recognised by the media type string, MJPEG and H.264 by m_videoFormat.
GstCaps* VideoCaptureSource::getSourceCaps()
{
    const VexaGstSourceInfo info = getSourceInfo();
    const int width = info.getSize().width();
    const int height = info.getSize().height();
    // Held in a local so that the characters stay valid in the compressed case below.
    const QByteArray mediaType = m_capsMediaType.toUtf8();
    if (m_capsMediaType == QLatin1String("video/x-raw")) {
        return gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, m_capsFormatName.toUtf8().constData(),
                                   "width", G_TYPE_INT, width, "height", G_TYPE_INT, height, "framerate",
                                   GST_TYPE_FRACTION, m_frameRate.getFrameRateN(), m_frameRate.getFrameRateD(),
                                   "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    }
    if (m_videoFormat == VIDEO_FORMAT_MJPEG || m_videoFormat == VIDEO_FORMAT_H264) {
        return gst_caps_new_simple(mediaType.constData(), "width", G_TYPE_INT, width, "height", G_TYPE_INT, height,
                                   "framerate", GST_TYPE_FRACTION, m_frameRate.getFrameRateN(),
                                   m_frameRate.getFrameRateD(), "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    }
    return nullptr;
}

bool VideoCaptureSource::connectSourceCapsFilter()
{
    m_captureCapsFilter = GraphHelper::addElementToPipeline(m_pipeline, "capsfilter", nullptr);
    if (!m_captureCapsFilter) {
        SOURCE_ERROR("failed to create capsfilter element");
        return false;
    }
    GstCaps* caps = getSourceCaps();
    if (!caps) {
        SOURCE_ERROR("failed to create caps");
        // A filter without caps would let any format through, so it is taken out again. After a
        // failed link, by contrast, it stays in the pipeline and in its field.
        takeOut(&m_captureCapsFilter);
        return false;
    }
    g_object_set(m_captureCapsFilter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    if (!gst_element_link(m_sourceElement, m_captureCapsFilter)) {
        SOURCE_ERROR("failed to link to capsfilter");
        return false;
    }
    return true;
}

// Chooses by the delivered format. The platform camera's MJPEG and H.264 have become YUY2 by now,
// so the two decoder paths serve the other element kinds. Raw video needs no decoder, and the
// given element itself becomes the output.
bool VideoCaptureSource::onDecodeSource(GstElement* element)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    GstElement* output = nullptr;
    if (m_videoFormat == VIDEO_FORMAT_H264) {
        if (!connectH264Decode(element)) {
            SOURCE_ERROR("failed to connect to h264 decoder");
            return false;
        }
        output = m_decoder;
    } else if (m_videoFormat == VIDEO_FORMAT_MJPEG) {
        if (!connectJpegDecode(element)) {
            SOURCE_ERROR("failed to connect jpeg decoder");
            return false;
        }
        output = m_decoder;
    } else if (m_capsMediaType == QLatin1String("video/x-raw")) {
        output = element;
    } else {
        SOURCE_ERROR("unknown video format %d", static_cast<int>(m_videoFormat));
        return false;
    }
    // Set before the pad is fetched, so the video can still be linked when no pad is found; the
    // branch then runs without the probes below and takeSnapshot refuses.
    m_decodeOutputElement = output;
    m_decodeOutputPad = GstRef<GstPad>::adopt(gst_element_get_static_pad(output, "src"));
    if (!m_decodeOutputPad) {
        SOURCE_ERROR("failed to get src pad of decode element");
        return true;
    }
    m_endOfStreamProbeId = gst_pad_add_probe(m_decodeOutputPad.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, endOfStreamProbe,
                                             this, nullptr);
    // Installed for every model and idle until doYuvFullToLimited sets its flag, so the conversion
    // can be switched while the stream runs.
    m_fullToLimitedProbeId =
        gst_pad_add_probe(m_decodeOutputPad.get(), GST_PAD_PROBE_TYPE_BUFFER, fullToLimitedProbe, this, nullptr);

    // A failure in here is only logged, and the decode output stays the undeinterlaced element.
    // m_decodeOutputPad is not moved either way, so probes and snapshots take frames from before
    // the deinterlacer.
    if (m_product == VexaGstDevice::PRODUCT_KR20) {
        // The analog card delivers interlaced fields: deinterlace on the GPU.
        QList<ElementDescriptor> list;
        // The GL elements work on textures: frames are uploaded first and downloaded last. The
        // filter then settles the format that leaves the bin as NV12.
        list.append(ElementDescriptor(QStringLiteral("glupload")));
        list.append(ElementDescriptor(QStringLiteral("glcolorconvert")));
        ElementDescriptor deinterlace(QStringLiteral("gldeinterlace"));
        deinterlace.addProperty(QStringLiteral("method"), 0);
        list.append(deinterlace);
        list.append(ElementDescriptor(QStringLiteral("glcolorconvert")));
        list.append(ElementDescriptor(QStringLiteral("gldownload")));
        ElementDescriptor filter(QStringLiteral("capsfilter"));
        filter.addProperty(QStringLiteral("caps"), "video/x-raw, format=NV12");
        list.append(filter);
        GstElement* bin = nullptr;
        if (!GraphHelper::createTransformBin(&bin, list)) {
            SOURCE_ERROR("failed to create deinterlace");
            SOURCE_ERROR("failed to connect to deinterlace bin");
        } else if (!gst_bin_add(GST_BIN(m_pipeline), bin)) {
            gst_object_unref(bin);
            SOURCE_ERROR("failed to add deinterlace");
            SOURCE_ERROR("failed to connect to deinterlace bin");
        } else if (!gst_element_link(m_decodeOutputElement, bin)) {
            GraphHelper::removeElement(m_pipeline, &bin);
            SOURCE_ERROR("failed to connect to deinterlace");
            SOURCE_ERROR("failed to connect to deinterlace bin");
        } else {
            // Both fields change only once the bin is linked, so a failed attempt leaves the
            // earlier output in place.
            m_deinterlaceBin = bin;
            m_decodeOutputElement = bin;
        }
    }
    return true;
}

// Links the decoder directly behind the caps filter, with no parser between them.
// VideoAudioCaptureSource overrides this with a chain that has one.
bool VideoCaptureSource::connectH264Decode(GstElement* element)
{
    QList<ElementDescriptor> list;
    ElementDescriptor decoder(QStringLiteral("avdec_h264"));
    decoder.addProperty(QStringLiteral("direct-rendering"), true);
    // Zero lets the decoder choose its number of threads.
    decoder.addProperty(QStringLiteral("max-threads"), 0);
    list.append(decoder);
    if (!GraphHelper::createTransformElement(&m_decoder, list)) {
        SOURCE_ERROR("failed to create h264 decoder");
        return false;
    }
    return addDecoderAfter(element, "h264");
}

// Expects m_decoder to be newly made and in no bin yet. The kind is used only in the log messages.
// When the link fails, the decoder stays in the pipeline and in m_decoder.
bool VideoCaptureSource::addDecoderAfter(GstElement* element, const char* kind)
{
    if (!gst_bin_add(GST_BIN(m_pipeline), m_decoder)) {
        SOURCE_ERROR("failed to add %s decoder", kind);
        gst_object_unref(m_decoder);
        m_decoder = nullptr;
        return false;
    }
    if (!gst_element_link(element, m_decoder)) {
        SOURCE_ERROR("failed to link to %s decoder", kind);
        return false;
    }
    return true;
}

bool VideoCaptureSource::connectJpegDecode(GstElement* element)
{
    const char* name = nullptr;
    // An unknown decoder kind returns before anything is made, so there is nothing to undo.
    switch (m_decoderKind) {
    case VIDEO_DECODER_SOFTWARE: name = "jpegdec"; break;
    case VIDEO_DECODER_VAAPI: name = "vaapijpegdec"; break;
    default: SOURCE_ERROR("unknown decoder %d", static_cast<int>(m_decoderKind)); return false;
    }
    m_decoder = gst_element_factory_make(name, nullptr);
    if (!m_decoder) {
        SOURCE_ERROR("failed to create jpeg decoder");
        return false;
    }
    return addDecoderAfter(element, "jpeg");
}

// Runs a short pipeline of camera, filter, queue and fakesink at 1280x720 and waits for it, so the
// caller is held up meanwhile. False means only that the pipeline could not be made: a run that
// fails is logged and still gives true.
bool VideoCaptureSource::doKX81Nv12At1080Workaround()
{
    // The device must have run once at 1280x720 before it delivers NV12 at 1920x1080.
    QList<ElementDescriptor> list;
    ElementDescriptor camera(GraphHelper::getPlatformElementName(QStringLiteral("avfvideosrc")));
    camera.addProperty(QStringLiteral("device-index"), m_deviceIndex);
    camera.addProperty(QStringLiteral("capture-format"), 5);
    list.append(camera);
    ElementDescriptor filter(QStringLiteral("capsfilter"));
    filter.addProperty(QStringLiteral("caps"), "video/x-raw, format=NV12, width=1280, height=720, framerate=25/1");
    list.append(filter);
    list.append(ElementDescriptor(QStringLiteral("queue")));
    list.append(ElementDescriptor(QStringLiteral("fakesink")));
    GstElement* made = nullptr;
    if (!GraphHelper::createTransformPipeline(&made, list)) {
        SOURCE_ERROR("failed to create temp pipeline");
        return false;
    }
    // Declared before the thread, which works on a plain pointer to the pipeline. The thread has
    // been waited for by the time this reference is dropped.
    const auto pipeline = GstRef<GstElement>::adopt(made);
    auto* thread = new VexaThread();
    thread->startThread(1, [](void* data) -> int {
        auto* temp = static_cast<GstElement*>(data);
        if (!GraphHelper::changePipelineState(temp, GST_STATE_PLAYING)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to run temp pipeline");
        }
        // Going to NULL closes the device, which the real capture element has to open next. It is
        // done after a failed start as well.
        gst_element_set_state(temp, GST_STATE_NULL);
        return 0;
    }, pipeline.get());
    delete thread; // waits for the run
    return true;
}

// --- Probes ---------------------------------------------------------------------------------

GstPadProbeReturn VideoCaptureSource::frameRateProbe(GstPad*, GstPadProbeInfo* info, void* data)
{
    // Runs on the streaming thread for each captured buffer and shares its numbers with
    // getSourceFps.
    auto* self = static_cast<VideoCaptureSource*>(data);
    const int frames = ++self->m_frameCount;
    const qint64 elapsed = self->m_frameRateTimer.elapsed();
    const qint64 last = self->m_lastMeasurement.load();
    // A window closes with the first frame at least 1000 ms after the last measurement, and the
    // rate is taken over the real span. With 130 frames now, 70 at the last measurement and 1001
    // ms between them, the result is 60 * 1000 / 1001, about 59.94.
    if (elapsed - last > 999) {
        self->m_measuredFps = (frames - self->m_frameCountAtMeasurement.load()) * 1000.0 / double(elapsed - last);
        self->m_lastMeasurement = elapsed;
        self->m_frameCountAtMeasurement = frames;
        // Wall time is kept as well, so that getSourceFps can tell how old a measurement is when
        // no more frames arrive.
        self->m_lastMeasurementWallTime = QDateTime::currentMSecsSinceEpoch();
    }
    if (self->m_captureKind == Medora::VIDEO_CAPTURE_SOURCE_PLUGIN_AVF && self->m_referenceClock) {
        gint64 position = 0;
        if (gst_element_query_position(self->m_referenceClock, GST_FORMAT_TIME, &position)) {
            // The buffer may still be shared upstream: stamp a writable copy (same memory).
            GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
            GST_BUFFER_PTS(buffer) = static_cast<GstClockTime>(position);
            // Making a buffer writable gives up the old reference and may return another buffer.
            // The probe info must name the new one, or the pad would push a buffer that is no
            // longer ours.
            GST_PAD_PROBE_INFO_DATA(info) = buffer;
        }
    }
    return GST_PAD_PROBE_OK;
}

// The probe is silent when the device stops, so the last rate would stand for ever. It is reported
// as 0 once two things hold: no new measurement since the previous call, and the last one more
// than 2000 ms old. After a stop at 30 fps, a first call may still give 30, and a later one gives
// 0. Each call changes what the next one compares with.
double VideoCaptureSource::getSourceFps()
{
    const qint64 last = m_lastMeasurement.load();
    double fps = m_measuredFps.load();
    if (last == m_lastReportedMeasurement
        && QDateTime::currentMSecsSinceEpoch() - m_lastMeasurementWallTime.load() > 2000) {
        fps = 0.0;
    }
    m_lastReportedMeasurement = last;
    return fps;
}

// Runs on the streaming thread, so deviceStopped is emitted from there. The event itself is passed
// on, and the elements downstream see the end of the stream too.
GstPadProbeReturn VideoCaptureSource::endOfStreamProbe(GstPad*, GstPadProbeInfo* info, void* data)
{
    auto* self = static_cast<VideoCaptureSource*>(data);
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (event && GST_EVENT_TYPE(event) == GST_EVENT_EOS) {
        self->m_eos = true;
        Q_EMIT self->deviceStopped(self->getId());
    }
    return GST_PAD_PROBE_OK;
}

// The result tells whether the model supports the conversion, not whether it is now on: switching
// it off on a KX82 returns true. On other models the flag is left as it is.
bool VideoCaptureSource::doYuvFullToLimited(bool enable)
{
    switch (m_product) {
    case VexaGstDevice::PRODUCT_KX82:
    case VexaGstDevice::PRODUCT_KX83:
    case VexaGstDevice::PRODUCT_KX84: m_fullToLimited = enable; return true;
    default: return false;
    }
}

// Converts frames in place on the streaming thread. Anything other than I420 passes unchanged.
GstPadProbeReturn VideoCaptureSource::fullToLimitedProbe(GstPad*, GstPadProbeInfo* info, void* data)
{
    auto* self = static_cast<VideoCaptureSource*>(data);
    if (!self->m_fullToLimited.load()) {
        return GST_PAD_PROBE_OK;
    }
    // The pixels are overwritten below, so the buffer must not be shared with another holder. As
    // the call may return a different buffer, the probe info is updated at once.
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    // The layout is read from the first buffer that carries video metadata and reused for those
    // after it, until removeGraph drops it. A buffer without metadata passes unconverted, and the
    // next one is tried again.
    if (!self->m_planeLayout) {
        const GstVideoMeta* meta = gst_buffer_get_video_meta(buffer);
        if (!meta) {
            return GST_PAD_PROBE_OK;
        }
        auto* layout = new PlaneLayout;
        layout->format = meta->format;
        layout->width = static_cast<int>(meta->width);
        layout->height = static_cast<int>(meta->height);
        layout->planes = static_cast<int>(meta->n_planes);
        for (int i = 0; i < 4; ++i) {
            layout->offset[i] = static_cast<qint64>(meta->offset[i]);
            layout->stride[i] = meta->stride[i];
        }
        self->m_planeLayout = layout;
    }
    const PlaneLayout* layout = self->m_planeLayout;
    if (layout->format != GST_VIDEO_FORMAT_I420) {
        return GST_PAD_PROBE_OK;
    }
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, static_cast<GstMapFlags>(GST_MAP_READ | GST_MAP_WRITE))) {
        // The end of the third plane, with chroma rows rounded up for odd heights. For 1920x1080
        // with strides 1920, 960 and 960 the third plane starts at 2592000 and holds 960 * 540
        // bytes, so 3110400 are needed. A shorter buffer is left alone, because the conversion
        // would run past its end.
        const size_t lastRow = size_t(layout->offset[2]) + size_t(layout->stride[2]) * size_t((layout->height + 1) / 2);
        if (map.size >= lastRow) {
            I420FullToLimited(map.data, map.data, layout->height, layout->stride[0], layout->stride[1],
                              layout->stride[2], size_t(layout->offset[0]), size_t(layout->offset[1]),
                              size_t(layout->offset[2]));
        }
        gst_buffer_unmap(buffer, &map);
    }
    return GST_PAD_PROBE_OK;
}

// --- Snapshot ---------------------------------------------------------------------------------

void VideoCaptureSource::SnapshotJob::finish(SNAPSHOT_STATUS status)
{
    // No source means that it has been destroyed or that this job has already reported, so a job
    // emits one status at most.
    if (!source) {
        return;
    }
    VideoCaptureSource* owner = source;
    source = nullptr;
    {
        QMutexLocker lock(&owner->m_snapshotMutex);
        // The pending slot is emptied only if it still holds this job: the destructor may have
        // taken the job out already.
        if (owner->m_snapshot.get() == this) {
            owner->m_snapshot.reset();
        }
    }
    // The source's m_snapshotMutex has been released before the signal, so a slot called directly
    // can request the next snapshot. The signal comes from the caller's thread, which may be a
    // streaming thread.
    Q_EMIT owner->takeSnapshotStatus(status, sourceId);
}

// True means only that the request is placed: the outcome arrives later through
// takeSnapshotStatus. The decode step must have run, since the frame is taken from its output pad.
bool VideoCaptureSource::takeSnapshot(IMAGE_FORMAT format, QString path)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (!m_decodeOutputElement || !m_decodeOutputPad) {
        SOURCE_ERROR("no decode output");
        return false;
    }
    QMutexLocker lock(&m_snapshotMutex);
    if (m_snapshot) {
        // One snapshot at a time: a second request would share the pending one's frame.
        SOURCE_ERROR("a snapshot is pending");
        return false;
    }
    auto job = std::make_shared<SnapshotJob>();
    job->source = this;
    job->sourceId = getId();
    job->videoFormat = m_videoFormat;
    job->format = format;
    job->path = path;
    job->pad = m_decodeOutputPad.get();
    m_snapshot = job;
    // Held while the probe is added. A frame may arrive before the id is stored, and the probe
    // would read the zero as "already served" and give up. With the lock it waits until the id is
    // there.
    QMutexLocker jobLock(&job->mutex);
    // The probe gets a shared pointer of its own on the heap, and GStreamer deletes it through the
    // last argument when the probe goes. The job thus outlives the source if need be.
    job->probeId = gst_pad_add_probe(m_decodeOutputPad.get(), GST_PAD_PROBE_TYPE_BUFFER, snapshotProbe,
                                     new std::shared_ptr<SnapshotJob>(job),
                                     [](void* holder) { delete static_cast<std::shared_ptr<SnapshotJob>*>(holder); });
    return true;
}

// Takes the first buffer that passes and removes itself. Only the sample is made on the streaming
// thread: saving the image there would hold up the video.
GstPadProbeReturn VideoCaptureSource::snapshotProbe(GstPad* pad, GstPadProbeInfo* info, void* data)
{
    std::shared_ptr<SnapshotJob> job = *static_cast<std::shared_ptr<SnapshotJob>*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    // The sample holds references to the buffer and the caps, so the frame stays valid after the
    // pad has moved on. With no caps agreed yet there is no sample, and the snapshot fails.
    GstSample* sample = buffer && caps ? gst_sample_new(buffer, caps, nullptr, nullptr) : nullptr;
    if (caps) {
        gst_caps_unref(caps);
    }
    QMutexLocker lock(&job->mutex);
    if (job->probeId == 0) {
        // Already served (or given up): nothing more to take.
        if (sample) {
            gst_sample_unref(sample);
        }
        return GST_PAD_PROBE_REMOVE;
    }
    // Cleared before returning, since the return value already removes the probe and removeGraph
    // must not remove it a second time.
    job->probeId = 0;
    if (!sample) {
        job->finish(SNAPSHOT_FAILED);
        return GST_PAD_PROBE_REMOVE;
    }
    job->sample = sample;
    // The file is written on the engine's GLib thread.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](void* holder) -> gboolean {
            std::shared_ptr<SnapshotJob> pending = *static_cast<std::shared_ptr<SnapshotJob>*>(holder);
            // Kept for the whole save, so removeGraph and the destructor wait here rather than
            // pulling the source away in the middle.
            QMutexLocker jobLock(&pending->mutex);
            SNAPSHOT_STATUS status = SNAPSHOT_FAILED;
            if (!pending->sample) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "snapshot sample is null");
            } else if (!ImageHelper::saveRawSampleToImage(pending->videoFormat, pending->sample, pending->format,
                                                          pending->path)) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to save image");
            } else {
                status = SNAPSHOT_OK;
            }
            if (pending->sample) {
                gst_sample_unref(pending->sample);
                pending->sample = nullptr;
            }
            // Called on success and on failure alike, otherwise the source would keep the job and
            // refuse every later snapshot.
            pending->finish(status);
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<SnapshotJob>(job),
        [](void* holder) { delete static_cast<std::shared_ptr<SnapshotJob>*>(holder); });
    return GST_PAD_PROBE_REMOVE;
}

// --- Teardown ---------------------------------------------------------------------------------

bool VideoCaptureSource::removeGraph(GstElement* pipeline)
{
    // Takes the branch down from the probes inwards: first whatever runs on streaming threads,
    // then the data and the pending snapshot, then the controller, the feature elements and the
    // graph itself. Missing parts are skipped, so a branch that was only partly built can be
    // removed as well.
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (m_captureSrcPad) {
        if (m_frameRateProbeId) {
            gst_pad_remove_probe(m_captureSrcPad.get(), m_frameRateProbeId);
        }
        m_captureSrcPad.reset();
    }
    m_frameRateProbeId = 0;
    if (m_decodeOutputPad) {
        // The probes go before the plane layout they read.
        if (m_fullToLimitedProbeId) {
            gst_pad_remove_probe(m_decodeOutputPad.get(), m_fullToLimitedProbeId);
        }
        if (m_endOfStreamProbeId) {
            gst_pad_remove_probe(m_decodeOutputPad.get(), m_endOfStreamProbeId);
        }
    }
    m_fullToLimitedProbeId = 0;
    m_endOfStreamProbeId = 0;
    delete m_planeLayout;
    m_planeLayout = nullptr;
    // A snapshot that never got its frame fails now, so that the next one can be taken.
    std::shared_ptr<SnapshotJob> job;
    {
        QMutexLocker lock(&m_snapshotMutex);
        // Copied, not moved, because finish compares the slot with the job and empties it. The
        // slot's mutex is released before the job's is taken, in keeping with the order finish
        // uses.
        job = m_snapshot;
    }
    if (job) {
        QMutexLocker lock(&job->mutex);
        // An id that is still set means that no frame has come. If it is zero, the frame is
        // already with the idle callback, which will report by itself, and only the borrowed pad
        // is cleared.
        if (job->probeId && job->pad) {
            gst_pad_remove_probe(job->pad, job->probeId);
            job->probeId = 0;
            job->finish(SNAPSHOT_FAILED);
        }
        job->pad = nullptr;
    }
    // Dropped only now, because the job above used the same pad without a reference of its own.
    if (m_decodeOutputPad) {
        m_decodeOutputPad.reset();
    }
    if (m_deviceController) {
        m_deviceController->close();
        delete m_deviceController;
        m_deviceController = nullptr;
    }
    removeFeatureElements(pipeline);
    // If the base class fails, the two bins below stay in their fields.
    if (!CaptureSource::removeGraph(pipeline)) {
        return false;
    }
    takeOut(&m_videoPreprocessorBin);
    takeOut(&m_deinterlaceBin);
    return true;
}

// Elements added to a running pipeline do not take its state by themselves. The bins are optional,
// so null is skipped, and the first failure ends the call.
bool VideoCaptureSource::syncSourceWithGraph()
{
    if (!CaptureSource::syncSourceWithGraph()) {
        return false;
    }
    for (GstElement* element : {m_deinterlaceBin, m_videoPreprocessorBin}) {
        if (element && !gst_element_sync_state_with_parent(element)) {
            SOURCE_ERROR("failed to sync state with parent");
            return false;
        }
    }
    return true;
}

// --- Device properties and states --------------------------------------------------------------

bool VideoCaptureSource::openDevice(void* controller)
{
    // Opens on first use: the property calls come through here each time, and a controller that is
    // already open returns at once. It then stays open until removeGraph or the destructor closes
    // it.
    auto* device = static_cast<VexaGstDeviceController*>(controller);
    if (!device) {
        SOURCE_ERROR("device controller handle is null");
        return false;
    }
    if (device->isOpened()) {
        return true;
    }
    bool opened = false;
    const auto product = static_cast<VexaGstDevice::PRODUCT>(m_product);
    if (m_captureKind == Medora::VIDEO_CAPTURE_SOURCE_PLUGIN_UVC) {
        if (!m_sourceElement) {
            return true;
        }
        void* handle = nullptr;
        // The capture element already has the device open, so its handle is used when there is
        // one. Otherwise the virtual path is tried.
        g_object_get(m_sourceElement, "uvc-device-handle", &handle, nullptr);
        opened = handle ? device->open(handle, product) : device->open(m_virtualDevicePath);
    } else if (product == VexaGstDevice::PRODUCT_KX80 || product == VexaGstDevice::PRODUCT_KR20) {
        opened = device->open(m_devicePath);
    } else if (product == VexaGstDevice::PRODUCT_KX81) {
        opened = device->open(m_virtualDevicePath);
    } else {
        SOURCE_ERROR("signal detection not supported for this device");
        return false;
    }
    if (!opened) {
        SOURCE_ERROR("failed to open device");
    }
    return opened;
}

// The device is opened on demand. The caller's value is written only after a successful read, so
// on false it still holds what it held before.
bool VideoCaptureSource::getVideoProcAmpProperty(DEVICE_PROPERTY property, int& value)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (!openDevice(m_deviceController)) {
        SOURCE_ERROR("failed to open device");
        return false;
    }
    int read = 0;
    switch (property) {
    case DEVICE_PROPERTY_BRIGHTNESS:
        if (!m_deviceController->getBrightness(read)) {
            SOURCE_ERROR("failed to get brightness");
            return false;
        }
        break;
    case DEVICE_PROPERTY_CONTRAST:
        if (!m_deviceController->getContrast(read)) {
            SOURCE_ERROR("failed to get contrast");
            return false;
        }
        break;
    case DEVICE_PROPERTY_SATURATION:
        if (!m_deviceController->getSaturation(read)) {
            SOURCE_ERROR("failed to get saturation");
            return false;
        }
        break;
    case DEVICE_PROPERTY_HUE:
        if (!m_deviceController->getHue(read)) {
            SOURCE_ERROR("failed to get hue");
            return false;
        }
        break;
    default: SOURCE_ERROR("unknown property %d", static_cast<int>(property)); return false;
    }
    value = read;
    return true;
}

// Passes the value on unchanged, with no range check here, so the controller's answer decides. An
// unknown property is refused, but only after the device has been opened.
bool VideoCaptureSource::setVideoProcAmpProperty(DEVICE_PROPERTY property, int value)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (!openDevice(m_deviceController)) {
        SOURCE_ERROR("failed to open device");
        return false;
    }
    switch (property) {
    case DEVICE_PROPERTY_BRIGHTNESS:
        if (!m_deviceController->setBrightness(value)) {
            SOURCE_ERROR("failed to set brightness");
            return false;
        }
        return true;
    case DEVICE_PROPERTY_CONTRAST:
        if (!m_deviceController->setContrast(value)) {
            SOURCE_ERROR("failed to set contrast");
            return false;
        }
        return true;
    case DEVICE_PROPERTY_SATURATION:
        if (!m_deviceController->setSaturation(value)) {
            SOURCE_ERROR("failed to set saturation");
            return false;
        }
        return true;
    case DEVICE_PROPERTY_HUE:
        if (!m_deviceController->setHue(value)) {
            SOURCE_ERROR("failed to set hue");
            return false;
        }
        return true;
    default: SOURCE_ERROR("unknown property %d", static_cast<int>(property)); return false;
    }
}
