#include "sonicfx/Equalizer.h"

#include <climits>
#include <cmath>

namespace sonicfx {

namespace {

// The integer part that decides whether a setter call changes anything.
long long wholePart(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 9.2e18)
        return LLONG_MAX;
    if (v <= -9.2e18)
        return LLONG_MIN;
    return static_cast<long long>(v);
}

} // namespace

Equalizer::Equalizer(int sampleRate)
    : m_sampleRate(sampleRate)
{
}

void Equalizer::setGain(double dB)
{
    if (wholePart(dB) == wholePart(m_gain))
        return;
    m_gain = dB;
    m_dirty = true;
}

void Equalizer::setFrequency(double hz)
{
    if (wholePart(hz) == wholePart(m_frequency))
        return;
    m_frequency = hz;
    m_dirty = true;
}

void Equalizer::setWidth(double hz)
{
    if (wholePart(hz) == wholePart(m_width))
        return;
    m_width = hz;
    m_dirty = true;
}

void Equalizer::setType(BAND_TYPE type)
{
    m_type = type;
    m_dirty = true;
}

void Equalizer::getGain(double &dB) const
{
    dB = m_gain;
}

void Equalizer::getFrequency(double &hz) const
{
    hz = m_frequency;
}

void Equalizer::getWidth(double &hz) const
{
    hz = m_width;
}

void Equalizer::getType(BAND_TYPE &type) const
{
    type = m_type;
}

double Equalizer::scaleGain(double dB)
{
    return std::pow(10.0, dB / 40.0);
}

double Equalizer::calculateOmega(double frequency, int sampleRate)
{
    if (frequency / sampleRate >= 0.5)
        return M_PI;
    if (frequency <= 0.0)
        return 0.0;
    return 2.0 * M_PI * frequency / sampleRate;
}

double Equalizer::calculateBandwith(int sampleRate) const
{
    if (m_width / sampleRate >= 0.5)
        return M_PI - 1e-8;
    return 2.0 * M_PI * m_width / sampleRate;
}

void Equalizer::updateCoefficients()
{
    m_dirty = false;
    const double A = scaleGain(m_gain);
    if (m_width <= 0.0 || A == 1.0) {
        // Transparent: a width of 0 or less, or 0 dB of any type, passes samples exactly.
        m_b0 = 1.0;
        m_b1 = m_b2 = m_f1 = m_f2 = 0.0;
        return;
    }
    const double cosW0 = std::cos(calculateOmega(m_frequency, m_sampleRate));
    const double alpha = std::tan(calculateBandwith(m_sampleRate) / 2.0);
    switch (m_type) {
    case BAND_PEAK:
        setupPeakFilter(A, cosW0, alpha);
        break;
    case BAND_LOW_SHELF:
        setupLowShelf(A, cosW0, alpha);
        break;
    default:
        setupHighShelf(A, cosW0, alpha);
        break;
    }
}

namespace {

void store(double b0, double b1, double b2, double a0, double a1, double a2, double &f1, double &f2, double &ob0,
           double &ob1, double &ob2)
{
    ob0 = b0 / a0;
    ob1 = b1 / a0;
    ob2 = b2 / a0;
    f1 = -a1 / a0;
    f2 = -a2 / a0;
}

} // namespace

void Equalizer::setupPeakFilter(double A, double cosW0, double alpha)
{
    store(1.0 + alpha * A, -2.0 * cosW0, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * cosW0, 1.0 - alpha / A, m_f1, m_f2,
          m_b0, m_b1, m_b2);
}

void Equalizer::setupLowShelf(double A, double cosW0, double alpha)
{
    const double s = 2.0 * std::sqrt(A) * alpha;
    store(A * ((A + 1) - (A - 1) * cosW0 + s), 2.0 * A * ((A - 1) - (A + 1) * cosW0), A * ((A + 1) - (A - 1) * cosW0 - s),
          (A + 1) + (A - 1) * cosW0 + s, -2.0 * ((A - 1) + (A + 1) * cosW0), (A + 1) + (A - 1) * cosW0 - s, m_f1, m_f2,
          m_b0, m_b1, m_b2);
}

void Equalizer::setupHighShelf(double A, double cosW0, double alpha)
{
    const double s = 2.0 * std::sqrt(A) * alpha;
    store(A * ((A + 1) + (A - 1) * cosW0 + s), -2.0 * A * ((A - 1) + (A + 1) * cosW0),
          A * ((A + 1) + (A - 1) * cosW0 - s), (A + 1) - (A - 1) * cosW0 + s, 2.0 * ((A - 1) - (A + 1) * cosW0),
          (A + 1) - (A - 1) * cosW0 - s, m_f1, m_f2, m_b0, m_b1, m_b2);
}

void Equalizer::process(float &sample)
{
    if (m_dirty)
        updateCoefficients();
    const double x = sample;
    const double y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 + m_f1 * m_y1 + m_f2 * m_y2;
    m_x2 = m_x1;
    m_x1 = x;
    m_y2 = m_y1;
    m_y1 = y;
    sample = static_cast<float>(y);
}

void Equalizer::processBlock(float *samples, int count)
{
    if (m_dirty)
        updateCoefficients();
    const double b0 = m_b0, b1 = m_b1, b2 = m_b2, f1 = m_f1, f2 = m_f2;
    double x1 = m_x1, x2 = m_x2, y1 = m_y1, y2 = m_y2;
    for (int i = 0; i < count; ++i) {
        const double x = samples[i];
        const double y = b0 * x + b1 * x1 + b2 * x2 + f1 * y1 + f2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        samples[i] = static_cast<float>(y);
    }
    m_x1 = x1;
    m_x2 = x2;
    m_y1 = y1;
    m_y2 = y2;
}

EqualizerNBand::EqualizerNBand(int sampleRate, int bandCount)
{
    if (bandCount < 1)
        return;
    const double r = std::pow(1000.0, 1.0 / bandCount);
    double lo = 20.0;
    m_bands.reserve(bandCount);
    for (int k = 0; k < bandCount; ++k) {
        auto *band = new Equalizer(sampleRate);
        band->m_width = lo * r - lo;
        band->m_frequency = lo + band->m_width / 2.0;
        band->m_gain = 0.0;
        band->m_type = k == 0 ? Equalizer::BAND_LOW_SHELF
                              : (k == bandCount - 1 ? Equalizer::BAND_HIGH_SHELF : Equalizer::BAND_PEAK);
        m_bands.push_back(band);
        lo *= r;
    }
}

EqualizerNBand::~EqualizerNBand()
{
    for (Equalizer *band : m_bands)
        delete band;
}

#define SONICFX_BAND_CHECK(band)                                                                                       \
    if ((band) < 0 || static_cast<size_t>(band) >= m_bands.size())                                                     \
    return false

bool EqualizerNBand::setGain(int band, double dB)
{
    SONICFX_BAND_CHECK(band);
    m_bands[band]->setGain(dB);
    return true;
}

bool EqualizerNBand::setFrequency(int band, double hz)
{
    SONICFX_BAND_CHECK(band);
    m_bands[band]->setFrequency(hz);
    return true;
}

bool EqualizerNBand::setWidth(int band, double hz)
{
    SONICFX_BAND_CHECK(band);
    m_bands[band]->setWidth(hz);
    return true;
}

bool EqualizerNBand::getGain(int band, double &dB) const
{
    SONICFX_BAND_CHECK(band);
    m_bands[band]->getGain(dB);
    return true;
}

bool EqualizerNBand::getFrequency(int band, double &hz) const
{
    SONICFX_BAND_CHECK(band);
    m_bands[band]->getFrequency(hz);
    return true;
}

bool EqualizerNBand::getWidth(int band, double &hz) const
{
    SONICFX_BAND_CHECK(band);
    m_bands[band]->getWidth(hz);
    return true;
}

#undef SONICFX_BAND_CHECK

namespace {

// One band's coefficients and state as plain values, so that the compiler keeps the bands of
// a wavefront in separate registers.
struct BandState {
    double b0, b1, b2, f1, f2, x1, x2, y1, y2;

    // Exactly the arithmetic of Equalizer::processBlock for one sample.
    inline void step(float *sample)
    {
        const double x = *sample;
        const double y = b0 * x + b1 * x1 + b2 * x2 + f1 * y1 + f2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        *sample = static_cast<float>(y);
    }
};

// Bands a and b (in this order) over the block as a wavefront: band a works on sample t while
// band b works on sample t - 1, which band a finished in the step before. The two recursions
// then run side by side instead of one after the other, and each band still sees the same
// samples in the same order with the same arithmetic as band after band over the whole block.
// (Pairs keep every state in a register; four bands at a time spilled and gained less.)
void runTwo(BandState &a, BandState &b, float *samples, int count)
{
    a.step(samples);
    for (int t = 1; t < count; ++t) {
        a.step(samples + t);
        b.step(samples + t - 1);
    }
    b.step(samples + count - 1);
}

} // namespace

void EqualizerNBand::process(float *samples, int count)
{
    if (!samples || count < 1)
        return;
    auto load = [](const Equalizer &e) {
        return BandState{e.m_b0, e.m_b1, e.m_b2, e.m_f1, e.m_f2, e.m_x1, e.m_x2, e.m_y1, e.m_y2};
    };
    auto store = [](const BandState &s, Equalizer &e) {
        e.m_x1 = s.x1;
        e.m_x2 = s.x2;
        e.m_y1 = s.y1;
        e.m_y2 = s.y2;
    };
    for (Equalizer *band : m_bands)
        if (band->m_dirty)
            band->updateCoefficients();
    // Two bands at a time, then the last one alone, in their order.
    Equalizer *const *band = m_bands.data();
    size_t left = m_bands.size();
    while (left >= 2) {
        BandState a = load(*band[0]), b = load(*band[1]);
        runTwo(a, b, samples, count);
        store(a, *band[0]);
        store(b, *band[1]);
        left -= 2;
        band += 2;
    }
    if (left == 1)
        (*band)->processBlock(samples, count);
}

} // namespace sonicfx
