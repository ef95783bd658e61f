// Channel vocoder after the open-source mda Vocoder: tracks the spectral envelope of a voice
// in 8 or 16 bands and imposes it on a carrier, plus a high band passing the top end of both.
// One object serves one channel.
#pragma once

#include "sonicfx_export.h"

#include <cstdint>

namespace sonicfx {

class SONICFX_EXPORT Vocoder {
public:
    static constexpr int kMaxBands = 16;

    explicit Vocoder(int32_t sampleRate);

    void setOutputDB(float dB);  // -20 .. 20 dB
    float getOutputDB() const;
    void setHighFrequencyLevel(float v);  // 0 .. 1: the voice's own top end
    void getHighFrequencyLevel(float &v) const { v = m_p2; }
    void setHighBandLevel(float v);  // 0 .. 1: the carrier's top end
    void getHighBandLevel(float &v) const { v = m_p3; }
    void setTrackingSpeed(float v);  // 0 .. 1; below 0.05 the envelopes freeze
    void getTrackingSpeed(float &v) const { v = m_p4; }
    void setSharpness(float v);  // 0 .. 1: filter Q
    void getShaprness(float &v) const { v = m_p5; }
    void setMidFrequency(float v);  // 0 .. 1: shifts the filter bank
    void getMidFrequency(float &v) const { v = m_p6; }
    void setBandCount(int count);  // 8, or 16 for any other value (at most 16 bands)
    void getBandCount(int &count) const { count = m_bands; }

    void clearBuffer();
    // The output replaces the voice; the carrier is only read.
    void process(float *voice, const float *carrier, long count);

    float gain() const { return m_gain; }
    float thru() const { return m_thru; }
    float high() const { return m_high; }

private:
    void design();
    // Sets one of the design's parameters and designs the bank again.
    void redesign(float &parameter, float value);
    void reset();

    int32_t m_sampleRate;
    float m_p1 = 0.5f;
    float m_p2 = 0.4f;
    float m_p3 = 0.4f;
    float m_p4 = 0.16f;
    float m_p5 = 0.55f;
    float m_p6 = 0.6667f;
    int32_t m_bands = 16;
    float m_gain = 0.0f;
    float m_thru = 0.0f;
    float m_high = 0.0f;
    float m_bankOutput = 0.0f;
    int32_t m_phase = 0;
    float m_f[kMaxBands][13] = {};
};

} // namespace sonicfx
