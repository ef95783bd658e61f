// The rnnoise stand-in: frame interface, noise suppression, voice probability, robustness.
#include <rnnoise.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// Both constants are int, so sums such as kRate * 3 / 10 are whole samples: 14400 for 300 ms at
// 48000 samples a second.
constexpr int kFrame = RNNOISE_FRAME_SIZE;
constexpr int kRate = 48000;

// The deleter ties the state's lifetime to its scope, so a test that returns early through a
// failed ASSERT still destroys it.
struct StateDeleter {
    void operator()(DenoiseState *st) const { rnnoise_destroy(st); }
};
using State = std::unique_ptr<DenoiseState, StateDeleter>;

State makeState()
{
    // gtest's ASSERT macros need a function returning void, so a failed create is recorded with
    // EXPECT and the null state is still handed back.
    State st(rnnoise_create(nullptr));
    EXPECT_NE(st, nullptr);
    return st;
}

// Runs a whole signal frame by frame; returns the output and the per-frame probabilities.
std::vector<float> run(DenoiseState *st, const std::vector<float> &in, std::vector<float> *probabilities = nullptr)
{
    std::vector<float> out(in.size());
    // Only whole frames are processed. A shorter tail stays at the zeros the output was created
    // with, and no probability is added for it.
    for (size_t f = 0; f + kFrame <= in.size(); f += kFrame) {
        const float p = rnnoise_process_frame(st, out.data() + f, in.data() + f);
        if (probabilities)
            probabilities->push_back(p);
    }
    return out;
}

std::vector<float> whiteNoise(size_t n, float rms, unsigned seed = 7)
{
    // The fixed seed repeats the same samples on each run. With a mean of zero, the standard
    // deviation is also the expected RMS.
    std::mt19937 gen(seed);
    std::normal_distribution<float> dist(0.0f, rms);
    std::vector<float> v(n);
    for (auto &x : v)
        x = dist(gen);
    return v;
}

// A voiced-speech-like burst pattern: a 140 Hz harmonic complex (12 harmonics with falling
// amplitude), on for 300 ms, off for 300 ms.
std::vector<float> harmonicBursts(size_t n, float rms)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) {
        // Integer division numbers the 14400-sample blocks and the odd ones sound: sample 14399 is
        // in block 0 and silent, sample 14400 in block 1 and on. The signal therefore opens with a
        // gap.
        const bool on = (i / (kRate * 3 / 10)) % 2 == 1;
        if (!on)
            continue;
        double s = 0;
        // The highest harmonic is 12 * 140 = 1680 Hz, far below half the sample rate, so nothing
        // folds back.
        for (int h = 1; h <= 12; ++h)
            s += std::sin(2 * M_PI * 140.0 * h * i / kRate) / h;
        v[i] = static_cast<float>(s);
    }
    double e = 0;
    size_t active = 0;
    // Averaging over non-zero samples makes rms the level while a burst sounds; counting the gaps
    // would make the bursts louder than asked. The signal must last beyond the first 300 ms, or
    // active stays 0 and the scale is not a number.
    for (float x : v)
        if (x != 0.0f) {
            e += x * x;
            ++active;
        }
    const float scale = rms / std::sqrt(static_cast<float>(e / active));
    for (auto &x : v)
        x *= scale;
    return v;
}

// Must use the same block rule as harmonicBursts, or the tests would sort gaps and bursts wrongly.
bool burstOn(size_t sample)
{
    return (sample / (kRate * 3 / 10)) % 2 == 1;
}

double energy(const std::vector<float> &v, size_t from, size_t to)
{
    double e = 0;
    for (size_t i = from; i < to && i < v.size(); ++i)
        e += double(v[i]) * v[i];
    return e;
}

} // namespace

TEST(RnnoiseStandIn, NoiseAloneIsAttenuatedAndReadsAsNoVoice)
{
    State st = makeState();
    const auto noise = whiteNoise(3 * kRate, 3000.0f);
    std::vector<float> p;
    const auto out = run(st.get(), noise, &p);

    // After one second of adaptation the noise is at least 18 dB down.
    const double reduction = 10 * std::log10(energy(noise, kRate, 3 * kRate) / energy(out, kRate + kFrame, 3 * kRate));
    // 18 dB is an energy ratio of about 63. The output window starts one frame later than the
    // input's because the output lags by a frame.
    EXPECT_GT(reduction, 18.0);
    double meanP = 0;
    for (size_t f = 100; f < p.size(); ++f)
        meanP += p[f];
    meanP /= double(p.size() - 100);
    EXPECT_LT(meanP, 0.1);
}

TEST(RnnoiseStandIn, VoicedBurstsInNoiseKeepTheirLevelAndReadAsVoice)
{
    // 0 dB SNR: the bursts and the noise have the same RMS.
    State st = makeState();
    const size_t n = 6 * kRate;
    const auto bursts = harmonicBursts(n, 3000.0f);
    const auto noise = whiteNoise(n, 3000.0f, 11);
    std::vector<float> noisy(n);
    for (size_t i = 0; i < n; ++i)
        noisy[i] = bursts[i] + noise[i];
    std::vector<float> p;
    const auto out = run(st.get(), noisy, &p);

    // Compare bursts and gaps after 2 s, 50 ms away from each edge, with the output one
    // frame late.
    double burstIn = 0, burstOut = 0, gapIn = 0, gapOut = 0, pOn = 0, pOff = 0;
    int framesOn = 0, framesOff = 0;
    // The bound f + 1 leaves out the last frame, whose output would lie past the end of the
    // signal.
    for (size_t f = 2 * kRate / kFrame; f + 1 < p.size(); ++f) {
        const size_t start = f * kFrame;
        const size_t edge = kRate / 20;
        const size_t period = kRate * 3 / 10;
        // With a period of 14400 and an edge of 2400 samples, a frame counts when it lies wholly
        // between phases 2400 and 12000.
        const size_t phase = start % period;
        if (phase < edge || phase + kFrame > period - edge)
            continue;
        // Bursts are measured against the clean burst and gaps against the noise alone, since the
        // mixture would blur both figures.
        const double in = energy(bursts, start, start + kFrame);
        const double nz = energy(noise, start, start + kFrame);
        const double o = energy(out, start + kFrame, start + 2 * kFrame);
        if (burstOn(start)) {
            burstIn += in;
            burstOut += o;
            // The probability comes from the call that took frame f in, although that frame's
            // audio leaves one call later.
            pOn += p[f];
            ++framesOn;
        } else {
            gapIn += nz;
            gapOut += o;
            pOff += p[f];
            ++framesOff;
        }
    }
    // These counts also keep the divisions by framesOn and framesOff below from dividing by zero.
    ASSERT_GT(framesOn, 50);
    ASSERT_GT(framesOff, 50);
    EXPECT_GT(10 * std::log10(gapIn / gapOut), 15.0) << "noise in the gaps";
    // Within 3 dB means the burst energy may at most roughly halve or double.
    EXPECT_NEAR(10 * std::log10(burstOut / burstIn), 0.0, 3.0) << "level of the bursts";
    EXPECT_GT(pOn / framesOn, 0.8);
    EXPECT_LT(pOff / framesOff, 0.2);
}

TEST(RnnoiseStandIn, CleanSpeechLikeSignalPassesOneFrameLate)
{
    // Without noise the bursts keep their waveform, delayed by exactly one frame.
    State st = makeState();
    const size_t n = 3 * kRate;
    const auto in = harmonicBursts(n, 8000.0f);
    const auto out = run(st.get(), in);
    double err = 0, ref = 0;
    for (size_t i = kRate; i + kFrame < n; ++i) {
        const size_t phase = i % (kRate * 3 / 10);
        if (!burstOn(i) || phase < kRate / 20 || phase > kRate / 4)
            continue;
        err += std::pow(out[i + kFrame] - in[i], 2.0);
        ref += double(in[i]) * in[i];
    }
    // -20 dB allows the error one hundredth of the signal's energy, so a wrong delay would fail
    // even at the right level.
    EXPECT_LT(10 * std::log10(err / ref), -20.0);
}

TEST(RnnoiseStandIn, InPlaceEqualsSeparateBuffersAndStatesAreIndependent)
{
    State a = makeState(), b = makeState(), c = makeState();
    const auto noisy = whiteNoise(50 * kFrame, 2000.0f, 3);
    const auto other = whiteNoise(50 * kFrame, 9000.0f, 4);
    std::vector<float> inPlace = noisy, separate(kFrame), scratch(kFrame);
    for (size_t f = 0; f < noisy.size(); f += kFrame) {
        // Input and output share one buffer here, so the call must have finished with an input
        // sample before overwriting it.
        const float pa = rnnoise_process_frame(a.get(), inPlace.data() + f, inPlace.data() + f);
        // State c sees a different stream in between; it must not affect b.
        rnnoise_process_frame(c.get(), scratch.data(), other.data() + f);
        const float pb = rnnoise_process_frame(b.get(), separate.data(), noisy.data() + f);
        // Equality is exact: a and b see identical input, so any difference comes from the buffers
        // or from state c.
        EXPECT_EQ(pa, pb);
        for (int i = 0; i < kFrame; ++i)
            ASSERT_EQ(inPlace[f + i], separate[i]) << "frame " << f / kFrame << " sample " << i;
    }
}

TEST(RnnoiseStandIn, OutputIsAlwaysFinite)
{
    State st = makeState();
    std::vector<float> frame(kFrame), out(kFrame);
    // Digital silence stays exactly silent.
    for (int f = 0; f < 20; ++f) {
        rnnoise_process_frame(st.get(), out.data(), frame.data());
        for (float v : out)
            ASSERT_EQ(v, 0.0f);
    }
    // Non-finite and absurd input, then full-scale squares, then silence again.
    for (int i = 0; i < kFrame; ++i)
        frame[i] = i % 3 == 0 ? NAN : i % 3 == 1 ? INFINITY : -1e30f;
    // Frames 0 to 4 carry the non-finite input, 5 to 39 the square wave and 40 to 59 silence. One
    // state runs through them, so a NaN kept inside it would show in later frames.
    for (int f = 0; f < 60; ++f) {
        // Half a period is 24 samples, which makes a square of 48000 / 48 = 1000 Hz between the
        // 16-bit limits.
        if (f == 5)
            for (int i = 0; i < kFrame; ++i)
                frame[i] = (i / 24) % 2 ? 32767.0f : -32768.0f;
        if (f == 40)
            std::fill(frame.begin(), frame.end(), 0.0f);
        const float p = rnnoise_process_frame(st.get(), out.data(), frame.data());
        ASSERT_TRUE(std::isfinite(p));
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 1.0f);
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v)) << "frame " << f;
    }
}

TEST(RnnoiseStandIn, NullArgumentsAreIgnored)
{
    State st = makeState();
    std::vector<float> frame(kFrame);
    EXPECT_EQ(rnnoise_process_frame(nullptr, frame.data(), frame.data()), 0.0f);
    EXPECT_EQ(rnnoise_process_frame(st.get(), nullptr, frame.data()), 0.0f);
    EXPECT_EQ(rnnoise_process_frame(st.get(), frame.data(), nullptr), 0.0f);
    // Called directly because unique_ptr does not run its deleter on a null pointer.
    rnnoise_destroy(nullptr);
}
