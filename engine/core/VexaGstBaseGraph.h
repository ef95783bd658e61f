// The base of every media graph: one GStreamer pipeline with its bus watch, its preview (or a
// fake sink in its place), the outputs created through it and the worker thread that starts it.
// Concrete graphs supply the elements that produce the video and audio (getCaptureElement).
// Every asynchronous result is reported by a Qt signal; receivers connect them queued.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QRect>
#include <QSize>
#include <atomic>
#include <gst/gst.h>

#include "VexaGstCommon.h"
#include "VexaGstCompletionLock.h"
#include "VexaGstGraph.h"
#include "VexaGstGraphTypes.h"
#include "VexaGstParam.h"
#include "mediaforge_export.h"

class VexaGstDeviceMonitor;
class VexaGstRenderer;
class VexaGstSink;
class VexaThread;
struct SinkCallbackData;
struct VexaGstBusWatchGuard;

class MEDIAFORGE_EXPORT VexaGstBaseGraph : public VexaGstGraph {
    Q_OBJECT
public:
    VexaGstBaseGraph(GRAPH_TYPE type, bool previewEnabled);
    ~VexaGstBaseGraph() override;

    // --- Build and run ------------------------------------------------------------------
    // True once the pipeline is built and the run thread started; runGraphStatus tells later
    // whether it plays.
    bool runGraph(VexaGstRenderer* renderer);
    bool runGraph();
    virtual void stopGraph();
    bool isGraphRunning() const { return m_running.load(); }
    int getLastError();

    // Settings taken when the graph is built (call them before runGraph).
    void setVideoOutput(VIDEO_OUTPUT output);
    void setAudioInput(AUDIO_INPUT input);
    void setAudioMixerOutputProperty(int sampleRate, int channels);
    void setVideoMixerOutputProperty(Medora::Graph::VexaGstVideoMixerParam param);

    // --- Preview -------------------------------------------------------------------------
    void startPreview();
    void stopPreview();
    bool setPreviewResolution(QSize size);
    bool setPreviewLatency(qint64 milliseconds);
    // The sink id of an additional preview output, or -1.
    int addPrevew(VexaGstRenderer* renderer);
    void onWindownResize();

    // --- Outputs -------------------------------------------------------------------------
    virtual bool deleteSink(int sinkId);
    // Attaches the virtual camera output of a published virtual camera device; the sink id,
    // or -1. Reports addSinkStatus(0, id) before it returns.
    int addVirtualVideoSink(const QString& deviceId);

    // --- Frame statistics ----------------------------------------------------------------
    // Frames per second reaching the preview (or its fake sink); 0 once the video has
    // stalled for more than 2 s.
    double getDisplayFps();
    // GStreamer colorimetry of the conversions: "2:4:0:4" below 720 lines, else "2:3:0:1".
    static QString getColorimetry(const QSize& size);

    // --- Bus -----------------------------------------------------------------------------
    virtual void onHandleBusMessage(GstMessage* message, void* userData);

Q_SIGNALS:
    void addSinkStatus(ADD_SINK_STATUS status, int sinkId);
    void deleteSinkStatus(DELETE_SINK_STATUS status, int sinkId);
    void createSourceStatus(SOURCE_STATUS status, int sourceId);
    void removeSourceStatus(REMOVE_SOURCE_STATUS status, int sourceId);
    void addSourceStatus(ADD_SOURCE_STATUS status, int sourceId);
    void runGraphStatus(RUN_GRAPH_STATUS status);
    void pauseFilmSourceStatus(PAUSE_FILM_SOURCE_STATUS status, int sourceId);
    void stopFilmSourceStatus(STOP_FILM_SOURCE_STATUS status, int sourceId);
    void playFilmSourceStatus(PLAY_FILM_SOURCE_STATUS status, int sourceId);
    void filmEnd(int sourceId);
    void takeSnapshotStatus(SNAPSHOT_STATUS status, int sourceId);
    void mediaReady(int sourceId);
    void clientStatus(int sourceId, SERVER_SOURCE_CLIENT_STATUS status);
    void mediaSourceReady(int sourceId);
    void removeTrackStatus(REMOVE_SOURCE_STATUS status, VEXA_MEDIA_TYPE type, int sourceId, int index);
    void faceDetected(int sourceId, QList<VexaGstFaceLandmark> faceList);
    void bodyDetected(int sourceId, QList<QRect> bodyList);
    void compeleteAnimationEffect(int effectId);
    void glWindowMouseMove(int posX, int posY);
    void sourceStopped(int sourceId);

protected:
    // The concrete graph builds its output elements into the pipeline: the video element (a
    // tee, or an element the base graph hangs a tee behind) and the audio element (or null).
    virtual bool getCaptureElement(GstElement* pipeline, GstElement** video, GstElement** audio) = 0;
    // A new copy of the description of the graph's video output (null before the build).
    virtual bool getGraphVideoSourceInfo(VexaGstSourceInfo** info) = 0;
    virtual void updateSourceInfo();
    virtual void removeSourceData();

    bool createAndRunPreviewGraph();
    bool createSourceGraph();
    static int runGraphCallback(void* graph);
    static gboolean busMessageCb(GstBus* bus, GstMessage* message, void* guard);
    void onMessageElement(GstMessage* message);
    void onStreamSinkStopped(int sinkId);
    VexaGstSink* findSink(int sinkId, bool take);

    // Preview branch and fake sinks.
    bool connectPreviewSink();
    bool connectVideoPreviewSink();
    bool createVideoPreviewSinkBin();
    bool connectAudioFakeSinkBin();
    bool reconnectAudioFakeSinkBin();
    void removeAudioFakeSink();
    bool connectVideoFakeSinkBin(GstElement* upstream);
    bool createVideoFakeSinkBin();
    static GstPadProbeReturn removeFakeSinkCb(GstPad* pad, GstPadProbeInfo* info, void* graph);
    static GstPadProbeReturn videoFrameProbeCallback(GstPad* pad, GstPadProbeInfo* info, void* graph);
    void onGetVideoFrame();
    void updateFpsInfo();
    static void stopPreviewThread(void* graph);
    static GstPadProbeReturn onRemovePreview(GstPad* pad, GstPadProbeInfo* info, void* graph);
    static gboolean onGlWindowResize(GstElement* sink, void* context, unsigned width, unsigned height, void* graph);
    static gboolean onVulkanWindowResize(GstElement* sink, void* graph);
    static gboolean onGlMouseMove(GstElement* sink, unsigned x, unsigned y, void* graph);
    void disconnectWindowHandlers();
    void deleteSinkNow(VexaGstSink* sink);
    bool deleteVirtualVideoSink(VexaGstSink* sink);
    void onDeleteVirtualVideoSinkStatus(DELETE_SINK_STATUS status, int sinkId);

    template <typename T>
    static void wipeList(QList<T*>& list)
    {
        for (T* item : list) {
            delete item;
        }
        list.clear();
    }

    // --- Members (the order of the graph's data model) --------------------------------------
    QSize m_outputResolution{1920, 1080};
    bool m_previewEnabled;
    GstElement* m_pipeline = nullptr;
    VexaGstDeviceMonitor* m_deviceMonitor = nullptr;
    VexaThread* m_sourceRemovalThread = nullptr;
    VexaThread* m_filmStartThread = nullptr;
    QMutex m_sourceListLock;
    QMutex m_faceLandmarkLock;
    // Completion semaphore of the blocking (Sync) operations: taken twice by the caller, given
    // back by the completing code on whatever thread it runs.
    VexaGstCompletionLock m_completionLock;
    Medora::Graph::VexaGstVideoMixerParam m_videoMixerParam;
    VexaGstFrameRate m_imageFrameRate{1, 1};
    bool m_mixerOutputInGlMemory = false;
    bool m_mixerOutputInVulkanMemory = false;
    // Held while one source branch is detached from the mixers (given back by the worker).
    VexaGstCompletionLock m_mixerDetachLock;
    GstElement* m_audioMixer = nullptr;
    GstElement* m_captureVideoTee = nullptr;
    GstElement* m_videoTee = nullptr;
    GstElement* m_audioTee = nullptr;
    GstElement* m_encoderVideoQueue = nullptr;
    GstElement* m_encoderVideoConvert = nullptr;
    GstElement* m_previewBin = nullptr;
    GstElement* m_videoFakeSinkBin = nullptr;
    bool m_ownsPreviewBin = false;
    bool m_ownsVideoFakeSinkBin = false;
    bool m_hasAudio = false;
    int m_nextSourceId = 0;
    VIDEO_OUTPUT m_videoOutput = VIDEO_OUTPUT_OPENGL;
    AUDIO_INPUT m_audioInput = AUDIO_INPUT_ALSA;
    int m_audioSampleRate = 44100;
    int m_audioChannels = 2;
    std::atomic<bool> m_running{false};
    QList<VexaGstSink*> m_sinks;
    int m_nextSinkId = 0;
    // Completion semaphore of the changes made to a running chain through a blocking probe.
    VexaGstCompletionLock m_reconnectLock;
    QRecursiveMutex m_outputLock;
    VexaThread* m_runThread = nullptr;
    VexaGstSourceInfo* m_graphVideoSourceInfo = nullptr;
    int m_audioSinkCount = 0;
    VexaGstRenderer* m_renderer = nullptr;
    QSize m_previewResolution{0, 0};
    GstPad* m_previewTeePad = nullptr;
    gulong m_resizeHandlerId = 0;
    gulong m_mouseMoveHandlerId = 0;
    // Frame statistics: written by the frame probe's thread, read by getDisplayFps.
    QElapsedTimer m_frameTimer;
    std::atomic<double> m_displayFps{0.0};
    gulong m_frameProbeId = 0;
    std::atomic<qint64> m_lastFpsElapsed{0};
    std::atomic<qint64> m_lastFpsWallClock{0};
    std::atomic<qint64> m_lastReadFpsElapsed{-1};
    std::atomic<int> m_frameCount{0};
    int m_lastFpsFrameCount = 0;
    GstPad* m_framePad = nullptr;
    GstElement* m_videoFakeSink = nullptr;
    bool m_deferredStart = false;
    GstBus* m_bus = nullptr;
    std::atomic<bool> m_inBusCallback{false};
    std::atomic<bool> m_destroying{false};
    GstElement* m_audioFakeQueue = nullptr;
    GstElement* m_audioFakeSink = nullptr;
    qint64 m_previewLatency = 0;
    GstElement* m_previewSink = nullptr;
    GstElement* m_previewDrawElement = nullptr;
    VexaThread* m_audioReadyThread = nullptr;

private:
    // The bus watch and the state it shares with its callback; outlives the graph when the
    // main loop still holds the watch.
    VexaGstBusWatchGuard* m_busWatch = nullptr;
};
