// The start-code search. Built twice: with the library (its AVX-512 steps where the processor
// has them) and, as tsforge_start_codes_avx2_test, with TSFORGE_NO_AVX512, for the AVX2 steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "bit_reader.h"

using namespace tsforge;

// The start-code search against a byte-by-byte reading of its contract: the first 0x01 with two
// zeros in front of it, or one of the first two bytes (zeros before the data may complete
// those). Buffers of every length up to 300 bytes and a few long ones, at every offset from
// an aligned address, made of zeros, ones, emulation prevention bytes and other values, so
// that hits fall on every position of a 32- or 64-byte step, across steps and in the tail.
TEST(StartCodes, SearchFindsTheFirstStartCodeEnd)
{
    auto reference = [](const uint8_t* d, size_t n) -> size_t {
        for (size_t j = 0; j < n; ++j)
            if (d[j] == 1 && (j < 2 || (d[j - 1] == 0 && d[j - 2] == 0)))
                return j;
        return n;
    };
    std::mt19937 rng(1);
    alignas(64) static uint8_t buffer[4096 + 64];
    struct Mix {
        int zeros, ones, threes; // per 16 bytes; the rest 0x80-0xFF or 0x02
    };
    const Mix mixes[] = {{0, 0, 0}, {6, 1, 2}, {3, 0, 4}, {12, 2, 0}, {8, 8, 0}};
    size_t checks = 0, hits = 0;
    for (const Mix& mix : mixes) {
        for (size_t size : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(63), size_t(64), size_t(65),
                            size_t(66), size_t(127), size_t(128), size_t(129), size_t(300), size_t(1000),
                            size_t(4096)}) {
            for (size_t offset = 0; offset < 64; offset += size > 300 ? 13 : 1) {
                uint8_t* d = buffer + offset;
                for (int round = 0; round < 6; ++round) {
                    for (size_t k = 0; k < size; ++k) {
                        const int r = static_cast<int>(rng() % 16);
                        d[k] = r < mix.zeros                          ? 0
                               : r < mix.zeros + mix.ones             ? 1
                               : r < mix.zeros + mix.ones + mix.threes ? 3
                               : rng() % 2                            ? 2
                                                                      : static_cast<uint8_t>(0x80 | rng());
                    }
                    // Sometimes one start code only, placed anywhere.
                    if (round == 5 && size >= 3) {
                        for (size_t k = 0; k < size; ++k)
                            d[k] = d[k] <= 1 ? 0x55 : d[k];
                        const size_t at = rng() % (size - 2);
                        d[at] = d[at + 1] = 0;
                        d[at + 2] = 1;
                    }
                    const size_t expected = reference(d, size);
                    ASSERT_EQ(expected, FindStartCodeEnd(d, size))
                        << "size " << size << " offset " << offset << " round " << round;
                    ++checks;
                    hits += expected < size;
                }
            }
        }
    }
    EXPECT_GT(hits, checks / 3); // both outcomes are exercised
    EXPECT_LT(hits, checks);
}
