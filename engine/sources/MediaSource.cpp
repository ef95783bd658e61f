// Multi-track media: discovery of the tracks in the media pipeline, their appsinks, adding a
// track to the graph (appsrc, audio processor, the graph's callback), sample forwarding and the
// per-track audio parameters.
#include "MediaSource.h"

#include <QStringList>
#include <algorithm>

#include "GraphHelper.h"
#include "GstRef.h"
#include "ImageHelper.h"
#include "VexaGstLog.h"
#include "VexaThread.h"

namespace Medora {
namespace Source2 {

namespace {
const char* kTag = "MediaSource";

// Brings an element that sits inside a pipeline to that pipeline's state.
void syncWithParent(GstElement* element)
{
    // A null element is accepted and ignored, so callers need not check first.
    if (element) {
        gst_element_sync_state_with_parent(element);
    }
}

// Takes an element out of the bin it is in, whatever that is.
void removeFromParent(GstElement** element)
{
    if (!*element) {
        return;
    }
    // Asking for the parent returns a new reference, which is why it is dropped again after the
    // removal.
    GstObject* parent = gst_object_get_parent(GST_OBJECT(*element));
    if (parent) {
        GraphHelper::removeElement(GST_ELEMENT(parent), element);
        gst_object_unref(parent);
    } else {
        // Without a parent no bin holds the element, so the reference held through the pointer is
        // what has to be released.
        gst_object_unref(*element);
        *element = nullptr;
    }
}
} // namespace

// The monitor device, sample rate and channel count are only stored here; defaultAudioParam copies
// them into the starting parameters of each audio track found later.
MediaSource::MediaSource(int id, SOURCE_TYPE type, bool multipleOutput, bool decode, AddTrackCallback callback,
                         void* userData, const QString& monitorDevice, int sampleRate, int channels)
    : Source(id, type, multipleOutput, decode), m_addTrackCallback(callback), m_callbackUserData(userData),
      m_monitorDevice(monitorDevice), m_outputSampleRate(sampleRate), m_outputChannels(channels)
{
}

MediaSource::~MediaSource()
{
    // The subclass has destroyed the media pipeline already; what is left are processors of
    // tracks still in a graph pipeline that was torn down around them.
    QMutexLocker locker(&m_tableLock);
    qDeleteAll(m_audioProcessors);
    m_audioProcessors.clear();
    qDeleteAll(m_videoStreamingInfos);
    qDeleteAll(m_audioStreamingInfos);
    m_videoStreamingInfos.clear();
    m_audioStreamingInfos.clear();
    // destroyMediaPipeline joins the worker and clears this pointer, so after it there is nothing
    // left to wait for. A worker still running at this point could be waiting for the table lock
    // held here.
    delete m_mediaReadyThread;
    delete m_mediaInfo;
}

// Tracks enter the graph one at a time through addTrack, so no elements are built here and the
// output argument stays untouched.
bool MediaSource::onCreateGraph(GstElement**)
{
    return false;
}

// Hands out a copy made under the lock, so the caller can read it while tracks are still being
// found. Returns false and leaves info alone when no media is open.
bool MediaSource::copyMediaInfo(VexaGstMediaInfo& info)
{
    QMutexLocker locker(&m_tableLock);
    if (!m_mediaInfo) {
        return false;
    }
    info = *m_mediaInfo;
    return true;
}

bool MediaSource::isValidIndex(VEXA_MEDIA_TYPE type, int index)
{
    // Callers hold m_tableLock. A track counts only with both its appsink and its streaming
    // record (a stale appsink entry of an earlier media does not).
    if (type == VEXA_MEDIA_TYPE_VIDEO) {
        // The table size works as an upper bound because newPadCb numbers tracks without gaps from
        // 0: with two audio sinks the keys are 0 and 1, and index 2 is refused.
        return index >= 0 && index < m_videoAppSinks.size() && m_videoStreamingInfos.contains(index);
    }
    if (type == VEXA_MEDIA_TYPE_AUDIO) {
        return index >= 0 && index < m_audioAppSinks.size() && m_audioStreamingInfos.contains(index);
    }
    return false;
}

// Builds the starting parameters of a track from the defaults, including those changed earlier by
// a setter called with index -1. The interleave field is not set here; onMediaReady fills it in
// once the track's caps are known.
AudioProcessor::AudioProcessorParam MediaSource::defaultAudioParam(int index) const
{
    AudioProcessor::AudioProcessorParam param;
    // Source and track number together keep level names apart: track 2 of source 7 becomes
    // "level_7_2".
    param.levelName = QStringLiteral("level_%1_%2").arg(getId()).arg(index);
    param.monitorDevice = m_monitorDevice;
    param.sampleRate = m_outputSampleRate;
    param.channels = m_outputChannels;
    param.volume = m_defaultVolume;
    param.mute = m_defaultMute;
    param.monitor = m_defaultMonitor;
    param.delay = m_defaultAudioDelay;
    param.levelMessages = m_defaultLevelCalculation;
    param.levelInterval = m_defaultLevelInterval;
    return param;
}

// --- Discovering tracks -------------------------------------------------------------------------

void MediaSource::newPadCb(GstElement*, GstPad* pad, void* data)
{
    // Handles one new pad in three steps: choose an index under the lock, build the decoding
    // branch without it, then enter the track in the tables under the lock again.
    auto* self = static_cast<MediaSource*>(data);
    const VEXA_MEDIA_TYPE type = GraphHelper::getPadType(pad);
    const MEDIA_CODEC codec = GraphHelper::getPadCodec(pad);
    if (codec == MEDIA_CODEC_NONE) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown media type");
        return;
    }
    if (type != VEXA_MEDIA_TYPE_VIDEO && type != VEXA_MEDIA_TYPE_AUDIO) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown codec");
        return;
    }
    int index = 0;
    {
        // Held only while the index is chosen. Building the branch below starts elements, and
        // onReceiveFrame needs this same lock as soon as a sample arrives.
        QMutexLocker locker(&self->m_tableLock);
        if (!self->m_mediaInfo) {
            return;
        }
        if (type == VEXA_MEDIA_TYPE_VIDEO) {
            // A second video pad is left unlinked and the first one keeps running, so a video
            // track always has index 0.
            if (self->m_mediaInfo->getVideoTrackCount() > 0) {
                VEXA_LOG(kTag, LOG_LEVEL_WARNING, "only support one video currently");
                return;
            }
            index = 0;
        } else {
            // The next free number is the count so far, as the count rises only when a track has
            // been entered further down.
            index = self->m_mediaInfo->getAudioTrackCount();
            if (index >= kMaxAudioTracks) {
                // A stream is outside input: its number of tracks is not allowed to grow the graph.
                VEXA_LOG(kTag, LOG_LEVEL_WARNING, "too many audio tracks, track %d ignored", index);
                return;
            }
        }
    }
    GstElement* decoded = nullptr;
    if (!self->connectDecodeGraph(pad, codec, &decoded)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect to decode graph");
        return;
    }
    GstElement* appsink = nullptr;
    if (!self->connectAppSink(decoded, type, &appsink)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, type == VEXA_MEDIA_TYPE_VIDEO ? "failed to connect to video appsink"
                                                                     : "failed to connect to audio appsink");
        GraphHelper::removeElement(self->m_mediaPipeline, &decoded);
        return;
    }
    // The appsink is already running by now. A sample that arrives before the entries below exist
    // finds no record in onReceiveFrame, which pulls and drops it.
    QMutexLocker locker(&self->m_tableLock);
    if (type == VEXA_MEDIA_TYPE_VIDEO) {
        auto* track = new VexaGstVideoTrack();
        track->codec = codec;
        self->m_mediaInfo->addVideoTrack(track);
        self->m_videoAppSinks.insert(index, appsink);
        // A record left under this index is deleted first, since insert would overwrite the
        // pointer and lose it. With no such entry take returns null and the delete does nothing.
        delete self->m_videoStreamingInfos.take(index);
        self->m_videoStreamingInfos.insert(index, new StreamingInfo());
    } else {
        auto* track = new VexaGstAudioTrack();
        track->codec = codec;
        self->m_mediaInfo->addAudioTrack(track);
        self->m_audioAppSinks.insert(index, appsink);
        // Must exist before onMediaReady runs, which writes the interleave field into this entry.
        self->m_audioParams.insert(index, self->defaultAudioParam(index));
        delete self->m_audioStreamingInfos.take(index);
        self->m_audioStreamingInfos.insert(index, new StreamingInfo());
    }
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "track found [source id: %d, type: %d, index: %d, codec: %d]", self->getId(),
             static_cast<int>(type), index, static_cast<int>(codec));
}

// Links a demuxer pad through a parsing bin and a decoding bin and returns the decoding bin, whose
// output connectAppSink then uses. H.264 and AAC are handled; another codec fails before an
// element is made. On failure output is not written.
bool MediaSource::connectDecodeGraph(GstPad* pad, MEDIA_CODEC codec, GstElement** output)
{
    QList<ElementDescriptor> parse;
    QList<ElementDescriptor> decode;
    if (codec == MEDIA_CODEC_H264) {
        // Demuxers hand over whole access units: said in the caps, the parser passes each one on
        // at once instead of holding it until the next one begins (a frame of delay).
        ElementDescriptor units(QStringLiteral("capsfilter"));
        units.addProperty(QStringLiteral("caps"), "video/x-h264, alignment=au");
        // The queue gives the branch its own thread, so that one track's parsing and decoding do
        // not hold up the demuxer's other pads.
        parse << ElementDescriptor(QStringLiteral("queue")) << units << ElementDescriptor(QStringLiteral("h264parse"));
        decode << ElementDescriptor(GraphHelper::getPlatformElementName(QStringLiteral("vtdec")));
    } else if (codec == MEDIA_CODEC_AAC) {
        parse << ElementDescriptor(QStringLiteral("queue")) << ElementDescriptor(QStringLiteral("aacparse"));
        ElementDescriptor filter(QStringLiteral("capsfilter"));
        // Makes the parser deliver raw AAC frames without ADTS headers to the decoder.
        filter.addProperty(QStringLiteral("caps"), "audio/mpeg, stream-format=raw");
        decode << filter << ElementDescriptor(GraphHelper::getPlatformElementName(QStringLiteral("atdec")));
    } else {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown codec [%d]", static_cast<int>(codec));
        return false;
    }
    GstElement* parseBin = nullptr;
    GstElement* decodeBin = nullptr;
    // The second bin is not attempted when the first fails, so either pointer may still be null in
    // the cleanup.
    if (!GraphHelper::createTransformBin(&parseBin, parse) || !GraphHelper::createTransformBin(&decodeBin, decode)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create decode sink bin");
        // Neither bin is in a pipeline yet, so they are released directly. Once added below, the
        // pipeline owns them and they have to be taken out through removeElement.
        if (parseBin) {
            gst_object_unref(parseBin);
        }
        if (decodeBin) {
            gst_object_unref(decodeBin);
        }
        return false;
    }
    gst_bin_add_many(GST_BIN(m_mediaPipeline), parseBin, decodeBin, nullptr);
    // The bin is brought to the pipeline's state before the pad is linked, because data reaching
    // an element that is not yet active is refused. The decoding bin gets the same treatment
    // before its own link.
    syncWithParent(parseBin);
    bool linked = GraphHelper::connect(pad, parseBin);
    if (linked) {
        syncWithParent(decodeBin);
        linked = gst_element_link(parseBin, decodeBin);
    }
    if (!linked) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect to decode sink bin");
        // The stream then goes nowhere: the demuxer gets "not linked" for that pad only.
        GraphHelper::removeElement(m_mediaPipeline, &decodeBin);
        GraphHelper::removeElement(m_mediaPipeline, &parseBin);
        return false;
    }
    *output = decodeBin;
    return true;
}

// Ends a track's branch in an appsink whose samples come back through videoFrameCb or
// audioFrameCb. On failure the sink is taken out again and appsink is not written; the element
// passed in stays the caller's to remove.
bool MediaSource::connectAppSink(GstElement* element, VEXA_MEDIA_TYPE type, GstElement** appsink)
{
    GstElement* sink = GraphHelper::addElementToPipeline(m_mediaPipeline, "appsink", nullptr);
    if (!sink) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create appsink");
        return false;
    }
    // Samples are handed over as they are decoded, without waiting for the clock. The appsink
    // emits new-sample only when emit-signals is switched on, which it is not by default.
    g_object_set(sink, "sync", FALSE, "emit-signals", TRUE, nullptr);
    // Connected before the link and the state change, so the first sample already finds its
    // handler.
    g_signal_connect(sink, "new-sample",
                     type == VEXA_MEDIA_TYPE_VIDEO ? G_CALLBACK(videoFrameCb) : G_CALLBACK(audioFrameCb), this);
    if (!gst_element_link(element, sink)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to appsink");
        GraphHelper::removeElement(m_mediaPipeline, &sink);
        return false;
    }
    // The sink is asked for PLAYING itself, whatever state the pipeline has at this moment, so it
    // goes on past its first buffer without waiting for the pipeline.
    gst_element_set_state(sink, GST_STATE_PLAYING);
    *appsink = sink;
    return true;
}

void MediaSource::noMorePadCb(GstElement*, void* data)
{
    auto* self = static_cast<MediaSource*>(data);
    // The demuxer's streaming thread never waits for the worker: the previous one is joined on
    // the next media pipeline's destruction, or here when it has ended.
    QMutexLocker locker(&self->m_tableLock);
    // A second call while the worker runs is refused, so there is at most one worker per source.
    if (self->m_mediaReadyThread && self->m_mediaReadyThread->isRunning()) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "media is already being started");
        return;
    }
    // The thread has ended or was never made, so deleting it here does not wait, even with the
    // lock held.
    delete self->m_mediaReadyThread;
    self->m_mediaReadyThread = new VexaThread();
    // The worker gets a bare pointer to this source. destroyMediaPipeline joins it, which has to
    // happen before the source goes away.
    self->m_mediaReadyThread->startThread(0, onMediaReady, self);
}

// Runs on the worker thread: starts the media pipeline, reads the caps every track has settled on,
// adds the tracks if auto play is on, and reports the result once through ready.
int MediaSource::onMediaReady(void* data)
{
    auto* self = static_cast<MediaSource*>(data);
    ADD_SOURCE_STATUS status = ADD_SOURCE_OK;
    // Done without the table lock, because samples begin to flow during the change and
    // onReceiveFrame takes that lock on the streaming threads.
    if (!GraphHelper::changePipelineState(self->m_mediaPipeline, GST_STATE_PLAYING)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to change pipeline to playing");
        status = ADD_SOURCE_FAILED;
    } else {
        QMutexLocker locker(&self->m_tableLock);
        const int videoCount = self->m_mediaInfo ? self->m_mediaInfo->getVideoTrackCount() : 0;
        const int audioCount = self->m_mediaInfo ? self->m_mediaInfo->getAudioTrackCount() : 0;
        // The first round covers video and the second audio. A failed track ends the inner loop
        // with break, and the status test then ends the outer one.
        for (int kind = 0; kind < 2 && status == ADD_SOURCE_OK; ++kind) {
            const bool video = kind == 0;
            const int count = video ? videoCount : audioCount;
            for (int i = 0; i < count; ++i) {
                // The lookup gives null for a missing entry; pad and caps then stay null too, so
                // one test further down covers the three failures.
                GstElement* sink = (video ? self->m_videoAppSinks : self->m_audioAppSinks).value(i);
                // Getting the pad returns a new reference, and adopt takes it over so that it is
                // released at the end of the round.
                const auto pad = GstRef<GstPad>::adopt(sink ? gst_element_get_static_pad(sink, "sink") : nullptr);
                // These are the negotiated caps, null as long as no format has been agreed on the
                // pad. They are a reference of their own, released at the end of the round.
                GstCaps* caps = pad ? gst_pad_get_current_caps(pad.get()) : nullptr;
                if (!sink) {
                    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get sink");
                } else if (!pad) {
                    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get sink pad");
                } else if (!caps) {
                    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get caps of track %d", i);
                }
                // One track without caps fails the whole media, since addTrack could not configure
                // an appsrc for it.
                if (!caps) {
                    status = ADD_SOURCE_FAILED;
                    break;
                }
                gchar* text = gst_caps_to_string(caps);
                if (video) {
                    // Kept as text, from which addTrack parses fresh caps for its appsrc; a track
                    // without this entry cannot be added.
                    self->m_videoCaps.insert(i, QString::fromUtf8(text));
                    const QSize size = GraphHelper::getCapsResolution(caps);
                    if (VexaGstVideoTrack* track = self->m_mediaInfo->getVideoTrack(i)) {
                        track->width = size.width();
                        track->height = size.height();
                    }
                    // Read first so that only the size changes: frame rate and video format are
                    // written back as they were.
                    const VexaGstSourceInfo info = self->getSourceInfo();
                    self->setSourceInfoLocked(size, info.getFrameRateN(),
                                              info.getFrameRateD(), info.getVideoFormat());
                } else {
                    bool interleaved = false;
                    GraphHelper::isInterleavedAudio(caps, interleaved);
                    // Asks for interleaving exactly when the track's samples are not interleaved
                    // already. If the caps do not say, the local flag stays false and interleaving
                    // is asked for.
                    self->m_audioParams[i].interleave = !interleaved;
                    self->m_audioCaps.insert(i, QString::fromUtf8(text));
                }
                g_free(text);
                gst_caps_unref(caps);
            }
        }
    }
    // Called after the lock scope has closed, because autoPlay and addTrack take the table lock
    // themselves. A failure here turns the status to failed; success does not turn an earlier
    // failure back.
    if (self->m_autoPlay.load() && !self->autoPlay()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to auto play");
        status = ADD_SOURCE_FAILED;
    }
    // Emitted on the worker thread. A slot that runs directly on it must not call
    // destroyMediaPipeline, which would wait for the thread it is running on.
    Q_EMIT self->ready(self->getId(), status);
    return 0;
}

// Adds the video track before the audio tracks and stops at the first failure. Tracks added before
// that stay in the graph and need the normal removal.
bool MediaSource::autoPlay()
{
    int videoCount = 0;
    int audioCount = 0;
    {
        // The counts are copied and the lock released, because addTrack locks the tables again and
        // calls out to the graph's callback.
        QMutexLocker locker(&m_tableLock);
        videoCount = m_mediaInfo ? m_mediaInfo->getVideoTrackCount() : 0;
        audioCount = m_mediaInfo ? m_mediaInfo->getAudioTrackCount() : 0;
    }
    for (int i = 0; i < videoCount; ++i) {
        if (!addTrack(VEXA_MEDIA_TYPE_VIDEO, i)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add video track [%d]", i);
            return false;
        }
    }
    for (int i = 0; i < audioCount; ++i) {
        if (!addTrack(VEXA_MEDIA_TYPE_AUDIO, i)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add audio track [%d]", i);
            return false;
        }
    }
    QMutexLocker locker(&m_tableLock);
    // qAsConst keeps the loop from detaching the table, which a range loop over a non-const Qt
    // container may do.
    for (StreamingInfo* info : qAsConst(m_videoStreamingInfos)) {
        info->streaming = true;
    }
    for (StreamingInfo* info : qAsConst(m_audioStreamingInfos)) {
        info->streaming = true;
    }
    return true;
}

// --- Tracks in the graph ------------------------------------------------------------------------

bool MediaSource::addTrack(VEXA_MEDIA_TYPE type, int index)
{
    // Works in three steps: copy what is needed under the lock, build and link without it, then
    // enter the track under the lock. Until that last step the new elements are known only to this
    // call, so a failure can undo them without touching the tables.
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    QString capsText;
    StreamingInfo* info = nullptr;
    AudioProcessor::AudioProcessorParam param;
    {
        QMutexLocker locker(&m_tableLock);
        if (!isValidIndex(type, index)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no track found");
            return false;
        }
        const bool video = type == VEXA_MEDIA_TYPE_VIDEO;
        // Having an entry in the appsrc table is what "added" means. A stopped track still has one
        // and must go through removeTrack before it can be added again.
        if ((video ? m_videoAppSrcs : m_audioAppSrcs).contains(index)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "track %d is already added", index);
            return false;
        }
        capsText = (video ? m_videoCaps : m_audioCaps).value(index);
        // The record stays owned by the table and is used below without the lock, so the media
        // pipeline must not be destroyed while a track is being added.
        info = (video ? m_videoStreamingInfos : m_audioStreamingInfos).value(index);
        param = m_audioParams.value(index);
    }
    if (!m_pipeline) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create appsrc");
        return false;
    }
    // The text is there only after onMediaReady has read the track's caps, so adding a track
    // earlier than that fails here.
    GstCaps* caps = capsText.isEmpty() ? nullptr : gst_caps_from_string(capsText.toUtf8().constData());
    if (!caps) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get caps of track %d", index);
        return false;
    }
    GstElement* appsrc = GraphHelper::addElementToPipeline(m_pipeline, "appsrc", nullptr);
    if (!appsrc) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create appsrc");
        gst_caps_unref(caps);
        return false;
    }
    // As a live time-based source the appsrc stamps buffers by the time they arrive. It does so
    // for buffers without a stamp, which is why onReceiveFrame pushes unstamped copies.
    g_object_set(appsrc, "caps", caps, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE, nullptr);
    gst_caps_unref(caps);
    // Cleared before the handler is connected: a true value left from an earlier appsrc would let
    // samples through before this one has asked, and clearing it later could erase its first
    // request.
    info->needData = false;
    // The handler gets the address of the flag inside the streaming record, so the record must
    // outlive the appsrc's signals.
    g_signal_connect(appsrc, "need-data", G_CALLBACK(needData), &info->needData);
    if (type == VEXA_MEDIA_TYPE_VIDEO) {
        // A picture waits for the mixer at most while the one before is taken, and a newer
        // picture replaces it: what the mixer takes next is the latest one. (Refused while the
        // queue was full, the newest pictures were dropped and up to two older ones, a frame
        // or two behind, went on.)
        g_object_set(appsrc, "max-bytes", static_cast<guint64>(0), "max-buffers", static_cast<guint64>(1), nullptr);
        // The enum value is given by name and converted by the helper. "downstream" means that the
        // oldest queued buffer is the one dropped.
        gst_util_set_object_arg(G_OBJECT(appsrc), "leaky-type", "downstream");
    } else {
        // Only audio stops on a full queue. For video the flag stays true after the first request,
        // and the one-picture queue does the dropping.
        g_signal_connect(appsrc, "enough-data", G_CALLBACK(enoughData), &info->needData);
    }

    AudioProcessor* processor = nullptr;
    GstElement* element = appsrc;
    bool ok = true;
    if (type == VEXA_MEDIA_TYPE_AUDIO) {
        // On failure the helper has already removed and deleted its processor and left the pointer
        // null, so the cleanup below has just the appsrc to take out.
        ok = connectAudioProcessor(appsrc, param, &processor);
        if (!ok) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect audio processor");
        } else {
            // The graph is given the processor's output for audio, but the appsrc itself for
            // video.
            element = processor->getOutputElement();
        }
    }
    if (ok && !m_addTrackCallback) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "add track callback is null");
        ok = false;
    }
    // The graph's callback links the element to the rest of the graph; returning false refuses the
    // track and undoes everything built here.
    if (ok && !m_addTrackCallback(type, element, this, index, m_callbackUserData)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add track");
        ok = false;
    }
    if (!ok) {
        // Nothing has been entered in the tables yet, so removing the elements is all that has to
        // be undone.
        GraphHelper::removeElement(m_pipeline, &appsrc);
        if (processor) {
            processor->remove(m_pipeline);
            delete processor;
        }
        return false;
    }
    Source::syncSourceWithGraph();
    // Started last, when the path behind it has been accepted by the callback, so its data has
    // somewhere to go.
    gst_element_set_state(appsrc, GST_STATE_PLAYING);
    {
        // This is the moment the track is switched on. Before these entries exist onReceiveFrame
        // finds no appsrc and drops the samples, so no push can reach a half-built track.
        QMutexLocker locker(&m_tableLock);
        if (processor) {
            processor->run();
            m_audioProcessors.insert(index, processor);
        }
        (type == VEXA_MEDIA_TYPE_VIDEO ? m_videoAppSrcs : m_audioAppSrcs).insert(index, appsrc);
        info->streaming = true;
    }
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "track added [source id: %d, type: %d, index: %d]", getId(),
             static_cast<int>(type), index);
    return true;
}

// Creates a processor in the graph pipeline and links the appsrc to it. The caller owns the result
// and must call remove before deleting it; out is written only on success.
bool MediaSource::connectAudioProcessor(GstElement* appsrc, AudioProcessor::AudioProcessorParam& param,
                                        AudioProcessor** out)
{
    auto* processor = new AudioProcessor(param);
    if (!processor->create(m_pipeline)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audio processor");
        // Called although create failed, to take out whatever it had already put into the
        // pipeline.
        processor->remove(m_pipeline);
        delete processor;
        return false;
    }
    if (!processor->connect(appsrc)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audio processor");
        processor->remove(m_pipeline);
        delete processor;
        return false;
    }
    *out = processor;
    return true;
}

// Returns the same element that addTrack gave to the graph's callback, or null when the track is
// not in the graph. The pointer is borrowed without a reference and is good only until the track
// is removed.
GstElement* MediaSource::getTrackElement(VEXA_MEDIA_TYPE type, int index)
{
    QMutexLocker locker(&m_tableLock);
    if (type == VEXA_MEDIA_TYPE_AUDIO) {
        AudioProcessor* processor = m_audioProcessors.value(index);
        return processor ? processor->getOutputElement() : nullptr;
    }
    return m_videoAppSrcs.value(index);
}

// Stops forwarding but leaves the appsrc in the graph; removeTrack takes it out. The media
// pipeline goes on decoding, and further samples of the track are pulled and dropped.
bool MediaSource::stopTrack(VEXA_MEDIA_TYPE type, int index)
{
    StreamingInfo* info = nullptr;
    {
        // Released before the track's lock is taken: a push in progress may hold that one for a
        // while, and the wait for it should not keep the tables locked.
        QMutexLocker locker(&m_tableLock);
        if (!isValidIndex(type, index)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no track found");
            return false;
        }
        info = (type == VEXA_MEDIA_TYPE_VIDEO ? m_videoStreamingInfos : m_audioStreamingInfos).value(index);
    }
    // Once this returns no further sample of the track is pushed.
    QMutexLocker trackLock(&info->lock);
    info->streaming = false;
    return true;
}

// Does for every track what stopTrack does for one. The records are listed under the table lock
// first and then locked one after another, so that when this returns no push is still running for
// the tracks listed.
void MediaSource::stopMedia()
{
    QList<StreamingInfo*> infos;
    {
        QMutexLocker locker(&m_tableLock);
        infos = m_videoStreamingInfos.values() + m_audioStreamingInfos.values();
    }
    for (StreamingInfo* info : qAsConst(infos)) {
        QMutexLocker trackLock(&info->lock);
        info->streaming = false;
    }
}

// Call stopTrack first: it waits for a push in progress, which may still be using the appsrc
// released here. A track that is not in the graph is no error, and a repeated call finds the
// tables empty and still returns true.
bool MediaSource::removeTrack(VEXA_MEDIA_TYPE type, int index)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    GstElement* appsrc = nullptr;
    AudioProcessor* processor = nullptr;
    {
        QMutexLocker locker(&m_tableLock);
        // Taken out of the table before the element is removed, so a sample arriving from now on
        // finds no appsrc to push to.
        appsrc = (type == VEXA_MEDIA_TYPE_VIDEO ? m_videoAppSrcs : m_audioAppSrcs).take(index);
        if (type == VEXA_MEDIA_TYPE_AUDIO) {
            processor = m_audioProcessors.take(index);
        }
    }
    GstElement* bin = m_pipeline;
    if (appsrc) {
        GraphHelper::removeElement(bin, &appsrc);
    }
    if (type == VEXA_MEDIA_TYPE_VIDEO) {
        // A source has a single video track, so its upload, conversion and preprocessing elements
        // leave the graph together with it.
        GraphHelper::removeElement(bin, &m_upload);
        GraphHelper::removeElement(bin, &m_p010Convert);
        GraphHelper::removeElement(bin, &m_videoPreprocessorBin2);
        // Cleared so that no later call reaches elements of the removed video path through these
        // pointers.
        m_rotateElement = nullptr;
        m_flipElement = nullptr;
        m_cropElement = nullptr;
    }
    if (processor) {
        // The processor takes its own elements out of the graph first; deleting it before that
        // would leave them without an owner to remove them.
        processor->remove(bin);
        delete processor;
    }
    return true;
}

// The return value says whether the track exists, and added whether it is in the graph. For an
// unknown track added is not written.
bool MediaSource::isTrackAdded(VEXA_MEDIA_TYPE type, int index, bool& added)
{
    QMutexLocker locker(&m_tableLock);
    if (!isValidIndex(type, index)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no track found");
        return false;
    }
    added = (type == VEXA_MEDIA_TYPE_VIDEO ? m_videoAppSrcs : m_audioAppSrcs).contains(index);
    return true;
}

// --- Forwarding samples ---------------------------------------------------------------------------

void MediaSource::needData(GstElement*, unsigned int, void* flag)
{
    // The pointer is to the needData flag of a streaming record. It is atomic because the appsrc
    // and the appsink signal on different threads without a common lock.
    static_cast<std::atomic<bool>*>(flag)->store(true);
}

void MediaSource::enoughData(GstElement*, void* flag)
{
    // While the flag is false onReceiveFrame keeps pulling but drops the audio; the next need-data
    // lets samples through again.
    static_cast<std::atomic<bool>*>(flag)->store(false);
}

GstFlowReturn MediaSource::videoFrameCb(GstElement* appsink, void* source)
{
    static_cast<MediaSource*>(source)->onReceiveFrame(VEXA_MEDIA_TYPE_VIDEO, appsink);
    // Success is returned even for a dropped picture, so a stopped or removed track does not end
    // the stream for the others.
    return GST_FLOW_OK;
}

GstFlowReturn MediaSource::audioFrameCb(GstElement* appsink, void* source)
{
    static_cast<MediaSource*>(source)->onReceiveFrame(VEXA_MEDIA_TYPE_AUDIO, appsink);
    return GST_FLOW_OK;
}

// Moves one decoded sample from the media pipeline to the graph. It finds the track by its
// appsink, locks that track, pulls the sample, and pushes an unstamped copy if the track is
// streaming and its appsrc wants data.
void MediaSource::onReceiveFrame(VEXA_MEDIA_TYPE type, GstElement* appsink)
{
    StreamingInfo* info = nullptr;
    GstElement* appsrc = nullptr;
    {
        QMutexLocker locker(&m_tableLock);
        const QHash<int, GstElement*>& sinks = type == VEXA_MEDIA_TYPE_VIDEO ? m_videoAppSinks : m_audioAppSinks;
        int index = -1;
        // The signal brings only the sink, so the index is searched for. Keys run from 0 without
        // gaps, and the search stays short because audio tracks are limited in newPadCb.
        for (int i = 0; i < sinks.size(); ++i) {
            if (sinks.value(i) == appsink) {
                index = i;
                break;
            }
        }
        info = index >= 0 ? (type == VEXA_MEDIA_TYPE_VIDEO ? m_videoStreamingInfos : m_audioStreamingInfos).value(index)
                          : nullptr;
        appsrc = index >= 0 ? (type == VEXA_MEDIA_TYPE_VIDEO ? m_videoAppSrcs : m_audioAppSrcs).value(index) : nullptr;
        if (info) {
            // The track's lock is taken before the table lock is left: a track stopped and
            // removed meanwhile cannot lose its appsrc under this push.
            info->lock.lock();
        }
    }
    GstSample* sample = nullptr;
    // Pulled even when it will be dropped: a sample left in the appsink would stay queued and pile
    // up. The result belongs to this method and may be null at end of stream.
    g_signal_emit_by_name(appsink, "pull-sample", &sample);
    if (!info) {
        if (sample) {
            gst_sample_unref(sample);
        }
        return;
    }
    // Tested with the track's lock held, so stopTrack cannot return between this test and the
    // push.
    if (sample && appsrc && info->streaming.load() && info->needData.load()) {
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (buffer) {
            // The sample and the appsink's last sample keep their own time stamps.
            GraphHelper::pushUnstampedCopy(appsrc, buffer, gst_sample_get_caps(sample));
        }
    }
    if (sample) {
        gst_sample_unref(sample);
    }
    // Unlocked by hand because the lock was taken in an inner scope that has ended. Any new return
    // added above after the lock is taken must unlock it too.
    info->lock.unlock();
}

// --- Audio parameters -----------------------------------------------------------------------------


#define MEDIA_SOURCE_AUDIO_FIELD(Setter, Getter, Type, DefaultMember, Field)                                   \
    bool MediaSource::Setter(int index, Type value)                                                            \
    {                                                                                                          \
        {                                                                                                      \
            QMutexLocker locker(&m_tableLock);                                                                 \
            if (index == -1) {                                                                                 \
                DefaultMember = value;                                                                         \
                for (auto it = m_audioParams.begin(); it != m_audioParams.end(); ++it) {                       \
                    it->Field = value;                                                                         \
                }                                                                                              \
            } else if (isValidIndex(VEXA_MEDIA_TYPE_AUDIO, index)) {                                           \
                m_audioParams[index].Field = value;                                                            \
            } else {                                                                                           \
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no track found");                                             \
                return false;                                                                                  \
            }                                                                                                  \
        }                                                                                                      \
        if (!updateAudioProcessorParam(index)) {                                                               \
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to update audio processor param");                         \
            return false;                                                                                      \
        }                                                                                                      \
        return true;                                                                                           \
    }                                                                                                          \
    bool MediaSource::Getter(int index, Type& value)                                                           \
    {                                                                                                          \
        QMutexLocker locker(&m_tableLock);                                                                     \
        if (!isValidIndex(VEXA_MEDIA_TYPE_AUDIO, index)) {                                                     \
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no track found");                                                 \
            return false;                                                                                      \
        }                                                                                                      \
        value = m_audioParams.value(index).Field;                                                              \
        return true;                                                                                           \
    }

// Each use makes a setter and a getter for one field. Index -1 in a setter changes the default for
// tracks found later and the value of all present ones: setVolume(-1, 0.5) with two tracks writes
// three values. The setter leaves its lock scope before calling updateAudioProcessorParam, which
// locks again. If that call fails the new value stays stored although false is returned. A getter
// needs a real track and refuses -1.
MEDIA_SOURCE_AUDIO_FIELD(setVolume, getVolume, double, m_defaultVolume, volume)
MEDIA_SOURCE_AUDIO_FIELD(setMute, getMute, bool, m_defaultMute, mute)
MEDIA_SOURCE_AUDIO_FIELD(setMonitorAudio, getMonitorAudio, bool, m_defaultMonitor, monitor)
MEDIA_SOURCE_AUDIO_FIELD(setAudioDelay, getAudioDelay, int, m_defaultAudioDelay, delay)
MEDIA_SOURCE_AUDIO_FIELD(setCalculateAudioLevels, getCalculateAudioLevels, bool, m_defaultLevelCalculation,
                         levelMessages)
MEDIA_SOURCE_AUDIO_FIELD(setCalculateAudioLevelsInterval, getCalculateAudioLevelsInterval, int,
                         m_defaultLevelInterval, levelInterval)
#undef MEDIA_SOURCE_AUDIO_FIELD

bool MediaSource::updateAudioProcessorParam(int index)
{
    // Passes stored parameters on to running processors; the setters above call it after changing
    // the stored value.
    QMutexLocker locker(&m_tableLock);
    if (index == -1) {
        QList<int> indexes = m_audioProcessors.keys();
        // Hash keys come in no fixed order, so they are sorted to update tracks from the lowest
        // index up. The first failure ends the loop and the tracks after it keep their previous
        // settings.
        std::sort(indexes.begin(), indexes.end());
        for (int i : qAsConst(indexes)) {
            if (!m_audioProcessors.value(i)->setParam(m_audioParams.value(i))) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to update audio processor param");
                return false;
            }
        }
        return true;
    }
    if (!isValidIndex(VEXA_MEDIA_TYPE_AUDIO, index)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no track found");
        return false;
    }
    AudioProcessor* processor = m_audioProcessors.value(index);
    // No processor means the track is not in the graph yet. That counts as success, as addTrack
    // reads the stored parameters when it creates one.
    if (processor && !processor->setParam(m_audioParams.value(index))) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to update audio processor param");
        return false;
    }
    return true;
}

// Takes over the levels measured for one track. For a track without a processor they are dropped
// and the call still succeeds.
bool MediaSource::setAudioLevels(int index, GValueArray* rms)
{
    QMutexLocker locker(&m_tableLock);
    if (!isValidIndex(VEXA_MEDIA_TYPE_AUDIO, index)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no track found");
        return false;
    }
    QList<double> levels;
// GValueArray is deprecated in GLib, so the warnings are silenced for just this stretch.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    for (guint i = 0; rms && i < rms->n_values; ++i) {
        const GValue* value = g_value_array_get_nth(rms, i);
        // Entries that are not doubles are skipped, which shortens the list and moves later values
        // forward. A null array gives an empty list, which is still passed on.
        if (value && G_VALUE_HOLDS_DOUBLE(value)) {
            levels.append(g_value_get_double(value));
        }
    }
G_GNUC_END_IGNORE_DEPRECATIONS
    if (AudioProcessor* processor = m_audioProcessors.value(index)) {
        processor->setAudioLevels(levels);
    }
    return true;
}

bool MediaSource::getAudioLevels(int index, QList<double>& levels)
{
    QMutexLocker locker(&m_tableLock);
    if (!isValidIndex(VEXA_MEDIA_TYPE_AUDIO, index)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no track found");
        return false;
    }
    // Without a processor levels keeps what the caller put in it, although the call returns true.
    if (AudioProcessor* processor = m_audioProcessors.value(index)) {
        processor->getAudioLevels(levels);
    }
    return true;
}

// --- Snapshot and monitor -------------------------------------------------------------------------

bool MediaSource::takeSnapshot(int index, IMAGE_FORMAT format, QString path)
{
    // Holds its own reference to the appsink, taken under the lock. The image can then be
    // converted and written without the lock, and the sink stays valid even if the media pipeline
    // is destroyed meanwhile.
    GstRef<GstElement> sink;
    {
        QMutexLocker locker(&m_tableLock);
        if (!isValidIndex(VEXA_MEDIA_TYPE_VIDEO, index)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no track found");
            return false;
        }
        sink = GstRef<GstElement>::ref(m_videoAppSinks.value(index));
    }
    return ImageHelper::saveLastSampleToImage(sink.get(), format, path, kTag);
}

void MediaSource::reconnectAudioMonitor()
{
    {
        QMutexLocker locker(&m_tableLock);
        // Processors are queued in track order; the queue has its own lock, taken inside the table
        // lock here.
        QList<int> indexes = m_audioProcessors.keys();
        std::sort(indexes.begin(), indexes.end());
        QMutexLocker monitor(&m_monitorLock);
        for (int i : qAsConst(indexes)) {
            m_pendingMonitorReconnections.append(m_audioProcessors.value(i));
        }
    }
    startNextMonitorReconnect();
}

// Reconnects one processor at a time. With two queued, the first one's completion signal leads
// back here for the second, and its completion finds the queue empty and emits the source's own
// signal. With no processors that signal comes at once.
void MediaSource::startNextMonitorReconnect()
{
    AudioProcessor* processor = nullptr;
    {
        // Let go before the reconnect starts, because the completion signal may arrive during that
        // call and come back here for the next entry.
        QMutexLocker monitor(&m_monitorLock);
        if (!m_pendingMonitorReconnections.isEmpty()) {
            processor = m_pendingMonitorReconnections.takeFirst();
        }
    }
    if (!processor) {
        Q_EMIT reconnectAudioMonitorCompleted(getId());
        return;
    }
    // UniqueConnection prevents a second connection for the same processor, which would advance
    // the queue twice for one completion.
    connect(processor, &AudioProcessor::reconnectAudioMonitorCompleted, this,
            &MediaSource::onReconnectAudioMonitorCompleted, Qt::UniqueConnection);
    if (!processor->reconnectAudioMonitor()) {
        // The processor reports its end after a failure too; nothing else to do here.
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to reconnect audio monitor");
    }
}

void MediaSource::onReconnectAudioMonitorCompleted(AudioProcessor* processor)
{
    // Disconnected before going on, so a later completion of this processor that was not started
    // from the queue does not move it.
    disconnect(processor, &AudioProcessor::reconnectAudioMonitorCompleted, this,
               &MediaSource::onReconnectAudioMonitorCompleted);
    startNextMonitorReconnect();
}

// --- Teardown -------------------------------------------------------------------------------------

bool MediaSource::removeGraph(GstElement* pipeline)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // A null argument means the source's own pipeline; the elements are taken out of whichever of
    // the two applies.
    GstElement* bin = pipeline ? pipeline : m_pipeline;
    QList<GstElement*> videoSrcs;
    QList<GstElement*> audioSrcs;
    QList<AudioProcessor*> processors;
    {
        // The tables are emptied in one step under the lock, and the removal works on the copied
        // lists without it. Samples that arrive meanwhile find no appsrc.
        QMutexLocker locker(&m_tableLock);
        videoSrcs = m_videoAppSrcs.values();
        audioSrcs = m_audioAppSrcs.values();
        processors = m_audioProcessors.values();
        m_videoAppSrcs.clear();
        m_audioAppSrcs.clear();
        m_audioProcessors.clear();
    }
    for (GstElement* element : qAsConst(videoSrcs)) {
        // The loop variable is a copy, so removeElement may change the pointer it is given without
        // touching the list.
        GraphHelper::removeElement(bin, &element);
    }
    for (GstElement* element : qAsConst(audioSrcs)) {
        GraphHelper::removeElement(bin, &element);
    }
    for (AudioProcessor* processor : qAsConst(processors)) {
        processor->remove(bin);
        delete processor;
    }
    // The base class comes after the tracks are gone, and it gets the caller's argument as given,
    // which may be null.
    return Source::removeGraph(pipeline);
}

// Stops the media pipeline, waits for the worker, and only then frees what both used. Tracks still
// in the graph should be removed first, because their appsrc signals point into the streaming
// records deleted here.
void MediaSource::destroyMediaPipeline()
{
    GstElement* pipeline = nullptr;
    VexaThread* worker = nullptr;
    {
        QMutexLocker locker(&m_tableLock);
        pipeline = m_mediaPipeline;
        worker = m_mediaReadyThread;
        // The pointer is taken over under the lock, but the thread is joined outside it:
        // onMediaReady needs the table lock to finish.
        m_mediaReadyThread = nullptr;
    }
    if (!pipeline) {
        // A worker can be left even without a pipeline; deleting a null pointer does nothing.
        delete worker;
        return;
    }
    // Stopping first ends the data flow and lets a worker that is still starting the pipeline come
    // to an end, so the join below does not wait on a running stream.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    // The media-ready worker may still be starting this pipeline: it ends first, and the
    // pipeline is stopped again in case it was started meanwhile.
    delete worker;
    gst_element_set_state(pipeline, GST_STATE_NULL);
    {
        QMutexLocker locker(&m_tableLock);
        // Cleared only after the worker has ended, because onMediaReady reads this member without
        // the lock.
        m_mediaPipeline = nullptr;
    }
    gst_object_unref(pipeline);
    QMutexLocker locker(&m_tableLock);
    delete m_mediaInfo;
    m_mediaInfo = nullptr;
    // The pipeline is at NULL, so its streaming threads have ended and no appsink callback still
    // holds a lock inside these records.
    qDeleteAll(m_videoStreamingInfos);
    qDeleteAll(m_audioStreamingInfos);
    m_videoStreamingInfos.clear();
    m_audioStreamingInfos.clear();
    // The appsinks were the released pipeline's: no entry may point at them any more.
    m_videoAppSinks.clear();
    m_audioAppSinks.clear();
    m_videoCaps.clear();
    m_audioCaps.clear();
    // Settings made for single tracks end with the media. Those made with index -1 live on in the
    // default members and apply to the tracks of the next one.
    m_audioParams.clear();
}

} // namespace Source2
} // namespace Medora
