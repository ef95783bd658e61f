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

// A block an effect can process: present, and with channel data when it has channels.
inline bool usable(const AudioTrack *track)
{
    return track && (track->channels < 1 || track->data);
}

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
    // True when blocks holds one block for each channel of the recorded format.
    template <class Block>
    bool oneEach(const std::vector<Block> &blocks) const
    {
        return !blocks.empty() && static_cast<int>(blocks.size()) == m_channels;
    }

private:
    bool m_built = false;
    int m_sampleRate = -1;
    int m_channels = -1;
};

// The run of an effect with one block per channel: rebuild() when the blocks' format is new,
// then run(block, samples, frames) for each channel, provided there is one block for each.
template <class Block, class Rebuild, class Run>
void runPerChannel(AudioTrack *track, BuiltFormat &format, const std::vector<Block> &blocks, Rebuild rebuild,
                   Run run)
{
    if (!usable(track))
        return;
    if (format.changed(track))
        rebuild();
    if (!format.oneEach(blocks))
        return;
    for (int c = 0; c < track->channels; ++c)
        run(blocks[c], track->data[c], track->frames);
}

// The effects a VexaVoiceEffect runs (pitch, reverb, echo): one voice effect over every
// channel, built for the blocks' format and given its settings by configure().
class VoiceChainEffect : public BaseEffect {
public:
    void process(AudioTrack *track) override;
    void createVoiceEffect(AudioTrack *track);

protected:
    using BaseEffect::BaseEffect;
    // Enables the voice effect's stage and sets its values.
    virtual void configure(VexaVoiceEffect &voice) const = 0;

private:
    std::unique_ptr<VexaVoiceEffect> m_voice;
    BuiltFormat m_format;
};

class PitchEffect : public VoiceChainEffect {
public:
    explicit PitchEffect(int semitones);
    int getSemiTones() const { return m_semitones; }

private:
    void configure(VexaVoiceEffect &voice) const override;
    int m_semitones;
};

class ReverbEffect : public VoiceChainEffect {
public:
    ReverbEffect(float roomSize, float damp, float wet, float dry);
    float getRoomSize() const { return m_roomSize; }
    float getDamp() const { return m_damp; }
    float getWet() const { return m_wet; }
    float getDry() const { return m_dry; }

private:
    void configure(VexaVoiceEffect &voice) const override;
    float m_roomSize, m_damp, m_wet, m_dry;
};

class EchoEffect : public VoiceChainEffect {
public:
    EchoEffect(int delay, float intensity, float feedback);
    int getDelay() const { return m_delay; }
    float getIntensity() const { return m_intensity; }
    float getFeedback() const { return m_feedback; }

private:
    void configure(VexaVoiceEffect &voice) const override;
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

// A suppressor of the noise suppression library (kind 0 Speex, 2 the neural one): one handle
// that takes every channel, made anew for each new format.
class SuppressorChainEffect : public BaseEffect {
public:
    ~SuppressorChainEffect() override;
    void process(AudioTrack *track) override;
    void createInstance(AudioTrack *track);

protected:
    SuppressorChainEffect(TYPE type, int kind);
    // Settings given to a newly made handle.
    virtual void configure(void *) const {}

private:
    const int m_kind;
    void *m_handle = nullptr;
    BuiltFormat m_format;
};

class NoiseSuppressionEffect : public SuppressorChainEffect {
public:
    explicit NoiseSuppressionEffect(int level);
    int getLevel() const { return m_level; }

private:
    void configure(void *handle) const override;
    int m_level;
};

class AINoiseSuppressionEffect : public SuppressorChainEffect {
public:
    AINoiseSuppressionEffect();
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

// An effect of one library block per channel, each made by makeBlock for the blocks' format
// and run in place with process(samples, frames).
template <class Block>
class ChannelBlocksEffect : public BaseEffect {
public:
    void process(AudioTrack *track) override
    {
        runPerChannel(track, m_format, m_blocks, [&] { createBlocks(track); },
                      [](const std::unique_ptr<Block> &block, float *samples, int frames) {
                          block->process(samples, frames);
                      });
    }
    void createBlocks(AudioTrack *track)
    {
        m_blocks.clear();
        for (int c = 0; c < track->channels; ++c)
            m_blocks.push_back(makeBlock(*track));
    }

protected:
    using BaseEffect::BaseEffect;
    virtual std::unique_ptr<Block> makeBlock(const AudioTrack &track) const = 0;

private:
    BuiltFormat m_format;
    std::vector<std::unique_ptr<Block>> m_blocks;
};

class EqualizerEffect : public ChannelBlocksEffect<EqualizerNBand> {
public:
    struct EqualizerBandSettings {
        double frequency;  // Hz
        double width;
        double gain;  // dB
    };
    explicit EqualizerEffect(const std::vector<EqualizerBandSettings> &bands);
    const std::vector<EqualizerBandSettings> &bands() const { return m_bands; }

private:
    std::unique_ptr<EqualizerNBand> makeBlock(const AudioTrack &track) const override;
    std::vector<EqualizerBandSettings> m_bands;
};

class AmplifyEffect : public ChannelBlocksEffect<Amplify> {
public:
    explicit AmplifyEffect(float ratio);
    float getRatio() const { return m_ratio; }

private:
    std::unique_ptr<Amplify> makeBlock(const AudioTrack &track) const override;
    float m_ratio;
};

class AutoPanEffect : public ChannelBlocksEffect<AutoPan> {
public:
    explicit AutoPanEffect(int frequency);
    int getFrequency() const { return m_frequency; }

private:
    std::unique_ptr<AutoPan> makeBlock(const AudioTrack &track) const override;
    int m_frequency;
};

} // namespace sonicfx
