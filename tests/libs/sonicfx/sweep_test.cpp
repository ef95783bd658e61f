// Every block of the library on blocks of 1 to 4096 samples at 8 to 96 kHz: no sample outside
// the block changes, every output is finite. Run it in the sanitizer build as well
// (-DLUMI_SANITIZE=ON), where any overrun stops the program.
#include "SignalKit.h"

#include <sonicfx/CompressorLimiter.h>
#include <sonicfx/EffectPrimitives.h>
#include <sonicfx/Equalizer.h>
#include <sonicfx/NoiseGate.h>
#include <sonicfx/NoiseSuppression.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace sonicfx;

namespace {

const int kRates[] = {8000, 16000, 44100, 48000, 88200, 96000};
const int kSizes[] = {1, 2, 3, 5, 64, 127, 441, 479, 480, 481, 512, 576, 577, 882, 960, 1023, 2048, 4096};

constexpr int kGuard = 32;
constexpr float kSentinel = -777.0f;

// Runs `process` on three blocks of `count` frames of `channels` interleaved samples inside a
// guarded buffer.
void checkBlock(int count, int channels, const std::function<void(float *, int)> &process)
{
    const size_t n = static_cast<size_t>(count) * channels;
    std::vector<float> buffer(n + 2 * kGuard, kSentinel);
    const auto noise = signalkit::whiteNoise(n * 3, 0.4f, static_cast<unsigned>(count));
    for (int b = 0; b < 3; ++b) {
        std::copy(noise.begin() + b * n, noise.begin() + (b + 1) * n, buffer.begin() + kGuard);
        process(buffer.data() + kGuard, count);
        for (int i = 0; i < kGuard; ++i) {
            ASSERT_EQ(buffer[i], kSentinel);
            ASSERT_EQ(buffer[buffer.size() - 1 - i], kSentinel);
        }
        for (size_t i = 0; i < n; ++i)
            ASSERT_TRUE(std::isfinite(buffer[kGuard + i])) << i;
    }
}

class BlockSweep : public testing::TestWithParam<int> {};

TEST_P(BlockSweep, EveryBlockStaysInsideItsBuffer)
{
    const int rate = GetParam();
    for (int count : kSizes) {
        SCOPED_TRACE(testing::Message() << rate << " Hz, " << count << " samples");
        for (int type : {0, 2}) {
            // Made for this block size, and for 10 ms blocks given this size.
            for (int frameSize : {count, rate / 100}) {
                void *h = CreateNoiseSuppression(type, frameSize, rate);
                ASSERT_NE(h, nullptr);
                checkBlock(count, 1, [&](float *s, int c) {
                    ASSERT_TRUE(NoiseSuppressProcessFloat(h, type, s, AUDIO_CHANNEL_0, c));
                    ASSERT_TRUE(NoiseSuppressProcessFloat(h, type, s, AUDIO_CHANNEL_1, c));
                });
                std::vector<int16_t> shorts(count + 2, 0x5a5a);
                ASSERT_TRUE(NoiseSuppressProcess(h, type, shorts.data() + 1, AUDIO_CHANNEL_0, count));
                ASSERT_EQ(shorts.front(), 0x5a5a);
                ASSERT_EQ(shorts.back(), 0x5a5a);
                DisposeNoiseSuppression(type, h);
            }
        }
        for (int channels : {1, 2}) {
            void *gate = CreateInstance(0, rate, channels);
            UseNoiseGateFilter(gate, 0, true);
            checkBlock(count, channels, [&](float *s, int c) { ASSERT_EQ(TransferAudioData(gate, s, c), 0); });
            DisposeInstance(gate);

            void *lim = CreateLimiter(rate, channels, 480);
            SetLimiterSetting(lim, -6, 100);
            checkBlock(count, channels, [&](float *s, int c) { ASSERT_EQ(LimiterAudioProcessFloat(lim, s, c), 1); });
            DisposeLimtier(lim);
        }
        void *comp = CreateAudioCompressor(rate, count);
        checkBlock(count, 1, [&](float *s, int) {
            ASSERT_EQ(AudioCompressorAudioProcessFloat(comp, s, AUDIO_CHANNEL_0), 1);
        });
        DisposeAudioCompressor(comp);

        EqualizerNBand eq(rate, 10);
        eq.setGain(0, 6.0);
        eq.setGain(9, -6.0);
        Reverb reverb;
        reverb.setSampleRate(rate);
        AudioEcho echo;
        echo.setSampleRate(rate);
        echo.setDelay(20);
        echo.setIntensity(0.5f);
        echo.setFeedback(0.5f);
        AutoPan pan(rate);
        Amplify amp;
        amp.setAmp(30.0f);
        checkBlock(count, 1, [&](float *s, int c) {
            eq.process(s, c);
            reverb.process(s, c);
            echo.process(s, c);
            pan.process(s, c);
            amp.process(s, c);
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, BlockSweep, testing::ValuesIn(kRates));

} // namespace
