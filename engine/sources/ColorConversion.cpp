// Colour conversion routines. The YUV to RGB24 paths work on 64 pixels a vector step
// (AVX-512), then 32 (AVX2) and 16 (SSSE3), chosen at run time by what the processor offers,
// and convert what is left two pixels at a time with the same integer arithmetic, so every
// pixel gets the same value whichever path converts it.
#include "ColorConversion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define VEXA_COLOR_X86 1
#endif

const int16_t g_iYuv2RgbCoeffs[6][6] = {
    {11231, 0, -5718, -2753, 0, 14189}, // BT.601 studio
    {13074, 0, -6660, -3203, 0, 16531}, // BT.601 computer
    {12616, 0, -3760, -1499, 0, 14877}, // BT.709 studio
    {14687, 0, -4366, -1747, 0, 17306}, // BT.709 computer
    {11810, 0, -4576, -1317, 0, 15069}, // BT.2020 studio
    {13752, 0, -5328, -1534, 0, 17546}, // BT.2020 computer
};

const int16_t g_iRgb2YuvCoeffs[6][9] = {
    {4899, 9617, 1868, -2828, -5551, 8379, 8379, -7016, -1363},  // BT.601 studio
    {4207, 8259, 1604, -2428, -4768, 7196, 7196, -6024, -1171},  // BT.601 computer
    {3483, 11718, 1183, -1920, -6459, 8379, 8379, -7610, -768},  // BT.709 studio
    {2992, 10063, 1016, -1648, -5548, 7196, 7196, -6536, -660},  // BT.709 computer
    {4304, 11108, 972, -2340, -6039, 8379, 8379, -7705, -673},   // BT.2020 studio
    {3696, 9540, 834, -2009, -5187, 7196, 7196, -6617, -578},    // BT.2020 computer
};

namespace {

using u8 = unsigned char;

inline u8 clampByte(int v)
{
    return static_cast<u8>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline int absHeight(int height)
{
    return height < 0 ? -height : height;
}

// Rows of a picture whose chroma is shared by row pairs (the second plane of a shared buffer
// starts this many chroma rows behind the first).
inline int chromaRows(int height)
{
    return (absHeight(height) + 1) / 2;
}

// --- YUV to RGB, one pixel at a time ---------------------------------------------------------

struct Terms {
    int r, g, b;
};

// (cU * u + cV * v + 4096) >> 13 for each channel, the pairs being (cV, cU).
inline Terms chromaTerms(const int16_t* c, int U, int V)
{
    const int u = U - 128;
    const int v = V - 128;
    return {(c[1] * u + c[0] * v + 4096) >> 13, (c[3] * u + c[2] * v + 4096) >> 13,
            (c[5] * u + c[4] * v + 4096) >> 13};
}

// Studio keeps Y; computer expands limited-range Y: max(Y - 16, 0) x 1.1640625, rounded.
template <bool Computer>
inline int lumaOf(int Y)
{
    if (!Computer) {
        return Y;
    }
    const int y = Y > 16 ? Y - 16 : 0;
    return (((y * 64 * 2384) >> 16) + 1) >> 1;
}

template <bool Computer>
inline void putPixel(u8* p, int L, const Terms& t)
{
    const u8 r = clampByte(L + t.r);
    const u8 g = clampByte(L + t.g);
    const u8 b = clampByte(L + t.b);
    if (Computer) {
        p[0] = r;
        p[1] = g;
        p[2] = b;
    } else {
        p[0] = b;
        p[1] = g;
        p[2] = r;
    }
}

// Pixel pairs x0, x0 + 2, ... of one 4:2:0 row; chroma sample k of the row at u[k * step].
template <bool Computer>
void rowPairs420(const u8* y, const u8* u, const u8* v, int step, u8* dst, int x0, int width, const int16_t* c)
{
    for (int x = x0; x + 1 < width; x += 2) {
        const int k = (x / 2) * step;
        const Terms t = chromaTerms(c, u[k], v[k]);
        putPixel<Computer>(dst + 3 * x, lumaOf<Computer>(y[x]), t);
        putPixel<Computer>(dst + 3 * x + 3, lumaOf<Computer>(y[x + 1]), t);
    }
}

template <bool Computer>
void rowPairsYuy2(const u8* src, u8* dst, int x0, int width, const int16_t* c)
{
    for (int x = x0; x + 1 < width; x += 2) {
        const u8* p = src + 2 * x;
        const Terms t = chromaTerms(c, p[1], p[3]);
        putPixel<Computer>(dst + 3 * x, lumaOf<Computer>(p[0]), t);
        putPixel<Computer>(dst + 3 * x + 3, lumaOf<Computer>(p[2]), t);
    }
}

// --- YUV to RGB, 16 pixels a step ------------------------------------------------------------
#ifdef VEXA_COLOR_X86

// Byte shuffles that interleave three planes of 16 bytes into 48 bytes of packed pixels.
struct InterleaveMasks {
    alignas(16) int8_t m[3][3][16]; // [output block][plane][byte]
};
constexpr InterleaveMasks makeInterleaveMasks()
{
    InterleaveMasks masks{};
    for (int block = 0; block < 3; ++block) {
        for (int i = 0; i < 16; ++i) {
            const int j = block * 16 + i;
            for (int plane = 0; plane < 3; ++plane) {
                masks.m[block][plane][i] = static_cast<int8_t>(j % 3 == plane ? j / 3 : -128);
            }
        }
    }
    return masks;
}
constexpr InterleaveMasks kInterleave = makeInterleaveMasks();

struct SimdCoeffs {
    __m128i r, g, b; // (cU, cV) pairs for _mm_madd_epi16 over interleaved (u, v)
};

inline SimdCoeffs simdCoeffsOf(const int16_t* c)
{
    auto pair = [](int16_t cV, int16_t cU) {
        return _mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(static_cast<uint16_t>(cV)) << 16) |
                                               static_cast<uint16_t>(cU)));
    };
    return {pair(c[0], c[1]), pair(c[2], c[3]), pair(c[4], c[5])};
}

__attribute__((target("ssse3"))) inline __m128i termsOf(__m128i uvLo, __m128i uvHi, __m128i coeff)
{
    const __m128i round = _mm_set1_epi32(4096);
    const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(uvLo, coeff), round), 13);
    const __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(uvHi, coeff), round), 13);
    return _mm_packs_epi32(lo, hi);
}

template <bool Computer>
__attribute__((target("ssse3"))) inline __m128i lumaOf16(__m128i y)
{
    if (!Computer) {
        return y;
    }
    const __m128i d = _mm_slli_epi16(_mm_subs_epu16(y, _mm_set1_epi16(16)), 6);
    const __m128i scaled = _mm_mulhi_epu16(d, _mm_set1_epi16(2384));
    return _mm_srli_epi16(_mm_add_epi16(scaled, _mm_set1_epi16(1)), 1);
}

// 16 pixels: luma as two vectors of eight 16-bit values, chroma as interleaved (u - 128,
// v - 128) 16-bit pairs of the eight chroma samples (four a vector).
template <bool Computer>
__attribute__((target("ssse3"))) inline void store16(__m128i yLo, __m128i yHi, __m128i uvLo, __m128i uvHi,
                                                     const SimdCoeffs& k, u8* dst)
{
    const __m128i lLo = lumaOf16<Computer>(yLo);
    const __m128i lHi = lumaOf16<Computer>(yHi);
    auto channel = [&](__m128i coeff) {
        const __m128i t = termsOf(uvLo, uvHi, coeff);
        const __m128i tLo = _mm_unpacklo_epi16(t, t);
        const __m128i tHi = _mm_unpackhi_epi16(t, t);
        return _mm_packus_epi16(_mm_adds_epi16(lLo, tLo), _mm_adds_epi16(lHi, tHi));
    };
    const __m128i r = channel(k.r);
    const __m128i g = channel(k.g);
    const __m128i b = channel(k.b);
    const __m128i first = Computer ? r : b;
    const __m128i third = Computer ? b : r;
    for (int block = 0; block < 3; ++block) {
        const __m128i* m = reinterpret_cast<const __m128i*>(kInterleave.m[block]);
        const __m128i out = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(first, _mm_load_si128(m)),
                                                      _mm_shuffle_epi8(g, _mm_load_si128(m + 1))),
                                         _mm_shuffle_epi8(third, _mm_load_si128(m + 2)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16 * block), out);
    }
}

template <bool Computer>
__attribute__((target("ssse3"))) int rowPlanar_ssse3(const u8* y, const u8* u, const u8* v, u8* dst, int width,
                                                     const int16_t* c)
{
    const SimdCoeffs k = simdCoeffsOf(c);
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(128);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i yy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
        const __m128i uu = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2)), zero), bias);
        const __m128i vv = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2)), zero), bias);
        store16<Computer>(_mm_unpacklo_epi8(yy, zero), _mm_unpackhi_epi8(yy, zero), _mm_unpacklo_epi16(uu, vv),
                          _mm_unpackhi_epi16(uu, vv), k, dst + 3 * x);
    }
    return x;
}

template <bool Computer>
__attribute__((target("ssse3"))) int rowNv12_ssse3(const u8* y, const u8* uv, u8* dst, int width, const int16_t* c)
{
    const SimdCoeffs k = simdCoeffsOf(c);
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(128);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i yy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
        const __m128i cc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(uv + x));
        store16<Computer>(_mm_unpacklo_epi8(yy, zero), _mm_unpackhi_epi8(yy, zero),
                          _mm_sub_epi16(_mm_unpacklo_epi8(cc, zero), bias),
                          _mm_sub_epi16(_mm_unpackhi_epi8(cc, zero), bias), k, dst + 3 * x);
    }
    return x;
}

template <bool Computer>
__attribute__((target("ssse3"))) int rowYuy2_ssse3(const u8* src, u8* dst, int width, const int16_t* c)
{
    const SimdCoeffs k = simdCoeffsOf(c);
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i bias = _mm_set1_epi16(128);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * x + 16));
        store16<Computer>(_mm_and_si128(a, lowBytes), _mm_and_si128(b, lowBytes),
                          _mm_sub_epi16(_mm_srli_epi16(a, 8), bias), _mm_sub_epi16(_mm_srli_epi16(b, 8), bias), k,
                          dst + 3 * x);
    }
    return x;
}

bool haveSsse3()
{
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}

// --- 32 pixels a step (AVX2): each 128-bit lane does what one SSSE3 step does, the low lane
// for pixels 0 to 15 and the high lane for pixels 16 to 31.

bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

// VEXA_COLOR_NO_AVX512 builds the routines without their AVX-512 steps, so that the AVX2
// steps can be tested on a processor that has both.
bool haveAvx512()
{
#ifdef VEXA_COLOR_NO_AVX512
    return false;
#endif
    static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vnni");
    return have;
}

#define VEXA_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vnni")))

struct SimdCoeffs256 {
    __m256i r, g, b;
};

__attribute__((target("avx2"))) inline SimdCoeffs256 simdCoeffs256Of(const int16_t* c)
{
    const SimdCoeffs k = simdCoeffsOf(c);
    return {_mm256_broadcastsi128_si256(k.r), _mm256_broadcastsi128_si256(k.g), _mm256_broadcastsi128_si256(k.b)};
}

__attribute__((target("avx2"))) inline __m256i termsOf256(__m256i uvLo, __m256i uvHi, __m256i coeff)
{
    const __m256i round = _mm256_set1_epi32(4096);
    const __m256i lo = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(uvLo, coeff), round), 13);
    const __m256i hi = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(uvHi, coeff), round), 13);
    return _mm256_packs_epi32(lo, hi);
}

template <bool Computer>
__attribute__((target("avx2"))) inline __m256i lumaOf32(__m256i y)
{
    if (!Computer) {
        return y;
    }
    const __m256i d = _mm256_slli_epi16(_mm256_subs_epu16(y, _mm256_set1_epi16(16)), 6);
    const __m256i scaled = _mm256_mulhi_epu16(d, _mm256_set1_epi16(2384));
    return _mm256_srli_epi16(_mm256_add_epi16(scaled, _mm256_set1_epi16(1)), 1);
}

// One colour channel of 32 pixels: luma plus the chroma term, saturated to bytes.
__attribute__((target("avx2"))) inline __m256i channel256(__m256i lLo, __m256i lHi, __m256i uvLo, __m256i uvHi,
                                                          __m256i coeff)
{
    const __m256i t = termsOf256(uvLo, uvHi, coeff);
    const __m256i tLo = _mm256_unpacklo_epi16(t, t);
    const __m256i tHi = _mm256_unpackhi_epi16(t, t);
    return _mm256_packus_epi16(_mm256_adds_epi16(lLo, tLo), _mm256_adds_epi16(lHi, tHi));
}

template <bool Computer>
__attribute__((target("avx2"))) inline void store32(__m256i yLo, __m256i yHi, __m256i uvLo, __m256i uvHi,
                                                    const SimdCoeffs256& k, u8* dst)
{
    const __m256i lLo = lumaOf32<Computer>(yLo);
    const __m256i lHi = lumaOf32<Computer>(yHi);
    const __m256i r = channel256(lLo, lHi, uvLo, uvHi, k.r);
    const __m256i g = channel256(lLo, lHi, uvLo, uvHi, k.g);
    const __m256i b = channel256(lLo, lHi, uvLo, uvHi, k.b);
    const __m256i first = Computer ? r : b;
    const __m256i third = Computer ? b : r;
    __m256i out[3];
    for (int block = 0; block < 3; ++block) {
        const __m128i* m = reinterpret_cast<const __m128i*>(kInterleave.m[block]);
        out[block] = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(first, _mm256_broadcastsi128_si256(_mm_load_si128(m))),
                            _mm256_shuffle_epi8(g, _mm256_broadcastsi128_si256(_mm_load_si128(m + 1)))),
            _mm256_shuffle_epi8(third, _mm256_broadcastsi128_si256(_mm_load_si128(m + 2))));
    }
    // Low lanes hold bytes 0 to 47, high lanes bytes 48 to 95.
    __m256i* d = reinterpret_cast<__m256i*>(dst);
    _mm256_storeu_si256(d, _mm256_permute2x128_si256(out[0], out[1], 0x20));
    _mm256_storeu_si256(d + 1, _mm256_permute2x128_si256(out[2], out[0], 0x30));
    _mm256_storeu_si256(d + 2, _mm256_permute2x128_si256(out[1], out[2], 0x31));
}

template <bool Computer>
__attribute__((target("avx2"))) int rowPlanar_avx2(const u8* y, const u8* u, const u8* v, u8* dst, int width,
                                                   const int16_t* c)
{
    const SimdCoeffs256 k = simdCoeffs256Of(c);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i bias = _mm256_set1_epi16(128);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i yy = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + x));
        const __m256i uu = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x / 2))), bias);
        const __m256i vv = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x / 2))), bias);
        store32<Computer>(_mm256_unpacklo_epi8(yy, zero), _mm256_unpackhi_epi8(yy, zero), _mm256_unpacklo_epi16(uu, vv),
                          _mm256_unpackhi_epi16(uu, vv), k, dst + 3 * x);
    }
    return x;
}

template <bool Computer>
__attribute__((target("avx2"))) int rowNv12_avx2(const u8* y, const u8* uv, u8* dst, int width, const int16_t* c)
{
    const SimdCoeffs256 k = simdCoeffs256Of(c);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i bias = _mm256_set1_epi16(128);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i yy = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + x));
        const __m256i cc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(uv + x));
        store32<Computer>(_mm256_unpacklo_epi8(yy, zero), _mm256_unpackhi_epi8(yy, zero),
                          _mm256_sub_epi16(_mm256_unpacklo_epi8(cc, zero), bias),
                          _mm256_sub_epi16(_mm256_unpackhi_epi8(cc, zero), bias), k, dst + 3 * x);
    }
    return x;
}

template <bool Computer>
__attribute__((target("avx2"))) int rowYuy2_avx2(const u8* src, u8* dst, int width, const int16_t* c)
{
    const SimdCoeffs256 k = simdCoeffs256Of(c);
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i bias = _mm256_set1_epi16(128);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * x));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * x + 32));
        // Low lanes: pixels 0-7 and 8-15; high lanes: 16-23 and 24-31.
        const __m256i a = _mm256_permute2x128_si256(first, second, 0x20);
        const __m256i b = _mm256_permute2x128_si256(first, second, 0x31);
        store32<Computer>(_mm256_and_si256(a, lowBytes), _mm256_and_si256(b, lowBytes),
                          _mm256_sub_epi16(_mm256_srli_epi16(a, 8), bias), _mm256_sub_epi16(_mm256_srli_epi16(b, 8), bias),
                          k, dst + 3 * x);
    }
    return x;
}
// --- 64 pixels a step (AVX-512BW and VBMI): each 128-bit lane does what one SSSE3 step does,
// lane L for pixels 16L to 16L + 15; two byte permutes per 64 output bytes interleave the
// three channels.

struct SimdCoeffs512 {
    __m512i r, g, b;
};

VEXA_AVX512 inline SimdCoeffs512 simdCoeffs512Of(const int16_t* c)
{
    const SimdCoeffs k = simdCoeffsOf(c);
    return {_mm512_set1_epi32(_mm_cvtsi128_si32(k.r)), _mm512_set1_epi32(_mm_cvtsi128_si32(k.g)),
            _mm512_set1_epi32(_mm_cvtsi128_si32(k.b))};
}

template <bool Computer>
VEXA_AVX512 inline __m512i lumaOf64(__m512i y)
{
    if (!Computer) {
        return y;
    }
    const __m512i d = _mm512_slli_epi16(_mm512_subs_epu16(y, _mm512_set1_epi16(16)), 6);
    const __m512i scaled = _mm512_mulhi_epu16(d, _mm512_set1_epi16(2384));
    return _mm512_srli_epi16(_mm512_add_epi16(scaled, _mm512_set1_epi16(1)), 1);
}

VEXA_AVX512 inline __m512i channel512(__m512i lLo, __m512i lHi, __m512i uvLo, __m512i uvHi, __m512i coeff)
{
    const __m512i round = _mm512_set1_epi32(4096);
    // The zero-masking form of the shift (every element kept): the plain one trips GCC 12's
    // uninitialised-value warning inside its own header.
    const __mmask16 all = 0xFFFF;
    const __m512i lo = _mm512_maskz_srai_epi32(all, _mm512_add_epi32(_mm512_madd_epi16(uvLo, coeff), round), 13);
    const __m512i hi = _mm512_maskz_srai_epi32(all, _mm512_add_epi32(_mm512_madd_epi16(uvHi, coeff), round), 13);
    const __m512i t = _mm512_packs_epi32(lo, hi);
    return _mm512_packus_epi16(_mm512_adds_epi16(lLo, _mm512_unpacklo_epi16(t, t)),
                               _mm512_adds_epi16(lHi, _mm512_unpackhi_epi16(t, t)));
}

// Permute indexes of output block j (bytes 64j to 64j + 63 of 64 packed pixels): `two` picks
// the first channel (0..63) or the second (64..127) for a two-source permute, `third` the
// third channel's byte where `thirdMask` is set.
struct PackIndexes {
    alignas(64) uint8_t two[3][64];
    alignas(64) uint8_t third[3][64];
    uint64_t thirdMask[3];
};
constexpr PackIndexes makePackIndexes()
{
    PackIndexes t{};
    for (int block = 0; block < 3; ++block) {
        for (int i = 0; i < 64; ++i) {
            const int o = block * 64 + i;
            const int pixel = o / 3;
            const int channel = o % 3;
            t.two[block][i] = static_cast<uint8_t>(channel == 1 ? 64 + pixel : pixel);
            t.third[block][i] = static_cast<uint8_t>(pixel);
            if (channel == 2) {
                t.thirdMask[block] |= uint64_t(1) << i;
            }
        }
    }
    return t;
}
constexpr PackIndexes kPack = makePackIndexes();

template <bool Computer>
VEXA_AVX512 inline void store64(__m512i yLo, __m512i yHi, __m512i uvLo, __m512i uvHi, const SimdCoeffs512& k,
                                u8* dst)
{
    const __m512i lLo = lumaOf64<Computer>(yLo);
    const __m512i lHi = lumaOf64<Computer>(yHi);
    const __m512i r = channel512(lLo, lHi, uvLo, uvHi, k.r);
    const __m512i g = channel512(lLo, lHi, uvLo, uvHi, k.g);
    const __m512i b = channel512(lLo, lHi, uvLo, uvHi, k.b);
    const __m512i first = Computer ? r : b;
    const __m512i third = Computer ? b : r;
    for (int block = 0; block < 3; ++block) {
        const __m512i two = _mm512_permutex2var_epi8(first, _mm512_load_si512(kPack.two[block]), g);
        _mm512_storeu_si512(dst + 64 * block,
                            _mm512_mask_permutexvar_epi8(two, kPack.thirdMask[block],
                                                         _mm512_load_si512(kPack.third[block]), third));
    }
}

template <bool Computer>
VEXA_AVX512 int rowPlanar_avx512(const u8* y, const u8* u, const u8* v, u8* dst, int width, const int16_t* c)
{
    const SimdCoeffs512 k = simdCoeffs512Of(c);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i bias = _mm512_set1_epi16(128);
    int x = 0;
    for (; x + 64 <= width; x += 64) {
        const __m512i yy = _mm512_loadu_si512(y + x);
        const __m512i uu = _mm512_sub_epi16(_mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + x / 2))), bias);
        const __m512i vv = _mm512_sub_epi16(_mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + x / 2))), bias);
        store64<Computer>(_mm512_unpacklo_epi8(yy, zero), _mm512_unpackhi_epi8(yy, zero), _mm512_unpacklo_epi16(uu, vv),
                          _mm512_unpackhi_epi16(uu, vv), k, dst + 3 * x);
    }
    return x;
}

template <bool Computer>
VEXA_AVX512 int rowNv12_avx512(const u8* y, const u8* uv, u8* dst, int width, const int16_t* c)
{
    const SimdCoeffs512 k = simdCoeffs512Of(c);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i bias = _mm512_set1_epi16(128);
    int x = 0;
    for (; x + 64 <= width; x += 64) {
        const __m512i yy = _mm512_loadu_si512(y + x);
        const __m512i cc = _mm512_loadu_si512(uv + x);
        store64<Computer>(_mm512_unpacklo_epi8(yy, zero), _mm512_unpackhi_epi8(yy, zero),
                          _mm512_sub_epi16(_mm512_unpacklo_epi8(cc, zero), bias),
                          _mm512_sub_epi16(_mm512_unpackhi_epi8(cc, zero), bias), k, dst + 3 * x);
    }
    return x;
}

template <bool Computer>
VEXA_AVX512 int rowYuy2_avx512(const u8* src, u8* dst, int width, const int16_t* c)
{
    const SimdCoeffs512 k = simdCoeffs512Of(c);
    const __m512i lowBytes = _mm512_set1_epi16(0x00FF);
    const __m512i bias = _mm512_set1_epi16(128);
    const __m512i lanesA = _mm512_set_epi64(13, 12, 9, 8, 5, 4, 1, 0);
    const __m512i lanesB = _mm512_set_epi64(15, 14, 11, 10, 7, 6, 3, 2);
    int x = 0;
    for (; x + 64 <= width; x += 64) {
        const __m512i first = _mm512_loadu_si512(src + 2 * x);
        const __m512i second = _mm512_loadu_si512(src + 2 * x + 64);
        // Lane L of a: pixels 16L to 16L + 7; of b: 16L + 8 to 16L + 15.
        const __m512i a = _mm512_permutex2var_epi64(first, lanesA, second);
        const __m512i b = _mm512_permutex2var_epi64(first, lanesB, second);
        store64<Computer>(_mm512_and_si512(a, lowBytes), _mm512_and_si512(b, lowBytes),
                          _mm512_sub_epi16(_mm512_srli_epi16(a, 8), bias), _mm512_sub_epi16(_mm512_srli_epi16(b, 8), bias),
                          k, dst + 3 * x);
    }
    return x;
}
#endif

template <bool Computer>
void rowPlanar(const u8* y, const u8* u, const u8* v, u8* dst, int width, const int16_t* c)
{
    int x = 0;
#ifdef VEXA_COLOR_X86
    if (haveAvx512()) {
        x = rowPlanar_avx512<Computer>(y, u, v, dst, width, c);
    }
    if (haveAvx2()) {
        x += rowPlanar_avx2<Computer>(y + x, u + x / 2, v + x / 2, dst + 3 * x, width - x, c);
    }
    if (haveSsse3()) {
        x += rowPlanar_ssse3<Computer>(y + x, u + x / 2, v + x / 2, dst + 3 * x, width - x, c);
    }
#endif
    rowPairs420<Computer>(y, u, v, 1, dst, x, width, c);
}

template <bool Computer>
void rowNv12(const u8* y, const u8* uv, u8* dst, int width, const int16_t* c)
{
    int x = 0;
#ifdef VEXA_COLOR_X86
    if (haveAvx512()) {
        x = rowNv12_avx512<Computer>(y, uv, dst, width, c);
    }
    if (haveAvx2()) {
        x += rowNv12_avx2<Computer>(y + x, uv + x, dst + 3 * x, width - x, c);
    }
    if (haveSsse3()) {
        x += rowNv12_ssse3<Computer>(y + x, uv + x, dst + 3 * x, width - x, c);
    }
#endif
    rowPairs420<Computer>(y, uv, uv + 1, 2, dst, x, width, c);
}

template <bool Computer>
void rowYuy2(const u8* src, u8* dst, int width, const int16_t* c)
{
    int x = 0;
#ifdef VEXA_COLOR_X86
    if (haveAvx512()) {
        x = rowYuy2_avx512<Computer>(src, dst, width, c);
    }
    if (haveAvx2()) {
        x += rowYuy2_avx2<Computer>(src + 2 * x, dst + 3 * x, width - x, c);
    }
    if (haveSsse3()) {
        x += rowYuy2_ssse3<Computer>(src + 2 * x, dst + 3 * x, width - x, c);
    }
#endif
    rowPairsYuy2<Computer>(src, dst, x, width, c);
}

// 4:2:0 to RGB24 over the even rows; chroma planes U and V (NV12: interleaved, v unused).
template <bool Computer, bool Interleaved>
void convert420(const u8* srcY, const u8* srcU, const u8* srcV, u8* dst, int width, int height, int yStride,
                int uStride, int vStride, int dstStride, const int16_t* c)
{
    const int rows = absHeight(height) & ~1;
    if (rows < 2 || width < 2) {
        return;
    }
    for (int row = 0; row < rows; ++row) {
        u8* out = dst + static_cast<ptrdiff_t>(height > 0 ? rows - 1 - row : row) * dstStride;
        const u8* y = srcY + static_cast<ptrdiff_t>(row) * yStride;
        const u8* u = srcU + static_cast<ptrdiff_t>(row / 2) * uStride;
        if (Interleaved) {
            rowNv12<Computer>(y, u, out, width, c);
        } else {
            rowPlanar<Computer>(y, u, srcV + static_cast<ptrdiff_t>(row / 2) * vStride, out, width, c);
        }
    }
}

template <bool Computer>
void convertYuy2(const u8* src, u8* dst, int width, int height, int srcStride, int dstStride, const int16_t* c)
{
    const int rows = absHeight(height);
    for (int row = 0; row < rows; ++row) {
        u8* out = dst + static_cast<ptrdiff_t>(height > 0 ? rows - 1 - row : row) * dstStride;
        rowYuy2<Computer>(src + static_cast<ptrdiff_t>(row) * srcStride, out, width, c);
    }
}

// --- RGB to YUV ------------------------------------------------------------------------------

struct Yuv {
    int y, u, v;
};

template <bool Computer>
inline Yuv yuvOf(const u8* bgr, const int16_t* c)
{
    const int B = bgr[0];
    const int G = bgr[1];
    const int R = bgr[2];
    return {clampByte(((c[0] * R + c[1] * G + c[2] * B) >> 14) + (Computer ? 16 : 0)),
            clampByte(((c[3] * R + c[4] * G + c[5] * B) >> 14) + 128),
            clampByte(((c[6] * R + c[7] * G + c[8] * B) >> 14) + 128)};
}

inline int meanUp(int a, int b)
{
    return (a + b + 1) >> 1;
}

// RGB24 row of picture row `row` out of `rows`.
inline const u8* rgbRow(const u8* src, int row, int rows, int height, int stride)
{
    return src + static_cast<ptrdiff_t>(height > 0 ? rows - 1 - row : row) * stride;
}

// --- RGB to YUV, 16 pixels a step (AVX2) ------------------------------------------------------
// Each step spreads the B, G, R bytes of 16 pixels into 16-bit (B, G) and (R, 128) pairs and
// forms the same 32-bit sums as yuvOf with _mm256_madd_epi16: cB * B + cG * G, and
// cR * R + 128 * bias (the offset added before the shift, as a multiple of 16384), so every
// byte equals what the one-pixel arithmetic gives.
#ifdef VEXA_COLOR_X86

// pshufb masks: per 128-bit lane, four pixels starting at byte `offset` of the lane's load.
struct SpreadMasks {
    alignas(32) int8_t bg[2][32]; // [lane offsets 0/0 or 0/4][byte]: B, 0, G, 0 per pixel
    alignas(32) int8_t r[2][32];  // R, 0, 0, 0 per pixel
};
constexpr SpreadMasks makeSpreadMasks()
{
    SpreadMasks masks{};
    for (int variant = 0; variant < 2; ++variant) {
        for (int lane = 0; lane < 2; ++lane) {
            const int offset = variant == 1 && lane == 1 ? 4 : 0;
            for (int i = 0; i < 4; ++i) {
                int8_t* bg = masks.bg[variant] + 16 * lane + 4 * i;
                int8_t* r = masks.r[variant] + 16 * lane + 4 * i;
                bg[0] = static_cast<int8_t>(offset + 3 * i);
                bg[1] = -128;
                bg[2] = static_cast<int8_t>(offset + 3 * i + 1);
                bg[3] = -128;
                r[0] = static_cast<int8_t>(offset + 3 * i + 2);
                r[1] = r[2] = r[3] = -128;
            }
        }
    }
    return masks;
}
constexpr SpreadMasks kSpread = makeSpreadMasks();

struct RgbCoeffs256 {
    __m256i bg[3];  // (cB, cG) pairs for Y, U, V
    __m256i r[3];   // (cR, bias * 16384 / 128) pairs
    bool clamp[3]; // whether some R, G, B gives the channel a value outside 0..255
};

inline int pairOf(int low, int high)
{
    return static_cast<int>((static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16) | static_cast<uint16_t>(low));
}

template <bool Computer>
__attribute__((target("avx2"))) inline RgbCoeffs256 rgbCoeffs256Of(const int16_t* c)
{
    RgbCoeffs256 k;
    for (int ch = 0; ch < 3; ++ch) {
        const int16_t* t = c + 3 * ch; // R, G, B
        const int bias = ch == 0 ? (Computer ? 16 : 0) : 128;
        k.bg[ch] = _mm256_set1_epi32(pairOf(t[2], t[1]));
        k.r[ch] = _mm256_set1_epi32(pairOf(t[0], bias * 128));
        int lowest = 0;
        int highest = 0;
        for (int i = 0; i < 3; ++i) {
            (t[i] < 0 ? lowest : highest) += 255 * t[i];
        }
        k.clamp[ch] = (lowest >> 14) + bias < 0 || (highest >> 14) + bias > 255;
    }
    return k;
}

// Y, U and V of 16 pixels, each clamped to 0..255 (where the coefficients can leave that
// range), as sixteen 16-bit values in pixel order.
template <bool Computer>
__attribute__((target("avx2"))) inline void yuvOf16(const u8* bgr, const RgbCoeffs256& k, __m256i out[3])
{
    // Pixels 0-3 and 8-11 in `lo`, 4-7 and 12-15 in `hi`: packs_epi32(lo, hi) then gives
    // pixel order. Every load stays inside the 48 bytes (pixels 12-15 start 4 bytes into the
    // last 16).
    const __m256i lo = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 24)), 1);
    const __m256i hi = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 12))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 32)), 1);
    const __m256i one28 = _mm256_set1_epi32(128 << 16);
    const __m256i bgLo = _mm256_shuffle_epi8(lo, _mm256_load_si256(reinterpret_cast<const __m256i*>(kSpread.bg[0])));
    const __m256i bgHi = _mm256_shuffle_epi8(hi, _mm256_load_si256(reinterpret_cast<const __m256i*>(kSpread.bg[1])));
    const __m256i rLo = _mm256_or_si256(
        _mm256_shuffle_epi8(lo, _mm256_load_si256(reinterpret_cast<const __m256i*>(kSpread.r[0]))), one28);
    const __m256i rHi = _mm256_or_si256(
        _mm256_shuffle_epi8(hi, _mm256_load_si256(reinterpret_cast<const __m256i*>(kSpread.r[1]))), one28);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi16(255);
    for (int ch = 0; ch < 3; ++ch) {
        const __m256i sLo =
            _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(bgLo, k.bg[ch]), _mm256_madd_epi16(rLo, k.r[ch])), 14);
        const __m256i sHi =
            _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(bgHi, k.bg[ch]), _mm256_madd_epi16(rHi, k.r[ch])), 14);
        out[ch] = _mm256_packs_epi32(sLo, sHi);
        if (k.clamp[ch]) {
            out[ch] = _mm256_min_epi16(_mm256_max_epi16(out[ch], zero), top);
        }
    }
}

// Rounded-up means of the pixel pairs (2k, 2k + 1): eight values, one per 32-bit element.
__attribute__((target("avx2"))) inline __m256i pairMeans(__m256i v)
{
    const __m256i sum = _mm256_madd_epi16(v, _mm256_set1_epi16(1));
    return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(1)), 1);
}

// The 16 bytes of sixteen 16-bit values below 256.
__attribute__((target("avx2"))) inline __m128i bytesOf16(__m256i v)
{
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08));
}

template <bool Computer>
__attribute__((target("avx2"))) int rowRgbToYuy2_avx2(const u8* in, u8* out, int width, const int16_t* c)
{
    const RgbCoeffs256 k = rgbCoeffs256Of<Computer>(c);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m256i yuv[3];
        yuvOf16<Computer>(in + 3 * x, k, yuv);
        // Per 32-bit element: Y(2k), U(k), Y(2k + 1), V(k).
        const __m256i chroma = _mm256_or_si256(_mm256_slli_epi32(pairMeans(yuv[1]), 8),
                                               _mm256_slli_epi32(pairMeans(yuv[2]), 24));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * x), _mm256_or_si256(yuv[0], chroma));
    }
    return x;
}

// Two rows of 4:2:0: luma of both, chroma of each 2x2 block to u[k * step] and v[k * step].
template <bool Computer>
__attribute__((target("avx2"))) int rowsRgbTo420_avx2(const u8* in0, const u8* in1, u8* y0, u8* y1, u8* u, u8* v,
                                                       int step, int width, const int16_t* c)
{
    if (step == 2 ? v != u + 1 : step != 1) {
        return 0;
    }
    const RgbCoeffs256 k = rgbCoeffs256Of<Computer>(c);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m256i a[3], b[3];
        yuvOf16<Computer>(in0 + 3 * x, k, a);
        yuvOf16<Computer>(in1 + 3 * x, k, b);
        // Both luma rows at once: a 0-7, a 8-15, b 0-7, b 8-15 after the permute.
        const __m256i luma = _mm256_permute4x64_epi64(_mm256_packus_epi16(a[0], b[0]), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y0 + x), _mm256_castsi256_si128(luma));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y1 + x), _mm256_extracti128_si256(luma, 1));
        const __m256i mu = _mm256_avg_epu16(pairMeans(a[1]), pairMeans(b[1]));
        const __m256i mv = _mm256_avg_epu16(pairMeans(a[2]), pairMeans(b[2]));
        if (step == 2) {
            const __m256i uv = _mm256_or_si256(mu, _mm256_slli_epi32(mv, 8));
            const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(uv, uv), 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x), _mm256_castsi256_si128(words));
        } else {
            const __m256i both = _mm256_packus_epi32(mu, mv); // lane 0: u0-3 v0-3, lane 1: u4-7 v4-7
            const __m128i bytes = bytesOf16(_mm256_permute4x64_epi64(both, 0xD8)); // u0-7 v0-7
            _mm_storel_epi64(reinterpret_cast<__m128i*>(u + x / 2), bytes);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(v + x / 2), _mm_srli_si128(bytes, 8));
        }
    }
    return x;
}

// --- RGB to YUV, 16 pixels a step (AVX-512) ---------------------------------------------------
// The same sums as yuvOf16, with fewer steps: one byte permute spreads the 48 bytes of 16
// pixels into (B, G) and (R, 0) pairs, and each channel is two fused multiply-adds into an
// accumulator that starts at the channel's offset (bias x 16384), then the shift by 14. The
// chroma means work on the 32-bit values: a pair's sum lands in the even element.


struct RgbCoeffs512 {
    __m512i bg[3];   // (cB, cG) pairs for Y, U, V
    __m512i r[3];    // (cR, 0) pairs
    __m512i bias[3]; // the channel's offset x 16384
    bool clamp[3];
};

template <bool Computer>
VEXA_AVX512 inline RgbCoeffs512 rgbCoeffs512Of(const int16_t* c)
{
    RgbCoeffs512 k;
    for (int ch = 0; ch < 3; ++ch) {
        const int16_t* t = c + 3 * ch; // R, G, B
        const int bias = ch == 0 ? (Computer ? 16 : 0) : 128;
        k.bg[ch] = _mm512_set1_epi32(pairOf(t[2], t[1]));
        k.r[ch] = _mm512_set1_epi32(pairOf(t[0], 0));
        k.bias[ch] = _mm512_set1_epi32(bias << 14);
        int lowest = 0;
        int highest = 0;
        for (int i = 0; i < 3; ++i) {
            (t[i] < 0 ? lowest : highest) += 255 * t[i];
        }
        k.clamp[ch] = (lowest >> 14) + bias < 0 || (highest >> 14) + bias > 255;
    }
    return k;
}

// Byte indexes of the permutes: element i takes B, G of pixel i (bytes 4i, 4i + 2) and R.
struct PermuteIndexes {
    alignas(64) uint8_t bg[64];
    alignas(64) uint8_t r[64];
};
constexpr PermuteIndexes makePermuteIndexes()
{
    PermuteIndexes p{};
    for (int i = 0; i < 16; ++i) {
        p.bg[4 * i] = static_cast<uint8_t>(3 * i);
        p.bg[4 * i + 2] = static_cast<uint8_t>(3 * i + 1);
        p.r[4 * i] = static_cast<uint8_t>(3 * i + 2);
    }
    return p;
}
constexpr PermuteIndexes kPermute = makePermuteIndexes();

// Y, U and V of 16 pixels as sixteen 32-bit values each, clamped where the coefficients ask.
// `px` holds the pixels' 48 bytes in its low bytes.
VEXA_AVX512 inline void yuvOf16x512(__m512i px, const RgbCoeffs512& k, __m512i out[3])
{
    const __m512i bg = _mm512_maskz_permutexvar_epi8(0x5555555555555555ull,
                                                     _mm512_load_si512(kPermute.bg), px);
    const __m512i r = _mm512_maskz_permutexvar_epi8(0x1111111111111111ull, _mm512_load_si512(kPermute.r), px);
#pragma GCC unroll 3
    for (int ch = 0; ch < 3; ++ch) {
        const __m512i sum = _mm512_dpwssd_epi32(_mm512_dpwssd_epi32(k.bias[ch], bg, k.bg[ch]), r, k.r[ch]);
        out[ch] = _mm512_srai_epi32(sum, 14);
        if (k.clamp[ch]) {
            out[ch] = _mm512_min_epi32(_mm512_max_epi32(out[ch], _mm512_setzero_si512()), _mm512_set1_epi32(255));
        }
    }
}

// The 48 bytes of 16 pixels at x of a row `width` pixels wide: a plain 64-byte load while it
// stays inside the row, a masked one (nothing read beyond the 48) at its end.
VEXA_AVX512 inline __m512i load16x512(const u8* row, int x, int width)
{
    const u8* p = row + 3 * x;
    return x + 22 <= width ? _mm512_loadu_si512(p) : _mm512_maskz_loadu_epi8(0x0000FFFFFFFFFFFFull, p);
}

template <bool Computer>
VEXA_AVX512 int rowRgbToYuy2_avx512(const u8* in, u8* out, int width, const int16_t* c)
{
    const RgbCoeffs512 k = rgbCoeffs512Of<Computer>(c);
    const __m512i one = _mm512_set1_epi32(1);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m512i yuv[3];
        yuvOf16x512(load16x512(in, x, width), k, yuv);
        // U's pair sums in the even elements, V's in the odd ones: Y(2k) U(k), Y(2k + 1) V(k).
        const __m512i su = _mm512_add_epi32(yuv[1], _mm512_srli_epi64(yuv[1], 32));
        const __m512i sv = _mm512_add_epi32(yuv[2], _mm512_slli_epi64(yuv[2], 32));
        const __m512i chroma =
            _mm512_srli_epi32(_mm512_add_epi32(_mm512_mask_blend_epi32(0xAAAA, su, sv), one), 1);
        const __m512i words = _mm512_or_si512(yuv[0], _mm512_slli_epi32(chroma, 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * x), _mm512_cvtepi32_epi16(words));
    }
    return x;
}

// Byte indexes of the permute that gathers one step's output of two rows from the 16-bit packs
// of rowsRgbTo420_avx512 (`luma`: per 128-bit lane the row 0 values of four pixels, then row
// 1's; `chroma`, second source: per lane the block means U(2l), U(2l + 1), V(2l), V(2l + 1) in
// words 0, 2, 4, 6): row 0's 16 luma bytes, row 1's, then U0..U7 V0..V7 (planes) or
// U0 V0 U1 V1 ... (interleaved).
struct GatherIndexes {
    alignas(64) uint8_t planes[64];
    alignas(64) uint8_t pairs[64];
};
constexpr GatherIndexes makeGatherIndexes()
{
    GatherIndexes g{};
    for (int p = 0; p < 16; ++p) {
        g.planes[p] = g.pairs[p] = static_cast<uint8_t>(16 * (p / 4) + 2 * (p % 4));
        g.planes[16 + p] = g.pairs[16 + p] = static_cast<uint8_t>(16 * (p / 4) + 8 + 2 * (p % 4));
    }
    for (int b = 0; b < 8; ++b) {
        const int u = 64 + 16 * (b / 2) + 4 * (b % 2);
        g.planes[32 + b] = g.pairs[32 + 2 * b] = static_cast<uint8_t>(u);
        g.planes[40 + b] = g.pairs[33 + 2 * b] = static_cast<uint8_t>(u + 8);
    }
    return g;
}
constexpr GatherIndexes kGather = makeGatherIndexes();

// Per 16 pixels of both rows, the 32-bit results are packed to 16 bits (values below 256), the
// chroma means taken on the 16-bit values (rounded-up means of the pixel pairs, then of the two
// rows, as yuvOf's callers do) and one byte permute gathers luma and chroma for the stores.
// With `ahead` (a picture larger than the caches), both rows are read ahead by hand: the
// processor's own prefetch, following the two input and four output streams, fell behind at
// 4K and the loop waited for memory. A picture that fits in the caches goes without: there the
// requests only took load slots (4% more time at 1920x1080).
template <bool Computer, bool Ahead>
VEXA_AVX512 int rowsRgbTo420_avx512(const u8* in0, const u8* in1, u8* y0, u8* y1, u8* u, u8* v, int step, int width,
                                    const int16_t* c)
{
    if (step == 2 ? v != u + 1 : step != 1) {
        return 0;
    }
    const RgbCoeffs512 k = rgbCoeffs512Of<Computer>(c);
    const __m512i gather = _mm512_load_si512(step == 2 ? kGather.pairs : kGather.planes);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m512i a[3], b[3];
        if (Ahead) {
            _mm_prefetch(reinterpret_cast<const char*>(in0 + 3 * x + 1024), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(in1 + 3 * x + 1024), _MM_HINT_T0);
        }
        yuvOf16x512(load16x512(in0, x, width), k, a);
        yuvOf16x512(load16x512(in1, x, width), k, b);
        const __m512i luma = _mm512_packus_epi32(a[0], b[0]);
        // Per lane: U of four pixels, then V of the same four, for each row.
        const __m512i ca = _mm512_packus_epi32(a[1], a[2]);
        const __m512i cb = _mm512_packus_epi32(b[1], b[2]);
        // Even words: the rounded-up mean of the pair (2k, 2k + 1), then of the two rows. (The
        // byte shift moves each odd word onto the even one below it on the shuffle port; the
        // multiply-adds and bit shifts already fill the other.)
        const __m512i chroma = _mm512_avg_epu16(_mm512_avg_epu16(ca, _mm512_bsrli_epi128(ca, 2)),
                                                _mm512_avg_epu16(cb, _mm512_bsrli_epi128(cb, 2)));
        const __m512i out = _mm512_permutex2var_epi8(luma, gather, chroma);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y0 + x), _mm512_castsi512_si128(out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y1 + x), _mm512_extracti32x4_epi32(out, 1));
        const __m128i uv = _mm512_extracti32x4_epi32(out, 2);
        if (step == 2) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x), uv);
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(u + x / 2), uv);
            _mm_storeh_pd(reinterpret_cast<double*>(v + x / 2), _mm_castsi128_pd(uv));
        }
    }
    return x;
}
#endif

template <bool Computer>
void rgbToYuy2(const u8* src, u8* dst, int width, int height, int srcStride, int dstStride, const int16_t* c)
{
    const int rows = absHeight(height) & ~1;
    for (int row = 0; row < rows; ++row) {
        const u8* in = rgbRow(src, row, rows, height, srcStride);
        u8* out = dst + static_cast<ptrdiff_t>(row) * dstStride;
        int x = 0;
#ifdef VEXA_COLOR_X86
        if (haveAvx512()) {
            x = rowRgbToYuy2_avx512<Computer>(in, out, width, c);
        } else if (haveAvx2()) {
            x = rowRgbToYuy2_avx2<Computer>(in, out, width, c);
        }
#endif
        for (; x + 1 < width; x += 2) {
            const Yuv a = yuvOf<Computer>(in + 3 * x, c);
            const Yuv b = yuvOf<Computer>(in + 3 * x + 3, c);
            u8* p = out + 2 * x;
            p[0] = static_cast<u8>(a.y);
            p[1] = static_cast<u8>(meanUp(a.u, b.u));
            p[2] = static_cast<u8>(b.y);
            p[3] = static_cast<u8>(meanUp(a.v, b.v));
        }
    }
}

// RGB24 input above this size is read ahead by hand (above 1920x1080, 6.2 MB; 3840x2160 is 24.9 MB).
constexpr size_t kReadAhead = size_t{8} << 20;

// RGB24 to 4:2:0: luma of every pixel, chroma of each 2x2 block (row means, then their mean).
// The chroma samples go to u[k * step] and v[k * step] of the block's chroma row.
template <bool Computer>
void rgbTo420(const u8* src, u8* dstY, u8* dstU, u8* dstV, int step, int width, int height, int srcStride,
              int yStride, int uStride, int vStride, const int16_t* c)
{
    const int rows = absHeight(height) & ~1;
    const bool ahead = static_cast<size_t>(rows) * static_cast<size_t>(width) * 3 >= kReadAhead;
    for (int row = 0; row < rows; row += 2) {
        const u8* in0 = rgbRow(src, row, rows, height, srcStride);
        const u8* in1 = rgbRow(src, row + 1, rows, height, srcStride);
        u8* y0 = dstY + static_cast<ptrdiff_t>(row) * yStride;
        u8* y1 = y0 + yStride;
        u8* u = dstU + static_cast<ptrdiff_t>(row / 2) * uStride;
        u8* v = dstV + static_cast<ptrdiff_t>(row / 2) * vStride;
        int x = 0;
#ifdef VEXA_COLOR_X86
        if (haveAvx512()) {
            x = ahead ? rowsRgbTo420_avx512<Computer, true>(in0, in1, y0, y1, u, v, step, width, c)
                      : rowsRgbTo420_avx512<Computer, false>(in0, in1, y0, y1, u, v, step, width, c);
        } else if (haveAvx2()) {
            x = rowsRgbTo420_avx2<Computer>(in0, in1, y0, y1, u, v, step, width, c);
        }
#endif
        for (; x + 1 < width; x += 2) {
            const Yuv a = yuvOf<Computer>(in0 + 3 * x, c);
            const Yuv b = yuvOf<Computer>(in0 + 3 * x + 3, c);
            const Yuv d = yuvOf<Computer>(in1 + 3 * x, c);
            const Yuv e = yuvOf<Computer>(in1 + 3 * x + 3, c);
            y0[x] = static_cast<u8>(a.y);
            y0[x + 1] = static_cast<u8>(b.y);
            y1[x] = static_cast<u8>(d.y);
            y1[x + 1] = static_cast<u8>(e.y);
            const int k = (x / 2) * step;
            u[k] = static_cast<u8>(meanUp(meanUp(a.u, b.u), meanUp(d.u, e.u)));
            v[k] = static_cast<u8>(meanUp(meanUp(a.v, b.v), meanUp(d.v, e.v)));
        }
    }
}

// --- Repacking ---------------------------------------------------------------------------------

// Vector steps of the repacking (SSE2, part of every x86-64 processor), preceded by 32-byte
// AVX2 steps where the processor has them. Each returns how many samples or columns it
// converted; the callers finish the rest one at a time.

#ifdef VEXA_COLOR_X86
// Planar U and V rows to one interleaved row (dv == du + 1), 32 samples a step. unpack works
// within 128-bit lanes; the permutes put the four 16-byte pieces back in order.
__attribute__((target("avx2"))) int interleaveChroma_avx2(const u8* su, const u8* sv, u8* du, int count)
{
    int k = 0;
    for (; k + 32 <= count; k += 32) {
        const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(su + k));
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sv + k));
        const __m256i lo = _mm256_unpacklo_epi8(u, v);
        const __m256i hi = _mm256_unpackhi_epi8(u, v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(du + 2 * k), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(du + 2 * k + 32), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    return k;
}

// One interleaved row to planar U and V rows, 32 samples a step.
__attribute__((target("avx2"))) int splitChroma_avx2(const u8* suv, u8* du, u8* dv, int count)
{
    const __m256i low = _mm256_set1_epi16(0x00FF);
    int k = 0;
    for (; k + 32 <= count; k += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(suv + 2 * k));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(suv + 2 * k + 32));
        const __m256i u = _mm256_packus_epi16(_mm256_and_si256(a, low), _mm256_and_si256(b, low));
        const __m256i v = _mm256_packus_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(du + k), _mm256_permute4x64_epi64(u, 0xD8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dv + k), _mm256_permute4x64_epi64(v, 0xD8));
    }
    return k;
}

// One YUY2 row from a luma row and its chroma row, 32 pixels a step.
__attribute__((target("avx2"))) int packYuy2Row_avx2(const u8* y, const u8* u, const u8* v, int step, u8* out,
                                                     int width)
{
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i yy = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + x));
        __m256i uv;
        if (step == 2) {
            uv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + x));
        } else {
            const __m128i uu = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x / 2));
            const __m128i vv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x / 2));
            uv = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi8(uu, vv)), _mm_unpackhi_epi8(uu, vv),
                                         1);
        }
        const __m256i lo = _mm256_unpacklo_epi8(yy, uv);
        const __m256i hi = _mm256_unpackhi_epi8(yy, uv);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * x), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * x + 32), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    return x;
}

// Stores 16 chroma pairs (U0 V0 U1 V1 ...) at pixel x: interleaved (step 2) or split into the
// U and V planes.
__attribute__((target("avx2"))) inline void storeChroma_avx2(__m256i uv, u8* u, u8* v, int x, int step)
{
    if (step == 2) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(u + x), uv);
        return;
    }
    const __m256i low = _mm256_set1_epi16(0x00FF);
    const __m256i uu = _mm256_packus_epi16(_mm256_and_si256(uv, low), _mm256_and_si256(uv, low));
    const __m256i vv = _mm256_packus_epi16(_mm256_srli_epi16(uv, 8), _mm256_srli_epi16(uv, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2), _mm256_castsi256_si128(_mm256_permute4x64_epi64(uu, 0x08)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2), _mm256_castsi256_si128(_mm256_permute4x64_epi64(vv, 0x08)));
}

// Two YUY2 rows to luma rows and one chroma row (mean of the two), 32 pixels a step.
__attribute__((target("avx2"))) int unpackYuy2Rows_avx2(const u8* s0, const u8* s1, bool pair, u8* y0, u8* y1, u8* u,
                                                        u8* v, int step, int width)
{
    const __m256i low = _mm256_set1_epi16(0x00FF);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s0 + 2 * x));
        const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s0 + 2 * x + 32));
        const __m256i q0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s1 + 2 * x));
        const __m256i q1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s1 + 2 * x + 32));
        // packus works within lanes: 0xD8 puts the 8-byte pieces back in pixel order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y0 + x),
                            _mm256_permute4x64_epi64(
                                _mm256_packus_epi16(_mm256_and_si256(p0, low), _mm256_and_si256(p1, low)), 0xD8));
        if (pair) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(y1 + x),
                                _mm256_permute4x64_epi64(
                                    _mm256_packus_epi16(_mm256_and_si256(q0, low), _mm256_and_si256(q1, low)), 0xD8));
        }
        // U0 V0 U1 V1 ... of the 16 pixel pairs, each the mean of the two rows.
        const __m256i uv = _mm256_permute4x64_epi64(
            _mm256_packus_epi16(_mm256_srli_epi16(_mm256_avg_epu8(p0, q0), 8),
                                _mm256_srli_epi16(_mm256_avg_epu8(p1, q1), 8)),
            0xD8);
        storeChroma_avx2(uv, u, v, x, step);
    }
    return x;
}
// The luma of one YUY2 row, 32 pixels a step.
__attribute__((target("avx2"))) int yuy2Luma_avx2(const u8* s, u8* y, int width)
{
    const __m256i low = _mm256_set1_epi16(0x00FF);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 2 * x));
        const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 2 * x + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + x),
                            _mm256_permute4x64_epi64(
                                _mm256_packus_epi16(_mm256_and_si256(p0, low), _mm256_and_si256(p1, low)), 0xD8));
    }
    return x;
}

// The chroma of two YUY2 rows (the rounded-up mean), 32 pixels a step.
__attribute__((target("avx2"))) int yuy2Chroma_avx2(const u8* s0, const u8* s1, u8* u, u8* v, int step, int width)
{
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i m0 = _mm256_avg_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s0 + 2 * x)),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s1 + 2 * x)));
        const __m256i m1 = _mm256_avg_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s0 + 2 * x + 32)),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s1 + 2 * x + 32)));
        // U0 V0 U1 V1 ... of the 16 pixel pairs.
        const __m256i uv = _mm256_permute4x64_epi64(
            _mm256_packus_epi16(_mm256_srli_epi16(m0, 8), _mm256_srli_epi16(m1, 8)), 0xD8);
        storeChroma_avx2(uv, u, v, x, step);
    }
    return x;
}

// The same moves 64 samples a step on AVX-512 (BW and VBMI): one two-source byte permute
// gathers or spreads the samples, so no lane fix-up follows.
struct RepackIndexes {
    alignas(64) uint8_t even[64];     // bytes 0, 2, ..., 126 of two vectors
    alignas(64) uint8_t odd[64];      // bytes 1, 3, ..., 127
    alignas(64) uint8_t zipLow[64];   // a0 b0 a1 b1 ... a31 b31
    alignas(64) uint8_t zipHigh[64];  // a32 b32 ... a63 b63
    alignas(64) uint8_t quarters[64]; // bytes 1, 5, ..., 125, then 3, 7, ..., 127
};
constexpr RepackIndexes makeRepackIndexes()
{
    RepackIndexes t{};
    for (int i = 0; i < 64; ++i) {
        t.even[i] = static_cast<uint8_t>(2 * i);
        t.odd[i] = static_cast<uint8_t>(2 * i + 1);
        t.zipLow[i] = static_cast<uint8_t>((i % 2 ? 64 : 0) + i / 2);
        t.zipHigh[i] = static_cast<uint8_t>((i % 2 ? 64 : 0) + 32 + i / 2);
        t.quarters[i] = static_cast<uint8_t>(i < 32 ? 4 * i + 1 : 4 * (i - 32) + 3);
    }
    return t;
}
constexpr RepackIndexes kRepack = makeRepackIndexes();

VEXA_AVX512 inline __m512i repackIndex(const uint8_t* t)
{
    return _mm512_load_si512(t);
}

// Bytes from `p` to the next 64-byte boundary (0 when `p` is on one).
inline int toLine(const void* p)
{
    return static_cast<int>((64 - (reinterpret_cast<uintptr_t>(p) & 63)) & 63);
}

// The first `bytes` bytes (fewer than 64) of `v` to `p`.
VEXA_AVX512 inline void storeHead(u8* p, __m512i v, int bytes)
{
    _mm512_mask_storeu_epi8(p, (__mmask64{1} << bytes) - 1, v);
}

// The chroma moves start their 64-byte stores at the output's first 64-byte boundary (the
// samples before it through a masked store) where that falls on a sample: stores split over
// two cache lines took a tenth more time at 1920x1080 with the output off 64-byte boundaries.
VEXA_AVX512 int interleaveChroma_avx512(const u8* su, const u8* sv, u8* du, int count)
{
    const __m512i low = repackIndex(kRepack.zipLow);
    const __m512i high = repackIndex(kRepack.zipHigh);
    int k = 0;
    const int head = toLine(du);
    if (head > 0 && head % 2 == 0 && count >= head / 2 + 64) {
        const __m512i u = _mm512_loadu_si512(su);
        const __m512i v = _mm512_loadu_si512(sv);
        storeHead(du, _mm512_permutex2var_epi8(u, low, v), head);
        k = head / 2;
    }
    for (; k + 64 <= count; k += 64) {
        const __m512i u = _mm512_loadu_si512(su + k);
        const __m512i v = _mm512_loadu_si512(sv + k);
        _mm512_storeu_si512(du + 2 * k, _mm512_permutex2var_epi8(u, low, v));
        _mm512_storeu_si512(du + 2 * k + 64, _mm512_permutex2var_epi8(u, high, v));
    }
    return k;
}

VEXA_AVX512 int splitChroma_avx512(const u8* suv, u8* du, u8* dv, int count)
{
    const __m512i even = repackIndex(kRepack.even);
    const __m512i odd = repackIndex(kRepack.odd);
    int k = 0;
    const int head = toLine(du);
    if (head > 0 && count >= head + 64) {
        const __m512i a = _mm512_loadu_si512(suv);
        const __m512i b = _mm512_loadu_si512(suv + 64);
        storeHead(du, _mm512_permutex2var_epi8(a, even, b), head);
        storeHead(dv, _mm512_permutex2var_epi8(a, odd, b), head);
        k = head;
    }
    for (; k + 64 <= count; k += 64) {
        const __m512i a = _mm512_loadu_si512(suv + 2 * k);
        const __m512i b = _mm512_loadu_si512(suv + 2 * k + 64);
        _mm512_storeu_si512(du + k, _mm512_permutex2var_epi8(a, even, b));
        _mm512_storeu_si512(dv + k, _mm512_permutex2var_epi8(a, odd, b));
    }
    return k;
}

// 128 YUY2 bytes of the 64 pixels from x.
VEXA_AVX512 inline void yuy2Of64(const u8* y, const u8* u, const u8* v, int step, int x, __m512i low, __m512i high,
                                 __m512i out[2])
{
    const __m512i yy = _mm512_loadu_si512(y + x);
    __m512i uv;
    if (step == 2) {
        uv = _mm512_loadu_si512(u + x);
    } else {
        uv = _mm512_permutex2var_epi8(_mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + x / 2))),
                                      low,
                                      _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + x / 2))));
    }
    out[0] = _mm512_permutex2var_epi8(yy, low, uv);
    out[1] = _mm512_permutex2var_epi8(yy, high, uv);
}

// The row's 128-byte steps are written from out's first 64-byte boundary on, when that boundary
// falls on a pixel pair (the bytes before it with a masked store): with the output off 64-byte
// boundaries every store of a step would be split over two cache lines, which took a fifth to a
// third more time at 1920x1080. With `stream`, the steps are written with streaming stores; the
// caller fences once the picture is written.
VEXA_AVX512 int packYuy2Row_avx512(const u8* y, const u8* u, const u8* v, int step, u8* out, int width, bool stream)
{
    const __m512i low = repackIndex(kRepack.zipLow);
    const __m512i high = repackIndex(kRepack.zipHigh);
    int x = 0;
    __m512i p[2];
    const int head = toLine(out);
    if (head % 4 == 0 && width >= 64 + head / 2) {
        if (head > 0) {
            yuy2Of64(y, u, v, step, 0, low, high, p);
            storeHead(out, p[0], head);
            x = head / 2;
        }
        if (stream) {
            for (; x + 64 <= width; x += 64) {
                yuy2Of64(y, u, v, step, x, low, high, p);
                _mm512_stream_si512(reinterpret_cast<__m512i*>(out + 2 * x), p[0]);
                _mm512_stream_si512(reinterpret_cast<__m512i*>(out + 2 * x + 64), p[1]);
            }
            return x;
        }
    }
    for (; x + 64 <= width; x += 64) {
        yuy2Of64(y, u, v, step, x, low, high, p);
        _mm512_storeu_si512(out + 2 * x, p[0]);
        _mm512_storeu_si512(out + 2 * x + 64, p[1]);
    }
    return x;
}

// Luma of 64 pixels of two YUY2 rows from byte offset `at`, and the rounded-up means of their
// chroma: U0 V0 U1 V1 ... (step 2) or 32 U then 32 V (step 1).
VEXA_AVX512 inline void unpack64(const u8* s0, const u8* s1, int at, int step, __m512i even, __m512i odd,
                                 __m512i quarters, __m512i out[3])
{
    const __m512i p0 = _mm512_loadu_si512(s0 + at);
    const __m512i p1 = _mm512_loadu_si512(s0 + at + 64);
    const __m512i q0 = _mm512_loadu_si512(s1 + at);
    const __m512i q1 = _mm512_loadu_si512(s1 + at + 64);
    out[0] = _mm512_permutex2var_epi8(p0, even, p1);
    out[1] = _mm512_permutex2var_epi8(q0, even, q1);
    // The rounded-up means of the two rows; their odd bytes are U0 V0 U1 V1 ...
    const __m512i m0 = _mm512_avg_epu8(p0, q0);
    const __m512i m1 = _mm512_avg_epu8(p1, q1);
    out[2] = _mm512_permutex2var_epi8(m0, step == 2 ? odd : quarters, m1);
}

// The steps start at the first luma byte on a 64-byte boundary, when that falls on a pixel
// pair (the pixels before it are stored through masks): stores split over two cache lines took
// a third more time at 1920x1080 with the output off 64-byte boundaries.
VEXA_AVX512 int unpackYuy2Rows_avx512(const u8* s0, const u8* s1, bool pair, u8* y0, u8* y1, u8* u, u8* v, int step,
                                      int width)
{
    const __m512i even = repackIndex(kRepack.even);
    const __m512i odd = repackIndex(kRepack.odd);
    const __m512i quarters = repackIndex(kRepack.quarters);
    int x = 0;
    __m512i r[3];
    const int head = toLine(y0);
    if (head > 0 && head % 2 == 0 && width >= head + 64) {
        unpack64(s0, s1, 0, step, even, odd, quarters, r);
        storeHead(y0, r[0], head);
        if (pair) {
            storeHead(y1, r[1], head);
        }
        if (step == 2) {
            storeHead(u, r[2], head);
        } else {
            storeHead(u, r[2], head / 2);
            storeHead(v, _mm512_shuffle_i64x2(r[2], r[2], 0x0E), head / 2);
        }
        x = head;
    }
    if (step == 1) {
        // Two steps at a time: their chroma goes out in one 64-byte store a plane, half the
        // stores that can be split over two cache lines.
        __m512i t[3];
        for (; x + 128 <= width; x += 128) {
            unpack64(s0, s1, 2 * x, step, even, odd, quarters, r);
            unpack64(s0, s1, 2 * x + 128, step, even, odd, quarters, t);
            _mm512_storeu_si512(y0 + x, r[0]);
            _mm512_storeu_si512(y0 + x + 64, t[0]);
            if (pair) {
                _mm512_storeu_si512(y1 + x, r[1]);
                _mm512_storeu_si512(y1 + x + 64, t[1]);
            }
            _mm512_storeu_si512(u + x / 2, _mm512_shuffle_i64x2(r[2], t[2], 0x44));
            _mm512_storeu_si512(v + x / 2, _mm512_shuffle_i64x2(r[2], t[2], 0xEE));
        }
    }
    for (; x + 64 <= width; x += 64) {
        unpack64(s0, s1, 2 * x, step, even, odd, quarters, r);
        _mm512_storeu_si512(y0 + x, r[0]);
        if (pair) {
            _mm512_storeu_si512(y1 + x, r[1]);
        }
        if (step == 2) {
            _mm512_storeu_si512(u + x, r[2]);
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(u + x / 2), _mm512_castsi512_si256(r[2]));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + x / 2), _mm512_maskz_extracti64x4_epi64(0xF, r[2], 1));
        }
    }
    return x;
}
#endif

// Chroma samples between planar (step 1) and interleaved (step 2, V right after U) rows; with
// `wide`, by 64-byte steps where the processor has them, else by 32-byte steps at most.
int moveChroma16(const u8* su, const u8* sv, int inStep, u8* du, u8* dv, int outStep, int count, bool wide)
{
    int k = 0;
#ifdef VEXA_COLOR_X86
    const __m128i low = _mm_set1_epi16(0x00FF);
    if (inStep == 1 && outStep == 2 && dv == du + 1) {
        if (wide && haveAvx512()) {
            k = interleaveChroma_avx512(su, sv, du, count);
        }
        if (haveAvx2()) {
            k += interleaveChroma_avx2(su + k, sv + k, du + 2 * k, count - k);
        }
        for (; k + 16 <= count; k += 16) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(su + k));
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sv + k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(du + 2 * k), _mm_unpacklo_epi8(u, v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(du + 2 * k + 16), _mm_unpackhi_epi8(u, v));
        }
    } else if (inStep == 2 && outStep == 1 && sv == su + 1) {
        if (wide && haveAvx512()) {
            k = splitChroma_avx512(su, du, dv, count);
        }
        if (haveAvx2()) {
            k += splitChroma_avx2(su + 2 * k, du + k, dv + k, count - k);
        }
        for (; k + 16 <= count; k += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(su + 2 * k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(su + 2 * k + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(du + k),
                             _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dv + k),
                             _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
        }
    } else if (inStep == 1 && outStep == 1) {
        std::memcpy(du, su, static_cast<size_t>(count));
        std::memcpy(dv, sv, static_cast<size_t>(count));
        return count;
    }
#else
    (void)su, (void)sv, (void)inStep, (void)du, (void)dv, (void)outStep, (void)count;
#endif
    return k;
}

#ifdef VEXA_COLOR_X86
// Whether the 64-byte reads of a luma row and its interleaved chroma row, written with
// streaming stores from out's first 64-byte boundary on, fall on 64-byte boundaries too.
bool readsLineUp(const u8* y, const u8* uv, const u8* out)
{
    const int head = toLine(out);
    const auto on = [](const u8* p) { return (reinterpret_cast<uintptr_t>(p) & 63) == 0; };
    return head % 4 == 0 && on(y + head / 2) && on(uv + head / 2);
}
#endif

// One YUY2 row from a luma row and its chroma row, 16 pixels a step. With `stream` (a picture
// larger than the caches), the row is written with streaming stores; from interleaved chroma
// only when the reads line up with them, else by 32-byte steps and normal stores: there,
// streaming stores behind reads across line boundaries took a fifth more time than normal
// stores at 3840x2160, and 64-byte steps with normal stores a tenth more than 32-byte ones.
// (From planar chroma, read 32 bytes at a time, streaming stays the faster at any alignment.)
int packYuy2Row16(const u8* y, const u8* u, const u8* v, int step, u8* out, int width, bool stream)
{
    int x = 0;
#ifdef VEXA_COLOR_X86
    if ((step == 2 && v == u + 1) || step == 1) {
        if (haveAvx512() && (!stream || step == 1 || readsLineUp(y, u, out))) {
            x = packYuy2Row_avx512(y, u, v, step, out, width, stream);
        }
        if (haveAvx2()) {
            const int c = step == 2 ? x : x / 2;
            x += packYuy2Row_avx2(y + x, u + c, v + c, step, out + 2 * x, width - x);
        }
    }
    for (; x + 16 <= width; x += 16) {
        const __m128i yy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
        __m128i uv;
        if (step == 2 && v == u + 1) {
            uv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x));
        } else if (step == 1) {
            uv = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2)),
                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2)));
        } else {
            break;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), _mm_unpacklo_epi8(yy, uv));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x + 16), _mm_unpackhi_epi8(yy, uv));
    }
#else
    (void)y, (void)u, (void)v, (void)step, (void)out, (void)width;
#endif
    return x;
}

// Two YUY2 rows (one when `pair` is false) to luma rows and one chroma row, 16 pixels a step;
// chroma is the rounded-up mean of the two rows.
int unpackYuy2Rows16(const u8* s0, const u8* s1, bool pair, u8* y0, u8* y1, u8* u, u8* v, int step, int width)
{
    int x = 0;
#ifdef VEXA_COLOR_X86
    if (step == 2 ? v != u + 1 : step != 1) {
        return 0;
    }
    if (haveAvx512()) {
        x = unpackYuy2Rows_avx512(s0, s1, pair, y0, y1, u, v, step, width);
    }
    if (haveAvx2()) {
        const int c = step == 2 ? x : x / 2;
        x += unpackYuy2Rows_avx2(s0 + 2 * x, s1 + 2 * x, pair, y0 + x, y1 + x, u + c, v + c, step, width - x);
    }
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (; x + 16 <= width; x += 16) {
        const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + 2 * x));
        const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + 2 * x + 16));
        const __m128i q0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + 2 * x));
        const __m128i q1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + 2 * x + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y0 + x),
                         _mm_packus_epi16(_mm_and_si128(p0, low), _mm_and_si128(p1, low)));
        if (pair) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(y1 + x),
                             _mm_packus_epi16(_mm_and_si128(q0, low), _mm_and_si128(q1, low)));
        }
        // U0 V0 U1 V1 ... of the eight pixel pairs, each the mean of the two rows.
        const __m128i uv = _mm_packus_epi16(_mm_srli_epi16(_mm_avg_epu8(p0, q0), 8),
                                            _mm_srli_epi16(_mm_avg_epu8(p1, q1), 8));
        if (step == 2) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x), uv);
        } else {
            const __m128i zero = _mm_setzero_si128();
            _mm_storel_epi64(reinterpret_cast<__m128i*>(u + x / 2), _mm_packus_epi16(_mm_and_si128(uv, low), zero));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(v + x / 2), _mm_packus_epi16(_mm_srli_epi16(uv, 8), zero));
        }
    }
#else
    (void)s0, (void)s1, (void)pair, (void)y0, (void)y1, (void)u, (void)v, (void)step, (void)width;
#endif
    return x;
}

// Two YUY2 rows to luma rows and one chroma row in three passes: the luma of each row, then the
// chroma of both from the first-level cache, 32 pixels a step (AVX2). Returns the columns
// converted.
int unpackYuy2RowsInPasses(const u8* s0, const u8* s1, u8* y0, u8* y1, u8* u, u8* v, int step, int width)
{
#ifdef VEXA_COLOR_X86
    if (!haveAvx2() || (step == 2 ? v != u + 1 : step != 1)) {
        return 0;
    }
    yuy2Luma_avx2(s0, y0, width);
    yuy2Luma_avx2(s1, y1, width);
    return yuy2Chroma_avx2(s0, s1, u, v, step, width);
#else
    (void)s0, (void)s1, (void)y0, (void)y1, (void)u, (void)v, (void)step, (void)width;
    return 0;
#endif
}

// Whether a picture's output of `bytes` bytes is written with streaming stores. A normal store
// to a line that is not in the cache first reads the line from memory; a picture far larger
// than the caches leaves none of its output lines there, so half the traffic of a repacking is
// those reads. Streaming stores write whole lines without reading them, but leave the output
// out of the cache: pictures that fit in it keep normal stores. The bound is fixed: virtual
// machines often report no cache sizes or whole-machine ones. (AVX-512 steps only.)
constexpr size_t kLargePicture = size_t{8} << 20; // above 1920x1080 YUY2 (4 MB), below 3840x2160 (16.6 MB)
bool streamOutput(size_t bytes)
{
#ifdef VEXA_COLOR_X86
    return bytes >= kLargePicture && haveAvx512();
#else
    (void)bytes;
    return false;
#endif
}

// Orders the streaming stores before whatever follows (a reader on another thread included).
void endStreaming(bool streamed)
{
#ifdef VEXA_COLOR_X86
    if (streamed) {
        _mm_sfence();
    }
#else
    (void)streamed;
#endif
}

// One 4:2:0 picture: luma plane and two chroma planes, chroma sample k of a row at [k * step].
struct Planes420 {
    const u8* y;
    const u8* u;
    const u8* v;
    int step;
    int yStride, uStride, vStride;
};

struct OutPlanes420 {
    u8* y;
    u8* u;
    u8* v;
    int step;
    int yStride, uStride, vStride;
};

// A large block copy. The C library stops using the string copy above 1 MiB and goes to
// vector loops; processors with fast string moves copy a whole plane faster with it.
bool haveStringMoves()
{
#if defined(__x86_64__)
    unsigned int a = 0, b = 0, c = 0, d = 0;
    static const bool have = __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 9)); // ERMS
    return have;
#else
    return false;
#endif
}

void copyBlock(u8* dst, const u8* src, size_t n)
{
#if defined(__x86_64__)
    if (n >= (1u << 20) && haveStringMoves()) {
        asm volatile("rep movsb" : "+D"(dst), "+S"(src), "+c"(n) : : "memory");
        return;
    }
#endif
    std::memcpy(dst, src, n);
}

// Between 4:2:0 layouts: luma copied, chroma moved unchanged; an odd last row and column are
// converted with the chroma sample that covers them. On a picture larger than the caches the
// chroma goes by 32-byte steps: 64-byte steps over planes in memory took about 5% more time at
// 3840x2160 when the planes do not start on 64-byte boundaries (the same time when they do).
void repack420(const Planes420& in, const OutPlanes420& out, int width, int height)
{
    if (height <= 0 || width <= 0) {
        return;
    }
    const bool large = static_cast<size_t>(width) * static_cast<size_t>(height) * 3 / 2 >= kLargePicture;
    if (in.yStride == width && out.yStride == width) {
        // One block: the C library's copy of a large block beats a copy per row.
        copyBlock(out.y, in.y, static_cast<size_t>(width) * static_cast<size_t>(height));
    } else {
        for (int row = 0; row < height; ++row) {
            std::memcpy(out.y + static_cast<ptrdiff_t>(row) * out.yStride,
                        in.y + static_cast<ptrdiff_t>(row) * in.yStride, static_cast<size_t>(width));
        }
    }
    const int cw = (width + 1) / 2;
    int chromaRows = (height + 1) / 2;
    int count = cw;
    if (in.uStride == cw * in.step && in.vStride == in.uStride && out.uStride == cw * out.step &&
        out.vStride == out.uStride && static_cast<long long>(cw) * chromaRows <= 0x7FFFFFFF) {
        // Rows that follow each other without a gap: the planes are moved as one row.
        count = cw * chromaRows;
        chromaRows = 1;
    }
    for (int row = 0; row < chromaRows; ++row) {
        const u8* su = in.u + static_cast<ptrdiff_t>(row) * in.uStride;
        const u8* sv = in.v + static_cast<ptrdiff_t>(row) * in.vStride;
        u8* du = out.u + static_cast<ptrdiff_t>(row) * out.uStride;
        u8* dv = out.v + static_cast<ptrdiff_t>(row) * out.vStride;
        int k = moveChroma16(su, sv, in.step, du, dv, out.step, count, !large);
        for (; k < count; ++k) {
            du[k * out.step] = su[k * in.step];
            dv[k * out.step] = sv[k * in.step];
        }
    }
}

// 4:2:0 to YUY2: one chroma row serves both rows of its pair; pixel pairs only (a YUY2 row has
// no room for half a pair).
void repack420ToYuy2(const Planes420& in, u8* dst, int width, int height, int dstStride)
{
    const bool stream = streamOutput(static_cast<size_t>(height) * static_cast<size_t>(width) * 2);
    for (int row = 0; row < height; ++row) {
        const u8* y = in.y + static_cast<ptrdiff_t>(row) * in.yStride;
        const u8* u = in.u + static_cast<ptrdiff_t>(row / 2) * in.uStride;
        const u8* v = in.v + static_cast<ptrdiff_t>(row / 2) * in.vStride;
        u8* out = dst + static_cast<ptrdiff_t>(row) * dstStride;
        for (int x = packYuy2Row16(y, u, v, in.step, out, width, stream); x + 1 < width; x += 2) {
            const int k = (x / 2) * in.step;
            out[2 * x] = y[x];
            out[2 * x + 1] = u[k];
            out[2 * x + 2] = y[x + 1];
            out[2 * x + 3] = v[k];
        }
    }
    endStreaming(stream);
}

// YUY2 to 4:2:0 over `rows` rows: chroma of a row pair is the rounded-up mean of its two rows;
// an odd last row keeps its own chroma.
//
// A picture larger than the caches goes through each row pair in three passes, the luma of
// each row and then the chroma of both rows from the first-level cache: the input is then read
// as one stream from memory. Reading the two rows side by side (two input streams, three
// output streams at once) took a fifth to a half more time at 3840x2160; a picture that fits
// in the caches is faster in one pass. (Asking for the next pair's lines during the chroma
// pass, and 64-byte steps, were slower here.)
void yuy2To420(const u8* src, const OutPlanes420& out, int width, int rows, int srcStride)
{
    const bool inPasses = static_cast<size_t>(rows) * static_cast<size_t>(width) * 2 >= kLargePicture;
    for (int row = 0; row < rows; row += 2) {
        const u8* s0 = src + static_cast<ptrdiff_t>(row) * srcStride;
        const bool pair = row + 1 < rows;
        const u8* s1 = pair ? s0 + srcStride : s0;
        u8* y0 = out.y + static_cast<ptrdiff_t>(row) * out.yStride;
        u8* y1 = y0 + out.yStride;
        u8* u = out.u + static_cast<ptrdiff_t>(row / 2) * out.uStride;
        u8* v = out.v + static_cast<ptrdiff_t>(row / 2) * out.vStride;
        int x = 0;
        if (inPasses && pair) {
            x = unpackYuy2RowsInPasses(s0, s1, y0, y1, u, v, out.step, width);
        }
        if (x + 1 < width) {
            const int c = out.step == 2 ? x : x / 2;
            x += unpackYuy2Rows16(s0 + 2 * x, s1 + 2 * x, pair, y0 + x, y1 + x, u + c, v + c, out.step, width - x);
        }
        for (; x + 1 < width; x += 2) {
            const u8* p = s0 + 2 * x;
            const u8* q = s1 + 2 * x;
            y0[x] = p[0];
            y0[x + 1] = p[2];
            if (pair) {
                y1[x] = q[0];
                y1[x + 1] = q[2];
            }
            const int k = (x / 2) * out.step;
            u[k] = static_cast<u8>(meanUp(p[1], q[1]));
            v[k] = static_cast<u8>(meanUp(p[3], q[3]));
        }
    }
}

} // namespace

// --- YUY2 to RGB24 -----------------------------------------------------------------------------

void YUY2ToRGB24_STUDIO_2Bytes(const unsigned char* src, unsigned char* dst, int width, int height, int srcStride,
                               int dstStride, const int16_t* coeffs)
{
    convertYuy2<false>(src, dst, width, height, srcStride, dstStride, coeffs);
}

void YUY2ToRGB24_COMPUTER_2Bytes(const unsigned char* src, unsigned char* dst, int width, int height,
                                 int srcStride, int dstStride, const int16_t* coeffs)
{
    convertYuy2<true>(src, dst, width, height, srcStride, dstStride, coeffs);
}

void YUY2ToRGB24_STUDIO(const unsigned char* src, unsigned char* dst, int width, int height, int srcStride,
                        int dstStride, const int16_t* coeffs)
{
    if (!src || !dst) {
        return;
    }
    if (width % 8 != 0) {
        YUY2ToRGB24_STUDIO_2Bytes(src, dst, width, height, srcStride, dstStride, coeffs);
        return;
    }
    convertYuy2<false>(src, dst, width, height, srcStride, dstStride, coeffs);
}

void YUY2ToRGB24_COMPUTER(const unsigned char* src, unsigned char* dst, int width, int height, int srcStride,
                          int dstStride, const int16_t* coeffs)
{
    if (!src || !dst) {
        return;
    }
    if (width % 8 != 0) {
        YUY2ToRGB24_COMPUTER_2Bytes(src, dst, width, height, srcStride, dstStride, coeffs);
        return;
    }
    convertYuy2<true>(src, dst, width, height, srcStride, dstStride, coeffs);
}

// Dispatch by coefficient index: even indexes studio, odd computer; above 5 nothing.
#define VEXA_DISPATCH(name, ...)                                                                  \
    do {                                                                                          \
        if (index > 5) {                                                                          \
            return;                                                                               \
        }                                                                                         \
        if (index % 2 == 0) {                                                                     \
            name##_STUDIO(__VA_ARGS__);                                                           \
        } else {                                                                                  \
            name##_COMPUTER(__VA_ARGS__);                                                         \
        }                                                                                         \
    } while (0)

void YUY2ToRGB24(const unsigned char* src, unsigned char* dst, int width, int height, int srcStride, int dstStride,
                 unsigned int index)
{
    VEXA_DISPATCH(YUY2ToRGB24, src, dst, width, height, srcStride, dstStride, g_iYuv2RgbCoeffs[index % 6]);
}

// --- RGB24 to YUV --------------------------------------------------------------------------------

void RGB24ToYUY2_STUDIO(const unsigned char* src, unsigned char* dst, int width, int height, int srcStride,
                        int dstStride, const int16_t* coeffs)
{
    rgbToYuy2<false>(src, dst, width, height, srcStride, dstStride, coeffs);
}

void RGB24ToYUY2_COMPUTER(const unsigned char* src, unsigned char* dst, int width, int height, int srcStride,
                          int dstStride, const int16_t* coeffs)
{
    rgbToYuy2<true>(src, dst, width, height, srcStride, dstStride, coeffs);
}

void RGB24ToYUY2(const unsigned char* src, unsigned char* dst, int width, int height, int srcStride, int dstStride,
                 unsigned int index)
{
    VEXA_DISPATCH(RGB24ToYUY2, src, dst, width, height, srcStride, dstStride, g_iRgb2YuvCoeffs[index % 6]);
}

void RGB24ToYV12_STUDIO(const unsigned char* src, unsigned char* dstY, unsigned char* dstChroma, int width,
                        int height, int srcStride, int yStride, int chromaStride, const int16_t* coeffs)
{
    unsigned char* u = dstChroma + static_cast<ptrdiff_t>(chromaRows(height)) * chromaStride;
    rgbTo420<false>(src, dstY, u, dstChroma, 1, width, height, srcStride, yStride, chromaStride, chromaStride, coeffs);
}

void RGB24ToYV12_COMPUTER(const unsigned char* src, unsigned char* dstY, unsigned char* dstChroma, int width,
                          int height, int srcStride, int yStride, int chromaStride, const int16_t* coeffs)
{
    unsigned char* u = dstChroma + static_cast<ptrdiff_t>(chromaRows(height)) * chromaStride;
    rgbTo420<true>(src, dstY, u, dstChroma, 1, width, height, srcStride, yStride, chromaStride, chromaStride, coeffs);
}

void RGB24ToYV12(const unsigned char* src, unsigned char* dstY, unsigned char* dstChroma, int width, int height,
                 int srcStride, int yStride, int chromaStride, unsigned int index)
{
    VEXA_DISPATCH(RGB24ToYV12, src, dstY, dstChroma, width, height, srcStride, yStride, chromaStride,
                  g_iRgb2YuvCoeffs[index % 6]);
}

void RGB24ToNV12_STUDIO(const unsigned char* src, unsigned char* dstY, unsigned char* dstUV, int width, int height,
                        int srcStride, int yStride, int uvStride, const int16_t* coeffs)
{
    rgbTo420<false>(src, dstY, dstUV, dstUV + 1, 2, width, height, srcStride, yStride, uvStride, uvStride, coeffs);
}

void RGB24ToNV12_COMPUTER(const unsigned char* src, unsigned char* dstY, unsigned char* dstUV, int width,
                          int height, int srcStride, int yStride, int uvStride, const int16_t* coeffs)
{
    rgbTo420<true>(src, dstY, dstUV, dstUV + 1, 2, width, height, srcStride, yStride, uvStride, uvStride, coeffs);
}

void RGB24ToNV12(const unsigned char* src, unsigned char* dstY, unsigned char* dstUV, int width, int height,
                 int srcStride, int yStride, int uvStride, unsigned int index)
{
    VEXA_DISPATCH(RGB24ToNV12, src, dstY, dstUV, width, height, srcStride, yStride, uvStride,
                  g_iRgb2YuvCoeffs[index % 6]);
}

// --- 4:2:0 to RGB24 ------------------------------------------------------------------------------

void YV12ToRGB24_STUDIO(const unsigned char* srcY, const unsigned char* srcChroma, unsigned char* dst, int width,
                        int height, int yStride, int chromaStride, int dstStride, const int16_t* coeffs)
{
    if (!srcY || !srcChroma || !dst) {
        return;
    }
    const unsigned char* u = srcChroma + static_cast<ptrdiff_t>(chromaRows(height)) * chromaStride;
    convert420<false, false>(srcY, u, srcChroma, dst, width, height, yStride, chromaStride, chromaStride, dstStride,
                             coeffs);
}

void YV12ToRGB24_COMPUTER(const unsigned char* srcY, const unsigned char* srcChroma, unsigned char* dst, int width,
                          int height, int yStride, int chromaStride, int dstStride, const int16_t* coeffs)
{
    if (!srcY || !srcChroma || !dst) {
        return;
    }
    const unsigned char* u = srcChroma + static_cast<ptrdiff_t>(chromaRows(height)) * chromaStride;
    convert420<true, false>(srcY, u, srcChroma, dst, width, height, yStride, chromaStride, chromaStride, dstStride,
                            coeffs);
}

void YV12ToRGB24(const unsigned char* srcY, const unsigned char* srcChroma, unsigned char* dst, int width,
                 int height, int yStride, int chromaStride, int dstStride, unsigned int index)
{
    VEXA_DISPATCH(YV12ToRGB24, srcY, srcChroma, dst, width, height, yStride, chromaStride, dstStride,
                  g_iYuv2RgbCoeffs[index % 6]);
}

void NV12ToRGB24_STUDIO(const unsigned char* srcY, const unsigned char* srcUV, unsigned char* dst, int width,
                        int height, int yStride, int uvStride, int dstStride, const int16_t* coeffs)
{
    if (!srcY || !srcUV || !dst) {
        return;
    }
    convert420<false, true>(srcY, srcUV, nullptr, dst, width, height, yStride, uvStride, 0, dstStride, coeffs);
}

void NV12ToRGB24_COMPUTER(const unsigned char* srcY, const unsigned char* srcUV, unsigned char* dst, int width,
                          int height, int yStride, int uvStride, int dstStride, const int16_t* coeffs)
{
    if (!srcY || !srcUV || !dst) {
        return;
    }
    convert420<true, true>(srcY, srcUV, nullptr, dst, width, height, yStride, uvStride, 0, dstStride, coeffs);
}

void NV12ToRGB24(const unsigned char* srcY, const unsigned char* srcUV, unsigned char* dst, int width, int height,
                 int yStride, int uvStride, int dstStride, unsigned int index)
{
    VEXA_DISPATCH(NV12ToRGB24, srcY, srcUV, dst, width, height, yStride, uvStride, dstStride,
                  g_iYuv2RgbCoeffs[index % 6]);
}

void I420ToRGB24_STUDIO(const unsigned char* srcY, const unsigned char* srcChroma, unsigned char* dst, int width,
                        int height, int yStride, int chromaStride, int dstStride, const int16_t* coeffs)
{
    if (!srcY || !srcChroma || !dst) {
        return;
    }
    const unsigned char* v = srcChroma + static_cast<ptrdiff_t>(chromaRows(height)) * chromaStride;
    convert420<false, false>(srcY, srcChroma, v, dst, width, height, yStride, chromaStride, chromaStride, dstStride,
                             coeffs);
}

void I420ToRGB24_COMPUTER(const unsigned char* srcY, const unsigned char* srcChroma, unsigned char* dst, int width,
                          int height, int yStride, int chromaStride, int dstStride, const int16_t* coeffs)
{
    if (!srcY || !srcChroma || !dst) {
        return;
    }
    const unsigned char* v = srcChroma + static_cast<ptrdiff_t>(chromaRows(height)) * chromaStride;
    convert420<true, false>(srcY, srcChroma, v, dst, width, height, yStride, chromaStride, chromaStride, dstStride,
                            coeffs);
}

void I420ToRGB24(const unsigned char* srcY, const unsigned char* srcChroma, unsigned char* dst, int width,
                 int height, int yStride, int chromaStride, int dstStride, unsigned int index)
{
    VEXA_DISPATCH(I420ToRGB24, srcY, srcChroma, dst, width, height, yStride, chromaStride, dstStride,
                  g_iYuv2RgbCoeffs[index % 6]);
}

void I420ToRGB24_STUDIO(const unsigned char* srcY, const unsigned char* srcU, const unsigned char* srcV,
                        unsigned char* dst, int width, int height, int yStride, int uStride, int vStride,
                        int dstStride, const int16_t* coeffs)
{
    if (!srcY || !srcU || !srcV || !dst) {
        return;
    }
    convert420<false, false>(srcY, srcU, srcV, dst, width, height, yStride, uStride, vStride, dstStride, coeffs);
}

void I420ToRGB24_COMPUTER(const unsigned char* srcY, const unsigned char* srcU, const unsigned char* srcV,
                          unsigned char* dst, int width, int height, int yStride, int uStride, int vStride,
                          int dstStride, const int16_t* coeffs)
{
    if (!srcY || !srcU || !srcV || !dst) {
        return;
    }
    convert420<true, false>(srcY, srcU, srcV, dst, width, height, yStride, uStride, vStride, dstStride, coeffs);
}

void I420ToRGB24(const unsigned char* srcY, const unsigned char* srcU, const unsigned char* srcV, unsigned char* dst,
                 int width, int height, int yStride, int uStride, int vStride, int dstStride, unsigned int index)
{
    VEXA_DISPATCH(I420ToRGB24, srcY, srcU, srcV, dst, width, height, yStride, uStride, vStride, dstStride,
                  g_iYuv2RgbCoeffs[index % 6]);
}

#undef VEXA_DISPATCH

// --- Repacking -----------------------------------------------------------------------------------

void YUY2ToYV12(const unsigned char* src, unsigned char* dstY, unsigned char* dstU, unsigned char* dstV, int width,
                int height, int srcStride, int yStride, int chromaStride)
{
    if (!src || !dstY || !dstU || !dstV || height <= 0) {
        return;
    }
    yuy2To420(src, {dstY, dstU, dstV, 1, yStride, chromaStride, chromaStride}, width, height, srcStride);
}

void YUY2ToNV12(const unsigned char* src, unsigned char* dstY, unsigned char* dstUV, int width, int height,
                int srcStride, int yStride, int uvStride)
{
    if (!src || !dstY || !dstUV) {
        return;
    }
    yuy2To420(src, {dstY, dstUV, dstUV + 1, 2, yStride, uvStride, uvStride}, width, absHeight(height) & ~1, srcStride);
}

void NV12ToYV12(const unsigned char* srcY, const unsigned char* srcUV, unsigned char* dstY, unsigned char* dstChroma,
                int width, int height, int srcYStride, int srcUVStride, int dstYStride, int dstChromaStride)
{
    if (!srcY || !dstY || height <= 0) {
        return;
    }
    unsigned char* u = dstChroma + static_cast<ptrdiff_t>(chromaRows(height)) * dstChromaStride;
    repack420({srcY, srcUV, srcUV + 1, 2, srcYStride, srcUVStride, srcUVStride},
              {dstY, u, dstChroma, 1, dstYStride, dstChromaStride, dstChromaStride}, width, height);
}

void NV12ToYUY2(const unsigned char* srcY, const unsigned char* srcUV, unsigned char* dst, int width, int height,
                int yStride, int uvStride, int dstStride)
{
    if (!srcY || !dst || height <= 0) {
        return;
    }
    repack420ToYuy2({srcY, srcUV, srcUV + 1, 2, yStride, uvStride, uvStride}, dst, width, height, dstStride);
}

void YV12ToNV12(const unsigned char* srcY, const unsigned char* srcChroma, unsigned char* dstY, unsigned char* dstUV,
                int width, int height, int srcYStride, int srcChromaStride, int dstYStride, int dstUVStride)
{
    if (!srcY || !dstY || height <= 0) {
        return;
    }
    const unsigned char* u = srcChroma + static_cast<ptrdiff_t>(chromaRows(height)) * srcChromaStride;
    repack420({srcY, u, srcChroma, 1, srcYStride, srcChromaStride, srcChromaStride},
              {dstY, dstUV, dstUV + 1, 2, dstYStride, dstUVStride, dstUVStride}, width, height);
}

void YV12ToYUY2(const unsigned char* srcY, const unsigned char* srcChroma, unsigned char* dst, int width, int height,
                int yStride, int chromaStride, int dstStride)
{
    if (!srcY || !dst || height <= 0) {
        return;
    }
    const unsigned char* u = srcChroma + static_cast<ptrdiff_t>(chromaRows(height)) * chromaStride;
    repack420ToYuy2({srcY, u, srcChroma, 1, yStride, chromaStride, chromaStride}, dst, width, height, dstStride);
}

void I420ToNV12(const unsigned char* srcY, const unsigned char* srcU, const unsigned char* srcV, unsigned char* dstY,
                unsigned char* dstUV, int width, int height, int yStride, int uStride, int vStride, int dstYStride,
                int dstUVStride)
{
    if (!srcY || !dstY || height <= 0) {
        return;
    }
    repack420({srcY, srcU, srcV, 1, yStride, uStride, vStride},
              {dstY, dstUV, dstUV + 1, 2, dstYStride, dstUVStride, dstUVStride}, width, height);
}

void I420ToNV12(const unsigned char* srcY, const unsigned char* srcChroma, unsigned char* dstY, unsigned char* dstUV,
                int width, int height, int srcYStride, int srcChromaStride, int dstYStride, int dstUVStride)
{
    if (!srcY || !dstY || height <= 0) {
        return;
    }
    const unsigned char* v = srcChroma + static_cast<ptrdiff_t>(chromaRows(height)) * srcChromaStride;
    I420ToNV12(srcY, srcChroma, v, dstY, dstUV, width, height, srcYStride, srcChromaStride, srcChromaStride,
               dstYStride, dstUVStride);
}

void I420ToYUY2(const unsigned char* srcY, const unsigned char* srcU, const unsigned char* srcV, unsigned char* dst,
                int width, int height, int yStride, int uStride, int vStride, int dstStride)
{
    if (!srcY || !dst || height <= 0) {
        return;
    }
    repack420ToYuy2({srcY, srcU, srcV, 1, yStride, uStride, vStride}, dst, width, height, dstStride);
}

void I420ToYUY2(const unsigned char* srcY, const unsigned char* srcChroma, unsigned char* dst, int width, int height,
                int yStride, int chromaStride, int dstStride)
{
    if (!srcY || !dst || height <= 0) {
        return;
    }
    const unsigned char* v = srcChroma + static_cast<ptrdiff_t>(chromaRows(height)) * chromaStride;
    I420ToYUY2(srcY, srcChroma, v, dst, width, height, yStride, chromaStride, chromaStride, dstStride);
}

// --- Range compression -----------------------------------------------------------------------------

namespace {
#ifdef VEXA_COLOR_X86
// 32 bytes a step; unpack and pack both work within 128-bit lanes, so the order is kept.
__attribute__((target("avx2"))) size_t compressRange_avx2(const u8* src, u8* dst, size_t n, int scale, int offset)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i mul = _mm256_set1_epi16(static_cast<short>(scale));
    const __m256i add = _mm256_set1_epi16(static_cast<short>(offset));
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i lo =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(in, zero), mul), add), 8);
        const __m256i hi =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(in, zero), mul), add), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}
#endif

#ifdef VEXA_COLOR_X86
// 64 bytes a step (AVX-512BW and VBMI) through a table of the 256 results: the table is the
// arithmetic above applied to the bytes 0-255, and two two-source byte permutes (128 entries
// each) and a blend on each byte's top bit look every byte up: four instructions a step where
// the arithmetic takes nine. Pinned to each of the eight processors of a shared virtual
// machine, the arithmetic took 0.7-0.8x the time of a plain copy of a 1920x1080 frame on
// three of them and 1.1-1.4x on the other five; the table 0.7-0.9x on the four tried.
// The steps go on the output's 64-byte lines: the bytes before its first line boundary and
// after its last one go with masked loads and stores. A 64-byte access across a line boundary
// touches two lines; frames whose planes do not start on a boundary (a heap block starts 16
// bytes into its page) did that on every step. With `ahead`, each step asks for the input
// 8 KB ahead (pictures larger than the caches: on the processor this was first measured on,
// its own prefetch left the loop waiting for memory at 3840x2160).
VEXA_AVX512 inline __m512i compress64(__m512i in, __m512i mul, __m512i add)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lo =
        _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpacklo_epi8(in, zero), mul), add), 8);
    const __m512i hi =
        _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpackhi_epi8(in, zero), mul), add), 8);
    return _mm512_packus_epi16(lo, hi);
}

struct ByteTable {
    __m512i t[4]; // results for the bytes 0-63, 64-127, 128-191, 192-255
};

VEXA_AVX512 inline __m512i lookUp64(__m512i in, const ByteTable& k)
{
    const __m512i low = _mm512_permutex2var_epi8(k.t[0], in, k.t[1]);
    const __m512i high = _mm512_permutex2var_epi8(k.t[2], in, k.t[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(in), low, high);
}

VEXA_AVX512 size_t compressRange_avx512(const u8* src, u8* dst, size_t n, int scale, int offset, bool ahead)
{
    ByteTable k;
    {
        const __m512i mul = _mm512_set1_epi16(static_cast<short>(scale));
        const __m512i add = _mm512_set1_epi16(static_cast<short>(offset));
        alignas(64) u8 bytes[256];
        for (int b = 0; b < 256; ++b) {
            bytes[b] = static_cast<u8>(b);
        }
        for (int q = 0; q < 4; ++q) {
            k.t[q] = compress64(_mm512_load_si512(bytes + 64 * q), mul, add);
        }
    }
    size_t i = std::min(static_cast<size_t>(toLine(dst)), n);
    if (i > 0) {
        const __mmask64 head = (__mmask64{1} << i) - 1;
        _mm512_mask_storeu_epi8(dst, head, lookUp64(_mm512_maskz_loadu_epi8(head, src), k));
    }
    for (; i + 64 <= n; i += 64) {
        if (ahead) {
            _mm_prefetch(reinterpret_cast<const char*>(src + i + 8192), _MM_HINT_T0);
        }
        _mm512_store_si512(dst + i, lookUp64(_mm512_loadu_si512(src + i), k));
    }
    if (i < n) {
        const __mmask64 tail = (__mmask64{1} << (n - i)) - 1;
        _mm512_mask_storeu_epi8(dst + i, tail, lookUp64(_mm512_maskz_loadu_epi8(tail, src + i), k));
    }
    return n;
}
#endif

// (scale * b + offset) >> 8 over n contiguous bytes; every intermediate fits 16 unsigned bits.
void compressRange(const u8* src, u8* dst, size_t n, int scale, int offset, bool ahead)
{
    (void)ahead; // AVX-512 steps only
    size_t i = 0;
#ifdef VEXA_COLOR_X86
    if (haveAvx512()) {
        i = compressRange_avx512(src, dst, n, scale, offset, ahead);
    }
    if (haveAvx2()) {
        i += compressRange_avx2(src + i, dst + i, n - i, scale, offset);
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i mul = _mm_set1_epi16(static_cast<short>(scale));
    const __m128i add = _mm_set1_epi16(static_cast<short>(offset));
    for (; i + 16 <= n; i += 16) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(in, zero), mul), add), 8);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(in, zero), mul), add), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
        dst[i] = static_cast<u8>((scale * src[i] + offset) >> 8);
    }
}
} // namespace

void I420FullToLimited(const unsigned char* src, unsigned char* dst, int height, int yStride, int uStride,
                       int vStride, size_t yOffset, size_t uOffset, size_t vOffset)
{
    const size_t rows = static_cast<size_t>(absHeight(height));
    const size_t chroma = (rows + 1) / 2;
    if (rows == 0) {
        return;
    }
    const size_t yBytes = rows * static_cast<size_t>(yStride);
    const size_t uBytes = chroma * static_cast<size_t>(uStride);
    const size_t vBytes = chroma * static_cast<size_t>(vStride);
    const bool ahead = yBytes + uBytes + vBytes >= kLargePicture;
    compressRange(src + yOffset, dst + yOffset, yBytes, 219, 4315, ahead);
    compressRange(src + uOffset, dst + uOffset, uBytes, 224, 4320, ahead);
    compressRange(src + vOffset, dst + vOffset, vBytes, 224, 4320, ahead);
}
