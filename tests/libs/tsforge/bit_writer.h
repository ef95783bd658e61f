// Builds bit strings for synthetic NAL units and headers in the tests.
#pragma once

#include <cstdint>
#include <vector>

namespace tstest {

class BitWriter {
public:
    BitWriter& U(int bits, uint32_t value)
    {
        for (int i = bits - 1; i >= 0; --i)
            Bit((value >> i) & 1);
        return *this;
    }
    BitWriter& Ue(uint32_t value)
    {
        const uint64_t v = uint64_t(value) + 1;
        int bits = 0;
        while ((v >> bits) > 1)
            ++bits;
        U(bits, 0);
        for (int i = bits; i >= 0; --i)
            Bit(static_cast<int>((v >> i) & 1));
        return *this;
    }
    // Zero bits to the byte boundary.
    std::vector<uint8_t> Raw()
    {
        while (m_count % 8)
            Bit(0);
        return m_bytes;
    }
    // rbsp_trailing_bits: a one bit, then zeros to the byte boundary.
    std::vector<uint8_t> Finish()
    {
        Bit(1);
        while (m_count % 8)
            Bit(0);
        return m_bytes;
    }

private:
    void Bit(int b)
    {
        if (m_count % 8 == 0)
            m_bytes.push_back(0);
        if (b)
            m_bytes.back() |= static_cast<uint8_t>(0x80 >> (m_count % 8));
        ++m_count;
    }
    std::vector<uint8_t> m_bytes;
    int m_count = 0;
};

// Inserts emulation prevention bytes (00 00 0x with x <= 3 becomes 00 00 03 0x).
inline std::vector<uint8_t> Escape(const std::vector<uint8_t>& rbsp)
{
    std::vector<uint8_t> out;
    int zeros = 0;
    for (uint8_t b : rbsp) {
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

// 00 00 00 01, the header bytes, then the escaped payload.
inline std::vector<uint8_t> Nal(std::vector<uint8_t> header, const std::vector<uint8_t>& rbsp)
{
    std::vector<uint8_t> out{0, 0, 0, 1};
    out.insert(out.end(), header.begin(), header.end());
    const std::vector<uint8_t> body = Escape(rbsp);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace tstest
