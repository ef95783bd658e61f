// The chain effects that read a second signal from a headerless Float32LE file: the mixer adds
// a looping recording to every channel; the vocoder uses a looping recording as the carrier
// that the voice modulates. Files are read and resampled (speexdsp, quality 10) on the first
// block and again on every change of rate or channel count.
#pragma once

#include "BaseEffect.h"

#include "sonicfx/Vocoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sonicfx {

// Bounds of the audio files: a file holds at most kMaxFileSamples samples, and its data after
// resampling to the block rate at most kMaxFileSamples too (64 MiB of floats, about six
// minutes at 48 kHz); both rates lie within kMinFileRate .. kMaxFileRate.
constexpr int64_t kMaxFileSamples = 16 * 1024 * 1024;
constexpr int32_t kMinFileRate = 1000;
constexpr int32_t kMaxFileRate = 384000;

// The whole file as one channel at `rate`; empty when it cannot be read, is not a regular
// file, holds no whole sample or more than the bound, is not Float32LE (format 0), a rate is
// out of bounds or it cannot be resampled. With a `root` folder the file (its links resolved)
// must lie below that folder; without one only absolute names are read.
std::vector<float> loadFloat32File(const std::string &path, int format, int fileRate, int rate,
                                   const std::string &root = std::string());

class MixerEffect : public BaseEffect {
public:
    struct MixerInfo {
        std::string path;  // resolved file name
        int32_t format = 0;  // 0: Float32LE
        int32_t samplerate = 0;
        int32_t channels = 0;
        std::string root;  // the resource folder the file must stay in (empty: none)
    };

    explicit MixerEffect(const MixerInfo &info);
    void process(AudioTrack *track) override;
    void updateAudioData(AudioTrack *track);
    void releaseAudioData();
    const MixerInfo &info() const { return m_info; }
    size_t dataLength() const { return m_data.size(); }

private:
    int m_builtRate = -1;
    int m_builtChannels = -1;
    MixerInfo m_info;
    std::vector<float> m_data;
    int64_t m_position = 0;
};

class VocoderEffect : public BaseEffect {
public:
    struct CarrierInfo {
        int32_t kind = 0;  // 0: external
        std::string path;  // resolved file name
        int32_t format = 0;
        int32_t samplerate = 0;
        int32_t channels = 0;
        std::string root;  // the resource folder the file must stay in (empty: none)
    };

    VocoderEffect(const CarrierInfo &info, float outputGain, float hFreqLevel, float hFreqBandLevel, float speed,
                  float sharpness, float freqRange, int band);
    void process(AudioTrack *track) override;
    void createVocoders(AudioTrack *track);
    void updateAudioData(AudioTrack *track);
    void releaseVocoders();
    void releaseAudioData();
    const CarrierInfo &info() const { return m_info; }
    size_t carrierLength() const { return m_carrier.size(); }

private:
    int m_builtRate = -1;
    int m_builtChannels = -1;
    std::vector<std::unique_ptr<Vocoder>> m_vocoders;
    CarrierInfo m_info;
    float m_outputGain, m_hFreqLevel, m_hFreqBandLevel, m_speed, m_sharpness, m_freqRange;
    int m_band;
    std::vector<float> m_carrier;
    std::vector<float> m_carrierBlock;
    int64_t m_position = 0;
};

} // namespace sonicfx
