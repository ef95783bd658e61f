// What the film and network sources share: the media is decoded outside the graph by a
// UriDecodePipeline; for each decoded stream an appsrc is made in the graph's pipeline (for
// sound followed by the audio control's chain and a tee) and handed to the graph through its
// media-found callback; each decoded buffer goes into the matching appsrc while that appsrc asks
// for data (dropped otherwise, so a stalled graph never piles up frames).
//
//   decode pipeline:  uridecodebin -> appsink -> frameCb
//   graph pipeline:   appsrc (video) -> (the graph's branch to the video mixer)
//                     appsrc (audio) [-> interleave] -> delay -> volume -> level -> [effects]
//                                    -> tee -+-> monitor sink bin
//                                            +-> (the graph's converter to the audio mixer)
#pragma once

#include <QObject>
#include <QRecursiveMutex>
#include <atomic>
#include <gst/gst.h>

#include "AudioControl.h"
#include "MultipleOutputSource.h"
#include "UriDecodePipeline.h"

class VexaThread;

class MEDIAFORGE_EXPORT UriMediaSource : public QObject, public MultipleOutputSource, public AudioControl {
    Q_OBJECT
public:
    using MediaFoundCallback = bool (*)(VEXA_MEDIA_TYPE type, GstPad* pad, void* userData, GstPad** outPad,
                                        MultipleOutputSource* source);

    UriMediaSource(int id, SOURCE_TYPE type);
    ~UriMediaSource() override;

    void setAudioMonitor(QString device, bool enabled);
    void setMediaCallback(MediaFoundCallback callback, void* userData);
    bool takeSnapshot(IMAGE_FORMAT format, QString path);
    bool reconnectAudioMonitor();
    // Stops decoding (the decode pipeline goes); the branch in the graph stays until removeGraph.
    virtual void stopDecoding();
    bool syncSourceWithGraph() override;
    bool removeGraph(GstElement* pipeline) override;
    GstElement* getVideoAppSrc() const { return m_videoAppSrc; }
    GstElement* getAudioChainTee() const { return m_audioChainTee; }

Q_SIGNALS:
    void reconnectAudioMonitorCompleted(int sourceId);

protected:
    bool onDecodeSource(GstElement*) override { return false; }
    bool connectSourceTee(GstElement*) override { return false; }
    const char* tag() const;

    bool onNewVideoType(GstCaps* caps, bool needDataHandlers);
    bool onNewAudioType(GstCaps* caps, bool needDataHandlers);
    // Pushes a decoded buffer into the stream's appsrc (a shallow copy without time stamps).
    // caps: the frame's format when known; the appsrc follows a change of it.
    void pushFrame(VEXA_MEDIA_TYPE type, GstBuffer* buffer, GstCaps* caps = nullptr);
    static void needVideo(GstElement*, unsigned int, void* source);
    static void enoughVideo(GstElement*, void* source);
    static void needAudio(GstElement*, unsigned int, void* source);
    static void enoughAudio(GstElement*, void* source);
    static GstPadProbeReturn monitorProbeCb(GstPad* pad, GstPadProbeInfo* info, void* source);
    static int monitorReadyCb(void* source);

    // Guards m_decodePipeline. Recursive: held while the decode pipeline starts, whose ready
    // report (of a failed start) may come on this thread and take it again.
    QRecursiveMutex m_pipelineMutex;
    UriDecodePipeline* m_decodePipeline = nullptr;
    MediaFoundCallback m_mediaFoundCallback = nullptr;
    void* m_mediaFoundUserData = nullptr;
    std::atomic<bool> m_videoNeedsData{false};
    std::atomic<bool> m_audioNeedsData{false};
    GstElement* m_videoAppSrc = nullptr;
    GstElement* m_audioAppSrc = nullptr;
    GstElement* m_audioChainTee = nullptr;
    VexaThread* m_monitorWorker = nullptr;
};
