// Every block of the library on blocks of 1 to 4096 samples at 8 to 96 kHz: no sample outside
// the block changes, every output is finite. Run it in the sanitizer build as well
// (-DLUMI_SANITIZE=ON), where any overrun stops the program.
#include "SignalKit.h"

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

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace sonicfx;

namespace {

// Each rate gives a whole number of samples in 10 ms (80, 160, 441, 480, 882 and 960), so rate /
// 100 below loses nothing to integer division.
const int kRates[] = {8000, 16000, 44100, 48000, 88200, 96000};
// 441, 480, 882 and 960 are 10 ms blocks at 44.1, 48, 88.2 and 96 kHz. Values such as 479, 481,
// 577 and 1023 sit one off a round size, where a block that buffers in fixed frames has a
// remainder to carry.
const int kSizes[] = {1, 2, 3, 5, 64, 127, 441, 479, 480, 481, 512, 576, 577, 882, 960, 1023, 2048, 4096};

// Samples kept on each side of the block. A stray write is noticed by comparison only if it lands
// within these 32.
constexpr int kGuard = 32;
// A whole number that float holds exactly, so the guards can be compared with ASSERT_EQ, and far
// larger than the test signals.
constexpr float kSentinel = -777.0f;

// Runs `process` on three blocks of `count` frames of `channels` interleaved samples inside a
// guarded buffer.
void checkBlock(int count, int channels, const std::function<void(float *, int)> &process)
{
    // The cast comes first so that the product is formed in size_t.
    const size_t n = static_cast<size_t>(count) * channels;
    std::vector<float> buffer(n + 2 * kGuard, kSentinel);
    const auto noise = signalkit::whiteNoise(n * 3, 0.4f, static_cast<unsigned>(count));
    // One object handles all three blocks, so state carried from call to call is exercised too.
    // The guards are filled once and not renewed, so damage from an earlier pass would still be
    // there in a later one.
    for (int b = 0; b < 3; ++b) {
        // Fresh input replaces the previous output, so levels do not build up from pass to pass.
        std::copy(noise.begin() + b * n, noise.begin() + (b + 1) * n, buffer.begin() + kGuard);
        process(buffer.data() + kGuard, count);
        // Walks inwards from both ends at once: buffer[i] covers the front guard and buffer[size -
        // 1 - i] the back one. A failed ASSERT returns from this helper only, and one inside a
        // `process` lambda leaves only that lambda; the calling test goes on.
        for (int i = 0; i < kGuard; ++i) {
            ASSERT_EQ(buffer[i], kSentinel);
            ASSERT_EQ(buffer[buffer.size() - 1 - i], kSentinel);
        }
        for (size_t i = 0; i < n; ++i)
            ASSERT_TRUE(std::isfinite(buffer[kGuard + i])) << i;
    }
}

// The parameter is the sample rate in Hz; block sizes are looped over inside the tests.
class BlockSweep : public testing::TestWithParam<int> {};

// Builds new objects for each size, so nothing learned at one block length reaches the next. The
// handle-based blocks also go through their create and dispose calls at each size.
TEST_P(BlockSweep, EveryBlockStaysInsideItsBuffer)
{
    const int rate = GetParam();
    for (int count : kSizes) {
        // Adds rate and size to failures reported from checkBlock, whose own line numbers are the
        // same for all of them.
        SCOPED_TRACE(testing::Message() << rate << " Hz, " << count << " samples");
        for (int type : {0, 2}) {
            // Made for this block size, and for 10 ms blocks given this size.
            for (int frameSize : {count, rate / 100}) {
                // At 8000 Hz the second object is made for 80 samples yet receives anything from 1
                // to 4096 in a call.
                void *h = CreateNoiseSuppression(type, frameSize, rate);
                ASSERT_NE(h, nullptr);
                // Both calls work on the same samples, so channel 1 receives what channel 0 has
                // just produced.
                checkBlock(count, 1, [&](float *s, int c) {
                    ASSERT_TRUE(NoiseSuppressProcessFloat(h, type, s, AUDIO_CHANNEL_0, c));
                    ASSERT_TRUE(NoiseSuppressProcessFloat(h, type, s, AUDIO_CHANNEL_1, c));
                });
                // One guard value at each end, with the block starting at index 1. 0x5a5a fits a
                // positive int16_t, so comparing it with the int constant holds after promotion.
                std::vector<int16_t> shorts(count + 2, 0x5a5a);
                ASSERT_TRUE(NoiseSuppressProcess(h, type, shorts.data() + 1, AUDIO_CHANNEL_0, count));
                ASSERT_EQ(shorts.front(), 0x5a5a);
                ASSERT_EQ(shorts.back(), 0x5a5a);
                // Type comes before the handle here, the reverse of the process calls.
                DisposeNoiseSuppression(type, h);
            }
        }
        for (int channels : {1, 2}) {
            void *gate = CreateInstance(0, rate, channels);
            UseNoiseGateFilter(gate, 0, true);
            // Success is 0 for the gate but 1 for the limiter and compressor below. The length
            // passed is in frames, so a stereo block holds 2 * c samples.
            checkBlock(count, channels, [&](float *s, int c) { ASSERT_EQ(TransferAudioData(gate, s, c), 0); });
            DisposeInstance(gate);

            // The 480 given here stays fixed while the calls bring 1 to 4096 frames.
            void *lim = CreateLimiter(rate, channels, 480);
            SetLimiterSetting(lim, -6, 100);
            checkBlock(count, channels, [&](float *s, int c) { ASSERT_EQ(LimiterAudioProcessFloat(lim, s, c), 1); });
            DisposeLimtier(lim);
        }
        // The block length is fixed at creation and the process call takes none, so a compressor
        // must be made anew for each count and the lambda ignores its second argument.
        void *comp = CreateAudioCompressor(rate, count);
        checkBlock(count, 1, [&](float *s, int) {
            ASSERT_EQ(AudioCompressorAudioProcessFloat(comp, s, AUDIO_CHANNEL_0), 1);
        });
        DisposeAudioCompressor(comp);

        EqualizerNBand eq(rate, 10);
        // Sets the first and the last of the ten bands, the two ends of the index range.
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
        // The five run in series on one block and the guards are checked after the last, so a
        // failure here does not tell which of them caused it.
        checkBlock(count, 1, [&](float *s, int c) {
            eq.process(s, c);
            reverb.process(s, c);
            echo.process(s, c);
            pan.process(s, c);
            amp.process(s, c);
        });
    }
}

TEST_P(BlockSweep, VoiceBlocksAndAWholeChainStayInsideTheirBuffers)
{
    const int rate = GetParam();
    const std::string dir = signalkit::scratchDir();
    // 3000 samples at the 48000 Hz stated in the configuration last 62.5 ms, and the file is
    // shorter than the largest block. The configuration names both files relative to the resource
    // path set below.
    signalkit::writeFloat32(dir + "/noise.f32", signalkit::whiteNoise(3000, 0.1f, 1));
    signalkit::writeFloat32(dir + "/carrier.f32", signalkit::whiteNoise(5000, 0.3f, 2));
    // Every effect type, one track, then a second track so that the blocks are copied.
    const std::string effects =
        R"({"type":"pitch","parameter":{"pitch":3}},{"type":"reverb","parameter":{"roomSize":0.5,"damp":0.5,"wet":0.3,"dry":0.7}},)"
        R"({"type":"echo","parameter":{"delay":30,"intensity":0.4,"feedback":0.3}},)"
        R"({"type":"gate","parameter":{"closeThreshold":-60,"openThreshold":-50,"attackTime":5,"holdTime":50,"releaseTime":50}},)"
        R"({"type":"suppression","parameter":{"level":-30}},{"type":"aiSuppression","parameter":{}},)"
        R"({"type":"compressor","parameter":{"ratio":4,"threshold":-20,"attackTime":5,"releaseTime":50,"outputGain":0}},)"
        R"({"type":"limiter","parameter":{"threshold":-3,"release":50}},)"
        R"({"type":"equalizer","parameter":{"bands":[{"frequency":100,"width":50,"gain":3},{"frequency":3000,"width":500,"gain":-3}]}},)"
        R"({"type":"mixer","parameter":{"path":"noise.f32","format":"Float32LE","samplerate":48000,"channels":1}},)"
        R"({"type":"vocoder","parameter":{"carrier":"external","extPath":"carrier.f32","extFormat":"Float32LE","extSamplerate":44100,)"
        R"("extChannels":1,"outputGain":0,"hFreqLevel":0.4,"hFreqBandLevel":0.4,"speed":0.2,"freqRange":0.6,"band":16}},)"
        R"({"type":"amplify","parameter":{"ratio":1.5}},{"type":"autopan","parameter":{"frequency":2}})";
    // This chain and the voice, vocoder and de-esser objects live through all sizes, so their
    // state must survive block lengths that change between calls, from 1 up to 4096.
    Sonicfx chain;
    chain.setResourcePath(dir.c_str());
    ASSERT_TRUE(chain.loadConfigString(("{\"tracks\":[{\"effects\":[" + effects + "]},{\"effects\":[]}]}").c_str()));

    VexaVoiceEffect voice(rate, 3);
    voice.setPitchEnable(true);
    voice.setPitchSemiTones(-5);
    voice.setReverbEnable(true);
    voice.setEchoEnable(true);
    voice.setDelay(15);
    voice.setIntensity(0.5f);
    Vocoder vocoder(rate);
    voxdsp::Deesser deesser(rate);
    // As long as the largest entry of kSizes, since the vocoder reads one carrier sample per voice
    // sample. A larger size there needs a longer carrier here.
    const auto carrier = signalkit::whiteNoise(4096, 0.3f, 9);
    for (int count : kSizes) {
        SCOPED_TRACE(testing::Message() << rate << " Hz, " << count << " samples");
        checkBlock(count, 1, [&](float *s, int c) {
            // Channel 2 is the last one of a three-channel object.
            voice.process(s, c, 2);
            vocoder.process(s, carrier.data(), c);
            deesser.process(s, c);
        });
        // Equal microphone and speaker rates make the speaker block as long as the microphone
        // block.
        void *aec = CreateAcousticEchoCancelling(0, count, rate, rate);
        ASSERT_NE(aec, nullptr);
        std::vector<float> speaker(count + 2 * kGuard, kSentinel);
        checkBlock(count, 1, [&](float *s, int) {
            // Copied before the call, because the canceller writes its result over `s`.
            std::copy(s, s + count, speaker.begin() + kGuard);
            ASSERT_TRUE(AcousticEchoCancellingProcessFloat(aec, 0, s, speaker.data() + kGuard, AUDIO_CHANNEL_1));
        });
        DisposeAcousticEchoCancelling(0, aec);
        // The chain on three planar channels of this length, at this rate.
        std::vector<std::vector<float>> planes(3);
        std::vector<float *> pointers(3);
        checkBlock(count, 3, [&](float *s, int c) {
            for (int ch = 0; ch < 3; ++ch) {
                // Refills guards and samples on each call. The pointer is taken afterwards because
                // assign may move the storage.
                planes[ch].assign(c + 2 * kGuard, kSentinel);
                for (int i = 0; i < c; ++i)
                    planes[ch][kGuard + i] = s[i * 3 + ch];
                pointers[ch] = planes[ch].data() + kGuard;
            }
            // The track only points at the planes, so it is rebuilt for each call and the output
            // is read back from the same memory.
            AudioTrack track;
            track.channels = 3;
            track.sampleRate = rate;
            track.frames = c;
            track.data = pointers.data();
            chain.process(&track);
            for (int ch = 0; ch < 3; ++ch)
                for (int i = 0; i < kGuard; ++i) {
                    // With c = 480 the front guard is 0 to 31 and the back guard 512 to 543.
                    ASSERT_EQ(planes[ch][i], kSentinel);
                    ASSERT_EQ(planes[ch][kGuard + c + i], kSentinel);
                }
            // Interleaves the result back into `s`, so that checkBlock tests the chain's output
            // for finite values and not its own input.
            for (int i = 0; i < c; ++i)
                for (int ch = 0; ch < 3; ++ch)
                    s[i * 3 + ch] = planes[ch][kGuard + i];
        });
    }
}

// Six rates with two tests each give twelve test cases.
INSTANTIATE_TEST_SUITE_P(Rates, BlockSweep, testing::ValuesIn(kRates));

} // namespace
