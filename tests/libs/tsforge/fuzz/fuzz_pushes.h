// Shared driver of the libtsforge fuzz targets. An input is a 4-byte seed followed by the
// stream; the seed drives a small generator that cuts the stream into pushes of random
// length and gives them time stamps that mostly advance, sometimes jump and go back. So raw
// elementary streams serve as seeds as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

class Cutter {
public:
    Cutter(const uint8_t* data, size_t size) : m_data(data), m_size(size)
    {
        uint32_t seed = 0x9E3779B9u;
        for (size_t i = 0; i < 4 && i < size; ++i)
            seed = seed * 131u + data[i];
        m_state = seed | 1u;
        m_pos = size < 4 ? size : 4;
        m_maxPiece = 1u << (1 + Next() % 14);
    }

    // The next push: false at the end of the input.
    bool Take(const uint8_t*& piece, long& length, int64_t& pts)
    {
        if (m_pos >= m_size)
            return false;
        const size_t left = m_size - m_pos;
        size_t n = 1 + Next() % m_maxPiece;
        if (n > left)
            n = left;
        piece = m_data + m_pos;
        length = static_cast<long>(n);
        m_pos += n;
        switch (Next() % 16) {
        case 0: m_pts -= 3000; break;        // back
        case 1: m_pts += 900000; break;      // a jump
        case 2: break;                        // same time
        default: m_pts += 1 + Next() % 4000; break;
        }
        pts = m_pts;
        return true;
    }

    uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    uint32_t m_state;
    uint32_t m_maxPiece;
    int64_t m_pts = 900000;
};

} // namespace fuzz
