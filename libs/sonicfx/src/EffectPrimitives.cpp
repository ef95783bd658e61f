/*
 * Runs the sample arithmetic of a reverb, an echo, an auto-pan and an amplifier, each in place on
 * a block. The reverb feeds its input to parallel comb filters, sums them and sends the sum
 * through allpass filters in series. Delay lines, positions and phase persist between calls, so an
 * object should follow one continuous signal. The reverb needs its sample rate before it has delay
 * lines, while the echo allocates its own at construction and again on each change of rate or
 * delay. Nothing here locks, so callers must keep setters and processing apart.
 */
#include "sonicfx/EffectPrimitives.h"

#include <algorithm>
#include <cmath>

namespace sonicfx {

namespace {

// A filter's delay line is sized once, by the first call; later calls keep it.
void sizeDelayLine(float *&buffer, int32_t &length, int size, float fill)
{
    if (buffer)
        return;
    // At least one element, so that reading at index 0 and wrapping stay valid when a low rate
    // scales a length down to 0.
    length = std::max(size, 1);
    buffer = new float[length];
    std::fill(buffer, buffer + length, fill);
}

} // namespace

// ---- reverb network ----

CombFilter::~CombFilter()
{
    delete[] m_buffer;
}

void CombFilter::setBufferSize(int size, float fill)
{
    sizeDelayLine(m_buffer, m_size, size, fill);
}

// The two weights add up to 1, so the lowpass in the feedback loop leaves steady levels alone. A
// larger damp makes high frequencies die away sooner; 0 switches the lowpass off.
void CombFilter::setDamp(float damp)
{
    m_damp1 = damp;
    m_damp2 = 1.0f - damp;
}

void CombFilter::process(float input, float &accumulator)
{
    // Read before the slot is overwritten, which makes the delay exactly m_size samples.
    const float out = m_buffer[m_index];
    m_store = out * m_damp2 + m_store * m_damp1;
    m_buffer[m_index] = input + m_store * m_feedback;
    if (++m_index >= m_size)
        m_index = 0;
    accumulator += out;
}

void CombFilter::processBlock(const float *input, float *accumulator, int count)
{
    // Local copies spare reloading the members after each write through a float pointer, which
    // could alias them. The arithmetic must stay that of process.
    const float damp1 = m_damp1, damp2 = m_damp2, feedback = m_feedback;
    float store = m_store;
    int32_t index = m_index;
    for (int n = 0; n < count; ++n) {
        const float out = m_buffer[index];
        store = out * damp2 + store * damp1;
        m_buffer[index] = input[n] + store * feedback;
        if (++index >= m_size)
            index = 0;
        accumulator[n] += out;
    }
    m_store = store;
    m_index = index;
}

// combs must point to kGroup consecutive filters whose delay lines have been sized.
void CombFilter::processGroup(CombFilter *combs, const float *input, float *accumulator, int count)
{
    // The combs' feedback loops run side by side; their outputs are added in the combs'
    // order, so every sum is the one processBlock makes comb after comb.
    constexpr int G = kGroup;
    float *buffer[G];
    int32_t size[G], index[G];
    float damp1[G], damp2[G], feedback[G], store[G];
    for (int j = 0; j < G; ++j) {
        buffer[j] = combs[j].m_buffer;
        size[j] = combs[j].m_size;
        index[j] = combs[j].m_index;
        damp1[j] = combs[j].m_damp1;
        damp2[j] = combs[j].m_damp2;
        feedback[j] = combs[j].m_feedback;
        store[j] = combs[j].m_store;
    }
    for (int n = 0; n < count; ++n) {
        float sum = accumulator[n];
#pragma GCC unroll 8
        for (int j = 0; j < G; ++j) {
            const float out = buffer[j][index[j]];
            store[j] = out * damp2[j] + store[j] * damp1[j];
            buffer[j][index[j]] = input[n] + store[j] * feedback[j];
            if (++index[j] >= size[j])
                index[j] = 0;
            sum += out;
        }
        accumulator[n] = sum;
    }
    // Only the lowpass store and the position change while running; the delay lines were written
    // directly.
    for (int j = 0; j < G; ++j) {
        combs[j].m_store = store[j];
        combs[j].m_index = index[j];
    }
}

AllpassFilter::~AllpassFilter()
{
    delete[] m_buffer;
}

void AllpassFilter::setBufferSize(int size, float fill)
{
    sizeDelayLine(m_buffer, m_size, size, fill);
}

void AllpassFilter::process(float &sample)
{
    const float b = m_buffer[m_index];
    // Has to come before sample is overwritten, as both results need the input. With feedback 0.5
    // an impulse of 1 comes out as -1, then 1, 0.5 and 0.25 at intervals of m_size samples.
    m_buffer[m_index] = sample + b * m_feedback;
    if (++m_index >= m_size)
        m_index = 0;
    sample = b - sample;
}

void AllpassFilter::processBlock(float *samples, int count)
{
    const float feedback = m_feedback;
    int32_t index = m_index;
    for (int n = 0; n < count; ++n) {
        const float b = m_buffer[index];
        m_buffer[index] = samples[n] + b * feedback;
        if (++index >= m_size)
            index = 0;
        samples[n] = b - samples[n];
    }
    m_index = index;
}

namespace {
// Tiny offset that fills the delay lines and is added to the reverb input, so that fading tails do
// not sink into denormal numbers, which many processors handle slowly. It is subtracted again from
// the wet signal.
constexpr float kDenormalGuard = 1e-8f;
}

Reverb::Reverb()
{
    setRoomSize(0.5f);
    setDamp(0.2f);
    m_wet = 0.5f;
    m_dry = 0.5f;
}

Reverb::~Reverb() = default;

void Reverb::setSampleRate(int32_t sampleRate)
{
    m_sampleRate = sampleRate;
    // The tunings are lengths in samples at 44100 Hz. At 48000 Hz a length of 1000 becomes 1088,
    // which keeps the delay time.
    const float scale = static_cast<float>(sampleRate) / 44100.0f;
    for (int i = 0; i < kCombs; ++i)
        m_combs[i].setBufferSize(static_cast<int>(m_combTuning[i] * scale), kDenormalGuard);
    for (int i = 0; i < kAllpasses; ++i)
        m_allpasses[i].setBufferSize(static_cast<int>(m_allpassTuning[i] * scale), kDenormalGuard);
}

void Reverb::setRoomSize(float roomSize)
{
    m_roomSize = roomSize;
    // Maps 0 .. 1 to a feedback of 0.7 .. 0.98. It has to stay below 1 or the tail would not
    // decay.
    for (auto &comb : m_combs)
        comb.setFeedback(roomSize * 0.28f + 0.7f);
}

void Reverb::setDamp(float damp)
{
    m_damp = damp;
    for (auto &comb : m_combs)
        comb.setDamp(damp);
}

void Reverb::setWet(float wet)
{
    m_wet = wet;
}

void Reverb::setDry(float dry)
{
    m_dry = dry;
}

void Reverb::process(float *samples, long count)
{
    if (!samples || m_combs[0].bufferSize() == 0)
        return;
    // Filter by filter over pieces of the block: every sample meets the combs (summed in the
    // same order) and then the allpasses as it would one sample at a time.
    constexpr int kPiece = 256;
    float input[kPiece];
    float acc[kPiece];
    for (long at = 0; at < count; at += kPiece) {
        const int n = static_cast<int>(std::min<long>(kPiece, count - at));
        float *x = samples + at;
        for (int i = 0; i < n; ++i) {
            input[i] = (x[i] + kDenormalGuard) * m_inputGain;
            acc[i] = 0.0f;
        }
        // kCombs must be a multiple of kGroup, or the last group would reach past the array.
        for (int c = 0; c < kCombs; c += CombFilter::kGroup)
            CombFilter::processGroup(m_combs + c, input, acc, n);
        for (auto &allpass : m_allpasses)
            allpass.processBlock(acc, n);
        // x still holds the dry input here, because the filters worked on input and acc only.
        for (int i = 0; i < n; ++i)
            x[i] = x[i] * m_dry + (acc[i] - kDenormalGuard) * m_wet;
    }
}

// ---- echo ----

AudioEcho::AudioEcho()
{
    rebuild();
}

AudioEcho::~AudioEcho()
{
    delete[] m_buffer;
}

void AudioEcho::rebuild()
{
    delete[] m_buffer;
    // Multiplied in 64 bits, since rate times milliseconds can exceed 32: 48000 Hz and 250 ms give
    // 12000 samples. The new line is zeroed, so echoes still pending are dropped.
    m_length = std::max<int32_t>(static_cast<int32_t>(static_cast<int64_t>(m_sampleRate) * m_delay / 1000), 1);
    m_buffer = new float[m_length]();
    m_position = 0;
}

void AudioEcho::setSampleRate(int32_t sampleRate)
{
    m_sampleRate = sampleRate;
    rebuild();
}

void AudioEcho::setDelay(int ms)
{
    if (ms <= 0)
        return;
    m_delay = ms;
    rebuild();
}

void AudioEcho::process(float *samples, long count)
{
    if (!samples)
        return;
    for (long n = 0; n < count; ++n) {
        const float x = samples[n];
        // The oldest sample, m_length samples back. Intensity scales what is heard and feedback
        // what circulates: with both at 0.5 an impulse of 1 returns as 0.5, 0.25, 0.125.
        const float d = m_buffer[m_position];
        samples[n] = x + m_intensity * d;
        m_buffer[m_position] = x + m_feedback * d;
        if (++m_position >= m_length)
            m_position = 0;
    }
}

// ---- auto-pan ----

namespace {
constexpr float kTwoPi = 6.2831855f;
}

AutoPan::AutoPan(int sampleRate)
    : m_sampleRate(sampleRate)
{
}

void AutoPan::process(float &sample)
{
    if (m_sampleRate < 1)
        return;
    // The factor swings between -1 and 1, so the polarity is inverted during half of each cycle.
    sample *= std::sin(m_phase);
    m_phase += kTwoPi * static_cast<float>(m_frequency) / static_cast<float>(m_sampleRate);
    // One subtraction is enough while the frequency does not exceed the sample rate. Wrapping
    // keeps the phase small, where float steps are fine.
    if (m_phase > kTwoPi)
        m_phase -= kTwoPi;
}

void AutoPan::process(float *samples, long count)
{
    if (!samples)
        return;
    for (long n = 0; n < count; ++n)
        process(samples[n]);
}

// ---- amplifier ----

void Amplify::setAmp(float v)
{
    // v counts tenths of a decibel: 60 means 6 dB, a factor of about 2. getAmp inverts this, so
    // both have to change together.
    m_ratio = std::pow(10.0f, v / 10.0f / 20.0f);
}

void Amplify::getAmp(float &v) const
{
    v = 20.0f * std::log10(m_ratio) * 10.0f;
}

void Amplify::process(float *samples, long count)
{
    if (!samples)
        return;
    for (long n = 0; n < count; ++n)
        samples[n] *= m_ratio;
}

} // namespace sonicfx
