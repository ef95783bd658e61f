/*
 * Shapes a carrier with the changing spectrum of a voice and writes the result over the voice. The
 * setters store a parameter and call design(), which derives the gains and filter coefficients
 * that process() works from. Coefficients and running states share m_f, one row per band: columns
 * 0 to 2 and 12 are coefficients, 3 to 11 states. design() writes only the coefficients, so a
 * setter leaves the running states alone. Row 0 is no filter band: it serves a direct
 * high-frequency path.
 */
#include "sonicfx/Vocoder.h"

#include <algorithm>
#include <cmath>

namespace sonicfx {

namespace {

// Highest band first. Band i uses entry i - 1 because row 0 has no filter, hence 7 and 15 entries
// for 8 and 16 bands.
const float kEightBands[] = {3000, 2200, 1500, 1080, 700, 390, 190};
const float kSixteenBands[] = {5000, 4000, 3250, 2750, 2300, 2000, 1750, 1500,
                               1250, 1000, 750,  540,  350,  195,  95};

} // namespace

Vocoder::Vocoder(int32_t sampleRate)
    : m_sampleRate(sampleRate)
{
    design();
}

void Vocoder::redesign(float &parameter, float value)
{
    parameter = value;
    design();
}

void Vocoder::setOutputDB(float dB)
{
    // Maps -20 to 20 dB onto 0 to 1, so 0 dB is stored as 0.5; getOutputDB() is the inverse.
    redesign(m_p1, (dB + 20.0f) / 40.0f);
}

float Vocoder::getOutputDB() const
{
    return m_p1 * 40.0f - 20.0f;
}

void Vocoder::setHighFrequencyLevel(float v)
{
    redesign(m_p2, v);
}

void Vocoder::setHighBandLevel(float v)
{
    redesign(m_p3, v);
}

void Vocoder::setTrackingSpeed(float v)
{
    redesign(m_p4, v);
}

void Vocoder::setSharpness(float v)
{
    redesign(m_p5, v);
}

void Vocoder::setMidFrequency(float v)
{
    redesign(m_p6, v);
}

void Vocoder::setBandCount(int count)
{
    // Only a count of exactly 8 selects the short table. Any other count takes the first entries
    // of the long one: 4 bands use 5000, 4000 and 3250.
    m_bands = std::clamp(count, 0, kMaxBands);
    design();
}

void Vocoder::design()
{
    // Sharper resonators peak higher, so m_p5 lowers the gain: with m_p1 at 0.5 it falls from 0.1
    // at m_p5 = 0 to 0.0001 at m_p5 = 1.
    m_gain = std::pow(10.0f, 2.0f * m_p1 - 3.0f * m_p5 - 2.0f);
    const float base = std::pow(10.0f, 2.0f * m_p1 + 0.5f);
    // Cubing gives fine control near zero and keeps the sign, so a negative level inverts its
    // path.
    m_thru = m_p2 * m_p2 * m_p2 * base;
    m_high = m_p3 * m_p3 * m_p3 * base;

    const float *table = m_bands == 8 ? kEightBands : kSixteenBands;
    const int tableSize = m_bands == 8 ? 7 : 15;

    // A follower coefficient of 0 freezes each envelope at its present value.
    if (m_p4 < 0.05f) {
        for (int i = 0; i < kMaxBands; ++i)
            m_f[i][12] = 0.0f;
    } else {
        // A larger m_p4 means slower followers: 0.5 gives about 0.0009.
        const float s0 = std::pow(10.0f, -1.7f - 2.7f * m_p4);
        for (int i = 1; i < m_bands; ++i) {
            // Later bands lie lower and follow more slowly: with 16 bands this runs from about
            // 0.0236 down to 0.0044, and s0 caps it.
            const float speed = static_cast<float>(0.025 - i * (0.022 / m_bands));
            m_f[i][12] = std::min(speed, s0);
        }
        m_f[0][12] = s0 / 2.0f;
    }

    // Pole radius: 0.9 at m_p5 = 0, about 0.994 at 1. Nearer to 1 means a narrower band.
    const double r = 1.0 - std::pow(10.0, -1.0 - 1.2 * m_p5);
    // The factor is 0.5 at m_p6 = 0 and 4 at 1. process() steps the filters on every second
    // sample, so a factor of 2 puts the bands at the table's values in Hz.
    const float shift = std::pow(2.0f, 3.0f * m_p6 - 1.0f);
    const double omega = 6.2831853 / m_sampleRate;
    // The second condition keeps the table lookup in bounds for any band count.
    for (int i = 1; i < m_bands && i <= tableSize; ++i) {
        const double f = static_cast<double>(table[i - 1]) * shift;
        // A two-pole resonator does not peak exactly at its pole angle; this solves for the angle
        // that puts the peak at f. The second stage is tuned 4 percent lower, which widens the
        // combined peak.
        const double theta1 = std::acos(2.0 * r * std::cos(omega * f) / (1.0 + r * r));
        const double theta2 = std::acos(2.0 * r * std::cos(omega * 0.96 * f) / (1.0 + r * r));
        m_f[i][0] = static_cast<float>(2.0 * r * std::cos(theta1));
        m_f[i][1] = static_cast<float>(-r * r);
        m_f[i][2] = static_cast<float>(2.0 * r * std::cos(theta2));
    }
}

void Vocoder::clearBuffer()
{
    // Clears the active rows, and row 0 even with no bands. Unlike reset(), it leaves m_phase
    // alone.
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

namespace {

// Four bands side by side (GCC and Clang vector extension: SSE2 on x86-64, NEON on ARM,
// plain scalar code where a target has no vectors). Each lane does exactly the float
// arithmetic the band does alone.
typedef float Four __attribute__((vector_size(16)));
typedef int32_t FourBits __attribute__((vector_size(16)));

// kMaxBands has to be a multiple of 4, or the last rows would have no lane.
constexpr int kGroups = Vocoder::kMaxBands / 4;

// The filter bank with band i in lane i % 4 of group i / 4 (lane 0 of group 0, band 0's place,
// is not used): coefficients c0 to c2 and c12, states s3 to s11, as in m_f[i][0 .. 12].
struct Bank {
    Four c0[kGroups], c1[kGroups], c2[kGroups], c12[kGroups];
    Four s3[kGroups], s4[kGroups], s5[kGroups], s6[kGroups], s7[kGroups], s8[kGroups], s9[kGroups], s10[kGroups],
        s11[kGroups];
};

} // namespace

void Vocoder::process(float *voice, const float *carrier, long count)
{
    if (!voice || !carrier || count < 1)
        return;
    float(&f)[kMaxBands][13] = m_f;
    const int bands = std::min<int>(m_bands, kMaxBands);
    // Rounds up: 5 bands need 2 groups. With one band or none only the direct path sounds.
    const int groups = bands > 1 ? (bands + 3) / 4 : 0;
    Bank bank;
    Four *const lanes[13] = {bank.c0, bank.c1, bank.c2, bank.s3, bank.s4, bank.s5,  bank.s6,
                             bank.s7, bank.s8, bank.s9, bank.s10, bank.s11, bank.c12};
    // Unused lanes are calculated too, so they must start from zeros rather than indeterminate
    // values.
    for (int k = 0; k < 13; ++k)
        for (int g = 0; g < kGroups; ++g)
            lanes[k][g] = Four{};
    for (int i = 1; i < bands; ++i)
        for (int k = 0; k < 13; ++k)
            lanes[k][i / 4][i % 4] = f[i][k];
    // Clears the sign bit, giving the absolute value of four floats at once.
    const FourBits magnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};

    float out = 0.0f;
    for (long n = 0; n < count; ++n) {
        const float v = voice[n];
        const float c = carrier[n];
        // The difference from the previous sample acts as a high-pass.
        const float a = v - f[0][7];
        f[0][7] = v;

        // Moves the envelope a fraction of the way to the new level: from 0.2 towards 0.6 at 0.01
        // gives 0.204.
        f[0][11] -= (f[0][11] - std::fabs(a)) * f[0][12];
        const float o = f[0][11] * (m_thru * a + m_high * (c - f[0][3]));
        f[0][3] = c;

        // The bank runs on alternate samples and m_bankOutput is held in between. m_phase outlives
        // the call, so blocks of odd length keep the alternation.
        m_phase ^= 1;
        if (m_phase) {
            const float aa = a + f[0][9] - 2.0f * f[0][8];
            f[0][9] = f[0][8];
            f[0][8] = a;
            const float bb = c + f[0][5] - 2.0f * f[0][4];
            f[0][5] = f[0][4];
            f[0][4] = c;
            Four product[kGroups];
            for (int g = 0; g < groups; ++g) {
                // Two resonators in series filter the carrier, then the same coefficients filter
                // the voice, so each envelope measures the band it scales. The older state must be
                // saved before the newer one is overwritten.
                Four t = bank.c0[g] * bank.s3[g] + bank.c1[g] * bank.s4[g] + bb;
                bank.s4[g] = bank.s3[g];
                bank.s3[g] = t;
                t += bank.c2[g] * bank.s5[g] + bank.c1[g] * bank.s6[g];
                bank.s6[g] = bank.s5[g];
                bank.s5[g] = t;
                Four u = bank.c0[g] * bank.s7[g] + bank.c1[g] * bank.s8[g] + aa;
                bank.s8[g] = bank.s7[g];
                bank.s7[g] = u;
                u += bank.c2[g] * bank.s9[g] + bank.c1[g] * bank.s10[g];
                bank.s10[g] = bank.s9[g];
                bank.s9[g] = u;
                const Four magnitudeOfU = reinterpret_cast<Four>(reinterpret_cast<FourBits>(u) & magnitude);
                bank.s11[g] -= (bank.s11[g] - magnitudeOfU) * bank.c12[g];
                product[g] = bank.s5[g] * bank.s11[g];
            }
            // Summed band after band, as one band at a time would.
            float sum = 0.0f;
            for (int i = 1; i < bands; ++i)
                sum += product[i / 4][i % 4];
            m_bankOutput = sum;
        }
        out = o + m_gain * m_bankOutput;
        voice[n] = out;
    }
    // Only states go back; the coefficients in m_f are still those of design().
    for (int i = 1; i < bands; ++i)
        for (int k = 3; k <= 11; ++k)
            f[i][k] = lanes[k][i / 4][i % 4];

    // Values near zero are flushed so that the recursive states stay out of denormals.
    if (std::fabs(f[0][11]) < 1e-10f)
        f[0][11] = 0.0f;
    for (int i = 1; i < bands; ++i)
        if (std::fabs(f[i][3]) < 1e-10f || std::fabs(f[i][7]) < 1e-10f)
            for (int k = 3; k <= 11; ++k)
                f[i][k] = 0.0f;
    // Tests the last sample only. NaN fails every comparison, hence isfinite(); without a reset a
    // NaN would circulate in the recursive states for good.
    if (std::fabs(out) > 10.0f || !std::isfinite(out))
        reset();
}

} // namespace sonicfx
