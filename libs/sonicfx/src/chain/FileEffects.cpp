/*
 * Reads a raw float file into memory and loops it against the blocks of a track: one effect adds
 * it to the channels and clamps the sum, the other hands it to per-channel vocoders as their
 * carrier. Before processing, the block's rate and channel count are compared with those last
 * built for, and a difference causes a rebuild; the -1 start values make the first block do so. A
 * failed load leaves the data empty, and blocks then pass unchanged, with no new attempt until the
 * rate or channel count changes. Loading runs inside process, on the calling thread.
 */
#include "FileEffects.h"

#include "RegularFile.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sonicfx {

std::vector<float> loadFloat32File(const std::string &path, int format, int fileRate, int rate, const std::string &root)
{
    std::vector<float> data;
    if (format != 0 || fileRate < kMinFileRate || fileRate > kMaxFileRate || rate < kMinFileRate ||
        rate > kMaxFileRate)
        return data;
    // Inside a resource folder the file, links resolved, stays below it; without one a
    // relative name would depend on the process's working folder, so it is refused.
    std::string name = path;
    if (!root.empty()) {
        if (!resolveBelow(path, root, name))
            return data;
    } else if (path.empty() || path[0] != '/') {
        return data;
    }
    std::vector<char> bytes;
    // With a root the name is already canonical, so a link at its last component can only have
    // appeared since then, and the last argument refuses it.
    if (!readRegularFile(name, static_cast<size_t>(kMaxFileSamples) * sizeof(float), bytes, !root.empty()))
        return data;
    // A file shorter than one sample cannot be looped: no data.
    const size_t n = bytes.size() / sizeof(float);
    if (n < 1)
        return data;
    std::vector<float> raw(n);
    // Bytes after the last whole sample are ignored: a file of 10 bytes gives 2 samples.
    std::memcpy(raw.data(), bytes.data(), n * sizeof(float));
    bytes = std::vector<char>();
    if (fileRate == rate)
        return raw;
    // Room for the result, rounded up: 100 samples from 48000 to 32000 Hz make 66.67, so 67
    // places. The bound is tested on the double, before the conversion to an integer.
    const double exact = std::ceil(static_cast<double>(n) * (static_cast<double>(rate) / fileRate));
    if (exact > static_cast<double>(kMaxFileSamples))
        return data;
    const size_t places = static_cast<size_t>(exact);
    data.resize(places);
    int err = 0;
    SpeexResamplerState *resampler = speex_resampler_init(1, fileRate, rate, 10, &err);
    spx_uint32_t in = static_cast<spx_uint32_t>(n);
    spx_uint32_t out = static_cast<spx_uint32_t>(places);
    if (resampler && err == RESAMPLER_ERR_SUCCESS &&
        speex_resampler_process_float(resampler, 0, raw.data(), &in, data.data(), &out) == RESAMPLER_ERR_SUCCESS) {
        // The call changed out from the room offered to the count written, so this cuts off places
        // that were not filled.
        data.resize(out);
    } else {
        data.clear();
    }
    if (resampler)
        speex_resampler_destroy(resampler);
    data.shrink_to_fit();
    return data;
}

// ---- mixer ----

MixerEffect::MixerEffect(const MixerInfo &info)
    : BaseEffect(MIXER)
    , m_info(info)
{
}

void MixerEffect::releaseAudioData()
{
    m_data.clear();
    m_data.shrink_to_fit();
}

void MixerEffect::updateAudioData(AudioTrack *track)
{
    releaseAudioData();
    // Stored before the load, so a file that cannot be read is not tried again on every block.
    m_builtRate = track->sampleRate;
    m_builtChannels = track->channels;
    m_data = loadFloat32File(m_info.path, m_info.format, m_info.samplerate, m_builtRate, m_info.root);
    // The loop goes on where it was, inside the new data.
    m_position = m_data.empty() ? 0 : m_position % static_cast<int64_t>(m_data.size());
}

void MixerEffect::process(AudioTrack *track)
{
    if (!track || (track->channels > 0 && !track->data))
        return;
    if (track->sampleRate != m_builtRate || track->channels != m_builtChannels)
        updateAudioData(track);
    if (m_data.empty() || track->frames < 1)
        return;
    const int64_t length = static_cast<int64_t>(m_data.size());
    // Every channel starts at the same m_position, which moves on only after the loop. With 5
    // samples, position 3 and 4 frames, each channel reads 3, 4, 0, 1 and the next block starts at
    // (3 + 4) % 5 = 2.
    for (int c = 0; c < track->channels; ++c) {
        int64_t p = m_position;
        float *channel = track->data[c];
        for (int s = 0; s < track->frames; ++s) {
            const float value = m_data[p] + channel[s];
            channel[s] = value > 1.0f ? 1.0f : (value < -1.0f ? -1.0f : value);
            if (++p == length)
                p = 0;
        }
    }
    m_position = (m_position + track->frames) % length;
}

// ---- vocoder ----

VocoderEffect::VocoderEffect(const CarrierInfo &info, float outputGain, float hFreqLevel, float hFreqBandLevel,
                             float speed, float sharpness, float freqRange, int band)
    : BaseEffect(VOCODER)
    , m_info(info)
    , m_outputGain(outputGain)
    , m_hFreqLevel(hFreqLevel)
    , m_hFreqBandLevel(hFreqBandLevel)
    , m_speed(speed)
    , m_sharpness(sharpness)
    , m_freqRange(freqRange)
    , m_band(band)
{
}

void VocoderEffect::releaseVocoders()
{
    m_vocoders.clear();
}

void VocoderEffect::releaseAudioData()
{
    m_carrier.clear();
    m_carrier.shrink_to_fit();
    m_carrierBlock.clear();
    m_carrierBlock.shrink_to_fit();
}

void VocoderEffect::createVocoders(AudioTrack *track)
{
    releaseVocoders();
    m_builtRate = track->sampleRate;
    m_builtChannels = track->channels;
    for (int c = 0; c < track->channels; ++c) {
        auto vocoder = std::make_unique<Vocoder>(track->sampleRate);
        vocoder->setOutputDB(m_outputGain);
        vocoder->setHighFrequencyLevel(m_hFreqLevel);
        vocoder->setHighBandLevel(m_hFreqBandLevel);
        vocoder->setTrackingSpeed(m_speed);
        vocoder->setSharpness(m_sharpness);
        vocoder->setMidFrequency(m_freqRange);
        vocoder->setBandCount(m_band);
        m_vocoders.push_back(std::move(vocoder));
    }
}

// Also records the rate and channel count, after which process sees no change and creates no
// vocoders; createVocoders therefore has to run as well, as it does in process.
void VocoderEffect::updateAudioData(AudioTrack *track)
{
    releaseAudioData();
    m_builtRate = track->sampleRate;
    m_builtChannels = track->channels;
    m_carrier = loadFloat32File(m_info.path, m_info.format, m_info.samplerate, m_builtRate, m_info.root);
    m_position = m_carrier.empty() ? 0 : m_position % static_cast<int64_t>(m_carrier.size());
    // A negative frame count would turn into a huge size, hence the max.
    if (!m_carrier.empty())
        m_carrierBlock.assign(std::max(track->frames, 0), 0.0f);
}

void VocoderEffect::process(AudioTrack *track)
{
    if (!track || (track->channels > 0 && !track->data))
        return;
    if (track->sampleRate != m_builtRate || track->channels != m_builtChannels) {
        createVocoders(track);
        updateAudioData(track);
    }
    if (m_carrier.empty() || track->frames < 1)
        return;
    // The carrier block grows to the longest block seen.
    if (m_carrierBlock.size() < static_cast<size_t>(track->frames))
        m_carrierBlock.resize(track->frames);
    const int64_t length = static_cast<int64_t>(m_carrier.size());
    // The looping samples are laid out once as a contiguous block, and m_position moves here
    // rather than per channel, so all channels get the same carrier.
    for (int s = 0; s < track->frames; ++s) {
        m_carrierBlock[s] = m_carrier[m_position];
        if (++m_position == length)
            m_position = 0;
    }
    for (int c = 0; c < track->channels && c < static_cast<int>(m_vocoders.size()); ++c)
        m_vocoders[c]->process(track->data[c], m_carrierBlock.data(), track->frames);
}

} // namespace sonicfx
