// Noise suppression, speex (type 0) and neural (type 2): speech in noise, the sample paths
// between the stream rate and 48 kHz, the neural frame queue, and the interface's refusals.
#include "SignalKit.h"

#include "Rate48k.h"

#include <sonicfx/NoiseSuppression.h>

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <tuple>

namespace {

constexpr int kSpeex = 0;
constexpr int kNeural = 2;

struct Handle {
    Handle(int type, int frameSize, int rate)
        : type(type)
        , h(CreateNoiseSuppression(type, frameSize, rate))
    {
    }
    ~Handle() { DisposeNoiseSuppression(type, h); }
    int type;
    void *h;
};

// ---- speech in noise ----

struct NoiseCase {
    int type;
    int rate;
    bool pink;
};

std::string caseName(const testing::TestParamInfo<NoiseCase> &info)
{
    return std::string(info.param.type == kSpeex ? "Speex" : "Neural") + std::to_string(info.param.rate) +
           (info.param.pink ? "Pink" : "White");
}

class SpeechInNoise : public testing::TestWithParam<NoiseCase> {};

// Speech after 1 s of noise alone, mixed with noise at 0 dB SNR (noise RMS equal to the RMS
// of the active speech), processed in 10 ms blocks. In speech pauses (10 ms frames of digital
// silence with 50 ms of silence on either side, after the first 2 s) the noise must be at
// least 15 dB down; in speech frames (within 30 dB of the loudest frame) the speech level,
// taken as the output power less the residual noise power of the pauses, within 3 dB.
TEST_P(SpeechInNoise, NoiseInPausesDropsWhileSpeechKeepsItsLevel)
{
    const NoiseCase c = GetParam();
    const auto &spoken = signalkit::speech(c.rate);
    ASSERT_FALSE(spoken.empty());
    std::vector<float> clean(c.rate, 0.0f);
    clean.insert(clean.end(), spoken.begin(), spoken.end());
    clean.resize(clean.size() + c.rate / 2, 0.0f);
    const size_t n = clean.size();
    const int block = c.rate / 100;
    const size_t frames = n / block;

    std::vector<double> frameEnergy(frames);
    double loudest = 0;
    for (size_t f = 0; f < frames; ++f) {
        frameEnergy[f] = std::pow(signalkit::rms(clean, f * block, (f + 1) * block), 2.0);
        loudest = std::max(loudest, frameEnergy[f]);
    }
    double active = 0;
    int activeFrames = 0;
    for (double e : frameEnergy)
        if (e > loudest * 1e-3) {
            active += e;
            ++activeFrames;
        }
    const float speechRms = static_cast<float>(std::sqrt(active / activeFrames));
    const auto noise = c.pink ? signalkit::pinkNoise(n, c.rate, speechRms, 5) : signalkit::whiteNoise(n, speechRms, 5);

    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = clean[i] + noise[i];
    Handle h(c.type, block, c.rate);
    ASSERT_NE(h.h, nullptr);
    for (size_t f = 0; f < frames; ++f)
        ASSERT_TRUE(NoiseSuppressProcessFloat(h.h, c.type, out.data() + f * block, AUDIO_CHANNEL_0, block));

    const int delay = signalkit::bestDelay(clean, out, 2000, c.rate);
    auto quiet = [&](size_t f) {
        for (long j = long(f) - 5; j <= long(f) + 5; ++j)
            if (j >= 0 && j < long(frames) && frameEnergy[j] >= loudest * 1e-6)
                return false;
        return true;
    };
    double pauseIn = 0, pauseOut = 0, speechIn = 0, speechOut = 0;
    int pauseFrames = 0, speechFrames = 0;
    for (size_t f = 2 * c.rate / block; (f + 1) * block + delay <= n; ++f) {
        const size_t s = f * block;
        double eOut = 0, eNoise = 0, eClean = 0;
        for (int i = 0; i < block; ++i) {
            eOut += double(out[s + i + delay]) * out[s + i + delay];
            eNoise += double(noise[s + i]) * noise[s + i];
            eClean += double(clean[s + i]) * clean[s + i];
        }
        if (quiet(f)) {
            pauseIn += eNoise;
            pauseOut += eOut;
            ++pauseFrames;
        } else if (frameEnergy[f] > loudest * 1e-3) {
            speechIn += eClean;
            speechOut += eOut;
            ++speechFrames;
        }
    }
    ASSERT_GT(pauseFrames, 50);
    ASSERT_GT(speechFrames, 300);
    const double noiseReduction = 10 * std::log10(pauseIn / pauseOut);
    const double speechOnly = speechOut - pauseOut / pauseFrames * speechFrames;
    const double speechChange = 10 * std::log10(speechOnly / speechIn);
    RecordProperty("noise_reduction_db", std::to_string(noiseReduction));
    RecordProperty("speech_change_db", std::to_string(speechChange));
    EXPECT_GE(noiseReduction, 15.0);
    EXPECT_GT(speechChange, -3.0);
    EXPECT_LT(speechChange, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Suppressors, SpeechInNoise,
                         testing::Values(NoiseCase{kSpeex, 48000, false}, NoiseCase{kSpeex, 48000, true},
                                         NoiseCase{kSpeex, 44100, false}, NoiseCase{kSpeex, 44100, true},
                                         NoiseCase{kNeural, 48000, false}, NoiseCase{kNeural, 48000, true},
                                         NoiseCase{kNeural, 44100, false}, NoiseCase{kNeural, 44100, true}),
                         caseName);

// ---- sample paths ----

// A block inside a guarded buffer: the samples around it must never change.
struct Guarded {
    static constexpr int kGuard = 64;
    static constexpr float kSentinel = 12345.0f;
    explicit Guarded(const std::vector<float> &block)
        : buffer(block.size() + 2 * kGuard, kSentinel)
    {
        std::copy(block.begin(), block.end(), buffer.begin() + kGuard);
    }
    float *data() { return buffer.data() + kGuard; }
    int size() const { return static_cast<int>(buffer.size()) - 2 * kGuard; }
    bool guardsIntact() const
    {
        for (int i = 0; i < kGuard; ++i)
            if (buffer[i] != kSentinel || buffer[buffer.size() - 1 - i] != kSentinel)
                return false;
        return true;
    }
    std::vector<float> block() const { return {buffer.begin() + kGuard, buffer.end() - kGuard}; }
    std::vector<float> buffer;
};

TEST(NoiseSuppressionPaths, BlocksReachFortyEightKilohertzAndComeBackWhole)
{
    // Per rate and block: the block's 48 kHz length, then a run of blocks through both
    // suppressors in which every sample is written and nothing beyond the block is touched.
    struct Row {
        int rate, count;
        long length48;
    };
    const Row rows[] = {
        {48000, 480, 480}, {44100, 441, 480}, {96000, 960, 480}, {88200, 882, 480},
        {16000, 160, 480}, {8000, 80, 480},   {44100, 512, 557}, {48000, 1024, 1024},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.rate << " Hz, " << row.count << " samples");
        EXPECT_EQ(sonicfx::detail::Rate48k(row.rate).length48(row.count), row.length48);
        for (int type : {kSpeex, kNeural}) {
            Handle h(type, row.count, row.rate);
            ASSERT_NE(h.h, nullptr);
            const auto noise = signalkit::whiteNoise(row.count * 20, 0.1f, 9);
            int changed = 0;
            for (int b = 0; b < 20; ++b) {
                Guarded g({noise.begin() + b * row.count, noise.begin() + (b + 1) * row.count});
                ASSERT_TRUE(NoiseSuppressProcessFloat(h.h, type, g.data(), AUDIO_CHANNEL_0, row.count));
                ASSERT_TRUE(g.guardsIntact());
                const auto out = g.block();
                for (int i = 0; i < row.count; ++i) {
                    ASSERT_TRUE(std::isfinite(out[i]));
                    changed += out[i] != noise[b * row.count + i];
                }
            }
            // From the second block on every sample is processed.
            EXPECT_GE(changed, 19 * row.count * 99 / 100) << "type " << type;
        }
    }
}

TEST(NoiseSuppressionPaths, MultipleOfFortyEightKilohertzRepeatsEachProcessedSample)
{
    for (int type : {kSpeex, kNeural}) {
        Handle h(type, 960, 96000);
        auto block = signalkit::whiteNoise(960, 0.1f, 4);
        for (int b = 0; b < 3; ++b)
            ASSERT_TRUE(NoiseSuppressProcessFloat(h.h, type, block.data(), AUDIO_CHANNEL_0, 960));
        for (int i = 0; i < 960; i += 2)
            ASSERT_EQ(block[i], block[i + 1]) << "type " << type << " sample " << i;
    }
}

TEST(NoiseSuppressionPaths, NeuralQueueDelaysOddBlocksByTheirLength)
{
    // 44.1 kHz in 512-sample blocks: 557 samples at 48 kHz, so the frame queue runs. The
    // first block is silent, the second holds 480 zeros (440 at 44.1 kHz) before processed
    // samples, and from the third block on every sample is processed.
    Handle h(kNeural, 512, 44100);
    const auto noise = signalkit::whiteNoise(512 * 6, 0.2f, 6);
    std::vector<std::vector<float>> out;
    for (int b = 0; b < 6; ++b) {
        std::vector<float> block(noise.begin() + b * 512, noise.begin() + (b + 1) * 512);
        ASSERT_TRUE(NoiseSuppressProcessFloat(h.h, kNeural, block.data(), AUDIO_CHANNEL_0, 512));
        out.push_back(block);
    }
    for (float v : out[0])
        ASSERT_EQ(v, 0.0f);
    for (int i = 0; i < 440; ++i)
        ASSERT_EQ(out[1][i], 0.0f) << i;
    EXPECT_EQ(std::count(out[1].begin() + 441, out[1].end(), 0.0f), 0);
    for (int b = 2; b < 6; ++b)
        EXPECT_EQ(std::count(out[b].begin(), out[b].end(), 0.0f), 0) << "block " << b;
}

TEST(NoiseSuppressionPaths, ShortAndLongBlocksStayInsideTheirBuffers)
{
    // Handles made for 10 ms blocks get blocks of 1 to 4096 samples.
    for (int rate : {8000, 16000, 44100, 48000, 88200, 96000}) {
        for (int type : {kSpeex, kNeural}) {
            Handle h(type, rate / 100, rate);
            ASSERT_NE(h.h, nullptr);
            for (int count : {1, 2, 3, 7, 100, 479, 481, 577, 1000, 4096}) {
                Guarded g(signalkit::whiteNoise(count, 0.1f, count));
                ASSERT_TRUE(NoiseSuppressProcessFloat(h.h, type, g.data(), AUDIO_CHANNEL_1, count));
                ASSERT_TRUE(g.guardsIntact()) << rate << " Hz type " << type << " count " << count;
                for (float v : g.block())
                    ASSERT_TRUE(std::isfinite(v));
            }
        }
    }
}

TEST(NoiseSuppressionPaths, ChannelsKeepSeparateState)
{
    // Two channels through one handle give what each gives through a handle of its own; this
    // covers the neural frame queue, which each channel has to itself.
    for (auto [type, rate, count] : {std::tuple{kSpeex, 48000, 480}, std::tuple{kNeural, 44100, 512},
                                     std::tuple{kNeural, 48000, 480}}) {
        Handle both(type, count, rate), left(type, count, rate), right(type, count, rate);
        const auto a = signalkit::whiteNoise(count * 30, 0.2f, 1);
        const auto b = signalkit::sine(count * 30, rate, 700.0, 0.3f);
        for (int k = 0; k < 30; ++k) {
            std::vector<float> a1(a.begin() + k * count, a.begin() + (k + 1) * count), a2 = a1;
            std::vector<float> b1(b.begin() + k * count, b.begin() + (k + 1) * count), b2 = b1;
            NoiseSuppressProcessFloat(both.h, type, a1.data(), AUDIO_CHANNEL_0, count);
            NoiseSuppressProcessFloat(both.h, type, b1.data(), AUDIO_CHANNEL_1, count);
            NoiseSuppressProcessFloat(left.h, type, a2.data(), AUDIO_CHANNEL_0, count);
            NoiseSuppressProcessFloat(right.h, type, b2.data(), AUDIO_CHANNEL_1, count);
            ASSERT_EQ(a1, a2) << "type " << type << " block " << k;
            ASSERT_EQ(b1, b2) << "type " << type << " block " << k;
        }
    }
}

TEST(NoiseSuppressionPaths, SixteenBitPathMatchesTheFloatPath)
{
    for (auto [type, rate] : {std::pair{kSpeex, 48000}, std::pair{kSpeex, 44100}, std::pair{kNeural, 48000},
                              std::pair{kNeural, 44100}}) {
        const int count = rate / 100;
        Handle f(type, count, rate), s(type, count, rate);
        const auto noise = signalkit::whiteNoise(count * 20, 0.1f, 3);
        for (int k = 0; k < 20; ++k) {
            std::vector<int16_t> shorts(count);
            std::vector<float> floats(count);
            for (int i = 0; i < count; ++i) {
                shorts[i] = static_cast<int16_t>(noise[k * count + i] * 32768.0f);
                floats[i] = shorts[i] / 32768.0f;
            }
            ASSERT_TRUE(NoiseSuppressProcess(s.h, type, shorts.data(), AUDIO_CHANNEL_0, count));
            ASSERT_TRUE(NoiseSuppressProcessFloat(f.h, type, floats.data(), AUDIO_CHANNEL_0, count));
            for (int i = 0; i < count; ++i)
                ASSERT_NEAR(shorts[i], floats[i] * 32768.0f, 1.0) << "type " << type << " rate " << rate;
        }
    }
}

TEST(NoiseSuppressionPaths, FullScaleSaturates)
{
    using sonicfx::detail::toShort;
    EXPECT_EQ(toShort(1.0f), 32767);
    EXPECT_EQ(toShort(-1.0f), -32768);
    EXPECT_EQ(toShort(0.5f), 16384);
    EXPECT_EQ(toShort(-0.99999f), -32767);
    EXPECT_EQ(toShort(4.0f), 32767);
    EXPECT_EQ(toShort(NAN), 0);
}

TEST(NoiseSuppressionInterface, RefusalsLeaveTheBlockUntouched)
{
    EXPECT_EQ(CreateNoiseSuppression(1, 480, 48000), nullptr);
    EXPECT_EQ(CreateNoiseSuppression(3, 480, 48000), nullptr);
    EXPECT_EQ(CreateNoiseSuppression(0, 0, 48000), nullptr);
    EXPECT_EQ(CreateNoiseSuppression(2, 480, 0), nullptr);

    Handle speex(kSpeex, 480, 48000), neural(kNeural, 480, 48000);
    const auto input = signalkit::whiteNoise(480, 0.1f, 2);
    struct Call {
        void *handle;
        int type;
        AUDIO_CHANNEL channel;
    };
    const Call refused[] = {
        {nullptr, kSpeex, AUDIO_CHANNEL_0},             // null handle
        {speex.h, 1, AUDIO_CHANNEL_0},                  // unknown type
        {speex.h, kNeural, AUDIO_CHANNEL_0},            // not this handle's type
        {neural.h, kSpeex, AUDIO_CHANNEL_0},            // not this handle's type
        {speex.h, kSpeex, static_cast<AUDIO_CHANNEL>(2)},  // no state for a third channel
        {neural.h, kNeural, static_cast<AUDIO_CHANNEL>(-1)},
    };
    for (const Call &c : refused) {
        auto block = input;
        EXPECT_FALSE(NoiseSuppressProcessFloat(c.handle, c.type, block.data(), c.channel, 480));
        EXPECT_EQ(block, input);
        std::vector<int16_t> shorts(480, 1000);
        EXPECT_FALSE(NoiseSuppressProcess(c.handle, c.type, shorts.data(), c.channel, 480));
        EXPECT_EQ(shorts, std::vector<int16_t>(480, 1000));
    }
    EXPECT_FALSE(NoiseSuppressProcessFloat(speex.h, kSpeex, nullptr, AUDIO_CHANNEL_0, 480));

    EXPECT_TRUE(SetNoiseSuppressVolume(speex.h, kSpeex, -45));
    EXPECT_FALSE(SetNoiseSuppressVolume(neural.h, kNeural, -45));
    EXPECT_FALSE(SetNoiseSuppressVolume(nullptr, kSpeex, -45));
    DisposeNoiseSuppression(kSpeex, nullptr);
}

// Neither suppressor has a "level" or an "intensity ratio": the calls say so (-1) and the
// suppressor goes on exactly as one that never received them.
TEST(NoiseSuppressionInterface, LevelAndIntensityRatioAreRefusedAndChangeNothing)
{
    for (int type : {kSpeex, kNeural}) {
        SCOPED_TRACE(type);
        Handle asked(type, 480, 48000);
        Handle untouched(type, 480, 48000);
        for (int level : {-45, 0, 3})
            EXPECT_EQ(SetNoiseSuppressLevel(asked.h, type, level), -1);
        for (float ratio : {0.0f, 0.5f, 1.0f})
            EXPECT_EQ(SetNoiseSuppressIntensityRatio(asked.h, type, ratio), -1);
        EXPECT_EQ(SetNoiseSuppressLevel(nullptr, type, -10), -1);
        EXPECT_EQ(SetNoiseSuppressIntensityRatio(nullptr, type, 0.5f), -1);

        const auto noisy = signalkit::whiteNoise(480 * 50, 0.1f, 3);
        auto a = noisy;
        auto b = noisy;
        for (int f = 0; f < 50; ++f) {
            ASSERT_TRUE(NoiseSuppressProcessFloat(asked.h, type, a.data() + f * 480, AUDIO_CHANNEL_0, 480));
            ASSERT_TRUE(NoiseSuppressProcessFloat(untouched.h, type, b.data() + f * 480, AUDIO_CHANNEL_0, 480));
        }
        EXPECT_EQ(a, b);
        EXPECT_NE(a, noisy);
    }
}

} // namespace
