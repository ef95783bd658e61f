// The colour conversion routines: pixel arithmetic, byte order, row order, which rows and
// columns are converted, repacking, range compression, null pointers and bad indexes. Buffers
// are sized exactly, so a read or write past a plane shows under AddressSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "ColorConversion.h"

namespace {

using Bytes = std::vector<unsigned char>;

// --- The arithmetic as the routines define it, one pixel at a time --------------------------

struct Px {
    int a, b, c; // bytes in memory order
};

int clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

Px referenceRgb(int Y, int U, int V, unsigned int index)
{
    const int16_t* k = g_iYuv2RgbCoeffs[index];
    const int u = U - 128;
    const int v = V - 128;
    const bool computer = index % 2 == 1;
    int L = Y;
    if (computer) {
        const int y = std::max(Y - 16, 0);
        L = (((y * 64 * 2384) >> 16) + 1) >> 1;
    }
    const int r = clamp255(L + ((k[1] * u + k[0] * v + 4096) >> 13));
    const int g = clamp255(L + ((k[3] * u + k[2] * v + 4096) >> 13));
    const int b = clamp255(L + ((k[5] * u + k[4] * v + 4096) >> 13));
    return computer ? Px{r, g, b} : Px{b, g, r};
}

Px referenceYuv(int B, int G, int R, unsigned int index)
{
    const int16_t* k = g_iRgb2YuvCoeffs[index];
    const bool computer = index % 2 == 1;
    return {clamp255(((k[0] * R + k[1] * G + k[2] * B) >> 14) + (computer ? 16 : 0)),
            clamp255(((k[3] * R + k[4] * G + k[5] * B) >> 14) + 128),
            clamp255(((k[6] * R + k[7] * G + k[8] * B) >> 14) + 128)};
}

Bytes randomBytes(size_t n, std::mt19937& rng)
{
    Bytes out(n);
    std::uniform_int_distribution<int> d(0, 255);
    for (auto& b : out) {
        b = static_cast<unsigned char>(d(rng));
    }
    return out;
}

int rgbStride(int width)
{
    return (width * 3 + 3) & ~3;
}

// Converts a uniform 2x2 picture of (Y, U, V) through every YUV to RGB24 routine.
std::vector<Px> uniformThroughEveryRoutine(int Y, int U, int V, unsigned int index)
{
    std::vector<Px> out;
    auto first = [&](const Bytes& rgb) { out.push_back({rgb[0], rgb[1], rgb[2]}); };
    const Bytes yuy2 = {static_cast<unsigned char>(Y), static_cast<unsigned char>(U), static_cast<unsigned char>(Y),
                        static_cast<unsigned char>(V)};
    Bytes rgb(6);
    YUY2ToRGB24(yuy2.data(), rgb.data(), 2, 1, 4, 6, index);
    first(rgb);
    const Bytes luma(4, static_cast<unsigned char>(Y));
    const Bytes uv = {static_cast<unsigned char>(U), static_cast<unsigned char>(V)};
    const Bytes vu = {static_cast<unsigned char>(V), static_cast<unsigned char>(U)};
    rgb.assign(12, 0);
    NV12ToRGB24(luma.data(), uv.data(), rgb.data(), 2, 2, 2, 2, 6, index);
    first(rgb);
    I420ToRGB24(luma.data(), uv.data(), rgb.data(), 2, 2, 2, 1, 6, index);
    first(rgb);
    I420ToRGB24(luma.data(), uv.data(), uv.data() + 1, rgb.data(), 2, 2, 2, 1, 1, 6, index);
    first(rgb);
    YV12ToRGB24(luma.data(), vu.data(), rgb.data(), 2, 2, 2, 1, 6, index);
    first(rgb);
    return out;
}

} // namespace

// The coefficient tables against the standards' own luma weights (Kr, Kb): the YUV to RGB rows
// are the Cb/Cr-to-RGB factors times 219/224 (studio) or 255/224 (computer) in units of 1/8192;
// the RGB to YUV rows are the luma weights (times 219/255 for computer range) and the chroma
// weights times 224/219 (studio) or 224/255 (computer) in units of 1/16384. The BT.601 and
// BT.709 YUV to RGB rows keep an older rounding, up to 16 units off; every other entry is
// within 2 units of the exact value.
TEST(ColourConversion, CoefficientTablesFollowTheStandards)
{
    struct Standard {
        const char* name;
        double kr, kb;
        double yuvToRgbTolerance;
    };
    const Standard standards[] = {{"BT.601", 0.299, 0.114, 16}, {"BT.709", 0.2126, 0.0722, 16},
                                  {"BT.2020", 0.2627, 0.0593, 2}};
    for (unsigned int index = 0; index < 6; ++index) {
        const Standard& st = standards[index / 2];
        const bool computer = index % 2 == 1;
        const double kg = 1.0 - st.kr - st.kb;
        SCOPED_TRACE(testing::Message() << st.name << (computer ? " computer" : " studio"));

        // R = Y + 2(1-Kr) Cr; G = Y - 2Kr(1-Kr)/Kg Cr - 2Kb(1-Kb)/Kg Cb; B = Y + 2(1-Kb) Cb,
        // as pairs (Cr, Cb) for red, green, blue.
        const double toRgb = (computer ? 255.0 : 219.0) / 224.0 * 8192.0;
        const double rgbRow[6] = {2 * (1 - st.kr), 0, -2 * st.kr * (1 - st.kr) / kg, -2 * st.kb * (1 - st.kb) / kg,
                                  0, 2 * (1 - st.kb)};
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(g_iYuv2RgbCoeffs[index][i], rgbRow[i] * toRgb, st.yuvToRgbTolerance) << "entry " << i;
        }

        // Y = Kr R + Kg G + Kb B; Cb = (B - Y) / (2(1-Kb)); Cr = (R - Y) / (2(1-Kr)).
        const double luma = (computer ? 219.0 / 255.0 : 1.0) * 16384.0;
        const double chroma = (computer ? 224.0 / 255.0 : 224.0 / 219.0) * 16384.0;
        const double yuvRow[9] = {st.kr * luma,
                                  kg * luma,
                                  st.kb * luma,
                                  -st.kr / (2 * (1 - st.kb)) * chroma,
                                  -kg / (2 * (1 - st.kb)) * chroma,
                                  0.5 * chroma,
                                  0.5 * chroma,
                                  -kg / (2 * (1 - st.kr)) * chroma,
                                  -st.kb / (2 * (1 - st.kr)) * chroma};
        for (int i = 0; i < 9; ++i) {
            EXPECT_NEAR(g_iRgb2YuvCoeffs[index][i], yuvRow[i], 2.0) << "entry " << i;
        }
    }
}

TEST(ColourConversion, PixelArithmetic)
{
    struct Row {
        int y, u, v;
        unsigned int index;
        Px bytes;
    };
    const Row rows[] = {
        {16, 128, 128, 1, {0, 0, 0}},
        {235, 128, 128, 1, {255, 255, 255}},
        {126, 128, 128, 1, {128, 128, 128}},
        {10, 128, 128, 1, {0, 0, 0}},  // below 16 reads as 16
        {255, 128, 128, 1, {255, 255, 255}}, // 278 clamped
        {20, 128, 128, 1, {5, 5, 5}},
        {235, 128, 128, 0, {235, 235, 235}},
        // Studio output is B, G, R: strong V (red) lands in the third byte.
        {81, 90, 240, 0, referenceRgb(81, 90, 240, 0)},
        {81, 90, 240, 1, referenceRgb(81, 90, 240, 1)},
    };
    for (const Row& row : rows) {
        for (const Px& got : uniformThroughEveryRoutine(row.y, row.u, row.v, row.index)) {
            EXPECT_EQ(got.a, row.bytes.a) << row.y << "," << row.u << "," << row.v << " index " << row.index;
            EXPECT_EQ(got.b, row.bytes.b) << row.y << "," << row.u << "," << row.v << " index " << row.index;
            EXPECT_EQ(got.c, row.bytes.c) << row.y << "," << row.u << "," << row.v << " index " << row.index;
        }
    }
    const Px red = referenceRgb(81, 90, 240, 0);
    EXPECT_GT(red.c, 200); // red last in studio order
    EXPECT_LT(red.a, 40);
}

TEST(ColourConversion, RgbToYuvArithmetic)
{
    struct Row {
        int b, g, r;
        unsigned int index;
        int y, u, v;
    };
    const Row rows[] = {
        {255, 255, 255, 1, 234, 128, 128}, {0, 0, 0, 1, 16, 128, 128}, {0, 0, 255, 1, 81, 90, 239},
        {128, 128, 128, 1, 125, 128, 128}, {255, 255, 255, 0, 255, 128, 128}, {255, 0, 0, 0, 29, 255, 106},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.b << "," << row.g << "," << row.r << " index " << row.index);
        Bytes rgb(12);
        for (int i = 0; i < 4; ++i) {
            rgb[3 * i] = static_cast<unsigned char>(row.b);
            rgb[3 * i + 1] = static_cast<unsigned char>(row.g);
            rgb[3 * i + 2] = static_cast<unsigned char>(row.r);
        }
        Bytes yuy2(8);
        RGB24ToYUY2(rgb.data(), yuy2.data(), 2, 2, 6, 4, row.index);
        EXPECT_EQ(yuy2[0], row.y);
        EXPECT_EQ(yuy2[1], row.u);
        EXPECT_EQ(yuy2[3], row.v);
        Bytes luma(4), chroma(2), uv(2);
        RGB24ToYV12(rgb.data(), luma.data(), chroma.data(), 2, 2, 6, 2, 1, row.index);
        EXPECT_EQ(luma[3], row.y);
        EXPECT_EQ(chroma[0], row.v); // V plane first
        EXPECT_EQ(chroma[1], row.u);
        RGB24ToNV12(rgb.data(), luma.data(), uv.data(), 2, 2, 6, 2, 2, row.index);
        EXPECT_EQ(luma[0], row.y);
        EXPECT_EQ(uv[0], row.u);
        EXPECT_EQ(uv[1], row.v);
    }
}

// Every route against the per-pixel definition on random frames; widths cover whole vector
// steps (64, 32 and 16 pixels), remainders and all of them together.
TEST(ColourConversion, RoutesMatchTheDefinitionAtEveryWidth)
{
    std::mt19937 rng(7);
    const int widths[] = {2, 4, 6, 8, 10, 14, 16, 18, 20, 24, 30, 32, 34, 48, 50, 64, 66, 82, 98, 128, 162, 178, 194};
    for (const int w : widths) {
        for (const int h : {2, 4, 6}) {
            const int cw = (w + 1) / 2;
            const int ch = (h + 1) / 2;
            const Bytes y = randomBytes(static_cast<size_t>(w) * h, rng);
            const Bytes u = randomBytes(static_cast<size_t>(cw) * ch, rng);
            const Bytes v = randomBytes(static_cast<size_t>(cw) * ch, rng);
            Bytes uv(static_cast<size_t>(2 * cw) * ch), iuv(static_cast<size_t>(cw) * ch * 2), vu(iuv.size());
            Bytes yuy2(static_cast<size_t>(4 * cw) * h);
            for (int r = 0; r < ch; ++r) {
                for (int k = 0; k < cw; ++k) {
                    uv[r * 2 * cw + 2 * k] = u[r * cw + k];
                    uv[r * 2 * cw + 2 * k + 1] = v[r * cw + k];
                    iuv[r * cw + k] = u[r * cw + k];
                    iuv[(ch + r) * cw + k] = v[r * cw + k];
                    vu[r * cw + k] = v[r * cw + k];
                    vu[(ch + r) * cw + k] = u[r * cw + k];
                }
            }
            for (int r = 0; r < h; ++r) {
                for (int k = 0; k < w / 2; ++k) {
                    unsigned char* p = &yuy2[r * 4 * cw + 4 * k];
                    p[0] = y[r * w + 2 * k];
                    p[1] = u[(r / 2) * cw + k];
                    p[2] = y[r * w + 2 * k + 1];
                    p[3] = v[(r / 2) * cw + k];
                }
            }
            for (unsigned int index = 0; index < 6; ++index) {
                SCOPED_TRACE(testing::Message() << w << "x" << h << " index " << index);
                const int stride = rgbStride(w);
                std::vector<Bytes> outs(6, Bytes(static_cast<size_t>(stride) * h, 0));
                YUY2ToRGB24(yuy2.data(), outs[0].data(), w, -h, 4 * cw, stride, index);
                NV12ToRGB24(y.data(), uv.data(), outs[1].data(), w, -h, w, 2 * cw, stride, index);
                I420ToRGB24(y.data(), u.data(), v.data(), outs[2].data(), w, -h, w, cw, cw, stride, index);
                I420ToRGB24(y.data(), iuv.data(), outs[3].data(), w, -h, w, cw, stride, index);
                YV12ToRGB24(y.data(), vu.data(), outs[4].data(), w, -h, w, cw, stride, index);
                // The YUY2 routine sees every row with its own chroma pair here: the same samples.
                int mismatches = 0;
                for (int r = 0; r < h; ++r) {
                    for (int x = 0; x < w; ++x) {
                        const Px want = referenceRgb(y[r * w + x], u[(r / 2) * cw + x / 2], v[(r / 2) * cw + x / 2], index);
                        for (int o = 0; o < 5; ++o) {
                            const unsigned char* p = &outs[o][r * stride + 3 * x];
                            mismatches += (p[0] != want.a || p[1] != want.b || p[2] != want.c) ? 1 : 0;
                        }
                    }
                }
                EXPECT_EQ(mismatches, 0);
            }
        }
    }
}

TEST(ColourConversion, RowOrderAndConvertedRows)
{
    // Each YUY2 row a different grey: Y = 16 + 40 * row.
    const int w = 8;
    Bytes yuy2(static_cast<size_t>(w) * 2 * 4);
    for (int r = 0; r < 4; ++r) {
        for (int x = 0; x < w; ++x) {
            yuy2[r * w * 2 + 2 * x] = static_cast<unsigned char>(16 + 40 * r);
            yuy2[r * w * 2 + 2 * x + 1] = 128;
        }
    }
    auto firstByteOfRows = [&](int height, int rows) {
        Bytes rgb(static_cast<size_t>(rgbStride(w)) * rows, 0xAA);
        YUY2ToRGB24(yuy2.data(), rgb.data(), w, height, w * 2, rgbStride(w), 0);
        std::vector<int> out;
        for (int r = 0; r < rows; ++r) {
            out.push_back(rgb[r * rgbStride(w)]);
        }
        return out;
    };
    EXPECT_EQ(firstByteOfRows(4, 4), (std::vector<int>{136, 96, 56, 16})); // bottom-up
    EXPECT_EQ(firstByteOfRows(-4, 4), (std::vector<int>{16, 56, 96, 136}));
    EXPECT_EQ(firstByteOfRows(-3, 3), (std::vector<int>{16, 56, 96}));    // YUY2: all three rows

    // 4:2:0: height 3 converts two rows, height 1 none.
    const Bytes luma(static_cast<size_t>(w) * 3, 100);
    const Bytes uv(static_cast<size_t>(w) * 2, 128);
    Bytes rgb(static_cast<size_t>(rgbStride(w)) * 3, 0xAA);
    NV12ToRGB24(luma.data(), uv.data(), rgb.data(), w, -3, w, w, rgbStride(w), 0);
    EXPECT_EQ(rgb[0], 100);
    EXPECT_EQ(rgb[rgbStride(w)], 100);
    EXPECT_EQ(rgb[2 * rgbStride(w)], 0xAA);
    Bytes untouched(static_cast<size_t>(rgbStride(w)), 0xAA);
    NV12ToRGB24(luma.data(), uv.data(), untouched.data(), w, -1, w, w, rgbStride(w), 0);
    EXPECT_EQ(untouched, Bytes(static_cast<size_t>(rgbStride(w)), 0xAA));
}

TEST(ColourConversion, OddWidthLeavesTheLastPixel)
{
    const int w = 7;
    const Bytes yuy2(16, 128); // four pairs of data, only three and a half used
    Bytes rgb(24, 0xAA);
    YUY2ToRGB24(yuy2.data(), rgb.data(), w, -1, 16, 24, 0);
    EXPECT_EQ(rgb[17], 128);
    EXPECT_EQ(rgb[18], 0xAA);
    EXPECT_EQ(rgb[20], 0xAA);
    const Bytes luma(14, 128), chroma(8, 128);
    Bytes rgb420(48, 0xAA);
    I420ToRGB24(luma.data(), chroma.data(), rgb420.data(), w, -2, w, 4, 24, 0);
    EXPECT_EQ(rgb420[17], 128);
    EXPECT_EQ(rgb420[18], 0xAA);
    EXPECT_EQ(rgb420[24 + 17], 128);
    EXPECT_EQ(rgb420[24 + 18], 0xAA);
}

TEST(ColourConversion, SharedChromaBufferLayout)
{
    // Height -4 with chroma stride s: V at the chroma pointer, U 2 x s behind it.
    const int s = 3;
    Bytes rgb(static_cast<size_t>(4) * 6);
    for (int i = 0; i < 8; ++i) {
        rgb[3 * i] = 0;       // B
        rgb[3 * i + 1] = 0;   // G
        rgb[3 * i + 2] = 255; // R
    }
    Bytes luma(8), chroma(static_cast<size_t>(4) * s, 0xEE);
    RGB24ToYV12(rgb.data(), luma.data(), chroma.data(), 2, -4, 6, 2, s, 1);
    EXPECT_EQ(chroma[0], 239);     // V, row 0
    EXPECT_EQ(chroma[s], 239);     // V, row 1
    EXPECT_EQ(chroma[2 * s], 90);  // U, row 0
    EXPECT_EQ(chroma[3 * s], 90);  // U, row 1
    EXPECT_EQ(chroma[1], 0xEE);    // beyond the one chroma sample a row
}

TEST(ColourConversion, Repacking)
{
    // YUY2 to YV12: two rows with V 1 and 2 give V 2 in every column (rounded up).
    const int w = 34;
    Bytes yuy2(static_cast<size_t>(w) * 2 * 2);
    for (int r = 0; r < 2; ++r) {
        for (int k = 0; k < w / 2; ++k) {
            unsigned char* p = &yuy2[r * w * 2 + 4 * k];
            p[0] = static_cast<unsigned char>(10 + r);
            p[1] = static_cast<unsigned char>(100 + r);
            p[2] = static_cast<unsigned char>(20 + r);
            p[3] = static_cast<unsigned char>(1 + r);
        }
    }
    Bytes y(static_cast<size_t>(w) * 2), u(w / 2), v(w / 2);
    YUY2ToYV12(yuy2.data(), y.data(), u.data(), v.data(), w, 2, w * 2, w, w / 2);
    EXPECT_EQ(v, Bytes(w / 2, 2));
    EXPECT_EQ(u, Bytes(w / 2, 101));
    EXPECT_EQ(y[0], 10);
    EXPECT_EQ(y[w + 1], 21);
    Bytes nvY(static_cast<size_t>(w) * 2), nvUV(w);
    YUY2ToNV12(yuy2.data(), nvY.data(), nvUV.data(), w, -2, w * 2, w, w);
    EXPECT_EQ(nvUV[0], 101);
    EXPECT_EQ(nvUV[1], 2);
    EXPECT_EQ(nvY, y);

    // NV12 to YUY2 at width 8: the second output row carries the second luma row.
    Bytes luma(16), uv(8);
    for (int i = 0; i < 16; ++i) {
        luma[i] = static_cast<unsigned char>(i);
    }
    for (int i = 0; i < 8; ++i) {
        uv[i] = static_cast<unsigned char>(200 + i);
    }
    Bytes packed(32);
    NV12ToYUY2(luma.data(), uv.data(), packed.data(), 8, 2, 8, 8, 16);
    EXPECT_EQ(packed[16], 8);
    EXPECT_EQ(packed[18], 9);
    EXPECT_EQ(packed[17], 200);
    EXPECT_EQ(packed[19], 201);

    // Between 4:2:0 layouts chroma moves unchanged; round trips give the same frame back.
    std::mt19937 rng(3);
    const Bytes fy = randomBytes(32, rng), fu = randomBytes(8, rng), fv = randomBytes(8, rng);
    Bytes ny(32), nuv(16), yv(32), yvc(16), back(32), backUV(16);
    I420ToNV12(fy.data(), fu.data(), fv.data(), ny.data(), nuv.data(), 8, 4, 8, 4, 4, 8, 8);
    NV12ToYV12(ny.data(), nuv.data(), yv.data(), yvc.data(), 8, 4, 8, 8, 8, 4);
    EXPECT_EQ(Bytes(yvc.begin(), yvc.begin() + 8), fv);
    EXPECT_EQ(Bytes(yvc.begin() + 8, yvc.end()), fu);
    YV12ToNV12(yv.data(), yvc.data(), back.data(), backUV.data(), 8, 4, 8, 4, 8, 8);
    EXPECT_EQ(back, fy);
    EXPECT_EQ(backUV, nuv);
    Bytes shared(16);
    std::copy(fu.begin(), fu.end(), shared.begin());
    std::copy(fv.begin(), fv.end(), shared.begin() + 8);
    Bytes viaShared(16);
    I420ToNV12(fy.data(), shared.data(), back.data(), viaShared.data(), 8, 4, 8, 4, 8, 8);
    EXPECT_EQ(viaShared, nuv);
    Bytes p1(64), p2(64), p3(64), p4(64);
    I420ToYUY2(fy.data(), fu.data(), fv.data(), p1.data(), 8, 4, 8, 4, 4, 16);
    I420ToYUY2(fy.data(), shared.data(), p2.data(), 8, 4, 8, 4, 16);
    YV12ToYUY2(yv.data(), yvc.data(), p3.data(), 8, 4, 8, 4, 16);
    NV12ToYUY2(ny.data(), nuv.data(), p4.data(), 8, 4, 8, 8, 16);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(p1, p3);
    EXPECT_EQ(p1, p4);
}

// An odd height or width never reaches past the picture's planes (exact-size buffers): the
// last row is converted alone, with the chroma row that covers it.
TEST(ColourConversion, OddSizesStayInsideThePlanes)
{
    const int w = 5;
    const int h = 3;
    const int cw = 3;
    const int ch = 2;
    Bytes yuy2(static_cast<size_t>(w + 1) * 2 * h);
    for (int r = 0; r < h; ++r) {
        for (int k = 0; k < cw; ++k) {
            unsigned char* p = &yuy2[r * (w + 1) * 2 + 4 * k];
            p[0] = p[2] = static_cast<unsigned char>(50 + r);
            p[1] = static_cast<unsigned char>(60 + r);
            p[3] = static_cast<unsigned char>(70 + r);
        }
    }
    Bytes y(static_cast<size_t>(w) * h), u(static_cast<size_t>(cw) * ch, 0), v(static_cast<size_t>(cw) * ch, 0);
    YUY2ToYV12(yuy2.data(), y.data(), u.data(), v.data(), w, h, (w + 1) * 2, w, cw);
    EXPECT_EQ(y[2 * w], 52);
    EXPECT_EQ(u[cw], 62); // the lone last row keeps its own chroma
    EXPECT_EQ(v[cw], 72);

    const Bytes ny(static_cast<size_t>(w) * h, 9), nuv(static_cast<size_t>(2 * cw) * ch, 7);
    Bytes outY(static_cast<size_t>(w) * h), outC(static_cast<size_t>(cw) * ch * 2);
    NV12ToYV12(ny.data(), nuv.data(), outY.data(), outC.data(), w, h, w, 2 * cw, w, cw);
    EXPECT_EQ(outY, ny);
    EXPECT_EQ(outC, Bytes(outC.size(), 7));
    Bytes packed(static_cast<size_t>(w + 1) * 2 * h);
    NV12ToYUY2(ny.data(), nuv.data(), packed.data(), w, h, w, 2 * cw, (w + 1) * 2);
    EXPECT_EQ(packed[2 * (w + 1) * 2], 9);
    Bytes back(static_cast<size_t>(w) * h), backUV(static_cast<size_t>(2 * cw) * ch);
    YV12ToNV12(outY.data(), outC.data(), back.data(), backUV.data(), w, h, w, cw, w, 2 * cw);
    EXPECT_EQ(backUV, nuv);
}

TEST(ColourConversion, RangeCompression)
{
    // In place, strides 40 and 76 (not multiples of 16): every byte once, nothing behind the
    // planes; each plane holds all 256 values, through the 64, 32 and 16-byte steps and the rest.
    const int h = 7;
    const int ys = 40;
    const int cs = 76;
    const size_t ySize = static_cast<size_t>(ys) * h;
    const size_t cSize = static_cast<size_t>(cs) * ((h + 1) / 2);
    Bytes frame(ySize + 2 * cSize + 8, 0);
    for (size_t i = 0; i < ySize + 2 * cSize; ++i) {
        frame[i] = static_cast<unsigned char>(i * 37);
    }
    const Bytes before = frame;
    I420FullToLimited(frame.data(), frame.data(), h, ys, cs, cs, 0, ySize, ySize + cSize);
    for (size_t i = 0; i < ySize; ++i) {
        ASSERT_EQ(frame[i], (219 * before[i] + 4315) >> 8) << i;
    }
    for (size_t i = ySize; i < ySize + 2 * cSize; ++i) {
        ASSERT_EQ(frame[i], (224 * before[i] + 4320) >> 8) << i;
    }
    EXPECT_EQ(Bytes(frame.end() - 8, frame.end()), Bytes(8, 0));

    Bytes out(9);
    Bytes in = {0, 128, 255, 0, 128, 255, 0, 128, 255};
    I420FullToLimited(in.data(), out.data(), 1, 3, 3, 3, 0, 3, 6);
    EXPECT_EQ(out, (Bytes{16, 126, 235, 16, 128, 240, 16, 128, 240}));
    Bytes same = in;
    I420FullToLimited(in.data(), same.data(), 0, 3, 3, 3, 0, 3, 6);
    EXPECT_EQ(same, in);
}

TEST(ColourConversion, RangeCompressionAtEveryOutputAlignment)
{
    // Source and destination apart, each plane starting anywhere within a 64-byte line, with
    // rows long enough for whole 64-byte steps between a partial first and last line: every
    // byte is checked against the formula and the bytes around the planes stay untouched.
    struct Case {
        int height, yStride, cStride;
    };
    const Case cases[] = {{2, 1, 1}, {5, 63, 33}, {9, 200, 100}, {16, 640, 320}, {3, 1000, 517}};
    const size_t srcShifts[] = {0, 5, 63};
    for (const Case& c : cases) {
        for (size_t shift = 0; shift < 64; shift += 3) {
            for (const size_t srcShift : srcShifts) {
                const size_t ySize = static_cast<size_t>(c.yStride) * c.height;
                const size_t cSize = static_cast<size_t>(c.cStride) * ((c.height + 1) / 2);
                const size_t uOffset = ySize + 7;
                const size_t vOffset = uOffset + cSize + 64;
                const size_t total = vOffset + cSize + 64;
                Bytes src(total + 128), dst(total + 128, 0xC3);
                for (size_t i = 0; i < src.size(); ++i) {
                    src[i] = static_cast<unsigned char>(i * 101 + 7);
                }
                // Bases on a 64-byte line, then shifted.
                const auto lineUp = [](unsigned char* p) {
                    return p + ((64 - (reinterpret_cast<uintptr_t>(p) & 63)) & 63);
                };
                const unsigned char* in = lineUp(src.data()) + srcShift;
                unsigned char* out = lineUp(dst.data()) + shift;
                I420FullToLimited(in, out, c.height, c.yStride, c.cStride, c.cStride, 0, uOffset, vOffset);
                Bytes expected(dst);
                unsigned char* e = expected.data() + (out - dst.data());
                for (size_t i = 0; i < ySize; ++i) {
                    e[i] = static_cast<unsigned char>((219 * in[i] + 4315) >> 8);
                }
                for (const size_t off : {uOffset, vOffset}) {
                    for (size_t i = off; i < off + cSize; ++i) {
                        e[i] = static_cast<unsigned char>((224 * in[i] + 4320) >> 8);
                    }
                }
                ASSERT_EQ(dst, expected) << c.height << "x" << c.yStride << " shift " << shift << " source shift "
                                         << srcShift;
            }
        }
    }
}

TEST(ColourConversion, BadIndexAndNullPointersWriteNothing)
{
    const Bytes src(64, 128);
    Bytes dst(64, 0xAA);
    const Bytes untouched = dst;
    YUY2ToRGB24(src.data(), dst.data(), 2, 2, 4, 8, 6);
    NV12ToRGB24(src.data(), src.data(), dst.data(), 2, 2, 2, 2, 8, 6);
    I420ToRGB24(src.data(), src.data(), dst.data(), 2, 2, 2, 1, 8, 7);
    I420ToRGB24(src.data(), src.data(), src.data(), dst.data(), 2, 2, 2, 1, 1, 8, 100);
    YV12ToRGB24(src.data(), src.data(), dst.data(), 2, 2, 2, 1, 8, 6);
    RGB24ToYUY2(src.data(), dst.data(), 2, 2, 8, 4, 6);
    RGB24ToYV12(src.data(), dst.data(), dst.data() + 8, 2, 2, 8, 2, 1, 6);
    RGB24ToNV12(src.data(), dst.data(), dst.data() + 8, 2, 2, 8, 2, 2, 6);
    EXPECT_EQ(dst, untouched);

    const int16_t* c = g_iYuv2RgbCoeffs[1];
    YUY2ToRGB24_COMPUTER(nullptr, dst.data(), 2, 2, 4, 8, c);
    YUY2ToRGB24_STUDIO(src.data(), nullptr, 2, 2, 4, 8, c);
    NV12ToRGB24_COMPUTER(src.data(), nullptr, dst.data(), 2, 2, 2, 2, 8, c);
    I420ToRGB24_STUDIO(src.data(), src.data(), nullptr, dst.data(), 2, 2, 2, 1, 1, 8, c);
    I420ToRGB24_COMPUTER(nullptr, src.data(), dst.data(), 2, 2, 2, 1, 8, c);
    YV12ToRGB24_COMPUTER(src.data(), nullptr, dst.data(), 2, 2, 2, 1, 8, c);
    YUY2ToYV12(src.data(), dst.data(), dst.data() + 8, nullptr, 2, 2, 4, 2, 1);
    YUY2ToNV12(nullptr, dst.data(), dst.data() + 8, 2, 2, 4, 2, 2);
    YUY2ToNV12(src.data(), dst.data(), nullptr, 2, 2, 4, 2, 2);
    NV12ToYUY2(nullptr, src.data(), dst.data(), 2, 2, 2, 2, 4);
    I420ToYUY2(src.data(), src.data(), src.data(), nullptr, 2, 2, 2, 1, 1, 4);
    EXPECT_EQ(dst, untouched);
}

TEST(ColourConversion, RgbToYuvMatchesTheDefinition)
{
    std::mt19937 rng(11);
    const int w = 18;
    const int h = 4;
    const Bytes rgb = randomBytes(static_cast<size_t>(w) * 3 * h, rng);
    auto mean = [](int a, int b) { return (a + b + 1) >> 1; };
    for (unsigned int index = 0; index < 6; ++index) {
        SCOPED_TRACE(index);
        Bytes yuy2(static_cast<size_t>(w) * 2 * h), y(static_cast<size_t>(w) * h), uv(static_cast<size_t>(w) * h / 2);
        // Positive height: the RGB24 picture lies bottom-up.
        RGB24ToYUY2(rgb.data(), yuy2.data(), w, h, w * 3, w * 2, index);
        RGB24ToNV12(rgb.data(), y.data(), uv.data(), w, -h, w * 3, w, w, index);
        for (int r = 0; r < h; ++r) {
            for (int x = 0; x < w; x += 2) {
                const unsigned char* up = &rgb[(h - 1 - r) * w * 3 + 3 * x];
                const Px a = referenceYuv(up[0], up[1], up[2], index);
                const Px b = referenceYuv(up[3], up[4], up[5], index);
                const unsigned char* p = &yuy2[r * w * 2 + 2 * x];
                EXPECT_EQ(p[0], a.a);
                EXPECT_EQ(p[1], mean(a.b, b.b));
                EXPECT_EQ(p[2], b.a);
                EXPECT_EQ(p[3], mean(a.c, b.c));
            }
        }
        for (int r = 0; r < h; r += 2) {
            for (int x = 0; x < w; x += 2) {
                const unsigned char* t = &rgb[r * w * 3 + 3 * x];
                const unsigned char* d = t + w * 3;
                const Px a = referenceYuv(t[0], t[1], t[2], index), b = referenceYuv(t[3], t[4], t[5], index);
                const Px c = referenceYuv(d[0], d[1], d[2], index), e = referenceYuv(d[3], d[4], d[5], index);
                EXPECT_EQ(y[r * w + x], a.a);
                EXPECT_EQ(y[(r + 1) * w + x + 1], e.a);
                EXPECT_EQ(uv[(r / 2) * w + x], mean(mean(a.b, b.b), mean(c.b, e.b)));
                EXPECT_EQ(uv[(r / 2) * w + x + 1], mean(mean(a.c, b.c), mean(c.c, e.c)));
            }
        }
    }
}

// RGB24 to YUY2, YV12 and NV12 against the per-pixel definition, over whole output buffers:
// widths below, at and around the 16-pixel vector step (odd ones included, whose last column
// stays untouched), both row orders (an odd last row of a top-down picture stays untouched),
// every coefficient row, and pixels at the extremes that saturate the studio chroma.
TEST(ColourConversion, RgbToYuvRoutesMatchTheDefinitionAtEveryWidth)
{
    std::mt19937 rng(23);
    auto mean = [](int a, int b) { return (a + b + 1) >> 1; };
    const unsigned char fill = 0xA5;
    for (const int w : {1, 2, 3, 15, 16, 17, 18, 31, 32, 33, 47, 48, 50, 65, 97}) {
        for (const int h : {2, -3, 4}) {
            const int rows = std::abs(h);
            const int stride = rgbStride(w) + 4;
            Bytes rgb = randomBytes(static_cast<size_t>(stride) * rows, rng);
            // Pure blue, red, white and black at the start of each row.
            const unsigned char extremes[][3] = {{255, 0, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}};
            for (int r = 0; r < rows; ++r) {
                for (int i = 0; i < 4 && i < w; ++i) {
                    std::copy(extremes[(i + r) % 4], extremes[(i + r) % 4] + 3, &rgb[r * stride + 3 * i]);
                }
            }
            // Picture row r (top-down) of the RGB24 memory: bottom-up for a positive height.
            auto px = [&](int r, int x, unsigned int index) {
                const unsigned char* p = &rgb[(h > 0 ? rows - 1 - r : r) * stride + 3 * x];
                return referenceYuv(p[0], p[1], p[2], index);
            };
            const int even = rows & ~1;
            const int cw = (w + 1) / 2;
            const int ch = (rows + 1) / 2;
            for (unsigned int index = 0; index < 6; ++index) {
                SCOPED_TRACE(testing::Message() << w << "x" << h << " index " << index);
                Bytes wantYuy2(static_cast<size_t>(2 * w + 2) * rows, fill), gotYuy2(wantYuy2);
                Bytes wantY(static_cast<size_t>(w) * rows, fill), gotY(wantY), gotY2(wantY);
                Bytes wantYv12(static_cast<size_t>(cw) * ch * 2, fill), gotYv12(wantYv12);
                Bytes wantNv12(static_cast<size_t>(2 * cw) * ch, fill), gotNv12(wantNv12);
                for (int r = 0; r < even; ++r) {
                    for (int x = 0; x + 1 < w; x += 2) {
                        const Px a = px(r, x, index), b = px(r, x + 1, index);
                        unsigned char* p = &wantYuy2[r * (2 * w + 2) + 2 * x];
                        p[0] = static_cast<unsigned char>(a.a);
                        p[1] = static_cast<unsigned char>(mean(a.b, b.b));
                        p[2] = static_cast<unsigned char>(b.a);
                        p[3] = static_cast<unsigned char>(mean(a.c, b.c));
                        wantY[r * w + x] = static_cast<unsigned char>(a.a);
                        wantY[r * w + x + 1] = static_cast<unsigned char>(b.a);
                        if (r % 2 == 1) {
                            const Px c = px(r - 1, x, index), d = px(r - 1, x + 1, index);
                            const int k = r / 2;
                            const int U = mean(mean(c.b, d.b), mean(a.b, b.b));
                            const int V = mean(mean(c.c, d.c), mean(a.c, b.c));
                            wantYv12[k * cw + x / 2] = static_cast<unsigned char>(V); // V plane first
                            wantYv12[(ch + k) * cw + x / 2] = static_cast<unsigned char>(U);
                            wantNv12[k * 2 * cw + x] = static_cast<unsigned char>(U);
                            wantNv12[k * 2 * cw + x + 1] = static_cast<unsigned char>(V);
                        }
                    }
                }
                RGB24ToYUY2(rgb.data(), gotYuy2.data(), w, h, stride, 2 * w + 2, index);
                RGB24ToYV12(rgb.data(), gotY.data(), gotYv12.data(), w, h, stride, w, cw, index);
                RGB24ToNV12(rgb.data(), gotY2.data(), gotNv12.data(), w, h, stride, w, 2 * cw, index);
                EXPECT_EQ(gotYuy2, wantYuy2);
                EXPECT_EQ(gotY, wantY);
                EXPECT_EQ(gotYv12, wantYv12);
                EXPECT_EQ(gotY2, wantY);
                EXPECT_EQ(gotNv12, wantNv12);
            }
        }
    }
}

// Repacking against the plain sample moves, at widths that take the vector steps (16, 32 and 64
// pixels, 32 chroma samples from 64 pixels up), their remainders and an odd last column, and
// heights with an odd last row.
TEST(ColourConversion, RepackingMatchesAtEveryWidth)
{
    std::mt19937 rng(5);
    for (const int w : {8, 16, 34, 50, 51, 64, 97, 130, 242, 257}) {
        for (const int h : {2, 3, 4}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h);
            const int cw = (w + 1) / 2;
            const int ch = (h + 1) / 2;
            const Bytes y = randomBytes(static_cast<size_t>(w) * h, rng);
            const Bytes u = randomBytes(static_cast<size_t>(cw) * ch, rng);
            const Bytes v = randomBytes(static_cast<size_t>(cw) * ch, rng);
            Bytes nv12UV(static_cast<size_t>(2 * cw) * ch), yv12C(static_cast<size_t>(cw) * ch * 2);
            for (int r = 0; r < ch; ++r) {
                for (int k = 0; k < cw; ++k) {
                    nv12UV[r * 2 * cw + 2 * k] = u[r * cw + k];
                    nv12UV[r * 2 * cw + 2 * k + 1] = v[r * cw + k];
                    yv12C[r * cw + k] = v[r * cw + k];
                    yv12C[(ch + r) * cw + k] = u[r * cw + k];
                }
            }
            const int yuy2Stride = 4 * cw;
            Bytes yuy2(static_cast<size_t>(yuy2Stride) * h, 0);
            for (int r = 0; r < h; ++r) {
                for (int k = 0; k < w / 2; ++k) {
                    unsigned char* p = &yuy2[r * yuy2Stride + 4 * k];
                    p[0] = y[r * w + 2 * k];
                    p[1] = u[(r / 2) * cw + k];
                    p[2] = y[r * w + 2 * k + 1];
                    p[3] = v[(r / 2) * cw + k];
                }
            }

            Bytes outY(y.size()), outUV(nv12UV.size()), outC(yv12C.size());
            I420ToNV12(y.data(), u.data(), v.data(), outY.data(), outUV.data(), w, h, w, cw, cw, w, 2 * cw);
            EXPECT_EQ(outY, y);
            EXPECT_EQ(outUV, nv12UV);
            NV12ToYV12(y.data(), nv12UV.data(), outY.data(), outC.data(), w, h, w, 2 * cw, w, cw);
            EXPECT_EQ(outC, yv12C);
            outUV.assign(outUV.size(), 0);
            YV12ToNV12(y.data(), yv12C.data(), outY.data(), outUV.data(), w, h, w, cw, w, 2 * cw);
            EXPECT_EQ(outUV, nv12UV);
            // Chroma rows with padding behind them are moved row by row; the padding stays.
            {
                const int pad = 7;
                const int ps = cw + pad;
                Bytes pu(static_cast<size_t>(ps) * ch, 0xEE), pv(pu.size(), 0xEE);
                for (int r = 0; r < ch; ++r) {
                    for (int k = 0; k < cw; ++k) {
                        pu[r * ps + k] = u[r * cw + k];
                        pv[r * ps + k] = v[r * cw + k];
                    }
                }
                const int uvs = 2 * cw + pad;
                Bytes puv(static_cast<size_t>(uvs) * ch, 0xEE);
                I420ToNV12(y.data(), pu.data(), pv.data(), outY.data(), puv.data(), w, h, w, ps, ps, w, uvs);
                Bytes pc(static_cast<size_t>(ps) * ch * 2, 0xEE);
                NV12ToYV12(y.data(), puv.data(), outY.data(), pc.data(), w, h, w, uvs, w, ps);
                for (int r = 0; r < ch; ++r) {
                    for (int k = 0; k < uvs; ++k) {
                        ASSERT_EQ(puv[r * uvs + k], k < 2 * cw ? nv12UV[r * 2 * cw + k] : 0xEE) << r << " " << k;
                    }
                    for (int k = 0; k < ps; ++k) {
                        ASSERT_EQ(pc[r * ps + k], k < cw ? v[r * cw + k] : 0xEE) << r << " " << k;
                        ASSERT_EQ(pc[(ch + r) * ps + k], k < cw ? u[r * cw + k] : 0xEE) << r << " " << k;
                    }
                }
            }

            // To YUY2: pixel pairs only, so compare the pairs.
            for (int route = 0; route < 4; ++route) {
                Bytes packed(yuy2.size(), 0);
                switch (route) {
                case 0: NV12ToYUY2(y.data(), nv12UV.data(), packed.data(), w, h, w, 2 * cw, yuy2Stride); break;
                case 1: YV12ToYUY2(y.data(), yv12C.data(), packed.data(), w, h, w, cw, yuy2Stride); break;
                case 2: I420ToYUY2(y.data(), u.data(), v.data(), packed.data(), w, h, w, cw, cw, yuy2Stride); break;
                default: {
                    Bytes shared(u);
                    shared.insert(shared.end(), v.begin(), v.end());
                    I420ToYUY2(y.data(), shared.data(), packed.data(), w, h, w, cw, yuy2Stride);
                }
                }
                EXPECT_EQ(packed, yuy2) << "route " << route;
            }

            // From YUY2: chroma of a row pair is the rounded-up mean; a lone last row its own.
            if (h % 2 == 0) {
                Bytes ry(y.size(), 0), ru(u.size(), 0), rv(v.size(), 0), ruv(nv12UV.size(), 0);
                YUY2ToYV12(yuy2.data(), ry.data(), ru.data(), rv.data(), w, h, yuy2Stride, w, cw);
                YUY2ToNV12(yuy2.data(), ry.data(), ruv.data(), w, h, yuy2Stride, w, 2 * cw);
                for (int r = 0; r < h; ++r) {
                    for (int x = 0; x < (w & ~1); ++x) {
                        ASSERT_EQ(ry[r * w + x], y[r * w + x]);
                    }
                }
                for (int r = 0; r < ch; ++r) {
                    for (int k = 0; k < w / 2; ++k) {
                        // Both rows of a pair carry the same chroma here: the mean is that value.
                        ASSERT_EQ(ru[r * cw + k], u[r * cw + k]);
                        ASSERT_EQ(rv[r * cw + k], v[r * cw + k]);
                        ASSERT_EQ(ruv[r * 2 * cw + 2 * k], u[r * cw + k]);
                        ASSERT_EQ(ruv[r * 2 * cw + 2 * k + 1], v[r * cw + k]);
                    }
                }
            }
        }
    }
    // Rows whose chroma differs: the mean rounds up in every column, vector steps included.
    const int w = 50;
    Bytes two(static_cast<size_t>(w) * 2 * 2);
    for (int r = 0; r < 2; ++r) {
        for (int k = 0; k < w / 2; ++k) {
            two[r * w * 2 + 4 * k + 1] = static_cast<unsigned char>(10 + r * 3 + (k & 1)); // 10/13 or 11/14
            two[r * w * 2 + 4 * k + 3] = static_cast<unsigned char>(200 + r);
        }
    }
    Bytes ty(static_cast<size_t>(w) * 2), tu(w / 2), tv(w / 2), tuv(w);
    YUY2ToYV12(two.data(), ty.data(), tu.data(), tv.data(), w, 2, w * 2, w, w / 2);
    YUY2ToNV12(two.data(), ty.data(), tuv.data(), w, 2, w * 2, w, w);
    for (int k = 0; k < w / 2; ++k) {
        EXPECT_EQ(tu[k], (k & 1) ? 13 : 12) << k;
        EXPECT_EQ(tv[k], 201) << k;
        EXPECT_EQ(tuv[2 * k], tu[k]) << k;
        EXPECT_EQ(tuv[2 * k + 1], 201) << k;
    }
}

// A copy of `bytes` placed `offset` bytes past a 64-byte boundary of `storage`.
unsigned char* placed(Bytes& storage, const Bytes& bytes, size_t offset)
{
    storage.assign(bytes.size() + 128, 0);
    const size_t toBoundary = (64 - reinterpret_cast<uintptr_t>(storage.data()) % 64) % 64;
    unsigned char* p = storage.data() + toBoundary + offset;
    std::copy(bytes.begin(), bytes.end(), p);
    return p;
}

// 4:2:0 to YUY2 for pictures larger than the caches (rows whose reads line up with the output's
// 64-byte boundaries are written with streaming stores past the first boundary, the others with
// normal stores): every route against the plain sample moves, with the output starting at
// several distances from a 64-byte boundary (pixel pairs on it or not), inputs on a boundary or
// off it, rows padded so that each row starts at another distance, and the padding left as it
// was.
TEST(ColourConversion, RepackingOfLargePicturesToYuy2)
{
    std::mt19937 rng(11);
    struct Case {
        int w, h, pad, offset, inOffset;
    };
    for (const Case c : {Case{3840, 2160, 0, 0, 0}, Case{3840, 2160, 0, 0, 16}, Case{3840, 2160, 0, 32, 48},
                         Case{3840, 2160, 0, 36, 0}, Case{2050, 2100, 8, 4, 0}, Case{2050, 2100, 8, 2, 0},
                         Case{2051, 2101, 12, 60, 0}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " pad " << c.pad << " offset " << c.offset
                                        << " input offset " << c.inOffset);
        const int cw = (c.w + 1) / 2;
        const int ch = (c.h + 1) / 2;
        const Bytes yBytes = randomBytes(static_cast<size_t>(c.w) * c.h, rng);
        const Bytes uBytes = randomBytes(static_cast<size_t>(cw) * ch, rng);
        const Bytes vBytes = randomBytes(static_cast<size_t>(cw) * ch, rng);
        Bytes nv12Bytes(static_cast<size_t>(2 * cw) * ch), yv12Bytes(static_cast<size_t>(cw) * ch * 2);
        for (size_t k = 0; k < uBytes.size(); ++k) {
            nv12Bytes[2 * k] = uBytes[k];
            nv12Bytes[2 * k + 1] = vBytes[k];
            yv12Bytes[k] = vBytes[k];
            yv12Bytes[uBytes.size() + k] = uBytes[k];
        }
        // Every input plane at the case's distance from a 64-byte boundary.
        Bytes yStore, uStore, vStore, nv12Store, yv12Store;
        const unsigned char* y = placed(yStore, yBytes, c.inOffset);
        const unsigned char* u = placed(uStore, uBytes, c.inOffset);
        const unsigned char* v = placed(vStore, vBytes, c.inOffset);
        const unsigned char* nv12UV = placed(nv12Store, nv12Bytes, c.inOffset);
        const unsigned char* yv12C = placed(yv12Store, yv12Bytes, c.inOffset);
        const int stride = 2 * c.w + c.pad;
        const size_t bytes = static_cast<size_t>(stride) * c.h;
        Bytes expected(bytes, 0xEE);
        for (int r = 0; r < c.h; ++r) {
            for (int k = 0; k < c.w / 2; ++k) {
                unsigned char* p = &expected[static_cast<size_t>(r) * stride + 4 * k];
                p[0] = y[static_cast<size_t>(r) * c.w + 2 * k];
                p[1] = u[static_cast<size_t>(r / 2) * cw + k];
                p[2] = y[static_cast<size_t>(r) * c.w + 2 * k + 1];
                p[3] = v[static_cast<size_t>(r / 2) * cw + k];
            }
        }
        // The output at `offset` bytes past a 64-byte boundary of a larger buffer.
        Bytes buffer(bytes + 128, 0xEE);
        const size_t toBoundary = (64 - reinterpret_cast<uintptr_t>(buffer.data()) % 64) % 64;
        unsigned char* out = buffer.data() + toBoundary + c.offset;
        for (int route = 0; route < 3; ++route) {
            SCOPED_TRACE(testing::Message() << "route " << route);
            std::fill(buffer.begin(), buffer.end(), 0xEE);
            switch (route) {
            case 0: NV12ToYUY2(y, nv12UV, out, c.w, c.h, c.w, 2 * cw, stride); break;
            case 1: YV12ToYUY2(y, yv12C, out, c.w, c.h, c.w, cw, stride); break;
            default: I420ToYUY2(y, u, v, out, c.w, c.h, c.w, cw, cw, stride); break;
            }
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out)) << "first difference at "
                << std::mismatch(expected.begin(), expected.end(), out).first - expected.begin();
            EXPECT_TRUE(std::all_of(buffer.data(), out, [](unsigned char b) { return b == 0xEE; }));
            EXPECT_TRUE(std::all_of(out + bytes, buffer.data() + buffer.size(), [](unsigned char b) { return b == 0xEE; }));
        }
    }
}

// YUY2 to NV12 and YV12 for pictures larger than the caches (each row pair in passes): every
// sample against the definition on random rows (the two rows of a pair carry different
// chroma, so the rounded-up mean shows), with widths that leave columns past the vector steps,
// padded rows, an odd last row and the padding of every plane left as it was.
TEST(ColourConversion, LargeYuy2PicturesTo420)
{
    std::mt19937 rng(13);
    struct Case {
        int w, h, pad;
    };
    for (const Case c : {Case{3840, 2160, 0}, Case{2050, 2100, 8}, Case{2051, 2101, 12}, Case{2078, 2048, 3}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " pad " << c.pad);
        const int pairs = c.w / 2; // a YUY2 row carries whole pixel pairs
        const int cw = (c.w + 1) / 2;
        const int ch = (c.h + 1) / 2;
        const int srcStride = 4 * cw + c.pad;
        const Bytes src = randomBytes(static_cast<size_t>(srcStride) * c.h, rng);
        const auto at = [&](int row, int byte) { return src[static_cast<size_t>(row) * srcStride + byte]; };
        const int yStride = c.w + c.pad;
        const int uvStride = 2 * cw + c.pad;
        const int cStride = cw + c.pad;
        for (const bool nv12 : {true, false}) {
            SCOPED_TRACE(nv12 ? "NV12" : "YV12");
            // NV12 takes whole row pairs; YV12's odd last row keeps its own chroma.
            const int rows = nv12 ? c.h & ~1 : c.h;
            Bytes y(static_cast<size_t>(yStride) * c.h, 0xEE);
            Bytes uv(static_cast<size_t>(uvStride) * ch, 0xEE);
            Bytes u(static_cast<size_t>(cStride) * ch, 0xEE), v(u.size(), 0xEE);
            if (nv12) {
                YUY2ToNV12(src.data(), y.data(), uv.data(), c.w, c.h, srcStride, yStride, uvStride);
            } else {
                YUY2ToYV12(src.data(), y.data(), u.data(), v.data(), c.w, c.h, srcStride, yStride, cStride);
            }
            for (int r = 0; r < c.h; ++r) {
                for (int x = 0; x < yStride; ++x) {
                    const int want = r < rows && x < 2 * pairs ? at(r, 2 * x) : 0xEE;
                    ASSERT_EQ(y[static_cast<size_t>(r) * yStride + x], want) << "luma row " << r << " column " << x;
                }
            }
            for (int r = 0; r < ch; ++r) {
                const int r1 = std::min(2 * r + 1, rows - 1);
                const bool written = 2 * r < rows;
                for (int k = 0; k < cw; ++k) {
                    const bool pixelPair = written && k < pairs;
                    const int wantU = pixelPair ? (at(2 * r, 4 * k + 1) + at(r1, 4 * k + 1) + 1) / 2 : 0xEE;
                    const int wantV = pixelPair ? (at(2 * r, 4 * k + 3) + at(r1, 4 * k + 3) + 1) / 2 : 0xEE;
                    if (nv12) {
                        ASSERT_EQ(uv[static_cast<size_t>(r) * uvStride + 2 * k], wantU) << "row " << r << " pair " << k;
                        ASSERT_EQ(uv[static_cast<size_t>(r) * uvStride + 2 * k + 1], wantV) << "row " << r << " pair " << k;
                    } else {
                        ASSERT_EQ(u[static_cast<size_t>(r) * cStride + k], wantU) << "row " << r << " pair " << k;
                        ASSERT_EQ(v[static_cast<size_t>(r) * cStride + k], wantV) << "row " << r << " pair " << k;
                    }
                }
                const auto padding = [&](const Bytes& plane, int stride, int from) {
                    return std::all_of(plane.begin() + static_cast<ptrdiff_t>(r) * stride + from,
                                       plane.begin() + static_cast<ptrdiff_t>(r + 1) * stride,
                                       [](unsigned char b) { return b == 0xEE; });
                };
                if (nv12) {
                    ASSERT_TRUE(padding(uv, uvStride, 2 * cw)) << "row " << r;
                } else {
                    ASSERT_TRUE(padding(u, cStride, cw) && padding(v, cStride, cw)) << "row " << r;
                }
            }
        }
    }
}

// Between 4:2:0 layouts on pictures larger than the caches (chroma by 32-byte steps there):
// I420 to NV12, NV12 to YV12 and YV12 to NV12 against plain sample moves, with chroma rows
// packed one after the other (moved as one row) or padded (moved row by row, padding kept).
TEST(ColourConversion, LargePicturesBetween420Layouts)
{
    std::mt19937 rng(17);
    struct Case {
        int w, h, pad;
    };
    for (const Case c : {Case{3840, 2160, 0}, Case{3841, 2161, 0}, Case{2050, 2101, 7}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " pad " << c.pad);
        const int cw = (c.w + 1) / 2;
        const int ch = (c.h + 1) / 2;
        const Bytes y = randomBytes(static_cast<size_t>(c.w) * c.h, rng);
        const int ps = cw + c.pad;      // planar chroma stride
        const int is = 2 * cw + c.pad;  // interleaved chroma stride
        const Bytes u = randomBytes(static_cast<size_t>(ps) * ch, rng);
        const Bytes v = randomBytes(static_cast<size_t>(ps) * ch, rng);
        // The expected planes: samples moved, padding 0xEE.
        Bytes nv12(static_cast<size_t>(is) * ch, 0xEE), yv12(static_cast<size_t>(ps) * ch * 2, 0xEE);
        for (int r = 0; r < ch; ++r) {
            for (int k = 0; k < cw; ++k) {
                const size_t at = static_cast<size_t>(r) * ps + k;
                nv12[static_cast<size_t>(r) * is + 2 * k] = u[at];
                nv12[static_cast<size_t>(r) * is + 2 * k + 1] = v[at];
                yv12[at] = v[at];
                yv12[static_cast<size_t>(ch) * ps + at] = u[at];
            }
        }
        Bytes outY(y.size());
        Bytes outNv12(nv12.size(), 0xEE);
        I420ToNV12(y.data(), u.data(), v.data(), outY.data(), outNv12.data(), c.w, c.h, c.w, ps, ps, c.w, is);
        EXPECT_EQ(outY, y);
        EXPECT_TRUE(outNv12 == nv12) << "I420 to NV12";
        Bytes outYv12(yv12.size(), 0xEE);
        NV12ToYV12(y.data(), nv12.data(), outY.data(), outYv12.data(), c.w, c.h, c.w, is, c.w, ps);
        EXPECT_TRUE(outYv12 == yv12) << "NV12 to YV12";
        outNv12.assign(outNv12.size(), 0xEE);
        YV12ToNV12(y.data(), yv12.data(), outY.data(), outNv12.data(), c.w, c.h, c.w, ps, c.w, is);
        EXPECT_TRUE(outNv12 == nv12) << "YV12 to NV12";
    }
}

// Pictures that fit in the caches, with every output plane at several distances from a 64-byte
// boundary (the vector steps then start at the plane's first boundary and store the samples
// before it through masks): each route against the plain sample moves, and nothing written
// before or behind a plane.
TEST(ColourConversion, RepackingWithOutputsOffLineBoundaries)
{
    std::mt19937 rng(29);
    const int w = 330;
    const int h = 4;
    const int cw = w / 2;
    const int ch = h / 2;
    const Bytes yuy2 = randomBytes(static_cast<size_t>(w) * 2 * h, rng);
    // The definition: luma as it is, chroma of a row pair the rounded-up mean of its two rows.
    Bytes y(static_cast<size_t>(w) * h), u(static_cast<size_t>(cw) * ch), v(u.size());
    for (int r = 0; r < h; ++r) {
        for (int x = 0; x < w; ++x) {
            y[static_cast<size_t>(r) * w + x] = yuy2[(static_cast<size_t>(r) * w + x) * 2];
        }
    }
    for (int r = 0; r < ch; ++r) {
        for (int k = 0; k < cw; ++k) {
            const size_t top = (static_cast<size_t>(2 * r) * w + 2 * k) * 2;
            const size_t bottom = top + static_cast<size_t>(w) * 2;
            u[static_cast<size_t>(r) * cw + k] = static_cast<unsigned char>((yuy2[top + 1] + yuy2[bottom + 1] + 1) / 2);
            v[static_cast<size_t>(r) * cw + k] = static_cast<unsigned char>((yuy2[top + 3] + yuy2[bottom + 3] + 1) / 2);
        }
    }
    Bytes uv(static_cast<size_t>(w) * ch), vu(v);
    vu.insert(vu.end(), u.begin(), u.end()); // YV12: V plane, then U
    for (size_t k = 0; k < u.size(); ++k) {
        uv[2 * k] = u[k];
        uv[2 * k + 1] = v[k];
    }
    Bytes packed(yuy2.size()); // the YUY2 picture of y, u and v: both rows of a pair share the chroma
    for (int r = 0; r < h; ++r) {
        for (int k = 0; k < cw; ++k) {
            unsigned char* p = &packed[(static_cast<size_t>(r) * w + 2 * k) * 2];
            p[0] = y[static_cast<size_t>(r) * w + 2 * k];
            p[1] = u[static_cast<size_t>(r / 2) * cw + k];
            p[2] = y[static_cast<size_t>(r) * w + 2 * k + 1];
            p[3] = v[static_cast<size_t>(r / 2) * cw + k];
        }
    }

    // An output plane of `size` bytes at `offset` past a 64-byte boundary, guarded both sides.
    struct Plane {
        Bytes storage;
        unsigned char* at;
        size_t size;
        Plane(size_t n, size_t offset) : storage(n + 192, 0xEE), size(n)
        {
            at = storage.data() + (64 - reinterpret_cast<uintptr_t>(storage.data()) % 64) % 64 + offset;
        }
        bool holds(const Bytes& want) const
        {
            const unsigned char* start = storage.data();
            const unsigned char* end = start + storage.size();
            const auto guard = [](unsigned char b) { return b == 0xEE; };
            return std::equal(want.begin(), want.end(), at) && std::all_of(start, static_cast<const unsigned char*>(at), guard)
                   && std::all_of(static_cast<const unsigned char*>(at) + size, end, guard);
        }
    };
    for (const size_t offset : {0, 2, 6, 16, 34, 48, 62}) {
        SCOPED_TRACE(testing::Message() << "outputs " << offset << " bytes past a 64-byte boundary");
        {
            Plane py(y.size(), offset), puv(uv.size(), offset);
            YUY2ToNV12(yuy2.data(), py.at, puv.at, w, h, 2 * w, w, w);
            EXPECT_TRUE(py.holds(y) && puv.holds(uv)) << "YUY2 to NV12";
        }
        {
            Plane py(y.size(), offset), pu(u.size(), offset), pv(v.size(), (offset * 3) % 64);
            YUY2ToYV12(yuy2.data(), py.at, pu.at, pv.at, w, h, 2 * w, w, cw);
            EXPECT_TRUE(py.holds(y) && pu.holds(u) && pv.holds(v)) << "YUY2 to YV12";
        }
        {
            Plane py(y.size(), offset), pc(vu.size(), offset);
            NV12ToYV12(y.data(), uv.data(), py.at, pc.at, w, h, w, w, w, cw);
            EXPECT_TRUE(py.holds(y) && pc.holds(vu)) << "NV12 to YV12";
        }
        {
            Plane py(y.size(), offset), puv(uv.size(), offset);
            YV12ToNV12(y.data(), vu.data(), py.at, puv.at, w, h, w, cw, w, w);
            EXPECT_TRUE(py.holds(y) && puv.holds(uv)) << "YV12 to NV12";
        }
        {
            Plane py(y.size(), offset), puv(uv.size(), offset);
            I420ToNV12(y.data(), u.data(), v.data(), py.at, puv.at, w, h, w, cw, cw, w, w);
            EXPECT_TRUE(py.holds(y) && puv.holds(uv)) << "I420 to NV12";
        }
        {
            Plane out(packed.size(), offset);
            NV12ToYUY2(y.data(), uv.data(), out.at, w, h, w, w, 2 * w);
            EXPECT_TRUE(out.holds(packed)) << "NV12 to YUY2";
        }
        {
            Plane out(packed.size(), offset);
            YV12ToYUY2(y.data(), vu.data(), out.at, w, h, w, cw, 2 * w);
            EXPECT_TRUE(out.holds(packed)) << "YV12 to YUY2";
        }
    }
}
