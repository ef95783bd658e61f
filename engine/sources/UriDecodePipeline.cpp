/*
 * Plays a URI through uridecodebin and hands the decoded frames to an owner by callback.
 * createPipeline builds the graph and runPipeline starts it; newPadCb then adds an appsink for a
 * new stream, and noMorePadCb starts a worker that finishes the start and reports whether the
 * media is ready. Bus messages drive repeat, end and error handling. Streaming threads, workers
 * and the owner's threads share the pipeline under m_pipelineMutex and the callbacks under
 * m_callbackMutex. m_pipelineMutex must be recursive, because methods that hold it call others
 * that lock it again.
 */
#include "UriDecodePipeline.h"

#include <QThread>

#include "ElementDescriptor.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "ImageHelper.h"
#include "VexaGstLog.h"
#include "VexaThread.h"

namespace {
const char* kTag = "UriDecodePipeline";
}

// Marks a stretch of code in which the owner's callbacks may run. It copies the callbacks and
// their user data under the lock and lists the current thread, so the calls themselves run without
// the lock while setCallback can still wait for them to finish.
class UriDecodePipeline::CallbackUse {
public:
    explicit CallbackUse(UriDecodePipeline* owner) : m_owner(owner)
    {
        QMutexLocker locker(&m_owner->m_callbackMutex);
        media = m_owner->m_mediaCallback;
        frame = m_owner->m_frameCallback;
        userData = m_owner->m_callbackUserData;
        m_owner->m_callbackThreads.append(QThread::currentThreadId());
    }
    ~CallbackUse()
    {
        QMutexLocker locker(&m_owner->m_callbackMutex);
        // Removes one entry, not all of this thread's: a frame callback that calls flushLastSample
        // has its thread in the list twice, and the outer use must stay listed.
        m_owner->m_callbackThreads.removeOne(QThread::currentThreadId());
        m_owner->m_callbackEnded.wakeAll();
    }
    // A copy would take the thread out of the list a second time.
    CallbackUse(const CallbackUse&) = delete;
    CallbackUse& operator=(const CallbackUse&) = delete;

    MediaCallback media = nullptr;
    FrameCallback frame = nullptr;
    void* userData = nullptr;

private:
    UriDecodePipeline* m_owner;
};

UriDecodePipeline::UriDecodePipeline(const QUrl& uri) : m_uri(uri)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "mrl: %s", uri.toString().toUtf8().constData());
}

// Must not run on a streaming thread of this pipeline, which would have to wait for itself to
// stop.
UriDecodePipeline::~UriDecodePipeline()
{
    deletePipeline();
}

bool UriDecodePipeline::createPipeline()
{
    QMutexLocker locker(&m_pipelineMutex);
    if (!createPipelineLocked()) {
        // deletePipeline waits for streaming threads to stop, and newPadCb on such a thread may
        // need this lock, so it is released before the half-built graph is cleared away.
        locker.unlock();
        deletePipeline();
        return false;
    }
    return true;
}

// Replaces an existing pipeline. The caller holds m_pipelineMutex and, on false, is left with
// whatever parts were already made.
bool UriDecodePipeline::createPipelineLocked()
{
    deletePipeline();
    m_pipeline = gst_pipeline_new(nullptr);
    if (!m_pipeline) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create uridecodebin graph");
        return false;
    }
    // Lets newPadCb notice that the pipeline it started with was replaced while it had the lock
    // released.
    ++m_generation;
    // This returns a reference of our own, which deletePipeline gives back.
    m_bus = gst_element_get_bus(m_pipeline);
    if (!m_bus) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get graph bus");
        return false;
    }
    // The watch is served by a GLib main loop; without a running one neither the end of the media
    // nor an error would be noticed here.
    m_busWatch = gst_bus_add_watch(m_bus, busMessageCb, this);
    const QByteArray uri = m_uri.toString().toUtf8();
    ElementDescriptor decode(QStringLiteral("uridecodebin"));
    decode.addProperty(QStringLiteral("uri"), uri.constData());
    decode.addProperty(QStringLiteral("message-forward"), true);
    decode.conncetSignal(QStringLiteral("pad-added"), G_CALLBACK(newPadCb), this);
    decode.conncetSignal(QStringLiteral("no-more-pads"), G_CALLBACK(noMorePadCb), this);
    if (!GraphHelper::addElementToPipeline(m_pipeline, decode)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add uridecodebin");
        return false;
    }
    return true;
}

// Starts the graph without waiting for the media. True means that the start is under way; the
// outcome comes later through reportReady.
bool UriDecodePipeline::runPipeline(bool autoPlay)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "auto play: %s", autoPlay ? "true" : "false");
    QMutexLocker locker(&m_pipelineMutex);
    if (!m_pipeline) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "graph does not exist");
        return false;
    }
    const GstStateChangeReturn ret = gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
    if (ret == GST_STATE_CHANGE_FAILURE) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to set graph to paused");
        return false;
    }
    // Written with the lock still held: newPadCb takes the same lock before it reads the flag, so
    // a pad that appears early does not see an old value.
    m_prerollable = ret != GST_STATE_CHANGE_NO_PREROLL;
    if (ret == GST_STATE_CHANGE_NO_PREROLL) {
        VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "it is not a prerollable media");
        if (!autoPlay) {
            VEXA_LOG(kTag, LOG_LEVEL_WARNING, "set to auto play because it is a non-prerollable media");
        }
        // A live source gives no data while paused, so waiting for a first frame would not end. It
        // goes on to playing whatever the caller asked for.
        m_autoPlay = true;
        if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to set graph to playing");
            return false;
        }
        return true;
    }
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "it is a prerollable media");
    // Playing waits for onStart, which runs after the pads are known and the first frames have
    // arrived.
    m_autoPlay = autoPlay;
    return true;
}

// After the return no other thread is still inside the old callbacks, so the owner may release the
// old user data. The caller must not hold a lock that a running callback needs, or the two wait
// for each other.
void UriDecodePipeline::setCallback(MediaCallback mediaCallback, FrameCallback frameCallback, void* userData)
{
    QMutexLocker locker(&m_callbackMutex);
    m_mediaCallback = mediaCallback;
    m_frameCallback = frameCallback;
    m_callbackUserData = userData;
    // A callback that sets the callbacks again does not wait for itself.
    const Qt::HANDLE self = QThread::currentThreadId();
    const auto othersRunning = [this, self] {
        for (Qt::HANDLE thread : m_callbackThreads) {
            if (thread != self) {
                return true;
            }
        }
        return false;
    };
    while (othersRunning()) {
        // wait gives the mutex up while it sleeps, so ~CallbackUse can take its thread off the
        // list.
        m_callbackEnded.wait(&m_callbackMutex);
    }
}

// Takes no lock, so call it before runPipeline, while no worker or streaming thread can report
// yet.
void UriDecodePipeline::setReadyCallback(ReadyCallback callback, void* userData)
{
    m_readyCallback = callback;
    m_readyUserData = userData;
}

// The flag is looked at when the end of the media arrives, so it can be switched while playing.
void UriDecodePipeline::enableRepeat(bool repeat)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "repeat: %s", repeat ? "true" : "false");
    m_repeatMedia = repeat;
}

// newPadCb, onStart and busMessageCb may each come here, on different threads. The atomic exchange
// lets the first one through and drops the rest, so a failed pad followed by a failed start gives
// one report. The result goes to the callback if one is set, otherwise to the signal.
void UriDecodePipeline::reportReady(bool result)
{
    if (!m_readyPending.exchange(false)) {
        return;
    }
    if (m_readyCallback) {
        m_readyCallback(result, m_readyUserData);
    } else {
        Q_EMIT ready(result);
    }
}

// m_pipeline stays set, so until deletePipeline runs other methods still find a pipeline, though a
// stopped one.
void UriDecodePipeline::stopFromStreamingThread()
{
    // A streaming thread cannot take its own pipeline down: the change runs on GStreamer's own
    // worker; the owner releases the pipeline later.
    GstRef<GstElement> pipeline;
    {
        QMutexLocker locker(&m_pipelineMutex);
        pipeline = GstRef<GstElement>::ref(m_pipeline);
    }
    if (pipeline) {
        gst_element_call_async(
            pipeline.get(), [](GstElement* element, gpointer) { gst_element_set_state(element, GST_STATE_NULL); },
            nullptr, nullptr);
    }
}

// Runs on a streaming thread of uridecodebin, in three steps: add a sink under the lock, tell the
// owner the format without it, then lock again to link. Because the lock is open in between, the
// last step checks that the same pipeline is still there.
void UriDecodePipeline::newPadCb(GstElement*, GstPad* pad, void* data)
{
    auto* self = static_cast<UriDecodePipeline*>(data);
    const VEXA_MEDIA_TYPE type = GraphHelper::getPadType(pad);
    GstRef<GstElement> sink;
    int generation = 0;
    {
        QMutexLocker pipelineLock(&self->m_pipelineMutex);
        if (!self->m_pipeline) {
            // Torn down meanwhile: nothing to report.
            return;
        }
        generation = self->m_generation.load();
        // The bin holds the new sink; this holder keeps it while the owner is told.
        sink = GstRef<GstElement>::ref(GraphHelper::addElementToPipeline(self->m_pipeline, "appsink", nullptr));
        if (!sink) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create appsink");
        } else {
            // emit-signals is off by default, and without it the sample signals below would not
            // come. sync makes the sink release frames at the pace of the pipeline's clock.
            g_object_set(sink.get(), "sync", TRUE, "emit-signals", TRUE, nullptr);
            const bool preroll = self->m_prerollable.load();
            if (type == VEXA_MEDIA_TYPE_VIDEO) {
                g_signal_connect(sink.get(), "new-sample", G_CALLBACK(videoFrameCb), self);
                if (preroll) {
                    g_signal_connect(sink.get(), "new-preroll", G_CALLBACK(videoPrerollCb), self);
                }
                // Gives back the reference to an earlier sink at the end of this block. With two
                // video streams the later one serves flushLastSample and saveLastSampleToImage.
                GstRef<GstElement> previous = GstRef<GstElement>::adopt(self->m_videoSink);
                self->m_videoSink = GstRef<GstElement>::ref(sink.get()).release();
            } else {
                g_signal_connect(sink.get(), "new-sample", G_CALLBACK(audioFrameCb), self);
                if (preroll) {
                    g_signal_connect(sink.get(), "new-preroll", G_CALLBACK(audioPrerollCb), self);
                }
            }
        }
    }
    bool ok = false;
    if (sink) {
        // The owner learns the stream's format with no lock held and before the stream is
        // linked, so no frame of it comes first.
        {
            CallbackUse callbacks(self);
            // With no media callback there is nobody to refuse the stream, so it is linked anyway.
            if (!callbacks.media) {
                ok = true;
            } else {
                GstCaps* caps = gst_pad_get_current_caps(pad);
                if (!caps) {
                    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get caps from pad");
                } else {
                    ok = callbacks.media(type, caps, callbacks.userData);
                    gst_caps_unref(caps);
                    if (!ok) {
                        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to set new media");
                    }
                }
            }
        }
        if (ok) {
            QMutexLocker pipelineLock(&self->m_pipelineMutex);
            // The null check alone would miss a restart: a rebuilt pipeline is not null, but its
            // generation is higher than the one remembered.
            if (!self->m_pipeline || self->m_generation.load() != generation) {
                // Torn down or replaced while the owner was told: nothing to link.
                return;
            }
            if (!GraphHelper::connect(pad, sink.get())) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to appsink");
                ok = false;
            } else {
                // The pads of an element in the NULL state refuse data, so the sink has to be
                // raised before this callback returns and the stream starts to flow.
                gst_element_set_state(sink.get(), GST_STATE_PAUSED);
            }
        }
    }
    // One stream that cannot be set up fails the whole media, even if others were linked already.
    if (!ok) {
        self->stopFromStreamingThread();
        self->reportReady(false);
    }
}

// The signal arrives on a streaming thread, where waiting for a state change or doing a flushing
// seek could block the data being waited for. A worker does that instead.
void UriDecodePipeline::noMorePadCb(GstElement*, void* data)
{
    auto* self = static_cast<UriDecodePipeline*>(data);
    QMutexLocker locker(&self->m_pipelineMutex);
    // Deleting a worker waits for it, and onStart needs the lock held here, so one that is still
    // running is left alone.
    if (self->m_startWorker && self->m_startWorker->isRunning()) {
        return;
    }
    delete self->m_startWorker;
    self->m_startWorker = new VexaThread();
    self->m_startWorker->startThread(0, onStart, self);
}

// Finishes the start on a worker. Prerollable media is paused, asked for its duration, brought to
// its start and then played if auto play is on; live media just goes to playing. result turns true
// at the end of a path that worked, so an early failure needs no extra handling.
int UriDecodePipeline::onStart(void* data)
{
    auto* self = static_cast<UriDecodePipeline*>(data);
    bool result = false;
    {
        QMutexLocker locker(&self->m_pipelineMutex);
        if (!self->m_pipeline) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "graph does not exist");
        } else if (self->m_prerollable.load()) {
            if (!GraphHelper::changePipelineState(self->m_pipeline, GST_STATE_PAUSED)) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to set graph to paused");
            } else {
                gint64 duration = -1;
                // A prerollable media without a known duration counts as failed.
                if (!gst_element_query_duration(self->m_pipeline, GST_FORMAT_TIME, &duration)) {
                    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get media duration");
                } else {
                    self->m_durationNs = duration;
                    // A freshly prerolled media is at its start already; a seek there would
                    // only make a server that offers no ranges send everything again.
                    gint64 position = -1;
                    const bool atStart = gst_element_query_position(self->m_pipeline, GST_FORMAT_TIME, &position)
                                         && position == 0;
                    if (!atStart && !self->seek(0)) {
                        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to seek the media");
                    } else if (!self->m_autoPlay.load()) {
                        // Without auto play, ready means paused at the start, waiting for resume.
                        result = true;
                    } else if (!GraphHelper::changePipelineState(self->m_pipeline, GST_STATE_PLAYING)) {
                        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to set graph to playing");
                    } else {
                        result = true;
                    }
                }
            }
        } else if (!GraphHelper::changePipelineState(self->m_pipeline, GST_STATE_PLAYING)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to set graph to playing");
        } else {
            result = true;
        }
        if (!result && self->m_pipeline) {
            // This worker cannot delete itself: the pipeline stops here and is released later.
            gst_element_set_state(self->m_pipeline, GST_STATE_NULL);
        }
    }
    // Reported after the lock is released, so an owner that waits in its callback for another
    // thread using this pipeline does not block it.
    self->reportReady(result);
    return 0;
}

// The signal is emitted on the worker. A directly connected receiver may call deletePipeline from
// here, which then leaves this worker object in place.
int UriDecodePipeline::onEnd(void* data)
{
    Q_EMIT static_cast<UriDecodePipeline*>(data)->end();
    return 0;
}

// Runs in the main loop that serves the bus watch. The result keeps the watch installed; after a
// restart the old watch is already removed and the new pipeline has its own.
gboolean UriDecodePipeline::busMessageCb(GstBus* bus, GstMessage* message, void* data)
{
    auto* self = static_cast<UriDecodePipeline*>(data);
    {
        QMutexLocker locker(&self->m_pipelineMutex);
        if (bus != self->m_bus) {
            // A message of a pipeline that was replaced meanwhile.
            return G_SOURCE_CONTINUE;
        }
    }
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        if (self->m_repeatMedia.load()) {
            // The media starts again from its beginning and plays.
            QMutexLocker locker(&self->m_pipelineMutex);
            // Repeat builds a new pipeline instead of seeking, which also serves media that seek
            // refuses. The new pads are announced to the media callback again, but reportReady
            // stays silent because its flag was used up by the first start.
            if (!self->createPipelineLocked() || !self->runPipeline(true)) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to restart the media");
            }
        } else {
            QMutexLocker locker(&self->m_pipelineMutex);
            delete self->m_endWorker;
            self->m_endWorker = new VexaThread();
            // The receiver of end runs on this worker rather than inside the bus callback, so slow
            // handling does not hold up the main loop.
            self->m_endWorker->startThread(0, onEnd, self);
        }
        break;
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "receive error message!!!! stop pipeline (%s)", error ? error->message : "");
        g_clear_error(&error);
        // Decides what the owner hears: an error during the start becomes ready(false), while one
        // after a reported start, such as a lost connection, becomes end. Repeat is not tried
        // after an error.
        const bool wasReady = !self->m_readyPending.load();
        {
            QMutexLocker locker(&self->m_pipelineMutex);
            if (self->m_pipeline) {
                gst_element_set_state(self->m_pipeline, GST_STATE_NULL);
            }
        }
        if (wasReady) {
            // The owner would otherwise keep playing a source that went dark.
            QMutexLocker locker(&self->m_pipelineMutex);
            delete self->m_endWorker;
            self->m_endWorker = new VexaThread();
            self->m_endWorker->startThread(0, onEnd, self);
        } else {
            self->reportReady(false);
        }
        break;
    }
    default: break;
    }
    return G_SOURCE_CONTINUE;
}

// The sample belongs to this method and is released as soon as the frame callback returns. A
// callback that wants the buffer for longer must take its own reference.
void UriDecodePipeline::pushSample(GstElement* sink, const char* action, VEXA_MEDIA_TYPE type)
{
    GstSample* sample = getFrame(sink, action);
    if (!sample) {
        return;
    }
    pushFrame(sample, type);
    gst_sample_unref(sample);
}

// Emits one of appsink's action signals, which return a new reference for the caller to release.
// The result is null when the sink has stopped or reached its end.
GstSample* UriDecodePipeline::getFrame(GstElement* sink, const char* action)
{
    if (!sink || !action) {
        return nullptr;
    }
    GstSample* sample = nullptr;
    g_signal_emit_by_name(sink, action, &sample);
    return sample;
}

// The callback runs on the calling thread, here a streaming thread, so a slow one holds back its
// stream.
void UriDecodePipeline::pushFrame(GstSample* sample, VEXA_MEDIA_TYPE type)
{
    GstBuffer* buffer = sample ? gst_sample_get_buffer(sample) : nullptr;
    CallbackUse callbacks(this);
    if (buffer && callbacks.frame) {
        callbacks.frame(type, buffer, gst_sample_get_caps(sample), callbacks.userData);
    }
}

// Reports OK even when no sample could be pulled, so a missing frame does not stop the stream with
// an error.
GstFlowReturn UriDecodePipeline::videoFrameCb(GstElement* sink, void* data)
{
    static_cast<UriDecodePipeline*>(data)->pushSample(sink, "pull-sample", VEXA_MEDIA_TYPE_VIDEO);
    return GST_FLOW_OK;
}

// Delivers the first picture while the media is still paused. The same frame comes once more
// through videoFrameCb when playing begins.
GstFlowReturn UriDecodePipeline::videoPrerollCb(GstElement* sink, void* data)
{
    static_cast<UriDecodePipeline*>(data)->pushSample(sink, "pull-preroll", VEXA_MEDIA_TYPE_VIDEO);
    return GST_FLOW_OK;
}

GstFlowReturn UriDecodePipeline::audioFrameCb(GstElement* sink, void* data)
{
    static_cast<UriDecodePipeline*>(data)->pushSample(sink, "pull-sample", VEXA_MEDIA_TYPE_AUDIO);
    return GST_FLOW_OK;
}

GstFlowReturn UriDecodePipeline::audioPrerollCb(GstElement* sink, void* data)
{
    static_cast<UriDecodePipeline*>(data)->pushSample(sink, "pull-preroll", VEXA_MEDIA_TYPE_AUDIO);
    return GST_FLOW_OK;
}

bool UriDecodePipeline::pause()
{
    return changePipelineState(GST_STATE_PAUSED);
}

bool UriDecodePipeline::resume()
{
    return changePipelineState(GST_STATE_PLAYING);
}

// The lock is held during the change, so deletePipeline cannot take the pipeline away in the
// middle of it.
bool UriDecodePipeline::changePipelineState(GstState state)
{
    QMutexLocker locker(&m_pipelineMutex);
    if (!m_pipeline) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "graph does not exist");
        return false;
    }
    if (!GraphHelper::changePipelineState(m_pipeline, state)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to set graph to state %d", static_cast<int>(state));
        return false;
    }
    return true;
}

// True means that the seek was accepted; the new position's frames follow later. Live media, a
// missing pipeline and negative positions are refused before GStreamer is asked.
bool UriDecodePipeline::seek(qint64 milliseconds)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "position: %lld", static_cast<long long>(milliseconds));
    QMutexLocker locker(&m_pipelineMutex);
    if (!m_prerollable.load()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unsupport to seek a live media stream");
        return false;
    }
    if (!m_pipeline) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "graph does not exist");
        return false;
    }
    if (milliseconds < 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to seek the media");
        return false;
    }
    // GStreamer counts in nanoseconds, so 1500 becomes 1500000000. The flush drops frames still
    // queued from the old position, and the end of the range is left unchanged.
    if (!gst_element_seek(m_pipeline, 1.0, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET,
                          milliseconds * GST_MSECOND, GST_SEEK_TYPE_NONE, -1)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to seek the media");
        return false;
    }
    return true;
}

// Returns -1 when there is no pipeline or it cannot tell, so a caller can distinguish that from 0,
// the start.
qint64 UriDecodePipeline::getPosition()
{
    QMutexLocker locker(&m_pipelineMutex);
    if (!m_pipeline) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "graph does not exist");
        return -1;
    }
    gint64 position = -1;
    if (!gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &position)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get position");
        return -1;
    }
    // Nanoseconds to whole milliseconds, cut off and not rounded: 1999999 gives 1.
    return position / 1000000;
}

// Hands the latest video frame to the frame callback again, on the caller's thread, for instance
// to show a paused picture once more. Until the start has been reported it does nothing.
void UriDecodePipeline::flushLastSample()
{
    GstSample* sample = nullptr;
    {
        QMutexLocker pipelineLock(&m_pipelineMutex);
        if (m_readyPending.load()) {
            VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "the graph is not ready");
            return;
        }
        if (!m_videoSink) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the video pad does not exist");
            return;
        }
        // The property returns a reference of our own, so the sample outlives the lock and even
        // the pipeline. The early returns above hold no sample; the paths below meet at the single
        // unref.
        g_object_get(m_videoSink, "last-sample", &sample, nullptr);
    }
    CallbackUse callbacks(this);
    if (!callbacks.frame) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "frameCb is nullptr");
    } else if (!sample) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get sample");
    } else if (GstBuffer* buffer = gst_sample_get_buffer(sample)) {
        callbacks.frame(VEXA_MEDIA_TYPE_VIDEO, buffer, gst_sample_get_caps(sample), callbacks.userData);
    } else {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get buffer");
    }
    if (sample) {
        gst_sample_unref(sample);
    }
}

bool UriDecodePipeline::saveLastSampleToImage(IMAGE_FORMAT format, const QString& path)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "format: %d, path: %s", static_cast<int>(format), path.toUtf8().constData());
    QMutexLocker locker(&m_pipelineMutex);
    if (!m_videoSink) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the graph is not ready");
        return false;
    }
    // The lock stays held while the image is written, so the sink cannot be released meanwhile;
    // other calls that need the pipeline wait that long.
    return ImageHelper::saveLastSampleToImage(m_videoSink, format, path, kTag);
}

// Takes the pipeline apart and can be called repeatedly. Under the lock the members move into
// local holders and become null, so a second call finds nothing to do and a late newPadCb or
// onStart sees that the pipeline is gone. The slow stopping and waiting follows after that.
void UriDecodePipeline::deletePipeline()
{
    GstRef<GstElement> pipeline;
    GstRef<GstBus> bus;
    GstRef<GstElement> videoSink;
    VexaThread* startWorker = nullptr;
    VexaThread* endWorker = nullptr;
    {
        QMutexLocker locker(&m_pipelineMutex);
        // adopt takes over the reference the member held without adding one, so the reset below
        // gives it back.
        pipeline = GstRef<GstElement>::adopt(m_pipeline);
        m_pipeline = nullptr;
        if (m_busWatch) {
            // Once the watch is gone no new bus message reaches this object. The id is cleared
            // because removing the same source twice is an error in GLib.
            g_source_remove(m_busWatch);
            m_busWatch = 0;
        }
        bus = GstRef<GstBus>::adopt(m_bus);
        m_bus = nullptr;
        videoSink = GstRef<GstElement>::adopt(m_videoSink);
        m_videoSink = nullptr;
        // A worker never waits for itself: the one running this call is released later.
        if (m_startWorker && m_startWorker != QThread::currentThread()) {
            startWorker = m_startWorker;
            m_startWorker = nullptr;
        }
        if (m_endWorker && m_endWorker != QThread::currentThread()) {
            endWorker = m_endWorker;
            m_endWorker = nullptr;
        }
    }
    // Outside the lock: the streaming threads that stop here may be waiting for it.
    if (pipeline) {
        // A pipeline has to be in the NULL state before its last reference goes. The change also
        // waits for the streaming threads, so no frame callback uses this object afterwards.
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    }
    pipeline.reset();
    bus.reset();
    videoSink.reset();
    // Deleting waits for the worker to end. An onStart that was still waiting for the lock finds
    // no pipeline and reports ready(false), if nothing was reported before.
    delete startWorker;
    delete endWorker;
}
