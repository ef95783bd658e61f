// Measures of a recorded tone (16-bit mono samples at 48 kHz) for the tests that judge one: its
// level, its pitch, where its sound begins, and the median of a measure over short windows.
// Free of the test framework.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lumi::test {

inline double rmsOf(const std::vector<int16_t>& samples)
{
    double sum = 0;
    for (int16_t s : samples) {
        sum += double(s) * s;
    }
    return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

// Sign changes per second at 48 kHz: twice the frequency of a pure tone.
inline double crossingsPerSecond(const std::vector<int16_t>& samples)
{
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    }
    return samples.size() < 2 ? 0 : crossings * 48000.0 / (samples.size() - 1);
}

// The median over tenth-of-a-second windows of `measure`: a loaded machine may leave a gap in
// the stream now and then (an underrun), which would pull a whole-stretch figure away from the
// tone's while every window around it still holds the tone.
template <typename Measure>
double medianOfWindows(const std::vector<int16_t>& samples, Measure measure)
{
    std::vector<double> values;
    for (size_t start = 0; start + 4800 <= samples.size(); start += 4800) {
        values.push_back(measure(std::vector<int16_t>(samples.begin() + start, samples.begin() + start + 4800)));
    }
    if (values.empty()) {
        return 0;
    }
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The first sample from `from` on, in 10 ms blocks, of a block that carries sound (a tone at
// a tenth of full scale or more is far above the floor); -1 when none does yet.
inline long firstSound(const int16_t* samples, long size, long from)
{
    constexpr long kBlock = 480;
    for (long at = from; at + kBlock <= size; at += kBlock) {
        if (rmsOf(std::vector<int16_t>(samples + at, samples + at + kBlock)) > 1000) {
            return at;
        }
    }
    return -1;
}

} // namespace lumi::test
