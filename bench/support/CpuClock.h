// The CPU clock the benchmarks measure their sides by: the user and system seconds of this
// process (all its threads), or, with RUSAGE_CHILDREN, of its child processes that ended and
// were waited for.
#pragma once

#include <sys/resource.h>

namespace lumi::bench {

inline double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace lumi::bench
