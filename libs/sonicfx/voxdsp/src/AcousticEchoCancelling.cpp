// The echo canceller behind the plain functions:
//
//   microphone (F at M) --Rate48k--> 48 kHz --+
//   speaker (F x S / M at S) --Rate48k--> 48 kHz --> speex echo canceller --> preprocessor
//                                              (residual echo) --Rate48k--> microphone, in place
#include "voxdsp/AcousticEchoCancelling.h"

#include "Rate48k.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <array>
#include <new>
#include <vector>

namespace voxdsp {

using sonicfx::detail::fromShort;
using sonicfx::detail::Rate48k;
using sonicfx::detail::toShort;

// Only the echo and preprocessor states exist per channel. The converters, the work buffers and
// the speaker reference m_refFrame are shared, so calls on one object must not overlap, and a null
// speaker block reuses the reference last given through either channel.
class CSpeexAcousticEchoCancellingion {
public:
    static constexpr int kFilterLength = 5760;  // 120 ms at 48 kHz

    CSpeexAcousticEchoCancellingion(int frameSize, int micRate, int speakerRate)
        : m_frameSize(frameSize)
        , m_micRate(micRate)
        , m_mic(micRate)
        , m_speaker(speakerRate)
        , m_frame(static_cast<int>(m_mic.capacity(frameSize)))
    {
        m_micFloat.assign(m_frame, 0.0f);
        m_micFrame.assign(m_frame, 0);
        m_outFrame.assign(m_frame, 0);
        m_outFloat.assign(m_frame, 0.0f);
        m_refFrame.assign(m_frame, 0);
        m_micShort.assign(frameSize, 0.0f);
        // Needs m_frame, and sets the speaker block length and the two speaker buffers that the
        // constructor has not sized yet.
        UpdateSpeakerSampleRate(speakerRate);
        int rate = 48000;
        for (int ch = 0; ch < 2; ++ch) {
            m_echo[ch] = speex_echo_state_init(m_frame, kFilterLength);
            m_preprocess[ch] = speex_preprocess_state_init(m_frame, 48000);
            // A state that could not be made is left null and the set-up calls are skipped for
            // this channel; valid() then answers false, and the destructor frees whichever states
            // do exist.
            if (!m_echo[ch] || !m_preprocess[ch])
                continue;
            speex_echo_ctl(m_echo[ch], SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
            // The preprocessor keeps this pointer and takes its residual echo estimate from there,
            // so the echo state must outlive it; the destructor destroys the preprocessor first.
            speex_preprocess_ctl(m_preprocess[ch], SPEEX_PREPROCESS_SET_ECHO_STATE, m_echo[ch]);
        }
    }

    virtual ~CSpeexAcousticEchoCancellingion()
    {
        for (int ch = 0; ch < 2; ++ch) {
            if (m_preprocess[ch])
                speex_preprocess_state_destroy(m_preprocess[ch]);
            if (m_echo[ch])
                speex_echo_state_destroy(m_echo[ch]);
        }
    }

    bool valid() const { return m_echo[0] && m_echo[1] && m_preprocess[0] && m_preprocess[1]; }

    // Recomputes how many speaker samples last as long as one microphone block: 480 samples at
    // 48000 Hz match 441 at 44100 Hz, and 160 after a change to 16000 Hz. Fractions are cut off,
    // with a minimum of 1, and the product is formed in 64 bits so that it cannot overflow an int.
    // From the next call on, speaker blocks must have the new length. A rate below 1 changes
    // nothing.
    bool UpdateSpeakerSampleRate(int rate)
    {
        if (rate < 1)
            return false;
        m_speaker = Rate48k(rate);
        m_speakerBlock = std::max<long>(1, static_cast<long>(static_cast<int64_t>(m_frameSize) * rate / m_micRate));
        m_refFloat.assign(std::max<long>(m_speaker.capacity(m_speakerBlock), m_frame), 0.0f);
        m_speakerShort.assign(m_speakerBlock, 0.0f);
        return true;
    }

    bool AcousticEchoCancellingProcess(float *mic, const float *spk, AUDIO_CHANNEL channel)
    {
        if (channel != AUDIO_CHANNEL_0 && channel != AUDIO_CHANNEL_1)
            return false;
        // A null microphone counts as success, but the speaker block is then not taken over as
        // reference either.
        if (!mic)
            return true;
        if (spk) {
            const long length = m_speaker.toward(spk, m_speakerBlock, m_refFloat.data());
            // The canceller reads m_frame reference samples whatever the conversion gave: a
            // shorter result is filled up with zeros, a longer one is cut.
            for (long i = 0; i < m_frame; ++i)
                m_refFrame[i] = i < length ? toShort(m_refFloat[i]) : 0;
        }
        const long length = m_mic.toward(mic, m_frameSize, m_micFloat.data());
        for (long i = 0; i < length; ++i)
            m_micFrame[i] = toShort(m_micFloat[i]);
        // The order matters: the canceller writes m_outFrame and updates its echo estimate, and
        // the preprocessor then works on that frame in place, using the estimate.
        speex_echo_cancellation(m_echo[channel], m_micFrame.data(), m_refFrame.data(), m_outFrame.data());
        speex_preprocess_run(m_preprocess[channel], m_outFrame.data());
        for (long i = 0; i < length; ++i)
            m_outFloat[i] = fromShort(m_outFrame[i]);
        m_mic.back(m_outFloat.data(), length, mic, m_frameSize);
        return true;
    }

    // Converts to float, runs the float overload and converts back. The channel and null checks
    // are repeated because the loops here read mic before that overload could refuse it. A null
    // speaker is passed on as null, so the old reference stays in use.
    bool AcousticEchoCancellingProcess(short *mic, const short *spk, AUDIO_CHANNEL channel)
    {
        if (channel != AUDIO_CHANNEL_0 && channel != AUDIO_CHANNEL_1)
            return false;
        if (!mic)
            return true;
        // Through the float path: s / 32768 and back x 32768 are exact.
        for (int i = 0; i < m_frameSize; ++i)
            m_micShort[i] = fromShort(mic[i]);
        if (spk)
            for (long i = 0; i < m_speakerBlock; ++i)
                m_speakerShort[i] = fromShort(spk[i]);
        AcousticEchoCancellingProcess(m_micShort.data(), spk ? m_speakerShort.data() : nullptr, channel);
        for (int i = 0; i < m_frameSize; ++i)
            mic[i] = toShort(m_micShort[i]);
        return true;
    }

    int frame48() const { return m_frame; }

private:
    const int m_frameSize;
    const int m_micRate;
    // Must stay declared before m_frame, which is initialised from its capacity; members are
    // initialised in declaration order.
    const Rate48k m_mic;
    Rate48k m_speaker;
    const int m_frame;  // samples per frame at 48 kHz
    long m_speakerBlock = 0;
    std::array<SpeexEchoState *, 2> m_echo{};
    std::array<SpeexPreprocessState *, 2> m_preprocess{};
    // Despite their names, m_micShort and m_speakerShort hold floats: the 16-bit blocks at their
    // own rates, scaled for the float path. The other three hold samples at 48 kHz.
    std::vector<float> m_micFloat, m_refFloat, m_outFloat, m_micShort, m_speakerShort;
    std::vector<int16_t> m_micFrame, m_refFrame, m_outFrame;
};

} // namespace voxdsp

using voxdsp::CSpeexAcousticEchoCancellingion;

extern "C" {

void *CreateAcousticEchoCancelling(int type, int frameSize, int micRate, int speakerRate)
{
    if (type != 0 || frameSize < 1 || micRate < 1 || speakerRate < 1)
        return nullptr;
    auto *aec = new (std::nothrow) CSpeexAcousticEchoCancellingion(frameSize, micRate, speakerRate);
    // The constructor cannot return a failure, so missing speex states are detected here, and the
    // delete frees those that were made.
    if (aec && !aec->valid()) {
        delete aec;
        aec = nullptr;
    }
    return aec;
}

// With a type other than 0 nothing is released, so the handle must come back with the type it was
// created with.
void DisposeAcousticEchoCancelling(int type, void *handle)
{
    if (type != 0)
        return;
    delete static_cast<CSpeexAcousticEchoCancellingion *>(handle);
}

// No lengths are passed: the buffers must hold the microphone block given at creation and the
// speaker block that follows from the current speaker rate.
bool AcousticEchoCancellingProcessFloat(void *handle, int type, float *microphone, float *speaker,
                                        AUDIO_CHANNEL channel)
{
    if (!handle || type != 0)
        return false;
    return static_cast<CSpeexAcousticEchoCancellingion *>(handle)->AcousticEchoCancellingProcess(microphone, speaker,
                                                                                               channel);
}

bool AcousticEchoCancellingProcess(void *handle, int type, short *microphone, short *speaker, AUDIO_CHANNEL channel)
{
    if (!handle || type != 0)
        return false;
    return static_cast<CSpeexAcousticEchoCancellingion *>(handle)->AcousticEchoCancellingProcess(microphone, speaker,
                                                                                               channel);
}

// Reassigns buffers that processing reads, so it must not run during a process call on the same
// handle.
bool UpdateSpeakerSampleRate(void *handle, int type, int rate)
{
    if (!handle || type != 0)
        return false;
    return static_cast<CSpeexAcousticEchoCancellingion *>(handle)->UpdateSpeakerSampleRate(rate);
}

} // extern "C"
