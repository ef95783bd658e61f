/*
 * Carries decoded frames into appsrc elements of the graph's pipeline and builds the audio chain
 * behind the sound one. A new stream's caps lead to an appsrc, the links behind it, a pad offered
 * through the media-found callback and a state sync; after that, frames flow while the need-data
 * flags allow it. The element pointers are shared state: null means the stage is absent, and
 * syncing skips it. The media callback has to be set before a stream turns up, because building
 * either branch fails without it. Swapping the audio monitor starts in a pad probe and finishes on
 * a worker thread.
 */
#include "UriMediaSource.h"

#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstLog.h"
#include "VexaThread.h"

namespace {
// Upper limit, in nanoseconds (5,000,000,000), on waiting for a new monitor sink, so a device that
// never settles can't hold back the completion signal for good.
constexpr GstClockTime kMonitorStateWait = 5 * GST_SECOND;

// Once ok is false the remaining elements are left alone, so a chain of calls stops at the first
// failure and keeps that result.
void syncIfPresent(GstElement* element, bool& ok)
{
    if (ok && element && !gst_element_sync_state_with_parent(element)) {
        ok = false;
    }
}
} // namespace

UriMediaSource::UriMediaSource(int id, SOURCE_TYPE type) : MultipleOutputSource(id, type, false, true)
{
}

UriMediaSource::~UriMediaSource()
{
    // The worker's function reads this object's members, so the worker goes before anything else
    // is torn down.
    delete m_monitorWorker;
    QMutexLocker locker(&m_pipelineMutex);
    delete m_decodePipeline;
    m_decodePipeline = nullptr;
}

const char* UriMediaSource::tag() const
{
    return getType() == SOURCE_TYPE_FILM     ? "FilmSource"
           : getType() == SOURCE_TYPE_WEBRTC ? "WebrtcSource"
                                             : "NetworkSource";
}

// Only stores the choice; a monitor branch that already exists is rebuilt by
// reconnectAudioMonitor.
void UriMediaSource::setAudioMonitor(QString device, bool enabled)
{
    m_monitorDevice = device.isEmpty() ? QStringLiteral("default") : device;
    m_monitoring = enabled;
}

void UriMediaSource::setMediaCallback(MediaFoundCallback callback, void* userData)
{
    m_mediaFoundCallback = callback;
    m_mediaFoundUserData = userData;
}

void UriMediaSource::stopDecoding()
{
    UriDecodePipeline* pipeline = nullptr;
    {
        // The pointer is taken out under the lock but deleted after its release: teardown then
        // can't block a callback that needs this lock, and takeSnapshot already finds null.
        QMutexLocker locker(&m_pipelineMutex);
        pipeline = m_decodePipeline;
        m_decodePipeline = nullptr;
    }
    delete pipeline;
}

// These four handlers only flip an atomic flag, since appsrc may signal on a different thread from
// the one delivering decoded frames.
void UriMediaSource::needVideo(GstElement*, unsigned int, void* source)
{
    static_cast<UriMediaSource*>(source)->m_videoNeedsData = true;
}

void UriMediaSource::enoughVideo(GstElement*, void* source)
{
    static_cast<UriMediaSource*>(source)->m_videoNeedsData = false;
}

void UriMediaSource::needAudio(GstElement*, unsigned int, void* source)
{
    static_cast<UriMediaSource*>(source)->m_audioNeedsData = true;
}

void UriMediaSource::enoughAudio(GstElement*, void* source)
{
    static_cast<UriMediaSource*>(source)->m_audioNeedsData = false;
}

bool UriMediaSource::onNewVideoType(GstCaps* caps, bool needDataHandlers)
{
    (void)needDataHandlers;
    GstElement* appsrc = GraphHelper::addElementToPipeline(m_pipeline, "appsrc", nullptr);
    if (!appsrc) {
        VEXA_LOG(tag(), LOG_LEVEL_ERROR, "failed to create appsrc");
        return false;
    }
    // Buffers arrive without time stamps, so do-timestamp gives each one the graph's running time
    // as it enters; the media's own times don't apply here.
    g_object_set(appsrc, "do-timestamp", TRUE, "is-live", FALSE, "format", GST_FORMAT_TIME, "caps", caps, nullptr);
    // Both kinds forward only what the graph asks for: a stalled or slow graph drops frames
    // instead of letting the appsrc's queue grow.
    m_videoNeedsData = false;
    g_signal_connect(appsrc, "need-data", G_CALLBACK(needVideo), this);
    g_signal_connect(appsrc, "enough-data", G_CALLBACK(enoughVideo), this);
    m_videoAppSrc = appsrc;
    const auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(appsrc, "src"));
    g_autoptr(GstPad) outPad = nullptr;
    // A missing callback counts as a refusal, and the appsrc is then taken out of the pipeline
    // again.
    const bool linked = m_mediaFoundCallback
                        && m_mediaFoundCallback(VEXA_MEDIA_TYPE_VIDEO, pad.get(), m_mediaFoundUserData, &outPad, this);
    if (!linked) {
        VEXA_LOG(tag(), LOG_LEVEL_ERROR, "failed to create video graph");
        GraphHelper::removeElement(m_pipeline, &m_videoAppSrc);
        return false;
    }
    // Elements added to a running pipeline don't take over its state by themselves; without this
    // the appsrc would never start asking for data.
    syncSourceWithGraph();
    return true;
}

bool UriMediaSource::onNewAudioType(GstCaps* caps, bool needDataHandlers)
{
    (void)needDataHandlers;
    const char* name = tag();
    auto fail = [&](const char* message) {
        VEXA_LOG(name, LOG_LEVEL_ERROR, "%s", message);
        return false;
    };
    GstElement* appsrc = GraphHelper::addElementToPipeline(m_pipeline, "appsrc", nullptr);
    if (!appsrc) {
        return fail("failed to create appsrc");
    }
    g_object_set(appsrc, "do-timestamp", TRUE, "is-live", FALSE, "format", GST_FORMAT_TIME, "caps", caps, nullptr);
    m_audioNeedsData = false;
    g_signal_connect(appsrc, "need-data", G_CALLBACK(needAudio), this);
    g_signal_connect(appsrc, "enough-data", G_CALLBACK(enoughAudio), this);
    m_audioAppSrc = appsrc;
    // Starts as true, so the extra conversion stage is used only when the caps are positively
    // found to be non-interleaved.
    bool interleaved = true;
    GraphHelper::isInterleavedAudio(caps, interleaved);
    GstElement* chainStart = appsrc;
    g_autoptr(GstPad) convertPad = nullptr;
    if (!interleaved) {
        if (!connectToAudioInterleavedConvert(m_pipeline, appsrc, &convertPad)) {
            return fail("failed to connect to audio convert");
        }
        // The delay stage must then link to the convert bin, as the appsrc's output is already
        // taken by it.
        chainStart = m_interleaveConvertBin;
    }
    // The chain's pads, filled in by the connecting calls, are given back when this returns.
    g_autoptr(GstPad) delayPad = nullptr;
    g_autoptr(GstPad) volumePad = nullptr;
    g_autoptr(GstPad) levelPad = nullptr;
    g_autoptr(GstPad) effectPad = nullptr;
    // Each stage links to the pad the previous one filled in, so the order of these calls is the
    // order the sound passes through.
    bool ok = connectToAudioDelay(m_pipeline, chainStart, &delayPad);
    if (!ok) {
        return fail("failed to connect to audio delay");
    }
    if (!connectToAudioVolume(m_pipeline, delayPad, &volumePad)) {
        return fail("failed to connect to audio volume");
    }
    // The source id makes the element's name distinct per source: id 7 gives "level_7".
    if (!connectToAudioLevel(m_pipeline, volumePad, &levelPad, QStringLiteral("level_%1").arg(getId()))) {
        return fail("failed to connect to level");
    }
    GstPad* last = levelPad;
    if (isEnableSonicfx()) {
        if (!connectToSonicfx(m_pipeline, levelPad, &effectPad)) {
            return fail("failed to connect to audio effect");
        }
        last = effectPad;
    }
    m_audioChainTee = GraphHelper::addElementToPipeline(m_pipeline, "tee", nullptr);
    if (!m_audioChainTee || !GraphHelper::connect(last, m_audioChainTee)) {
        return fail("failed to connect to tee");
    }
    if (!connectToAudioMonitor(m_pipeline, m_audioChainTee)) {
        return fail("failed to connect to audio monitor");
    }
    // Dropping this reference later doesn't release the request pad; the tee keeps it, and with it
    // the branch.
    const auto teePad = GstRef<GstPad>::adopt(gst_element_request_pad_simple(m_audioChainTee, "src_%u"));
    g_autoptr(GstPad) outPad = nullptr;
    const bool linked = teePad && m_mediaFoundCallback
                        && m_mediaFoundCallback(VEXA_MEDIA_TYPE_AUDIO, teePad.get(), m_mediaFoundUserData, &outPad, this);
    if (!linked) {
        return fail("failed to create audio graph");
    }
    syncSourceWithGraph();
    return true;
}

// Every type other than video goes to the audio appsrc. After enough-data, frames are dropped
// until the next need-data.
void UriMediaSource::pushFrame(VEXA_MEDIA_TYPE type, GstBuffer* buffer, GstCaps* caps)
{
    GstElement* appsrc = type == VEXA_MEDIA_TYPE_VIDEO ? m_videoAppSrc : m_audioAppSrc;
    const bool wanted = type == VEXA_MEDIA_TYPE_VIDEO ? m_videoNeedsData.load() : m_audioNeedsData.load();
    if (!appsrc || !wanted) {
        return;
    }
    // The decoder's sample keeps its own time stamps.
    GraphHelper::pushUnstampedCopy(appsrc, buffer, caps);
}

bool UriMediaSource::takeSnapshot(IMAGE_FORMAT format, QString path)
{
    // Held for the whole save, so stopDecoding can't take the pipeline away meanwhile. With no
    // decode pipeline the result is false.
    QMutexLocker locker(&m_pipelineMutex);
    return m_decodePipeline && m_decodePipeline->saveLastSampleToImage(format, path);
}

// Runs after each new stream, so the other stream's elements may still be null. If only video was
// found, m_videoAppSrc is synced and the audio stages are skipped. A failure in the base class
// leaves all of these unsynced.
bool UriMediaSource::syncSourceWithGraph()
{
    bool ok = MultipleOutputSource::syncSourceWithGraph();
    for (GstElement* element : {m_videoAppSrc, m_audioAppSrc, m_interleaveConvertBin, m_delayElement,
                                m_volumeElement, m_levelElement, m_effectBin, m_audioChainTee, m_monitorSinkBin}) {
        syncIfPresent(element, ok);
    }
    if (!ok) {
        VEXA_LOG(tag(), LOG_LEVEL_ERROR, "failed to sync state with parent");
    }
    return ok;
}

bool UriMediaSource::removeGraph(GstElement* pipeline)
{
    // Decoding ends first, so that no frame is pushed into an appsrc while it is being removed.
    stopDecoding();
    GstElement* bin = pipeline ? pipeline : m_pipeline;
    for (GstElement** element : {&m_audioAppSrc, &m_interleaveConvertBin, &m_delayElement, &m_volumeElement,
                                 &m_levelElement, &m_effectBin, &m_audioChainTee, &m_monitorSinkBin, &m_videoAppSrc,
                                 &m_videoPreprocessorBin}) {
        GraphHelper::removeElement(bin, element);
    }
    GraphHelper::removeElement(bin, &m_convertAudioBin);
    // These are only cleared, not removed one by one like the elements above.
    m_monitorSinkElement = nullptr;
    m_pitchElement = nullptr;
    m_echoElement = nullptr;
    if (!MultipleOutputSource::removeGraph(pipeline)) {
        VEXA_LOG(tag(), LOG_LEVEL_ERROR, "failed to remove elements from graph");
        return false;
    }
    return true;
}

bool UriMediaSource::reconnectAudioMonitor()
{
    const auto sink =
        GstRef<GstPad>::adopt(m_monitorSinkBin ? gst_element_get_static_pad(m_monitorSinkBin, "sink") : nullptr);
    if (!sink) {
        VEXA_LOG(tag(), LOG_LEVEL_ERROR, "failed to get sink pad of audio monitor");
        return false;
    }
    // The peer is the tee's source pad feeding the monitor; blocking there leaves the tee's other
    // branch linked.
    const auto peer = GstRef<GstPad>::adopt(gst_pad_get_peer(sink.get()));
    if (!peer) {
        VEXA_LOG(tag(), LOG_LEVEL_ERROR, "failed to get peer pad of audio monitor");
        return false;
    }
    // The swap happens in the probe once data reaches the pad, so returning true means only that
    // it is scheduled; reconnectAudioMonitorCompleted tells when it is over.
    gst_pad_add_probe(peer.get(), GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, monitorProbeCb, this, nullptr);
    return true;
}

// Runs on the streaming thread with the pad blocked, so the old sink can be unlinked with no
// buffer passing. The old bin and its tee pad go before connectToAudioMonitor builds the new
// branch.
GstPadProbeReturn UriMediaSource::monitorProbeCb(GstPad* pad, GstPadProbeInfo*, void* data)
{
    auto* self = static_cast<UriMediaSource*>(data);
    GraphHelper::removeElement(self->m_pipeline, &self->m_monitorSinkBin);
    self->m_monitorSinkElement = nullptr;
    GraphHelper::releaseTeePad(pad);
    if (self->connectToAudioMonitor(self->m_pipeline, self->m_audioChainTee)) {
        gst_element_set_state(self->m_monitorSinkBin, GST_STATE_PLAYING);
        delete self->m_monitorWorker;
        self->m_monitorWorker = new VexaThread();
        // Waiting here would stall the very thread that carries the sound, and a sink usually
        // needs a buffer to finish its state change, so the wait moves to a worker.
        self->m_monitorWorker->startThread(0, monitorReadyCb, self);
    } else {
        VEXA_LOG(self->tag(), LOG_LEVEL_ERROR, "Failed to connect to audio monitor.");
        // The graph re-links the next source only after this one reports.
        Q_EMIT self->reconnectAudioMonitorCompleted(self->getId());
    }
    // Removing the probe makes the swap happen once and unblocks the pad.
    return GST_PAD_PROBE_REMOVE;
}

int UriMediaSource::monitorReadyCb(void* data)
{
    auto* self = static_cast<UriMediaSource*>(data);
    if (self->m_monitorSinkBin) {
        // The result is ignored: the signal below follows success, failure and timeout alike, so
        // it means the attempt is over, not that the monitor plays.
        gst_element_get_state(self->m_monitorSinkBin, nullptr, nullptr, kMonitorStateWait);
    }
    Q_EMIT self->reconnectAudioMonitorCompleted(self->getId());
    return 0;
}
