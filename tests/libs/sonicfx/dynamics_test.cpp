// Noise gate, compressor and limiter.
#include "SignalKit.h"

#include <sonicfx/CompressorLimiter.h>
#include <sonicfx/NoiseGate.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRate = 48000;

// ---- noise gate ----

struct Gate {
    Gate(int rate, int channels, NoiseGateFilterSetting s = {})
        : h(CreateInstance(0, rate, channels))
    {
        EXPECT_EQ(SetNoisetGateFilterData(h, s), 0);
        EXPECT_EQ(UseNoiseGateFilter(h, 0, true), 0);
    }
    ~Gate() { DisposeInstance(h); }
    // Runs `frames` mono frames of a constant level and returns the gain of each frame.
    std::vector<float> run(float level, int frames)
    {
        std::vector<float> block(frames, level);
        EXPECT_EQ(TransferAudioData(h, block.data(), frames), 0);
        for (auto &v : block)
            v /= level;
        return block;
    }
    void *h;
};

TEST(NoiseGate, ClosedOnQuietInputThenAttackHoldAndRelease)
{
    Gate gate(kRate, 1);
    // -60 dB: a fresh gate stays closed and silent.
    for (float g : gate.run(0.001f, 4800))
        ASSERT_EQ(g, 0.0f);

    // -20 dB opens it once the mean of the last 100 frames has risen above the close
    // threshold (70 frames); the gain then rises by 1/1200 per frame and reaches 1 after
    // 25 ms.
    const auto opening = gate.run(0.1f, 4800);
    const int firstOpen = static_cast<int>(std::find_if(opening.begin(), opening.end(), [](float g) { return g > 0; }) -
                                           opening.begin());
    EXPECT_EQ(firstOpen, 70);
    const int fullyOpen = static_cast<int>(std::find(opening.begin(), opening.end(), 1.0f) - opening.begin());
    EXPECT_NEAR(fullyOpen - firstOpen, 1200, 2);
    EXPECT_NEAR(opening[firstOpen + 600], 601.0f / 1200.0f, 1e-3);

    // Back to -60 dB: the mean falls below -32 dB after 31 frames and the gate closes; the
    // gain holds for 200 ms (9600 frames), then falls to 0 within 150 ms (7200 frames).
    const auto closing = gate.run(0.001f, 24000);
    const int closeAt = 31;
    EXPECT_EQ(closing[closeAt + 9590], 1.0f);
    const int silentAt = static_cast<int>(std::find(closing.begin(), closing.end(), 0.0f) - closing.begin());
    EXPECT_NEAR(silentAt, closeAt + 9600 + 7200, 3);
    EXPECT_NEAR(closing[closeAt + 9600 + 3600], 0.5f, 1e-3);
}

TEST(NoiseGate, EqualThresholdsCloseAtNineTenthsOfTheOpenThreshold)
{
    NoiseGateFilterSetting s;
    s.openThreshold = s.closeThreshold = -30;
    s.attackTime = 0;  // acts as an instant (one-frame) ramp
    s.holdTime = 0;
    s.releaseTime = 0;
    Gate gate(kRate, 1, s);
    EXPECT_EQ(gate.run(0.1f, 1000).back(), 1.0f);      // -20 dB: open
    EXPECT_EQ(gate.run(0.05012f, 1000).back(), 1.0f);  // -26 dB: mean above -27, stays open
    EXPECT_EQ(gate.run(0.03981f, 1000).back(), 0.0f);  // -28 dB: mean below -27, closes
}

TEST(NoiseGate, StereoFramesShareOneGain)
{
    Gate gate(kRate, 2);
    std::vector<float> frames(2 * 2000);
    for (size_t i = 0; i < frames.size(); i += 2) {
        frames[i] = 0.5f;       // left loud
        frames[i + 1] = 0.001f;  // right quiet
    }
    auto in = frames;
    ASSERT_EQ(TransferAudioData(gate.h, frames.data(), 2000), 0);
    for (size_t i = 0; i < frames.size(); i += 2)
        ASSERT_FLOAT_EQ(frames[i] / in[i], frames[i + 1] / in[i + 1]) << i;
    EXPECT_EQ(frames[frames.size() - 2], 0.5f);  // open by the end
}

TEST(NoiseGate, WholeDecibelLevelsAtAndAroundEveryBoundary)
{
    // A frame opens a fresh gate when its level, static_cast<int>(20 log10 |x|), is above the
    // open threshold. Peaks at every boundary 10^(k/20) from -120 to +6 dB, a few float steps
    // and the relative 1e-4 to either side, and half way between, each probed with the
    // thresholds just below and at its level as the logarithm gives it.
    std::vector<float> peaks;
    for (int k = -120; k <= 6; ++k) {
        const float boundary = static_cast<float>(std::pow(10.0, k / 20.0));
        float down = boundary, up = boundary;
        peaks.push_back(boundary);
        for (int step = 0; step < 3; ++step) {
            down = std::nextafter(down, 0.0f);
            up = std::nextafter(up, 2.0f * up);
            peaks.push_back(down);
            peaks.push_back(up);
        }
        for (double r : {0.9999, 0.99989, 0.99991, 1.0001, 1.00009, 1.00011})
            peaks.push_back(static_cast<float>(boundary * r));
        peaks.push_back(static_cast<float>(std::pow(10.0, (k + 0.5) / 20.0)));
    }
    for (float peak : peaks) {
        const int level = static_cast<int>(20.0f * std::log10(peak));
        for (int threshold : {level - 1, level}) {
            NoiseGateFilterSetting s;
            s.openThreshold = threshold;
            s.closeThreshold = threshold - 10;
            s.attackTime = 0;  // a gain of 1 from the frame that opens
            s.holdTime = 0;
            s.releaseTime = 0;
            Gate gate(kRate, 1, s);
            const float out = gate.run(-peak, 1)[0];
            ASSERT_EQ(out, level > threshold ? 1.0f : 0.0f) << peak << " (" << level << " dB), threshold " << threshold;
        }
    }
}

TEST(NoiseGate, ResultCodes)
{
    std::vector<float> block(480, 0.1f);
    std::vector<int16_t> shorts(480, 1000);
    EXPECT_EQ(SetAudioInfo(nullptr, 48000, 1), 1);
    EXPECT_EQ(SetNoisetGateFilterData(nullptr, {}), 1);
    EXPECT_EQ(UseNoiseGateFilter(nullptr, 0, true), 1);
    EXPECT_EQ(TransferAudioData(nullptr, block.data(), 480), 1);
    EXPECT_EQ(TransferAudioDataShort(nullptr, shorts.data(), 480), 1);
    EXPECT_EQ(SetVADMode(nullptr, 1), 1);

    void *h = CreateInstance(0, 48000, 1);
    EXPECT_EQ(TransferAudioData(h, nullptr, 480), 2);
    EXPECT_EQ(TransferAudioData(h, block.data(), 480), 0);  // switched off: untouched
    EXPECT_EQ(block, std::vector<float>(480, 0.1f));
    EXPECT_EQ(SetAudioInfo(h, 0, 1), 3);
    EXPECT_EQ(SetAudioInfo(h, 48000, 3), 4);
    EXPECT_EQ(SetAudioInfo(h, 44100, 1), 0);
    NoiseGateFilterSetting bad;
    bad.holdTime = -1;
    EXPECT_EQ(SetNoisetGateFilterData(h, bad), 5);
    EXPECT_EQ(SetVADMode(h, 1), 10);
    EXPECT_EQ(UseNoiseGateFilter(h, 1, true), 0);
    EXPECT_EQ(UseNoiseGateFilter(h, 0, true), 0);
    EXPECT_EQ(TransferAudioDataShort(h, nullptr, 480), 2);
    EXPECT_EQ(TransferAudioDataShort(h, shorts.data(), 480), 0);
    EXPECT_EQ(TransferAudioData(h, block.data(), -5), 0);
    DisposeInstance(h);
    DisposeInstance(nullptr);
}

TEST(NoiseGate, OutOfRangeFormatAtCreationKeepsTheDefaults)
{
    // 0 Hz and 3 channels are not taken: the gate runs as 48000 Hz stereo, so a 480-frame
    // call processes 960 interleaved samples.
    void *h = CreateInstance(0, 0, 3);
    ASSERT_EQ(UseNoiseGateFilter(h, 0, true), 0);
    std::vector<float> block(960, 0.001f);
    ASSERT_EQ(TransferAudioData(h, block.data(), 480), 0);
    EXPECT_EQ(block, std::vector<float>(960, 0.0f));
    DisposeInstance(h);
}

// ---- compressor ----

struct Compressor {
    Compressor(int rate, int frames)
        : h(CreateAudioCompressor(rate, frames))
    {
    }
    ~Compressor() { DisposeAudioCompressor(h); }
    void *h;
};

TEST(Compressor, FullScaleSquareSettlesSixteenPointTwoDecibelsDown)
{
    // Defaults: threshold -18 dB, ratio 10: (-18 - 0) x 0.9 = -16.2 dB.
    Compressor comp(kRate, 480);
    std::vector<float> block(480);
    for (int b = 0; b < 100; ++b) {
        for (int i = 0; i < 480; ++i)
            block[i] = ((b * 480 + i) / 240) % 2 ? 1.0f : -1.0f;  // 100 Hz square
        ASSERT_EQ(AudioCompressorAudioProcessFloat(comp.h, block.data(), AUDIO_CHANNEL_0), 1);
    }
    for (float v : block)
        ASSERT_NEAR(signalkit::db(std::fabs(v)), -16.2, 0.1);
}

TEST(Compressor, BelowThresholdOnlyTheOutputGainApplies)
{
    Compressor comp(kRate, 480);
    const auto quiet = signalkit::sine(480 * 10, kRate, 300.0, 0.0316f);  // -30 dBFS
    std::vector<float> block(480);
    for (int b = 0; b < 10; ++b) {
        std::copy(quiet.begin() + b * 480, quiet.begin() + (b + 1) * 480, block.begin());
        AudioCompressorAudioProcessFloat(comp.h, block.data(), AUDIO_CHANNEL_0);
        for (int i = 0; i < 480; ++i)
            ASSERT_EQ(block[i], quiet[b * 480 + i]);
    }
    ASSERT_EQ(SetAudioCompressorSetting(comp.h, 10, -18.0f, 6, 60, 6.0f), 1);
    std::copy(quiet.begin(), quiet.begin() + 480, block.begin());
    AudioCompressorAudioProcessFloat(comp.h, block.data(), AUDIO_CHANNEL_0);
    for (int i = 1; i < 480; ++i)
        ASSERT_NEAR(block[i] / quiet[i], 1.9953f, 1e-3);
}

TEST(Compressor, ChannelsAndFrameSize)
{
    Compressor comp(kRate, 4);
    ASSERT_EQ(SetAudioCompressorSetting(comp.h, 10, -18.0f, 0, 60, 0.0f), 1);  // instant attack
    std::vector<float> block(8, 1.0f);
    // Only channels 0 and 1 have an envelope; others are refused and left alone.
    EXPECT_EQ(AudioCompressorAudioProcessFloat(comp.h, block.data(), static_cast<AUDIO_CHANNEL>(2)), 0);
    EXPECT_EQ(block, std::vector<float>(8, 1.0f));
    EXPECT_EQ(AudioCompressorAudioProcessFloat(nullptr, block.data(), AUDIO_CHANNEL_0), 0);
    EXPECT_EQ(AudioCompressorAudioProcessFloat(comp.h, nullptr, AUDIO_CHANNEL_0), 0);
    // A call processes exactly the frame size.
    EXPECT_EQ(AudioCompressorAudioProcessFloat(comp.h, block.data(), AUDIO_CHANNEL_1), 1);
    EXPECT_NE(block[3], 1.0f);
    EXPECT_EQ(block[4], 1.0f);
    EXPECT_EQ(UpdateAudioCompressorFrameSize(comp.h, 8), 1);
    EXPECT_EQ(AudioCompressorAudioProcessFloat(comp.h, block.data(), AUDIO_CHANNEL_1), 1);
    EXPECT_NE(block[7], 1.0f);
    EXPECT_EQ(UpdateAudioCompressorFrameSize(nullptr, 8), 0);
    EXPECT_EQ(SetAudioCompressorSetting(nullptr, 10, -18.0f, 6, 60, 0.0f), 0);
}

// The gain law and the peak envelope written out in closed form: for a constant input a the
// envelope moves from its start value e0 toward a as e_n = a + (e0 - a) c^(n+1), with
// c = exp(-1 / (time x rate)), c from the attack time while rising and from the release time
// while falling; above the threshold every dB becomes 1/ratio dB.
double envelopeAt(double a, double e0, double c, long n)
{
    return a + (e0 - a) * std::pow(c, static_cast<double>(n + 1));
}

double coefficient(double seconds)
{
    return std::exp(-1.0 / (seconds * kRate));
}

TEST(Compressor, AttackAndReleaseFollowTheirTimeConstants)
{
    struct Case {
        int ratio;
        float threshold;
        int attackMs, releaseMs;
    };
    const Case cases[] = {{4, -20.0f, 10, 100}, {2, -10.0f, 1, 300}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attackMs);
        Compressor comp(kRate, 480);
        ASSERT_EQ(SetAudioCompressorSetting(comp.h, c.ratio, c.threshold, c.attackMs, c.releaseMs, 0.0f), 1);
        const double ca = coefficient(c.attackMs / 1000.0);
        const double cr = coefficient(c.releaseMs / 1000.0);
        const double slope = 1.0 - 1.0 / c.ratio;
        auto expectedGain = [&](double envelope) {
            return std::pow(10.0, std::min(0.0, (c.threshold - 20.0 * std::log10(envelope)) * slope) / 20.0);
        };
        // 200 ms at 0 dBFS from silence, then 800 ms at -40 dBFS.
        const long loud = kRate / 5, quiet = kRate * 4 / 5;
        const double top = envelopeAt(1.0, 0.0, ca, loud - 1);
        std::vector<float> block(480);
        for (long start = 0; start < loud + quiet; start += 480) {
            for (int i = 0; i < 480; ++i)
                block[i] = start + i < loud ? 1.0f : 0.01f;
            ASSERT_EQ(AudioCompressorAudioProcessFloat(comp.h, block.data(), AUDIO_CHANNEL_0), 1);
            for (int i = 0; i < 480; ++i) {
                const long n = start + i;
                const double x = n < loud ? 1.0 : 0.01;
                const double e = n < loud ? envelopeAt(1.0, 0.0, ca, n) : envelopeAt(0.01, top, cr, n - loud);
                ASSERT_NEAR(block[i] / x, expectedGain(e), 1e-3 * expectedGain(e)) << "sample " << n;
            }
        }
    }
}

// ---- limiter ----

struct Limiter {
    Limiter(int rate, int channels, int frames)
        : h(CreateLimiter(rate, channels, frames))
    {
    }
    ~Limiter() { DisposeLimtier(h); }
    void *h;
};

TEST(Limiter, HoldsAnOverdrivenSineAtItsCeiling)
{
    for (int ceiling : {-1, -6, -20}) {
        Limiter lim(kRate, 1, 480);
        ASSERT_EQ(SetLimiterSetting(lim.h, ceiling, 50), 1);
        auto sine = signalkit::sine(48000, kRate, 440.0, 2.0f);  // +6 dBFS
        for (int b = 0; b < 100; ++b)
            ASSERT_EQ(LimiterAudioProcessFloat(lim.h, sine.data() + b * 480, 480), 1);
        float peak = 0;
        for (size_t i = 4800; i < sine.size(); ++i)
            peak = std::max(peak, std::fabs(sine[i]));
        EXPECT_NEAR(signalkit::db(peak), ceiling, 0.1) << ceiling;
    }
}

TEST(Limiter, InstantAttackSharedStereoGainAndSilenceBeforeASetting)
{
    Limiter lim(kRate, 2, 4);
    std::vector<float> frames = {1.0f, 0.25f, 1.0f, 0.25f, 1.0f, 0.25f, 1.0f, 0.25f};
    auto silent = frames;
    ASSERT_EQ(LimiterAudioProcessFloat(lim.h, silent.data(), 4), 1);
    EXPECT_EQ(silent, std::vector<float>(8, 0.0f));

    ASSERT_EQ(SetLimiterSetting(lim.h, -6, 100), 1);
    ASSERT_EQ(LimiterAudioProcessFloat(lim.h, frames.data(), 4), 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(frames[2 * i], 0.501f, 1e-3);         // -6 dB from the first frame
        EXPECT_NEAR(frames[2 * i + 1], 0.501f / 4, 1e-3);  // the same gain on both channels
    }
}

TEST(Limiter, RecoversAfterALoudBurstAtItsReleaseTime)
{
    for (int releaseMs : {50, 200}) {
        SCOPED_TRACE(releaseMs);
        Limiter lim(kRate, 1, 480);
        ASSERT_EQ(SetLimiterSetting(lim.h, -6, releaseMs), 1);
        const double ceiling = std::pow(10.0, -6.0 / 20.0);
        const double cr = coefficient(releaseMs / 1000.0);
        // 100 ms at full scale (the attack is instant), then -20 dBFS until well after recovery.
        const long loud = kRate / 10, quiet = kRate;
        std::vector<float> block(480);
        long recovered = -1;
        for (long start = 0; start < loud + quiet; start += 480) {
            for (int i = 0; i < 480; ++i)
                block[i] = start + i < loud ? 1.0f : 0.1f;
            ASSERT_EQ(LimiterAudioProcessFloat(lim.h, block.data(), 480), 1);
            for (int i = 0; i < 480; ++i) {
                const long n = start + i;
                const double x = n < loud ? 1.0 : 0.1;
                const double e = n < loud ? 1.0 : envelopeAt(0.1, 1.0, cr, n - loud);
                const double gain = std::min(1.0, ceiling / e);
                ASSERT_NEAR(block[i] / x, gain, 1e-3 * gain) << "sample " << n;
                if (recovered < 0 && n >= loud && block[i] / x > 0.999)
                    recovered = n - loud;
            }
        }
        // Unity gain again once the envelope has fallen to the ceiling: 0.1 + 0.9 c^(m+1) = 0.501.
        const double m = std::log((ceiling - 0.1) / 0.9) / std::log(cr) - 1.0;
        EXPECT_NEAR(static_cast<double>(recovered), m, kRate * 0.002);
    }
}

TEST(Limiter, GainAroundTheThresholdIsTheFormulasToTheBit)
{
    // A constant level is its own envelope (the attack takes one sample, well below a float
    // step); its gain is 10^(min(0, threshold - 20 log10 level) / 20). Levels on both sides
    // of the threshold, down to a float step away, and well below it (0 dB, exactly 1).
    for (int threshold : {-6, -20, -60}) {
        const double t = std::pow(10.0, threshold / 20.0);
        for (double r : {0.5, 0.998, 0.999, 0.9995, 0.99999, 1.0, 1.00001, 1.001, 1.5}) {
            for (int ulps : {-1, 0, 1}) {
                float level = static_cast<float>(t * r);
                if (ulps)
                    level = std::nextafter(level, ulps > 0 ? 2.0f : 0.0f);
                Limiter lim(kRate, 1, 480);
                ASSERT_EQ(SetLimiterSetting(lim.h, threshold, 60), 1);
                std::vector<float> block(480, level);
                ASSERT_EQ(LimiterAudioProcessFloat(lim.h, block.data(), 480), 1);
                const float gainDb = std::min(0.0f, static_cast<float>(threshold) - 20.0f * std::log10(level));
                const float expected = level * (std::pow(10.0f, gainDb / 20.0f) * 1.0f);
                for (float v : block)
                    ASSERT_EQ(v, expected) << threshold << " dB, level " << level;
            }
        }
    }
}

TEST(Limiter, SettingsOutsideTheRangeAreRefused)
{
    Limiter lim(kRate, 1, 480);
    struct Row {
        int threshold, release, result;
    };
    const Row rows[] = {{1, 100, 0},   {-61, 100, 0}, {-6, 0, 0},   {-6, 1001, 0},
                        {-6, -5, 0},   {0, 1000, 1},  {-60, 1, 1}};
    for (const Row &r : rows)
        EXPECT_EQ(SetLimiterSetting(lim.h, r.threshold, r.release), r.result) << r.threshold << " " << r.release;
    EXPECT_EQ(SetLimiterSetting(nullptr, -6, 100), 0);
    // The last accepted setting (-60 dB) is in force.
    std::vector<float> block(480, 1.0f);
    LimiterAudioProcessFloat(lim.h, block.data(), 480);
    EXPECT_NEAR(signalkit::db(block[0]), -60.0, 0.01);
    EXPECT_EQ(LimiterAudioProcessFloat(lim.h, nullptr, 480), 0);
    EXPECT_EQ(LimiterAudioProcess(lim.h, nullptr, 480), 0);
}

TEST(Limiter, SixteenBitSamples)
{
    Limiter lim(kRate, 1, 4);
    ASSERT_EQ(SetLimiterSetting(lim.h, -6, 100), 1);
    std::vector<int16_t> block = {32767, -32768, 16384, 0};
    ASSERT_EQ(LimiterAudioProcess(lim.h, block.data(), 4), 1);
    EXPECT_NEAR(block[0], 16422, 1);
    EXPECT_NEAR(block[1], -16422, 1);
    EXPECT_EQ(block[3], 0);
}

} // namespace
