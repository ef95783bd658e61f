// Moving one block of one channel between its stream rate and the 48 kHz that the echo
// canceller works at:
//   48000 Hz                  copied as it is;
//   a multiple of 48000 Hz    every d-th sample on the way in, each sample repeated d times
//                             on the way back;
//   any other rate            linear interpolation with a 32.32 fixed-point step, both ways.
// Sizes follow the block: `capacity(frameSize)` bounds the 48 kHz length of any block of up
// to frameSize samples, so buffers sized by it are never overrun.
#pragma once

#include "SampleConvert.h"

#include <algorithm>
#include <cstdint>

namespace sonicfx::detail {

// Linear interpolation from `in` (inCount samples) into outCount samples, the read position
// advancing by `ratio` source samples per output sample; the neighbour of the last source
// sample is that sample itself.
inline void interpolate(const float *in, long inCount, float *out, long outCount, double ratio)
{
    if (inCount < 1)
        return;
    const uint64_t step = static_cast<uint64_t>(ratio * 4294967296.0 + 0.5);
    uint64_t position = 0;
    for (long k = 0; k < outCount; ++k) {
        uint64_t i = position >> 32;
        if (i >= static_cast<uint64_t>(inCount))
            i = inCount - 1;
        const double fraction = static_cast<double>(position & 0xffffffffu) * (1.0 / 4294967296.0);
        const float a = in[i];
        const float b = i + 1 < static_cast<uint64_t>(inCount) ? in[i + 1] : a;
        out[k] = static_cast<float>(a + fraction * (static_cast<double>(b) - a));
        position += step;
    }
}

class Rate48k {
public:
    explicit Rate48k(int rate)
        : m_rate(rate)
        , m_factor(rate > 48000 && rate % 48000 == 0 ? rate / 48000 : 1)
    {
    }

    int rate() const { return m_rate; }
    bool direct() const { return m_rate == 48000; }

    // Samples at 48 kHz that a block of `count` samples becomes.
    long length48(long count) const
    {
        if (count < 1)
            return 0;
        if (direct())
            return count;
        if (m_factor > 1)
            return (count + m_factor - 1) / m_factor;
        return static_cast<long>(static_cast<uint64_t>(count) * 48000u / static_cast<uint64_t>(m_rate));
    }

    long capacity(long frameSize) const { return std::max<long>(length48(frameSize), 1); }

    // Block -> 48 kHz; returns the number of samples written (length48(count)).
    long toward(const float *in, long count, float *out48) const
    {
        const long length = length48(count);
        if (direct()) {
            std::copy(in, in + count, out48);
        } else if (m_factor > 1) {
            for (long i = 0; i < count; i += m_factor)
                out48[i / m_factor] = in[i];
        } else {
            interpolate(in, count, out48, length, static_cast<double>(m_rate) / 48000.0);
        }
        return length;
    }

    // 48 kHz (length samples, as made by `toward` for a block of `count`) -> the block. Every
    // sample of the block is written: where the 48 kHz length falls a fraction of a sample
    // short of the block (floor(length * rate / 48000) < count), the last samples take the
    // last 48 kHz value instead of keeping their unprocessed input.
    void back(const float *in48, long length, float *out, long count) const
    {
        if (length < 1 || count < 1)
            return;
        if (direct()) {
            std::copy(in48, in48 + std::min(length, count), out);
        } else if (m_factor > 1) {
            for (long i = 0; i < count; ++i)
                out[i] = in48[std::min(i / m_factor, length - 1)];
        } else {
            interpolate(in48, length, out, count, 48000.0 / static_cast<double>(m_rate));
        }
    }

private:
    int m_rate;
    int m_factor;
};

} // namespace sonicfx::detail
