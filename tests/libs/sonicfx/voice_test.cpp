// The voice effect (pitch, reverb, echo) and the vocoder.
#include "SignalKit.h"

#include <sonicfx/VexaVoiceEffect.h>
#include <sonicfx/Vocoder.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace sonicfx;

namespace {

constexpr int kRate = 48000;
// 10 ms at 48 kHz.
constexpr int kBlock = 480;

// ---- voice effect ----

TEST(VexaVoiceEffect, TwelveSemitonesTurnA440HzSineInto880Hz)
{
    VexaVoiceEffect voice(kRate, 1);
    voice.setPitchEnable(true);
    // Twelve semitones are a factor of 2^(12/12) = 2, hence 880 Hz from 440 Hz.
    voice.setPitchSemiTones(12);
    EXPECT_EQ(voice.getPitchSemiTones(), 12);
    auto s = signalkit::sine(kRate * 2, kRate, 440.0, 0.5f);
    const auto in = s;
    for (size_t i = 0; i < s.size(); i += kBlock)
        voice.process(s.data() + i, kBlock, 0);
    // The first block comes back unchanged while the shifter fills.
    EXPECT_TRUE(std::equal(s.begin(), s.begin() + kBlock, in.begin()));
    // With 16384 points at 48 kHz the bins lie 2.93 Hz apart, so the tolerance of 6 Hz is about
    // two bins.
    EXPECT_NEAR(signalkit::peakFrequency(s, kRate, 16384, kRate), 880.0, 6.0);
}

// Channels 0 and 1 exist but have no stage switched on; 2 and -1 do not exist. All four must leave
// the samples bit for bit as they were.
TEST(VexaVoiceEffect, StagesOffLeaveTheBlockAndBadChannelsAreIgnored)
{
    VexaVoiceEffect voice(kRate, 2);
    auto s = signalkit::whiteNoise(kBlock * 10, 0.3f, 1);
    const auto in = s;
    for (int ch : {0, 1, 2, -1})
        for (size_t i = 0; i < s.size(); i += kBlock)
            voice.process(s.data() + i, kBlock, ch);
    EXPECT_EQ(s, in);

    // With the echo on at full intensity, a block that was processed would show it: the default
    // delay is 1 ms and the signal lasts 100 ms. Unchanged samples therefore mean that the channel
    // was refused.
    voice.setEchoEnable(true);
    voice.setIntensity(1.0f);
    for (size_t i = 0; i < s.size(); i += kBlock)
        voice.process(s.data() + i, kBlock, 2);  // a two-channel object has no channel 2
    EXPECT_EQ(s, in);
}

// A refused value leaves the earlier one in place and is not moved to the nearest limit: 13 and
// -13 semitones both leave 0. The limits themselves, such as -12 semitones, room size 1.0 and 1000
// ms, are accepted.
TEST(VexaVoiceEffect, SettingsOutsideTheirRangesAreIgnored)
{
    VexaVoiceEffect voice(kRate, 1);
    voice.setPitchSemiTones(13);
    voice.setPitchSemiTones(-13);
    EXPECT_EQ(voice.getPitchSemiTones(), 0);
    voice.setPitchSemiTones(-12);
    EXPECT_EQ(voice.getPitchSemiTones(), -12);
    voice.setRoomSize(0.05f);
    EXPECT_FLOAT_EQ(voice.getRoomSize(), 0.5f);
    voice.setRoomSize(1.0f);
    EXPECT_FLOAT_EQ(voice.getRoomSize(), 1.0f);
    voice.setDry(1.01f);
    EXPECT_FLOAT_EQ(voice.getDry(), 0.5f);
    voice.setIntensity(0.0f);
    voice.setFeedback(1.0f);
    EXPECT_FLOAT_EQ(voice.getFeedback(), 1.0f);
    voice.setDelay(1001);
    voice.setDelay(0);
    EXPECT_EQ(voice.getDelay(), 1);
    voice.setDelay(1000);
    EXPECT_EQ(voice.getDelay(), 1000);
}

TEST(VexaVoiceEffect, EchoDelayHoldsAtRatesAboveSixteenBits)
{
    // 1000 ms at 48 kHz: 48000 samples; at 96 kHz: 96000 (a 16-bit rate would give 30464).
    for (int rate : {48000, 96000}) {
        VexaVoiceEffect voice(rate, 1);
        voice.setEchoEnable(true);
        voice.setDelay(1000);
        voice.setIntensity(0.5f);
        // 1.1 seconds, which is long enough for the first echo at index `rate` but ends well
        // before a second one at 2 * rate could appear.
        std::vector<float> s(rate + rate / 10, 0.0f);
        s[0] = 1.0f;
        for (size_t i = 0; i + kBlock <= s.size(); i += kBlock)
            voice.process(s.data() + i, kBlock, 0);
        // Starts at 1 because sample 0 holds the impulse itself. An echo of 1.0 at intensity 0.5
        // must be exactly 0.5 at index `rate`, with exact zeros around it.
        for (size_t i = 1; i < s.size() - kBlock; ++i)
            ASSERT_EQ(s[i], i == static_cast<size_t>(rate) ? 0.5f : 0.0f) << rate << " Hz, sample " << i;
    }
}

// Uses the fact that an empty shifter returns its first block unchanged. Forty blocks fill it
// first; if old samples survived the switch, the new block would come back altered.
TEST(VexaVoiceEffect, SwitchingPitchOffEmptiesTheShifter)
{
    VexaVoiceEffect voice(kRate, 1);
    voice.setPitchSemiTones(5);
    voice.setPitchEnable(true);
    auto s = signalkit::sine(kBlock * 40, kRate, 300.0, 0.5f);
    for (size_t i = 0; i < s.size(); i += kBlock)
        voice.process(s.data() + i, kBlock, 0);
    // No block is processed between the two calls, so the setters themselves have to empty the
    // shifter.
    voice.setPitchEnable(false);
    voice.setPitchEnable(true);
    auto block = signalkit::sine(kBlock, kRate, 300.0, 0.5f);
    const auto in = block;
    voice.process(block.data(), kBlock, 0);
    EXPECT_EQ(block, in);
}

// ---- vocoder ----

TEST(Vocoder, DefaultDesign)
{
    Vocoder v(kRate);
    EXPECT_NEAR(v.gain(), 0.00224, 2e-5);
    EXPECT_NEAR(v.thru(), 2.024, 1e-3);
    EXPECT_NEAR(v.high(), 2.024, 1e-3);
    v.setOutputDB(20.0f);
    EXPECT_FLOAT_EQ(v.getOutputDB(), 20.0f);
    int bands = 0;
    v.getBandCount(bands);
    EXPECT_EQ(bands, 16);
    // A count above the limit is refused, not reduced.
    v.setBandCount(40);
    v.getBandCount(bands);
    EXPECT_EQ(bands, 16);  // the storage holds 16 bands
}

// The first second of noise raises the band envelopes, then three seconds of silent voice let them
// fall while the carrier keeps playing. The carrier holds four seconds so that it can continue at
// kRate + i without a gap.
TEST(Vocoder, SilentVoiceGivesSilenceWhateverTheCarrier)
{
    Vocoder v(kRate);
    auto voice = signalkit::whiteNoise(kRate, 0.3f, 2);
    const auto carrier = signalkit::whiteNoise(kRate * 4, 0.5f, 3);
    v.process(voice.data(), carrier.data(), kRate);
    std::vector<float> silent(kRate * 3, 0.0f);
    for (size_t i = 0; i < silent.size(); i += kBlock)
        v.process(silent.data() + i, carrier.data() + kRate + i, kBlock);
    // Measures the last second only, which leaves the envelopes two seconds to decay.
    EXPECT_LT(signalkit::rms(silent, kRate * 2), 1e-6);
}

TEST(Vocoder, AnOutputAboveTenResetsTheFilters)
{
    Vocoder v(kRate);
    v.setOutputDB(20.0f);
    v.setHighFrequencyLevel(1.0f);
    // The carrier is silent, so whatever comes out stems from the voice passing through the high
    // band.
    std::vector<float> voice(kBlock), carrier(kBlock, 0.0f);
    for (int i = 0; i < kBlock; ++i)
        voice[i] = i % 2 ? 1.0f : -1.0f;  // full-scale at Nyquist: the high band explodes
    v.process(voice.data(), carrier.data(), kBlock);
    // A precondition of the test: without an output beyond 10 there would be no reset to look at.
    ASSERT_GT(std::fabs(voice.back()), 10.0f);
    // After the reset a silent voice starts from clean filters.
    std::vector<float> silent(kBlock, 0.0f);
    // State left from the loud block would make some of these samples nonzero, so the comparison
    // is exact.
    v.process(silent.data(), carrier.data(), kBlock);
    EXPECT_EQ(silent, std::vector<float>(kBlock, 0.0f));
}

// Runs half the available bands at 96 kHz, one second in a single call, at a slow and a fast
// tracking speed.
TEST(Vocoder, EightBandsAndFrozenEnvelopesStayFinite)
{
    for (float speed : {0.04f, 0.5f}) {
        Vocoder v(96000);
        v.setBandCount(8);
        v.setTrackingSpeed(speed);
        auto voice = signalkit::whiteNoise(96000, 0.3f, 4);
        const auto carrier = signalkit::sine(96000, 96000, 220.0, 0.5f);
        v.process(voice.data(), carrier.data(), 96000);
        for (float x : voice)
            ASSERT_TRUE(std::isfinite(x));
    }
}

} // namespace
