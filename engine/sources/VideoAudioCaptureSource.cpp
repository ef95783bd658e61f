/*
 * Works in two phases on a device that sends a transport stream. First a throwaway probe pipeline
 * runs until the demultiplexer has announced its pads, an error comes or the timer ends, and
 * leaves its findings in m_videoCodec and m_audioCodec. Then the branch is built in the order
 * connectSourceCapsFilter, connectSourceTee, onDecodeSource, and each of these steps relies on
 * elements or codecs the earlier ones left in fields. The demultiplexer's pads exist only once
 * data flows, so demuxCb makes the last links at run time. GStreamer calls the static callbacks on
 * its streaming threads, while stopping the probe belongs to the object's own thread.
 */
#include "VideoAudioCaptureSource.h"

#include "GraphHelper.h"
#include "VexaGstDevice.h"
#include "VexaGstLog.h"

namespace {

const char kTag[] = "VideoAudioCaptureSource";
#define TS_ERROR(...) VEXA_LOG(kTag, LOG_LEVEL_ERROR, __VA_ARGS__)

// The platform camera's capture-format code for a transport stream (see lumicamerasrc).
constexpr int kCaptureFormatTransportStream = 6;

// Data of the probe pipeline's streams goes nowhere: the codec parser only reads their caps.
GstPadProbeReturn discardData(GstPad*, GstPadProbeInfo*, gpointer)
{
    // A buffer dropped by a probe counts as pushed with success. Without this the unlinked pads of
    // the probe's demultiplexer would return "not linked", and the capture element would stop with
    // an error before the codecs are judged.
    return GST_PAD_PROBE_DROP;
}

} // namespace

// The last argument leaves the base class's transformation flag off. The timer handler has this
// object as its context, so the timeout is handled on the object's thread.
VideoAudioCaptureSource::VideoAudioCaptureSource(int id, bool multipleOutput, bool decode)
    : VideoCaptureSource(id, multipleOutput, decode, false)
{
    // One start gives one timeout at most. If the timeout meets a probe that has already reported,
    // finishCodecParser turns it away.
    m_codecParserTimer.setSingleShot(true);
    QObject::connect(&m_codecParserTimer, &QTimer::timeout, this, [this] {
        TS_ERROR("the codecs of the capture source %d are not known within %d ms", getId(), kCodecParserTimeoutMs);
        finishCodecParser(SOURCE_DETECTION_FAILED);
    });
}

// The probe's callbacks hold a plain pointer to this object, so its pipeline has to be down before
// the members are destroyed.
VideoAudioCaptureSource::~VideoAudioCaptureSource()
{
    stopCodecParser();
}

// --- Settings ------------------------------------------------------------------------------------

void VideoAudioCaptureSource::setProperty(QSize size, VIDEO_FORMAT format, VexaGstFrameRate frameRate)
{
    // The base call comes first because it fills the same two caps strings, which are then
    // overwritten. For a format other than the transport stream both end up empty.
    VideoCaptureSource::setProperty(size, format, frameRate);
    m_capsMediaType = format == VIDEO_FORMAT_MPEGTS ? QStringLiteral("video/mpegts") : QString();
    m_capsFormatName.clear();
}

// Only records the two values. No element is touched here, so the call belongs before the branch
// is built.
void VideoAudioCaptureSource::setAudioMonitor(QString device, bool on)
{
    m_monitorDevice = device;
    m_monitoring = on;
}

// --- Codec parser ----------------------------------------------------------------------------------

GstElement* VideoAudioCaptureSource::makeStreamCaptureElement()
{
    // The device is opened by the index its monitor record gives, never by a path from outside.
    int index = -1;
    // A failed lookup and a negative index both end here, so the element is never created with a
    // device index that means nothing.
    if (!GraphHelper::getAvfVideoSrcDeviceIndexFromDevicePath(m_devicePath, index) || index < 0) {
        return nullptr;
    }
    const QByteArray name =
        GraphHelper::getPlatformElementName(
            Medora::VideoCaptureSourcePlugin::getPluginName(Medora::VIDEO_CAPTURE_SOURCE_PLUGIN_AVF))
            .toUtf8();
    // The factory gives null when the plugin is not installed, and the caller then sees the same
    // null as for an unknown device. A created element is still floating: the bin it is added to
    // becomes its owner.
    GstElement* element = gst_element_factory_make(name.constData(), nullptr);
    if (element) {
        g_object_set(element, "device-index", index, "capture-format", kCaptureFormatTransportStream, nullptr);
    }
    return element;
}

// Failures found while the pipeline is being put together go through endCodecParserNow, which
// emits the signal before this method returns. Once the bus handler and the timer are active,
// finishCodecParser reports instead, because several threads may then want to end the probe. A
// caller must therefore be ready for the result even during this call.
void VideoAudioCaptureSource::startCodecParser()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // An earlier probe is stopped before the fields are reset, otherwise its streaming thread
    // could still write an old codec into them.
    stopCodecParser();
    // Both start from "none" so that nothing is carried over: if the last device had AAC and this
    // one sends video only, the audio codec must read as none and the stream be refused.
    m_videoCodec = MEDIA_CODEC_NONE;
    m_audioCodec = MEDIA_CODEC_NONE;
    m_codecParserReported = false;
    m_codecParser = gst_pipeline_new(nullptr);
    // A new pipeline is floating. Sinking it makes this object its owner, and stopCodecParser
    // gives that one reference back.
    gst_object_ref_sink(m_codecParser);
    GstElement* capture = makeStreamCaptureElement();
    if (!capture) {
        TS_ERROR("failed to create v4l2src element");
        endCodecParserNow(SOURCE_DETECTION_FAILED);
        return;
    }
    // From here the pipeline owns the capture element, so each later failure frees it by dropping
    // the pipeline.
    gst_bin_add(GST_BIN(m_codecParser), capture);
    // Tested after the capture element is made, so a device that cannot be found is reported as a
    // failed detection even when the format is wrong too.
    if (m_videoFormat != VIDEO_FORMAT_MPEGTS) {
        endCodecParserNow(SOURCE_MEDIA_TYPE_NOT_ACCEPTED);
        return;
    }
    GstElement* demux = gst_element_factory_make("tsdemux", nullptr);
    if (!demux) {
        TS_ERROR("failed to create demux element");
        endCodecParserNow(SOURCE_DETECTION_FAILED);
        return;
    }
    gst_bin_add(GST_BIN(m_codecParser), demux);
    if (!gst_element_link(capture, demux)) {
        TS_ERROR("failed to link to demux element");
        endCodecParserNow(SOURCE_DETECTION_FAILED);
        return;
    }
    // Both signals are connected before the pipeline starts. A pad announced earlier would be
    // missed, and its codec would stay at none.
    g_signal_connect(demux, "pad-added", G_CALLBACK(parserCodecDemuxCb), this);
    g_signal_connect(demux, "no-more-pads", G_CALLBACK(parserCodecDemuxNoMoreCb), this);
    // A device that cannot be opened or read, or a stream that ends before its codecs are
    // known, ends the probe with a failure instead of leaving it waiting.
    GstBus* bus = gst_element_get_bus(m_codecParser);
    // A sync handler is called on the thread that posts the message, so the probe needs no main
    // loop watching its bus.
    gst_bus_set_sync_handler(bus, parserBusCb, this, nullptr);
    gst_object_unref(bus);
    // Started before the state change, so the time the device takes to open counts towards the
    // 5000 ms.
    m_codecParserTimer.start(kCodecParserTimeoutMs);
    // A start that fails may already have posted an error, which parserBusCb has then reported.
    // The second report is swallowed by the flag in finishCodecParser.
    if (gst_element_set_state(m_codecParser, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        TS_ERROR("failed to start the codec parser of the capture source %d", getId());
        finishCodecParser(SOURCE_DETECTION_FAILED);
    }
}

// Can be called at any time on the object's thread, also with no probe there. It must not run on a
// streaming thread of the probe: going to the NULL state waits for those threads, so such a thread
// would wait for itself. The timer also has to be stopped on the thread it belongs to.
void VideoAudioCaptureSource::stopCodecParser()
{
    m_codecParserTimer.stop();
    if (!m_codecParser) {
        return;
    }
    // After this the streaming threads have ended and no demultiplexer callback can reach this
    // object any more. Only then are the bus handler and the pipeline given up.
    gst_element_set_state(m_codecParser, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(m_codecParser);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_codecParser);
    m_codecParser = nullptr;
}

// Stops first and emits last, so a slot called directly finds isCodecParserRunning() false and may
// start a new probe. It does not look at the reported flag, so each call emits once. connectDemux
// uses it too, to refuse a wrong format while the branch is built.
void VideoAudioCaptureSource::endCodecParserNow(SOURCE_STATUS status)
{
    stopCodecParser();
    m_codecParserReported = true;
    Q_EMIT finishParsingMediaType(this, status);
}

// May be called from the timer, from the demultiplexer's callback, from the bus handler or from a
// failed start, on different threads.
void VideoAudioCaptureSource::finishCodecParser(SOURCE_STATUS status)
{
    // exchange gives back the old value, so only the first caller sees false and goes on. If the
    // pads are complete at 4990 ms and the timer ends at 5000 ms before the queued stop has run,
    // the timer's call reads true and returns.
    if (m_codecParserReported.exchange(true)) {
        return;
    }
    // Emitted on the calling thread, often a streaming thread, and before the pipeline is stopped:
    // isCodecParserRunning() may still be true for a receiver here.
    Q_EMIT finishParsingMediaType(this, status);
    // The parser cannot be stopped from one of its own streaming threads: this object's thread
    // does it (a queued call that goes with the object when it is deleted first).
    QMetaObject::invokeMethod(this, [this] { stopCodecParser(); }, Qt::QueuedConnection);
}

// Called on a streaming thread for each pad the demultiplexer adds. It notes the codec by kind and
// links nothing. A further pad of the same kind overwrites the note, so the last one announced
// counts.
void VideoAudioCaptureSource::parserCodecDemuxCb(GstElement* demux, GstPad* pad, void* data)
{
    (void)demux;
    auto* self = static_cast<VideoAudioCaptureSource*>(data);
    // Placed before the codec is looked up, so it is there before the first data. The mask names
    // buffers and buffer lists only: events, the caps among them, still pass.
    gst_pad_add_probe(pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                      discardData, nullptr, nullptr);
    MEDIA_CODEC codec = GraphHelper::getPadCodec(pad);
    // When the pad itself does not tell the codec, the caps it could offer are asked instead. The
    // query returns a reference of our own, hence the unref.
    if (codec == MEDIA_CODEC_NONE) {
        GstCaps* caps = gst_pad_query_caps(pad, nullptr);
        codec = GraphHelper::getPadCodec(caps);
        gst_caps_unref(caps);
    }
    if (GraphHelper::isVideo(codec)) {
        self->m_videoCodec = codec;
    } else if (GraphHelper::isAudio(codec)) {
        self->m_audioCodec = codec;
    } else {
        TS_ERROR("the codec of demux output is unknown type");
    }
}

// The demultiplexer has announced all its pads, so what is missing now will not come. A stream
// with H.264 and no audio is refused at this point instead of waiting for the timeout.
void VideoAudioCaptureSource::parserCodecDemuxNoMoreCb(GstElement* demux, void* data)
{
    (void)demux;
    auto* self = static_cast<VideoAudioCaptureSource*>(data);
    // Each codec is read once into a local, so the test and the log message speak of the same
    // values.
    const int video = self->m_videoCodec.load();
    const int audio = self->m_audioCodec.load();
    if (video == MEDIA_CODEC_H264 && audio == MEDIA_CODEC_AAC) {
        self->finishCodecParser(SOURCE_OK);
        return;
    }
    // Only H.264 with AAC can be built: anything else is refused now rather than later.
    TS_ERROR("the stream of the capture source %d carries video codec %d and audio codec %d", self->getId(), video,
             audio);
    self->finishCodecParser(SOURCE_MEDIA_TYPE_NOT_ACCEPTED);
}

// Runs on whichever thread posted the message, which may be a streaming thread. It therefore ends
// the probe through finishCodecParser, which leaves the stopping to the object's thread. Messages
// other than an error or the end of the stream change nothing here.
GstBusSyncReply VideoAudioCaptureSource::parserBusCb(GstBus* bus, GstMessage* message, void* data)
{
    (void)bus;
    auto* self = static_cast<VideoAudioCaptureSource*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        TS_ERROR("the codec parser of the capture source %d failed: %s", self->getId(),
                 error ? error->message : "unknown error");
        g_clear_error(&error);
        self->finishCodecParser(SOURCE_DETECTION_FAILED);
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
        TS_ERROR("the stream of the capture source %d ended before its codecs were known", self->getId());
        self->finishCodecParser(SOURCE_DETECTION_FAILED);
    }
    return GST_BUS_DROP;
}

// --- Building the branch -----------------------------------------------------------------------

bool VideoAudioCaptureSource::connectSourceCapsFilter()
{
    // Replaces the base step of one caps filter behind the device. The two filters made here stay
    // unlinked on their input side, since the demultiplexer has no output pads yet, but they must
    // exist before data flows because demuxCb looks them up. The video filter goes into the base
    // field that onCreateGraph hands on as the end of the branch.
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (!connectDemux(m_pipeline, &m_sourceElement)) {
        TS_ERROR("failed to demux capture source");
        return false;
    }
    m_captureCapsFilter = createSourceCapsFilter(getVideoCodec());
    if (!m_captureCapsFilter) {
        TS_ERROR("failed to create capsfilter of video capture source");
        return false;
    }
    m_audioCapsFilter = createSourceCapsFilter(getAudioCodec());
    if (!m_audioCapsFilter) {
        TS_ERROR("failed to create capsfilter of audio capture source");
        return false;
    }
    return true;
}

// Picks the caps by codec. Codecs other than AAC and H.264, "none" included, get no caps: the
// filter is taken out again and null is returned. A branch built before the codec parser has
// succeeded therefore fails here.
GstElement* VideoAudioCaptureSource::createSourceCapsFilter(MEDIA_CODEC codec)
{
    GstElement* filter = GraphHelper::addElementToPipeline(m_pipeline, "capsfilter", nullptr);
    if (!filter) {
        TS_ERROR("failed to create capsfilter element");
        return nullptr;
    }
    GstCaps* caps = nullptr;
    if (codec == MEDIA_CODEC_AAC) {
        // The demultiplexer calls AAC in ADTS "MPEG-4" whatever the stream's header says:
        // both versions are AAC here.
        caps = gst_caps_from_string("audio/mpeg, mpegversion=(int){ 2, 4 }");
    } else if (codec == MEDIA_CODEC_H264) {
        const QSize size = getSourceInfo().getSize();
        // Size and rate come from the settings made in setProperty, not from the stream. The
        // byte-stream form is how H.264 travels in a transport stream.
        caps = gst_caps_new_simple("video/x-h264", "width", G_TYPE_INT, size.width(), "height", G_TYPE_INT,
                                   size.height(), "framerate", GST_TYPE_FRACTION, m_frameRate.getFrameRateN(),
                                   m_frameRate.getFrameRateD(), "stream-format", G_TYPE_STRING, "byte-stream", nullptr);
    }
    if (!caps) {
        TS_ERROR("failed to create caps");
        GraphHelper::removeElement(m_pipeline, &filter);
        return nullptr;
    }
    // The filter keeps its own reference to the caps, so ours is given back right after.
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    return filter;
}

// Links device, stream filter and demultiplexer, whose input sides exist from the start, and
// leaves the demultiplexer's outputs to demuxCb. Elements made before a failure stay in their
// fields, where removeGraph finds them.
bool VideoAudioCaptureSource::connectDemux(GstElement* pipeline, GstElement** source)
{
    if (m_videoFormat != VIDEO_FORMAT_MPEGTS) {
        endCodecParserNow(SOURCE_MEDIA_TYPE_NOT_ACCEPTED);
        return false;
    }
    const QSize size = getSourceInfo().getSize();
    GstCaps* caps = gst_caps_new_simple("video/mpegts", "width", G_TYPE_INT, size.width(), "height", G_TYPE_INT,
                                        size.height(), "framerate", GST_TYPE_FRACTION, m_frameRate.getFrameRateN(),
                                        m_frameRate.getFrameRateD(), "systemstream", G_TYPE_BOOLEAN, TRUE, nullptr);
    // The helper is used here for making and adding the element: its H.264 caps are replaced at
    // once by the transport stream caps. It still gives null when the video codec is unknown,
    // which the link test below catches.
    m_streamFilter = createSourceCapsFilter(getVideoCodec());
    if (m_streamFilter) {
        g_object_set(m_streamFilter, "caps", caps, nullptr);
    }
    gst_caps_unref(caps);
    m_demux = GraphHelper::addElementToPipeline(pipeline, "tsdemux", nullptr);
    if (!m_demux) {
        TS_ERROR("failed to create tsdemux element");
        return false;
    }
    if (!m_streamFilter || !*source || !gst_element_link_many(*source, m_streamFilter, m_demux, nullptr)) {
        TS_ERROR("failed to link to demux element");
        return false;
    }
    g_signal_connect(m_demux, "pad-added", G_CALLBACK(demuxCb), this);
    return true;
}

// Runs on a streaming thread while the branch is live. It finds the codec in the same two steps as
// the probe, then links the pad to the waiting filter of its kind. Pads that are neither video nor
// audio stay unlinked.
void VideoAudioCaptureSource::demuxCb(GstElement* demux, GstPad* pad, void* data)
{
    (void)demux;
    auto* self = static_cast<VideoAudioCaptureSource*>(data);
    MEDIA_CODEC codec = GraphHelper::getPadCodec(pad);
    if (codec == MEDIA_CODEC_NONE) {
        GstCaps* caps = gst_pad_query_caps(pad, nullptr);
        codec = GraphHelper::getPadCodec(caps);
        gst_caps_unref(caps);
    }
    const bool video = GraphHelper::isVideo(codec);
    if (!video && !GraphHelper::isAudio(codec)) {
        return;
    }
    GstElement* filter = video ? self->m_captureCapsFilter : self->m_audioCapsFilter;
    GstPad* sink = filter ? gst_element_get_static_pad(filter, "sink") : nullptr;
    // One stream of each kind: a second one of a kind is left alone.
    if (!sink || gst_pad_is_linked(sink) || gst_pad_link(pad, sink) != GST_PAD_LINK_OK) {
        TS_ERROR(video ? "failed to link to video source capsfilter element"
                       : "failed to link to audio source capsfilter element");
    }
    if (sink) {
        gst_object_unref(sink);
    }
}

// The given element feeds the video tee, while the audio tee hangs on m_audioCapsFilter, so
// connectSourceCapsFilter must have run before.
bool VideoAudioCaptureSource::connectSourceTee(GstElement* element)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (!m_sourceElement) {
        TS_ERROR("source element is null");
        return false;
    }
    if (!linkSourceTee(element, &m_tee, &m_fakeQueue, &m_fakeSink)) {
        TS_ERROR("failed to connect video source tee");
        return false;
    }
    if (!linkSourceTee(m_audioCapsFilter, &m_audioSourceTee, &m_audioFakeQueue, &m_audioFakeSink)) {
        TS_ERROR("failed to connect audio source tee");
        return false;
    }
    return true;
}

// Used for both sides, each with its own three fields. When the source is decoded, the tee is
// linked alone, because the decode chain will be its consumer.
bool VideoAudioCaptureSource::linkSourceTee(GstElement* upstream, GstElement** tee, GstElement** fakeQueue,
                                            GstElement** fakeSink)
{
    *tee = GraphHelper::addElementToPipeline(m_pipeline, "tee", nullptr);
    if (!*tee) {
        TS_ERROR("failed to create tee element");
        return false;
    }
    if (m_decode) {
        if (!gst_element_link(upstream, *tee)) {
            TS_ERROR("failed to link to fakesink tee element");
            return false;
        }
        return true;
    }
    *fakeQueue = GraphHelper::addElementToPipeline(m_pipeline, "queue", nullptr);
    if (!*fakeQueue) {
        TS_ERROR("failed to create fake queue");
        return false;
    }
    *fakeSink = GraphHelper::addElementToPipeline(m_pipeline, "fakesink", nullptr);
    if (!*fakeSink) {
        TS_ERROR("failed to create fakesink");
        return false;
    }
    // Without decoding nothing may be taking data from the tee, and a tee with no linked output
    // returns "not linked" upstream. The queue and fakesink give it one consumer that is there
    // from the start.
    if (!gst_element_link_many(upstream, *tee, *fakeQueue, *fakeSink, nullptr)) {
        TS_ERROR("failed to link to fakesink tee element");
        return false;
    }
    return true;
}

// False means that there is no usable decoding at all. Once both decoders are linked the method
// returns true even if a later audio step fails, so a true result does not promise the whole audio
// chain.
bool VideoAudioCaptureSource::onDecodeSource(GstElement* input)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (m_multipleOutput) {
        // With several outputs the queue gives audio decoding a thread of its own, so slow
        // decoding does not hold up the tee's other consumers at once. Otherwise the parser is
        // linked straight to the tee.
        m_audioDecodeQueue = GraphHelper::addElementToPipeline(m_pipeline, "queue", nullptr);
        if (!m_audioDecodeQueue) {
            TS_ERROR("failed to create queue element");
            return false;
        }
        if (!gst_element_link(m_audioSourceTee, m_audioDecodeQueue)) {
            TS_ERROR("failed to link queue element");
            return false;
        }
    }
    if (getVideoCodec() == MEDIA_CODEC_NONE || getAudioCodec() == MEDIA_CODEC_NONE) {
        TS_ERROR("failed to parse video format %d", static_cast<int>(m_videoFormat));
        return false;
    }
    if (getVideoCodec() == MEDIA_CODEC_H264 && !connectH264Decode(input)) {
        TS_ERROR("failed to connect to video decoder");
        return false;
    }
    GstElement* audioInput = m_audioDecodeQueue ? m_audioDecodeQueue : m_audioSourceTee;
    if (getAudioCodec() == MEDIA_CODEC_AAC && !connectAACDecode(audioInput)) {
        TS_ERROR("failed to connect to audio decoder");
        return false;
    }
    // Provisional outputs: audio is taken from the bare decoder until the chain below is complete.
    m_decodeOutputElement = m_decoder;
    m_audioDecodeOutputElement = m_aacDecoder;

    m_decodeOutputPad = GstRef<GstPad>::adopt(m_decoder ? gst_element_get_static_pad(m_decoder, "src") : nullptr);
    if (!m_decodeOutputPad) {
        TS_ERROR("failed to get src pad of decode element");
        return true;
    }
    // A device that stops sending ends the stream: reported like a camera that stops.
    m_endOfStreamProbeId = gst_pad_add_probe(m_decodeOutputPad.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, endOfStreamProbe,
                                             this, nullptr);

    // The audio chain; a failure leaves the video standing and the audio on the decoder.
    // The chain's pads, filled in by the connecting calls, are given back when this returns.
    g_autoptr(GstPad) delayPad = nullptr;
    g_autoptr(GstPad) volumePad = nullptr;
    g_autoptr(GstPad) levelPad = nullptr;
    g_autoptr(GstPad) effectPad = nullptr;
    // The decoder gives planar samples; the chain takes them interleaved.
    g_autoptr(GstPad) convertPad = nullptr;
    if (!connectToAudioInterleavedConvert(m_pipeline, m_aacDecoder, &convertPad)) {
        TS_ERROR("failed to connect to audio convert");
        return true;
    }
    // This step starts from m_interleaveConvertBin and not from convertPad, so the convert step
    // has to come before it.
    if (!connectToAudioDelay(m_pipeline, m_interleaveConvertBin, &delayPad)) {
        TS_ERROR("failed to connect to audio delay");
        return true;
    }
    if (!connectToAudioVolume(m_pipeline, delayPad, &volumePad)) {
        TS_ERROR("failed to connect to audio volume");
        return true;
    }
    // The id makes the element's name distinct within the pipeline: source 7 gets "level_7".
    if (!connectToAudioLevel(m_pipeline, volumePad, &levelPad, QStringLiteral("level_%1").arg(m_id))) {
        TS_ERROR("failed to connect to level");
        return true;
    }
    // Borrowed, not owned: it points to whichever pad ends the chain so far, and that pad is
    // released by its own variable on return.
    GstPad* lastPad = levelPad;
    if (isEnableSonicfx()) {
        if (!connectToSonicfx(m_pipeline, levelPad, &effectPad)) {
            TS_ERROR("failed to connect to audio effect");
            return true;
        }
        lastPad = effectPad;
    }
    m_audioTee = GraphHelper::addElementToPipeline(m_pipeline, "tee", nullptr);
    if (!m_audioTee || !GraphHelper::connect(lastPad, m_audioTee)) {
        TS_ERROR("failed to connect to tee");
        return true;
    }
    if (!connectToAudioMonitor(m_pipeline, m_audioTee)) {
        TS_ERROR("failed to connect to audio monitor");
        return true;
    }
    // The queue puts the output on its own thread, apart from the monitor that hangs on the same
    // tee.
    m_outputQueue = GraphHelper::addElementToPipeline(m_pipeline, "queue", nullptr);
    if (!m_outputQueue || !gst_element_link(m_audioTee, m_outputQueue)) {
        TS_ERROR("failed to connect to tee");
        return true;
    }
    // Reached only when each link has succeeded, so the output moves from the decoder to the end
    // of the chain in one step.
    m_audioDecodeOutputElement = m_outputQueue;
    return true;
}

// Unlike the base version, this one puts a parser before the decoder, to cut the demultiplexer's
// byte stream into the units the decoder takes. After a failed link both elements stay in the
// pipeline and in their fields.
bool VideoAudioCaptureSource::connectH264Decode(GstElement* input)
{
    m_h264Parser = GraphHelper::addElementToPipeline(m_pipeline, "h264parse", nullptr);
    if (!m_h264Parser) {
        TS_ERROR("failed to create h264parse element");
        return false;
    }
    m_decoder = GraphHelper::addElementToPipeline(m_pipeline, "avdec_h264", nullptr);
    if (!m_decoder) {
        TS_ERROR("failed to create h264 decoder");
        return false;
    }
    if (!gst_element_link_many(input, m_h264Parser, m_decoder, nullptr)) {
        TS_ERROR("failed to link to h264 decoder");
        return false;
    }
    return true;
}

// The parser finds the AAC frames in the stream for the decoder. The input is the audio decode
// queue or, without one, the audio tee itself.
bool VideoAudioCaptureSource::connectAACDecode(GstElement* input)
{
    m_aacParser = GraphHelper::addElementToPipeline(m_pipeline, "aacparse", nullptr);
    if (!m_aacParser) {
        TS_ERROR("failed to create aacparse element");
        return false;
    }
    m_aacDecoder = GraphHelper::addElementToPipeline(m_pipeline, "avdec_aac", nullptr);
    if (!m_aacDecoder) {
        TS_ERROR("failed to create avdec_aac decoder");
        return false;
    }
    if (!gst_element_link_many(input, m_aacParser, m_aacDecoder, nullptr)) {
        TS_ERROR("failed to link to aac decoder");
        return false;
    }
    return true;
}

bool VideoAudioCaptureSource::syncSourceWithGraph()
{
    // From the mixers back to the device: an element that pushes into a neighbour still
    // stopped gets "flushing" back and ends its streaming thread for good.
    for (GstElement* element :
         {m_audioMixerBin, m_outputQueue, m_monitorSinkBin, m_audioTee, m_effectBin, m_levelElement, m_volumeElement,
          m_delayElement, m_interleaveConvertBin, m_aacDecoder, m_aacParser, m_audioDecodeQueue, m_audioFakeSink, m_audioFakeQueue,
          m_audioSourceTee, m_audioCapsFilter, m_decoder, m_h264Parser, m_decodeQueue, m_fakeSink, m_fakeQueue, m_tee,
          m_captureCapsFilter, m_demux, m_streamFilter}) {
        // Branches differ in which elements they have, so null fields are skipped. An element
        // without a parent is skipped as well, because syncing it would return false and stop the
        // whole start.
        if (element && GST_OBJECT_PARENT(element) && !gst_element_sync_state_with_parent(element)) {
            TS_ERROR("failed to sync state with parent");
            return false;
        }
    }
    // The base part comes last so that the elements fed by the device are already running.
    return VideoCaptureSource::syncSourceWithGraph();
}

// The base class goes first: it takes the probes off the pads and stops the feature elements. If
// it fails, this method returns early and the elements below stay in place.
bool VideoAudioCaptureSource::removeGraph(GstElement* pipeline)
{
    if (!VideoCaptureSource::removeGraph(pipeline)) {
        TS_ERROR("failed to remove elements from the graph");
        return false;
    }
    GstElement* bin = pipeline ? pipeline : m_pipeline;
    // Upstream first, so that nothing pushes into an element already gone; the device went
    // with the video capture source's part.
    GraphHelper::removeElement(bin, &m_streamFilter);
    GraphHelper::removeElement(bin, &m_demux);
    GraphHelper::removeElement(bin, &m_h264Parser);
    GraphHelper::removeElement(bin, &m_audioCapsFilter);
    GraphHelper::removeElement(bin, &m_audioSourceTee);
    GraphHelper::removeElement(bin, &m_audioDecodeQueue);
    GraphHelper::removeElement(bin, &m_aacParser);
    GraphHelper::removeElement(bin, &m_aacDecoder);
    GraphHelper::removeElement(bin, &m_audioFakeQueue);
    GraphHelper::removeElement(bin, &m_audioFakeSink);
    GraphHelper::removeElement(bin, &m_interleaveConvertBin);
    GraphHelper::removeElement(bin, &m_delayElement);
    GraphHelper::removeElement(bin, &m_volumeElement);
    GraphHelper::removeElement(bin, &m_levelElement);
    GraphHelper::removeElement(bin, &m_outputQueue);
    GraphHelper::removeElement(bin, &m_audioTee);
    GraphHelper::removeElement(bin, &m_effectBin);
    GraphHelper::removeElement(bin, &m_monitorSinkBin);
    if (m_audioMixerBin) {
        // The mixer's request pad goes back to the mixer with the bin that fed it.
        GstPad* src = gst_element_get_static_pad(m_audioMixerBin, "src");
        // The peer has to be fetched while the bin is still linked, since removing the bin breaks
        // the link. The reference it returns keeps the mixer pad valid until it has been released.
        GstPad* mixerPad = src ? gst_pad_get_peer(src) : nullptr;
        GraphHelper::removeElement(bin, &m_audioMixerBin);
        if (mixerPad) {
            GraphHelper::releaseTeePad(mixerPad);
            gst_object_unref(mixerPad);
        }
        if (src) {
            gst_object_unref(src);
        }
    }
    m_monitorSinkElement = nullptr;
    m_pitchElement = nullptr;
    m_echoElement = nullptr;
    // This is an alias of m_outputQueue or m_aacDecoder, both removed above, so it must not keep
    // its old value.
    m_audioDecodeOutputElement = nullptr;
    return true;
}
