// The two suppressors behind the plain functions of NoiseSuppression.h.
//
//   block (stream rate) --Rate48k--> 48 kHz --speexdsp preprocessor / rnnoise--> 48 kHz
//                       <--Rate48k--
//
// Every buffer is sized at creation from the frame size and the rate; blocks longer than the
// frame size run in frame-size pieces, so no call touches memory beyond its block and none
// allocates.
#pragma once

#include "Rate48k.h"
#include "sonicfx/NoiseSuppression.h"

#include <speex/speex_preprocess.h>

#include <array>
#include <vector>

struct DenoiseState;

namespace sonicfx {

class NoiseSuppressor {
public:
    NoiseSuppressor(int type, int frameSize, int sampleRate);
    virtual ~NoiseSuppressor() = default;

    int type() const { return m_type; }
    int frameCount() const { return m_frameCount; }

    bool NoiseSuppressProcess(float *samples, AUDIO_CHANNEL channel, int count);
    bool NoiseSuppressProcess(short *samples, AUDIO_CHANNEL channel, int count);

protected:
    // One piece of at most the frame size, of channel 0 or 1.
    virtual void processPiece(float *samples, int channel, int count) = 0;

    const int m_type;
    const int m_frameSize;
    const int m_sampleRate;
    const detail::Rate48k m_rate;
    int m_frameCount;
    std::vector<float> m_shortScratch;  // the 16-bit path's samples as floats
};

class CSpeexNoiseSuppression : public NoiseSuppressor {
public:
    CSpeexNoiseSuppression(int frameSize, int sampleRate);
    ~CSpeexNoiseSuppression() override;

    bool valid() const { return m_states[0] && m_states[1]; }
    bool SetNoiseSuppressParam(int level);
    int level() const { return m_level; }
    int preprocessFrame() const { return m_frame48; }

private:
    void processPiece(float *samples, int channel, int count) override;

    std::array<SpeexPreprocessState *, 2> m_states{};
    int m_frame48;
    int m_level = -30;
    std::vector<int16_t> m_work16;
    std::vector<float> m_work;
};

class CRnNoiseNoiseSuppression : public NoiseSuppressor {
public:
    static constexpr int kNetworkFrame = 480;

    CRnNoiseNoiseSuppression(int frameSize, int sampleRate);
    ~CRnNoiseNoiseSuppression() override;

    bool valid() const { return m_channels[0].state && m_channels[1].state; }

private:
    // The frame queue of one channel, for blocks whose 48 kHz length is not one network
    // frame: 48 kHz samples gather into network frames; the processed frames queue up
    // behind a lead of max(first length, 480) zeros, so that every block can take its
    // length back out. The first network frame's output is dropped (zeros).
    struct Channel {
        DenoiseState *state = nullptr;
        float frame[kNetworkFrame] = {};
        int pending = 0;
        bool queueing = false;
        bool firstFrame = true;
        std::vector<float> fifo;  // ring buffer of processed 48 kHz samples
        size_t head = 0;
        size_t size = 0;
    };

    void processPiece(float *samples, int channel, int count) override;
    void runNetwork(Channel &c, const float *in, float *out);
    void queue(Channel &c, long length);

    std::array<Channel, 2> m_channels;
    std::vector<float> m_in48;
    std::vector<float> m_out48;
    float m_network[kNetworkFrame] = {};
};

} // namespace sonicfx
