// Median and range (lowest, highest) of a benchmark's samples, shared by the benchmarks that
// print them side by side for ours and the peer.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

struct Stats {
    double median, low, high;
};

inline Stats statsOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

// The median alone, and the spread (highest less lowest); both 0 without samples.
inline double medianOf(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : statsOf(v).median;
}

inline double spreadOf(const std::vector<double>& v)
{
    if (v.empty()) {
        return 0.0;
    }
    const Stats s = statsOf(v);
    return s.high - s.low;
}

// The summary of an encoded-output benchmark: the graph's and the peer's CPU milliseconds per
// frame (median and range) and the ratio of the medians, whose target is at most 1.1.
inline void printPerFrameSummary(const char* graphLabel, const std::vector<double>& graphMs,
                                 const std::vector<double>& peerMs)
{
    const Stats g = statsOf(graphMs);
    const Stats p = statsOf(peerMs);
    std::printf("%-16s median %.3f ms/frame (%.3f to %.3f)\n", graphLabel, g.median, g.low, g.high);
    std::printf("%-16s median %.3f ms/frame (%.3f to %.3f)\n", "peer encode:", p.median, p.low, p.high);
    std::printf("ratio graph / peer: %.2f (target at most 1.1)\n", p.median > 0 ? g.median / p.median : 0.0);
}
