// The audio chain of one audio track of a multi-track media source: delay, volume and mute,
// level measurement, a monitor output and the conversion to the mixer's rate and channels.
// Its settings travel as one record (AudioProcessorParam) and can be set before the chain
// exists.
//
//   upstream -> [processing bin: (audioconvert, interleaved caps) vexaaudiodelay volume level]
//            -> tee -> monitor sink bin (queue, sink)
//                   -> output bin (queue, audioconvert, channels caps, audioresample, rate caps)
#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <gst/gst.h>

#include "mediaforge_export.h"

class VexaThread;

namespace Medora {
namespace Source2 {

class MEDIAFORGE_EXPORT AudioProcessor : public QObject {
    Q_OBJECT
public:
    struct AudioProcessorParam {
        QString levelName;
        bool interleave = false;
        bool levelMessages = false;
        int levelInterval = 100;
        int delay = 0;
        double volume = 1.0;
        bool mute = false;
        bool monitor = true;
        QString monitorDevice = QStringLiteral("default");
        int sampleRate = 48000;
        int channels = 2;
    };

    explicit AudioProcessor(const AudioProcessorParam& param);
    ~AudioProcessor() override;

    // Builds the four parts into the pipeline and links them; at most once per object.
    bool create(GstElement* pipeline);
    // Links the upstream element to the processing bin.
    bool connect(GstElement* upstream);
    void run();
    void remove(GstElement* pipeline);
    GstElement* getOutputElement() const { return m_outputBin; }
    GstElement* getProcessor() const { return m_processingBin; }

    bool setAudioDelay(int delay);
    int getAudioDelay() const { return m_param.delay; }
    bool setVolume(double volume);
    double getVolume() const { return m_param.volume; }
    bool setMute(bool mute);
    bool getMute() const { return m_param.mute; }
    bool enableCalculatingAudioLevels(bool enable);
    bool isCalculatingAudioLevels() const { return m_param.levelMessages; }
    bool setAudioUpdatingInterval(int milliseconds);
    int getAudioUpdatingInterval() const { return m_param.levelInterval; }
    bool setMonitor(bool on);
    bool getMonitor() const { return m_param.monitor; }
    // Applies what differs from the stored record and stops at the first refusal.
    bool setParam(const AudioProcessorParam& param);
    void getParam(AudioProcessorParam& param) const;
    void setAudioLevels(const QList<double>& levels);
    void getAudioLevels(QList<double>& levels);

    // Re-links the monitor for the current default output; the end is reported by
    // reconnectAudioMonitorCompleted (after a failure too).
    bool reconnectAudioMonitor();

Q_SIGNALS:
    void reconnectAudioMonitorCompleted(Medora::Source2::AudioProcessor* processor);

private:
    bool createMonitorSink();
    static GstPadProbeReturn reconnectAudioSinkCallback(GstPad* pad, GstPadProbeInfo* info, void* processor);
    static int checkAudioSinkState(void* processor);

    AudioProcessorParam m_param;
    bool m_created = false;
    GstElement* m_pipeline = nullptr;
    GstElement* m_processingBin = nullptr;
    GstElement* m_delayElement = nullptr;
    GstElement* m_volumeElement = nullptr;
    GstElement* m_levelElement = nullptr;
    GstElement* m_tee = nullptr;
    GstElement* m_monitorSinkBin = nullptr;
    GstElement* m_outputBin = nullptr;
    GstElement* m_monitorSinkElement = nullptr;
    GstElement* m_oldMonitorSinkBin = nullptr;
    QList<double> m_levels;
    QMutex m_levelsMutex;
    VexaThread* m_monitorRelinkThread = nullptr;
};

} // namespace Source2
} // namespace Medora
