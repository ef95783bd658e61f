#include "bit_reader.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tsforge {

size_t UnescapeNalInto(const uint8_t* data, size_t size, uint8_t* out, size_t limit)
{
    size_t n = 0;
    int zeros = 0;
    for (size_t i = 0; i < size && n < limit; ++i) {
        const uint8_t b = data[i];
        if (zeros >= 2 && b == 0x03) {
            zeros = 0;
            continue;
        }
        zeros = b == 0 ? zeros + 1 : 0;
        out[n++] = b;
    }
    return n;
}

std::vector<uint8_t> UnescapeNal(const uint8_t* data, size_t size, size_t limit)
{
    std::vector<uint8_t> out(size < limit ? size : limit);
    out.resize(UnescapeNalInto(data, size, out.data(), out.size()));
    return out;
}

namespace {

#if defined(__x86_64__)
// 64 bytes a step where the processor has AVX2; returns where it stopped (a step that holds
// a pair, or fewer than 65 bytes left), for the SSE2 and byte loops to finish.
__attribute__((target("avx2"))) size_t SkipPairless_avx2(const uint8_t* data, size_t size, size_t i)
{
    const __m256i zero = _mm256_setzero_si256();
    for (; i + 65 <= size; i += 64) {
        // The scan is the first read of the caller's bytes: asking for the line a page ahead
        // keeps memory busy across page ends, where the processor's own prefetch stops.
        // (A hint only: an address past the data is never read and never faults.)
        _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(data) + i + 4096), _MM_HINT_T0);
        const __m256i a = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i)), zero),
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 1)), zero));
        const __m256i b = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32)), zero),
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 33)), zero));
        if (!_mm256_testz_si256(_mm256_or_si256(a, b), _mm256_or_si256(a, b)))
            break;
    }
    return i;
}

// 32 positions from p: bit k set when p[k] is 0x01 with two zeros in front of it.
__attribute__((target("avx2"))) inline uint32_t StartCodeEndMask_avx2(const uint8_t* p)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i m = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 2)), zero),
                         _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1)), zero)),
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_set1_epi8(1)));
    return static_cast<uint32_t>(_mm256_movemask_epi8(m));
}

// Looks for 00 00 01 itself, 64 bytes a step, so that the emulation prevention sequences of
// coded slices (00 00 03), which a search for zero pairs stops at, do not end a step. From
// index 2 on, returns the index of the first 0x01 with two zeros in front of it, `size` when
// there is none, or 2 when the data is too short for a step (the byte loop then looks).
__attribute__((target("avx2"))) size_t StartCodeEnds_avx2(const uint8_t* data, size_t size)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi8(1);
    size_t j = 2;
    if (size < 34)
        return j;
    for (; j + 64 <= size; j += 64) {
        // As in SkipPairless_avx2: the scan is the first read of the caller's bytes.
        _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(data) + j + 4096), _MM_HINT_T0);
        const uint8_t* p = data + j;
        const __m256i a = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 2)), zero),
                             _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1)), zero)),
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), one));
        const __m256i b = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 30)), zero),
                             _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 31)), zero)),
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), one));
        if (!_mm256_testz_si256(_mm256_or_si256(a, b), _mm256_or_si256(a, b))) {
            const uint64_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(a)) |
                                  (static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(b))) << 32);
            return j + static_cast<size_t>(__builtin_ctzll(mask));
        }
    }
    // The rest by 32-byte steps, the last one ending at the data's end (positions it shares
    // with the step before hold no hit, so they add none).
    for (;; j += 32) {
        if (j + 32 > size)
            j = size - 32;
        if (const uint32_t mask = StartCodeEndMask_avx2(data + j))
            return j + static_cast<size_t>(__builtin_ctz(mask));
        if (j + 32 >= size)
            return size;
    }
}

// The same search with AVX-512: one 64-byte read per step, its zero and 0x01 bytes as bit
// masks; a start code ends at a 0x01 bit with zero bits one and two places below it, the
// two top zero bits of the step before carried in. Two steps per loop, one branch for both;
// the end by masked reads (bytes past the data are neither read nor taken as a 0x01). From
// index 2 on, the index of the first 0x01 with two zeros in front of it, or `size`.
__attribute__((target("avx512f,avx512bw"))) size_t StartCodeEnds_avx512(const uint8_t* data, size_t size)
{
    const __m512i one = _mm512_set1_epi8(1);
    uint64_t below = 0; // zero mask of the step before (none before the data)
    size_t j = 0;
    for (; j + 128 <= size; j += 128) {
        _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(data) + j + 4096), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(data) + j + 4160), _MM_HINT_T0);
        const __m512i a = _mm512_loadu_si512(data + j);
        const __m512i b = _mm512_loadu_si512(data + j + 64);
        const uint64_t za = _mm512_testn_epi8_mask(a, a);
        const uint64_t zb = _mm512_testn_epi8_mask(b, b);
        const uint64_t ha = _mm512_cmpeq_epi8_mask(a, one) & ((za << 1) | (below >> 63)) & ((za << 2) | (below >> 62));
        const uint64_t hb = _mm512_cmpeq_epi8_mask(b, one) & ((zb << 1) | (za >> 63)) & ((zb << 2) | (za >> 62));
        if (ha | hb)
            return ha ? j + static_cast<size_t>(__builtin_ctzll(ha)) : j + 64 + static_cast<size_t>(__builtin_ctzll(hb));
        below = zb;
    }
    for (; j < size; j += 64) {
        const size_t n = size - j < 64 ? size - j : 64;
        const __mmask64 valid = n == 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1;
        const __m512i a = _mm512_maskz_loadu_epi8(valid, data + j);
        const uint64_t za = _mm512_testn_epi8_mask(a, a);
        const uint64_t ha = _mm512_mask_cmpeq_epi8_mask(valid, a, one) & ((za << 1) | (below >> 63)) &
                            ((za << 2) | (below >> 62));
        if (ha)
            return j + static_cast<size_t>(__builtin_ctzll(ha));
        below = za;
    }
    return size;
}

bool HaveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

// TSFORGE_NO_AVX512 builds the search without its AVX-512 steps, so that the AVX2 steps can be
// tested on a processor that has both.
bool HaveAvx512()
{
#ifdef TSFORGE_NO_AVX512
    return false;
#endif
    static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return have;
}
#endif

// Index of the first i >= from with data[i] == 0 and data[i + 1] == 0, or `size`.
size_t FindZeroPair(const uint8_t* data, size_t size, size_t from)
{
    size_t i = from;
#if defined(__x86_64__)
    if (HaveAvx2())
        i = SkipPairless_avx2(data, size, i);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 33 <= size; i += 32) {
        const __m128i a = _mm_and_si128(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)), zero),
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1)), zero));
        const __m128i b = _mm_and_si128(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16)), zero),
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 17)), zero));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(a)) |
                              (static_cast<unsigned>(_mm_movemask_epi8(b)) << 16);
        if (mask)
            return i + static_cast<size_t>(__builtin_ctz(mask));
    }
#endif
    for (; i + 1 < size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0)
            return i;
    }
    return size;
}

} // namespace

size_t FindStartCode(const uint8_t* data, size_t size, size_t from)
{
    size_t i = from;
    while (i < size) {
        i = FindZeroPair(data, size, i);
        size_t j = i + 2; // past the pair: the rest of the zero run, then its end
        while (j < size && data[j] == 0)
            ++j;
        if (j >= size)
            return size;
        if (data[j] == 1)
            return j - 2;
        i = j + 1;
    }
    return size;
}

size_t FindStartCodeEnd(const uint8_t* data, size_t size)
{
    if (size > 0 && data[0] == 1)
        return 0;
    if (size > 1 && data[1] == 1)
        return 1;
#if defined(__x86_64__)
    if (HaveAvx512())
        return StartCodeEnds_avx512(data, size);
    if (HaveAvx2()) {
        for (size_t j = StartCodeEnds_avx2(data, size); j < size; ++j)
            if (data[j] == 1 && data[j - 1] == 0 && data[j - 2] == 0)
                return j;
        return size;
    }
#endif
    size_t i = 0;
    while (i < size) {
        i = FindZeroPair(data, size, i);
        size_t j = i + 2;
        while (j < size && data[j] == 0)
            ++j;
        if (j >= size)
            return size;
        if (data[j] == 1)
            return j;
        i = j + 1;
    }
    return size;
}

} // namespace tsforge
