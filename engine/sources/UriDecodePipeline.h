// Decodes whatever one URI points at (a local file for films, a network URL for streams) in a
// small pipeline of its own. Each decoded stream of "uridecodebin" ends in an appsink; the owner
// gets the caps of each new stream (the media callback, to make a matching appsrc in its graph)
// and then every decoded buffer (the frame callback). It reports once whether the media became
// ready, reports the end (or restarts the media in repeat mode) and serves pause, resume, seek,
// position, duration, the last video frame again and the last video frame as an image.
//
//   uridecodebin (uri) -+-> appsink (video)  -> frame callback (type 1)
//                       +-> appsink (audio)  -> frame callback (type 2)
//
// An error, or a failure while starting, stops the pipeline; before the ready report the owner
// is told (ready false), after it the owner gets `end`. Teardown never runs on the pipeline's
// own streaming threads nor deletes the worker it runs on. No callback or signal runs under
// one of its locks: a callback may use the pipeline from any thread.
#pragma once

#include <QMutex>
#include <QObject>
#include <QUrl>
#include <QWaitCondition>
#include <atomic>
#include <gst/gst.h>

#include "VexaGstCommon.h"
#include "mediaforge_export.h"

class VexaThread;

class MEDIAFORGE_EXPORT UriDecodePipeline : public QObject {
    Q_OBJECT
public:
    using MediaCallback = bool (*)(VEXA_MEDIA_TYPE type, GstCaps* caps, void* userData);
    // caps: the frame's format (it may change while the media plays).
    using FrameCallback = void (*)(VEXA_MEDIA_TYPE type, GstBuffer* buffer, GstCaps* caps, void* userData);
    using ReadyCallback = void (*)(bool result, void* userData);

    explicit UriDecodePipeline(const QUrl& uri);
    ~UriDecodePipeline() override;

    bool createPipeline();
    bool runPipeline(bool autoPlay);
    // Once it returns, callbacks running on other threads have ended and new ones get the new
    // functions.
    void setCallback(MediaCallback mediaCallback, FrameCallback frameCallback, void* userData);
    void setReadyCallback(ReadyCallback callback, void* userData);
    void enableRepeat(bool repeat);
    bool pause();
    bool resume();
    bool changePipelineState(GstState state);
    bool seek(qint64 milliseconds);
    // Milliseconds; -1 on failure.
    qint64 getPosition();
    // Milliseconds (0 until the start step has asked).
    qint64 getDuration() const { return m_durationNs.load() < 0 ? 0 : m_durationNs.load() / 1000000; }
    void flushLastSample();
    bool saveLastSampleToImage(IMAGE_FORMAT format, const QString& path);
    void deletePipeline();
    bool isPrerollable() const { return m_prerollable.load(); }
    // The sample that emitting the action signal ("pull-sample", "pull-preroll") on an appsink
    // yields; the caller owns it (null when there is none).
    static GstSample* getFrame(GstElement* sink, const char* action);
    // Hands the sample's buffer and caps to the frame callback; the sample stays the caller's.
    void pushFrame(GstSample* sample, VEXA_MEDIA_TYPE type);

Q_SIGNALS:
    void ready(bool result);
    void end();

private:
    static gboolean busMessageCb(GstBus* bus, GstMessage* message, void* pipeline);
    static void newPadCb(GstElement* decodebin, GstPad* pad, void* pipeline);
    static void noMorePadCb(GstElement* decodebin, void* pipeline);
    static GstFlowReturn videoFrameCb(GstElement* sink, void* pipeline);
    static GstFlowReturn videoPrerollCb(GstElement* sink, void* pipeline);
    static GstFlowReturn audioFrameCb(GstElement* sink, void* pipeline);
    static GstFlowReturn audioPrerollCb(GstElement* sink, void* pipeline);
    static int onStart(void* pipeline);
    static int onEnd(void* pipeline);
    void pushSample(GstElement* sink, const char* action, VEXA_MEDIA_TYPE type);
    void reportReady(bool result);
    // The callbacks as they are now, counted as running on this thread until it ends.
    class CallbackUse;
    // Stops the pipeline from a streaming thread without waiting there.
    void stopFromStreamingThread();
    bool createPipelineLocked();

    QUrl m_uri;
    // Recursive: state changes run under it, and uridecodebin may add a raw source's pads (and
    // call newPadCb, which takes it) on the thread changing the state.
    QRecursiveMutex m_pipelineMutex;
    GstElement* m_pipeline = nullptr;
    GstBus* m_bus = nullptr;
    guint m_busWatch = 0;
    std::atomic<bool> m_prerollable{false};
    std::atomic<bool> m_autoPlay{false};
    std::atomic<bool> m_repeatMedia{false};
    std::atomic<bool> m_readyPending{true};
    GstElement* m_videoSink = nullptr;
    QMutex m_callbackMutex;
    QWaitCondition m_callbackEnded;
    // The threads running a media or frame callback now (a thread once per call in progress).
    QList<Qt::HANDLE> m_callbackThreads;
    MediaCallback m_mediaCallback = nullptr;
    FrameCallback m_frameCallback = nullptr;
    void* m_callbackUserData = nullptr;
    VexaThread* m_startWorker = nullptr;
    VexaThread* m_endWorker = nullptr;
    std::atomic<qint64> m_durationNs{-1};
    ReadyCallback m_readyCallback = nullptr;
    void* m_readyUserData = nullptr;
    // Bumped for every pipeline: messages of a replaced pipeline are ignored.
    std::atomic<int> m_generation{0};
};
