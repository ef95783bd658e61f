// The audio settings and the standard audio chain that every source with sound carries beside
// its Source base: delay, volume and mute, level measurement, the optional effect bin (pitch
// and echo) and the monitor output, plus the last levels the graph measured for the source.
// Settings are kept while no element exists and applied when the chain is built, so they
// survive rebuilding a branch. The concrete source decides where the chain starts and what
// follows its tee; this class never links to a mixer.
//
//   upstream -> vexaaudiodelay -> volume -> level "level_<id>" -> (effect bin) -> tee
//                                                                 tee -> queue -> audioconvert
//                                                                        -> monitor sink
//
// The monitor branch stays linked for the life of the chain: monitoring and mute switch the
// sink's volume, not links. While the monitor is silent no audio enters the branch, so an
// unheard microphone does not stream silence to the sound service.
#pragma once

#include <QList>
#include <atomic>
#include <memory>
#include <QMutex>
#include <QString>
#include <gst/gst.h>

#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT AudioControl {
public:
    AudioControl();
    virtual ~AudioControl();
    AudioControl(const AudioControl&) = delete;
    AudioControl& operator=(const AudioControl&) = delete;

    // --- Settings (ranges inclusive; a refused value keeps the stored one) -------------------
    virtual bool setVolume(double volume); // 0 to 10
    virtual double getVolume();
    virtual bool setMute(bool mute);
    virtual bool getMute();
    virtual bool addAudioMonitor();
    virtual bool removeAudioMonitor();
    virtual bool isAudioMonitoring();

    // --- Chain building: each hands back the "src" pad of what it made (a new reference) ------
    virtual bool connectToAudioInterleavedConvert(GstElement* bin, GstElement* upstream, GstPad** out);
    virtual bool connectToAudioDelay(GstElement* bin, GstElement* upstream, GstPad** out);
    virtual bool connectToAudioVolume(GstElement* bin, GstPad* upstream, GstPad** out);
    virtual bool connectToAudioLevel(GstElement* bin, GstPad* upstream, GstPad** out, QString name);
    virtual bool connectToSonicfx(GstElement* bin, GstPad* upstream, GstPad** out);
    virtual bool connectToAudioMonitor(GstElement* bin, GstElement* tee);

    virtual bool setAudioDelay(int milliseconds); // 0 to 1000
    virtual int getAudioDelay();
    virtual bool setPitch(float pitch); // 0.1 to 10
    virtual float getPitch();
    // Delay at most 1000 ms, intensity and feedback 0 to 1.
    virtual bool setEcho(unsigned int delay, float intensity, float feedback);
    virtual bool getEcho(unsigned int& delay, float& intensity, float& feedback);
    virtual bool enableCalculatingAudioLevels(bool enable);
    virtual bool isCalculatingAudioLevels();
    virtual bool setAudioUpdatingInterval(int milliseconds); // 1 or more
    virtual int getAudioUpdatingInterval();

    // --- Levels (the graph writes from its bus thread, callers read from theirs) -------------
    virtual void setAudioLevels(const GValueArray* levels);
    virtual QList<double> getAudioLevels();
    virtual GstElement* getLevelElement();

    // --- Effect bin ---------------------------------------------------------------------------
    virtual void setEffectBin(GstElement* bin);
    virtual GstElement* getEffectBin();
    virtual void setPitchElement(GstElement* element);
    virtual void setEchoElement(GstElement* element);
    virtual void enableSonicfx(bool enable);
    virtual bool isEnableSonicfx();

    // True when the monitor plays on the system's default output ("default", exactly).
    bool isSystemAudioOutput() const;
    QString getMonitorDevice() const { return m_monitorDevice; }
    GstElement* getMonitorSinkBin() const { return m_monitorSinkBin; }
    GstElement* getVolumeElement() const { return m_volumeElement; }
    GstElement* getDelayElement() const { return m_delayElement; }

protected:
    // A new monitor branch (queue, conversion, sink) for the current monitor device, linked to
    // nothing; false with the failure logged.
    bool createMonitorSinkBin(GstElement** bin, GstElement** sinkElement);
    // Lets audio into the monitor branch only while it is heard (monitoring and not muted).
    void updateMonitorFlow();

    bool m_monitoring = false;
    QString m_monitorDevice = QStringLiteral("default");
    int m_delay = 0;
    double m_volume = 1.0;
    bool m_mute = false;
    GstElement* m_volumeElement = nullptr;
    GstElement* m_interleaveConvertBin = nullptr;
    GstElement* m_delayElement = nullptr;
    GstElement* m_monitorSinkElement = nullptr;
    GstElement* m_monitorSinkBin = nullptr;
    GstElement* m_levelElement = nullptr;
    GstElement* m_effectBin = nullptr;
    GstElement* m_pitchElement = nullptr;
    GstElement* m_echoElement = nullptr;
    int m_levelInterval = 100;
    bool m_levelMessages = false;
    bool m_sonicfx = false;
    float m_pitch = 1.0F;
    quint64 m_echoDelay = 0;
    float m_echoIntensity = 0.0F;
    float m_echoFeedback = 0.0F;
    QMutex m_levelsMutex;
    // Whether the monitor branch takes audio; shared with the probe at the branch's entry.
    std::shared_ptr<std::atomic<bool>> m_monitorFlows = std::make_shared<std::atomic<bool>>(false);
    QList<double> m_levels;
};
