/*
 * Splits a mono sample stream into a low, a middle and a top band, turns the top band down when
 * its envelope passes a threshold, and adds the bands up again. The setters keep a setting
 * normalised to 0..1 beside the gain or coefficient derived from it; process reads only the
 * derived values. Filter and envelope states persist between calls, so each audio channel needs
 * its own object.
 */
#include "voxdsp/Deesser.h"

#include <cmath>

namespace voxdsp {

namespace {

// A larger value gives a smaller coefficient: at 48000 Hz, 3 gives exp(-0.0625), about 0.94, and
// 200 gives about 0.016.
float timeCoefficient(int value, int sampleRate)
{
    return std::exp(-1000.0f * static_cast<float>(value) / static_cast<float>(sampleRate));
}

// Inverse of timeCoefficient. The cast cuts toward zero, so rounding can bring a value back one
// lower than it was set.
int timeValue(float coefficient, int sampleRate)
{
    return static_cast<int>(static_cast<float>(sampleRate) * std::log(coefficient) / -1000.0f);
}

} // namespace

Deesser::Deesser(int sampleRate)
    : m_sampleRate(sampleRate)
    , m_attack(timeCoefficient(200, sampleRate))
    , m_release(timeCoefficient(3, sampleRate))
    , m_thresholdGain(std::pow(10.0f, 3.0f * m_threshold - 3.0f))
    , m_filter(0.94f * m_frequency * m_frequency + 0.05f)
    , m_enhanceGain(std::pow(10.0f, 2.0f * m_enhance - 1.0f))
{
}

void Deesser::setThreshold(int dB)
{
    // -60..0 dB becomes 0..1, and the gain works out as 10^(dB/20): -60 gives 0.001, 0 gives 1.
    m_threshold = (static_cast<float>(dB) + 60.0f) / 60.0f;
    m_thresholdGain = std::pow(10.0f, 3.0f * m_threshold - 3.0f);
}

void Deesser::setFrequency(int hz)
{
    // 1000..12000 Hz becomes 0..1 and a filter coefficient of 0.05..0.99; nothing is clamped here.
    m_frequency = (static_cast<float>(hz) - 1000.0f) / 11000.0f;
    m_filter = 0.94f * m_frequency * m_frequency + 0.05f;
}

void Deesser::setEnhanceVocal(int dB)
{
    m_enhance = (static_cast<float>(dB) + 20.0f) / 40.0f;
    m_enhanceGain = std::pow(10.0f, 2.0f * m_enhance - 1.0f);
}

void Deesser::setAttackTime(int value)
{
    m_attack = timeCoefficient(value, m_sampleRate);
}

void Deesser::setReleaseTime(int value)
{
    m_release = timeCoefficient(value, m_sampleRate);
}

void Deesser::getThreshold(int &dB) const
{
    dB = static_cast<int>(m_threshold * 60.0f - 60.0f);
}

void Deesser::getFrequency(int &hz) const
{
    hz = static_cast<int>(m_frequency * 11000.0f + 1000.0f);
}

void Deesser::getEnhanceVocal(int &dB) const
{
    dB = static_cast<int>(m_enhance * 40.0f - 20.0f);
}

void Deesser::getAttackTime(int &value) const
{
    value = timeValue(m_attack, m_sampleRate);
}

void Deesser::getReleaseTime(int &value) const
{
    value = timeValue(m_release, m_sampleRate);
}

void Deesser::process(float &sample)
{
    const float x = sample;
    const float c = m_filter;
    m_low = x * c + m_low * (1.0f - c);
    const float high = x - m_low;
    m_band = c * high + (1.0f - c) * m_band;
    // With an enhance gain of 1 and no reduction, the three bands add up to the input again.
    float top = (high - m_band) * m_enhanceGain;
    if (top > m_envelope)
        m_envelope = (top - m_envelope) * m_attack + m_envelope;
    else
        m_envelope = m_envelope * m_release;
    // The threshold gain is positive, so the divisor is too. An envelope of 0.2 against 0.1 halves
    // the top band.
    if (m_envelope > m_thresholdGain)
        top = top * (m_thresholdGain / m_envelope);
    sample = (m_low + m_band) + top;
    // Keeps the recursive states out of denormal numbers.
    if (std::fabs(static_cast<double>(m_low)) < 1e-10) {
        m_low = 0.0f;
        m_band = 0.0f;
    }
    if (std::fabs(static_cast<double>(m_envelope)) < 1e-10)
        m_envelope = 0.0f;
}

// Works in place, and splitting a signal into blocks of other sizes gives the same output.
void Deesser::process(float *samples, long count)
{
    if (!samples)
        return;
    for (long i = 0; i < count; ++i)
        process(samples[i]);
}

} // namespace voxdsp
