// Noise gate: opens above the open threshold with an attack ramp, closes when the mean level
// of the last 100 frames falls below the close threshold, then holds and releases.
#include "sonicfx/NoiseGate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace sonicfx {

namespace {

enum Result : int {
    kDone = 0,
    kNullHandle = 1,
    kNullSamples = 2,
    kBadRate = 3,
    kBadChannels = 4,
    kNegativeTime = 5,
    kNoVad = 10,
};

constexpr int kHistory = 100;
constexpr int kMeanLow = -97;
constexpr int kMeanHigh = 0;

} // namespace

class CNoiseGateLib {
public:
    CNoiseGateLib(int sampleRate, int channels)
    {
        if (sampleRate >= 1 && (channels == 1 || channels == 2)) {
            m_sampleRate = sampleRate;
            m_channels = channels;
        }
    }
    virtual ~CNoiseGateLib() = default;

    virtual int SetAudioInfo(int sampleRate, int channels)
    {
        if (sampleRate < 1)
            return kBadRate;
        if (channels != 1 && channels != 2)
            return kBadChannels;
        m_sampleRate = sampleRate;
        m_channels = channels;
        return kDone;
    }

    virtual int TransferAudioData(float *samples, int frames);
    virtual int TransferAudioDataShort(int16_t *samples, int frames);

    virtual int SetNoisetGateFilterData(NoiseGateFilterSetting setting)
    {
        if (setting.attackTime < 0 || setting.holdTime < 0 || setting.releaseTime < 0)
            return kNegativeTime;
        m_setting = setting;
        CalculateNoiseGateParameters(m_setting, m_sampleRate, m_channels);
        return kDone;
    }

    virtual int UseNoiseGateFilter(int which, bool on)
    {
        if (which == 0) {
            m_enabled = on;
            if (on)
                CalculateNoiseGateParameters(m_setting, m_sampleRate, m_channels);
        } else if (which == 1) {
            UseVADFunction(on);
        }
        return kDone;
    }

    virtual int UseVADFunction(bool) { return kNoVad; }
    virtual int SetVADMode(int) { return kNoVad; }

    void CalculateNoiseGateParameters(const NoiseGateFilterSetting &s, int sampleRate, int channels)
    {
        const float rate = static_cast<float>(sampleRate);
        m_openThreshold = static_cast<float>(s.openThreshold);
        m_closeThreshold = static_cast<float>(s.closeThreshold);
        m_samplePeriod = 1.0f / rate;
        m_attackStep = s.attackTime == 0 ? 1.0f : 1.0f / ((static_cast<float>(s.attackTime) / 1000.0f) * rate);
        m_releaseStep = s.releaseTime == 0 ? 1.0f : 1.0f / ((static_cast<float>(s.releaseTime) / 1000.0f) * rate);
        m_holdTime = static_cast<float>(s.holdTime) / 1000.0f;
        m_activeChannels = channels;
    }

    static int16_t FloatToS16_C(float x) { return static_cast<int16_t>(x * 32767.0f); }
    static float S16_CToFloat(int16_t s) { return std::clamp(static_cast<float>(s / 32767.0), -1.0f, 1.0f); }

private:
    void appendLevel(int level)
    {
        // Levels are whole numbers, so a running sum over the entries from -97 to 0 equals
        // the truncated sum taken entry by entry.
        if (m_historySize == kHistory) {
            const int oldest = m_history[m_historyHead];
            if (oldest >= kMeanLow && oldest <= kMeanHigh) {
                m_sum -= oldest;
                --m_counted;
            }
            m_historyHead = (m_historyHead + 1) % kHistory;
            --m_historySize;
        }
        m_history[(m_historyHead + m_historySize) % kHistory] = level;
        ++m_historySize;
        if (level >= kMeanLow && level <= kMeanHigh) {
            m_sum += level;
            ++m_counted;
        }
        // No entry counted (digital silence only): 0 / 0, not a number, closes nothing.
        m_meanLevel = m_counted ? static_cast<float>(m_sum) / static_cast<float>(m_counted) : NAN;
    }

    NoiseGateFilterSetting m_setting;
    float m_openThreshold = 0.0f;
    float m_closeThreshold = 0.0f;
    float m_samplePeriod = 0.0f;
    float m_attackStep = 0.0f;
    float m_releaseStep = 0.0f;
    float m_holdTime = 0.0f;
    bool m_open = false;
    int m_activeChannels = 0;
    float m_gain = 0.0f;
    float m_meanLevel = 0.0f;
    int m_history[kHistory] = {};
    int m_historyHead = 0;
    int m_historySize = 0;
    long long m_sum = 0;
    int m_counted = 0;
    float m_holdTimer = 0.0f;
    bool m_enabled = false;
    int m_sampleRate = 48000;
    int m_channels = 2;
    std::vector<float> m_shortScratch;
};

namespace {

// The whole-decibel level of a peak, static_cast<int>(20.0f * std::log10(peak)), mostly without
// the logarithm. Between the boundaries 10^(j / 20) and 10^((j + 1) / 20), kept away from both by
// a relative margin of 1e-4 (0.00087 dB, some twenty times the rounding of a float log10 times
// 20 down to -200 dB), the level is j above 0 dB and j + 1 below (the cast cuts toward zero).
// Peaks in a margin, above 1 or below -200 dB (and infinite ones) take the logarithm.
class LevelTable {
public:
    LevelTable()
    {
        // Entry 0 and the last are guards that no peak fits.
        m_lower[0] = 0.0f;
        m_upper[0] = -1.0f;
        m_lower[kSteps + 1] = INFINITY;
        m_upper[kSteps + 1] = -1.0f;
        for (int j = 1; j <= kSteps; ++j) {
            const int dB = kLowest + j - 1;
            m_lower[j] = static_cast<float>(std::pow(10.0, dB / 20.0) * (1.0 + kMargin));
            m_upper[j] = static_cast<float>(std::pow(10.0, (dB + 1) / 20.0) * (1.0 - kMargin));
        }
    }

    int levelOf(float peak) const
    {
        // 20 log10(2) dB per octave: a first guess from the exponent and the mantissa taken as
        // linear (within 0.6 dB), then the step among the guess and its neighbours that holds
        // the peak, chosen without branches (the peaks of noise make them unpredictable).
        uint32_t bits;
        std::memcpy(&bits, &peak, sizeof bits);
        const int exponent = static_cast<int>(bits >> 23) - 127;
        const uint32_t mantissaBits = (bits & 0x007fffffu) | 0x3f800000u;  // 1 <= mantissa < 2
        float mantissa;
        std::memcpy(&mantissa, &mantissaBits, sizeof mantissa);
        const float guess = 6.0206f * (static_cast<float>(exponent) + (mantissa - 1.0f)) - (kLowest - 1);
        const int near = guess < 1.0f ? 1 : (guess > kSteps ? kSteps : static_cast<int>(guess));
        const int j = near - 1 + (peak >= m_lower[near]) + (peak >= m_lower[near + 1]);
        if (peak >= m_lower[j] && peak <= m_upper[j]) {
            const int dB = kLowest + j - 1;
            return dB >= 0 ? dB : dB + 1;
        }
        return static_cast<int>(20.0f * std::log10(peak));
    }

private:
    static constexpr int kLowest = -200;
    static constexpr int kSteps = 200;  // -200 .. 0 dB
    static constexpr double kMargin = 1e-4;
    float m_lower[kSteps + 2];
    float m_upper[kSteps + 2];
};

int levelOf(float peak)
{
    static const LevelTable table;
    return table.levelOf(peak);
}

} // namespace

int CNoiseGateLib::TransferAudioData(float *samples, int frames)
{
    if (!samples)
        return kNullSamples;
    if (!m_enabled || static_cast<long long>(frames) * m_activeChannels < 1)
        return kDone;
    const int open = static_cast<int>(m_openThreshold);
    const int close = static_cast<int>(m_closeThreshold);
    const float closeReference = open == close ? static_cast<float>(0.9 * m_openThreshold) : m_closeThreshold;
    const int n = m_activeChannels;
    for (int f = 0; f < frames; ++f) {
        float *frame = samples + static_cast<long long>(f) * n;
        float peak = 0.0f;
        for (int c = 0; c < n; ++c)
            peak = std::max(peak, std::fabs(frame[c]));
        const int level = peak == 0.0f ? INT_MIN : levelOf(peak);

        if (level > open && !m_open)
            m_open = true;
        if (m_open && m_meanLevel < closeReference) {
            m_open = false;
            m_holdTimer = 0.0f;
        }
        appendLevel(level);

        if (m_open) {
            m_gain = std::min(m_gain + m_attackStep, 1.0f);
        } else {
            m_holdTimer += m_samplePeriod;
            if (m_holdTimer > m_holdTime)
                m_gain = std::max(m_gain - m_releaseStep, 0.0f);
        }
        for (int c = 0; c < n; ++c)
            frame[c] *= m_gain;
    }
    return kDone;
}

int CNoiseGateLib::TransferAudioDataShort(int16_t *samples, int frames)
{
    if (!m_enabled)
        return kDone;
    if (!samples)
        return kNullSamples;
    const long long count = static_cast<long long>(frames) * m_activeChannels;
    if (count < 1)
        return kDone;
    if (m_shortScratch.size() < static_cast<size_t>(count))
        m_shortScratch.resize(count);
    for (long long i = 0; i < count; ++i)
        m_shortScratch[i] = S16_CToFloat(samples[i]);
    TransferAudioData(m_shortScratch.data(), frames);
    for (long long i = 0; i < count; ++i)
        samples[i] = FloatToS16_C(m_shortScratch[i]);
    return kDone;
}

} // namespace sonicfx

using sonicfx::CNoiseGateLib;

extern "C" {

void *CreateInstance(int, int sampleRate, int channels)
{
    return new (std::nothrow) CNoiseGateLib(sampleRate, channels);
}

void DisposeInstance(void *handle)
{
    delete static_cast<CNoiseGateLib *>(handle);
}

int SetAudioInfo(void *handle, int sampleRate, int channels)
{
    return handle ? static_cast<CNoiseGateLib *>(handle)->SetAudioInfo(sampleRate, channels) : 1;
}

int SetNoisetGateFilterData(void *handle, NoiseGateFilterSetting setting)
{
    return handle ? static_cast<CNoiseGateLib *>(handle)->SetNoisetGateFilterData(setting) : 1;
}

int UseNoiseGateFilter(void *handle, int which, bool on)
{
    return handle ? static_cast<CNoiseGateLib *>(handle)->UseNoiseGateFilter(which, on) : 1;
}

int TransferAudioData(void *handle, float *samples, int frames)
{
    return handle ? static_cast<CNoiseGateLib *>(handle)->TransferAudioData(samples, frames) : 1;
}

int TransferAudioDataShort(void *handle, int16_t *samples, int frames)
{
    return handle ? static_cast<CNoiseGateLib *>(handle)->TransferAudioDataShort(samples, frames) : 1;
}

int SetVADMode(void *handle, int mode)
{
    return handle ? static_cast<CNoiseGateLib *>(handle)->SetVADMode(mode) : 1;
}

} // extern "C"
