// Equalizer, reverb, echo, auto-pan and amplifier.
#include "SignalKit.h"

#include <sonicfx/EffectPrimitives.h>
#include <sonicfx/Equalizer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>

using namespace sonicfx;

namespace {

constexpr int kRate = 48000;

// Gain in dB of a sine at `hz` through the equalizer, measured over whole periods after
// the filters have settled.
double sineGainDb(EqualizerNBand &eq, double hz)
{
    const size_t settle = static_cast<size_t>(kRate * 3);
    const size_t periods = static_cast<size_t>(std::ceil(hz * 1.0));
    const size_t measure = static_cast<size_t>(std::llround(periods * kRate / hz));
    auto s = signalkit::sine(settle + measure, kRate, hz, 0.1f);
    const auto in = s;
    for (size_t i = 0; i < s.size(); i += 480)
        eq.process(s.data() + i, static_cast<int>(std::min<size_t>(480, s.size() - i)));
    return signalkit::db(signalkit::rms(s, settle) / signalkit::rms(in, settle));
}

// The response of one band at angle w (radians per sample), from the Audio EQ Cookbook's
// biquads with alpha = tan(bandwidth angle / 2), the angles clamped at half the rate.
std::complex<double> designedResponse(Equalizer::BAND_TYPE type, double hz, double width, double dB, double w)
{
    if (width <= 0.0 || dB == 0.0)
        return 1.0;
    const double A = std::pow(10.0, dB / 40.0);
    const double w0 = hz / kRate >= 0.5 ? M_PI : (hz <= 0.0 ? 0.0 : 2.0 * M_PI * hz / kRate);
    const double bw = width / kRate >= 0.5 ? M_PI - 1e-8 : 2.0 * M_PI * width / kRate;
    const double alpha = std::tan(bw / 2.0);
    const double c = std::cos(w0);
    const double s = 2.0 * std::sqrt(A) * alpha;
    double b[3], a[3];
    if (type == Equalizer::BAND_PEAK) {
        b[0] = 1 + alpha * A, b[1] = -2 * c, b[2] = 1 - alpha * A;
        a[0] = 1 + alpha / A, a[1] = -2 * c, a[2] = 1 - alpha / A;
    } else if (type == Equalizer::BAND_LOW_SHELF) {
        b[0] = A * ((A + 1) - (A - 1) * c + s), b[1] = 2 * A * ((A - 1) - (A + 1) * c);
        b[2] = A * ((A + 1) - (A - 1) * c - s);
        a[0] = (A + 1) + (A - 1) * c + s, a[1] = -2 * ((A - 1) + (A + 1) * c), a[2] = (A + 1) + (A - 1) * c - s;
    } else {
        b[0] = A * ((A + 1) + (A - 1) * c + s), b[1] = -2 * A * ((A - 1) + (A + 1) * c);
        b[2] = A * ((A + 1) + (A - 1) * c - s);
        a[0] = (A + 1) - (A - 1) * c + s, a[1] = 2 * ((A - 1) - (A + 1) * c), a[2] = (A + 1) - (A - 1) * c - s;
    }
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
    return (b[0] + b[1] * z1 + b[2] * z2) / (a[0] + a[1] * z1 + a[2] * z2);
}

// Each kind of band, narrow and wide, boosting and cutting, and at the clamps: the response the
// band gives (its impulse response's transform) at the centre, both band edges and further out
// is the designed one, in magnitude and phase. A peak's centre is lifted by exactly its gain.
TEST(Equalizer, EveryBandHasTheDesignedResponseAcrossItsWidth)
{
    struct Row {
        Equalizer::BAND_TYPE type;
        double hz, width, dB;
    };
    const Row rows[] = {
        {Equalizer::BAND_PEAK, 1000, 500, 12},     {Equalizer::BAND_PEAK, 1000, 500, -9},
        {Equalizer::BAND_PEAK, 250, 60, 6},        {Equalizer::BAND_PEAK, 5000, 4000, 6},
        {Equalizer::BAND_PEAK, 12000, 16000, -6},  {Equalizer::BAND_PEAK, 30000, 2000, 6},
        {Equalizer::BAND_PEAK, 3000, 30000, 6},    {Equalizer::BAND_PEAK, 1000, 0, 12},
        {Equalizer::BAND_LOW_SHELF, 29.95, 19.91, 6}, {Equalizer::BAND_LOW_SHELF, 500, 300, -8},
        {Equalizer::BAND_HIGH_SHELF, 15000, 10000, 6}, {Equalizer::BAND_HIGH_SHELF, 3000, 2000, -6},
    };
    // The narrowest band has decayed by then; the widest (a bandwidth angle just short of pi) keeps
    // a pole just inside -1, whose tail alternates in sign and adds nothing measurable below 20 kHz.
    constexpr size_t kLength = 1 << 16;
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "type " << r.type << ", " << r.hz << " Hz, width " << r.width << ", "
                                        << r.dB << " dB");
        Equalizer band(kRate);
        band.setType(r.type);
        band.setFrequency(r.hz);
        band.setWidth(r.width);
        band.setGain(r.dB);
        std::vector<double> impulse(kLength);
        for (size_t n = 0; n < kLength; ++n) {
            float v = n == 0 ? 1.0f : 0.0f;
            band.process(v);
            impulse[n] = v;
        }
        EXPECT_LT(std::abs(impulse[kLength - 1]), 1e-7);
        const double edges[] = {r.hz,         r.hz - r.width / 2, r.hz + r.width / 2, r.hz / 3,
                                r.hz * 2.5,   100.0,              20000.0};
        for (double hz : edges) {
            if (hz <= 0.0 || hz >= kRate / 2)
                continue;
            const double w = 2.0 * M_PI * hz / kRate;
            std::complex<double> measured = 0.0;
            for (size_t n = 0; n < kLength; ++n)
                measured += impulse[n] * std::polar(1.0, -w * static_cast<double>(n));
            const std::complex<double> designed = designedResponse(r.type, r.hz, r.width, r.dB, w);
            EXPECT_LT(std::abs(measured - designed), 1e-5 * std::max(1.0, std::abs(designed)))
                << hz << " Hz: measured " << measured << ", designed " << designed;
            if (r.type == Equalizer::BAND_PEAK && hz == r.hz && r.width > 0)
                EXPECT_NEAR(20.0 * std::log10(std::abs(measured)), r.dB, 1e-4);
        }
    }
}

TEST(Equalizer, FlatBandsLeaveTheSignalBitIdentical)
{
    EqualizerNBand eq(kRate, 10);
    auto s = signalkit::whiteNoise(kRate, 0.3f, 8);
    const auto tone = signalkit::sine(kRate, kRate, 1234.5, 0.5f);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] += tone[i];
    s[100] = 0.0f;
    s[101] = 1e-30f;
    const auto in = s;
    for (size_t i = 0; i < s.size(); i += 480)
        eq.process(s.data() + i, 480);
    EXPECT_EQ(s, in);
}

TEST(Equalizer, LowShelfOfSixDecibelsOvershootsAsDesigned)
{
    // Ten bands at 48 kHz, +6 dB on the low shelf (20 to 39.9 Hz, centre 29.95 Hz).
    struct Row {
        double hz, gainDb;
    };
    const Row rows[] = {{10, 6.5}, {20, 7.7}, {30, 3.0}, {60, -1.2}, {1000, 0.0}};
    for (const Row &r : rows) {
        EqualizerNBand eq(kRate, 10);
        ASSERT_TRUE(eq.setGain(0, 6.0));
        EXPECT_NEAR(sineGainDb(eq, r.hz), r.gainDb, 0.2) << r.hz << " Hz";
    }
}

TEST(Equalizer, BandLayoutAndIndexes)
{
    EqualizerNBand ten(kRate, 10);
    double f = 0, w = 0;
    ASSERT_TRUE(ten.getFrequency(0, f));
    ASSERT_TRUE(ten.getWidth(0, w));
    EXPECT_NEAR(f, 29.95, 0.01);
    EXPECT_NEAR(w, 19.91, 0.01);
    ASSERT_TRUE(ten.getFrequency(9, f));
    ASSERT_TRUE(ten.getWidth(9, w));
    EXPECT_NEAR(f - w / 2, 10024, 1);
    EXPECT_NEAR(f + w / 2, 20000, 0.01);
    EXPECT_FALSE(ten.setFrequency(10, 100.0));
    EXPECT_FALSE(ten.setGain(-1, 3.0));
    EXPECT_FALSE(ten.getGain(10, f));

    EqualizerNBand one(kRate, 1);
    ASSERT_TRUE(one.getFrequency(0, f));
    ASSERT_TRUE(one.getWidth(0, w));
    EXPECT_DOUBLE_EQ(f, 10010.0);
    EXPECT_DOUBLE_EQ(w, 19980.0);

    EqualizerNBand none(kRate, 0);
    std::vector<float> block(10, 0.5f);
    none.process(block.data(), 10);
    EXPECT_EQ(block, std::vector<float>(10, 0.5f));
}

TEST(Equalizer, SettersChangeOnlyWithTheIntegerPart)
{
    Equalizer band(kRate);
    double g = 0;
    band.setGain(3.0);
    band.setGain(3.7);
    band.getGain(g);
    EXPECT_EQ(g, 3.0);
    band.setGain(4.2);
    band.getGain(g);
    EXPECT_EQ(g, 4.2);

    Equalizer fresh(kRate);
    fresh.setGain(-0.5);
    fresh.getGain(g);
    EXPECT_EQ(g, 0.0);
}

TEST(Equalizer, EdgesOfTheDesign)
{
    EXPECT_DOUBLE_EQ(Equalizer::calculateOmega(24000.0, kRate), M_PI);
    EXPECT_DOUBLE_EQ(Equalizer::calculateOmega(30000.0, kRate), M_PI);
    EXPECT_DOUBLE_EQ(Equalizer::calculateOmega(-5.0, kRate), 0.0);
    Equalizer wide(kRate);
    wide.setWidth(24000.0);
    EXPECT_DOUBLE_EQ(wide.calculateBandwith(kRate), 3.141592643589793);
    EXPECT_NEAR(Equalizer::scaleGain(6.0), 1.4125, 1e-4);

    // A width of 0 passes samples unchanged whatever the gain.
    Equalizer zero(kRate);
    zero.setFrequency(1000.0);
    zero.setGain(12.0);
    zero.setWidth(0.0);
    auto s = signalkit::whiteNoise(4800, 0.3f, 2);
    const auto in = s;
    for (float &v : s)
        zero.process(v);
    EXPECT_EQ(s, in);

    // A peak band of +12 dB at 1 kHz lifts 1 kHz by 12 dB.
    EqualizerNBand eq(kRate, 10);
    ASSERT_TRUE(eq.setFrequency(5, 1000.0));
    ASSERT_TRUE(eq.setGain(5, 12.0));
    EXPECT_NEAR(sineGainDb(eq, 1000.0), 12.0, 0.2);
}

TEST(Equalizer, BlocksGiveWhatEveryBandGivesSampleBySample)
{
    // The bank processes blocks band group by band group; each sample through every band in
    // turn, with single bands of the same settings, must come out bit for bit the same.
    const double gains[] = {4.5, -3.25, 0.0, 7.0, -11.5, 2.0, 1.0, -6.0, 3.5, 9.0};
    for (int bands : {1, 2, 3, 5, 10}) {
        for (int block : {1, 2, 3, 7, 480}) {
            SCOPED_TRACE(::testing::Message() << bands << " bands, blocks of " << block);
            EqualizerNBand eq(kRate, bands);
            std::vector<std::unique_ptr<Equalizer>> single;
            for (int k = 0; k < bands; ++k) {
                double f = 0, w = 0;
                ASSERT_TRUE(eq.getFrequency(k, f));
                ASSERT_TRUE(eq.getWidth(k, w));
                ASSERT_TRUE(eq.setGain(k, gains[k]));
                auto band = std::make_unique<Equalizer>(kRate);
                band->setType(k == 0 ? Equalizer::BAND_LOW_SHELF
                                     : (k == bands - 1 ? Equalizer::BAND_HIGH_SHELF : Equalizer::BAND_PEAK));
                band->setFrequency(f);
                band->setWidth(w);
                band->setGain(gains[k]);
                single.push_back(std::move(band));
            }
            auto s = signalkit::whiteNoise(4801, 0.3f, 11);
            const auto tone = signalkit::sine(s.size(), kRate, 50.0, 0.4f);
            for (size_t i = 0; i < s.size(); ++i)
                s[i] += tone[i];
            auto expected = s;
            for (float &v : expected)
                for (auto &band : single)
                    band->process(v);
            for (size_t i = 0; i < s.size(); i += block)
                eq.process(s.data() + i, static_cast<int>(std::min<size_t>(block, s.size() - i)));
            ASSERT_EQ(s, expected);
        }
    }
}

// ---- reverb ----

TEST(Reverb, FilterLengthsFollowTheRate)
{
    Reverb r48;
    r48.setSampleRate(48000);
    const int combs48[] = {1214, 1293, 1389, 1475, 1547, 1622, 1694, 1760};
    const int allpasses48[] = {605, 480, 371, 244};
    for (int i = 0; i < Reverb::kCombs; ++i)
        EXPECT_EQ(r48.combLength(i), combs48[i]);
    for (int i = 0; i < Reverb::kAllpasses; ++i)
        EXPECT_EQ(r48.allpassLength(i), allpasses48[i]);
    r48.setSampleRate(96000);  // lengths are fixed by the first call
    EXPECT_EQ(r48.combLength(0), 1214);

    // Rates above 65535 Hz are carried whole: 96 kHz gives twice the 48 kHz lengths.
    Reverb r96;
    r96.setSampleRate(96000);
    EXPECT_EQ(r96.combLength(0), 2429);
    EXPECT_EQ(r96.allpassLength(3), 489);
}

TEST(Reverb, DryOnlyPassesTheInputAndWetAddsATail)
{
    Reverb r;
    r.setSampleRate(kRate);
    r.setWet(0.0f);
    r.setDry(1.0f);
    auto s = signalkit::whiteNoise(kRate / 2, 0.3f, 4);
    const auto in = s;
    r.process(s.data(), static_cast<long>(s.size()));
    EXPECT_EQ(s, in);

    Reverb tail;
    tail.setSampleRate(kRate);
    std::vector<float> impulse(kRate, 0.0f);
    impulse[0] = 1.0f;
    tail.process(impulse.data(), kRate);
    EXPECT_NEAR(impulse[0], 0.5f, 1e-3);  // dry 0.5
    EXPECT_GT(signalkit::rms(impulse, 2000, 12000), 1e-4);

    Reverb unsized;  // no rate yet: nothing to process with
    unsized.process(s.data(), 480);
    EXPECT_EQ(s, in);
}

TEST(Reverb, BlocksGiveWhatTheFilterNetworkGivesSampleBySample)
{
    // The Freeverb network built from its public parts (input gain 0.015 and a 1e-8 offset
    // that keeps the loops out of denormals), one sample at a time: the reverb's pieces of
    // blocks, its combs run side by side, must give the same bits.
    const float roomSize = 0.8f, damp = 0.3f, wet = 0.7f, dry = 0.4f;
    Reverb reverb;
    reverb.setSampleRate(kRate);
    reverb.setRoomSize(roomSize);
    reverb.setDamp(damp);
    reverb.setWet(wet);
    reverb.setDry(dry);
    CombFilter combs[Reverb::kCombs];
    AllpassFilter allpasses[Reverb::kAllpasses];
    for (int i = 0; i < Reverb::kCombs; ++i) {
        combs[i].setBufferSize(reverb.combLength(i), 1e-8f);
        combs[i].setFeedback(roomSize * 0.28f + 0.7f);
        combs[i].setDamp(damp);
    }
    for (int i = 0; i < Reverb::kAllpasses; ++i)
        allpasses[i].setBufferSize(reverb.allpassLength(i), 1e-8f);

    auto s = signalkit::whiteNoise(kRate, 0.3f, 12);
    s[1000] = 1.0f;
    auto expected = s;
    for (float &x : expected) {
        const float input = (x + 1e-8f) * 0.015f;
        float acc = 0.0f;
        for (auto &comb : combs)
            comb.process(input, acc);
        for (auto &allpass : allpasses)
            allpass.process(acc);
        x = x * dry + (acc - 1e-8f) * wet;
    }
    // Blocks of changing lengths, some longer than the reverb's inner pieces of 256 samples.
    const int lengths[] = {1, 255, 256, 257, 480, 3, 1000, 64};
    size_t at = 0;
    for (int b = 0; at < s.size(); ++b) {
        const long n = static_cast<long>(std::min<size_t>(lengths[b % 8], s.size() - at));
        reverb.process(s.data() + at, n);
        at += n;
    }
    EXPECT_EQ(s, expected);
}

// ---- echo ----

TEST(AudioEcho, ImpulseComesBackOnceAfterTheDelay)
{
    AudioEcho echo;
    EXPECT_EQ(echo.bufferLength(), 44);  // 1 ms at the default 44100 Hz
    echo.setSampleRate(kRate);
    echo.setDelay(250);
    echo.setIntensity(0.5f);
    echo.setFeedback(0.0f);
    EXPECT_EQ(echo.bufferLength(), 12000);
    std::vector<float> s(36000, 0.0f);
    s[0] = 1.0f;
    for (size_t i = 0; i < s.size(); i += 480)
        echo.process(s.data() + i, 480);
    for (size_t i = 1; i < s.size(); ++i)
        ASSERT_EQ(s[i], i == 12000 ? 0.5f : 0.0f) << i;

    echo.setDelay(0);
    EXPECT_EQ(echo.getDelay(), 250);
    EXPECT_EQ(echo.bufferLength(), 12000);
}

TEST(AudioEcho, FeedbackRepeatsAndRatesAboveSixteenBits)
{
    AudioEcho echo;
    echo.setSampleRate(96000);
    echo.setDelay(250);
    EXPECT_EQ(echo.bufferLength(), 24000);
    echo.setIntensity(1.0f);
    echo.setFeedback(0.5f);
    std::vector<float> s(24000 * 3 + 1, 0.0f);
    s[0] = 1.0f;
    echo.process(s.data(), static_cast<long>(s.size()));
    EXPECT_EQ(s[24000], 1.0f);
    EXPECT_EQ(s[48000], 0.5f);
    EXPECT_EQ(s[72000], 0.25f);
}

// ---- auto-pan and amplifier ----

TEST(AutoPan, GainCrossesZeroEveryHalfPeriod)
{
    AutoPan pan(kRate);
    int hz = 0;
    pan.getFrequency(hz);
    EXPECT_EQ(hz, 1);
    std::vector<float> s(kRate * 2, 1.0f);
    pan.process(s.data(), static_cast<long>(s.size()));
    std::vector<size_t> crossings;
    for (size_t i = 1; i < s.size(); ++i)
        if ((s[i - 1] > 0) != (s[i] > 0))
            crossings.push_back(i);
    ASSERT_GE(crossings.size(), 3u);
    // The phase advances in single precision, which bends the period by about 0.1 %.
    for (size_t k = 1; k < crossings.size(); ++k)
        EXPECT_NEAR(double(crossings[k] - crossings[k - 1]), 24000.0, 50.0);
    EXPECT_NEAR(s[12000], 1.0f, 1e-4);
}

TEST(Amplify, RatioAndTenthsOfADecibel)
{
    Amplify amp;
    float r = 0;
    amp.setAmp(-60.0f);
    amp.getRadio(r);
    EXPECT_NEAR(r, 0.501f, 1e-3);
    float v = 0;
    amp.getAmp(v);
    EXPECT_NEAR(v, -60.0f, 1e-3);
    amp.setAmp(60.0f);
    amp.getRadio(r);
    EXPECT_NEAR(r, 1.995f, 1e-3);
    amp.setRatio(2.0f);
    std::vector<float> s = {0.1f, -0.25f, 0.5f};
    amp.process(s.data(), 3);
    EXPECT_EQ(s, (std::vector<float>{0.2f, -0.5f, 1.0f}));
}

} // namespace
