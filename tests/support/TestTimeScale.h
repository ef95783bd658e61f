// How long the tests wait. Waits are sized for the plain build; the sanitizer builds run the
// same code several times slower and set LUMI_TEST_TIME_SCALE (a factor, e.g. 3) in every
// test's environment, so that a wait for something to happen stretches with them. Only the
// time allowed changes: what is waited for and checked stays the same.
#pragma once

#include <cstdlib>

namespace lumi::test {

// The factor from LUMI_TEST_TIME_SCALE (1 when unset or not a number of at least 1).
inline double timeScale()
{
    static const double scale = [] {
        const char* text = std::getenv("LUMI_TEST_TIME_SCALE");
        const double value = text ? std::strtod(text, nullptr) : 1.0;
        return value >= 1.0 ? value : 1.0;
    }();
    return scale;
}

// A time-out in milliseconds, stretched for slow builds.
inline int scaledMs(int ms)
{
    return static_cast<int>(ms * timeScale());
}

} // namespace lumi::test
