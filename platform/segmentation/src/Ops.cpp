// Inner loops run along the channels, the innermost axis of NHWC, so that the compiler can
// vectorise them without reordering sums (this file is built with -O3).
#include "lumiseg/Ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Clones.h"

namespace lumiseg {

namespace {

// Eight floats handled as one value through the GCC vector extension. Arithmetic and comparisons
// work lane by lane, and where the target has no 32-byte registers the compiler splits them, so
// one source serves both clones.
typedef float Vec8 __attribute__((vector_size(32)));

// Copying with memcpy lets p have any float alignment; dereferencing a Vec8 pointer would promise
// 32-byte alignment. The eight floats from p on must be readable.
inline Vec8 load8(const float* p)
{
    Vec8 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void store8(float* p, Vec8 v)
{
    std::memcpy(p, &v, sizeof(v));
}

// Each comparison yields a mask per lane and the ternary picks lane by lane, so there are no
// branches on the data. A NaN fails both comparisons and passes through, as it does in the scalar
// activate.
inline Vec8 activate8(Vec8 v, Activation act)
{
    const Vec8 zero = {};
    if (act == Activation::Relu) {
        v = v < zero ? zero : v;
    } else if (act == Activation::Relu6) {
        const Vec8 six = zero + 6.0F;
        v = v < zero ? zero : v;
        v = v > six ? six : v;
    }
    return v;
}

// 1x1 convolution of stride 1 with a multiple of 8 output channels: a matrix product of the
// pixels (rows of ci) with the weights ([ci][co]), four pixels and eight channels at a time held
// in registers.
LUMISEG_CLONES
void pointwise(const float* in, int pixels, int ci, const float* weights, const float* bias, int co, float* out,
               Activation act)
{
    int p = 0;
    // The four pixels share each weight load, and their sums stay in a0 to a3 for the whole run
    // over the input channels, so memory is written once per result. With 10 pixels, two rounds
    // cover 0 to 7 and the loop below takes 8 and 9.
    for (; p + 4 <= pixels; p += 4) {
        const float* r0 = in + static_cast<size_t>(p) * ci;
        const float* r1 = r0 + ci;
        const float* r2 = r1 + ci;
        const float* r3 = r2 + ci;
        // co must be a multiple of 8: the loads and stores take eight channels whatever is left,
        // so another count would run past the end of each row. conv2d checks this before it calls.
        for (int o = 0; o < co; o += 8) {
            const Vec8 b = bias ? load8(bias + o) : Vec8{};
            Vec8 a0 = b, a1 = b, a2 = b, a3 = b;
            // w walks down a strip of eight output channels, one input channel per step of co.
            // With co = 16 and o = 8 it reads weights 8 to 15, then 24 to 31.
            const float* w = weights + o;
            for (int i = 0; i < ci; ++i, w += co) {
                const Vec8 wv = load8(w);
                a0 += r0[i] * wv;
                a1 += r1[i] * wv;
                a2 += r2[i] * wv;
                a3 += r3[i] * wv;
            }
            float* dst = out + static_cast<size_t>(p) * co + o;
            store8(dst, activate8(a0, act));
            store8(dst + co, activate8(a1, act));
            store8(dst + 2 * co, activate8(a2, act));
            store8(dst + 3 * co, activate8(a3, act));
        }
    }
    for (; p < pixels; ++p) {
        const float* r = in + static_cast<size_t>(p) * ci;
        for (int o = 0; o < co; o += 8) {
            Vec8 a = bias ? load8(bias + o) : Vec8{};
            const float* w = weights + o;
            for (int i = 0; i < ci; ++i, w += co) {
                a += r[i] * load8(w);
            }
            store8(out + static_cast<size_t>(p) * co + o, activate8(a, act));
        }
    }
}

inline float activate(float v, Activation act)
{
    switch (act) {
    case Activation::Relu:
        return v < 0.0F ? 0.0F : v;
    case Activation::Relu6:
        return std::min(std::max(v, 0.0F), 6.0F);
    case Activation::None:
        break;
    }
    return v;
}

// Clamps a whole buffer in place. The kind is tested once, outside the loops, and None leaves the
// data as it is.
void activateAll(float* data, int n, Activation act)
{
    if (act == Activation::Relu) {
        for (int i = 0; i < n; ++i) {
            data[i] = data[i] < 0.0F ? 0.0F : data[i];
        }
    } else if (act == Activation::Relu6) {
        for (int i = 0; i < n; ++i) {
            data[i] = std::min(std::max(data[i], 0.0F), 6.0F);
        }
    }
}

// Offset of an element of a broadcast input: axes of size one stay at index 0.
template <typename Op>
void broadcast(const float* a, Dims ad, const float* b, Dims bd, float* out, Dims od, Activation act, Op op)
{
    // With equal shapes the three buffers have the same layout, so one flat loop replaces the
    // index work per pixel.
    if (ad == od && bd == od) {
        const int n = od.size();
        for (int i = 0; i < n; ++i) {
            out[i] = op(a[i], b[i]);
        }
    } else {
        for (int y = 0; y < od.h; ++y) {
            for (int x = 0; x < od.w; ++x) {
                // An axis must be 1 or match the output's size, as anything else would index past
                // the input. For a 1x1xC input both terms are 0, so every output pixel reads the
                // same C values.
                const float* ra = a + ((ad.h == 1 ? 0 : y) * ad.w + (ad.w == 1 ? 0 : x)) * ad.c;
                const float* rb = b + ((bd.h == 1 ? 0 : y) * bd.w + (bd.w == 1 ? 0 : x)) * bd.c;
                float* ro = out + (y * od.w + x) * od.c;
                // Testing the channel counts here keeps the index choice out of the common inner
                // loop. The other branch repeats a single channel across all of the output's
                // channels.
                if (ad.c == od.c && bd.c == od.c) {
                    for (int c = 0; c < od.c; ++c) {
                        ro[c] = op(ra[c], rb[c]);
                    }
                } else {
                    for (int c = 0; c < od.c; ++c) {
                        ro[c] = op(ra[ad.c == 1 ? 0 : c], rb[bd.c == 1 ? 0 : c]);
                    }
                }
            }
        }
    }
    activateAll(out, od.size(), act);
}

} // namespace

// Same ignores the kernel and rounds in / stride up: 7 with stride 2 gives 4. Otherwise only
// windows wholly inside count: 7 with kernel 3 and stride 2 gives (7 - 3 + 2) / 2 = 3, and
// dilation 2 widens the kernel to 5 and gives 2. The result is zero or less when not even one
// window fits.
int windowOutputSize(int in, int kernel, int stride, int dilation, Padding padding)
{
    const int effective = (kernel - 1) * dilation + 1;
    if (padding == Padding::Same) {
        return (in + stride - 1) / stride;
    }
    return (in - effective + stride) / stride;
}

// Padding in front of the first window, for Same. Halving rounds down, so an odd cell falls at the
// end: in 8, out 4, kernel 3, stride 2 needs 3 * 2 + 3 - 8 = 1 in total and gets 0 in front. The
// total is held at zero for strides that step over input, such as kernel 1 with stride 2.
int windowPadBefore(int in, int out, int kernel, int stride, int dilation)
{
    const int effective = (kernel - 1) * dilation + 1;
    const int total = std::max(0, (out - 1) * stride + effective - in);
    return total / 2;
}

// Reorders weights from output channel first to output channel last, the order conv2d and
// pointwise read. The weights of one input channel for all outputs then lie side by side and can
// be applied as one vector.
std::vector<float> packConvWeights(const float* ohwi, int co, int kh, int kw, int ci)
{
    std::vector<float> packed(static_cast<size_t>(co) * kh * kw * ci);
    for (int o = 0; o < co; ++o) {
        for (int y = 0; y < kh; ++y) {
            for (int x = 0; x < kw; ++x) {
                for (int i = 0; i < ci; ++i) {
                    // With co = 2, ci = 3 and a 1x1 kernel, the weight for o = 1, i = 0 moves from
                    // index 3 to index 1.
                    packed[((static_cast<size_t>(y) * kw + x) * ci + i) * co + o] = ohwi[((o * kh + y) * kw + x) * ci + i];
                }
            }
        }
    }
    return packed;
}

namespace {

// The window walk of both convolutions: each output pixel's `channels` sums start at the bias
// (or zero), every kernel tap that falls inside the input adds to them through
// tap(sums, inputPixel, tapIndex), tapIndex being ky * kw + kx, and the activation ends them.
// Always inlined, so that the taps' loops are compiled into each of the callers' clones.
template <class Tap>
__attribute__((always_inline)) inline void windowSums(const float* in, Dims inDims, const float* bias, int kh, int kw,
                                                      float* out, Dims outDims, int channels, int strideH,
                                                      int strideW, int dilationH, int dilationW, Padding padding,
                                                      Activation act, Tap tap)
{
    const int padTop = padding == Padding::Same ? windowPadBefore(inDims.h, outDims.h, kh, strideH, dilationH) : 0;
    const int padLeft = padding == Padding::Same ? windowPadBefore(inDims.w, outDims.w, kw, strideW, dilationW) : 0;
    for (int oy = 0; oy < outDims.h; ++oy) {
        for (int ox = 0; ox < outDims.w; ++ox) {
            // The sums build up directly in the output, so out must not overlap in: later windows
            // still read input pixels that earlier ones have used.
            float* __restrict acc = out + (static_cast<size_t>(oy) * outDims.w + ox) * channels;
            if (bias) {
                std::memcpy(acc, bias, sizeof(float) * channels);
            } else {
                std::fill(acc, acc + channels, 0.0F);
            }
            for (int ky = 0; ky < kh; ++ky) {
                // Padding is never stored; it only shifts the index. With padTop 1, the first
                // row's tap ky = 0 lands on -1 and is skipped, which equals adding zeros.
                const int iy = oy * strideH - padTop + ky * dilationH;
                if (iy < 0 || iy >= inDims.h) {
                    continue;
                }
                for (int kx = 0; kx < kw; ++kx) {
                    const int ix = ox * strideW - padLeft + kx * dilationW;
                    if (ix < 0 || ix >= inDims.w) {
                        continue;
                    }
                    // The tap index counts skipped taps too, so each pixel meets its own weight
                    // even at the borders.
                    tap(acc, in + (static_cast<size_t>(iy) * inDims.w + ix) * inDims.c,
                        static_cast<size_t>(ky) * kw + kx);
                }
            }
            // The activation has to wait for the last tap, since clamping a partial sum would
            // change the result.
            for (int o = 0; o < channels; ++o) {
                acc[o] = activate(acc[o], act);
            }
        }
    }
}

} // namespace

// Expects weights in the order packConvWeights produces, and takes the channel counts from
// inDims.c and outDims.c. bias may be null or must hold one value per output channel.
LUMISEG_CLONES
void conv2d(const float* in, Dims inDims, const float* weights, const float* bias, int kh, int kw, float* out,
            Dims outDims, int strideH, int strideW, int dilationH, int dilationW, Padding padding, Activation act)
{
    const int ci = inDims.c;
    const int co = outDims.c;
    // The shortcut needs equal heights and widths because pointwise numbers input and output
    // pixels alike. Dilation and padding play no part with a single tap. With co = 12, say, the
    // general walk below runs instead.
    if (kh == 1 && kw == 1 && strideH == 1 && strideW == 1 && co % 8 == 0 && inDims.h == outDims.h
        && inDims.w == outDims.w) {
        pointwise(in, inDims.h * inDims.w, ci, weights, bias, co, out, act);
        return;
    }
    windowSums(in, inDims, bias, kh, kw, out, outDims, co, strideH, strideW, dilationH, dilationW, padding, act,
               [&](float* __restrict acc, const float* src, size_t k) {
                   // Each tap owns a block of ci rows by co columns. One input value scales a
                   // whole row into all the sums, so the inner loop adds to separate sums and
                   // needs no reordering.
                   const float* __restrict wk = weights + k * ci * co;
                   for (int i = 0; i < ci; ++i) {
                       const float v = src[i];
                       const float* __restrict row = wk + static_cast<size_t>(i) * co;
                       for (int o = 0; o < co; ++o) {
                           acc[o] += v * row[o];
                       }
                   }
               });
}

// Each channel is filtered on its own, with weights laid out as [kh][kw][c]. The channel count
// comes from inDims.c and also spaces the output pixels, so outDims.c has to equal it.
LUMISEG_CLONES
void depthwiseConv2d(const float* in, Dims inDims, const float* weights, const float* bias, int kh, int kw,
                     float* out, Dims outDims, int strideH, int strideW, int dilationH, int dilationW, Padding padding,
                     Activation act)
{
    const int c = inDims.c;
    windowSums(in, inDims, bias, kh, kw, out, outDims, c, strideH, strideW, dilationH, dilationW, padding, act,
               [&](float* __restrict acc, const float* __restrict src, size_t k) {
                   const float* __restrict wk = weights + k * c;
                   for (int i = 0; i < c; ++i) {
                       acc[i] += src[i] * wk[i];
                   }
               });
}

// Works the other way round from windowSums: each input pixel is spread over a kh x kw patch of
// the output, and overlapping patches add up. Weights are read with the output channel first, so
// they must not go through packConvWeights.
void transposeConv2d(const float* in, Dims inDims, const float* weights, const float* bias, int kh, int kw,
                     float* out, Dims outDims, int strideH, int strideW, Padding padding)
{
    const int ci = inDims.c;
    const int co = outDims.c;
    int padTop = 0;
    int padLeft = 0;
    if (padding == Padding::Same) {
        // This is the amount cropped from the front of the full-size result. For 2 inputs, stride
        // 2, kernel 4 and 4 outputs it is (2 + 4 - 4) / 2 = 1, so the first patch covers rows -1
        // to 2 and row -1 is dropped.
        padTop = std::max(0, (inDims.h - 1) * strideH + kh - outDims.h) / 2;
        padLeft = std::max(0, (inDims.w - 1) * strideW + kw - outDims.w) / 2;
    }
    // The bias goes in once per output before any patch is added; adding it with the patches would
    // count it once for every overlap.
    for (int p = 0; p < outDims.h * outDims.w; ++p) {
        for (int o = 0; o < co; ++o) {
            out[static_cast<size_t>(p) * co + o] = bias ? bias[o] : 0.0F;
        }
    }
    for (int iy = 0; iy < inDims.h; ++iy) {
        for (int ix = 0; ix < inDims.w; ++ix) {
            const float* __restrict src = in + (static_cast<size_t>(iy) * inDims.w + ix) * ci;
            for (int ky = 0; ky < kh; ++ky) {
                const int oy = iy * strideH - padTop + ky;
                if (oy < 0 || oy >= outDims.h) {
                    continue;
                }
                for (int kx = 0; kx < kw; ++kx) {
                    const int ox = ix * strideW - padLeft + kx;
                    if (ox < 0 || ox >= outDims.w) {
                        continue;
                    }
                    float* dst = out + (static_cast<size_t>(oy) * outDims.w + ox) * co;
                    for (int o = 0; o < co; ++o) {
                        const float* __restrict wk = weights + ((static_cast<size_t>(o) * kh + ky) * kw + kx) * ci;
                        float sum = 0.0F;
                        for (int i = 0; i < ci; ++i) {
                            sum += src[i] * wk[i];
                        }
                        dst[o] += sum;
                    }
                }
            }
        }
    }
}

void add(const float* a, Dims ad, const float* b, Dims bd, float* out, Dims od, Activation act)
{
    broadcast(a, ad, b, bd, out, od, act, [](float x, float y) { return x + y; });
}

void mul(const float* a, Dims ad, const float* b, Dims bd, float* out, Dims od, Activation act)
{
    broadcast(a, ad, b, bd, out, od, act, [](float x, float y) { return x * y; });
}

// Each element is read before its own slot is written, so in and out may be the same buffer. The
// same holds for hardSwish and logistic.
void relu(const float* in, float* out, int n)
{
    for (int i = 0; i < n; ++i) {
        out[i] = in[i] < 0.0F ? 0.0F : in[i];
    }
}

// Gives 0 up to -3 and about x from 3 on, with a curve between: x = 1 gives 1 * 4 / 6, about
// 0.667.
void hardSwish(const float* in, float* out, int n)
{
    for (int i = 0; i < n; ++i) {
        const float x = in[i];
        out[i] = x * std::min(std::max(x + 3.0F, 0.0F), 6.0F) * (1.0F / 6.0F);
    }
}

// The extremes settle without special cases: for a very negative input exp overflows to infinity
// and the quotient becomes 0, and for a large positive one it tends to 1.
void logistic(const float* in, float* out, int n)
{
    for (int i = 0; i < n; ++i) {
        out[i] = 1.0F / (1.0F + std::exp(-in[i]));
    }
}

// Averages each channel over all pixels, leaving c values in out. Going pixel by pixel reads the
// input in memory order while the channels' sums advance together.
void meanHw(const float* in, Dims inDims, float* out)
{
    const int c = inDims.c;
    std::vector<float> sum(static_cast<size_t>(c), 0.0F);
    const int n = inDims.h * inDims.w;
    for (int p = 0; p < n; ++p) {
        const float* __restrict src = in + static_cast<size_t>(p) * c;
        for (int i = 0; i < c; ++i) {
            sum[i] += src[i];
        }
    }
    for (int i = 0; i < c; ++i) {
        out[i] = sum[i] / static_cast<float>(n);
    }
}

void resizeBilinear(const float* in, Dims inDims, float* out, Dims outDims, bool alignCorners, bool halfPixelCenters)
{
    // Input step per output step. With aligned corners the last output lands on the last input: 3
    // to 5 gives 2 / 4 = 0.5, and 4 * 0.5 = 2. Without them it is 3 / 5 = 0.6. A single output
    // takes the plain ratio, which avoids dividing by zero.
    auto scale = [alignCorners](int inSize, int outSize) {
        if (alignCorners && outSize > 1) {
            return static_cast<float>(inSize - 1) / static_cast<float>(outSize - 1);
        }
        return static_cast<float>(inSize) / static_cast<float>(outSize);
    };
    const float sy = scale(inDims.h, outDims.h);
    const float sx = scale(inDims.w, outDims.w);
    const int c = inDims.c;
    for (int y = 0; y < outDims.h; ++y) {
        // Half-pixel centres can fall before the first row. For 2 rows to 4, y = 0 gives 0.5 * 0.5
        // - 0.5 = -0.25, so y0 and y1 both become 0 and dy is -0.25. The row weights 1.25 and
        // -0.25 then fall on the same row and add up to 1, which returns that row unchanged.
        const float fy = halfPixelCenters ? (static_cast<float>(y) + 0.5F) * sy - 0.5F : static_cast<float>(y) * sy;
        const int y0 = std::max(static_cast<int>(std::floor(fy)), 0);
        const int y1 = std::min(static_cast<int>(std::ceil(fy)), inDims.h - 1);
        const float dy = fy - static_cast<float>(y0);
        for (int x = 0; x < outDims.w; ++x) {
            const float fx = halfPixelCenters ? (static_cast<float>(x) + 0.5F) * sx - 0.5F : static_cast<float>(x) * sx;
            const int x0 = std::max(static_cast<int>(std::floor(fx)), 0);
            const int x1 = std::min(static_cast<int>(std::ceil(fx)), inDims.w - 1);
            const float dx = fx - static_cast<float>(x0);
            const float* __restrict p00 = in + (static_cast<size_t>(y0) * inDims.w + x0) * c;
            const float* __restrict p01 = in + (static_cast<size_t>(y0) * inDims.w + x1) * c;
            const float* __restrict p10 = in + (static_cast<size_t>(y1) * inDims.w + x0) * c;
            const float* __restrict p11 = in + (static_cast<size_t>(y1) * inDims.w + x1) * c;
            float* __restrict dst = out + (static_cast<size_t>(y) * outDims.w + x) * c;
            for (int i = 0; i < c; ++i) {
                dst[i] = p00[i] * (1.0F - dy) * (1.0F - dx) + p10[i] * dy * (1.0F - dx) + p01[i] * (1.0F - dy) * dx
                    + p11[i] * dy * dx;
            }
        }
    }
}

// Widens a half float (1 sign, 5 exponent, 10 mantissa bits) to a float by rebuilding its bits.
// Every finite half has an exact float, so nothing is rounded.
float halfToFloat(uint16_t h)
{
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000U) << 16;
    uint32_t exponent = (h >> 10) & 0x1FU;
    uint32_t mantissa = h & 0x3FFU;
    uint32_t bits = 0;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // Subnormal: normalise it.
            exponent = 127 - 15 + 1;
            // Shifts until the leading one reaches bit 10, lowering the exponent by one each time.
            // For h = 1 that takes 10 shifts, so 113 becomes 103, which stands for 2^-24.
            while ((mantissa & 0x400U) == 0) {
                mantissa <<= 1;
                --exponent;
            }
            // The leading one is implicit in a normal float, so it is removed; left in, it would
            // spill into the exponent field.
            mantissa &= 0x3FFU;
            bits = sign | (exponent << 23) | (mantissa << 13);
        }
    } else if (exponent == 0x1F) {
        // A zero mantissa gives infinity and any other stays a NaN, with its payload bits kept.
        bits = sign | 0x7F800000U | (mantissa << 13);
    } else {
        // Moves the exponent bias from 15 to 127 and widens the mantissa from 10 to 23 bits.
        // 0x3C00 has exponent 15, which becomes 127, so the value is 1.0.
        bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
    }
    float value = 0.0F;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

} // namespace lumiseg
