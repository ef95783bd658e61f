// The dynamic interface of libsonicfx: on Linux every loaded library shares one symbol
// namespace, so the library exports its interface only, each symbol under its own version.
#include <sonicfx/EffectPrimitives.h>
#include <sonicfx/Sonicfx.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> dynamicSymbols(const std::string &library)
{
    const std::string cmd = "nm -D --defined-only --demangle '" + library + "'";
    std::vector<std::string> symbols;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return symbols;
    char line[4096];
    while (fgets(line, sizeof line, p)) {
        std::string s(line);
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        // "<address> <kind> <name>"
        const auto first = s.find(' ');
        const auto second = s.find(' ', first + 1);
        if (second != std::string::npos)
            symbols.push_back(s.substr(second + 1));
    }
    pclose(p);
    return symbols;
}

std::string libraryPath()
{
    const char *bundle = std::getenv("LUMI_BUNDLE_DIR");
    return std::string(bundle ? bundle : ".") + "/lib/libsonicfx.so";
}

} // namespace

extern "C" int interposerCalls();

TEST(SonicfxExports, CallsInsideTheLibraryStayInsideIt)
{
    // The test program loads a library exporting CreateInstance, TransferAudioData, ... ahead
    // of libsonicfx. The gate of an effect chain must still be libsonicfx's own.
    sonicfx::Sonicfx fx;
    ASSERT_TRUE(fx.loadConfigString(R"({"tracks":[{"effects":[{"type":"gate","parameter":)"
                                    R"({"closeThreshold":-32,"openThreshold":-26,"attackTime":25,"holdTime":200,)"
                                    R"("releaseTime":150}}]}]})"));
    std::vector<float> quiet(480, 0.001f);
    float *data = quiet.data();
    sonicfx::AudioTrack track;
    track.channels = 1;
    track.sampleRate = 48000;
    track.frames = 480;
    track.data = &data;
    fx.process(&track);
    EXPECT_EQ(quiet, std::vector<float>(480, 0.0f));  // a fresh gate mutes a -60 dB block
    EXPECT_EQ(interposerCalls(), 0);
}

TEST(SonicfxExports, OnlyTheInterfaceUnderTheLibraryVersion)
{
    const auto symbols = dynamicSymbols(libraryPath());
    ASSERT_GT(symbols.size(), 20u) << "cannot read " << libraryPath();

    const std::set<std::string> functions = {
        "CreateNoiseSuppression", "DisposeNoiseSuppression", "SetNoiseSuppressVolume", "SetNoiseSuppressLevel",
        "SetNoiseSuppressIntensityRatio", "NoiseSuppressProcess", "NoiseSuppressProcessFloat", "GetNoiseSuppressLatency",
        "CreateInstance", "DisposeInstance", "SetAudioInfo", "SetNoisetGateFilterData", "UseNoiseGateFilter",
        "TransferAudioData", "TransferAudioDataShort", "SetVADMode",
        "CreateAudioCompressor", "DisposeAudioCompressor", "SetAudioCompressorSetting",
        "AudioCompressorAudioProcessFloat", "UpdateAudioCompressorFrameSize", "CreateLimiter", "DisposeLimtier",
        "SetLimiterSetting", "LimiterAudioProcessFloat", "LimiterAudioProcess",
        "sonicfx::setLogCallback(void (*)(char const*, void*), void*)"};
    const std::vector<std::string> classes = {"AudioTrack", "Equalizer",  "EqualizerNBand",  "Reverb",
                                              "AudioEcho",  "AutoPan",    "Amplify",         "VexaVoiceEffect",
                                              "Vocoder",    "Sonicfx",    "CombFilter",      "AllpassFilter"};
    auto classMember = [&](std::string name) {
        for (const char *prefix : {"vtable for ", "typeinfo name for ", "typeinfo for "})
            if (name.rfind(prefix, 0) == 0)
                name = name.substr(std::string(prefix).size());
        for (const std::string &c : classes) {
            const std::string scoped = "sonicfx::" + c;
            if (name == scoped || name.rfind(scoped + "::", 0) == 0)
                return true;
        }
        return false;
    };

    std::set<std::string> seen;
    for (const std::string &entry : symbols) {
        if (entry == "LIBSONICFX_4")
            continue;
        const auto at = entry.find("@@LIBSONICFX_4");
        ASSERT_NE(at, std::string::npos) << "without the library version: " << entry;
        const std::string name = entry.substr(0, at);
        if (functions.count(name)) {
            seen.insert(name);
            continue;
        }
        EXPECT_TRUE(classMember(name)) << "exported but not part of the interface: " << name;
    }
    EXPECT_EQ(seen, functions);
    // The classes are there, constructors and destructors included.
    for (const char *member : {"sonicfx::AudioTrack::copy() const", "sonicfx::EqualizerNBand::~EqualizerNBand()",
                               "sonicfx::Reverb::~Reverb()", "sonicfx::Amplify::setAmp(float)",
                               "sonicfx::CombFilter::process(float, float&)", "sonicfx::AllpassFilter::process(float&)"})
        EXPECT_NE(std::find(symbols.begin(), symbols.end(), std::string(member) + "@@LIBSONICFX_4"), symbols.end())
            << member;
}

// The reverb's building blocks are public: a client links them from the shared library. Their
// impulse responses against the textbook filters: a feedback comb y[n] = x[n-N] + f y[n-N]
// (with damping d, the second echo spreads as f (1-d) d^j) and a Schroeder all-pass whose
// impulse gives -1, then g^(k-1) at every k N.
TEST(SonicfxExports, CombAndAllpassFiltersReachClients)
{
    constexpr int N = 7;
    const int length = 4 * N;
    for (float damp : {0.0f, 0.25f}) {
        SCOPED_TRACE(damp);
        const float f = 0.5f;
        sonicfx::CombFilter comb;
        comb.setBufferSize(N, 0.0f);
        comb.setFeedback(f);
        comb.setDamp(damp);
        EXPECT_EQ(comb.bufferSize(), N);
        std::vector<double> y(length);
        for (int n = 0; n < length; ++n) {
            float acc = 0.0f;
            comb.process(n == 0 ? 1.0f : 0.0f, acc);
            y[n] = acc;
        }
        for (int n = 0; n < 3 * N; ++n) {
            double expected = 0.0;
            if (n == N)
                expected = 1.0;
            else if (n >= 2 * N)
                expected = f * (1.0 - damp) * std::pow(damp, n - 2 * N);
            EXPECT_NEAR(y[n], expected, 1e-6) << n;
        }
    }

    const float g = 0.6f;
    sonicfx::AllpassFilter allpass;
    allpass.setBufferSize(N, 0.0f);
    allpass.setFeedback(g);
    EXPECT_EQ(allpass.bufferSize(), N);
    for (int n = 0; n < length; ++n) {
        float sample = n == 0 ? 1.0f : 0.0f;
        allpass.process(sample);
        double expected = 0.0;
        if (n == 0)
            expected = -1.0;
        else if (n % N == 0)
            expected = std::pow(g, n / N - 1);
        EXPECT_NEAR(sample, expected, 1e-6) << n;
    }
}
