// Exported byte-order helpers (big-endian). No function of the library calls them.
#include "tsforge.h"

namespace {

// Only whole bytes count: 12 bits reads one byte, and fewer than 8 reads none and gives 0. Above
// 64 bits the earliest bytes shift out, leaving the last eight.
uint64_t ReadBigEndian(const uint8_t* buffer, uint16_t bits)
{
    const unsigned count = bits / 8u;
    uint64_t value = 0;
    for (unsigned i = 0; i < count; ++i)
        value = (value << 8) | buffer[i];
    return value;
}

} // namespace

extern "C" void WriteMB(uint8_t* buffer, uint64_t value, uint16_t bits)
{
    if (!buffer)
        return;
    const unsigned count = bits / 8u;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned shift = 8u * (count - 1u - i);
        // Shifting a 64-bit value by 64 or more is undefined, so bytes beyond its width are
        // written as 0: with 80 bits the first two shifts are 72 and 64.
        buffer[i] = shift < 64u ? static_cast<uint8_t>(value >> shift) : 0;
    }
}

void ReadMB(uint8_t* buffer, int32_t* out, uint16_t bits)
{
    // No sign extension: FF FE read as 16 bits gives 65534, not -2.
    if (buffer && out)
        *out = static_cast<int32_t>(ReadBigEndian(buffer, bits));
}

void ReadMB(uint8_t* buffer, uint16_t* out, uint16_t bits)
{
    if (buffer && out)
        *out = static_cast<uint16_t>(ReadBigEndian(buffer, bits));
}

void ReadMB(uint8_t* buffer, uint32_t* out, uint16_t bits)
{
    if (buffer && out)
        *out = static_cast<uint32_t>(ReadBigEndian(buffer, bits));
}

void ReadMB(uint8_t* buffer, uint64_t* out, uint16_t bits)
{
    if (buffer && out)
        *out = ReadBigEndian(buffer, bits);
}

void ReadMB(uint8_t* buffer, wchar_t& out)
{
    if (buffer)
        out = static_cast<wchar_t>(ReadBigEndian(buffer, 16));
}
