// Milliseconds per 1920x1080 frame for libmediaforge's colour conversion routines against
// libyuv's routines for the same conversion, on the same frames in the same run, with the
// ratio (ours / libyuv). Both convert with BT.709 coefficients (what the engine uses from 720
// lines up); libyuv writes RGB24 as B, G, R and ours (computer range) R, G, B: the same work.
// libyuv has no YUY2 to RGB24 routine; its road is YUY2 to ARGB (BT.601: this libyuv has no
// matrix form of it), then ARGB to RGB24.
//
//   bench_colour_convert [--frames N]
//
// Target: within 2x of libyuv for YUY2, NV12 and I420 to RGB24.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <libyuv.h>

#include "ColorConversion.h"

namespace {

constexpr int kW = 1920;
constexpr int kH = 1080;
constexpr int kCw = kW / 2;
constexpr int kCh = kH / 2;
constexpr int kRgbStride = kW * 3;
constexpr unsigned int kIndex = 3; // BT.709, computer range

using Bytes = std::vector<uint8_t>;

Bytes randomBytes(size_t n, std::mt19937& rng)
{
    Bytes out(n);
    std::uniform_int_distribution<int> d(16, 240);
    for (auto& b : out) {
        b = static_cast<uint8_t>(d(rng));
    }
    return out;
}

// Median milliseconds per call over `frames` calls (after two warm-up calls).
double msPerFrame(const std::function<void()>& convert, int frames)
{
    convert();
    convert();
    std::vector<double> times;
    times.reserve(frames);
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        convert();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

struct Pair {
    const char* name;
    std::function<void()> ours;
    std::function<void()> peer;
    const char* peerName;
    bool target; // within 2x of libyuv
};

} // namespace

int main(int argc, char** argv)
{
    int frames = 50;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::max(1, std::atoi(argv[++i]));
        }
    }
    std::mt19937 rng(1);
    const Bytes yuy2 = randomBytes(static_cast<size_t>(kW) * 2 * kH, rng);
    const Bytes y = randomBytes(static_cast<size_t>(kW) * kH, rng);
    const Bytes u = randomBytes(static_cast<size_t>(kCw) * kCh, rng);
    const Bytes v = randomBytes(static_cast<size_t>(kCw) * kCh, rng);
    const Bytes uv = randomBytes(static_cast<size_t>(kW) * kCh, rng);
    Bytes chroma(u);
    chroma.insert(chroma.end(), v.begin(), v.end()); // shared buffer: U then V (I420), V then U read as YV12
    const Bytes rgbIn = randomBytes(static_cast<size_t>(kRgbStride) * kH, rng);
    Bytes rgb(static_cast<size_t>(kRgbStride) * kH);
    Bytes argb(static_cast<size_t>(kW) * 4 * kH);
    Bytes outY(static_cast<size_t>(kW) * kH), outU(static_cast<size_t>(kCw) * kCh), outV(outU.size());
    Bytes outUV(static_cast<size_t>(kW) * kCh), outChroma(static_cast<size_t>(kW) * kCh);
    Bytes outYuy2(static_cast<size_t>(kW) * 2 * kH);
    Bytes full(static_cast<size_t>(kW) * kH * 3 / 2);

    const Pair pairs[] = {
        {"YUY2 to RGB24", [&] { YUY2ToRGB24(yuy2.data(), rgb.data(), kW, -kH, kW * 2, kRgbStride, kIndex); },
         [&] {
             libyuv::YUY2ToARGB(yuy2.data(), kW * 2, argb.data(), kW * 4, kW, kH);
             libyuv::ARGBToRGB24(argb.data(), kW * 4, rgb.data(), kRgbStride, kW, kH);
         },
         "YUY2ToARGB + ARGBToRGB24", true},
        {"NV12 to RGB24",
         [&] { NV12ToRGB24(y.data(), uv.data(), rgb.data(), kW, -kH, kW, kW, kRgbStride, kIndex); },
         [&] {
             libyuv::NV12ToRGB24Matrix(y.data(), kW, uv.data(), kW, rgb.data(), kRgbStride, &libyuv::kYuvH709Constants,
                                       kW, kH);
         },
         "NV12ToRGB24Matrix", true},
        {"I420 to RGB24",
         [&] {
             I420ToRGB24(y.data(), u.data(), v.data(), rgb.data(), kW, -kH, kW, kCw, kCw, kRgbStride, kIndex);
         },
         [&] {
             libyuv::I420ToRGB24Matrix(y.data(), kW, u.data(), kCw, v.data(), kCw, rgb.data(), kRgbStride,
                                       &libyuv::kYuvH709Constants, kW, kH);
         },
         "I420ToRGB24Matrix", true},
        {"I420 (shared) to RGB24",
         [&] { I420ToRGB24(y.data(), chroma.data(), rgb.data(), kW, -kH, kW, kCw, kRgbStride, kIndex); },
         [&] {
             libyuv::I420ToRGB24Matrix(y.data(), kW, chroma.data(), kCw, chroma.data() + u.size(), kCw, rgb.data(),
                                       kRgbStride, &libyuv::kYuvH709Constants, kW, kH);
         },
         "I420ToRGB24Matrix", false},
        {"YV12 to RGB24",
         [&] { YV12ToRGB24(y.data(), chroma.data(), rgb.data(), kW, -kH, kW, kCw, kRgbStride, kIndex); },
         [&] {
             libyuv::I420ToRGB24Matrix(y.data(), kW, chroma.data() + u.size(), kCw, chroma.data(), kCw, rgb.data(),
                                       kRgbStride, &libyuv::kYuvH709Constants, kW, kH);
         },
         "I420ToRGB24Matrix (planes swapped)", false},
        {"RGB24 to YUY2", [&] { RGB24ToYUY2(rgbIn.data(), outYuy2.data(), kW, -kH, kRgbStride, kW * 2, kIndex); },
         [&] {
             libyuv::RGB24ToARGB(rgbIn.data(), kRgbStride, argb.data(), kW * 4, kW, kH);
             libyuv::ARGBToYUY2(argb.data(), kW * 4, outYuy2.data(), kW * 2, kW, kH);
         },
         "RGB24ToARGB + ARGBToYUY2", false},
        {"RGB24 to YV12",
         [&] {
             RGB24ToYV12(rgbIn.data(), outY.data(), outChroma.data(), kW, -kH, kRgbStride, kW, kCw, kIndex);
         },
         [&] {
             libyuv::RGB24ToI420(rgbIn.data(), kRgbStride, outY.data(), kW, outU.data(), kCw, outV.data(), kCw, kW, kH);
         },
         "RGB24ToI420", false},
        {"RGB24 to NV12",
         [&] { RGB24ToNV12(rgbIn.data(), outY.data(), outUV.data(), kW, -kH, kRgbStride, kW, kW, kIndex); },
         [&] {
             libyuv::RGB24ToI420(rgbIn.data(), kRgbStride, outY.data(), kW, outU.data(), kCw, outV.data(), kCw, kW, kH);
             libyuv::MergeUVPlane(outU.data(), kCw, outV.data(), kCw, outUV.data(), kW, kCw, kCh);
         },
         "RGB24ToI420 + MergeUVPlane", false},
        {"YUY2 to YV12",
         [&] {
             YUY2ToYV12(yuy2.data(), outY.data(), outU.data(), outV.data(), kW, kH, kW * 2, kW, kCw);
         },
         [&] {
             libyuv::YUY2ToI420(yuy2.data(), kW * 2, outY.data(), kW, outU.data(), kCw, outV.data(), kCw, kW, kH);
         },
         "YUY2ToI420", false},
        {"YUY2 to NV12", [&] { YUY2ToNV12(yuy2.data(), outY.data(), outUV.data(), kW, kH, kW * 2, kW, kW); },
         [&] { libyuv::YUY2ToNV12(yuy2.data(), kW * 2, outY.data(), kW, outUV.data(), kW, kW, kH); }, "YUY2ToNV12",
         false},
        {"NV12 to YV12",
         [&] {
             NV12ToYV12(y.data(), uv.data(), outY.data(), outChroma.data(), kW, kH, kW, kW, kW, kCw);
         },
         [&] {
             libyuv::NV12ToI420(y.data(), kW, uv.data(), kW, outY.data(), kW, outU.data(), kCw, outV.data(), kCw, kW, kH);
         },
         "NV12ToI420", false},
        {"NV12 to YUY2",
         [&] { NV12ToYUY2(y.data(), uv.data(), outYuy2.data(), kW, kH, kW, kW, kW * 2); },
         [&] {
             libyuv::NV12ToI420(y.data(), kW, uv.data(), kW, outY.data(), kW, outU.data(), kCw, outV.data(), kCw, kW, kH);
             libyuv::I420ToYUY2(outY.data(), kW, outU.data(), kCw, outV.data(), kCw, outYuy2.data(), kW * 2, kW, kH);
         },
         "NV12ToI420 + I420ToYUY2", false},
        {"YV12 to NV12",
         [&] {
             YV12ToNV12(y.data(), chroma.data(), outY.data(), outUV.data(), kW, kH, kW, kCw, kW, kW);
         },
         [&] {
             libyuv::I420ToNV12(y.data(), kW, chroma.data() + u.size(), kCw, chroma.data(), kCw, outY.data(), kW,
                                outUV.data(), kW, kW, kH);
         },
         "I420ToNV12 (planes swapped)", false},
        {"YV12 to YUY2",
         [&] { YV12ToYUY2(y.data(), chroma.data(), outYuy2.data(), kW, kH, kW, kCw, kW * 2); },
         [&] {
             libyuv::I420ToYUY2(y.data(), kW, chroma.data() + u.size(), kCw, chroma.data(), kCw, outYuy2.data(),
                                kW * 2, kW, kH);
         },
         "I420ToYUY2 (planes swapped)", false},
        {"I420 to NV12",
         [&] {
             I420ToNV12(y.data(), u.data(), v.data(), outY.data(), outUV.data(), kW, kH, kW, kCw, kCw, kW, kW);
         },
         [&] {
             libyuv::I420ToNV12(y.data(), kW, u.data(), kCw, v.data(), kCw, outY.data(), kW, outUV.data(), kW, kW, kH);
         },
         "I420ToNV12", false},
        {"I420 to YUY2",
         [&] { I420ToYUY2(y.data(), u.data(), v.data(), outYuy2.data(), kW, kH, kW, kCw, kCw, kW * 2); },
         [&] {
             libyuv::I420ToYUY2(y.data(), kW, u.data(), kCw, v.data(), kCw, outYuy2.data(), kW * 2, kW, kH);
         },
         "I420ToYUY2", false},
        {"I420 full to limited",
         [&] {
             I420FullToLimited(full.data(), full.data(), kH, kW, kCw, kCw, 0, static_cast<size_t>(kW) * kH,
                               static_cast<size_t>(kW) * kH * 5 / 4);
         },
         [&] {
             // libyuv has no range compression: its plane copy of the same bytes is the floor.
             libyuv::CopyPlane(full.data(), kW, outYuy2.data(), kW, kW, kH * 3 / 2);
         },
         "CopyPlane (same bytes)", false},
    };

    std::printf("%-24s %10s %10s %7s  %s\n", "routine (1920x1080)", "ours ms", "libyuv ms", "ratio", "libyuv road");
    bool targetsMet = true;
    for (const Pair& p : pairs) {
        const double ours = msPerFrame(p.ours, frames);
        const double peer = msPerFrame(p.peer, frames);
        const double ratio = ours / peer;
        std::printf("%-24s %10.3f %10.3f %7.2f  %s%s\n", p.name, ours, peer, ratio, p.peerName,
                    p.target ? (ratio <= 2.0 ? "  [target met]" : "  [TARGET MISSED]") : "");
        if (p.target && ratio > 2.0) {
            targetsMet = false;
        }
    }
    return targetsMet ? 0 : 1;
}
