// The voice changer: per channel a SoundTouch pitch shifter, a Reverb and an AudioEcho, each
// switched on separately and run in that order on one channel's block in place. Setters and
// process may be called from different threads.
#pragma once

#include "sonicfx_export.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace sonicfx {

class SONICFX_EXPORT VexaVoiceEffect {
public:
    // channels below 1 (or a rate below 1) create no stages: process does nothing.
    VexaVoiceEffect(int32_t sampleRate, int channels);
    ~VexaVoiceEffect();
    VexaVoiceEffect(const VexaVoiceEffect &) = delete;
    VexaVoiceEffect &operator=(const VexaVoiceEffect &) = delete;

    // Values outside the ranges are ignored.
    void setPitchEnable(bool on);  // off empties the shifters
    void setReverbEnable(bool on);
    void setEchoEnable(bool on);
    void setPitchSemiTones(int semitones);  // -12 .. 12
    void setRoomSize(float v);              // 0.1 .. 1.0
    void setDamp(float v);                  // 0.1 .. 1.0
    void setWet(float v);                   // 0.1 .. 1.0
    void setDry(float v);                   // 0.1 .. 1.0
    void setDelay(int ms);                  // 1 .. 1000
    void setIntensity(float v);             // 0.0 .. 1.0
    void setFeedback(float v);              // 0.0 .. 1.0

    bool getPitchEnable() const;
    bool getReverbEnable() const;
    bool getEchoEnable() const;
    int getPitchSemiTones() const;
    float getRoomSize() const;
    float getDamp() const;
    float getWet() const;
    float getDry() const;
    int getDelay() const;
    float getIntensity() const;
    float getFeedback() const;
    int32_t getSampleRate() const { return m_sampleRate; }
    int getChannels() const { return m_channels; }

    // One channel's block in place; nothing happens unless 0 <= channel < channels.
    void process(float *samples, long count, int channel);

private:
    struct Stages;
    std::unique_ptr<Stages> m_stages;
    const int32_t m_sampleRate;
    const int m_channels;
    int m_pitch = 0;
    int m_delay = 1;
    float m_intensity = 0.0f;
    float m_feedback = 0.0f;
    float m_roomSize = 0.5f;
    float m_damp = 0.2f;
    float m_wet = 0.5f;
    float m_dry = 0.5f;
    bool m_pitchEnabled = false;
    bool m_reverbEnabled = false;
    bool m_echoEnabled = false;
    mutable std::mutex m_mutex;
};

} // namespace sonicfx
