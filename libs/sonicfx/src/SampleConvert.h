// Conversions between the float samples the library works on (-1 to +1) and 16-bit ones.
#pragma once

#include <cstdint>

namespace sonicfx::detail {

// Float to 16-bit: x 32768, truncated toward zero, saturated at full scale; NaN gives 0.
inline int16_t toShort(float v)
{
    const double s = static_cast<double>(v) * 32768.0;
    if (!(s < 32767.0))
        return s != s ? 0 : 32767;
    if (s <= -32768.0)
        return -32768;
    return static_cast<int16_t>(s);
}

inline float fromShort(int16_t v)
{
    return static_cast<float>(v * 3.0517578125e-05);
}

} // namespace sonicfx::detail
