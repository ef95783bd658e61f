// Graphic equalizer: Equalizer is one second-order band (peak, low shelf or high shelf, after
// the Audio EQ Cookbook), EqualizerNBand a series of N bands spread logarithmically from
// 20 Hz to 20 kHz (low shelf, peaks, high shelf) for one channel.
#pragma once

#include "sonicfx_export.h"

#include <cstdint>
#include <vector>

namespace sonicfx {

class SONICFX_EXPORT Equalizer {
public:
    enum BAND_TYPE : int32_t { BAND_PEAK = 0, BAND_LOW_SHELF = 1, BAND_HIGH_SHELF = 2 };

    explicit Equalizer(int sampleRate);

    // A change takes effect only when its integer part differs from the current value's.
    void setGain(double dB);
    void setFrequency(double hz);
    void setWidth(double hz);  // band width in Hz (not a Q); 0 or less: transparent band
    void setType(BAND_TYPE type);
    void getGain(double &dB) const;
    void getFrequency(double &hz) const;
    void getWidth(double &hz) const;
    void getType(BAND_TYPE &type) const;

    void process(float &sample);

    static double scaleGain(double dB);
    static double calculateOmega(double frequency, int sampleRate);
    double calculateBandwith(int sampleRate) const;

private:
    friend class EqualizerNBand;

    void updateCoefficients();
    // The same filter over a block, its state kept in registers (EqualizerNBand).
    void processBlock(float *samples, int count);
    void setupPeakFilter(double A, double cosW0, double alpha);
    void setupLowShelf(double A, double cosW0, double alpha);
    void setupHighShelf(double A, double cosW0, double alpha);

    int32_t m_sampleRate;
    double m_frequency = 0.0;
    double m_gain = 0.0;
    double m_width = 1.0;
    BAND_TYPE m_type = BAND_PEAK;
    bool m_dirty = true;
    // Feedback coefficients stored negated (-a1/a0, -a2/a0), then b0, b1, b2 over a0.
    double m_f1 = 0.0, m_f2 = 0.0, m_b0 = 0.0, m_b1 = 0.0, m_b2 = 0.0;
    double m_x1 = 0.0, m_x2 = 0.0, m_y1 = 0.0, m_y2 = 0.0;
};

class SONICFX_EXPORT EqualizerNBand {
public:
    EqualizerNBand(int sampleRate, int bandCount);
    ~EqualizerNBand();
    EqualizerNBand(const EqualizerNBand &) = delete;
    EqualizerNBand &operator=(const EqualizerNBand &) = delete;

    // Band indexes run from 0 to bandCount - 1; others give false and change nothing.
    bool setGain(int band, double dB);
    bool setFrequency(int band, double hz);
    bool setWidth(int band, double hz);
    bool getGain(int band, double &dB) const;
    bool getFrequency(int band, double &hz) const;
    bool getWidth(int band, double &hz) const;

    void process(float *samples, int count);

private:
    std::vector<Equalizer *> m_bands;
};

} // namespace sonicfx
