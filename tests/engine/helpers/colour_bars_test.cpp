// Colour bars from videotestsrc in YUY2, NV12, I420 and YV12, at an even and an odd size,
// through every RGB24 routine and the engine's RGB24 frame conversions: the eight bar colours
// come out within 2 of their values in the coefficient set that made them.
#include <gtest/gtest.h>

#include <vector>

#include "ColorConversion.h"
#include "GraphHelper.h"
#include "TestFrames.h"

using lumi::test::Rgb;
using lumi::test::TestFrame;

namespace {

constexpr int kTolerance = 2;

enum class Route { Yuy2, Nv12, I420Planes, I420Shared, Yv12 };

struct BarCase {
    const char* format;
    Route route;
};

const BarCase kCases[] = {
    {"YUY2", Route::Yuy2}, {"NV12", Route::Nv12}, {"I420", Route::I420Planes}, {"I420", Route::I420Shared},
    {"YV12", Route::Yv12},
};

const std::pair<int, int> kSizes[] = {{641, 481}, {640, 480}};

// Colorimetry that made the frame, and the coefficient indexes (studio, computer) matching it.
struct Standard {
    const char* colorimetry;
    unsigned int studio, computer;
};
const Standard kStandards[] = {{"bt601", 0, 1}, {"bt709", 2, 3}};

int rowBytes(int width)
{
    return (width * 3 + 3) & ~3;
}

// The routine for the route over the frame, top-down, into a buffer of exactly the rows it writes.
std::vector<unsigned char> convertWithRoutine(const TestFrame& f, Route route, unsigned int index)
{
    const int w = f.width();
    const int h = f.height();
    const int rows = route == Route::Yuy2 ? h : (h & ~1);
    std::vector<unsigned char> rgb(static_cast<size_t>(rowBytes(w)) * rows, 0);
    switch (route) {
    case Route::Yuy2: YUY2ToRGB24(f.plane(0), rgb.data(), w, -h, f.stride(0), rowBytes(w), index); break;
    case Route::Nv12:
        NV12ToRGB24(f.plane(0), f.plane(1), rgb.data(), w, -h, f.stride(0), f.stride(1), rowBytes(w), index);
        break;
    case Route::I420Planes:
        I420ToRGB24(f.plane(0), f.plane(1), f.plane(2), rgb.data(), w, -h, f.stride(0), f.stride(1), f.stride(2),
                    rowBytes(w), index);
        break;
    case Route::I420Shared:
        I420ToRGB24(f.plane(0), f.plane(1), rgb.data(), w, -h, f.stride(0), f.stride(1), rowBytes(w), index);
        break;
    case Route::Yv12:
        YV12ToRGB24(f.plane(0), f.plane(1), rgb.data(), w, -h, f.stride(0), f.stride(1), rowBytes(w), index);
        break;
    }
    return rgb;
}

// Expected bytes of a bar colour in the variant's range and byte order.
Rgb expectedBytes(const Rgb& c, bool studio)
{
    if (!studio) {
        return c;
    }
    auto s = [](int v) { return 16 + (v * 219 + 127) / 255; };
    return {s(c.b), s(c.g), s(c.r)}; // written B, G, R
}

::testing::AssertionResult pixelNear(const unsigned char* rgb, int stride, int x, int y, const Rgb& want)
{
    const unsigned char* p = rgb + static_cast<ptrdiff_t>(y) * stride + 3 * x;
    if (std::abs(p[0] - want.r) <= kTolerance && std::abs(p[1] - want.g) <= kTolerance &&
        std::abs(p[2] - want.b) <= kTolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << int(p[0]) << "," << int(p[1])
                                         << "," << int(p[2]) << " want " << want.r << "," << want.g << "," << want.b;
}

} // namespace

TEST(ColourBars, EveryRoutineEveryFormatAndSize)
{
    for (const Standard& standard : kStandards) {
        for (const auto& [w, h] : kSizes) {
            for (const BarCase& c : kCases) {
                auto bars = TestFrame::make(c.format, w, h, standard.colorimetry);
                auto black = TestFrame::make(c.format, w, h, standard.colorimetry, "black");
                ASSERT_TRUE(bars && black) << c.format;
                for (const unsigned int index : {standard.studio, standard.computer}) {
                    SCOPED_TRACE(testing::Message() << c.format << " route " << int(c.route) << " " << w << "x" << h
                                                    << " " << standard.colorimetry << " index " << index);
                    const bool studio = index % 2 == 0;
                    const std::vector<unsigned char> rgb = convertWithRoutine(*bars, c.route, index);
                    for (int i = 0; i < 7; ++i) {
                        for (const int y : {0, h / 2, (h & ~1) - 1}) {
                            EXPECT_TRUE(pixelNear(rgb.data(), rowBytes(w), lumi::test::barCentre(i, w), y,
                                                  expectedBytes(lumi::test::barColours()[i], studio)));
                        }
                    }
                    const std::vector<unsigned char> dark = convertWithRoutine(*black, c.route, index);
                    EXPECT_TRUE(pixelNear(dark.data(), rowBytes(w), w / 2, h / 2,
                                          expectedBytes(lumi::test::barColours()[7], studio)));
                }
            }
        }
    }
}

// The engine's frame conversions: BT.601 below 720 lines, the whole frame (an odd last row
// and column included), rows padded to four bytes.
TEST(ColourBars, FrameConversionsCoverTheWholeFrame)
{
    using Converter = unsigned char* (*)(unsigned char*, const VideoMeta&);
    const std::pair<const char*, Converter> converters[] = {
        {"YUY2", &GraphHelper::convertYuy2ToRgb24},
        {"NV12", &GraphHelper::convertNv12ToRgb24},
        {"I420", &GraphHelper::convertI420ToRgb24},
        {"YV12", &GraphHelper::convertYv12ToRgb24},
    };
    for (const auto& [w, h] : kSizes) {
        for (const auto& [format, convert] : converters) {
            SCOPED_TRACE(testing::Message() << format << " " << w << "x" << h);
            auto bars = TestFrame::make(format, w, h, "bt601");
            ASSERT_TRUE(bars);
            std::unique_ptr<unsigned char[]> rgb(convert(bars->data(), bars->meta()));
            ASSERT_TRUE(rgb);
            const int stride = rowBytes(w);
            for (int i = 0; i < 7; ++i) {
                for (const int y : {0, h / 2, h - 1}) {
                    EXPECT_TRUE(pixelNear(rgb.get(), stride, lumi::test::barCentre(i, w), y, lumi::test::barColours()[i]));
                }
            }
            // The last column lies in the blue bar, the first in the white one, on every row.
            for (const int y : {0, h / 2, h - 2, h - 1}) {
                EXPECT_TRUE(pixelNear(rgb.get(), stride, w - 1, y, lumi::test::barColours()[6]));
                EXPECT_TRUE(pixelNear(rgb.get(), stride, 0, y, lumi::test::barColours()[0]));
            }
        }
    }
}

TEST(ColourBars, YV12FromItsSizeAlone)
{
    // Without a frame description the media framework's own layout applies, padded rows included.
    for (const auto& [w, h] : {std::pair<int, int>{641, 481}, {642, 480}, {640, 480}}) {
        auto bars = TestFrame::make("YV12", w, h, "bt601");
        ASSERT_TRUE(bars);
        std::unique_ptr<unsigned char[]> rgb(GraphHelper::convertYv12ToRgb24(bars->data(), QSize(w, h)));
        ASSERT_TRUE(rgb);
        for (int i = 0; i < 7; ++i) {
            EXPECT_TRUE(pixelNear(rgb.get(), rowBytes(w), lumi::test::barCentre(i, w), h - 1, lumi::test::barColours()[i]))
                << w << "x" << h;
        }
    }
}

TEST(ColourBars, HighDefinitionFramesUseBT709)
{
    auto bars = TestFrame::make("YUY2", 1280, 720, "bt709");
    ASSERT_TRUE(bars);
    std::unique_ptr<unsigned char[]> rgb(GraphHelper::convertYuy2ToRgb24(bars->data(), bars->meta()));
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(pixelNear(rgb.get(), rowBytes(1280), lumi::test::barCentre(i, 1280), 360, lumi::test::barColours()[i]));
    }
    // The same frame read with BT.601 coefficients is visibly off (magenta's green).
    std::vector<unsigned char> wrong(static_cast<size_t>(rowBytes(1280)) * 720);
    YUY2ToRGB24(bars->plane(0), wrong.data(), 1280, -720, bars->stride(0), rowBytes(1280), ITU_TYPE_BT601_COMPUTER);
    EXPECT_FALSE(pixelNear(wrong.data(), rowBytes(1280), lumi::test::barCentre(4, 1280), 360, lumi::test::barColours()[4]));
}
