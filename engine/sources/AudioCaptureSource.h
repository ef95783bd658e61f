// One audio input device in a graph: the platform's audio capture element (PulseAudio here),
// a caps filter fixing format, rate and channels, a fold-down of three or more channels to
// stereo (AudioConvert), the standard audio chain of AudioControl and an output queue that the
// graph links to its audio mixer.
//
//   capture element -> (capsfilter) -> (channel merge) -> delay -> volume -> level_<id>
//     -> (effect bin) -> tee -> queue -> [graph: convert bin -> audio mixer]
//                           -> monitor branch
//
// DesktopAudioCaptureSource takes the desktop audio (a capture of the service's own, with
// neither caps filter nor device choice).
#pragma once

#include <QObject>

#include "GstRef.h"
#include "AudioControl.h"
#include "CaptureSource.h"
#include "VexaGstCommon.h"

class AudioConvert;
class VexaThread;

class MEDIAFORGE_EXPORT AudioCaptureSource : public QObject, public CaptureSource, public AudioControl {
    Q_OBJECT
public:
    AudioCaptureSource(int id, bool multipleOutput, bool decode);
    ~AudioCaptureSource() override;

    void setDevicePath(QString path) override;
    void setProperty(int sampleRate, AUDIO_FORMAT format, int channels, AUDIO_INPUT input);
    void setAudioMonitor(QString device, bool on);
    int getSampleRate() const { return m_sampleRate; }
    int getChannel() const { return m_channels; }
    AUDIO_FORMAT getSampleFormat() const { return m_format; }
    bool needAudioConvert(int rate, int channels) const;
    GstElement* getTeeElement() const { return m_audioTee; }
    // The graph's conversion bin towards its mixer; an empty bin is made on first use.
    GstElement* getConvertAudioBin();
    void setConvertAudioBin(GstElement* bin) { m_convertAudioBin = bin; }
    bool isAudioMonitoring() override;

    bool syncSourceWithGraph() override;
    bool removeGraph(GstElement* pipeline) override;

    // Re-links the monitor branch for the current default output; the end is reported by
    // reconnectAudioMonitorCompleted (also after a failure, so a queue of re-links goes on).
    bool reconnectAudioMonitor();
    bool commitDeviceFormatToSystem();

Q_SIGNALS:
    void AudioCaptureSourceReady(int sourceId, bool ok);
    void reconnectAudioMonitorCompleted(int sourceId);

public Q_SLOTS:
    void onConnectAudioConvertStatus(bool ok);

protected:
    bool onCreateGraph(GstElement** last) override;
    bool onDecodeSource(GstElement* input) override;
    virtual bool connectSourceCapsFilter();
    bool connectAudioChannelMerge();
    static GstPadProbeReturn reconnectAudioSinkCallback(GstPad* pad, GstPadProbeInfo* info, void* source);
    static int checkAudioSinkState(void* source);
    void finishMonitorRelink(bool ok);

    QString m_mediaType;
    int m_sampleRate = -1;
    AUDIO_FORMAT m_format = AUDIO_FORMAT_S16LE;
    int m_channels = -1;
    AUDIO_INPUT m_audioInput = AUDIO_INPUT_ALSA;
    GstElement* m_convertAudioBin = nullptr;
    GstElement* m_outputQueue = nullptr;
    GstElement* m_audioTee = nullptr;
    AudioConvert* m_channelMerger = nullptr;
    VexaThread* m_monitorRelinkThread = nullptr;
    // The tee pad of the monitor branch being re-linked (blocked), and the old branch.
    GstRef<GstPad> m_relinkTeePad;
};

class MEDIAFORGE_EXPORT DesktopAudioCaptureSource : public AudioCaptureSource {
    Q_OBJECT
public:
    DesktopAudioCaptureSource(int id, bool multipleOutput, bool decode);
    ~DesktopAudioCaptureSource() override;

protected:
    bool onCreateGraph(GstElement** last) override;
};
