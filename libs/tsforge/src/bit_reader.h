// Bit reading for the slice and parameter-set headers the parsers look at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tsforge {

// Reads bits most significant first from a byte array; every read fails instead of passing
// the end of the data.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Bit(uint32_t& out)
    {
        if (m_pos >= m_size * 8)
            return false;
        out = (m_data[m_pos >> 3] >> (7 - (m_pos & 7))) & 1u;
        ++m_pos;
        return true;
    }
    bool Bits(int count, uint32_t& out)
    {
        out = 0;
        for (int i = 0; i < count; ++i) {
            uint32_t b;
            if (!Bit(b))
                return false;
            out = (out << 1) | b;
        }
        return true;
    }
    bool Skip(size_t count)
    {
        if (m_pos + count > m_size * 8)
            return false;
        m_pos += count;
        return true;
    }
    // Exp-Golomb ue(v); codes longer than 31 leading zeros are refused.
    bool Ue(uint32_t& out)
    {
        int zeros = 0;
        uint32_t b = 0;
        while (true) {
            if (!Bit(b))
                return false;
            if (b)
                break;
            if (++zeros > 31)
                return false;
        }
        uint32_t rest = 0;
        if (!Bits(zeros, rest))
            return false;
        out = static_cast<uint32_t>((uint64_t(1) << zeros) - 1 + rest);
        return true;
    }
    size_t position() const { return m_pos; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Copies at most `limit` bytes of a NAL unit payload with the emulation prevention bytes
// (00 00 03) removed, enough for the header fields the parsers read.
std::vector<uint8_t> UnescapeNal(const uint8_t* data, size_t size, size_t limit);
// The same into out (room for `limit` bytes); returns the number of bytes written.
size_t UnescapeNalInto(const uint8_t* data, size_t size, uint8_t* out, size_t limit);

// Index of the next Annex B start code (00 00 01) at or after `from` whose three bytes lie
// inside the data, or `size` when there is none.
size_t FindStartCode(const uint8_t* data, size_t size, size_t from);

// Index of the first 0x01 byte that may end a start code: one with two zero bytes in front
// of it, or one of the first two bytes (zeros before the data may complete those); `size`
// when there is none. Coded slice data has no two zero bytes in a row outside start codes
// and emulation prevention, so the search moves over it 32 bytes a step.
size_t FindStartCodeEnd(const uint8_t* data, size_t size);

// Calls unit(h) for each NAL unit of an Annex B buffer in order, h being the index of the
// unit's header byte (right after its start code) and always inside the data.
template <typename Unit>
void ForEachNalUnit(const uint8_t* data, size_t size, Unit&& unit)
{
    size_t p = 0;
    while (p + 3 < size) {
        const size_t sc = FindStartCode(data, size, p);
        if (sc >= size)
            break;
        const size_t h = sc + 3;
        if (h >= size)
            break;
        unit(h);
        p = h + 1;
    }
}

} // namespace tsforge
