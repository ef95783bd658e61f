/*
 * Builds and takes down the encoding part of a pipeline: a video bin and an audio bin, each
 * followed by a tee for the outputs. createGraph moves the state from NONE to READY, and
 * connectGraph then links the upstream pads. Removing the last output, or a destroy call, moves it
 * to REMOVING: blocking probes unlink the inputs, and a GLib idle callback removes the elements,
 * returns to NONE and emits encoderRemoved. m_sinkListLock covers the output lists and the queue's
 * drop mode, while a buffer probe ahead of the encoder evens out timestamps.
 */
#include "VexaGstEncoder.h"

#include <QThread>
#include <mutex>

#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstLog.h"

using namespace Medora::Encoder;

namespace {
const char* kTag = "Encoder";
constexpr int kTeardownWaitStepMs = 50;
// A teardown whose probes never fire (the pipeline stopped) is not waited out for ever.
constexpr int kTeardownWaitMs = 5000;

// Takes an element out of its parent (state locked, NULL, removed) or drops it.
void dropElement(GstElement*& element)
{
    GraphHelper::removeElement(&element);
    element = nullptr;
}
} // namespace

// --- Timestamp fix-up ----------------------------------------------------------------------

bool VexaGstTimestampFixup::setFrameRate(int numerator, int denominator)
{
    // A rate that is not positive is refused and the previous one stays, which keeps zero out of
    // the divisions in apply().
    if (numerator <= 0 || denominator <= 0) {
        return false;
    }
    m_rateN = numerator;
    m_rateD = denominator;
    return true;
}

void VexaGstTimestampFixup::reset()
{
    // Without a base, the next picture that apply() sees in perfect time starts a new count. The
    // rate and the mode flags are left as they are.
    m_base = GST_CLOCK_TIME_NONE;
    m_last = GST_CLOCK_TIME_NONE;
    m_frameCount = 0;
}

// Rewrites the times in place and returns true only when a jump has ended perfect time. In perfect
// time a picture gets the time of its place in an even grid that starts at m_base; a picture
// without a valid time is left alone.
bool VexaGstTimestampFixup::apply(GstClockTime& pts, GstClockTime& dts)
{
    if (!GST_CLOCK_TIME_IS_VALID(pts)) {
        return false;
    }
    if (!m_perfectTime || m_rateN <= 0 || m_rateD <= 0) {
        if (!m_perfectTime) {
            // Outside perfect time only a repeat of the last time is changed: two pictures at 1000
            // ns leave as 1000 and 1001. The decoding time is not touched in this mode.
            if (GST_CLOCK_TIME_IS_VALID(m_last) && pts == m_last) {
                pts += 1;
            }
            m_last = pts;
        }
        return false;
    }
    // 128-bit intermediate: a 29.97 stream's product would wrap 64 bits after about a week.
    const GstClockTime frame = gst_util_uint64_scale(GST_SECOND, static_cast<guint64>(m_rateD),
                                                     static_cast<guint64>(m_rateN));
    GstClockTime next = pts;
    bool jumped = false;
    // The first picture is place 0 and keeps its own time. The count of 1 is therefore the place
    // of the picture that comes next.
    if (!GST_CLOCK_TIME_IS_VALID(m_base)) {
        m_base = pts;
        m_frameCount = 1;
    } else {
        // Counted from the base each time rather than by adding up frames, so that rounding does
        // not build up. At 30/1 with base 0, place 3 is 100000000 ns, while three rounded frames
        // of 33333333 ns would give 99999999.
        GstClockTime expected =
            m_base + gst_util_uint64_scale(m_frameCount, GST_SECOND * static_cast<guint64>(m_rateD),
                                           static_cast<guint64>(m_rateN));
        // Example at 25/1, where a frame is 40 ms: with base 0 and count 2 the expected time is 80
        // ms. A picture at 165 ms lies past 100 ms, so the count grows by (85 + 20) / 40 = 2 and
        // the expected time becomes 160 ms, which leaves a distance of 5 ms.
        if (m_picturesMayBeMissing && pts > expected + frame / 2) {
            // The pictures of the places in between did not come (dropped while the encoder was
            // behind): this one takes the place nearest its own time.
            m_frameCount += (pts - expected + frame / 2) / frame;
            expected = m_base + gst_util_uint64_scale(m_frameCount, GST_SECOND * static_cast<guint64>(m_rateD),
                                                      static_cast<guint64>(m_rateN));
        }
        // The times are unsigned, so the smaller is taken from the larger; a plain difference
        // would wrap for a picture that is early.
        const GstClockTime distance = pts > expected ? pts - expected : expected - pts;
        // Too far from the grid to be jitter: the picture keeps its own time and perfect time is
        // switched off. The true result tells the caller to switch off its own flag as well.
        if (distance > kMaxDrift) {
            m_base = pts;
            m_frameCount = 1;
            m_perfectTime = false;
            jumped = true;
        } else {
            ++m_frameCount;
            next = expected;
        }
    }
    pts = next;
    // Kept in perfect time too, so that the test for repeated times has the right predecessor once
    // the mode has ended.
    m_last = next;
    // A decoding time below 0 cannot be written: the first frames start at 0.
    dts = next >= frame ? next - frame : 0;
    return jumped;
}

// --- Encoder -------------------------------------------------------------------------------

// Shared by the encoder and its scheduled deletion: the deletion runs only while the encoder
// lives, and the destructor waits for a deletion already running.
struct VexaGstEncoder::TeardownGuard {
    std::mutex mutex;
    // Set by the constructor and cleared by the destructor under the mutex; null tells a deletion
    // that is still queued to do nothing.
    VexaGstEncoder* encoder = nullptr;
};

VexaGstEncoder::VexaGstEncoder(int id, const VexaGstEncodingProfile& profile)
    : QObject(nullptr), m_id(id), m_profile(profile), m_guard(std::make_shared<TeardownGuard>())
{
    m_guard->encoder = this;
}

VexaGstEncoder::~VexaGstEncoder()
{
    // The deletion runs on the engine's GLib thread: waiting there for it would never end.
    const bool onMainLoop = g_main_context_is_owner(g_main_context_default());
    int waited = 0;
    // Off the main loop this waits in steps of 50 ms, at most 100 of them, for deleteGraph() to
    // set the state back to NONE.
    while (!onMainLoop && m_state.load() == GRAPH_STATE_REMOVING && waited < kTeardownWaitMs) {
        QThread::msleep(kTeardownWaitStepMs);
        waited += kTeardownWaitStepMs;
    }
    {
        std::lock_guard<std::mutex> lock(m_guard->mutex);
        // From here on a queued idle callback finds null and returns. The callback holds its own
        // share of the guard, so the guard outlives the encoder for as long as it is needed.
        m_guard->encoder = nullptr;
    }
    if (m_state.load() == GRAPH_STATE_REMOVING) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "encoder %d deleted before its teardown finished", m_id);
    }
    // The probe carries a pointer to this object and has to be gone before the object is.
    removeTimestampProbe();
    setVideoQueue(nullptr);
}

bool VexaGstEncoder::isVideoPassThroughMode() const
{
    VideoEncodingProfile* video = m_profile.getVideoProfile(0);
    return video && video->getEncoder() == VIDEO_ENCODER_PASSTHROUGH;
}

bool VexaGstEncoder::isAudioPassThroughMode() const
{
    AudioEncodingProfile* audio = m_profile.getAudioProfile(0);
    return audio && audio->getEncoder() == AUDIO_ENCODER_PASSTHROUGH;
}

int VexaGstEncoder::getVideoEncoderType() const
{
    VideoEncodingProfile* video = m_profile.getVideoProfile(0);
    return video ? video->getEncoder() : -1;
}

int VexaGstEncoder::getAudioEncoderType() const
{
    AudioEncodingProfile* audio = m_profile.getAudioProfile(0);
    return audio ? audio->getEncoder() : -1;
}

H264InputFormat* VexaGstEncoder::getInputFormat(VEXA_MEDIA_TYPE media) const
{
    return media == VEXA_MEDIA_TYPE_VIDEO ? m_h264InputFormat.get() : nullptr;
}

bool VexaGstEncoder::createGraph(VexaGstSourceInfo* sourceInfo, VIDEO_FORMAT videoFormat, bool hasVideo,
                                 bool hasAudio, InputFormat* inputFormat, bool convertAudio, GstElement* pipeline,
                                 bool perfectTime)
{
    if (sourceInfo) {
        m_sourceInfo = std::make_unique<VexaGstSourceInfo>(*sourceInfo);
    }
    // Stored before the state is looked at, so a call on a finished graph still updates them
    // although nothing is rebuilt. A timestamp probe already in place picks up the new
    // m_perfectTime with its next buffer.
    m_inputVideoFormat = videoFormat;
    m_perfectTime = perfectTime;
    const int state = m_state.load();
    if (state == GRAPH_STATE_READY) {
        return true;
    }
    if (state == GRAPH_STATE_REMOVING) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "encoder graph is not ready");
        return false;
    }
    if (state != GRAPH_STATE_NONE) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown graph status");
        return false;
    }
    if (!hasVideo && !hasAudio) {
        return false;
    }
    if (!pipeline) {
        return false;
    }
    m_pipeline = pipeline;
    if (hasVideo) {
        // The null source info leaves the copy made above in place.
        setVideoInputs(nullptr, videoFormat, inputFormat);
        if (!createVideoGraph()) {
            return false;
        }
        // The pipeline may already be running, and elements added to it do not follow its state by
        // themselves.
        gst_element_sync_state_with_parent(m_videoBin);
        gst_element_sync_state_with_parent(m_videoTee);
    }
    if (hasAudio) {
        if (!createAudioGraph(convertAudio)) {
            // A video chain built for this call goes again: the encoder stays unbuilt.
            removeVideoGraph();
            return false;
        }
        gst_element_sync_state_with_parent(m_audioBin);
        gst_element_sync_state_with_parent(m_audioTee);
    }
    m_state = GRAPH_STATE_READY;
    return true;
}

void VexaGstEncoder::setVideoInputs(VexaGstSourceInfo* sourceInfo, VIDEO_FORMAT videoFormat, InputFormat* inputFormat)
{
    if (sourceInfo) {
        m_sourceInfo = std::make_unique<VexaGstSourceInfo>(*sourceInfo);
    }
    m_inputVideoFormat = videoFormat;
    // Dropped first, so that a format from an earlier call cannot outlive a change of input. A new
    // one is copied only when the target codec is H.264, where appendH264Elements() reads the
    // stream format from it.
    m_h264InputFormat.reset();
    VideoEncodingProfile* video = m_profile.getVideoProfile(0);
    if (!video) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Video encoding profile is empty.");
    }
    auto* h264 = dynamic_cast<H264InputFormat*>(inputFormat);
    if (h264 && video && GraphHelper::getVideoCodecByEncoder(video->getEncoder()) == MEDIA_CODEC_H264) {
        m_h264InputFormat = std::make_unique<H264InputFormat>(*h264);
    }
}

// --- Video chain (element descriptions) -----------------------------------------------------

int VexaGstEncoder::getEncoderPreferFormat()
{
    VideoEncodingProfile* video = m_profile.getVideoProfile(0);
    if (!video) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Video encoding profile is empty.");
        return -1;
    }
    return GraphHelper::getEncoderPreferFormat(m_inputVideoFormat, video->getEncoder());
}

bool VexaGstEncoder::is10bitEncode()
{
    VideoEncodingProfile* video = m_profile.getVideoProfile(0);
    if (!video) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Video encoding profile is empty.");
        return false;
    }
    // Only an H.264 profile of High 10 counts as 10-bit here; any other codec gives false.
    auto* h264 = dynamic_cast<H264EncodingProfile*>(video);
    return GraphHelper::getVideoCodecByEncoder(video->getEncoder()) == MEDIA_CODEC_H264 && h264 &&
           h264->getProfile() == H264_PROFILE_HIGH_10;
}

// Adds only the steps by which source and profile differ, and gathers what they must produce into
// one caps filter at the end. When nothing differs, the list stays as it was.
void VexaGstEncoder::appendPreEncodeElements(QList<ElementDescriptor>& list)
{
    VideoEncodingProfile* video = m_profile.getVideoProfile(0);
    if (!video) {
        return;
    }
    QString caps;
    const int prefer = getEncoderPreferFormat();
    // 10-bit input and 10-bit encoding stay off the GL path; for H.264 through the encoders other
    // than OMX, appendH264Elements() puts a videoconvert in its place.
    if (m_inputVideoFormat != prefer && m_inputVideoFormat != VIDEO_FORMAT_P010_10LE && !is10bitEncode()) {
        list << ElementDescriptor(QStringLiteral("glupload")) << ElementDescriptor(QStringLiteral("glcolorconvert"))
             << ElementDescriptor(QStringLiteral("glcolorconvert"))
             << ElementDescriptor(QStringLiteral("gldownload"));
        caps += QStringLiteral(", format=%1").arg(GraphHelper::getVideoFormatName(static_cast<VIDEO_FORMAT>(prefer)));
    }
    const QSize size = video->getResolution();
    // Without source info there is nothing to compare with, so the scaler is added and its caps
    // fix the size. The rate below is treated the same way.
    if (!m_sourceInfo || m_sourceInfo->getSize() != size) {
        list << ElementDescriptor(QStringLiteral("videoscale"));
        caps += QStringLiteral(", width=%1, height=%2, pixel-aspect-ratio=1/1").arg(size.width()).arg(size.height());
    }
    const VexaGstFrameRate rate = video->getFrameRate();
    if (!m_sourceInfo || m_sourceInfo->getFrameRate() != rate.getFrameRate()) {
        ElementDescriptor videorate(QStringLiteral("videorate"));
        // Keeps videorate from filling the time before the first picture with copies of it.
        videorate.addProperty(QStringLiteral("skip-to-first"), true);
        list << videorate;
        caps += QStringLiteral(", framerate=%1/%2").arg(rate.getFrameRateN()).arg(rate.getFrameRateD());
    }
    // Each part starts with a comma so that it can follow the media type. A 1920x1080 source at 30
    // going to 1280x720 at 25/1 gives "video/x-raw, width=1280, height=720,
    // pixel-aspect-ratio=1/1, framerate=25/1", plus a format if one was converted.
    if (!caps.isEmpty()) {
        ElementDescriptor filter(QStringLiteral("capsfilter"));
        filter.addProperty(QStringLiteral("caps"), (QStringLiteral("video/x-raw") + caps).toUtf8().constData());
        list << filter;
    }
}

bool VexaGstEncoder::appendH264Elements(QList<ElementDescriptor>& list)
{
    auto* video = dynamic_cast<H264EncodingProfile*>(m_profile.getVideoProfile(0));
    if (!video) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Video encoding profile is empty.");
        return false;
    }
    const int encoder = video->getEncoder();
    const int profile = video->getProfile();
    const unsigned int bitrate = video->getBitrate();
    const unsigned int interval = video->getKeyFrameInterval();
    // 0 asks for avc and any other value from the input format for byte-stream; -1 means that no
    // input format was kept.
    const int streamFormat = m_h264InputFormat ? m_h264InputFormat->getStreamFormat() : -1;
    // Cleared below when the encoder itself can deliver the wanted stream format, which makes the
    // parser stage unnecessary.
    bool parser = true;
    if (encoder == VIDEO_ENCODER_OMX_H264) {
        ElementDescriptor omx(QStringLiteral("omxh264enc"));
        // This element gets the profile's bitrate times 1000, so 4000 becomes 4000000; the
        // encoders below take the profile's number without that factor.
        omx.addProperty(QStringLiteral("bitrate"), bitrate * 1000u);
        omx.addProperty(QStringLiteral("profile"), profile == H264_PROFILE_HIGH ? 8 : profile == H264_PROFILE_MAIN ? 2 : 1);
        list << omx;
    } else {
        // Either end being 10-bit needs a conversion on the CPU: to I420_10LE for a High 10
        // encode, or down to NV12 when P010 input goes to an 8-bit profile.
        if (profile == H264_PROFILE_HIGH_10 || m_inputVideoFormat == VIDEO_FORMAT_P010_10LE) {
            ElementDescriptor filter(QStringLiteral("capsfilter"));
            filter.addProperty(QStringLiteral("caps"), profile == H264_PROFILE_HIGH_10 ? "video/x-raw, format=I420_10LE"
                                                                                     : "video/x-raw, format=NV12");
            list << ElementDescriptor(QStringLiteral("videoconvert")) << filter;
        }
        switch (encoder) {
        case VIDEO_ENCODER_SOFTWARE_H264: {
            ElementDescriptor element(profile == H264_PROFILE_HIGH_10 ? QStringLiteral("ama23enc_a")
                                                                      : QStringLiteral("ama23enc"));
            element.addProperty(QStringLiteral("target"), 4);
            element.addProperty(QStringLiteral("quality"), 1);
            element.addProperty(QStringLiteral("cabac"), true);
            element.addProperty(QStringLiteral("bitrate"), bitrate);
            element.addProperty(QStringLiteral("max-keyframe-interval"), interval);
            if (profile == H264_PROFILE_HIGH) {
                element.addProperty(QStringLiteral("dct8x8"), true);
            }
            if (video->getHdr()) {
                element.addProperty(QStringLiteral("hdr-sei"), true);
            }
            list << element;
            break;
        }
        case VIDEO_ENCODER_VTENC_HW_H264:
        case VIDEO_ENCODER_VTENC_H264: {
            ElementDescriptor element(encoder == VIDEO_ENCODER_VTENC_HW_H264 ? QStringLiteral("vtenc_h264_hw")
                                                                             : QStringLiteral("vtenc_h264"));
            element.addProperty(QStringLiteral("realtime"), true);
            element.addProperty(QStringLiteral("allow-frame-reordering"), false);
            element.addProperty(QStringLiteral("max-keyframe-interval"), interval);
            // The target is raised by 15 percent and cut to an integer, so 4000 becomes 4600.
            element.addProperty(QStringLiteral("bitrate"), static_cast<int>(static_cast<double>(bitrate) * 1.15));
            list << element;
            break;
        }
        case VIDEO_ENCODER_VAAPI_H264: {
            ElementDescriptor element(QStringLiteral("vaapih264enc"));
            // With constant QP the same value is both the starting and the lowest QP, and no
            // bitrate is set; otherwise the bitrate steers the encoder.
            if (video->getRateControl() == VIDEO_RATE_CONTROL_CQP) {
                element.addProperty(QStringLiteral("rate-control"), 1);
                element.addProperty(QStringLiteral("init-qp"), video->getQp());
                element.addProperty(QStringLiteral("min-qp"), video->getQp());
            } else {
                element.addProperty(QStringLiteral("rate-control"), 2);
                element.addProperty(QStringLiteral("bitrate"), bitrate);
            }
            list << element;
            break;
        }
        default:
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown encoder type [encoder: %d]", encoder);
            return false;
        }
        const char* profileName = profile == H264_PROFILE_BASELINE ? "baseline"
                                  : profile == H264_PROFILE_HIGH   ? "high"
                                  : profile == H264_PROFILE_HIGH_10 ? "high-10"
                                                                    : "main";
        // An encoder takes its profile from the caps downstream of it, so this filter is what
        // makes the chosen profile take effect.
        QString caps = QStringLiteral("video/x-h264, profile=%1").arg(QLatin1String(profileName));
        // The software encoder can be asked for either stream format, the vtenc ones here only for
        // avc. A vtenc encode that needs byte-stream therefore keeps the parser, as does any
        // encoder when the format is -1.
        if (encoder == VIDEO_ENCODER_SOFTWARE_H264 && streamFormat >= 0) {
            caps += streamFormat != 0 ? QStringLiteral(", stream-format=byte-stream") : QStringLiteral(", stream-format=avc");
            parser = false;
        } else if ((encoder == VIDEO_ENCODER_VTENC_HW_H264 || encoder == VIDEO_ENCODER_VTENC_H264) && streamFormat == 0) {
            caps += QStringLiteral(", stream-format=avc");
            parser = false;
        }
        ElementDescriptor filter(QStringLiteral("capsfilter"));
        filter.addProperty(QStringLiteral("caps"), caps.toUtf8().constData());
        list << filter;
    }
    if (parser) {
        ElementDescriptor parse(QStringLiteral("h264parse"));
        // -1 repeats the parameter sets with every IDR picture, so that an output joining later
        // can start decoding at the next one.
        parse.addProperty(QStringLiteral("config-interval"), -1);
        ElementDescriptor filter(QStringLiteral("capsfilter"));
        // Without a known input format the chain ends in byte-stream.
        filter.addProperty(QStringLiteral("caps"), streamFormat == 0 ? "video/x-h264, stream-format=avc"
                                                                     : "video/x-h264, stream-format=byte-stream");
        list << parse << filter;
    }
    return true;
}

bool VexaGstEncoder::appendH265Elements(QList<ElementDescriptor>& list)
{
    VideoEncodingProfile* video = m_profile.getVideoProfile(0);
    if (!video) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Video encoding profile is empty.");
        return false;
    }
    const int encoder = video->getEncoder();
    // May be null for a profile of another class; the VAAPI branch then falls back to bitrate
    // control.
    auto* h265 = dynamic_cast<H265EncodingProfile*>(video);
    switch (encoder) {
    case VIDEO_ENCODER_VTENC_HW_H265: {
        ElementDescriptor element(QStringLiteral("vtenc_h265_hw"));
        element.addProperty(QStringLiteral("bitrate"), video->getBitrate());
        element.addProperty(QStringLiteral("realtime"), true);
        element.addProperty(QStringLiteral("allow-frame-reordering"), false);
        element.addProperty(QStringLiteral("max-keyframe-interval"), video->getKeyFrameInterval());
        list << element;
        break;
    }
    case VIDEO_ENCODER_VAAPI_H265: {
        ElementDescriptor element(QStringLiteral("vaapih265enc"));
        element.addProperty(QStringLiteral("keyframe-period"), video->getKeyFrameInterval());
        if (h265 && h265->getRateControl() == VIDEO_RATE_CONTROL_CQP) {
            element.addProperty(QStringLiteral("rate-control"), 1);
            element.addProperty(QStringLiteral("init-qp"), h265->getQp());
            element.addProperty(QStringLiteral("min-qp"), h265->getQp());
        } else {
            element.addProperty(QStringLiteral("rate-control"), 2);
            element.addProperty(QStringLiteral("bitrate"), video->getBitrate());
        }
        list << element;
        break;
    }
    case VIDEO_ENCODER_OMX_H265: {
        ElementDescriptor element(QStringLiteral("omxh265enc"));
        element.addProperty(QStringLiteral("bitrate"), video->getBitrate() * 1000u);
        list << element;
        break;
    }
    default:
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown encoder type [encoder: %d]", encoder);
        return false;
    }
    list << ElementDescriptor(QStringLiteral("h265parse"));
    return true;
}

// Fills the list in pipeline order. rawEnd becomes the index of the last element that still
// carries raw pictures, or -1 when nothing is encoded: a queue alone gives 0, a queue with
// videoscale and its caps filter gives 2. createVideoGraph() uses it to place the timestamp probe
// and to decide whether pictures may be dropped.
bool VexaGstEncoder::getVideoElements(QList<ElementDescriptor>& list, int& rawEnd)
{
    rawEnd = -1;
    VideoEncodingProfile* video = m_profile.getVideoProfile(0);
    if (!video) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Video encoding profile is empty.");
        return false;
    }
    // The queue has to stay first, since createVideoGraph() takes index 0 as the queue whose drop
    // mode can change.
    list << ElementDescriptor(QStringLiteral("queue"));
    if (video->getEncoder() == VIDEO_ENCODER_PASSTHROUGH) {
        list << ElementDescriptor(QStringLiteral("vexaperfecttime"));
        return true;
    }
    appendPreEncodeElements(list);
    rawEnd = list.size() - 1;
    bool ok = false;
    switch (GraphHelper::getVideoCodecByEncoder(video->getEncoder())) {
    case MEDIA_CODEC_H264:
        ok = appendH264Elements(list);
        if (!ok) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get h264 encoder graph");
        }
        break;
    case MEDIA_CODEC_H265:
        ok = appendH265Elements(list);
        if (!ok) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to get H.265 encoder graph.");
        }
        break;
    default:
        // The OMX H.264 encoder has no codec in the engine's table but a chain of its own.
        if (video->getEncoder() == VIDEO_ENCODER_OMX_H264) {
            ok = appendH264Elements(list);
        } else if (video->getEncoder() == VIDEO_ENCODER_OMX_H265) {
            ok = appendH265Elements(list);
        } else {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown encoder type %d", video->getEncoder());
        }
        break;
    }
    if (!ok) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get video encoder graph");
    }
    return ok;
}

// --- Building -------------------------------------------------------------------------------

bool VexaGstEncoder::createVideoGraph()
{
    QList<ElementDescriptor> list;
    int rawEnd = -1;
    if (!getVideoElements(list, rawEnd)) {
        return false;
    }
    // Done before any element is made, because a descriptor may be changed into the one used on
    // this platform. Later lookups go by position in the list, not by name.
    for (ElementDescriptor& descriptor : list) {
        GraphHelper::toPlatformElement(descriptor);
    }
    GstElement* bin = nullptr;
    if (!GraphHelper::createTransformElement(&bin, list)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create video encoder bin");
        return false;
    }
    if (!gst_bin_add(GST_BIN(m_pipeline), bin)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add video encoder bin to graph");
        return false; // the refused floating bin is released by gst_bin_add
    }
    // A plain pointer: the pipeline owns the bin from here on, and removeVideoGraph() or
    // deleteGraph() clears the member when the bin is taken out.
    m_videoBin = bin;
    m_videoTee = GraphHelper::addElementToPipeline(m_pipeline, "tee", nullptr);
    if (!m_videoTee) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create tee element");
        // The bin is already in the pipeline at this point and has to come out again, or the next
        // attempt would add a second one.
        removeVideoGraph();
        return false;
    }
    // Outputs leave one at a time: a tee between two outputs must not stop the encoder.
    g_object_set(m_videoTee, "allow-not-linked", TRUE, nullptr);
    if (!gst_element_link(m_videoBin, m_videoTee)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to tee element");
        removeVideoGraph();
        return false;
    }
    // Only a bin that encodes may drop pictures: encoded pictures passed through depend on
    // those before them.
    if (rawEnd >= 0) {
        setVideoQueue(list.at(0).getElement());
    }
    // Passed-through video gets no probe, as it has no raw stage; its chain holds a
    // vexaperfecttime element.
    if (m_perfectTime.load() && rawEnd >= 0) {
        m_fixup.reset();
        VideoEncodingProfile* video = m_profile.getVideoProfile(0);
        m_fixup.setFrameRate(video->getFrameRate().getFrameRateN(), video->getFrameRate().getFrameRateD());
        m_fixup.setPerfectTime(true);
        // Starts strict: a gap counts as drift until the queue has been in drop mode, when
        // timestampProbeCb() sets the flag.
        m_fixup.setPicturesMayBeMissing(false);
        // The probe sits on the output of the last raw element, after any videorate, so that the
        // encoder itself already sees the even times.
        GstElement* last = list.at(rawEnd).getElement();
        auto pad = GstRef<GstPad>::adopt(last ? gst_element_get_static_pad(last, "src") : nullptr);
        if (!pad) {
            // The graph is still used without the pad; its pictures just keep the times they came
            // with.
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get src pad to do perfect time");
        } else {
            m_timestampProbeId =
                gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, timestampProbeCb, this, nullptr);
            m_timestampProbePad = std::move(pad);
        }
    }
    return true;
}

void VexaGstEncoder::removeTimestampProbe()
{
    // The id is valid only on the pad that gave it, which is why the two are kept and cleared
    // together. A second call finds no pad and does nothing.
    if (m_timestampProbePad && m_timestampProbeId) {
        gst_pad_remove_probe(m_timestampProbePad.get(), m_timestampProbeId);
    }
    m_timestampProbePad.reset();
    m_timestampProbeId = 0;
}

// Takes m_sinkListLock itself and makes the queue the one applyQueueMode() works on; null lets go
// of it before the bin is removed.
void VexaGstEncoder::setVideoQueue(GstElement* queue)
{
    QMutexLocker lock(&m_sinkListLock);
    m_videoQueue = GstRef<GstElement>::ref(queue);
    if (m_videoQueue.get()) {
        // The queue's own limits are read before applyQueueMode() can overwrite them, since they
        // are what it puts back when dropping ends.
        g_object_get(m_videoQueue.get(), "max-size-buffers", &m_queueBuffers, "max-size-bytes", &m_queueBytes,
                     "max-size-time", &m_queueTime, nullptr);
        applyQueueMode(true);
    } else {
        m_dropLatePictures = false;
    }
}

// Expects m_sinkListLock to be held, as it reads both output lists. fresh forces the settings onto
// a queue that has not had any yet, even when the mode itself is unchanged.
void VexaGstEncoder::applyQueueMode(bool fresh)
{
    // Pictures may be dropped only while there is at least one output and all of them are live.
    // With live outputs 3 and 5 the sizes are 2 and 2; when recording 7 joins they are 2 and 3,
    // and dropping ends.
    const bool live = m_videoQueue && !m_sinkIds.isEmpty() && m_liveSinkIds.size() == m_sinkIds.size();
    const bool was = m_dropLatePictures.exchange(live);
    if (!m_videoQueue || (live == was && !fresh)) {
        return;
    }
    if (live) {
        // A limit of 0 means none, so only the number of pictures decides when the queue is full.
        // The cast matters because g_object_set reads a 64-bit argument here.
        g_object_set(m_videoQueue.get(), "max-size-buffers", kLiveQueuePictures, "max-size-bytes", 0u, "max-size-time",
                     static_cast<guint64>(0), nullptr);
        gst_util_set_object_arg(G_OBJECT(m_videoQueue.get()), "leaky", "downstream");
    } else {
        // No picture is dropped from here on: the queue stops leaking before it grows again.
        gst_util_set_object_arg(G_OBJECT(m_videoQueue.get()), "leaky", "no");
        g_object_set(m_videoQueue.get(), "max-size-buffers", m_queueBuffers, "max-size-bytes", m_queueBytes,
                     "max-size-time", m_queueTime, nullptr);
    }
    if (live != was) {
        VEXA_LOG(kTag, LOG_LEVEL_INFO, "encoder %d %s", m_id,
                 live ? "drops late pictures (live outputs only)" : "keeps every picture");
    }
}

void VexaGstEncoder::removeVideoGraph()
{
    // The probe and the queue reference point into the bin, so they are given up before the
    // elements are dropped.
    removeTimestampProbe();
    setVideoQueue(nullptr);
    dropElement(m_videoTee);
    dropElement(m_videoBin);
}

void VexaGstEncoder::removeAudioGraph()
{
    dropElement(m_audioTee);
    dropElement(m_audioBin);
}

bool VexaGstEncoder::getAudioEncoderElement(int encoder, int bitrate, ElementDescriptor& element, QString& parser)
{
    // Stays empty for an encoder whose output needs no parser, such as mu-law; the caller then
    // ends the chain at the encoder.
    parser.clear();
    switch (encoder) {
    case AUDIO_ENCODER_SOFTWARE_AAC:
    case AUDIO_ENCODER_ATENC_AAC:
    case AUDIO_ENCODER_OPUS:
        element.setPluginName(encoder == AUDIO_ENCODER_SOFTWARE_AAC ? QStringLiteral("voaacenc")
                              : encoder == AUDIO_ENCODER_ATENC_AAC  ? QStringLiteral("ataacenc")
                                                                    : QStringLiteral("opusenc"));
        element.addProperty(QStringLiteral("bitrate"), bitrate);
        parser = encoder == AUDIO_ENCODER_OPUS ? QStringLiteral("opusparse") : QStringLiteral("aacparse");
        return true;
    case AUDIO_ENCODER_MULAW:
        element.setPluginName(QStringLiteral("mulawenc"));
        return true;
    case AUDIO_ENCODER_MP3:
        element.setPluginName(QStringLiteral("lamemp3enc"));
        element.addProperty(QStringLiteral("target"), 1);
        element.addProperty(QStringLiteral("cbr"), true);
        // lamemp3enc counts in kilobits per second, so 128000 becomes 128.
        element.addProperty(QStringLiteral("bitrate"), bitrate / 1000);
        parser = QStringLiteral("mpegaudioparse");
        return true;
    default: return false;
    }
}

bool VexaGstEncoder::createAudioGraph(bool convertAudio)
{
    // Held here; the pipeline takes a reference of its own when the bin is added.
    const auto ownBin = GstRef<GstElement>::adopt(gst_bin_new(nullptr));
    GstElement* bin = ownBin.get();
    GstElement* queue = GraphHelper::addElementToPipeline(bin, "queue", nullptr);
    // From here on ok carries the result: a failed step logs and clears it, the later steps are
    // skipped, and the end of the method cleans up.
    bool ok = queue != nullptr;
    if (!ok) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create queue element");
    } else if (!(ok = GraphHelper::addStaticGhostPadToBin(bin, queue, "sink", "sink"))) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add sink ghost pad");
    }
    AudioEncodingProfile* audio = m_profile.getAudioProfile(0);
    if (ok && !audio) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Audio encoding profile is empty.");
        ok = false;
    } else if (ok && (audio->getEncoder() > AUDIO_ENCODER_MP3 || audio->getEncoder() < 0)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown encoder type [type: %d]", static_cast<int>(audio->getEncoder()));
        ok = false;
    }
    // Passed-through audio needs only the queue, whose two ends become the pads of the bin.
    if (ok && audio->getEncoder() == AUDIO_ENCODER_PASSTHROUGH) {
        if (!(ok = GraphHelper::addStaticGhostPadToBin(bin, queue, "src", "src"))) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add src ghost pad");
        }
    } else if (ok) {
        ElementDescriptor descriptor;
        QString parserName;
        getAudioEncoderElement(audio->getEncoder(), audio->getBitrate(), descriptor, parserName);
        GraphHelper::toPlatformElement(descriptor);
        const QByteArray name = descriptor.getPluginName().toUtf8();
        GstElement* previous = queue;
        // The conversion bin brings the audio to the sample rate and channel count of the profile;
        // without it the encoder gets those of the input.
        if (convertAudio) {
            GstElement* convert = nullptr;
            if (!GraphHelper::createConvertAudioBin(&convert, audio->getSampleRate(), audio->getChannel(), false)) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create convert audio bin");
                ok = false;
            } else {
                gst_bin_add(GST_BIN(bin), convert);
                if (!gst_element_link(queue, convert)) {
                    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to convert audio bin");
                }
                previous = convert;
            }
        }
        // Encoders differ in the sample layouts they take (interleaved integers, planar floats).
        GstElement* adapt = ok ? GraphHelper::addElementToPipeline(bin, "audioconvert", nullptr) : nullptr;
        if (ok && (!adapt || !gst_element_link(previous, adapt))) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audio convert element");
            ok = false;
        }
        GstElement* encoder = ok ? GraphHelper::addElementToPipeline(bin, descriptor) : nullptr;
        if (ok && !encoder) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audio encoder %s", name.constData());
            ok = false;
        }
        if (ok && !gst_element_link(adapt, encoder)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audio encoder %s", name.constData());
            ok = false;
        }
        // The bin's output is the parser when there is one, otherwise the encoder.
        GstElement* last = encoder;
        if (ok && !parserName.isEmpty()) {
            GstElement* parser = GraphHelper::addElementToPipeline(bin, parserName.toUtf8().constData(), nullptr);
            if (!parser || !gst_element_link(encoder, parser)) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audio parse element");
                ok = false;
            }
            last = parser;
        }
        if (ok && !GraphHelper::addStaticGhostPadToBin(bin, last, "src", "src")) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add src ghost pad");
            ok = false;
        }
    }
    if (ok) {
        m_audioTee = GraphHelper::addElementToPipeline(m_pipeline, "tee", nullptr);
        if (!m_audioTee) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create tee element");
            ok = false;
        } else {
            // As with video, an audio tee that is briefly without outputs must not report an error
            // upstream.
            g_object_set(m_audioTee, "allow-not-linked", TRUE, nullptr);
        }
    }
    if (ok && gst_bin_add(GST_BIN(m_pipeline), bin)) {
        // Linking comes only after the bin has been added, because elements can be linked only
        // when they share a parent.
        m_audioBin = bin;
        if (!gst_element_link(m_audioBin, m_audioTee)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to tee element");
            removeAudioGraph();
            ok = false;
        }
    } else if (ok) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add audio encoder bin to graph");
        // The tee was added before the bin, so a refused bin would leave it behind in the
        // pipeline.
        dropElement(m_audioTee);
        ok = false;
    } else {
        dropElement(m_audioTee);
    }
    return ok;
}

// --- Connecting ------------------------------------------------------------------------------

bool VexaGstEncoder::connectGraph(GstPad* video, GstPad* audio)
{
    if (isGraphConnected()) {
        return true;
    }
    // References are held until deleteGraph(), since startTeardown() places its probes on these
    // pads.
    m_videoUpstreamPad = GstRef<GstPad>::ref(video);
    m_audioUpstreamPad = GstRef<GstPad>::ref(audio);
    if (video && m_videoBin && !GraphHelper::connect(video, m_videoBin)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to video encoder bin");
        return false;
    }
    if (audio && m_audioBin && !GraphHelper::connect(audio, m_audioBin)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audio encoder bin");
        return false;
    }
    return true;
}

bool VexaGstEncoder::isGraphConnected()
{
    // When there is an audio bin its link alone decides the answer; the video bin is asked only in
    // a graph without audio.
    if (m_audioBin) {
        return GraphHelper::checkElementHasPadLinked(m_audioBin, "sink");
    }
    if (m_videoBin) {
        return GraphHelper::checkElementHasPadLinked(m_videoBin, "sink");
    }
    return false;
}

GstPad* VexaGstEncoder::getTeeSrcPad(VEXA_MEDIA_TYPE media)
{
    GstElement* tee = media == VEXA_MEDIA_TYPE_VIDEO ? m_videoTee : media == VEXA_MEDIA_TYPE_AUDIO ? m_audioTee : nullptr;
    // Each call makes a new request pad. The caller owns the reference and has to give the pad
    // back to the tee when its output goes.
    return tee ? gst_element_request_pad_simple(tee, "src_%u") : nullptr;
}

GstPad* VexaGstEncoder::getVideoSinkPad()
{
    // The caller owns the returned reference.
    return m_videoBin ? gst_element_get_static_pad(m_videoBin, "sink") : nullptr;
}

GstPad* VexaGstEncoder::getAudioSinkPad()
{
    return m_audioBin ? gst_element_get_static_pad(m_audioBin, "sink") : nullptr;
}

// --- Outputs and teardown -------------------------------------------------------------------

void VexaGstEncoder::addSink(int sinkId, bool live)
{
    QMutexLocker lock(&m_sinkListLock);
    m_sinkIds.append(sinkId);
    if (live) {
        m_liveSinkIds.append(sinkId);
    }
    // The new output may change the mode: the first one that is not live stops the dropping for
    // all outputs.
    applyQueueMode();
}

int VexaGstEncoder::getSinkCount()
{
    QMutexLocker lock(&m_sinkListLock);
    return m_sinkIds.size();
}

QList<int> VexaGstEncoder::getSinkIds()
{
    QMutexLocker lock(&m_sinkListLock);
    // Returns a copy made under the lock, so the caller can walk it while outputs come and go.
    return m_sinkIds;
}

void VexaGstEncoder::removeSink(int sinkId)
{
    QMutexLocker lock(&m_sinkListLock);
    const int before = m_sinkIds.size();
    // An unknown id changes nothing and, above all, cannot start a teardown.
    if (!m_sinkIds.removeOne(sinkId)) {
        return;
    }
    m_liveSinkIds.removeOne(sinkId);
    // Outputs remain, and the one that left may have been the only one that was not live, in which
    // case dropping begins now.
    if (before > 1) {
        applyQueueMode();
    }
    // That was the last output, so the encoder has no more use. Its id is kept for encoderRemoved,
    // which is emitted once the elements are really gone.
    if (before == 1) {
        m_removedSinkId = sinkId;
        startTeardown();
    }
}

void VexaGstEncoder::destroyGraph()
{
    QMutexLocker lock(&m_sinkListLock);
    // Outputs still in the list do not hold this back. The state test keeps a second teardown from
    // starting while one is running.
    if (m_state.load() != GRAPH_STATE_READY) {
        return;
    }
    startTeardown();
}

void VexaGstEncoder::destroyGraphIfUnused()
{
    QMutexLocker lock(&m_sinkListLock);
    // Checked and acted on under one lock, so no output can be added between finding the list
    // empty and starting the teardown.
    if (!m_sinkIds.isEmpty() || m_state.load() != GRAPH_STATE_READY) {
        return;
    }
    startTeardown();
}

// Starts the removal and returns without waiting for it. All callers hold m_sinkListLock, so
// m_disconnectLock is always taken second here. Each linked input gets a blocking probe, and the
// last of these probes schedules the deletion.
void VexaGstEncoder::startTeardown()
{
    {
        QMutexLocker lock(&m_disconnectLock);
        m_state = GRAPH_STATE_REMOVING;
        // Reset before any probe exists, under the lock the probe callbacks use on their streaming
        // threads.
        m_deleteScheduled = false;
    }
    // Inputs that were never linked have nothing to wait for.
    const bool videoLinked = m_videoUpstreamPad && m_videoBin && gst_pad_is_linked(m_videoUpstreamPad.get());
    const bool audioLinked = m_audioUpstreamPad && m_audioBin && gst_pad_is_linked(m_audioUpstreamPad.get());
    if (!videoLinked && !audioLinked) {
        QMutexLocker lock(&m_disconnectLock);
        m_deleteScheduled = true;
        // The callback gets a share of the guard rather than the encoder, which may be deleted
        // before the main loop comes round to it. The destroy function frees this share whether or
        // not the callback ran.
        auto* guard = new std::shared_ptr<TeardownGuard>(m_guard);
        g_idle_add_full(G_PRIORITY_DEFAULT, deleteGraphCb, guard,
                        [](gpointer data) { delete static_cast<std::shared_ptr<TeardownGuard>*>(data); });
        return;
    }
    // Both probes are chosen from the states read above, so an input without a link does not hold
    // up the deletion.
    if (videoLinked) {
        gst_pad_add_probe(m_videoUpstreamPad.get(), GST_PAD_PROBE_TYPE_BLOCKING, teardownProbeCb, this, nullptr);
    }
    if (audioLinked) {
        gst_pad_add_probe(m_audioUpstreamPad.get(), GST_PAD_PROBE_TYPE_BLOCKING, teardownProbeCb, this, nullptr);
    }
}

// Runs while the pad is blocked, so no buffer is passing when the link is cut. The elements cannot
// be stopped from here, as this may be one of the streaming threads that would have to end; that
// is left to the idle callback.
GstPadProbeReturn VexaGstEncoder::teardownProbeCb(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* self = static_cast<VexaGstEncoder*>(data);
    gst_pad_remove_probe(pad, GST_PAD_PROBE_INFO_ID(info));
    QMutexLocker lock(&self->m_disconnectLock);
    if (const auto peer = GstRef<GstPad>::adopt(gst_pad_get_peer(pad))) {
        gst_pad_unlink(pad, peer.get());
        GraphHelper::releaseTeePad(pad);
    }
    auto linked = [](GstPad* p) { return p && gst_pad_is_linked(p); };
    // With two inputs the first callback finds the other pad still linked and schedules nothing;
    // the second finds both cut. The flag keeps the deletion to one even if a callback comes
    // again.
    if (!linked(self->m_videoUpstreamPad.get()) && !linked(self->m_audioUpstreamPad.get()) && !self->m_deleteScheduled) {
        self->m_deleteScheduled = true;
        auto* guard = new std::shared_ptr<TeardownGuard>(self->m_guard);
        g_idle_add_full(G_PRIORITY_DEFAULT, deleteGraphCb, guard,
                        [](gpointer p) { delete static_cast<std::shared_ptr<TeardownGuard>*>(p); });
    }
    return GST_PAD_PROBE_REMOVE;
}

gboolean VexaGstEncoder::deleteGraphCb(gpointer data)
{
    auto* guard = static_cast<std::shared_ptr<TeardownGuard>*>(data);
    // Held for the whole deletion, so a destructor on another thread waits at the same mutex until
    // the encoder is no longer in use.
    std::lock_guard<std::mutex> lock((*guard)->mutex);
    if ((*guard)->encoder) {
        (*guard)->encoder->deleteGraph();
    }
    return G_SOURCE_REMOVE;
}

void VexaGstEncoder::deleteGraph()
{
    // The same order as in removeVideoGraph(): first the probe and the queue reference, then the
    // elements they belong to.
    removeTimestampProbe();
    setVideoQueue(nullptr);
    dropElement(m_videoTee);
    dropElement(m_videoBin);
    dropElement(m_audioTee);
    dropElement(m_audioBin);
    m_videoUpstreamPad.reset();
    m_audioUpstreamPad.reset();
    // Set before the signal, so that a receiver can call createGraph() again at once.
    m_state = GRAPH_STATE_NONE;
    // Cleared before the signal so that the id is reported once. A teardown started by a destroy
    // call reports -1.
    const int sinkId = m_removedSinkId;
    m_removedSinkId = -1;
    // Emitted while deleteGraphCb() still holds the guard's mutex, which the destructor takes as
    // well: a directly connected receiver has to put off deleting the encoder, for example with
    // deleteLater.
    Q_EMIT encoderRemoved(sinkId);
}

GstPadProbeReturn VexaGstEncoder::timestampProbeCb(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto* self = static_cast<VexaGstEncoder*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer) {
        return GST_PAD_PROBE_PASS;
    }
    // The buffer may be shared, in which case this returns a copy and gives up the old one. The
    // probe info therefore has to be pointed at the result, or the pad would push a buffer it no
    // longer holds.
    buffer = gst_buffer_make_writable(buffer);
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstClockTime pts = GST_BUFFER_PTS(buffer);
    GstClockTime dts = GST_BUFFER_DTS(buffer);
    const GstClockTime originalPts = pts;
    // Copied for every buffer, because createGraph() can change the flag from another thread while
    // pictures flow.
    self->m_fixup.setPerfectTime(self->m_perfectTime.load());
    // Once the queue has leaked, later pictures may follow a gap (also after a recording joined).
    if (self->m_dropLatePictures.load()) {
        // Stays set until the video graph is built again, as pictures lost earlier still leave a
        // gap in the count.
        self->m_fixup.setPicturesMayBeMissing(true);
    }
    if (self->m_fixup.apply(pts, dts)) {
        // The flag has to be cleared here as well, or the copy above would switch perfect time on
        // again with the next buffer.
        self->m_perfectTime = false;
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "PTS reset!, new pts = %llu, origin pts = %llu", (unsigned long long)pts,
                 (unsigned long long)originalPts);
    }
    GST_BUFFER_PTS(buffer) = pts;
    GST_BUFFER_DTS(buffer) = dts;
    return GST_PAD_PROBE_PASS;
}
