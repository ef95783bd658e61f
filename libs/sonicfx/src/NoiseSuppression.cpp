#include "NoiseSuppressors.h"

#include "LogLine.h"

#include <rnnoise.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace sonicfx {

namespace {

constexpr int kSpeex = 0;
constexpr int kNeural = 2;
// Enough for speech, and cheap: the suppressors keep little above 8 kHz anyway.
constexpr int kResamplerQuality = SPEEX_RESAMPLER_QUALITY_VOIP;

bool validChannel(AUDIO_CHANNEL channel)
{
    return channel == AUDIO_CHANNEL_0 || channel == AUDIO_CHANNEL_1;
}

// The block's samples into the frame being filled, the processed ones from the same places
// of the frame before out into the block.
inline void exchange(float *samples, float *filling, const float *ready, int count)
{
    for (int k = 0; k < count; ++k) {
        // A NaN or an infinity would stay in the suppressors' memories for good: such
        // samples go in as silence.
        const float x = samples[k];
        filling[k] = std::isfinite(x) ? x : 0.0f;
        samples[k] = ready[k];
    }
}

} // namespace

// ---- queue ----

namespace detail {

void SampleQueue::reset(size_t capacity)
{
    m_buffer.assign(capacity, 0.0f);
    m_head = 0;
    m_size = 0;
}

size_t SampleQueue::pushMany(const float *in, size_t n)
{
    n = std::min(n, room());
    const size_t capacity = m_buffer.size();
    size_t tail = wrap(m_head + m_size);
    for (size_t done = 0; done < n;) {
        const size_t run = std::min(n - done, capacity - tail);
        std::copy(in + done, in + done + run, m_buffer.begin() + static_cast<std::ptrdiff_t>(tail));
        done += run;
        tail = wrap(tail + run);
    }
    m_size += n;
    return n;
}

size_t SampleQueue::pushSilence(size_t n)
{
    n = std::min(n, room());
    for (size_t i = 0, tail = wrap(m_head + m_size); i < n; ++i, tail = wrap(tail + 1))
        m_buffer[tail] = 0.0f;
    m_size += n;
    return n;
}

size_t SampleQueue::popMany(float *out, size_t n)
{
    n = std::min(n, m_size);
    for (size_t done = 0; done < n;) {
        size_t run = 0;
        const float *from = front(run);
        run = std::min(run, n - done);
        std::copy(from, from + run, out + done);
        drop(run);
        done += run;
    }
    return n;
}

const float *SampleQueue::front(size_t &contiguous) const
{
    contiguous = std::min(m_size, m_buffer.size() - m_head);
    return m_buffer.data() + m_head;
}

void SampleQueue::drop(size_t n)
{
    n = std::min(n, m_size);
    m_head = wrap(m_head + n);
    m_size -= n;
}

} // namespace detail

// ---- common pipeline ----

NoiseSuppressor::NoiseSuppressor(int type, int frameSize, int sampleRate)
    : m_type(type)
    , m_frameSize(frameSize)
    , m_sampleRate(sampleRate)
    , m_direct(sampleRate == kInternalRate)
    , m_frameCount(frameSize)
    , m_wholeFrames(m_direct && frameSize % kFrame == 0)
{
}

NoiseSuppressor::~NoiseSuppressor()
{
    for (Channel &c : m_channels) {
        if (c.up)
            speex_resampler_destroy(c.up);
        if (c.down)
            speex_resampler_destroy(c.down);
    }
}

bool NoiseSuppressor::acceptable(int frameSize, int sampleRate)
{
    return frameSize >= 1 && frameSize <= kMaxFrameSize && sampleRate >= kMinRate && sampleRate <= kMaxRate;
}

size_t NoiseSuppressor::streamSamplesFor(int need) const
{
    const long long n = static_cast<long long>(need) * m_sampleRate / kInternalRate;
    return static_cast<size_t>(std::max(1LL, n));
}

void NoiseSuppressor::finishSetup(int algorithmDelay48)
{
    m_valid = false;
    // One frame at the stream rate, with room for the resamplers' rounding.
    const int streamFrame =
        static_cast<int>((static_cast<long long>(kFrame + 2) * m_sampleRate + kInternalRate - 1) / kInternalRate);
    // The lead of silence: a block may complete no frame while it brings up to a frame's worth
    // of samples, and must still take as many out.
    const int lead = m_direct ? (m_wholeFrames ? 0 : kFrame) : streamFrame + 3;
    m_back.assign(static_cast<size_t>(streamFrame) + 8, 0.0f);
    double delay = lead + algorithmDelay48 * static_cast<double>(m_sampleRate) / kInternalRate;
    for (Channel &c : m_channels) {
        c.fill = 0;
        c.ready.fill(0.0f);
        if (m_direct) {
            // The lead of silence is the first `ready` frame; no queue is needed.
            c.input.reset(0);
            c.output.reset(0);
            continue;
        }
        c.input.reset(static_cast<size_t>(kSlice + streamFrame + 16));
        c.output.reset(static_cast<size_t>(lead + kSlice + 2 * streamFrame + 16));
        c.output.pushSilence(static_cast<size_t>(lead));
        c.need = streamSamplesFor(kFrame);
        int error = 0;
        c.up = speex_resampler_init(1, static_cast<spx_uint32_t>(m_sampleRate), kInternalRate, kResamplerQuality,
                                    &error);
        if (!c.up || error != RESAMPLER_ERR_SUCCESS)
            return;
        c.down = speex_resampler_init(1, kInternalRate, static_cast<spx_uint32_t>(m_sampleRate), kResamplerQuality,
                                      &error);
        if (!c.down || error != RESAMPLER_ERR_SUCCESS)
            return;
    }
    if (!m_direct) {
        // The filters' group delays: the way up counted in stream samples, the way down in
        // 48 kHz samples.
        delay += speex_resampler_get_input_latency(m_channels[0].up);
        delay += speex_resampler_get_input_latency(m_channels[0].down) * static_cast<double>(m_sampleRate) /
                 kInternalRate;
    }
    m_latency = static_cast<int>(std::lround(delay));
    m_valid = true;
}

bool NoiseSuppressor::NoiseSuppressProcess(float *samples, AUDIO_CHANNEL channel, int count)
{
    if (!samples || !validChannel(channel) || count < 0 || !m_valid)
        return false;
    m_frameCount = count;
    Channel &c = m_channels[channel];
    if (m_wholeFrames) {
        if (count % kFrame == 0) {
            processWhole(channel, samples, count);
            return true;
        }
        endWholeFrames();
    }
    if (m_direct && count < kFrame - c.fill) {
        // No frame completes (tiny blocks, mostly): kept short, as it may run for every sample.
        exchange(samples, c.frame.data() + c.fill, c.ready.data() + c.fill, count);
        c.fill += count;
        return true;
    }
    processBlock(c, channel, samples, count);
    return true;
}

void NoiseSuppressor::processBlock(Channel &c, int channel, float *samples, int count)
{
    if (m_direct) {
        processDirect(c, channel, samples, count);
        return;
    }
    for (int offset = 0; offset < count; offset += kSlice)
        processSlice(c, channel, samples + offset, std::min(kSlice, count - offset));
}

bool NoiseSuppressor::NoiseSuppressProcess(short *samples, AUDIO_CHANNEL channel, int count)
{
    if (!samples || !validChannel(channel) || count < 0 || !m_valid)
        return false;
    m_frameCount = count;
    Channel &c = m_channels[channel];
    if (m_wholeFrames && count % kFrame != 0)
        endWholeFrames();
    // Through the float path: s / 32768 and back x 32768 are exact, so processed samples are
    // only truncated and saturated once. Slices of whole frames keep whole frames whole.
    constexpr int kShortSlice = kSlice / kFrame * kFrame;
    for (int offset = 0; offset < count; offset += kShortSlice) {
        const int n = std::min(kShortSlice, count - offset);
        for (int i = 0; i < n; ++i)
            m_shortScratch[i] = detail::fromShort(samples[offset + i]);
        if (m_wholeFrames)
            processWhole(channel, m_shortScratch.data(), n);
        else if (m_direct)
            processDirect(c, channel, m_shortScratch.data(), n);
        else
            processSlice(c, channel, m_shortScratch.data(), n);
        for (int i = 0; i < n; ++i)
            samples[offset + i] = detail::toShort(m_shortScratch[i]);
    }
    return true;
}

void NoiseSuppressor::processDirect(Channel &c, int channel, float *samples, int count)
{
    // Sample t goes out as the processed sample t - kFrame: the one at the same place in the
    // frame before (the first frame before the stream is silence).
    for (int i = 0; i < count;) {
        const int take = std::min(kFrame - c.fill, count - i);
        exchange(samples + i, c.frame.data() + c.fill, c.ready.data() + c.fill, take);
        c.fill += take;
        i += take;
        if (c.fill == kFrame) {
            processFrame(channel, c.frame.data());
            c.ready = c.frame;
            c.fill = 0;
        }
    }
}

void NoiseSuppressor::processWhole(int channel, float *samples, int count)
{
    for (int i = 0; i < count; i += kFrame) {
        float *frame = samples + i;
        // A NaN or an infinity would stay in the suppressors' memories for good: such samples
        // go in as silence.
        for (int k = 0; k < kFrame; ++k)
            if (!std::isfinite(frame[k]))
                frame[k] = 0.0f;
        processFrame(channel, frame);
    }
}

void NoiseSuppressor::endWholeFrames()
{
    // Every channel's `ready` frame is still the silence made at set-up and no frame is being
    // filled: the usual path goes on from here with that silence as its lead.
    m_wholeFrames = false;
    m_latency += kFrame;
}

void NoiseSuppressor::processSlice(Channel &c, int channel, float *samples, int count)
{
    // A NaN or an infinity would stay in the resamplers' and the suppressors' memories for
    // good: such samples go in as silence.
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(samples[i]))
            samples[i] = 0.0f;
    c.input.push(samples, static_cast<size_t>(count));
    // The resampler runs only once the queue holds about what the frame still needs, so that
    // tiny blocks do not each pay for a call; it takes no more input than the samples it
    // makes need, and the rest waits in the queue.
    while (c.input.size() >= c.need) {
        size_t available = 0;
        const float *in = c.input.front(available);
        spx_uint32_t inLength = static_cast<spx_uint32_t>(available);
        spx_uint32_t outLength = static_cast<spx_uint32_t>(kFrame - c.fill);
        speex_resampler_process_float(c.up, 0, in, &inLength, c.frame.data() + c.fill, &outLength);
        c.input.drop(inLength);
        c.fill += static_cast<int>(outLength);
        const bool full = c.fill == kFrame;
        if (full)
            completeFrame(c, channel);
        c.need = streamSamplesFor(kFrame - c.fill);
        if (!full && inLength == 0 && outLength == 0)
            break;
    }
    const size_t got = c.output.pop(samples, static_cast<size_t>(count));
    if (got < static_cast<size_t>(count)) {
        // Cannot happen with the lead of silence made at creation; should it, the gap is
        // filled with silence rather than left with the input.
        std::fill(samples + got, samples + count, 0.0f);
        if (!c.underrunLogged) {
            c.underrunLogged = true;
            logLine("noise suppressor output ran short by %zu samples", static_cast<size_t>(count) - got);
        }
    }
}

void NoiseSuppressor::completeFrame(Channel &c, int channel)
{
    processFrame(channel, c.frame.data());
    c.fill = 0;
    spx_uint32_t inLength = kFrame;
    spx_uint32_t outLength = static_cast<spx_uint32_t>(m_back.size());
    speex_resampler_process_float(c.down, 0, c.frame.data(), &inLength, m_back.data(), &outLength);
    c.output.push(m_back.data(), outLength);
}

// ---- speex ----

namespace {

// exp(E1(v) / 2), the factor of the log-spectral-amplitude gain, v > 0, with E1 the
// exponential integral (Abramowitz and Stegun 5.1.53 and 5.1.56, about 1e-7 relative).
double lsaFactorExact(double v)
{
    if (v <= 1.0) {
        // exp((-ln v + p(v)) / 2) = exp(p(v) / 2) / sqrt(v)
        const double p = -0.57721566 +
                         v * (0.99999193 + v * (-0.24991055 + v * (0.05519968 + v * (-0.00976004 + v * 0.00107857))));
        return std::exp(0.5 * p) / std::sqrt(v);
    }
    const double num = 0.2677737343 + v * (8.6347608925 + v * (18.0590169730 + v * (8.5733287401 + v)));
    const double den = 3.9584969228 + v * (21.0996530827 + v * (25.6329561486 + v * (9.5733223454 + v)));
    return std::exp(0.5 * num / (den * v) * std::exp(-v));
}

// The same from a table over the float's exponent and its top 7 mantissa bits (steps of
// under 0.8 % in v, under 0.4 % in the factor), from 2^-30 to 16; above 16 the factor is
// one within 1e-8.
class LsaTable {
public:
    static constexpr uint32_t kLowest = 0x30800000u;   // 2^-30
    static constexpr uint32_t kHighest = 0x41800000u;  // 16
    LsaTable()
    {
        for (uint32_t i = 0; i < m_values.size(); ++i) {
            // The middle of the run of floats that share the entry.
            const uint32_t bits = kLowest + (i << 16) + (1u << 15);
            float v;
            std::memcpy(&v, &bits, sizeof v);
            m_values[i] = static_cast<float>(lsaFactorExact(v));
        }
    }
    float operator()(float v) const
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        bits = std::clamp(bits, kLowest, kHighest);
        return m_values[(bits - kLowest) >> 16];
    }

private:
    std::array<float, ((kHighest - kLowest) >> 16) + 1> m_values{};
};

const LsaTable &lsaFactor()
{
    static const LsaTable table;
    return table;
}

std::once_flag plannerOnce;

} // namespace

CSpeexNoiseSuppression::CSpeexNoiseSuppression(int frameSize, int sampleRate)
    : NoiseSuppressor(kSpeex, frameSize, sampleRate)
{
    for (auto &state : m_states) {
        state = speex_preprocess_state_init(kFrame, kInternalRate);
        if (!state)
            return;
        int on = 1;
        speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_DENOISE, &on);
        speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &m_level);
    }
    SetNoiseSuppressParam(m_level);
    // Speech is looked for up to 8 kHz, and below the stream's own upper band edge.
    m_lastSpeechBin = std::min(kBins - 1, static_cast<int>(std::min(0.45 * sampleRate, 8000.0) * kWindow / kInternalRate));
    // A sine window on both sides: its squares of two overlapping halves add up to one, so
    // unit gains give the input back exactly, and its power is that of the preprocessor's.
    for (int i = 0; i < kWindow; ++i)
        m_window[i] = static_cast<float>(std::sin(M_PI * (i + 0.5) / kWindow));
    std::call_once(plannerOnce, [] { fftwf_make_planner_thread_safe(); });
    m_time = static_cast<float *>(fftwf_malloc(sizeof(float) * kWindow));
    m_spectrum = static_cast<fftwf_complex *>(fftwf_malloc(sizeof(fftwf_complex) * kBins));
    if (!m_time || !m_spectrum)
        return;
    m_forward = fftwf_plan_dft_r2c_1d(kWindow, m_time, m_spectrum, FFTW_ESTIMATE);
    m_inverse = fftwf_plan_dft_c2r_1d(kWindow, m_spectrum, m_time, FFTW_ESTIMATE);
    if (!m_forward || !m_inverse)
        return;
    // The preprocessor hands each frame out a frame later, and so does the analysis here.
    finishSetup(kFrame);
}

CSpeexNoiseSuppression::~CSpeexNoiseSuppression()
{
    for (auto *state : m_states)
        if (state)
            speex_preprocess_state_destroy(state);
    if (m_forward)
        fftwf_destroy_plan(m_forward);
    if (m_inverse)
        fftwf_destroy_plan(m_inverse);
    fftwf_free(m_time);
    fftwf_free(m_spectrum);
}

bool CSpeexNoiseSuppression::SetNoiseSuppressParam(int level)
{
    m_level = level;
    for (auto *state : m_states)
        speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &m_level);
    // The level is the deepest the gain goes; like the preprocessor, its sign is ignored.
    m_floor = static_cast<float>(std::pow(10.0, -std::abs(static_cast<double>(level)) / 20.0));
    return true;
}

void CSpeexNoiseSuppression::processFrame(int channel, float *frame)
{
    // The samples as the preprocessor sees them: full scale at most, and no NaN or infinity,
    // which would stay in the gain rule's memory for good.
    for (int i = 0; i < kFrame; ++i) {
        frame[i] = std::isfinite(frame[i]) ? std::clamp(frame[i], -1.0f, 1.0f) : 0.0f;
        m_work16[i] = detail::toShort(frame[i]);
    }
    const bool first = !m_warmed[channel];
    if (first) {
        // The preprocessor's noise tracker waits for two windows of its minimum search
        // (about 30 frames) before it learns anything, and then learns slowly: a stream would
        // keep nearly all of its noise for the first half second. It is shown the first
        // frame that many times first.
        m_warmed[channel] = true;
        for (int k = 0; k < kWarmupFrames; ++k) {
            std::copy(m_work16.begin(), m_work16.end(), m_warmup.begin());
            speex_preprocess_run(m_states[channel], m_warmup.data());
        }
    }
    // Only its noise estimate is used: it is updated without an output being made (the
    // runs above have started the estimate from the first frame).
    speex_preprocess_estimate_update(m_states[channel], m_work16.data());
    applyGains(channel, frame);
    if (first) {
        // The first output stands for the silence before the stream.
        std::fill(frame, frame + kFrame, 0.0f);
    }
}

void CSpeexNoiseSuppression::applyGains(int channel, float *frame)
{
    Spectral &s = m_spectral[channel];
    speex_preprocess_ctl(m_states[channel], SPEEX_PREPROCESS_GET_NOISE_PSD, m_noise.data());
    for (int i = 0; i < kFrame; ++i) {
        m_time[i] = s.previous[i] * m_window[i];
        m_time[kFrame + i] = frame[i] * m_window[kFrame + i];
    }
    std::copy(frame, frame + kFrame, s.previous.begin());
    fftwf_execute(m_forward);

    // The preprocessor's power spectrum is that of 16-bit samples through a transform
    // scaled by 1/kWindow; this one is of samples in -1..1, unscaled. The two windows have
    // the same power.
    constexpr double kScale = double(kWindow) * kWindow / (32768.0 * 32768.0);
    // The log-likelihood ratio sums v - ln(1 + prior) over the speech bins; the logarithms
    // are taken of products of a few bins at a time.
    const LsaTable &lsa = lsaFactor();
    const bool starting = s.frames < kStartFrames;
    if (starting) {
        // The preprocessor's estimate averaged over 17 neighbouring bins (a running sum).
        double sum = 0;
        int from = 0, to = 0;  // the bins in `sum`: [from, to)
        for (int k = 0; k < kBins; ++k) {
            for (; to < std::min(kFrame, k + kStartSpread + 1); ++to)
                sum += 1.0 + m_noise[to];
            for (; from < k - kStartSpread; ++from)
                sum -= 1.0 + m_noise[from];
            m_spread[k] = static_cast<float>(sum / (to - from) * kScale);
        }
    }
    double likelihood = 0;
    double priorProduct = 1;
    int inProduct = 0;
    for (int k = 0; k < kBins; ++k) {
        // The preprocessor adds one to its estimate as well, which keeps empty bins apart.
        float noise = static_cast<float>((1.0 + m_noise[std::min(k, kFrame - 1)]) * kScale);
        const float power = m_spectrum[k][0] * m_spectrum[k][0] + m_spectrum[k][1] * m_spectrum[k][1];
        if (starting) {
            // Each frame counts at most kStartCap times the spread estimate, so that speech at
            // the start of a stream is not taken for noise.
            s.startNoise[k] +=
                (std::min(power, kStartCap * m_spread[k]) - s.startNoise[k]) / static_cast<float>(s.frames + 1);
            noise = std::max({noise, m_spread[k], s.startNoise[k]});
        }
        const float post = power / noise;
        // Decision-directed a-priori SNR, then the log-spectral-amplitude gain.
        const float prior =
            std::max(kPriorWeight * s.cleanRatio[k] + (1.0f - kPriorWeight) * std::max(post - 1.0f, 0.0f), kPriorMin);
        const float ratio = prior / (1.0f + prior);
        const float v = std::max(ratio * post, 1e-9f);
        const float gain = std::min(1.0f, ratio * lsa(v));
        s.cleanRatio[k] = gain * gain * post;
        m_gain[k] = gain;
        if (k >= kFirstSpeechBin && k < m_lastSpeechBin) {
            likelihood += v;
            priorProduct *= 1.0 + prior;
            if (++inProduct == 16) {
                likelihood -= std::log(priorProduct);
                priorProduct = 1;
                inProduct = 0;
            }
        }
    }
    likelihood -= std::log(priorProduct);
    if (starting)
        ++s.frames;
    // Speech or pause, frame by frame: the mean log-likelihood ratio of speech over noise in
    // the bins that carry speech, held for a few frames after the last speech frame.
    likelihood /= std::max(1, m_lastSpeechBin - kFirstSpeechBin);
    if (likelihood > kSpeechLikelihood)
        s.hold = kSpeechHoldFrames + 1;
    const float floor = s.hold > 0 ? std::max(m_floor, kSpeechFloor) : m_floor;
    if (s.hold > 0)
        --s.hold;
    for (int k = 0; k < kBins; ++k) {
        const float gain = std::max(m_gain[k], floor);
        m_spectrum[k][0] *= gain;
        m_spectrum[k][1] *= gain;
    }
    fftwf_execute(m_inverse);
    constexpr float kInverse = 1.0f / kWindow;
    for (int i = 0; i < kFrame; ++i) {
        frame[i] = m_time[i] * m_window[i] * kInverse + s.overlap[i];
        s.overlap[i] = m_time[kFrame + i] * m_window[kFrame + i] * kInverse;
    }
}

// ---- neural ----

CRnNoiseNoiseSuppression::CRnNoiseNoiseSuppression(int frameSize, int sampleRate)
    : NoiseSuppressor(kNeural, frameSize, sampleRate)
{
    for (auto &state : m_states) {
        state = rnnoise_create(nullptr);
        if (!state)
            return;
    }
    // The network hands each frame out one frame later.
    finishSetup(kFrame);
}

CRnNoiseNoiseSuppression::~CRnNoiseNoiseSuppression()
{
    for (auto *state : m_states)
        if (state)
            rnnoise_destroy(state);
}

void CRnNoiseNoiseSuppression::processFrame(int channel, float *frame)
{
    for (int i = 0; i < kFrame; ++i)
        m_network[i] = frame[i] * 32768.0f;
    rnnoise_process_frame(m_states[channel], m_network.data(), m_network.data());
    for (int i = 0; i < kFrame; ++i)
        frame[i] = m_network[i] * (1.0f / 32768.0f);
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
    if (type != sonicfx::kSpeex && type != sonicfx::kNeural)
        return nullptr;
    if (!NoiseSuppressor::acceptable(frameSize, sampleRate)) {
        sonicfx::logLine("no noise suppressor for %d-sample blocks at %d Hz", frameSize, sampleRate);
        return nullptr;
    }
    try {
        std::unique_ptr<NoiseSuppressor> s;
        if (type == sonicfx::kSpeex)
            s = std::make_unique<CSpeexNoiseSuppression>(frameSize, sampleRate);
        else
            s = std::make_unique<CRnNoiseNoiseSuppression>(frameSize, sampleRate);
        return s->valid() ? s.release() : nullptr;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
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
    sonicfx::logLine("SetNoiseSuppressLevel(type %d, level %d) refused: no suppressor has this setting", type, level);
    return -1;
}

int SetNoiseSuppressIntensityRatio(void *, int type, float ratio)
{
    sonicfx::logLine("SetNoiseSuppressIntensityRatio(type %d, ratio %g) refused: no suppressor has this setting", type,
                     static_cast<double>(ratio));
    return -1;
}

int GetNoiseSuppressLatency(void *handle, int type)
{
    NoiseSuppressor *s = suppressor(handle, type);
    return s ? s->latencySamples() : -1;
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
