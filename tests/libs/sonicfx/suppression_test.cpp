// Noise suppression, speex (type 0) and neural (type 2): speech in noise, the sample paths
// between the stream rate and 48 kHz, the neural frame queue, and the interface's refusals.
#include "SignalKit.h"

#include "SampleConvert.h"

#include <sonicfx/Log.h>
#include <sonicfx/NoiseSuppression.h>

#include "StandardErrorCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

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

// Pink is cut below 80 Hz as by a voice microphone; FullPink reaches down to a few hertz, with
// most of its power below 100 Hz, as a noise generator makes it.
enum class Noise { White, Pink, Hum, FullPink };

// Mains hum: 50 Hz and its odd harmonics up to 1 kHz, falling 3 dB per harmonic, scaled to
// the given RMS.
std::vector<float> hum(size_t n, int rate, float rms)
{
    std::vector<float> v(n, 0.0f);
    double amplitude = 1.0;
    for (int k = 1; k * 50 <= 1000; k += 2, amplitude *= 0.7071) {
        const auto tone = signalkit::sine(n, rate, 50.0 * k, static_cast<float>(amplitude), 0.3 * k);
        for (size_t i = 0; i < n; ++i)
            v[i] += tone[i];
    }
    const double scale = rms / signalkit::rms(v);
    for (auto &x : v)
        x = static_cast<float>(x * scale);
    return v;
}

// A file of 1 s (or `leadSeconds`) of noise alone, then speech, then 0.5 s of noise alone: the
// clean speech, the noise (RMS equal to the RMS of the active speech: 0 dB SNR) and the
// per-10 ms-frame energies of the clean speech.
struct NoisyFile {
    std::vector<float> clean, noise;
    int frame = 0;
    std::vector<double> frameEnergy;
    double loudest = 0;

    NoisyFile(int rate, Noise kind, double speechSeconds = 0.0, double leadSeconds = 1.0)
    {
        const auto &spoken = signalkit::speech(rate);
        clean.assign(static_cast<size_t>(leadSeconds * rate), 0.0f);
        const size_t take =
            speechSeconds > 0 ? std::min(spoken.size(), size_t(speechSeconds * rate)) : spoken.size();
        clean.insert(clean.end(), spoken.begin(), spoken.begin() + take);
        clean.resize(clean.size() + rate / 2, 0.0f);
        frame = rate / 100;
        const size_t frames = clean.size() / frame;
        frameEnergy.resize(frames);
        for (size_t f = 0; f < frames; ++f) {
            frameEnergy[f] = std::pow(signalkit::rms(clean, f * frame, (f + 1) * frame), 2.0);
            loudest = std::max(loudest, frameEnergy[f]);
        }
        double active = 0;
        int activeFrames = 0;
        for (double e : frameEnergy)
            if (e > loudest * 1e-3) {
                active += e;
                ++activeFrames;
            }
        const float speechRms = static_cast<float>(std::sqrt(active / std::max(1, activeFrames)));
        switch (kind) {
        case Noise::White: noise = signalkit::whiteNoise(clean.size(), speechRms, 5); break;
        case Noise::Pink: noise = signalkit::pinkNoise(clean.size(), rate, speechRms, 5); break;
        case Noise::Hum: noise = hum(clean.size(), rate, speechRms); break;
        case Noise::FullPink: noise = signalkit::pinkNoise(clean.size(), rate, speechRms, 5, 0.0); break;
        }
    }
    std::vector<float> noisy() const
    {
        std::vector<float> v(clean.size());
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = clean[i] + noise[i];
        return v;
    }
    // A pause frame: digital silence in the clean speech within 50 ms either side.
    bool quiet(size_t f) const
    {
        for (long j = long(f) - 5; j <= long(f) + 5; ++j)
            if (j >= 0 && j < long(frameEnergy.size()) && frameEnergy[j] >= loudest * 1e-6)
                return false;
        return true;
    }
    // Active speech: within 20 dB of the loudest frame.
    bool speaking(size_t f) const { return frameEnergy[f] > loudest * 1e-2; }
};

struct Reduction {
    double noiseDb;   // noise in the pauses, input over output
    double speechDb;  // speech level in speech frames, output (less the residual noise) over clean
};

// Over the whole file, from its first sample: the output is read `delay` samples late.
Reduction measure(const NoisyFile &file, const std::vector<float> &out, int delay)
{
    double pauseIn = 0, pauseOut = 0, speechIn = 0, speechOut = 0;
    int pauseFrames = 0, speechFrames = 0;
    const size_t block = file.frame;
    for (size_t f = 0; (f + 1) * block + delay <= out.size(); ++f) {
        const size_t s = f * block;
        double eOut = 0, eNoise = 0, eClean = 0;
        for (size_t i = 0; i < block; ++i) {
            eOut += double(out[s + i + delay]) * out[s + i + delay];
            eNoise += double(file.noise[s + i]) * file.noise[s + i];
            eClean += double(file.clean[s + i]) * file.clean[s + i];
        }
        if (file.quiet(f)) {
            pauseIn += eNoise;
            pauseOut += eOut;
            ++pauseFrames;
        } else if (file.speaking(f)) {
            speechIn += eClean;
            speechOut += eOut;
            ++speechFrames;
        }
    }
    EXPECT_GT(pauseFrames, 100);
    EXPECT_GT(speechFrames, 80);
    const double speechOnly = speechOut - pauseOut / pauseFrames * speechFrames;
    return {10 * std::log10(pauseIn / pauseOut), 10 * std::log10(speechOnly / speechIn)};
}

struct NoiseCase {
    int type;
    int rate;
    Noise noise;
    int block = 0; // samples per call; 0: 10 ms
};

std::string caseName(const testing::TestParamInfo<NoiseCase> &info)
{
    static const char *const names[] = {"White", "Pink", "Hum", "FullPink"};
    return std::string(info.param.type == kSpeex ? "Speex" : "Neural") + std::to_string(info.param.rate) +
           names[static_cast<int>(info.param.noise)] +
           (info.param.block ? "Block" + std::to_string(info.param.block) : std::string());
}

class SpeechInNoise : public testing::TestWithParam<NoiseCase> {};

// Speech in noise at 0 dB SNR, processed in 10 ms blocks (the neural suppressor at 44.1 and
// 48 kHz also in blocks of 64 and 4096 samples) and measured over the whole file,
// its first second of noise alone included: the noise in the pauses (10 ms frames of digital
// silence with 50 ms of silence on either side) at least 10 dB (speex) or 15 dB (neural)
// down; the level of active speech (frames within 20 dB of the loudest), taken as the output
// power less the residual noise power of the pauses, within 1.5 dB of the clean one.
TEST_P(SpeechInNoise, NoiseInPausesDropsWhileSpeechKeepsItsLevel)
{
    const NoiseCase c = GetParam();
    const NoisyFile file(c.rate, c.noise);
    ASSERT_GT(file.clean.size(), size_t(c.rate) * 3);
    std::vector<float> out = file.noisy();
    const int block = c.block ? c.block : file.frame;
    Handle h(c.type, block, c.rate);
    ASSERT_NE(h.h, nullptr);
    for (size_t at = 0; at < out.size(); at += size_t(block)) {
        const int n = static_cast<int>(std::min(out.size() - at, size_t(block))); // the last may be short
        ASSERT_TRUE(NoiseSuppressProcessFloat(h.h, c.type, out.data() + at, AUDIO_CHANNEL_0, n));
    }

    const int delay = signalkit::bestDelay(file.clean, out, c.rate / 20, c.rate);
    const Reduction r = measure(file, out, delay);
    RecordProperty("noise_reduction_db", std::to_string(r.noiseDb));
    RecordProperty("speech_change_db", std::to_string(r.speechDb));
    EXPECT_GE(r.noiseDb, c.type == kSpeex ? 10.0 : 15.0);
    EXPECT_GT(r.speechDb, -1.5);
    EXPECT_LT(r.speechDb, 1.5);
}

std::vector<NoiseCase> noiseCases()
{
    std::vector<NoiseCase> cases;
    for (int type : {kSpeex, kNeural})
        for (int rate : {8000, 16000, 44100, 48000, 96000})
            for (Noise noise : {Noise::White, Noise::Pink, Noise::Hum})
                cases.push_back({type, rate, noise});
    // Pink noise reaching down to a few hertz, and other block sizes, for the neural suppressor.
    for (int rate : {8000, 16000, 44100, 48000, 96000})
        cases.push_back({kNeural, rate, Noise::FullPink});
    for (int rate : {44100, 48000})
        for (Noise noise : {Noise::White, Noise::Pink, Noise::Hum, Noise::FullPink})
            for (int block : {64, 4096})
                cases.push_back({kNeural, rate, noise, block});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Suppressors, SpeechInNoise, testing::ValuesIn(noiseCases()), caseName);

// The speex suppressor's strength is its level: a deeper level takes more noise out.
TEST(SpeechInNoiseLevel, SpeexLevelSetsTheStrength)
{
    const NoisyFile file(48000, Noise::White, 2.0);
    double previous = 0;
    for (int level : {-6, -15, -30, -45}) {
        Handle h(kSpeex, 480, 48000);
        ASSERT_TRUE(SetNoiseSuppressVolume(h.h, kSpeex, level));
        std::vector<float> out = file.noisy();
        for (size_t f = 0; (f + 1) * 480 <= out.size(); ++f)
            ASSERT_TRUE(NoiseSuppressProcessFloat(h.h, kSpeex, out.data() + f * 480, AUDIO_CHANNEL_0, 480));
        const Reduction r = measure(file, out, GetNoiseSuppressLatency(h.h, kSpeex));
        SCOPED_TRACE(testing::Message() << "level " << level << ": " << r.noiseDb << " dB");
        EXPECT_LE(r.noiseDb, -level + 1.0);
        // Down to -30 dB each step takes more out; below that the noise tracker, not the
        // level, sets the limit.
        EXPECT_GT(r.noiseDb, level == -15 ? previous + 3.0 : level == -30 ? previous + 1.0 : previous - 0.5);
        previous = r.noiseDb;
    }
}

// Speech from the stream's first sample, or after 50 ms of noise: the suppressor learns the
// noise from the first frames, and must not take the speech for it. Over the first 0.5 s of
// active speech the output keeps the clean speech's level within 1.5 dB (only a loss is
// bounded: the residual noise adds to the output).
TEST(SpeechInNoiseLevel, SpeechFromTheStartKeepsItsLevel)
{
    for (int type : {kSpeex, kNeural})
        for (Noise kind : {Noise::White, Noise::Pink})
            for (double lead : {0.0, 0.05}) {
                SCOPED_TRACE(testing::Message() << "type " << type << " noise " << static_cast<int>(kind) << " lead "
                                                << lead);
                const NoisyFile file(48000, kind, 2.0, lead);
                std::vector<float> out = file.noisy();
                Handle h(type, 480, 48000);
                for (size_t at = 0; at + 480 <= out.size(); at += 480)
                    ASSERT_TRUE(NoiseSuppressProcessFloat(h.h, type, out.data() + at, AUDIO_CHANNEL_0, 480));
                const size_t delay = static_cast<size_t>(GetNoiseSuppressLatency(h.h, type));
                const size_t first = static_cast<size_t>(lead * 100), last = first + 50;
                double clean = 0, output = 0;
                for (size_t f = first; f < last && (f + 1) * 480 + delay <= out.size(); ++f)
                    if (file.speaking(f))
                        for (size_t i = f * 480; i < (f + 1) * 480; ++i) {
                            clean += double(file.clean[i]) * file.clean[i];
                            output += double(out[i + delay]) * out[i + delay];
                        }
                ASSERT_GT(clean, 0.0);
                EXPECT_GT(10 * std::log10(output / clean), -1.5);
            }
}

// ---- any block size ----

// A stream cut into blocks: one fixed size, or sizes that change from call to call.
std::vector<int> blockSizes(int pattern)
{
    if (pattern > 0)
        return {pattern};
    return {1, 333, 480, 7, 1024, 95, 2000, 441, 4096, 2, 479};
}

// Runs `in` through channel `channel` of `h` in blocks of the pattern, in place.
void runBlocks(void *h, int type, std::vector<float> &samples, AUDIO_CHANNEL channel, int pattern)
{
    const auto sizes = blockSizes(pattern);
    size_t at = 0;
    for (size_t k = 0; at < samples.size(); ++k) {
        const int n = static_cast<int>(std::min<size_t>(sizes[k % sizes.size()], samples.size() - at));
        ASSERT_TRUE(NoiseSuppressProcessFloat(h, type, samples.data() + at, channel, n));
        at += n;
    }
}

double largestStep(const std::vector<float> &v, size_t from)
{
    double step = 0;
    for (size_t i = std::max<size_t>(from, 1); i < v.size(); ++i)
        step = std::max(step, std::fabs(double(v[i]) - v[i - 1]));
    return step;
}

class AnyBlockSize : public testing::TestWithParam<std::tuple<int, int>> {};

// Speech in white noise at 0 dB SNR, in mono and in stereo beside a silent channel, in blocks
// of 1, 7, 441, 479, 480, 1000 and 4096 samples and of sizes changing from call to call. Every
// run gives the very samples of the run in 10 ms blocks: output as long as the input, no gap,
// no click, the same latency whatever the blocks, except at 48 kHz, where blocks of whole
// 10 ms frames need no lead and every other block size gets the same samples one frame later
// (after a frame of silence). The latency is the one the handle reports, no sample jumps
// further than the clean speech does, and the silent channel stays silent.
TEST_P(AnyBlockSize, OutputDoesNotDependOnTheBlocks)
{
    const auto [type, rate] = GetParam();
    const NoisyFile file(rate, Noise::White, 1.5);
    const std::vector<float> input = file.noisy();

    Handle reference(type, rate / 100, rate);
    ASSERT_NE(reference.h, nullptr);
    std::vector<float> expected = input;
    runBlocks(reference.h, type, expected, AUDIO_CHANNEL_0, rate / 100);

    const int latency = GetNoiseSuppressLatency(reference.h, type);
    const int measured = signalkit::bestDelay(file.clean, expected, rate / 20, rate);
    EXPECT_NEAR(measured, latency, 2 + rate / 24000);
    // At 48 kHz in 10 ms blocks the suppressor's own frame alone (10 ms); at other rates a
    // frame of queueing as well, and at most 7 ms more for the resampling filters.
    EXPECT_GE(latency, rate == 48000 ? rate / 100 : rate / 50);
    EXPECT_LE(latency, rate * (rate == 48000 ? 10 : 27) / 1000);
    // No click: no step larger than the unbroken input's.
    EXPECT_LE(largestStep(expected, latency), largestStep(input, 0));
    // The first samples are the lead of silence, the rest all come from the suppressor.
    EXPECT_LT(signalkit::rms(expected, 0, latency / 2), 1e-9);

    for (int pattern : {1, 7, 441, 479, 480, 1000, 4096, 0}) {
        SCOPED_TRACE(testing::Message() << "blocks " << (pattern ? std::to_string(pattern) : "varying"));
        Handle mono(type, pattern ? pattern : 480, rate);
        std::vector<float> out = input;
        runBlocks(mono.h, type, out, AUDIO_CHANNEL_0, pattern);
        const size_t shift = rate == 48000 && pattern != 480 ? 480 : 0;
        ASSERT_EQ(GetNoiseSuppressLatency(mono.h, type), latency + static_cast<int>(shift));
        // The reference's samples, `shift` later: silence before them.
        const auto deviation = [&](const std::vector<float> &v) {
            double worst = 0;
            for (size_t i = 0; i < v.size(); ++i)
                worst = std::max(worst, std::fabs(double(v[i]) - (i >= shift ? expected[i - shift] : 0.0)));
            return worst;
        };
        EXPECT_LE(deviation(out), 1e-6);

        // Stereo, the left channel silent: right as in mono, left untouched by the right.
        Handle stereo(type, pattern ? pattern : 480, rate);
        std::vector<float> left(input.size(), 0.0f), right = input;
        const auto sizes = blockSizes(pattern);
        for (size_t at = 0, k = 0; at < input.size(); ++k) {
            const int n = static_cast<int>(std::min<size_t>(sizes[k % sizes.size()], input.size() - at));
            ASSERT_TRUE(NoiseSuppressProcessFloat(stereo.h, type, left.data() + at, AUDIO_CHANNEL_0, n));
            ASSERT_TRUE(NoiseSuppressProcessFloat(stereo.h, type, right.data() + at, AUDIO_CHANNEL_1, n));
            at += n;
        }
        EXPECT_EQ(signalkit::rms(left), 0.0);
        EXPECT_EQ(*std::max_element(left.begin(), left.end()), 0.0f);
        EXPECT_EQ(*std::min_element(left.begin(), left.end()), 0.0f);
        EXPECT_LE(deviation(right), 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Suppressors, AnyBlockSize,
                         testing::Combine(testing::Values(kSpeex, kNeural),
                                          testing::Values(8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200,
                                                          96000)),
                         [](const testing::TestParamInfo<std::tuple<int, int>> &info) {
                             return std::string(std::get<0>(info.param) == kSpeex ? "Speex" : "Neural") +
                                    std::to_string(std::get<1>(info.param));
                         });

// At 96 kHz a 30 kHz tone, which 48 kHz cannot carry, is filtered out on the way down rather
// than folded onto 18 kHz.
TEST(NoiseSuppressionPaths, RatesAboveFortyEightKilohertzAreFilteredNotFolded)
{
    const int rate = 96000;
    for (int type : {kSpeex, kNeural}) {
        Handle h(type, 960, rate);
        auto tone = signalkit::sine(rate, rate, 30000.0, 0.3f);
        const auto speechLike = signalkit::sine(rate, rate, 440.0, 0.3f);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] += speechLike[i];
        for (size_t at = 0; at < tone.size(); at += 960)
            ASSERT_TRUE(NoiseSuppressProcessFloat(h.h, type, tone.data() + at, AUDIO_CHANNEL_0, 960));
        const size_t n = 16384;
        const auto magnitudes = signalkit::spectrum(tone, tone.size() - n, n);
        const double folded = signalkit::bandEnergy(magnitudes, rate, n, 17500.0, 18500.0);
        const double original = signalkit::bandEnergy(magnitudes, rate, n, 29500.0, 30500.0);
        const double kept = signalkit::bandEnergy(magnitudes, rate, n, 400.0, 480.0);
        EXPECT_LT(folded, kept * 1e-4) << "type " << type;
        EXPECT_LT(original, kept * 1e-4) << "type " << type;
    }
}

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

// The 16-bit path at any block size, blocks longer than its conversion buffer (1024) included.
TEST(NoiseSuppressionPaths, SixteenBitPathMatchesTheFloatPath)
{
    for (auto [type, rate] : {std::pair{kSpeex, 48000}, std::pair{kSpeex, 44100}, std::pair{kNeural, 48000},
                              std::pair{kNeural, 44100}})
        for (int pattern : {rate / 100, 1, 7, 4096, 0}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " rate " << rate << " blocks " << pattern);
            Handle f(type, pattern ? pattern : 480, rate), s(type, pattern ? pattern : 480, rate);
            const auto noise = signalkit::whiteNoise(rate / 5, 0.1f, 3);
            std::vector<int16_t> shorts(noise.size());
            std::vector<float> floats(noise.size());
            for (size_t i = 0; i < noise.size(); ++i) {
                shorts[i] = static_cast<int16_t>(noise[i] * 32768.0f);
                floats[i] = shorts[i] / 32768.0f;
            }
            const auto sizes = blockSizes(pattern);
            for (size_t at = 0, k = 0; at < noise.size(); ++k) {
                const int n = static_cast<int>(std::min<size_t>(sizes[k % sizes.size()], noise.size() - at));
                ASSERT_TRUE(NoiseSuppressProcess(s.h, type, shorts.data() + at, AUDIO_CHANNEL_0, n));
                ASSERT_TRUE(NoiseSuppressProcessFloat(f.h, type, floats.data() + at, AUDIO_CHANNEL_0, n));
                at += n;
            }
            int off = 0;
            for (size_t i = 0; i < noise.size(); ++i)
                off += std::fabs(shorts[i] - floats[i] * 32768.0f) > 1.0;
            EXPECT_EQ(off, 0);
            // Not a run of silence: the suppressor's output came through.
            EXPECT_GT(signalkit::rms(floats, floats.size() / 2, floats.size()), 1e-4);
        }
}

// Samples a stream should never hold (NaN, infinities, far beyond full scale): the output
// stays finite and the suppression carries on after them (a NaN stayed in the neural
// suppressor's memory and every later sample came out NaN).
TEST(NoiseSuppressionPaths, BadSamplesLeaveNoTrace)
{
    for (int type : {kSpeex, kNeural}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        const int rate = 48000;
        Handle h(type, 480, rate);
        const auto noise = signalkit::whiteNoise(rate * 3, 0.05f, 4);
        std::vector<float> out = noise;
        const float bad[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f};
        for (int i = 0; i < 100; ++i)
            out[rate + i] = bad[i % 5];
        for (size_t at = 0; at < out.size(); at += 480)
            ASSERT_TRUE(NoiseSuppressProcessFloat(h.h, type, out.data() + at, AUDIO_CHANNEL_0, 480));
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v));
        // The last second: the noise well down again.
        EXPECT_LT(signalkit::rms(out, 2 * rate, 3 * rate), signalkit::rms(noise, 2 * rate, 3 * rate) * 0.316);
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
    // Unknown types; rates and frame sizes the suppressors cannot serve (rates of 1 or
    // 100 Hz crashed inside speexdsp, huge frame sizes threw out of the library).
    const struct {
        int type, frameSize, rate;
    } refusedCreations[] = {
        {1, 480, 48000},   {3, 480, 48000},       {-1, 480, 48000},    {kSpeex, 0, 48000},
        {kNeural, 480, 0}, {kSpeex, 1, 1},        {kNeural, 1, 100},   {kSpeex, 480, 999},
        {kNeural, 480, 384001}, {kSpeex, 480, -48000}, {kSpeex, -480, 48000}, {kSpeex, 1 << 30, 48000},
        {kNeural, 2147483647, 48000}, {kSpeex, 480, 2147483647},
    };
    for (const auto &c : refusedCreations)
        EXPECT_EQ(CreateNoiseSuppression(c.type, c.frameSize, c.rate), nullptr)
            << c.type << " " << c.frameSize << " " << c.rate;
    for (int type : {kSpeex, kNeural}) {
        Handle lowest(type, 1, 1000), highest(type, 4096, 384000);
        EXPECT_NE(lowest.h, nullptr);
        EXPECT_NE(highest.h, nullptr);
    }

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
    EXPECT_EQ(GetNoiseSuppressLatency(nullptr, kSpeex), -1);
    EXPECT_EQ(GetNoiseSuppressLatency(speex.h, kNeural), -1);
    // At 48 kHz in blocks of whole 10 ms frames: the suppressor's own frame alone; in other
    // blocks one frame of queueing as well.
    EXPECT_EQ(GetNoiseSuppressLatency(speex.h, kSpeex), 480);
    EXPECT_EQ(GetNoiseSuppressLatency(neural.h, kNeural), 480);
    for (int type : {kSpeex, kNeural}) {
        Handle whole(type, 960, 48000), other(type, 441, 48000);
        EXPECT_EQ(GetNoiseSuppressLatency(whole.h, type), 480);
        EXPECT_EQ(GetNoiseSuppressLatency(other.h, type), 960);
        // A block that is not whole frames on a handle made for whole ones: a frame more.
        std::vector<float> block(100, 0.0f);
        ASSERT_TRUE(NoiseSuppressProcessFloat(whole.h, type, block.data(), AUDIO_CHANNEL_0, 100));
        EXPECT_EQ(GetNoiseSuppressLatency(whole.h, type), 960);

        // Twenty whole frames, then blocks of 100: the output of a run in whole frames up to
        // there, a frame of silence, then the same output one frame later.
        const auto noise = signalkit::whiteNoise(48000, 0.1f, 9);
        Handle reference(type, 480, 48000), mixed(type, 480, 48000);
        std::vector<float> expected = noise, out = noise;
        for (size_t at = 0; at < expected.size(); at += 480)
            ASSERT_TRUE(NoiseSuppressProcessFloat(reference.h, type, expected.data() + at, AUDIO_CHANNEL_0, 480));
        const size_t change = 20 * 480;
        for (size_t at = 0; at < out.size();) {
            const int n = at < change ? 480 : static_cast<int>(std::min<size_t>(100, out.size() - at));
            ASSERT_TRUE(NoiseSuppressProcessFloat(mixed.h, type, out.data() + at, AUDIO_CHANNEL_0, n));
            at += static_cast<size_t>(n);
        }
        double worst = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            const double want = i < change ? expected[i] : i < change + 480 ? 0.0 : expected[i - 480];
            worst = std::max(worst, std::fabs(out[i] - want));
        }
        EXPECT_LE(worst, 1e-6) << "type " << type;
        EXPECT_GT(signalkit::rms(out, change + 480), 1e-4);
    }
    DisposeNoiseSuppression(kSpeex, nullptr);
}

// The library writes nothing by itself: a suppressor that cannot be made and the refused
// settings reach a callback a caller installs, each as one whole line without a line end, and
// standard error gets nothing, with a callback or without one.
TEST(NoiseSuppressionInterface, LogLinesGoToTheInstalledCallbackOnly)
{
    const auto refusedCalls = [] {
        EXPECT_EQ(CreateNoiseSuppression(kSpeex, 0, 48000), nullptr);
        EXPECT_EQ(SetNoiseSuppressLevel(nullptr, kSpeex, 3), -1);
        EXPECT_EQ(SetNoiseSuppressIntensityRatio(nullptr, kNeural, 0.5f), -1);
    };
    std::vector<std::string> seen;
    lumi::test::StandardErrorCapture capture;
    ASSERT_TRUE(capture.active());
    refusedCalls();
    sonicfx::setLogCallback(
        [](const char *line, void *data) { static_cast<std::vector<std::string> *>(data)->push_back(line); }, &seen);
    refusedCalls();
    sonicfx::setLogCallback(nullptr, nullptr);
    refusedCalls();
    EXPECT_EQ(capture.take(), "");
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "no noise suppressor for 0-sample blocks at 48000 Hz",
                        "SetNoiseSuppressLevel(type 0, level 3) refused: no suppressor has this setting",
                        "SetNoiseSuppressIntensityRatio(type 2, ratio 0.5) refused: no suppressor has this setting",
                    }));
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
