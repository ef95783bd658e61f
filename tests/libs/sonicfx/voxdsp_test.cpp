// The voice engine's own blocks: de-esser, echo canceller and band strength analyser.
#include "SignalKit.h"

#include <voxdsp/AcousticEchoCancelling.h>
#include <voxdsp/Deesser.h>
#include <voxdsp/FrequencyAnalyzer.h>

#include <gtest/gtest.h>

#include <cmath>

using voxdsp::Deesser;

namespace {

constexpr int kRate = 48000;

// ---- de-esser ----

TEST(Deesser, DefaultsAndSettings)
{
    // The getters write through a reference, so `v` is read anew before each check.
    Deesser d(kRate);
    int v = 0;
    d.getThreshold(v);
    EXPECT_EQ(v, -40);
    d.getFrequency(v);
    EXPECT_EQ(v, 4300);
    d.getEnhanceVocal(v);
    EXPECT_EQ(v, 0);
    EXPECT_NEAR(d.attackCoefficient(), 0.01550f, 1e-5);
    EXPECT_NEAR(d.releaseCoefficient(), 0.93941f, 1e-5);
    // Decibels become an amplitude factor by 10^(dB / 20): -40 gives 0.01, 0 gives 1, and the 20
    // dB of vocal enhancement below gives 10.
    EXPECT_NEAR(d.thresholdGain(), 0.01f, 1e-6);
    EXPECT_NEAR(d.filterCoefficient(), 0.1346f, 1e-6);

    d.setThreshold(0);
    EXPECT_NEAR(d.thresholdGain(), 1.0f, 1e-6);
    d.setEnhanceVocal(20);
    EXPECT_NEAR(d.enhanceGain(), 10.0f, 1e-5);
    // The coefficient rises with the crossover frequency: 0.05 at 1000 Hz, 0.1346 at the default
    // 4300 Hz and 0.99 at 12000 Hz.
    d.setFrequency(1000);
    EXPECT_NEAR(d.filterCoefficient(), 0.05f, 1e-6);
    d.setFrequency(12000);
    EXPECT_NEAR(d.filterCoefficient(), 0.99f, 1e-6);
    // Larger attack values give smaller coefficients (slower rise), larger release values
    // smaller ones too (faster fall).
    d.setAttackTime(300);
    EXPECT_LT(d.attackCoefficient(), 0.01550f);
    d.setReleaseTime(10);
    EXPECT_LT(d.releaseCoefficient(), 0.93941f);
    d.getReleaseTime(v);
    EXPECT_NEAR(v, 10, 1);
}

TEST(Deesser, TransparentBelowTheThresholdAndSilenceStaysExact)
{
    Deesser d(kRate);
    d.setThreshold(0);  // nothing reaches full scale in the top band
    auto s = signalkit::whiteNoise(kRate, 0.05f, 5);
    const auto in = s;
    d.process(s.data(), static_cast<long>(s.size()));
    for (size_t i = 0; i < s.size(); ++i)
        ASSERT_NEAR(s[i], in[i], 1e-6) << i;
    // The same object has just processed noise, so its filters and envelope still hold values.
    // They get half a second to run down, after which the output must be exactly zero, without a
    // tiny residue.
    std::vector<float> silence(kRate, 0.0f);
    d.process(silence.data(), kRate);
    for (size_t i = kRate / 2; i < silence.size(); ++i)
        ASSERT_EQ(silence[i], 0.0f);
}

TEST(Deesser, LowersASibilantBandAndLeavesTheVoiceBand)
{
    // A 6 kHz sibilant band (5 to 7 kHz) and a 500 Hz tone, each alone at -10 dBFS RMS,
    // through the de-esser at its 4300 Hz crossover: the lower the threshold setting, the
    // further the sibilant band comes down (about 7 dB at the default -40 dB; the top band
    // holds only part of it and the envelope follows positive excursions only), while 500 Hz
    // stays within 0.5 dB.
    std::vector<float> sibilant = signalkit::whiteNoise(kRate * 2, 1.0f, 6);
    {
        // Band-limit by a sum of sines with random phases instead of filtering.
        std::vector<float> band(kRate * 2, 0.0f);
        // 41 sines, 50 Hz apart. The noise samples at indices 5000 to 7000 serve as the random
        // phases; with equal phases the sines would add up to sharp peaks instead of a noise-like
        // band.
        for (int f = 5000; f <= 7000; f += 50) {
            const double phase = sibilant[f] * 3.0;
            const auto s = signalkit::sine(band.size(), kRate, f, 1.0f, phase);
            for (size_t i = 0; i < band.size(); ++i)
                band[i] += s[i];
        }
        // 0.316 is 10^(-10 / 20), so the band ends at -10 dBFS RMS whatever the phases add up to.
        const double scale = 0.316 / signalkit::rms(band);
        for (auto &x : band)
            x = static_cast<float>(x * scale);
        sibilant = band;
    }
    // A sine of amplitude 0.447 has an RMS of 0.447 / sqrt(2) = 0.316, the same level as the band.
    const auto voice = signalkit::sine(kRate * 2, kRate, 500.0, 0.447f);
    double previous = 0.0;
    // The order matters: each threshold must bring the band down over 1 dB further than the one
    // before, starting from 0 dB.
    for (int threshold : {-30, -40, -50}) {
        Deesser d(kRate);
        d.setThreshold(threshold);
        auto s = sibilant;
        d.process(s.data(), static_cast<long>(s.size()));
        const auto inSpec = signalkit::spectrum(sibilant, kRate, 32768);
        const auto outSpec = signalkit::spectrum(s, kRate, 32768);
        // An energy ratio, hence 10 * log10 and not 20. Input stands over output, so a reduction
        // is positive: a fifth of the energy left gives 7 dB.
        const double drop = 10 * std::log10(signalkit::bandEnergy(inSpec, kRate, 32768, 5000, 7000) /
                                            signalkit::bandEnergy(outSpec, kRate, 32768, 5000, 7000));
        EXPECT_GT(drop, previous + 1.0) << threshold;
        if (threshold == -40) {
            EXPECT_GT(drop, 5.0);
        }
        previous = drop;

        // A separate de-esser, so that the envelope raised by the sibilant band cannot act on the
        // tone.
        Deesser quiet(kRate);
        quiet.setThreshold(threshold);
        auto v = voice;
        quiet.process(v.data(), static_cast<long>(v.size()));
        // Both levels are taken after the first second, which leaves out the settling. Half a
        // decibel allows a change in amplitude of about 6 percent.
        EXPECT_NEAR(signalkit::db(signalkit::rms(v, kRate) / signalkit::rms(voice, kRate)), 0.0, 0.5) << threshold;
    }
}

// ---- echo canceller ----

struct Canceller {
    Canceller(int frame, int mic, int spk)
        : h(CreateAcousticEchoCancelling(0, frame, mic, spk))
    {
    }
    ~Canceller() { DisposeAcousticEchoCancelling(0, h); }
    void *h;
};

// The parameter is the rate used for microphone and speaker alike.
class EchoCancelling : public testing::TestWithParam<int> {};

TEST_P(EchoCancelling, RemovesADelayedAttenuatedEcho)
{
    // The far end's speech comes back into the microphone 40 ms later at -6 dB, with a
    // little room noise. After convergence at least 15 dB of the echo are gone.
    const int rate = GetParam();
    const int block = rate / 100;
    const auto &spoken = signalkit::speech(rate);
    // Stops here when there is no speech to work with, since the levels below would mean nothing.
    ASSERT_FALSE(spoken.empty());
    std::vector<float> far(spoken);
    // The speech is played twice: the canceller adapts during the first pass and is measured on
    // the second.
    far.insert(far.end(), spoken.begin(), spoken.end());
    // Rounded down to whole 10 ms blocks, because the loop below hands over a full block at each
    // step.
    const size_t n = far.size() / block * block;
    // 1920 samples at 48 kHz and 1764 at 44.1 kHz.
    const size_t delay = rate * 40 / 1000;
    const auto noise = signalkit::whiteNoise(n, 0.0005f, 7);
    std::vector<float> mic(n);
    // The comparison also keeps i - delay from wrapping round, as both are unsigned. A factor of
    // 0.5 is -6 dB.
    for (size_t i = 0; i < n; ++i)
        mic[i] = (i >= delay ? 0.5f * far[i - delay] : 0.0f) + noise[i];
    // Kept because the canceller overwrites `mic`; it is the reference for the reduction.
    const auto echo = mic;

    Canceller aec(block, rate, rate);
    ASSERT_NE(aec.h, nullptr);
    // Both pointers advance together, so the 40 ms lie in the microphone signal itself and the
    // canceller has to find them.
    for (size_t i = 0; i < n; i += block)
        ASSERT_TRUE(AcousticEchoCancellingProcessFloat(aec.h, 0, mic.data() + i, far.data() + i, AUDIO_CHANNEL_0));

    // The second half (the speech once more).
    const size_t from = n / 2;
    // 15 dB means that the RMS falls to less than about a fifth (a factor of 5.6). The added noise
    // counts in both levels, so it limits what can be reached.
    const double reduction = signalkit::db(signalkit::rms(echo, from) / signalkit::rms(mic, from));
    RecordProperty("echo_reduction_db", std::to_string(reduction));
    EXPECT_GE(reduction, 15.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, EchoCancelling, testing::Values(48000, 44100));

TEST(EchoCancellingFrames, BlocksOfAnySizeStayInsideTheirBuffers)
{
    // Sizes from the block: 10 ms at several rates, a 1024-sample block at 48 kHz, and rates
    // that are no multiple of 48 kHz; the microphone and speaker buffers are guarded.
    struct Row {
        int frame, mic, spk;
    };
    const Row rows[] = {{480, 48000, 48000}, {441, 44100, 44100}, {960, 96000, 96000}, {1024, 48000, 48000},
                        {882, 88200, 88200}, {160, 16000, 48000}, {480, 48000, 44100}, {7, 8000, 8000}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.frame << " at " << r.mic << "/" << r.spk);
        Canceller aec(r.frame, r.mic, r.spk);
        ASSERT_NE(aec.h, nullptr);
        // The speaker block covers the same time as the microphone block: 160 samples at 16 kHz go
        // with 480 at 48 kHz, and 480 at 48 kHz with 441 at 44.1 kHz. Multiplying before dividing
        // keeps these exact.
        const size_t spkBlock = static_cast<size_t>(r.frame) * r.spk / r.mic;
        // 32 guard values on each side of both blocks; 9.0 is held exactly by float and lies far
        // above the noise.
        std::vector<float> mic(r.frame + 64, 9.0f), spk(spkBlock + 64, 9.0f);
        for (int k = 0; k < 10; ++k) {
            const auto m = signalkit::whiteNoise(r.frame, 0.1f, k);
            const auto s = signalkit::whiteNoise(spkBlock, 0.1f, 100 + k);
            std::copy(m.begin(), m.end(), mic.begin() + 32);
            std::copy(s.begin(), s.end(), spk.begin() + 32);
            // The channels alternate, so each receives five of the ten blocks.
            ASSERT_TRUE(AcousticEchoCancellingProcessFloat(aec.h, 0, mic.data() + 32, spk.data() + 32,
                                                           k % 2 ? AUDIO_CHANNEL_1 : AUDIO_CHANNEL_0));
            for (int i = 0; i < 32; ++i) {
                ASSERT_EQ(mic[i], 9.0f);
                ASSERT_EQ(mic[mic.size() - 1 - i], 9.0f);
            }
            for (int i = 0; i < r.frame; ++i)
                ASSERT_TRUE(std::isfinite(mic[32 + i]));
        }
        // Looks at the tenth block only, the one still in the buffer after the loop.
        if (r.mic == 96000) {
            for (int i = 0; i < r.frame; i += 2)
                ASSERT_EQ(mic[32 + i], mic[33 + i]);  // each 48 kHz sample written twice
        }
    }
}

// Tries an unknown type, an empty frame, a null handle and a channel outside the enumeration. The
// microphone block is compared after the three refused calls and before the accepted ones, which
// may change it.
TEST(EchoCancellingInterface, RefusalsLeaveTheBlockUntouched)
{
    EXPECT_EQ(CreateAcousticEchoCancelling(1, 480, 48000, 48000), nullptr);
    EXPECT_EQ(CreateAcousticEchoCancelling(0, 0, 48000, 48000), nullptr);
    Canceller aec(480, 48000, 48000);
    const auto input = signalkit::whiteNoise(480, 0.1f, 1);
    auto mic = input;
    auto spk = input;
    EXPECT_FALSE(AcousticEchoCancellingProcessFloat(aec.h, 1, mic.data(), spk.data(), AUDIO_CHANNEL_0));
    EXPECT_FALSE(AcousticEchoCancellingProcessFloat(nullptr, 0, mic.data(), spk.data(), AUDIO_CHANNEL_0));
    EXPECT_FALSE(AcousticEchoCancellingProcessFloat(aec.h, 0, mic.data(), spk.data(), static_cast<AUDIO_CHANNEL>(2)));
    EXPECT_EQ(mic, input);
    EXPECT_FALSE(UpdateSpeakerSampleRate(aec.h, 1, 44100));
    EXPECT_FALSE(UpdateSpeakerSampleRate(nullptr, 0, 44100));
    // From here on the object expects speaker blocks at the new rate; the microphone block stays
    // at 480 samples.
    EXPECT_TRUE(UpdateSpeakerSampleRate(aec.h, 0, 44100));
    // The next call reads 441 speaker samples (10 ms at 44.1 kHz).
    std::vector<float> shortSpeaker(441 + 32, 0.1f);
    EXPECT_TRUE(AcousticEchoCancellingProcessFloat(aec.h, 0, mic.data(), shortSpeaker.data(), AUDIO_CHANNEL_0));
    std::vector<short> shorts(480, 1000), far(480, 500);
    // The 16-bit call accepts a null speaker block and still reports success.
    EXPECT_TRUE(AcousticEchoCancellingProcess(aec.h, 0, shorts.data(), nullptr, AUDIO_CHANNEL_1));
    EXPECT_FALSE(AcousticEchoCancellingProcess(aec.h, 1, shorts.data(), far.data(), AUDIO_CHANNEL_1));
    // Disposing of a null handle must simply return, even with a type that creation refuses.
    DisposeAcousticEchoCancelling(1, nullptr);
}

// ---- analyser ----

struct Analyzer {
    Analyzer(int rate, int n)
        : h(CreateAudioFrequencyAnalyzer(rate, n))
    {
    }
    ~Analyzer() { DisposeAudioFrequencyAnalyzer(h); }
    void *h;
};

TEST(FrequencyAnalyzer, LevelsRelativeToTheStrongestBin)
{
    Analyzer a(kRate, 1024);
    ASSERT_NE(a.h, nullptr);
    std::vector<int> strengths;
    std::vector<float> block(1024, 0.0f);
    ASSERT_TRUE(FrequencyStrengthAnalyze(a.h, block.data(), strengths));
    // A real block of 1024 samples has 1024 / 2 + 1 = 513 bins, from 0 Hz up to half the sample
    // rate.
    ASSERT_EQ(strengths.size(), 513u);
    // Silence has no logarithm, so -10000 stands for an empty bin.
    for (int s : strengths)
        ASSERT_EQ(s, -10000);

    std::fill(block.begin(), block.end(), 1.0f);  // bin 0: 1024, 60.2 dB
    ASSERT_TRUE(FrequencyStrengthAnalyze(a.h, block.data(), strengths));
    // The strongest bin is the reference, so its 60.2 dB are shown as 0 and the others fall at
    // least 60 below.
    EXPECT_EQ(strengths[0], 0);
    for (size_t k = 1; k < strengths.size(); ++k)
        ASSERT_LE(strengths[k], -60);

    std::fill(block.begin(), block.end(), 0.0001f);  // every bin below 0 dB: absolute levels
    ASSERT_TRUE(FrequencyStrengthAnalyze(a.h, block.data(), strengths));
    // Bin 0 sums to 1024 * 0.0001 = 0.1024, which is -19.8 dB. Conversion to int drops the
    // fraction and gives -19. As the peak is below 0 dB, it is not subtracted.
    EXPECT_EQ(strengths[0], -19);

    // Bins are 48000 / 1024 = 46.875 Hz apart, so this is 4687.5 Hz, with exactly 100 periods in
    // the block and no leakage into neighbouring bins. The peak of about 0.5 * 512 = 256 is above
    // 0 dB, so bin 100 becomes the reference and reads 0.
    const auto tone = signalkit::sine(1024, kRate, 48000.0 * 100 / 1024, 0.5f);  // exactly bin 100
    ASSERT_TRUE(FrequencyStrengthAnalyze(a.h, tone.data(), strengths));
    EXPECT_EQ(std::max_element(strengths.begin(), strengths.end()) - strengths.begin(), 100);
    EXPECT_EQ(strengths[100], 0);
}

TEST(FrequencyAnalyzer, CallerMemoryAndRefusals)
{
    Analyzer a(kRate, 1024);
    const auto tone = signalkit::sine(1024, kRate, 1000.0, 0.5f);
    std::vector<int> room(100 + 8, 12345);
    // `count` carries the room available in and the number of values written out. Of 513 bins only
    // the first 100 may be stored, and the eight values behind them must survive.
    int count = 100;
    ASSERT_TRUE(FrequencyStrengthAnalyzeBounded(a.h, tone.data(), room.data(), count));
    EXPECT_EQ(count, 100);
    for (int i = 100; i < 108; ++i)
        EXPECT_EQ(room[i], 12345);
    std::vector<int> whole(513);
    // Room for more than there is: the call lowers `count` to the 513 bins that exist.
    count = 600;
    ASSERT_TRUE(FrequencyStrengthAnalyzeBounded(a.h, tone.data(), whole.data(), count));
    EXPECT_EQ(count, 513);

    // Three values that differ from any result, so that a refused call which clears or resizes the
    // vector is noticed.
    std::vector<int> untouched = {1, 2, 3};
    EXPECT_FALSE(FrequencyStrengthAnalyze(nullptr, tone.data(), untouched));
    EXPECT_EQ(untouched, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(FrequencyStrengthAnalyze(a.h, nullptr, untouched));
    EXPECT_EQ(CreateAudioFrequencyAnalyzer(kRate, 0), nullptr);
    EXPECT_EQ(CreateAudioFrequencyAnalyzer(kRate, -1024), nullptr);
    DisposeAudioFrequencyAnalyzer(nullptr);
}

} // namespace
