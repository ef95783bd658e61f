#include "bit_reader.h"

#include <cstring>

namespace tsforge {

std::vector<uint8_t> UnescapeNal(const uint8_t* data, size_t size, size_t limit)
{
    std::vector<uint8_t> out;
    out.reserve(size < limit ? size : limit);
    int zeros = 0;
    for (size_t i = 0; i < size && out.size() < limit; ++i) {
        const uint8_t b = data[i];
        if (zeros >= 2 && b == 0x03) {
            zeros = 0;
            continue;
        }
        zeros = b == 0 ? zeros + 1 : 0;
        out.push_back(b);
    }
    return out;
}

size_t FindStartCode(const uint8_t* data, size_t size, size_t from)
{
    size_t i = from + 2;
    while (i < size) {
        const void* hit = std::memchr(data + i, 0x01, size - i);
        if (!hit)
            return size;
        i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - data);
        if (data[i - 1] == 0 && data[i - 2] == 0)
            return i - 2;
        ++i;
    }
    return size;
}

} // namespace tsforge
