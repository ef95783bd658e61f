// The two suppressors behind the plain functions of NoiseSuppression.h.
//
// Each channel (0 and 1) has a pipeline of its own; nothing stateful is shared between them:
//
//   block (stream rate) --> [input queue] --speexdsp resampler--> 48 kHz frame (480)
//        --speexdsp preprocessor / rnnoise--> --speexdsp resampler--> [output queue] --> block
//
// The library behind a suppressor only ever sees whole 10 ms frames, whatever blocks the
// caller sends: the output queue starts with one frame of silence (plus a few samples for the
// resamplers' rounding), so that every block takes out exactly as many samples as it brought
// in, always delayed by the same amount (latencySamples()). At 48 kHz the resamplers and both
// queues are left out: each sample swaps places with the processed sample one frame before it
// (processDirect), just what the queue would give. At 48 kHz with blocks of whole frames (the
// voice engine's 10 ms) no lead is needed: each frame goes through in place (processWhole), so
// the delay is the library's own frame alone; the first block that is not whole frames ends
// that for good, one frame of silence then making the lead (the delay grows by a frame once). Buffers are made at creation; processing
// allocates nothing.
#pragma once

#include "SampleConvert.h"
#include "sonicfx/NoiseSuppression.h"

#include <speex/speex_preprocess.h>
#include <speex/speex_resampler.h>

#include <fftw3.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct DenoiseState;

namespace sonicfx {

namespace detail {

// A first-in first-out queue of samples with a capacity fixed at creation.
class SampleQueue {
public:
    // Runs up to this long are moved sample by sample.
    static constexpr size_t kFew = 8;
    void reset(size_t capacity);
    size_t size() const { return m_size; }
    size_t room() const { return m_buffer.size() - m_size; }
    // Both return how many samples they moved (never more than fits or is there). Tiny blocks
    // go sample by sample, here, without a call or a library copy.
    size_t push(const float *in, size_t n)
    {
        if (n > kFew || n > room())
            return pushMany(in, n);
        for (size_t i = 0, tail = wrap(m_head + m_size); i < n; ++i, tail = wrap(tail + 1))
            m_buffer[tail] = in[i];
        m_size += n;
        return n;
    }
    size_t pushSilence(size_t n);
    size_t pop(float *out, size_t n)
    {
        if (n > kFew || n > m_size)
            return popMany(out, n);
        for (size_t i = 0; i < n; ++i) {
            out[i] = m_buffer[m_head];
            m_head = wrap(m_head + 1);
        }
        m_size -= n;
        return n;
    }
    // The oldest samples as at most two contiguous runs, for reading in place.
    const float *front(size_t &contiguous) const;
    void drop(size_t n);

private:
    size_t pushMany(const float *in, size_t n);
    size_t popMany(float *out, size_t n);
    // An index of less than twice the capacity back into the buffer (cheaper than a
    // division, which tiny blocks would pay on every call).
    size_t wrap(size_t i) const { return i >= m_buffer.size() ? i - m_buffer.size() : i; }

    std::vector<float> m_buffer;
    size_t m_head = 0;
    size_t m_size = 0;
};

} // namespace detail

class NoiseSuppressor {
public:
    static constexpr int kFrame = 480;        // 10 ms at 48 kHz
    static constexpr int kInternalRate = 48000;
    // Rates and creation frame sizes a suppressor accepts.
    static constexpr int kMinRate = 1000;
    static constexpr int kMaxRate = 384000;
    static constexpr int kMaxFrameSize = 1 << 20;

    NoiseSuppressor(int type, int frameSize, int sampleRate);
    virtual ~NoiseSuppressor();
    NoiseSuppressor(const NoiseSuppressor &) = delete;
    NoiseSuppressor &operator=(const NoiseSuppressor &) = delete;

    static bool acceptable(int frameSize, int sampleRate);

    int type() const { return m_type; }
    int frameCount() const { return m_frameCount; }
    int sampleRate() const { return m_sampleRate; }
    // Delay from input to output in samples at the stream rate: one frame of queueing (none
    // while blocks of whole frames come at 48 kHz), the resamplers' filters and the
    // suppressor's own delay. The same for every block size from the first block that is not
    // whole frames on.
    int latencySamples() const { return m_latency; }
    bool valid() const { return m_valid; }

    bool NoiseSuppressProcess(float *samples, AUDIO_CHANNEL channel, int count);
    bool NoiseSuppressProcess(short *samples, AUDIO_CHANNEL channel, int count);

protected:
    // Sets up the queues and resamplers; the subclass calls it once its library states exist,
    // with the library's own delay at 48 kHz.
    void finishSetup(int algorithmDelay48);
    // One 10 ms frame of channel 0 or 1 at 48 kHz, floats in -1..1, in place.
    virtual void processFrame(int channel, float *frame) = 0;

    bool m_valid = false;

private:
    struct Channel {
        SpeexResamplerState *up = nullptr;    // stream rate -> 48 kHz
        SpeexResamplerState *down = nullptr;  // 48 kHz -> stream rate
        detail::SampleQueue input;            // stream-rate samples not yet resampled
        detail::SampleQueue output;           // processed stream-rate samples
        std::array<float, kFrame> frame{};    // the 48 kHz frame being filled
        int fill = 0;
        // Stream samples the input queue must hold before the resampler can fill the frame
        // (streamSamplesFor(kFrame - fill)), kept so that tiny blocks do not divide per call.
        size_t need = 0;
        // At 48 kHz: the processed frame going out, sample by sample as the next frame's
        // samples come in at the same places (the output queue is not used then).
        std::array<float, kFrame> ready{};
        bool underrunLogged = false;
    };

    // A block of any size through the pipeline (out of line: the caller's path for tiny
    // blocks stays short).
    [[gnu::noinline]] void processBlock(Channel &c, int channel, float *samples, int count);
    // At 48 kHz, any number of samples: each one swaps places with the processed sample one
    // frame before it; the frame is processed as it fills.
    void processDirect(Channel &c, int channel, float *samples, int count);
    // At 48 kHz while no lead is used: whole frames, each processed in place.
    void processWhole(int channel, float *samples, int count);
    // The first block that is not whole frames: from now on with a lead of one frame.
    void endWholeFrames();
    // Up to kSlice samples: in through the pipeline, out of the output queue.
    void processSlice(Channel &c, int channel, float *samples, int count);
    void completeFrame(Channel &c, int channel);
    // Stream samples that surely make no more than `need` samples at 48 kHz.
    size_t streamSamplesFor(int need) const;

    static constexpr int kSlice = 1024;

    const int m_type;
    const int m_frameSize;
    const int m_sampleRate;
    const bool m_direct;
    int m_frameCount;
    int m_latency = 0;
    // At 48 kHz, created for blocks of whole frames and none other has come yet: no lead.
    bool m_wholeFrames = false;
    std::array<Channel, 2> m_channels;
    std::vector<float> m_back;               // one frame at the stream rate, resampled back
    std::array<float, kSlice> m_shortScratch{};
};

// The speex suppressor: speexdsp's preprocessor tracks the noise of each channel (its
// minimum-statistics estimator, per frequency bin); the gain applied to the signal is worked
// out here from that estimate, on an analysis of the same 20 ms windows every 10 ms: a
// decision-directed a-priori SNR and the log-spectral-amplitude gain per bin, never below a
// floor. The floor is the level (-30 dB at creation) in pauses and -3.5 dB while speech is
// heard (a frame-by-frame decision from the same SNRs, held for 30 ms), so that quiet speech,
// which the preprocessor's own gain rule takes down by several dB in noise as loud as the
// speech, keeps its level, while pauses get the full reduction within a frame.
class CSpeexNoiseSuppression : public NoiseSuppressor {
public:
    CSpeexNoiseSuppression(int frameSize, int sampleRate);
    ~CSpeexNoiseSuppression() override;

    bool SetNoiseSuppressParam(int level);
    int level() const { return m_level; }

private:
    void processFrame(int channel, float *frame) override;
    // Gains from the preprocessor's noise estimate applied to the frame: the frame goes out
    // one frame late, as the preprocessor's own output would.
    void applyGains(int channel, float *frame);

    static constexpr int kWarmupFrames = 40;
    static constexpr int kWindow = 2 * kFrame;
    static constexpr int kBins = kFrame + 1;
    // The gain rule's constants: weight of the last frame in the a-priori SNR, its least
    // value; the mean log-likelihood ratio above which a frame is speech, how long speech is
    // held, the floor while it is; speech is looked for from 100 Hz.
    static constexpr float kPriorWeight = 0.97f;
    static constexpr float kPriorMin = 0.003f;
    static constexpr double kSpeechLikelihood = 0.15;
    static constexpr int kSpeechHoldFrames = 3;
    static constexpr float kSpeechFloor = 0.67f;
    static constexpr int kFirstSpeechBin = 2;
    // The preprocessor's estimate starts from the first frame alone, bin by bin, and is
    // noisy for its first half second. Until then the noise is taken as no less than that
    // estimate averaged over neighbouring bins (kStartSpread either side), nor than the mean
    // power of the frames so far, each frame's power limited to kStartCap times the former.
    static constexpr int kStartFrames = 40;
    static constexpr int kStartSpread = 8;
    static constexpr float kStartCap = 4.0f;

    struct Spectral {
        std::array<float, kFrame> previous{};   // the last frame's input
        std::array<float, kFrame> overlap{};    // the second half of the last frame's output
        std::array<float, kBins> cleanRatio{};  // last frame's estimated speech power / noise
        std::array<float, kBins> startNoise{};  // mean (limited) power of the first frames
        int frames = 0;                         // frames seen, up to kStartFrames
        int hold = 0;                           // frames of speech floor left
    };

    std::array<SpeexPreprocessState *, 2> m_states{};
    std::array<bool, 2> m_warmed{};
    std::array<Spectral, 2> m_spectral{};
    int m_level = -30;
    float m_floor = 0.0f;
    int m_lastSpeechBin = 0;
    std::array<int16_t, kFrame> m_work16{};
    std::array<int16_t, kFrame> m_warmup{};
    std::array<spx_int32_t, kFrame> m_noise{};
    std::array<float, kWindow> m_window{};
    std::array<float, kBins> m_gain{};
    std::array<float, kBins> m_spread{};
    float *m_time = nullptr;
    fftwf_complex *m_spectrum = nullptr;
    fftwf_plan m_forward = nullptr;
    fftwf_plan m_inverse = nullptr;
};

class CRnNoiseNoiseSuppression : public NoiseSuppressor {
public:
    CRnNoiseNoiseSuppression(int frameSize, int sampleRate);
    ~CRnNoiseNoiseSuppression() override;

private:
    void processFrame(int channel, float *frame) override;

    std::array<DenoiseState *, 2> m_states{};
    std::array<float, kFrame> m_network{};
};

} // namespace sonicfx
