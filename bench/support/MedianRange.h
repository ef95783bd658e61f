// Median and range (lowest, highest) of a benchmark's samples, shared by the benchmarks that
// print them side by side for ours and the peer.
#pragma once

#include <algorithm>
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
