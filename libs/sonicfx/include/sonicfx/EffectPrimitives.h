// Mono sample processors working in place: Reverb (a one-channel Freeverb network), AudioEcho
// (a feedback delay line), AutoPan (a sine modulator) and Amplify (a gain).
#pragma once

#include "sonicfx_export.h"

#include <cstdint>

namespace sonicfx {

// Parts of the reverb network, offered to clients as well; buffers are sized once, by the
// first setBufferSize, and process must not be called before it.
class SONICFX_EXPORT CombFilter {
public:
    CombFilter() = default;
    ~CombFilter();
    CombFilter(const CombFilter &) = delete;
    CombFilter &operator=(const CombFilter &) = delete;
    void setBufferSize(int size, float fill);
    void setFeedback(float feedback) { m_feedback = feedback; }
    void setDamp(float damp);
    void process(float input, float &accumulator);
    // process() over count samples: accumulator[n] += the output for input[n].
    void processBlock(const float *input, float *accumulator, int count);
    int bufferSize() const { return m_size; }

private:
    friend class Reverb;
    static constexpr int kGroup = 4;
    // processBlock of kGroup combs at once, their outputs added in order.
    static void processGroup(CombFilter *combs, const float *input, float *accumulator, int count);

    float m_feedback = 0.0f;
    float m_store = 0.0f;
    float m_damp1 = 0.0f;
    float m_damp2 = 0.0f;
    float *m_buffer = nullptr;
    int32_t m_size = 0;
    int32_t m_index = 0;
};

class SONICFX_EXPORT AllpassFilter {
public:
    AllpassFilter() = default;
    ~AllpassFilter();
    AllpassFilter(const AllpassFilter &) = delete;
    AllpassFilter &operator=(const AllpassFilter &) = delete;
    void setBufferSize(int size, float fill);
    void setFeedback(float feedback) { m_feedback = feedback; }
    void process(float &sample);
    // process() over count samples in place.
    void processBlock(float *samples, int count);
    int bufferSize() const { return m_size; }

private:
    float m_feedback = 0.5f;
    float *m_buffer = nullptr;
    int32_t m_size = 0;
    int32_t m_index = 0;
};

class SONICFX_EXPORT Reverb {
public:
    static constexpr int kCombs = 8;
    static constexpr int kAllpasses = 4;
    static_assert(kCombs % 4 == 0, "the combs run in groups of four");

    Reverb();
    ~Reverb();
    Reverb(const Reverb &) = delete;
    Reverb &operator=(const Reverb &) = delete;
    // Sizes the filters for the rate; the lengths are fixed by the first call.
    void setSampleRate(int32_t sampleRate);
    void setRoomSize(float roomSize);
    void setDamp(float damp);
    void setWet(float wet);
    void setDry(float dry);
    // Does nothing until setSampleRate has sized the filters.
    void process(float *samples, long count);

    int combLength(int i) const { return m_combs[i].bufferSize(); }
    int allpassLength(int i) const { return m_allpasses[i].bufferSize(); }

private:
    int32_t m_sampleRate = 44100;
    float m_roomSize = 0.5f;
    float m_damp = 0.2f;
    float m_wet = 0.5f;
    float m_dry = 0.5f;
    float m_inputGain = 0.015f;
    int32_t m_combTuning[kCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    int32_t m_allpassTuning[kAllpasses] = {556, 441, 341, 225};
    CombFilter m_combs[kCombs];
    AllpassFilter m_allpasses[kAllpasses];
};

class SONICFX_EXPORT AudioEcho {
public:
    AudioEcho();
    ~AudioEcho();
    AudioEcho(const AudioEcho &) = delete;
    AudioEcho &operator=(const AudioEcho &) = delete;

    void setSampleRate(int32_t sampleRate);  // restarts with a silent line
    int32_t getSampleRate() const { return m_sampleRate; }
    void setDelay(int ms);                   // ignored unless above 0; restarts the line
    int getDelay() const { return m_delay; }
    void setIntensity(float intensity) { m_intensity = intensity; }
    float getIntensity() const { return m_intensity; }
    void setFeedback(float feedback) { m_feedback = feedback; }
    float getFeedback() const { return m_feedback; }
    void process(float *samples, long count);

    int bufferLength() const { return m_length; }

private:
    void rebuild();

    int32_t m_sampleRate = 44100;
    int32_t m_delay = 1;
    float m_intensity = 0.0f;
    float m_feedback = 0.0f;
    float *m_buffer = nullptr;
    int32_t m_length = 0;
    int32_t m_position = 0;
};

class SONICFX_EXPORT AutoPan {
public:
    explicit AutoPan(int sampleRate);
    void setFrequency(int hz) { m_frequency = hz; }
    void getFrequency(int &hz) const { hz = m_frequency; }
    void process(float &sample);
    void process(float *samples, long count);

private:
    int32_t m_sampleRate;
    int32_t m_frequency = 1;
    float m_phase = 0.0f;
};

class SONICFX_EXPORT Amplify {
public:
    void setRatio(float ratio) { m_ratio = ratio; }
    void getRadio(float &ratio) const { ratio = m_ratio; }
    // v in tenths of a dB: 60 is +6 dB.
    void setAmp(float v);
    void getAmp(float &v) const;
    void process(float &sample) { sample *= m_ratio; }
    void process(float *samples, long count);

private:
    float m_ratio = 1.0f;
};

} // namespace sonicfx
