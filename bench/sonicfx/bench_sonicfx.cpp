// CPU time of libsonicfx's blocks per second of 48 kHz stereo audio, in 10 ms blocks, beside
// two peers run on the same input in the same run: speexdsp's preprocessor called directly,
// and GStreamer's webrtcdsp noise suppression; the echo canceller beside speexdsp's own echo
// canceller called directly.
//
// Input: espeak-ng speech mixed with white noise at 0 dB SNR (a synthetic voiced signal if
// espeak-ng or sox is missing). One benchmark iteration processes one second of audio, so
// its CPU time is the CPU time per second of audio; "core%" is that time in percent of one
// core. Targets: every block under 1 % of a core; the neural suppressor no slower than
// webrtcdsp; a chain of every effect type at the engine's default settings under 2.5 %; the
// suppressors fed blocks of 1 to 4096 samples, or of changing sizes, at most 1.5 x the CPU of
// 480-sample blocks (measured side by side, see Sonicfx_SuppressionBlockSizes).
// Run with --benchmark_repetitions=5 (or more): each figure is then the median of the runs,
// printed with their spread, so that one burst of load on a shared machine does not decide it.
#include <sonicfx/CompressorLimiter.h>
#include <sonicfx/EffectPrimitives.h>
#include <sonicfx/Equalizer.h>
#include <sonicfx/NoiseGate.h>
#include <sonicfx/NoiseSuppression.h>
#include <sonicfx/Sonicfx.h>
#include <sonicfx/VexaVoiceEffect.h>
#include <sonicfx/Vocoder.h>
#include <voxdsp/AcousticEchoCancelling.h>
#include <voxdsp/Deesser.h>
#include <voxdsp/FrequencyAnalyzer.h>

#include <benchmark/benchmark.h>
#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace sonicfx;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 480;
constexpr int kBlocks = kRate / kBlock;  // one second

// ---- input ----

struct Input {
    std::vector<float> channel[2];       // one second per channel
    std::vector<int16_t> interleaved;    // the same, 16-bit interleaved
};

std::vector<float> speechOrVoiced()
{
    std::vector<float> v;
    char dirTemplate[] = "/tmp/sonicfx-speech-XXXXXX";
    if (const char *dir = mkdtemp(dirTemplate)) {
        const std::string base = std::string(dir) + "/speech";
        const std::string cmd = "espeak-ng -w '" + base + ".wav' \"Noise suppression keeps every word clear while "
                                "the hiss fades away.\" && sox '" + base + ".wav' -t raw -e floating-point -b 32 "
                                "-r 48000 -c 1 '" + base + ".f32' vol 0.5";
        if (std::system(cmd.c_str()) == 0) {
            std::ifstream in(base + ".f32", std::ios::binary);
            float x;
            while (in.read(reinterpret_cast<char *>(&x), sizeof x))
                v.push_back(x);
        }
        std::remove((base + ".wav").c_str());
        std::remove((base + ".f32").c_str());
        rmdir(dir);
    }
    if (v.size() < static_cast<size_t>(kRate)) {
        v.assign(kRate, 0.0f);
        for (int i = 0; i < kRate; ++i)
            for (int h = 1; h <= 10; ++h)
                v[i] += static_cast<float>(0.3 / h * std::sin(2 * M_PI * 150.0 * h * i / kRate));
    }
    v.resize(kRate);
    return v;
}

const Input &input()
{
    static const Input in = [] {
        Input in;
        const auto speech = speechOrVoiced();
        double e = 0;
        for (float x : speech)
            e += x * x;
        const float level = static_cast<float>(std::sqrt(e / speech.size()));
        std::mt19937 gen(1);
        std::normal_distribution<float> noise(0.0f, level);
        for (auto &c : in.channel) {
            c.resize(kRate);
            for (int i = 0; i < kRate; ++i)
                c[i] = std::clamp(speech[i] + noise(gen), -1.0f, 1.0f);
        }
        in.interleaved.resize(2 * kRate);
        for (int i = 0; i < kRate; ++i)
            for (int c = 0; c < 2; ++c)
                in.interleaved[2 * i + c] = static_cast<int16_t>(in.channel[c][i] * 32767.0f);
        return in;
    }();
    return in;
}


// Runs `block(channel, samples)` over one second of stereo audio per iteration, on a fresh
// copy of the input (copying is outside the timing).
void perChannelBlocks(benchmark::State &state, const std::function<void(int, float *)> &block)
{
    std::vector<float> work[2];
    for (auto _ : state) {
        state.PauseTiming();
        work[0] = input().channel[0];
        work[1] = input().channel[1];
        state.ResumeTiming();
        for (int b = 0; b < kBlocks; ++b)
            for (int c = 0; c < 2; ++c)
                block(c, work[c].data() + b * kBlock);
        benchmark::DoNotOptimize(work[0].data());
    }
}

// ---- peers ----

void Peer_SpeexPreprocessor(benchmark::State &state)
{
    SpeexPreprocessState *st[2];
    for (auto &s : st) {
        s = speex_preprocess_state_init(kBlock, kRate);
        int on = 1, level = -30;
        speex_preprocess_ctl(s, SPEEX_PREPROCESS_SET_DENOISE, &on);
        speex_preprocess_ctl(s, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &level);
    }
    std::vector<int16_t> frames[2];
    for (int c = 0; c < 2; ++c) {
        frames[c].resize(kRate);
        for (int i = 0; i < kRate; ++i)
            frames[c][i] = input().interleaved[2 * i + c];
    }
    std::vector<int16_t> work[2];
    for (auto _ : state) {
        state.PauseTiming();
        work[0] = frames[0];
        work[1] = frames[1];
        state.ResumeTiming();
        for (int b = 0; b < kBlocks; ++b)
            for (int c = 0; c < 2; ++c)
                speex_preprocess_run(st[c], work[c].data() + b * kBlock);
    }
    for (auto *s : st)
        speex_preprocess_state_destroy(s);
}

void Peer_WebrtcdspNoiseSuppression(benchmark::State &state)
{
    gst_init(nullptr, nullptr);
    if (!gst_registry_check_feature_version(gst_registry_get(), "webrtcdsp", 1, 0, 0)) {
        state.SkipWithError("webrtcdsp is not available");
        return;
    }
    // Noise suppression only (no echo canceller, so no probe is needed).
    GstHarness *h = gst_harness_new_parse("webrtcdsp echo-cancel=false gain-control=false high-pass-filter=false "
                                          "noise-suppression=true voice-detection=false");
    gst_harness_set_src_caps_str(h, "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=2");
    std::vector<GstBuffer *> buffers;
    for (int b = 0; b < kBlocks; ++b)
        buffers.push_back(gst_buffer_new_memdup(input().interleaved.data() + 2 * b * kBlock,
                                                2 * kBlock * sizeof(int16_t)));
    for (auto _ : state) {
        for (int b = 0; b < kBlocks; ++b) {
            GstBuffer *buf = gst_buffer_copy_deep(buffers[b]);
            GST_BUFFER_PTS(buf) = gst_util_uint64_scale(b, GST_SECOND, kBlocks);
            GST_BUFFER_DURATION(buf) = GST_SECOND / kBlocks;
            gst_harness_push(h, buf);
            if (GstBuffer *out = gst_harness_try_pull(h))
                gst_buffer_unref(out);
        }
    }
    for (GstBuffer *b : buffers)
        gst_buffer_unref(b);
    gst_harness_teardown(h);
}

void Peer_SpeexEchoCanceller(benchmark::State &state)
{
    // speexdsp's echo canceller and residual-echo preprocessor called directly, with the
    // configuration of the library's canceller (10 ms frames, 120 ms filter).
    SpeexEchoState *echo[2];
    SpeexPreprocessState *pre[2];
    int rate = kRate;
    for (int c = 0; c < 2; ++c) {
        echo[c] = speex_echo_state_init(kBlock, 5760);
        speex_echo_ctl(echo[c], SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
        pre[c] = speex_preprocess_state_init(kBlock, kRate);
        speex_preprocess_ctl(pre[c], SPEEX_PREPROCESS_SET_ECHO_STATE, echo[c]);
    }
    std::vector<int16_t> channel[2], out(kBlock);
    for (int c = 0; c < 2; ++c) {
        channel[c].resize(kRate);
        for (int i = 0; i < kRate; ++i)
            channel[c][i] = input().interleaved[2 * i + c];
    }
    for (auto _ : state) {
        for (int b = 0; b < kBlocks; ++b)
            for (int c = 0; c < 2; ++c) {
                speex_echo_cancellation(echo[c], channel[c].data() + b * kBlock, channel[1 - c].data() + b * kBlock,
                                        out.data());
                speex_preprocess_run(pre[c], out.data());
            }
        benchmark::DoNotOptimize(out.data());
    }
    for (int c = 0; c < 2; ++c) {
        speex_preprocess_state_destroy(pre[c]);
        speex_echo_state_destroy(echo[c]);
    }
}

// ---- libsonicfx ----

void Suppression(benchmark::State &state, int type)
{
    void *h = CreateNoiseSuppression(type, kBlock, kRate);
    perChannelBlocks(state, [&](int c, float *s) {
        NoiseSuppressProcessFloat(h, type, s, static_cast<AUDIO_CHANNEL>(c), kBlock);
    });
    DisposeNoiseSuppression(type, h);
}

// ---- the suppressors at every block size, measured side by side ----
//
// Blocks of 1, 7, 441, 479, 480, 1000 and 4096 samples and of changing sizes (1 to 1100, the
// same sequence every time) against 480-sample blocks, at 48 and 44.1 kHz. Each size has a
// suppressor of its own, warmed up with one second of audio first. A round measures every size
// once, one after the other, the order turned round from round to round; a measurement is the
// thread's CPU time for two seconds of stereo audio (the input copied afresh outside the
// timing), and each size is compared with the 480-sample measurement of the same round, so
// that a change of load between rounds weighs on both sides alike. The target is judged on
// the median of those ratios.

constexpr int kBlockSizes[] = {1, 7, 441, 479, 480, 1000, 4096, 0};  // 0: changing sizes
constexpr int kReferenceSize = 4;                                     // 480 samples
constexpr int kRoundsPerRun = 20;

struct BlockSeries {
    std::vector<double> cpu;    // CPU seconds per second of audio, one per round
    std::vector<double> ratio;  // to the 480-sample block of the same round
};
// By suppressor name, rate and block size (0: changing sizes).
std::map<std::string, std::map<int, std::map<int, BlockSeries>>> g_blockSeries;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

const std::vector<int> &changingSizes()
{
    static const std::vector<int> sizes = [] {
        std::vector<int> v;
        std::mt19937 gen(3);
        std::uniform_int_distribution<int> size(1, 1100);
        for (int total = 0; total < kRate; total += v.back())
            v.push_back(size(gen));
        return v;
    }();
    return sizes;
}

// One second of stereo audio at `rate` (the 48 kHz input taken as it is: the cost does not
// depend on content) in blocks of `block` samples, the last one shorter, the channels taking
// turns block by block as the voice engine sends them. Returns the CPU seconds it took.
double oneSecond(void *h, int type, int rate, int block, std::vector<float> (&work)[2])
{
    work[0] = input().channel[0];
    work[1] = input().channel[1];
    const std::vector<int> &sizes = changingSizes();
    size_t next = 0;
    const double start = threadCpuSeconds();
    for (int at = 0; at < rate;) {
        const int n = std::min(block > 0 ? block : sizes[next++ % sizes.size()], rate - at);
        for (int c = 0; c < 2; ++c)
            NoiseSuppressProcessFloat(h, type, work[c].data() + at, static_cast<AUDIO_CHANNEL>(c), n);
        at += n;
    }
    const double cpu = threadCpuSeconds() - start;
    benchmark::DoNotOptimize(work[0].data());
    benchmark::DoNotOptimize(work[1].data());
    return cpu;
}

void Sonicfx_SuppressionBlockSizes(benchmark::State &state)
{
    struct Suppressor {
        const char *name;
        int type;
    };
    const Suppressor suppressors[] = {{"speex", 0}, {"neural", 2}};
    const int rates[] = {48000, 44100};
    constexpr int kSizes = static_cast<int>(std::size(kBlockSizes));
    std::vector<float> work[2];
    for (auto _ : state) {
        std::map<std::pair<int, int>, std::array<void *, kSizes>> handles;
        auto disposeAll = [&] {
            for (auto &[key, list] : handles)
                for (void *h : list)
                    DisposeNoiseSuppression(key.first, h);
        };
        for (const Suppressor &s : suppressors)
            for (int rate : rates) {
                std::array<void *, kSizes> &list = handles[{s.type, rate}];
                list.fill(nullptr);
                for (int i = 0; i < kSizes; ++i) {
                    list[i] = CreateNoiseSuppression(s.type, kBlockSizes[i] > 0 ? kBlockSizes[i] : 480, rate);
                    if (!list[i]) {
                        disposeAll();
                        state.SkipWithError("a suppressor could not be made");
                        return;
                    }
                    oneSecond(list[i], s.type, rate, kBlockSizes[i], work);  // warm-up
                }
            }
        for (int round = 0; round < kRoundsPerRun; ++round)
            for (const Suppressor &s : suppressors)
                for (int rate : rates) {
                    std::array<double, kSizes> cpu{};
                    for (int k = 0; k < kSizes; ++k) {
                        // Turned by one place each round, and backwards every other round.
                        const int i = (round % 2 ? 2 * kSizes - 1 - k - round % kSizes : k + round) % kSizes;
                        void *h = handles[{s.type, rate}][i];
                        cpu[i] = (oneSecond(h, s.type, rate, kBlockSizes[i], work) +
                                  oneSecond(h, s.type, rate, kBlockSizes[i], work)) /
                                 2;
                    }
                    for (int i = 0; i < kSizes; ++i) {
                        BlockSeries &series = g_blockSeries[s.name][rate][kBlockSizes[i]];
                        series.cpu.push_back(cpu[i]);
                        series.ratio.push_back(cpu[i] / cpu[kReferenceSize]);
                    }
                }
        disposeAll();
    }
}

void Sonicfx_SpeexSuppression(benchmark::State &state)
{
    Suppression(state, 0);
}

void Sonicfx_NeuralSuppression(benchmark::State &state)
{
    Suppression(state, 2);
}

void Sonicfx_NoiseGate(benchmark::State &state)
{
    void *gates[2];
    for (auto &g : gates) {
        g = CreateInstance(0, kRate, 1);
        SetNoisetGateFilterData(g, NoiseGateFilterSetting{});
        UseNoiseGateFilter(g, 0, true);
    }
    perChannelBlocks(state, [&](int c, float *s) { TransferAudioData(gates[c], s, kBlock); });
    for (void *g : gates)
        DisposeInstance(g);
}

void Sonicfx_Compressor(benchmark::State &state)
{
    void *comps[2];
    for (auto &h : comps)
        h = CreateAudioCompressor(kRate, kBlock);
    perChannelBlocks(state, [&](int c, float *s) {
        AudioCompressorAudioProcessFloat(comps[c], s, static_cast<AUDIO_CHANNEL>(c));
    });
    for (void *h : comps)
        DisposeAudioCompressor(h);
}

void Sonicfx_Limiter(benchmark::State &state)
{
    void *lims[2];
    for (auto &h : lims) {
        h = CreateLimiter(kRate, 1, kBlock);
        SetLimiterSetting(h, -3, 100);
    }
    perChannelBlocks(state, [&](int c, float *s) { LimiterAudioProcessFloat(lims[c], s, kBlock); });
    for (void *h : lims)
        DisposeLimtier(h);
}

void Sonicfx_Equalizer10Bands(benchmark::State &state)
{
    std::unique_ptr<EqualizerNBand> eqs[2];
    for (auto &eq : eqs) {
        eq = std::make_unique<EqualizerNBand>(kRate, 10);
        for (int band = 0; band < 10; ++band)
            eq->setGain(band, band % 2 ? 3.0 : -3.0);
    }
    perChannelBlocks(state, [&](int c, float *s) { eqs[c]->process(s, kBlock); });
}

void Sonicfx_Reverb(benchmark::State &state)
{
    Reverb reverbs[2];
    for (auto &r : reverbs)
        r.setSampleRate(kRate);
    perChannelBlocks(state, [&](int c, float *s) { reverbs[c].process(s, kBlock); });
}

void Sonicfx_Echo(benchmark::State &state)
{
    AudioEcho echoes[2];
    for (auto &e : echoes) {
        e.setSampleRate(kRate);
        e.setDelay(250);
        e.setIntensity(0.5f);
        e.setFeedback(0.3f);
    }
    perChannelBlocks(state, [&](int c, float *s) { echoes[c].process(s, kBlock); });
}

void Sonicfx_AutoPan(benchmark::State &state)
{
    AutoPan pans[2] = {AutoPan(kRate), AutoPan(kRate)};
    perChannelBlocks(state, [&](int c, float *s) { pans[c].process(s, kBlock); });
}

void Sonicfx_Amplify(benchmark::State &state)
{
    Amplify amps[2];
    for (auto &a : amps)
        a.setAmp(30.0f);
    perChannelBlocks(state, [&](int c, float *s) { amps[c].process(s, kBlock); });
}

void voiceEffect(benchmark::State &state, const std::function<void(VexaVoiceEffect &)> &configure)
{
    VexaVoiceEffect voice(kRate, 2);
    configure(voice);
    perChannelBlocks(state, [&](int c, float *s) { voice.process(s, kBlock, c); });
}

void Sonicfx_VoicePitch(benchmark::State &state)
{
    voiceEffect(state, [](VexaVoiceEffect &v) {
        v.setPitchEnable(true);
        v.setPitchSemiTones(5);
    });
}

void Sonicfx_VoiceReverb(benchmark::State &state)
{
    voiceEffect(state, [](VexaVoiceEffect &v) { v.setReverbEnable(true); });
}

void Sonicfx_VoiceEcho(benchmark::State &state)
{
    voiceEffect(state, [](VexaVoiceEffect &v) {
        v.setEchoEnable(true);
        v.setDelay(250);
        v.setIntensity(0.5f);
        v.setFeedback(0.3f);
    });
}

void Sonicfx_Vocoder(benchmark::State &state)
{
    Vocoder vocoders[2] = {Vocoder(kRate), Vocoder(kRate)};
    std::vector<float> carrier(kRate);
    for (int i = 0; i < kRate; ++i)
        carrier[i] = static_cast<float>(std::fmod(i * 110.0 / kRate, 1.0) - 0.5);
    int block = 0;
    perChannelBlocks(state, [&](int c, float *s) {
        vocoders[c].process(s, carrier.data() + (block % kBlocks) * kBlock, kBlock);
        block += c;
    });
}

void Sonicfx_Deesser(benchmark::State &state)
{
    voxdsp::Deesser deessers[2] = {voxdsp::Deesser(kRate), voxdsp::Deesser(kRate)};
    perChannelBlocks(state, [&](int c, float *s) { deessers[c].process(s, kBlock); });
}

void Sonicfx_EchoCanceller(benchmark::State &state)
{
    void *aec = CreateAcousticEchoCancelling(0, kBlock, kRate, kRate);
    // The far end is the other channel of the input, as if played back by the speaker.
    int block = 0;
    perChannelBlocks(state, [&](int c, float *s) {
        float *far = const_cast<float *>(input().channel[1 - c].data()) + (block % kBlocks) * kBlock;
        AcousticEchoCancellingProcessFloat(aec, 0, s, far, static_cast<AUDIO_CHANNEL>(c));
        block += c;
    });
    DisposeAcousticEchoCancelling(0, aec);
}

void Sonicfx_FrequencyAnalyzer1024(benchmark::State &state)
{
    // One 1024-point analysis per 10 ms block and channel (far more often than a display asks).
    void *analyzer = CreateAudioFrequencyAnalyzer(kRate, 1024);
    std::vector<int> strengths;
    int block = 0;
    perChannelBlocks(state, [&](int c, float *) {
        const int start = std::min(block % kBlocks * kBlock, kRate - 1024);
        FrequencyStrengthAnalyze(analyzer, input().channel[c].data() + start, strengths);
        block += c;
    });
    DisposeAudioFrequencyAnalyzer(analyzer);
}

// Every effect type in one chain, at the voice engine's default settings where it has them.
void Sonicfx_FullChain(benchmark::State &state)
{
    char dirTemplate[] = "/tmp/sonicfx-bench-XXXXXX";
    const char *dir = mkdtemp(dirTemplate);
    if (!dir) {
        state.SkipWithError("no temporary folder");
        return;
    }
    auto write = [&](const char *name, const std::vector<float> &v) {
        std::ofstream out(std::string(dir) + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char *>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(float)));
    };
    std::vector<float> music(kRate), carrier(kRate);
    std::mt19937 gen(5);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (int i = 0; i < kRate; ++i) {
        music[i] = noise(gen);
        carrier[i] = static_cast<float>(std::fmod(i * 110.0 / kRate, 1.0) - 0.5);
    }
    write("music.f32", music);
    write("carrier.f32", carrier);
    std::string bands;
    for (int b = 0; b < 10; ++b)
        bands += std::string(b ? "," : "") + R"({"frequency":20,"width":20,"gain":1})";
    const std::string document =
        R"({"tracks":[{"effects":[)"
        R"({"type":"aiSuppression","parameter":{}},)"
        R"({"type":"suppression","parameter":{"level":0}},)"
        R"({"type":"gate","parameter":{"closeThreshold":-26,"openThreshold":-32,"attackTime":25,"holdTime":200,"releaseTime":150}},)"
        R"({"type":"equalizer","parameter":{"bands":[)" + bands + R"(]}},)"
        R"({"type":"pitch","parameter":{"pitch":0}},)"
        R"({"type":"reverb","parameter":{"roomSize":0.5,"damp":0.2,"wet":0.5,"dry":0.5}},)"
        R"({"type":"echo","parameter":{"delay":1,"intensity":0.0,"feedback":0.0}},)"
        R"({"type":"vocoder","parameter":{"carrier":"external","extPath":"carrier.f32","extFormat":"Float32LE",)"
        R"("extSamplerate":48000,"extChannels":1,"outputGain":0,"hFreqLevel":0.4,"hFreqBandLevel":0.4,"speed":0.16,)"
        R"("freqRange":0.6667,"band":16}},)"
        R"({"type":"mixer","parameter":{"path":"music.f32","format":"Float32LE","samplerate":48000,"channels":1}},)"
        R"({"type":"amplify","parameter":{"ratio":1.0}},)"
        R"({"type":"autopan","parameter":{"frequency":1}},)"
        R"({"type":"compressor","parameter":{"ratio":10,"threshold":-18,"attackTime":6,"releaseTime":60,"outputGain":0}},)"
        R"({"type":"limiter","parameter":{"threshold":-6,"release":60}})"
        R"(]}]})";
    Sonicfx chain;
    chain.setResourcePath(dir);
    if (!chain.loadConfigString(document.c_str())) {
        state.SkipWithError("the chain document did not load");
        return;
    }
    // The first block reads and prepares the files: outside the timing.
    std::vector<float> work[2] = {input().channel[0], input().channel[1]};
    float *pointers[2];
    AudioTrack track;
    track.channels = 2;
    track.sampleRate = kRate;
    track.frames = kBlock;
    track.data = pointers;
    pointers[0] = work[0].data();
    pointers[1] = work[1].data();
    chain.process(&track);
    for (auto _ : state) {
        state.PauseTiming();
        work[0] = input().channel[0];
        work[1] = input().channel[1];
        state.ResumeTiming();
        for (int b = 0; b < kBlocks; ++b) {
            pointers[0] = work[0].data() + b * kBlock;
            pointers[1] = work[1].data() + b * kBlock;
            chain.process(&track);
        }
    }
    std::remove((std::string(dir) + "/music.f32").c_str());
    std::remove((std::string(dir) + "/carrier.f32").c_str());
    rmdir(dir);
}

// ---- report ----

// Prints, after the usual table, each benchmark's share of one core and the targets.
class TargetReporter : public benchmark::ConsoleReporter {
public:
    TargetReporter()
        : m_loadAtStart(loadAverage())
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred &&
                run.run_name.function_name != "Sonicfx_SuppressionBlockSizes")
                m_samples[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)]
                    .push_back(run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 100.0);
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // With --benchmark_repetitions=N each figure is the median of the N runs.
        for (auto &[name, v] : m_samples) {
            std::sort(v.begin(), v.end());
            m_corePercent[name] = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        }
        std::printf("\nCPU per second of 48 kHz stereo audio (percent of one core; median, min-max of the runs):\n");
        // Targets in percent of one core; the other blocks are measured only.
        const std::map<std::string, double> targets = {
            {"Sonicfx_SpeexSuppression", 1.0}, {"Sonicfx_NeuralSuppression", 1.0}, {"Sonicfx_NoiseGate", 1.0},
            {"Sonicfx_Compressor", 1.0},       {"Sonicfx_Limiter", 1.0},           {"Sonicfx_Equalizer10Bands", 1.0},
            {"Sonicfx_Reverb", 1.0},           {"Sonicfx_Echo", 1.0},              {"Sonicfx_AutoPan", 1.0},
            {"Sonicfx_Amplify", 1.0},          {"Sonicfx_FullChain", 2.5}};
        bool allMet = true;
        for (const auto &[name, percent] : m_corePercent) {
            const auto target = targets.find(name);
            const bool peer = name.rfind("Peer_", 0) == 0;
            const bool met = target == targets.end() || percent < target->second;
            allMet = allMet && met;
            const std::vector<double> &runs = m_samples[name];
            std::printf("  %-34s %7.3f %% (%.3f-%.3f, %zu runs)%s\n", name.c_str(), percent, runs.front(),
                        runs.back(), runs.size(),
                        peer ? "  (peer)"
                             : target == targets.end() ? ""
                                                       : (met ? "  (target met)" : "  (TARGET MISSED)"));
        }
        const auto neural = m_corePercent.find("Sonicfx_NeuralSuppression");
        const auto webrtc = m_corePercent.find("Peer_WebrtcdspNoiseSuppression");
        if (neural != m_corePercent.end() && webrtc != m_corePercent.end()) {
            const bool met = neural->second <= webrtc->second;
            allMet = allMet && met;
            std::printf("  neural suppression vs webrtcdsp: %.2fx its CPU time%s\n", neural->second / webrtc->second,
                        met ? "  (target met)" : "  (TARGET MISSED)");
        }
        // At each rate, any block size costs at most 1.5 x the 480-sample block.
        for (const auto &[name, rates] : g_blockSeries)
            for (const auto &[rate, sizes] : rates) {
                std::printf("\n%s suppressor at %d Hz, CPU per second of stereo audio by block size, %zu rounds\n"
                            "  (percent of one core: median, min-max; ratio to the 480-sample blocks of the same "
                            "round: median, quartiles, min-max):\n",
                            name.c_str(), rate, sizes.begin()->second.cpu.size());
                double worst = 0.0;
                int worstBlock = 0;
                for (const auto &[block, series] : sizes) {
                    std::vector<double> cpu = series.cpu, ratio = series.ratio;
                    std::sort(cpu.begin(), cpu.end());
                    std::sort(ratio.begin(), ratio.end());
                    const double medianRatio = median(ratio);
                    std::printf("  %8s  %6.3f %% (%.3f-%.3f)  %5.2fx (%.2f-%.2f, %.2f-%.2f)\n",
                                block > 0 ? std::to_string(block).c_str() : "changing", median(cpu) * 100.0,
                                cpu.front() * 100.0, cpu.back() * 100.0, medianRatio, quantile(ratio, 0.25),
                                quantile(ratio, 0.75), ratio.front(), ratio.back());
                    if (medianRatio > worst) {
                        worst = medianRatio;
                        worstBlock = block;
                    }
                }
                const bool met = worst <= 1.5;
                allMet = allMet && met;
                std::printf("  worst: %s, %.2fx the 480-sample blocks%s\n",
                            worstBlock > 0 ? (std::to_string(worstBlock) + "-sample blocks").c_str()
                                           : "changing sizes",
                            worst, met ? "  (target met)" : "  (TARGET MISSED)");
            }
        std::printf("\nLoad average (1, 5, 15 min): %s at the start, %s at the end.\n", m_loadAtStart.c_str(),
                    loadAverage().c_str());
        std::printf("%s\n", allMet ? "All targets met." : "Some targets missed.");
    }

private:
    // Of sorted values.
    static double quantile(const std::vector<double> &v, double q)
    {
        const double at = q * static_cast<double>(v.size() - 1);
        const size_t low = static_cast<size_t>(at);
        const size_t high = std::min(low + 1, v.size() - 1);
        return v[low] + (v[high] - v[low]) * (at - static_cast<double>(low));
    }
    static double median(const std::vector<double> &v) { return quantile(v, 0.5); }
    static std::string loadAverage()
    {
        double load[3] = {0, 0, 0};
        if (getloadavg(load, 3) != 3)
            return "unknown";
        char text[64];
        std::snprintf(text, sizeof text, "%.1f %.1f %.1f", load[0], load[1], load[2]);
        return text;
    }

    std::string m_loadAtStart;
    std::map<std::string, std::vector<double>> m_samples;
    std::map<std::string, double> m_corePercent;
};

} // namespace

BENCHMARK(Peer_SpeexPreprocessor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Peer_WebrtcdspNoiseSuppression)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Peer_SpeexEchoCanceller)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Sonicfx_SpeexSuppression)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Sonicfx_NeuralSuppression)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
// One iteration is kRoundsPerRun rounds (about ten seconds); with --benchmark_repetitions the
// rounds of every repetition are pooled.
BENCHMARK(Sonicfx_SuppressionBlockSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Sonicfx_NoiseGate)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Sonicfx_Compressor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Sonicfx_Limiter)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Sonicfx_Equalizer10Bands)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Sonicfx_Reverb)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Sonicfx_Echo)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Sonicfx_AutoPan)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Sonicfx_Amplify)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Sonicfx_VoicePitch)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Sonicfx_VoiceReverb)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Sonicfx_VoiceEcho)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Sonicfx_Vocoder)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Sonicfx_Deesser)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Sonicfx_EchoCanceller)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Sonicfx_FrequencyAnalyzer1024)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Sonicfx_FullChain)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char **argv)
{
    input();  // make the input before any timing
    benchmark::Initialize(&argc, argv);
    TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
