// The voice engine's cost and delay, on the tests' fake audio service (no device, no server):
//
// CPU: a 48 kHz stereo microphone runs through the engine with neural suppression, a 10-band
// equalizer and the compressor on; the CPU time of the capture thread is taken over each
// second of audio (100 blocks, the service unpaced so blocks follow each other at once).
// Peer, in the same run on the same input: GStreamer's webrtcdsp with noise suppression
// alone, one second of audio pushed through a harness. Warm-up seconds are not counted, the
// two sides alternate, medians and spread are printed. Target: at most 1.5 x webrtcdsp.
//
// Delay: the service paced in real time; bursts of voiced sound after silence go in, and the
// time from a burst's first sample entering the engine to the same sample reaching the
// virtual microphone's device is measured, the output aligned with the input by
// cross-correlation (median of several bursts; the first sample above a threshold would also
// depend on how fast the suppressor opens), each side's times taken from its own block clock
// so that a thread held up on a loaded machine does not move them. Measured once more with
// suppression off. Target: at most 20 ms.
#include <gst/check/gstharness.h>
#include <gst/gst.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "AudioDeviceEngine.h"
#include "DeviceLookup.h"
#include "FakeAudioBackend.h"
#include "sonicfx/NoiseSuppression.h"

using namespace coreaudio;
using lumi::test::deviceWithUid;
using lumi::test::FakeAudioBackend;
using voxbridge::AudioDevice;
using voxbridge::AudioDeviceEngine;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 480;
constexpr int kChannels = 2;
constexpr int kRounds = 7;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One second of stereo speech-like input: a voiced buzz with syllable envelope plus noise.
std::vector<float> makeInput()
{
    std::vector<float> v(size_t(kRate) * kChannels);
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    for (int i = 0; i < kRate; ++i) {
        const double t = double(i) / kRate;
        const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 4 * t);
        float voiced = 0.0f;
        for (int h = 1; h <= 10; ++h) {
            voiced += float(std::sin(2 * M_PI * 140 * h * t) / h);
        }
        for (int c = 0; c < kChannels; ++c) {
            v[size_t(i) * kChannels + c] = float(0.1 * envelope) * voiced + noise(random);
        }
    }
    return v;
}

// The engine's capture thread: CPU seconds per second of audio, one value per round.
class EngineSide {
public:
    EngineSide(FakeAudioBackend& fake, const std::vector<float>& input) : m_fake(fake), m_input(input) {}

    // Lets `seconds` seconds of audio through and answers the capture thread's CPU time.
    double second()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_blocksLeft = kRate / kBlock;
        m_started = false;
        m_wake.notify_all();
        m_wake.wait(lock, [this] { return m_blocksLeft == 0 && m_done; });
        m_done = false;
        return m_cpu;
    }
    void install()
    {
        m_fake.setGenerator([this](const std::string&, float* block, UInt32 frames, UInt32 channels) {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The previous block has been processed: the cycle ends here.
            if (m_started && m_blocksLeft == 0 && !m_done) {
                m_cpu = threadCpuSeconds() - m_begin;
                m_done = true;
                m_wake.notify_all();
            }
            m_wake.wait(lock, [this] { return m_blocksLeft > 0 || m_quit; });
            if (m_quit) {
                return;
            }
            if (!m_started) {
                m_started = true;
                m_begin = threadCpuSeconds();
            }
            --m_blocksLeft;
            const size_t at = (m_position % size_t(kRate / kBlock)) * size_t(kBlock) * channels;
            std::copy(m_input.begin() + long(at), m_input.begin() + long(at + size_t(frames) * channels), block);
            ++m_position;
        });
    }
    void quit()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_fake.setGenerator(nullptr);
    }

private:
    FakeAudioBackend& m_fake;
    const std::vector<float>& m_input;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_blocksLeft = 0;
    bool m_started = false;
    bool m_done = false;
    bool m_quit = false;
    double m_begin = 0.0;
    double m_cpu = 0.0;
    size_t m_position = 0;
};

// webrtcdsp noise suppression alone on the same second, as 16-bit stereo.
class PeerSide {
public:
    explicit PeerSide(const std::vector<float>& input)
    {
        m_harness = gst_harness_new_parse("webrtcdsp echo-cancel=false gain-control=false high-pass-filter=false "
                                          "noise-suppression=true voice-detection=false");
        gst_harness_set_src_caps_str(m_harness, "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=2");
        for (int b = 0; b < kRate / kBlock; ++b) {
            std::vector<int16_t> pcm(size_t(kBlock) * kChannels);
            for (size_t i = 0; i < pcm.size(); ++i) {
                const float x = input[size_t(b) * pcm.size() + i];
                pcm[i] = int16_t(std::max(-32768.0f, std::min(32767.0f, x * 32768.0f)));
            }
            m_buffers.push_back(gst_buffer_new_memdup(pcm.data(), pcm.size() * sizeof(int16_t)));
        }
    }
    ~PeerSide()
    {
        for (GstBuffer* b : m_buffers) {
            gst_buffer_unref(b);
        }
        gst_harness_teardown(m_harness);
    }
    double second()
    {
        std::vector<GstBuffer*> copies;
        for (GstBuffer* b : m_buffers) {
            copies.push_back(gst_buffer_copy_deep(b)); // ready before timing
        }
        const double begin = threadCpuSeconds();
        for (size_t b = 0; b < copies.size(); ++b) {
            GST_BUFFER_PTS(copies[b]) = gst_util_uint64_scale(m_pushed++, GST_SECOND, kRate / kBlock);
            GST_BUFFER_DURATION(copies[b]) = GST_SECOND / (kRate / kBlock);
            gst_harness_push(m_harness, copies[b]);
            if (GstBuffer* out = gst_harness_try_pull(m_harness)) {
                gst_buffer_unref(out);
            }
        }
        return threadCpuSeconds() - begin;
    }

private:
    GstHarness* m_harness = nullptr;
    std::vector<GstBuffer*> m_buffers;
    uint64_t m_pushed = 0;
};

// A voiced burst of half a second whose pitch glides from 110 to 250 Hz, so that it lines up
// with a delayed copy of itself at one lag only, and the suppressor lets it through.
std::vector<float> makeBurst()
{
    std::vector<float> v(size_t(kRate / 2));
    double phase = 0.0;
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = double(i) / kRate;
        phase += 2 * M_PI * (110.0 + 280.0 * t) / kRate;
        const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 4 * t);
        float voiced = 0.0f;
        for (int h = 1; h <= 10; ++h) {
            voiced += float(std::sin(h * phase) / h);
        }
        v[i] = float(0.1 * envelope) * voiced;
    }
    return v;
}

// One side's samples (first channel) and, for each block, its first sample's index and the
// time in seconds at which the block was handed over.
struct Timeline {
    std::vector<float> samples;
    std::vector<long> starts;
    std::vector<double> times;

    void mark(long first, double now)
    {
        starts.push_back(first);
        times.push_back(now);
    }
    // The time of the side's sample 0 on its own clock: the service hands blocks over at
    // fixed times or, when its thread was held up, later, never earlier; the earliest block
    // relative to its place in the stream shows the clock.
    double origin() const
    {
        double earliest = times.empty() ? 0.0 : times[0];
        for (size_t j = 0; j < times.size(); ++j) {
            earliest = std::min(earliest, times[j] - double(starts[j]) / kRate);
        }
        return earliest;
    }
    double timeOf(long n) const { return origin() + double(n) / kRate; }
    long sampleAt(double t) const { return long(std::lround((t - origin()) * kRate)); }
};

// Seconds from input sample `onset` (a burst's first sample) to the output sample that
// carries it: the lag (0 to 100 ms) of the best normalised correlation of 50 ms before the
// burst and 200 ms of it with the output; -1 when the output does not reach that far.
double burstDelay(const Timeline& in, const Timeline& out, long onset)
{
    const long before = kRate / 20;
    const long length = kRate / 4;
    const long maxLag = kRate / 10;
    if (in.starts.empty() || out.starts.empty() || onset - before < 0 || onset - before + length > long(in.samples.size())) {
        return -1.0;
    }
    const long guess = out.sampleAt(in.timeOf(onset));
    double best = -2.0;
    long bestLag = -1;
    for (long lag = 0; lag <= maxLag; ++lag) {
        const long from = guess + lag - before;
        if (from < 0) {
            continue;
        }
        if (from + length > long(out.samples.size())) {
            break;
        }
        double xy = 0, yy = 0;
        for (long n = 0; n < length; ++n) {
            const double x = in.samples[size_t(onset - before + n)];
            const double y = out.samples[size_t(from + n)];
            xy += x * y;
            yy += y * y;
        }
        const double c = yy > 0 ? xy / std::sqrt(yy) : 0.0;
        if (c > best) {
            best = c;
            bestLag = lag;
        }
    }
    if (bestLag < 0 || best <= 0) {
        return -1.0;
    }
    return out.timeOf(guess + bestLag) - in.timeOf(onset);
}

struct Stats {
    double median, low, high;
};
Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

// The delay of each of several bursts through the running engine, in milliseconds. The
// service is paced in real time; every second from the second one on, a voiced burst follows
// half a second of silence. Each block's first sample and the time it was handed over are
// kept on both sides, with the samples themselves; the virtual microphone's output is then
// aligned with each burst by cross-correlation.
std::vector<double> measureDelays(FakeAudioBackend& fake, AudioDeviceEngine& engine, bool suppression)
{
    const std::vector<float> burst = makeBurst();
    const auto t0 = std::chrono::steady_clock::now();
    const auto since = [t0] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
    std::mutex mutex;
    Timeline in, out;
    const long total = long(kRounds + 2) * kRate + kRate / 2;
    in.samples.reserve(size_t(total) + kRate);
    out.samples.reserve(size_t(total) + kRate);
    fake.setGenerator([&](const std::string&, float* block, UInt32 frames, UInt32 channels) {
        const double now = since();
        std::lock_guard<std::mutex> lock(mutex);
        const long first = long(in.samples.size());
        for (UInt32 i = 0; i < frames; ++i) {
            const long n = first + long(i);
            const long within = n % kRate;
            const float x = n >= 2 * kRate && within >= kRate / 2 ? burst[size_t(within - kRate / 2)] : 0.0f;
            for (UInt32 c = 0; c < channels; ++c) {
                block[size_t(i) * channels + c] = x;
            }
            in.samples.push_back(x);
        }
        in.mark(first, now);
    });
    fake.setCollector([&](const std::string& uid, const float* block, UInt32 frames, UInt32 channels) {
        if (uid != "bench-virtual") {
            return;
        }
        const double now = since();
        std::lock_guard<std::mutex> lock(mutex);
        const long first = long(out.samples.size());
        for (UInt32 i = 0; i < frames; ++i) {
            out.samples.push_back(block[size_t(i) * channels]);
        }
        // The block was just rendered: its first sample plays now.
        out.mark(first, now);
    });
    std::vector<double> delays;
    if (!engine.start()) {
        std::fprintf(stderr, "the engine did not start\n");
        fake.setGenerator(nullptr);
        fake.setCollector(nullptr);
        return delays;
    }
    engine.setNoiseSuppressionType(suppression ? NORV_NOISE_SUPPRESSION_TYPE_NEURAL : NORV_NOISE_SUPPRESSION_TYPE_NONE);
    engine.setEqualizerEnable(true);
    engine.enableAudioCompressor(true);
    for (int wait = 0; wait < 600; ++wait) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (long(in.samples.size()) >= total && long(out.samples.size()) >= total) {
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    engine.stop();
    fake.setGenerator(nullptr);
    fake.setCollector(nullptr);
    for (int second = 2; second < kRounds + 2; ++second) {
        const double d = burstDelay(in, out, long(second) * kRate + kRate / 2);
        if (d >= 0) {
            delays.push_back(d * 1000.0);
        }
    }
    return delays;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    gst_init(&argc, &argv);
    if (!gst_registry_check_feature_version(gst_registry_get(), "webrtcdsp", 1, 0, 0)) {
        std::fprintf(stderr, "webrtcdsp is not available (gstreamer1.0-plugins-bad)\n");
        return 1;
    }
    auto fake = std::make_shared<FakeAudioBackend>();
    installAudioBackend(fake);
    // A microphone (input only) and the virtual microphone (output only): uid, model, name,
    // transport, input, output.
    const BackendStream stream = FakeAudioBackend::side(kRate, kChannels);
    fake->addDevice({"bench-mic", "bench:3d71:0001", "Bench microphone", kAudioDeviceTransportTypeUSB, stream, {}});
    fake->addDevice({"bench-virtual", "bench-virtual-model", "Bench virtual microphone",
                     kAudioDeviceTransportTypeVirtual, {}, stream});

    const std::vector<float> input = makeInput();
    AudioDeviceEngine engine(AudioDevice(AudioDevice::DEVICE_TYPE_INPUT, deviceWithUid("bench-mic")),
                             AudioDevice(AudioDevice::DEVICE_TYPE_OUTPUT, deviceWithUid("bench-virtual")));

    // --- CPU
    fake->setPaced(false);
    EngineSide ours(*fake, input);
    ours.install();
    PeerSide peer(input);
    if (!engine.start()) {
        std::fprintf(stderr, "the engine did not start\n");
        return 1;
    }
    engine.setNoiseSuppressionType(NORV_NOISE_SUPPRESSION_TYPE_NEURAL);
    engine.setEqualizerEnable(true);
    engine.enableAudioCompressor(true);
    ours.second(); // warm-up, not counted
    peer.second();
    std::vector<double> engineCpu, peerCpu;
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            engineCpu.push_back(ours.second());
            peerCpu.push_back(peer.second());
        } else {
            peerCpu.push_back(peer.second());
            engineCpu.push_back(ours.second());
        }
    }
    ours.quit();
    engine.stop();
    const Stats e = stats(engineCpu);
    const Stats p = stats(peerCpu);
    std::printf("CPU per second of 48 kHz stereo audio (percent of one core), %d rounds:\n", kRounds);
    std::printf("  voice engine chain (neural suppression, equalizer, compressor): median %.2f %% (%.2f .. %.2f)\n",
                e.median * 100, e.low * 100, e.high * 100);
    std::printf("  webrtcdsp noise suppression alone (peer):                       median %.2f %% (%.2f .. %.2f)\n",
                p.median * 100, p.low * 100, p.high * 100);
    const double ratio = e.median / p.median;
    std::printf("  ratio %.2fx  (target at most 1.5x: %s)\n", ratio, ratio <= 1.5 ? "met" : "MISSED");

    // --- delay
    // With the chain as above, and once more without suppression, which leaves what the rest
    // of the engine and the wait for the virtual microphone's next cycle add.
    fake->setPaced(true);
    const std::vector<double> delays = measureDelays(*fake, engine, true);
    const std::vector<double> withoutSuppression = measureDelays(*fake, engine, false);
    if (delays.empty() || withoutSuppression.empty()) {
        std::printf("Delay: no burst came through\n");
        return 1;
    }
    void* suppressor = CreateNoiseSuppression(2, kBlock, kRate);
    const double suppressorMs = GetNoiseSuppressLatency(suppressor, 2) * 1000.0 / kRate;
    DisposeNoiseSuppression(2, suppressor);
    const Stats d = stats(delays);
    const Stats w = stats(withoutSuppression);
    std::printf("Delay from the microphone to the virtual microphone (cross-correlation), %zu bursts:\n", delays.size());
    std::printf("  full chain:               median %.1f ms (%.1f .. %.1f)  (target at most 20 ms: %s)\n", d.median,
                d.low, d.high, d.median <= 20.0 ? "met" : "MISSED");
    std::printf("  chain without suppression: median %.1f ms (%.1f .. %.1f)\n", w.median, w.low, w.high);
    std::printf("  the neural suppressor's reported latency: %.1f ms\n", suppressorMs);
    return 0;
}
