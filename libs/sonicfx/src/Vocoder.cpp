#include "sonicfx/Vocoder.h"

#include <algorithm>
#include <cmath>

namespace sonicfx {

namespace {

const float kEightBands[] = {3000, 2200, 1500, 1080, 700, 390, 190};
const float kSixteenBands[] = {5000, 4000, 3250, 2750, 2300, 2000, 1750, 1500,
                               1250, 1000, 750,  540,  350,  195,  95};

} // namespace

Vocoder::Vocoder(int32_t sampleRate)
    : m_sampleRate(sampleRate)
{
    design();
}

void Vocoder::setOutputDB(float dB)
{
    m_p1 = (dB + 20.0f) / 40.0f;
    design();
}

float Vocoder::getOutputDB() const
{
    return m_p1 * 40.0f - 20.0f;
}

void Vocoder::setHighFrequencyLevel(float v)
{
    m_p2 = v;
    design();
}

void Vocoder::setHighBandLevel(float v)
{
    m_p3 = v;
    design();
}

void Vocoder::setTrackingSpeed(float v)
{
    m_p4 = v;
    design();
}

void Vocoder::setSharpness(float v)
{
    m_p5 = v;
    design();
}

void Vocoder::setMidFrequency(float v)
{
    m_p6 = v;
    design();
}

void Vocoder::setBandCount(int count)
{
    m_bands = std::clamp(count, 0, kMaxBands);
    design();
}

void Vocoder::design()
{
    m_gain = std::pow(10.0f, 2.0f * m_p1 - 3.0f * m_p5 - 2.0f);
    const float base = std::pow(10.0f, 2.0f * m_p1 + 0.5f);
    m_thru = m_p2 * m_p2 * m_p2 * base;
    m_high = m_p3 * m_p3 * m_p3 * base;

    const float *table = m_bands == 8 ? kEightBands : kSixteenBands;
    const int tableSize = m_bands == 8 ? 7 : 15;

    if (m_p4 < 0.05f) {
        for (int i = 0; i < kMaxBands; ++i)
            m_f[i][12] = 0.0f;
    } else {
        const float s0 = std::pow(10.0f, -1.7f - 2.7f * m_p4);
        for (int i = 1; i < m_bands; ++i) {
            const float speed = static_cast<float>(0.025 - i * (0.022 / m_bands));
            m_f[i][12] = std::min(speed, s0);
        }
        m_f[0][12] = s0 / 2.0f;
    }

    const double r = 1.0 - std::pow(10.0, -1.0 - 1.2 * m_p5);
    const float shift = std::pow(2.0f, 3.0f * m_p6 - 1.0f);
    const double omega = 6.2831853 / m_sampleRate;
    for (int i = 1; i < m_bands && i <= tableSize; ++i) {
        const double f = static_cast<double>(table[i - 1]) * shift;
        const double theta1 = std::acos(2.0 * r * std::cos(omega * f) / (1.0 + r * r));
        const double theta2 = std::acos(2.0 * r * std::cos(omega * 0.96 * f) / (1.0 + r * r));
        m_f[i][0] = static_cast<float>(2.0 * r * std::cos(theta1));
        m_f[i][1] = static_cast<float>(-r * r);
        m_f[i][2] = static_cast<float>(2.0 * r * std::cos(theta2));
    }
}

void Vocoder::clearBuffer()
{
    for (int i = 0; i < std::max(m_bands, 1); ++i)
        for (int k = 3; k <= 11; ++k)
            m_f[i][k] = 0.0f;
    m_bankOutput = 0.0f;
}

void Vocoder::reset()
{
    for (int i = 0; i < kMaxBands; ++i)
        for (int k = 3; k <= 11; ++k)
            m_f[i][k] = 0.0f;
    m_bankOutput = 0.0f;
    m_phase = 0;
}

void Vocoder::process(float *voice, const float *carrier, long count)
{
    if (!voice || !carrier || count < 1)
        return;
    float(&f)[kMaxBands][13] = m_f;
    const int bands = std::min<int>(m_bands, kMaxBands);
    float out = 0.0f;
    for (long n = 0; n < count; ++n) {
        const float v = voice[n];
        const float c = carrier[n];
        const float a = v - f[0][7];
        f[0][7] = v;

        f[0][11] -= (f[0][11] - std::fabs(a)) * f[0][12];
        const float o = f[0][11] * (m_thru * a + m_high * (c - f[0][3]));
        f[0][3] = c;

        m_phase ^= 1;
        if (m_phase) {
            const float aa = a + f[0][9] - 2.0f * f[0][8];
            f[0][9] = f[0][8];
            f[0][8] = a;
            const float bb = c + f[0][5] - 2.0f * f[0][4];
            f[0][5] = f[0][4];
            f[0][4] = c;
            float sum = 0.0f;
            for (int i = 1; i < bands; ++i) {
                float *b = f[i];
                float t = b[0] * b[3] + b[1] * b[4] + bb;
                b[4] = b[3];
                b[3] = t;
                t += b[2] * b[5] + b[1] * b[6];
                b[6] = b[5];
                b[5] = t;
                float u = b[0] * b[7] + b[1] * b[8] + aa;
                b[8] = b[7];
                b[7] = u;
                u += b[2] * b[9] + b[1] * b[10];
                b[10] = b[9];
                b[9] = u;
                b[11] -= (b[11] - std::fabs(u)) * b[12];
                sum += b[5] * b[11];
            }
            m_bankOutput = sum;
        }
        out = o + m_gain * m_bankOutput;
        voice[n] = out;
    }

    // Values near zero are flushed so that the recursive states stay out of denormals.
    if (std::fabs(f[0][11]) < 1e-10f)
        f[0][11] = 0.0f;
    for (int i = 1; i < bands; ++i)
        if (std::fabs(f[i][3]) < 1e-10f || std::fabs(f[i][7]) < 1e-10f)
            for (int k = 3; k <= 11; ++k)
                f[i][k] = 0.0f;
    if (std::fabs(out) > 10.0f || !std::isfinite(out))
        reset();
}

} // namespace sonicfx
