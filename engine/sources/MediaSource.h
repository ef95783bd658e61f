// The base of sources whose media arrive in a pipeline of their own (the media pipeline) and
// reach the graph as separate tracks. A subclass builds the media pipeline around a demuxer and
// connects its "pad-added" / "no-more-pads" here. Each elementary stream gets a parse and decode
// chain ending in an appsink; when the demuxer has no more pads a worker plays the media
// pipeline, records each track's caps and reports `ready`. Adding a track makes an appsrc in the
// graph's pipeline (audio then runs through an AudioProcessor) and hands its last element to the
// graph through the add-track callback; decoded samples are then forwarded while the track
// streams and its appsrc asks for data (dropped otherwise, never queued).
//
//   media pipeline:  demux -> queue ! parse -> decode -> appsink   (one per track)
//   graph pipeline:  appsrc [-> AudioProcessor] -> (the graph links it to its mixer)
#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <gst/gst.h>

#include "AudioProcessor.h"
#include "Source.h"
#include "VexaGstCommon.h"
#include "VexaGstMediaInfo.h"
#include "mediaforge_export.h"

class VexaThread;

namespace Medora {
namespace Source2 {

class MEDIAFORGE_EXPORT MediaSource : public QObject, public Source {
    Q_OBJECT
public:
    using AddTrackCallback = bool (*)(VEXA_MEDIA_TYPE type, GstElement* element, MediaSource* source, int index,
                                      void* userData);
    // At most this many audio tracks are taken from one stream; further ones are ignored.
    static constexpr int kMaxAudioTracks = 8;

    MediaSource(int id, SOURCE_TYPE type, bool multipleOutput, bool decode, AddTrackCallback callback, void* userData,
                const QString& monitorDevice, int sampleRate, int channels);
    ~MediaSource() override;

    bool addTrack(VEXA_MEDIA_TYPE type, int index);
    bool stopTrack(VEXA_MEDIA_TYPE type, int index);
    void stopMedia();
    bool removeTrack(VEXA_MEDIA_TYPE type, int index);
    bool isTrackAdded(VEXA_MEDIA_TYPE type, int index, bool& added);
    void setAutoPlay(bool autoPlay) { m_autoPlay = autoPlay; }
    // The tracks of the current media pipeline (owned by the source), or null before one.
    VexaGstMediaInfo* getMediaInfo() const { return m_mediaInfo; }
    // A copy of the current media information under the source's lock; false without one.
    bool copyMediaInfo(VexaGstMediaInfo& info);

    // Audio parameters by audio track index, or -1 for the defaults and every track.
    bool setVolume(int index, double volume);
    bool getVolume(int index, double& volume);
    bool setMute(int index, bool mute);
    bool getMute(int index, bool& mute);
    bool setMonitorAudio(int index, bool monitor);
    bool getMonitorAudio(int index, bool& monitor);
    bool setAudioDelay(int index, int delay);
    bool getAudioDelay(int index, int& delay);
    bool setCalculateAudioLevels(int index, bool enable);
    bool getCalculateAudioLevels(int index, bool& enable);
    bool setCalculateAudioLevelsInterval(int index, int milliseconds);
    bool getCalculateAudioLevelsInterval(int index, int& milliseconds);
    bool updateAudioProcessorParam(int index);
    bool setAudioLevels(int index, GValueArray* rms);
    bool getAudioLevels(int index, QList<double>& levels);

    bool takeSnapshot(int index, IMAGE_FORMAT format, QString path);
    void reconnectAudioMonitor();
    bool isSystemAudioOutput() const { return m_monitorDevice == QLatin1String("default"); }
    // The element a track feeds the graph from (its appsrc, or its audio processor's output).
    GstElement* getTrackElement(VEXA_MEDIA_TYPE type, int index);

    bool removeGraph(GstElement* pipeline) override;
    virtual void destroyMediaPipeline();

Q_SIGNALS:
    void ready(int sourceId, ADD_SOURCE_STATUS status);
    void reconnectAudioMonitorCompleted(int sourceId);

public Q_SLOTS:
    void onReconnectAudioMonitorCompleted(Medora::Source2::AudioProcessor* processor);

protected:
    struct StreamingInfo {
        std::atomic<bool> streaming{false};
        QMutex lock;
        std::atomic<bool> needData{false};
    };

    bool onCreateGraph(GstElement** last) override;

    static void newPadCb(GstElement* demux, GstPad* pad, void* source);
    static void noMorePadCb(GstElement* demux, void* source);
    static GstFlowReturn videoFrameCb(GstElement* appsink, void* source);
    static GstFlowReturn audioFrameCb(GstElement* appsink, void* source);
    static void needData(GstElement* appsrc, unsigned int length, void* flag);
    static void enoughData(GstElement* appsrc, void* flag);
    static int onMediaReady(void* source);

    bool connectDecodeGraph(GstPad* pad, MEDIA_CODEC codec, GstElement** output);
    bool connectAppSink(GstElement* element, VEXA_MEDIA_TYPE type, GstElement** appsink);
    bool connectAudioProcessor(GstElement* appsrc, AudioProcessor::AudioProcessorParam& param, AudioProcessor** out);
    bool autoPlay();
    void onReceiveFrame(VEXA_MEDIA_TYPE type, GstElement* appsink);
    bool isValidIndex(VEXA_MEDIA_TYPE type, int index);
    AudioProcessor::AudioProcessorParam defaultAudioParam(int index) const;
    void startNextMonitorReconnect();

    AddTrackCallback m_addTrackCallback;
    void* m_callbackUserData;
    // The media pipeline and its information (the subclass builds both).
    GstElement* m_mediaPipeline = nullptr;
    VexaGstMediaInfo* m_mediaInfo = nullptr;
    VexaThread* m_mediaReadyThread = nullptr;
    QString m_monitorDevice;
    int m_outputSampleRate;
    int m_outputChannels;

    // The per-track tables: written by the demuxer's thread, the media-ready worker and the
    // graph's calls, read by the frame callbacks: m_tableLock guards them all.
    QMutex m_tableLock;
    QHash<int, StreamingInfo*> m_videoStreamingInfos;
    QHash<int, StreamingInfo*> m_audioStreamingInfos;
    QHash<int, GstElement*> m_videoAppSinks;
    QHash<int, GstElement*> m_audioAppSinks;
    QHash<int, QString> m_videoCaps;
    QHash<int, QString> m_audioCaps;
    QHash<int, GstElement*> m_videoAppSrcs;
    QHash<int, GstElement*> m_audioAppSrcs;
    QHash<int, AudioProcessor::AudioProcessorParam> m_audioParams;
    QHash<int, AudioProcessor*> m_audioProcessors;

    std::atomic<bool> m_autoPlay{false};
    double m_defaultVolume = 1.0;
    bool m_defaultMute = false;
    bool m_defaultMonitor = true;
    int m_defaultAudioDelay = 0;
    bool m_defaultLevelCalculation = false;
    int m_defaultLevelInterval = 100;
    QList<AudioProcessor*> m_pendingMonitorReconnections;
    QMutex m_monitorLock;
};

} // namespace Source2
} // namespace Medora
