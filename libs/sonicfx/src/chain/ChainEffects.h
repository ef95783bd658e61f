// The chain effects that need no audio file: thin wrappers that build the library's blocks
// for the format of the blocks they receive and feed every channel through them.
#pragma once

#include "BaseEffect.h"

#include "sonicfx/EffectPrimitives.h"
#include "sonicfx/Equalizer.h"
#include "sonicfx/VexaVoiceEffect.h"

#include <memory>
#include <vector>

namespace sonicfx {

// Tracks the format the blocks were built for; the frame count is not part of it.
class BuiltFormat {
public:
    // True when the blocks have to be (re)built for this block, and records its format.
    bool changed(const AudioTrack *track)
    {
        if (m_built && track->sampleRate == m_sampleRate && track->channels == m_channels)
            return false;
        m_built = true;
        m_sampleRate = track->sampleRate;
        m_channels = track->channels;
        return true;
    }
    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }

private:
    bool m_built = false;
    int m_sampleRate = -1;
    int m_channels = -1;
};

class PitchEffect : public BaseEffect {
public:
    explicit PitchEffect(int semitones);
    void process(AudioTrack *track) override;
    void createVoiceEffect(AudioTrack *track);
    int getSemiTones() const { return m_semitones; }

private:
    std::unique_ptr<VexaVoiceEffect> m_voice;
    BuiltFormat m_format;
    int m_semitones;
};

class ReverbEffect : public BaseEffect {
public:
    ReverbEffect(float roomSize, float damp, float wet, float dry);
    void process(AudioTrack *track) override;
    void createVoiceEffect(AudioTrack *track);
    float getRoomSize() const { return m_roomSize; }
    float getDamp() const { return m_damp; }
    float getWet() const { return m_wet; }
    float getDry() const { return m_dry; }

private:
    std::unique_ptr<VexaVoiceEffect> m_voice;
    BuiltFormat m_format;
    float m_roomSize, m_damp, m_wet, m_dry;
};

class EchoEffect : public BaseEffect {
public:
    EchoEffect(int delay, float intensity, float feedback);
    void process(AudioTrack *track) override;
    void createVoiceEffect(AudioTrack *track);
    int getDelay() const { return m_delay; }
    float getIntensity() const { return m_intensity; }
    float getFeedback() const { return m_feedback; }

private:
    std::unique_ptr<VexaVoiceEffect> m_voice;
    BuiltFormat m_format;
    int m_delay;
    float m_intensity, m_feedback;
};

class NoiseGateEffect : public BaseEffect {
public:
    NoiseGateEffect(int closeThreshold, int openThreshold, int attackTime, int holdTime, int releaseTime);
    ~NoiseGateEffect() override;
    void process(AudioTrack *track) override;
    void createNoiseGateInstances(AudioTrack *track);
    void releaseNoiseGateInstances();
    int getCloseThreshold() const { return m_close; }
    int getOpenThreshold() const { return m_open; }
    int getAttackTime() const { return m_attack; }
    int getHoldTime() const { return m_hold; }
    int getReleaseTime() const { return m_release; }

private:
    std::vector<void *> m_gates;
    BuiltFormat m_format;
    int m_close, m_open, m_attack, m_hold, m_release;
};

class NoiseSuppressionEffect : public BaseEffect {
public:
    explicit NoiseSuppressionEffect(int level);
    ~NoiseSuppressionEffect() override;
    void process(AudioTrack *track) override;
    void createInstance(AudioTrack *track);
    int getLevel() const { return m_level; }

private:
    void *m_handle = nullptr;
    BuiltFormat m_format;
    int m_level;
};

class AINoiseSuppressionEffect : public BaseEffect {
public:
    AINoiseSuppressionEffect();
    ~AINoiseSuppressionEffect() override;
    void process(AudioTrack *track) override;
    void createInstance(AudioTrack *track);

private:
    void *m_handle = nullptr;
    BuiltFormat m_format;
};

class CompressorEffect : public BaseEffect {
public:
    CompressorEffect(int ratio, int threshold, int attackTime, int releaseTime, int outputGain);
    ~CompressorEffect() override;
    void process(AudioTrack *track) override;
    void createInstances(AudioTrack *track);
    void releaseInstances();
    int getRatio() const { return m_ratio; }
    int getThreshold() const { return m_threshold; }
    int getAttackTime() const { return m_attack; }
    int getReleaseTime() const { return m_release; }
    int getOutputGain() const { return m_outputGain; }

private:
    std::vector<void *> m_compressors;
    BuiltFormat m_format;
    int m_frames = 0;  // the frame size the compressors process
    int m_ratio, m_threshold, m_attack, m_release, m_outputGain;
};

class LimiterEffect : public BaseEffect {
public:
    LimiterEffect(int threshold, int release);
    ~LimiterEffect() override;
    void process(AudioTrack *track) override;
    void createInstances(AudioTrack *track);
    void releaseInstances();
    int getThreshold() const { return m_threshold; }
    int getRelease() const { return m_release; }

private:
    std::vector<void *> m_limiters;
    BuiltFormat m_format;
    int m_threshold, m_release;
};

class EqualizerEffect : public BaseEffect {
public:
    struct EqualizerBandSettings {
        double frequency;  // Hz
        double width;
        double gain;  // dB
    };
    explicit EqualizerEffect(const std::vector<EqualizerBandSettings> &bands);
    void process(AudioTrack *track) override;
    void createEqualizer(AudioTrack *track);
    void deleteEqualizer();
    const std::vector<EqualizerBandSettings> &bands() const { return m_bands; }

private:
    std::vector<EqualizerBandSettings> m_bands;
    std::vector<std::unique_ptr<EqualizerNBand>> m_equalizers;
    BuiltFormat m_format;
};

class AmplifyEffect : public BaseEffect {
public:
    explicit AmplifyEffect(float ratio);
    void process(AudioTrack *track) override;
    void createAmplifiers(AudioTrack *track);
    void releaseAmplifiers();
    float getRatio() const { return m_ratio; }

private:
    BuiltFormat m_format;
    std::vector<std::unique_ptr<Amplify>> m_amplifiers;
    float m_ratio;
};

class AutoPanEffect : public BaseEffect {
public:
    explicit AutoPanEffect(int frequency);
    void process(AudioTrack *track) override;
    void createAutoPans(AudioTrack *track);
    void releaseAutoPans();
    int getFrequency() const { return m_frequency; }

private:
    BuiltFormat m_format;
    int m_frequency;
    std::vector<std::unique_ptr<AutoPan>> m_pans;
};

} // namespace sonicfx
