/*
 * Produces repeatable input signals for audio tests and measures the signals that come back. Noise
 * comes from seeded generators and is scaled with `rms` to the wanted level, so equal arguments
 * give equal samples. Speech is made by external command-line tools, read back from a file and
 * kept for the life of the program. `peakFrequency` builds on `spectrum`, and `bandEnergy` takes
 * the same magnitudes, so the n and rate passed to it must be those of the transform. Files go
 * below one root folder, shared by the speech files and the per-test folders.
 */
#include "SignalKit.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>

namespace signalkit {

namespace {

// An unset HOME and an empty one are treated alike: both fall back to the folder GoogleTest offers
// for temporary files.
std::string tempRoot()
{
    const char *home = std::getenv("HOME");
    std::string root = (home && *home ? std::string(home) : testing::TempDir()) + "/sonicfx-signals";
    std::filesystem::create_directories(root);
    return root;
}

// Reads whole 4-byte samples in the host's byte order. A trailing part of a sample is dropped, and
// a file that cannot be opened gives an empty vector.
std::vector<float> readFloat32(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<float> v;
    float x;
    while (in.read(reinterpret_cast<char *>(&x), sizeof x))
        v.push_back(x);
    return v;
}

} // namespace

const std::vector<float> &speech(int rate)
{
    static std::mutex m;
    static std::map<int, std::vector<float>> cache;
    // Held while the tools run too, so two threads asking for speech cannot write the same files
    // at once.
    std::lock_guard<std::mutex> lock(m);
    auto it = cache.find(rate);
    if (it != cache.end())
        return it->second;
    const std::string dir = tempRoot();
    const std::string wav = dir + "/speech.wav";
    const std::string raw = dir + "/speech-" + std::to_string(rate) + ".f32";
    const std::string say = "espeak-ng -w '" + wav + "' -s 150 \"The quick brown fox jumps over the lazy dog. "
                            "Noise suppression should keep every word of this sentence clear, while the hiss "
                            "between the words fades away.\"";
    const std::string convert =
        "sox '" + wav + "' -t raw -e floating-point -b 32 -r " + std::to_string(rate) + " -c 1 '" + raw + "' vol 0.5";
    std::vector<float> v;
    if (std::system(say.c_str()) == 0 && std::system(convert.c_str()) == 0)
        v = readFloat32(raw);
    EXPECT_GT(v.size(), static_cast<size_t>(rate)) << "espeak-ng or sox failed";
    // Map nodes do not move on later inserts, so references handed out earlier stay valid. An
    // empty result is cached as well, so failing tools are not run again for that rate.
    return cache.emplace(rate, std::move(v)).first->second;
}

std::vector<float> whiteNoise(size_t n, float level, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<float> dist(0.0f, 1.0f);
    std::vector<float> v(n);
    for (auto &x : v)
        x = dist(gen);
    const double scale = level / rms(v);
    for (auto &x : v)
        x = static_cast<float>(x * scale);
    return v;
}

std::vector<float> pinkNoise(size_t n, int rate, float level, unsigned seed, double lowCutHz)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> dist(0.0, 1.0);
    std::vector<float> v(n);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (auto &x : v) {
        // Paul Kellet's refined pink filter.
        const double w = dist(gen);
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        x = static_cast<float>(b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362);
        // Updated after the sum above, so `b6` adds the previous sample's white value, not the
        // current one.
        b6 = w * 0.115926;
    }
    // Pole of a one-pole high-pass: 80 Hz at 48000 Hz gives exp(-0.01047), about 0.9896. Each pass
    // falls by 6 dB per octave, hence two passes for 12.
    const double a = std::exp(-2.0 * M_PI * lowCutHz / rate);
    for (int pass = 0; pass < (lowCutHz > 0 ? 2 : 0); ++pass) {
        double px = 0, py = 0;
        for (auto &x : v) {
            const double y = a * (py + x - px);
            // The input has to be saved before `x` is overwritten, because the next step needs the
            // unfiltered difference.
            px = x;
            py = y;
            x = static_cast<float>(y);
        }
    }
    const double scale = level / rms(v);
    for (auto &x : v)
        x = static_cast<float>(x * scale);
    return v;
}

std::vector<float> sine(size_t n, int rate, double hz, float amplitude, double phase)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * i / rate + phase));
    return v;
}

double rms(const std::vector<float> &v, size_t from, size_t to)
{
    to = std::min(to, v.size());
    // An empty or reversed range counts as silence, which also avoids dividing by zero below.
    if (from >= to)
        return 0.0;
    double e = 0;
    for (size_t i = from; i < to; ++i)
        e += double(v[i]) * v[i];
    return std::sqrt(e / double(to - from));
}

double db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

int bestDelay(const std::vector<float> &ref, const std::vector<float> &out, int maxDelay, size_t from)
{
    int best = 0;
    double bestC = -1e300;
    for (int d = 0; d <= maxDelay; ++d) {
        double c = 0;
        for (size_t i = from; i + d < out.size() && i < ref.size() && i < from + 96000; i += 2)
            c += double(ref[i]) * out[i + d];
        // The strict comparison keeps the smallest delay on a tie. Only every second sample is
        // summed, which halves the work.
        if (c > bestC) {
            bestC = c;
            best = d;
        }
    }
    return best;
}

std::vector<double> spectrum(const std::vector<float> &v, size_t start, size_t n)
{
    static std::mutex m;  // FFTW's planner is not reentrant
    std::vector<float> in(n);
    std::vector<double> mags(n / 2 + 1);
    std::vector<fftwf_complex> out(n / 2 + 1);
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / n);
        in[i] = start + i < v.size() ? static_cast<float>(v[start + i] * w) : 0.0f;
    }
    fftwf_plan plan;
    {
        std::lock_guard<std::mutex> lock(m);
        // With FFTW_ESTIMATE planning leaves the arrays alone, so the input may be filled
        // beforehand.
        plan = fftwf_plan_dft_r2c_1d(static_cast<int>(n), in.data(), out.data(), FFTW_ESTIMATE);
    }
    fftwf_execute(plan);
    {
        std::lock_guard<std::mutex> lock(m);
        fftwf_destroy_plan(plan);
    }
    for (size_t k = 0; k <= n / 2; ++k)
        mags[k] = std::hypot(out[k][0], out[k][1]);
    return mags;
}

// Bin 0 is skipped and doubles as "nothing found": if no bin reaches `minHz`, the result is 0.
// Resolution is rate / n, about 2.9 Hz for 16384 samples at 48000 Hz.
double peakFrequency(const std::vector<float> &v, size_t start, size_t n, int rate, double minHz)
{
    const auto mags = spectrum(v, start, n);
    size_t best = 0;
    for (size_t k = 1; k < mags.size(); ++k)
        if (k * double(rate) / n >= minHz && (best == 0 || mags[k] > mags[best]))
            best = k;
    return best * double(rate) / n;
}

double bandEnergy(const std::vector<double> &magnitudes, int rate, size_t n, double fromHz, double toHz)
{
    double e = 0;
    for (size_t k = 0; k < magnitudes.size(); ++k) {
        const double f = k * double(rate) / n;
        // Half open, so adjoining bands never count a bin twice.
        if (f >= fromHz && f < toHz)
            e += magnitudes[k] * magnitudes[k];
    }
    return e;
}

void writeFloat32(const std::string &path, const std::vector<float> &v)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(float)));
}

// Names of parameterized tests contain slashes, which would nest folders, so they become
// underscores. A second call in the same test deletes what the first call's folder held.
std::string scratchDir()
{
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "scratch";
    for (auto &ch : name)
        if (ch == '/')
            ch = '_';
    const std::string dir = tempRoot() + "/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace signalkit
