#include "NoiseSuppressors.h"

#include <rnnoise.h>

#include <algorithm>
#include <cstdio>
#include <new>

namespace sonicfx {

namespace {

constexpr int kSpeex = 0;
constexpr int kNeural = 2;

bool validChannel(AUDIO_CHANNEL channel)
{
    return channel == AUDIO_CHANNEL_0 || channel == AUDIO_CHANNEL_1;
}

} // namespace

NoiseSuppressor::NoiseSuppressor(int type, int frameSize, int sampleRate)
    : m_type(type)
    , m_frameSize(frameSize)
    , m_sampleRate(sampleRate)
    , m_rate(sampleRate)
    , m_frameCount(frameSize)
    , m_shortScratch(frameSize)
{
}

bool NoiseSuppressor::NoiseSuppressProcess(float *samples, AUDIO_CHANNEL channel, int count)
{
    if (!samples || !validChannel(channel))
        return false;
    m_frameCount = count;
    for (int offset = 0; offset < count; offset += m_frameSize)
        processPiece(samples + offset, channel, std::min(m_frameSize, count - offset));
    return true;
}

bool NoiseSuppressor::NoiseSuppressProcess(short *samples, AUDIO_CHANNEL channel, int count)
{
    if (!samples || !validChannel(channel))
        return false;
    m_frameCount = count;
    // Through the float path: s / 32768 and back x 32768 are exact, so untouched samples
    // come back unchanged and processed ones are truncated and saturated.
    for (int offset = 0; offset < count; offset += m_frameSize) {
        const int n = std::min(m_frameSize, count - offset);
        for (int i = 0; i < n; ++i)
            m_shortScratch[i] = detail::fromShort(samples[offset + i]);
        processPiece(m_shortScratch.data(), channel, n);
        for (int i = 0; i < n; ++i)
            samples[offset + i] = detail::toShort(m_shortScratch[i]);
    }
    return true;
}

// ---- speex ----

CSpeexNoiseSuppression::CSpeexNoiseSuppression(int frameSize, int sampleRate)
    : NoiseSuppressor(kSpeex, frameSize, sampleRate)
    , m_frame48(std::max(1, static_cast<int>(static_cast<long long>(frameSize) * 48000 / sampleRate)))
{
    const size_t work = std::max<long>(m_frame48, m_rate.capacity(frameSize));
    m_work16.assign(work, 0);
    m_work.assign(work, 0.0f);
    for (auto &state : m_states) {
        state = speex_preprocess_state_init(m_frame48, 48000);
        if (!state)
            continue;
        int on = 1;
        speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_DENOISE, &on);
        speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &m_level);
    }
}

CSpeexNoiseSuppression::~CSpeexNoiseSuppression()
{
    for (auto *state : m_states)
        if (state)
            speex_preprocess_state_destroy(state);
}

bool CSpeexNoiseSuppression::SetNoiseSuppressParam(int level)
{
    m_level = level;
    for (auto *state : m_states)
        speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &m_level);
    return true;
}

void CSpeexNoiseSuppression::processPiece(float *samples, int channel, int count)
{
    const long length = m_rate.toward(samples, count, m_work.data());
    for (long i = 0; i < length; ++i)
        m_work16[i] = detail::toShort(m_work[i]);
    // The preprocessor always takes its whole frame; positions this block did not refresh
    // hold earlier samples.
    speex_preprocess_run(m_states[channel], m_work16.data());
    for (long i = 0; i < length; ++i)
        m_work[i] = detail::fromShort(m_work16[i]);
    m_rate.back(m_work.data(), length, samples, count);
}

// ---- neural ----

CRnNoiseNoiseSuppression::CRnNoiseNoiseSuppression(int frameSize, int sampleRate)
    : NoiseSuppressor(kNeural, frameSize, sampleRate)
{
    const long capacity = m_rate.capacity(frameSize);
    m_in48.assign(std::max<long>(capacity, kNetworkFrame), 0.0f);
    m_out48.assign(m_in48.size(), 0.0f);
    for (auto &c : m_channels) {
        c.state = rnnoise_create(nullptr);
        // Lead (at most max(capacity, 480)) plus one block plus one network frame.
        c.fifo.assign(std::max<long>(capacity, kNetworkFrame) + capacity + kNetworkFrame, 0.0f);
    }
}

CRnNoiseNoiseSuppression::~CRnNoiseNoiseSuppression()
{
    for (auto &c : m_channels)
        rnnoise_destroy(c.state);
}

void CRnNoiseNoiseSuppression::runNetwork(Channel &c, const float *in, float *out)
{
    rnnoise_process_frame(c.state, out, in);
}

void CRnNoiseNoiseSuppression::processPiece(float *samples, int channel, int count)
{
    Channel &c = m_channels[channel];
    const long length = m_rate.toward(samples, count, m_in48.data());
    if (length < 1)
        return;
    if (length == kNetworkFrame && !c.queueing) {
        // Exactly one network frame: processed directly, no added delay.
        for (int i = 0; i < kNetworkFrame; ++i)
            m_network[i] = m_in48[i] * 32768.0f;
        runNetwork(c, m_network, m_network);
        for (int i = 0; i < kNetworkFrame; ++i)
            m_out48[i] = m_network[i] * (1.0f / 32768.0f);
    } else {
        queue(c, length);
    }
    m_rate.back(m_out48.data(), length, samples, count);
}

void CRnNoiseNoiseSuppression::queue(Channel &c, long length)
{
    const size_t capacity = c.fifo.size();
    auto push = [&](float v) {
        c.fifo[(c.head + c.size) % capacity] = v;
        ++c.size;
    };
    if (!c.queueing) {
        c.queueing = true;
        const long lead = std::max<long>(length, kNetworkFrame);
        for (long i = 0; i < lead; ++i)
            push(0.0f);
    }
    for (long i = 0; i < length;) {
        const long take = std::min<long>(kNetworkFrame - c.pending, length - i);
        for (long k = 0; k < take; ++k)
            c.frame[c.pending + k] = m_in48[i + k] * 32768.0f;
        c.pending += static_cast<int>(take);
        i += take;
        if (c.pending < kNetworkFrame)
            break;
        runNetwork(c, c.frame, m_network);
        c.pending = 0;
        const bool drop = c.firstFrame;
        c.firstFrame = false;
        for (int k = 0; k < kNetworkFrame; ++k)
            push(drop ? 0.0f : m_network[k] * (1.0f / 32768.0f));
    }
    // The lead of at least 480 samples guarantees a whole block is queued.
    for (long i = 0; i < length; ++i) {
        m_out48[i] = c.fifo[c.head];
        c.head = (c.head + 1) % capacity;
        --c.size;
    }
}

} // namespace sonicfx

using sonicfx::CRnNoiseNoiseSuppression;
using sonicfx::CSpeexNoiseSuppression;
using sonicfx::NoiseSuppressor;

namespace {

NoiseSuppressor *suppressor(void *handle, int type)
{
    auto *s = static_cast<NoiseSuppressor *>(handle);
    if (!s || (type != sonicfx::kSpeex && type != sonicfx::kNeural) || s->type() != type)
        return nullptr;
    return s;
}

} // namespace

extern "C" {

void *CreateNoiseSuppression(int type, int frameSize, int sampleRate)
{
    if (frameSize < 1 || sampleRate < 1)
        return nullptr;
    if (type == sonicfx::kSpeex) {
        auto *s = new (std::nothrow) CSpeexNoiseSuppression(frameSize, sampleRate);
        if (s && !s->valid()) {
            delete s;
            s = nullptr;
        }
        return static_cast<NoiseSuppressor *>(s);
    }
    if (type == sonicfx::kNeural) {
        auto *s = new (std::nothrow) CRnNoiseNoiseSuppression(frameSize, sampleRate);
        if (s && !s->valid()) {
            delete s;
            s = nullptr;
        }
        return static_cast<NoiseSuppressor *>(s);
    }
    return nullptr;
}

void DisposeNoiseSuppression(int, void *handle)
{
    // Every handle knows its own kind, so it is released whole whatever type is given.
    delete static_cast<NoiseSuppressor *>(handle);
}

bool SetNoiseSuppressVolume(void *handle, int type, int level)
{
    if (type != sonicfx::kSpeex)
        return false;
    auto *s = static_cast<CSpeexNoiseSuppression *>(suppressor(handle, type));
    return s && s->SetNoiseSuppressParam(level);
}

int SetNoiseSuppressLevel(void *, int type, int level)
{
    std::fprintf(stderr, "libsonicfx: SetNoiseSuppressLevel(type %d, level %d) refused: no suppressor has this setting\n",
                 type, level);
    return -1;
}

int SetNoiseSuppressIntensityRatio(void *, int type, float ratio)
{
    std::fprintf(stderr,
                 "libsonicfx: SetNoiseSuppressIntensityRatio(type %d, ratio %g) refused: no suppressor has this "
                 "setting\n",
                 type, static_cast<double>(ratio));
    return -1;
}

bool NoiseSuppressProcess(void *handle, int type, int16_t *samples, AUDIO_CHANNEL channel, int count)
{
    NoiseSuppressor *s = suppressor(handle, type);
    return s && s->NoiseSuppressProcess(samples, channel, count);
}

bool NoiseSuppressProcessFloat(void *handle, int type, float *samples, AUDIO_CHANNEL channel, int count)
{
    NoiseSuppressor *s = suppressor(handle, type);
    return s && s->NoiseSuppressProcess(samples, channel, count);
}

} // extern "C"
