// De-esser: splits each sample into three bands with two one-pole filters, scales the top
// band by the enhance gain and limits that band's envelope to the threshold. One object per
// channel; settings are kept in normalised form.
#pragma once

#include "voxdsp_export.h"

#include <cstdint>

namespace voxdsp {

class VOXDSP_EXPORT Deesser {
public:
    explicit Deesser(int sampleRate);
    ~Deesser() = default;

    void setThreshold(int dB);        // -60 .. 0
    void setFrequency(int hz);        // 1000 .. 12000
    void setEnhanceVocal(int dB);     // -20 .. 20
    void setAttackTime(int value);    // coefficient e^(-1000 value / rate)
    void setReleaseTime(int value);   // coefficient e^(-1000 value / rate)
    void getThreshold(int &dB) const;
    void getFrequency(int &hz) const;
    void getEnhanceVocal(int &dB) const;
    void getAttackTime(int &value) const;
    void getReleaseTime(int &value) const;

    void process(float &sample);
    void process(float *samples, long count);

    float attackCoefficient() const { return m_attack; }
    float releaseCoefficient() const { return m_release; }
    float thresholdGain() const { return m_thresholdGain; }
    float filterCoefficient() const { return m_filter; }
    float enhanceGain() const { return m_enhanceGain; }

private:
    int32_t m_sampleRate;
    float m_threshold = 1.0f / 3.0f;  // (dB + 60) / 60
    float m_frequency = 0.3f;         // (Hz - 1000) / 11000
    float m_enhance = 0.5f;           // (dB + 20) / 40
    float m_attack;
    float m_release;
    float m_low = 0.0f;
    float m_band = 0.0f;
    float m_thresholdGain;
    float m_filter;
    float m_enhanceGain;
    float m_envelope = 0.0f;
};

} // namespace voxdsp
