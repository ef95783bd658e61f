// Hard-knee downward compressor with a peak envelope, and a limiter (infinite ratio, 1 us
// attack) over interleaved frames.
#include "sonicfx/CompressorLimiter.h"

#include "SampleConvert.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace sonicfx {

namespace {

// Decibels to a linear factor: -20 dB gives 0.1 and 0 dB gives 1. An infinite or NaN value gives
// 0, which mutes instead of spreading through the samples.
float gainFor(float dB)
{
    return std::isfinite(dB) ? std::pow(10.0f, dB / 20.0f) : 0.0f;
}

// Coefficient of a one-pole follower: after the given time the distance to the target has shrunk
// to 1/e. 6 ms at 48000 Hz is 288 samples, so about 0.9965 of the distance remains after each
// sample. A time of 0 gives exp(-infinity) = 0, and the follower jumps to the target at once.
float timeCoefficient(float seconds, int sampleRate)
{
    return std::exp(-1.0f / (seconds * static_cast<float>(sampleRate)));
}

// An envelope below this level is certainly below the threshold (by 0.009 dB, far more than
// the rounding of 20 log10): its gain is 0 dB, exactly 1, without taking the logarithm and
// the power. At a threshold below the smallest float the bound is 0 and nothing is skipped.
float belowThreshold(float thresholdDb)
{
    return static_cast<float>(std::pow(10.0, static_cast<double>(thresholdDb) / 20.0) * 0.999);
}

} // namespace

// Compressor for blocks of one channel, each m_frameSize contiguous samples long. A call first
// writes the envelope of the whole block, then turns it into gains. The two channels share the
// settings but have separate envelopes, so a loud channel does not turn the other one down.
class CAudioCompressorLib {
public:
    CAudioCompressorLib(int sampleRate, int frameSize)
        : m_frameSize(frameSize)
        , m_sampleRate(sampleRate)
        , m_attackCoefficient(timeCoefficient(0.006f, sampleRate))
        , m_releaseCoefficient(timeCoefficient(0.06f, sampleRate))
    {
        for (auto &buffer : m_envelope)
            buffer.assign(frameSize, 0.0f);
    }
    virtual ~CAudioCompressorLib() = default;

    bool SetAudioCompressorSetting(int ratio, float threshold, int attack, int release, float outputGain)
    {
        m_ratio = ratio;
        m_threshold = threshold;
        m_attackTime = attack;
        m_releaseTime = release;
        m_outputGain = gainFor(outputGain);
        // Share of the overshoot that is taken away: ratio 4 gives 0.75, so a level 8 dB over the
        // threshold is lowered by 6 dB and ends 2 dB over it.
        m_slope = static_cast<float>(1.0 - 1.0 / ratio);
        // Skipping quiet envelopes is valid only while a positive slope makes the gain below the
        // threshold 0 dB. A bound of 0 turns the shortcut off, since an envelope is not below 0.
        m_quiet = m_slope > 0.0f ? belowThreshold(threshold) : 0.0f;
        m_attackCoefficient = timeCoefficient(static_cast<float>(attack) / 1000.0f, m_sampleRate);
        m_releaseCoefficient = timeCoefficient(static_cast<float>(release) / 1000.0f, m_sampleRate);
        return true;
    }

    bool AudioCompressorAudioProcessFloat(float *samples, AUDIO_CHANNEL channel)
    {
        // Only channels 0 and 1 have an envelope.
        if (!samples || (channel != AUDIO_CHANNEL_0 && channel != AUDIO_CHANNEL_1))
            return false;
        AnalyzeEnvlope(samples, channel);
        ProcessCompression(samples, channel);
        return true;
    }

    // Must match the length of the blocks passed afterwards, because the process call takes no
    // count. The envelope buffers are cleared but m_state is kept, so the gain carries on smoothly
    // into the next block. A negative size leaves everything as it was.
    bool UpdateAudioCompressorFrameSize(int frameSize)
    {
        if (frameSize != m_frameSize && frameSize >= 0) {
            m_frameSize = frameSize;
            for (auto &buffer : m_envelope)
                buffer.assign(frameSize, 0.0f);
        }
        return true;
    }

    void AnalyzeEnvlope(const float *samples, AUDIO_CHANNEL channel)
    {
        std::vector<float> &env = m_envelope[channel];
        // Starts from where the previous block of this channel ended; starting at 0 would let the
        // gain jump at each block border.
        float e = m_state[channel];
        for (int i = 0; i < m_frameSize; ++i) {
            const float a = std::fabs(samples[i]);
            const float c = a > e ? m_attackCoefficient : m_releaseCoefficient;
            // Moves e towards a and keeps the fraction c of the distance. With c = 0.5, e = 0 and
            // a steady a = 1 it goes 0.5, 0.75, 0.875.
            e = (e - a) * c + a;
            env[i] = e;
        }
        m_state[channel] = e;
    }

    void ProcessCompression(float *samples, AUDIO_CHANNEL channel)
    {
        const std::vector<float> &env = m_envelope[channel];
        for (int i = 0; i < m_frameSize; ++i) {
            if (env[i] < m_quiet) {
                // Below the threshold with a positive slope: 0 dB, as below.
                samples[i] = 1.0f * m_outputGain * samples[i];
                continue;
            }
            const float level = 20.0f * std::log10(env[i]);
            // With threshold -18 and slope 0.9, a level of -8 dB gives -10 * 0.9 = -9 dB. The 0
            // has to stay the first argument: at ratio 1 a silent envelope makes infinity * 0 =
            // NaN, and std::min then returns its first argument.
            float gainDb = std::min(0.0f, (m_threshold - level) * m_slope);
            if (std::isnan(gainDb))
                gainDb = 0.0f;
            samples[i] = gainFor(gainDb) * m_outputGain * samples[i];
        }
    }

private:
    int m_frameSize;
    int m_sampleRate;
    int m_ratio = 10;
    float m_threshold = -18.0f;
    int m_attackTime = 6;
    int m_releaseTime = 60;
    float m_attackCoefficient;
    float m_releaseCoefficient;
    float m_outputGain = 1.0f;
    std::vector<float> m_envelope[2];
    float m_state[2] = {0.0f, 0.0f};
    // Belongs to the default ratio 10, as the constructor's 6 ms and 60 ms belong to the default
    // times, so the object compresses before any setting is made.
    float m_slope = 0.9f;
    float m_quiet = 0.0f;  // envelopes below it get 0 dB (see belowThreshold)
};

// Settings and running state of the limiter. SetLimiterSetting has to succeed before the first
// block: until then outputGain is 0 and the output is silent.
struct LimiterData {
    float threshold = 0.0f;
    int releaseTime = 0;
    std::vector<float> envelope;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float outputGain = 0.0f;
    int sampleRate = 0;
    int channels = 0;
    float state = 0.0f;
    float slope = 0.0f;
    float quiet = 0.0f;  // envelopes below it get 0 dB (see belowThreshold)
};

// Limiter over interleaved frames. The channels share one envelope value per frame, the largest
// among them, and so one gain, which keeps the balance between left and right.
class CLimiterLib {
public:
    CLimiterLib(int sampleRate, int channels, int frameSize)
        : m_sampleRate(sampleRate)
        , m_channels(channels)
        , m_frames(frameSize)
    {
    }
    virtual ~CLimiterLib() = default;

    bool SetLimiterSetting(float threshold, int release)
    {
        // The cast turns a negative release into a huge unsigned number, so one comparison refuses
        // both ends and 1 to 1000 ms remain. A refused call changes nothing.
        if (threshold > 0.0f || threshold < -60.0f || release == 0 || static_cast<unsigned>(release) > 1000u)
            return false;
        m_data.threshold = threshold;
        m_data.releaseTime = release;
        // 1 us is far shorter than a sample at usual rates: at 48000 Hz the coefficient is about
        // 1e-9, so the envelope reaches a peak on the very sample that brings it.
        m_data.attackCoefficient = timeCoefficient(1e-6f, m_sampleRate);
        m_data.releaseCoefficient = timeCoefficient(static_cast<float>(release) / 1000.0f, m_sampleRate);
        m_data.outputGain = 1.0f;
        m_data.slope = 1.0f;
        m_data.quiet = belowThreshold(threshold);
        m_data.sampleRate = m_sampleRate;
        m_data.channels = m_channels;
        if (m_data.envelope.empty())
            ResizeEnvBuffer(m_data, m_frames);
        return true;
    }

    bool LimiterAudioProcessFloat(float *samples, int frames)
    {
        if (!samples)
            return false;
        m_frames = frames;
        if (frames < 1)
            return true;
        AnalyzeEnvlope(samples, frames);
        ProcessCompression(samples, frames);
        return true;
    }

    bool LimiterAudioProcess(short *samples, int frames)
    {
        if (!samples)
            return false;
        // Widened before multiplying so that large blocks do not overflow int. A negative frame
        // count becomes 0 samples.
        const size_t count = frames > 0 ? static_cast<size_t>(frames) * m_channels : 0;
        if (m_shortScratch.size() < count)
            m_shortScratch.resize(count);
        // The factor is 1/32768, so -32768 becomes -1.0 and the threshold refers to the same full
        // scale as in the float version.
        for (size_t i = 0; i < count; ++i)
            m_shortScratch[i] = static_cast<float>(samples[i] * 3.0517578125e-5);
        const bool done = LimiterAudioProcessFloat(m_shortScratch.data(), frames);
        for (size_t i = 0; i < count; ++i)
            samples[i] = detail::toShort(m_shortScratch[i]);
        return done;
    }

    void AnalyzeEnvlope(const float *samples, int frames)
    {
        if (m_data.envelope.size() < static_cast<size_t>(frames))
            ResizeEnvBuffer(m_data, frames);
        // The channels are merged with max below, so values left from the previous block would
        // hold the gain down.
        std::fill(m_data.envelope.begin(), m_data.envelope.begin() + frames, 0.0f);
        float last = m_data.state;
        for (int k = 0; k < m_channels; ++k) {
            // m_data.state is not written until the loop over the channels is done, so each
            // channel starts from the same carried value.
            float e = m_data.state;
            for (int i = 0; i < frames; ++i) {
                const float a = std::fabs(samples[static_cast<size_t>(i) * m_channels + k]);
                const float c = e < a ? m_data.attackCoefficient : m_data.releaseCoefficient;
                e = c * (e - a) + a;
                m_data.envelope[i] = std::max(m_data.envelope[i], e);
            }
            // After the last channel this is the maximum over all channels at the last frame,
            // which the next block continues from.
            last = m_data.envelope[frames - 1];
        }
        m_data.state = last;
    }

    void ProcessCompression(float *samples, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            if (m_data.envelope[i] < m_data.quiet) {
                // Below the threshold: 0 dB, as below.
                const float g = 1.0f * m_data.outputGain;
                for (int k = 0; k < m_channels; ++k)
                    samples[static_cast<size_t>(i) * m_channels + k] *= g;
                continue;
            }
            // The whole overshoot is removed: with threshold -6 and an envelope of 1.0 (0 dB) the
            // gain is -6 dB, a factor of about 0.5.
            const float gainDb = std::min(0.0f, m_data.threshold - 20.0f * std::log10(m_data.envelope[i]));
            const float g = gainFor(gainDb) * m_data.outputGain;
            for (int k = 0; k < m_channels; ++k)
                samples[static_cast<size_t>(i) * m_channels + k] *= g;
        }
    }

    static void ResizeEnvBuffer(LimiterData &data, int size) { data.envelope.assign(std::max(size, 0), 0.0f); }

private:
    int m_sampleRate;
    int m_channels;
    int m_frames;
    LimiterData m_data;
    std::vector<float> m_shortScratch;
};

} // namespace sonicfx

using sonicfx::CAudioCompressorLib;
using sonicfx::CLimiterLib;

extern "C" {

// A rate of at least 1 keeps the divisor in timeCoefficient positive. Null reports refused
// arguments, and also a failed allocation of the object itself.
void *CreateAudioCompressor(int sampleRate, int frameSize)
{
    if (sampleRate < 1 || frameSize < 0)
        return nullptr;
    return new (std::nothrow) CAudioCompressorLib(sampleRate, frameSize);
}

void DisposeAudioCompressor(void *handle)
{
    delete static_cast<CAudioCompressorLib *>(handle);
}

// Results are bools widened to int: 1 for done, 0 for a null handle.
int SetAudioCompressorSetting(void *handle, int ratio, float threshold, int attackTime, int releaseTime,
                              float outputGain)
{
    if (!handle)
        return 0;
    return static_cast<CAudioCompressorLib *>(handle)->SetAudioCompressorSetting(ratio, threshold, attackTime,
                                                                                 releaseTime, outputGain);
}

// samples must hold at least the frame size given at creation or in the last update, for one
// channel and not interleaved.
int AudioCompressorAudioProcessFloat(void *handle, float *samples, AUDIO_CHANNEL channel)
{
    if (!handle || !samples)
        return 0;
    return static_cast<CAudioCompressorLib *>(handle)->AudioCompressorAudioProcessFloat(samples, channel);
}

int UpdateAudioCompressorFrameSize(void *handle, int frameSize)
{
    if (!handle)
        return 0;
    return static_cast<CAudioCompressorLib *>(handle)->UpdateAudioCompressorFrameSize(frameSize);
}

void *CreateLimiter(int sampleRate, int channels, int frameSize)
{
    if (sampleRate < 1 || channels < 1 || frameSize < 0)
        return nullptr;
    return new (std::nothrow) CLimiterLib(sampleRate, channels, frameSize);
}

void DisposeLimtier(void *handle)
{
    delete static_cast<CLimiterLib *>(handle);
}

// The threshold arrives in whole dB. 0 is returned for a null handle or a value out of range, and
// the previous settings then stay in force.
int SetLimiterSetting(void *handle, int threshold, int releaseTime)
{
    if (!handle)
        return 0;
    return static_cast<CLimiterLib *>(handle)->SetLimiterSetting(static_cast<float>(threshold), releaseTime);
}

int LimiterAudioProcessFloat(void *handle, float *samples, int frames)
{
    if (!handle || !samples)
        return 0;
    return static_cast<CLimiterLib *>(handle)->LimiterAudioProcessFloat(samples, frames);
}

// Works in place on frames * channels samples, with the channel count fixed at creation.
int LimiterAudioProcess(void *handle, int16_t *samples, int frames)
{
    if (!handle || !samples)
        return 0;
    return static_cast<CLimiterLib *>(handle)->LimiterAudioProcess(samples, frames);
}

} // extern "C"
