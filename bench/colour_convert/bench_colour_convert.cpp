// Milliseconds per frame of libmediaforge's colour conversion routines against libyuv's
// fastest road for the same conversion, at 1920x1080 and 3840x2160, on the same frames in the
// same run, with the ratio (ours / libyuv's fastest road).
//
// Peers: ours converts with BT.709 computer-range coefficients; libyuv's *Matrix forms use
// kYuvH709Constants, its other forms BT.601 (the same arithmetic per pixel). For each routine
// every libyuv road listed is timed and the fastest counts. libyuv writes RGB24 as B, G, R and
// RAW as R, G, B (ours writes R, G, B): both are listed where libyuv has them. Where libyuv
// has no one-call road (YUY2 to RGB24, RGB24 to YUY2 and NV12, NV12 to YUY2) its two calls
// are made row by row through a cache-resident row buffer, as libyuv itself chains its row
// functions, and also frame by frame; "YUY2ToARGB alone" (4-byte output, one pass) is printed
// beside YUY2 to RGB24 for reference but is not a road to the same output. libyuv has no range
// compression: its copy of the same bytes is the floor for "I420 full to limited".
//
// Timing: ours and each road are called in turn, one call each per iteration, in a new random
// order every iteration, so that a burst of load hits every side alike and no side always
// runs right after the same other side (whose output left in the cache it would pay for);
// two warm-up iterations are not counted. Printed: the median of each side and, for ours and the fastest
// road, the spread (10th-90th percentile); the ratio of the two medians; and "paired", the median
// (and 10th-90th percentile) of ours / the fastest road's time within each iteration, where both
// calls ran moments apart, so that a burst of load on a shared machine weighs on both.
//
//   bench_colour_convert [--frames N]      (default 40 iterations per size)
//
// Targets, at both sizes: every conversion (to or from RGB24, and the range compression) at
// most 1.0x libyuv's fastest road; every repack between YUV layouts at most 1.15x (they move
// the same bytes as libyuv, bounded by the memory).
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

struct Road {
    const char* name;
    std::function<void()> run;
};

struct Routine {
    const char* name;
    std::function<void()> ours;
    std::vector<Road> roads;
    std::vector<Road> beside; // printed for reference, not compared
};

struct Stats {
    double median, p10, p90;
};

Stats statsOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v[n / 10], v[(n * 9) / 10 >= n ? n - 1 : (n * 9) / 10]};
}

double msOf(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Calls ours and every road in turn, in a new random order each iteration; returns the samples of
// each side (ours first, then the roads, then the ones beside).
std::vector<std::vector<double>> timeAlternated(const Routine& r, int iterations)
{
    std::vector<const std::function<void()>*> sides{&r.ours};
    for (const Road& road : r.roads) {
        sides.push_back(&road.run);
    }
    for (const Road& road : r.beside) {
        sides.push_back(&road.run);
    }
    std::vector<std::vector<double>> samples(sides.size());
    std::vector<size_t> order(sides.size());
    for (size_t k = 0; k < order.size(); ++k) {
        order[k] = k;
    }
    std::mt19937 shuffler(7);
    const int warmUp = 2;
    for (int i = 0; i < warmUp + iterations; ++i) {
        // A new random order every iteration: a rotation would keep each side behind the same
        // one, and a side that leaves much of its output in the cache would always be followed
        // by the same side.
        std::shuffle(order.begin(), order.end(), shuffler);
        for (const size_t s : order) {
            const double ms = msOf(*sides[s]);
            if (i >= warmUp) {
                samples[s].push_back(ms);
            }
        }
    }
    return samples;
}

// Runs `step(row, rows)` over the picture in bands of `band` rows.
void byBands(int height, int band, const std::function<void(int, int)>& step)
{
    for (int row = 0; row < height; row += band) {
        step(row, std::min(band, height - row));
    }
}

bool runSize(int kW, int kH, int iterations, std::mt19937& rng)
{
    const int kCw = kW / 2;
    const int kCh = kH / 2;
    const int kRgbStride = kW * 3;
    const size_t px = static_cast<size_t>(kW) * kH;
    const Bytes yuy2 = randomBytes(px * 2, rng);
    const Bytes y = randomBytes(px, rng);
    const Bytes u = randomBytes(static_cast<size_t>(kCw) * kCh, rng);
    const Bytes v = randomBytes(static_cast<size_t>(kCw) * kCh, rng);
    const Bytes uv = randomBytes(static_cast<size_t>(kW) * kCh, rng);
    Bytes chroma(u);
    chroma.insert(chroma.end(), v.begin(), v.end()); // shared buffer: U then V (I420), V then U read as YV12
    const Bytes rgbIn = randomBytes(static_cast<size_t>(kRgbStride) * kH, rng);
    Bytes rgb(static_cast<size_t>(kRgbStride) * kH);
    Bytes argb(px * 4);
    Bytes argbRows(static_cast<size_t>(kW) * 4 * 2); // two rows, stays in cache
    Bytes outY(px), outU(static_cast<size_t>(kCw) * kCh), outV(outU.size());
    Bytes outUV(static_cast<size_t>(kW) * kCh), outChroma(static_cast<size_t>(kW) * kCh);
    Bytes outYuy2(px * 2);
    Bytes full(px * 3 / 2);
    Bytes copyOut(full.size());
    Bytes rowY(static_cast<size_t>(kW) * 2), rowU(static_cast<size_t>(kCw)), rowV(static_cast<size_t>(kCw));

    const auto* m709 = &libyuv::kYuvH709Constants;
    const std::vector<Routine> routines = {
        {"YUY2 to RGB24", [&] { YUY2ToRGB24(yuy2.data(), rgb.data(), kW, -kH, kW * 2, kRgbStride, kIndex); },
         {{"YUY2ToARGB + ARGBToRGB24 by row",
           [&] {
               byBands(kH, 1, [&](int row, int) {
                   libyuv::YUY2ToARGB(yuy2.data() + static_cast<size_t>(row) * kW * 2, kW * 2, argbRows.data(), kW * 4,
                                      kW, 1);
                   libyuv::ARGBToRGB24(argbRows.data(), kW * 4, rgb.data() + static_cast<size_t>(row) * kRgbStride,
                                       kRgbStride, kW, 1);
               });
           }},
          {"YUY2ToARGB + ARGBToRGB24 by frame",
           [&] {
               libyuv::YUY2ToARGB(yuy2.data(), kW * 2, argb.data(), kW * 4, kW, kH);
               libyuv::ARGBToRGB24(argb.data(), kW * 4, rgb.data(), kRgbStride, kW, kH);
           }},
          {"YUY2ToI422 + I422ToRGB24Matrix by row",
           [&] {
               byBands(kH, 1, [&](int row, int) {
                   libyuv::YUY2ToI422(yuy2.data() + static_cast<size_t>(row) * kW * 2, kW * 2, rowY.data(), kW,
                                      rowU.data(), kCw, rowV.data(), kCw, kW, 1);
                   libyuv::I422ToRGB24Matrix(rowY.data(), kW, rowU.data(), kCw, rowV.data(), kCw,
                                             rgb.data() + static_cast<size_t>(row) * kRgbStride, kRgbStride, m709, kW,
                                             1);
               });
           }}},
         {{"YUY2ToARGB alone (ARGB out)",
           [&] { libyuv::YUY2ToARGB(yuy2.data(), kW * 2, argb.data(), kW * 4, kW, kH); }}}},
        {"NV12 to RGB24",
         [&] { NV12ToRGB24(y.data(), uv.data(), rgb.data(), kW, -kH, kW, kW, kRgbStride, kIndex); },
         {{"NV12ToRGB24Matrix",
           [&] { libyuv::NV12ToRGB24Matrix(y.data(), kW, uv.data(), kW, rgb.data(), kRgbStride, m709, kW, kH); }},
          {"NV12ToRAW", [&] { libyuv::NV12ToRAW(y.data(), kW, uv.data(), kW, rgb.data(), kRgbStride, kW, kH); }}},
         {}},
        {"I420 to RGB24",
         [&] {
             I420ToRGB24(y.data(), u.data(), v.data(), rgb.data(), kW, -kH, kW, kCw, kCw, kRgbStride, kIndex);
         },
         {{"I420ToRGB24Matrix",
           [&] {
               libyuv::I420ToRGB24Matrix(y.data(), kW, u.data(), kCw, v.data(), kCw, rgb.data(), kRgbStride, m709, kW,
                                         kH);
           }},
          {"I420ToRAW",
           [&] {
               libyuv::I420ToRAW(y.data(), kW, u.data(), kCw, v.data(), kCw, rgb.data(), kRgbStride, kW, kH);
           }}},
         {}},
        {"I420 (shared) to RGB24",
         [&] { I420ToRGB24(y.data(), chroma.data(), rgb.data(), kW, -kH, kW, kCw, kRgbStride, kIndex); },
         {{"I420ToRGB24Matrix",
           [&] {
               libyuv::I420ToRGB24Matrix(y.data(), kW, chroma.data(), kCw, chroma.data() + u.size(), kCw, rgb.data(),
                                         kRgbStride, m709, kW, kH);
           }},
          {"I420ToRAW",
           [&] {
               libyuv::I420ToRAW(y.data(), kW, chroma.data(), kCw, chroma.data() + u.size(), kCw, rgb.data(),
                                 kRgbStride, kW, kH);
           }}},
         {}},
        {"YV12 to RGB24",
         [&] { YV12ToRGB24(y.data(), chroma.data(), rgb.data(), kW, -kH, kW, kCw, kRgbStride, kIndex); },
         {{"I420ToRGB24Matrix (planes swapped)",
           [&] {
               libyuv::I420ToRGB24Matrix(y.data(), kW, chroma.data() + u.size(), kCw, chroma.data(), kCw, rgb.data(),
                                         kRgbStride, m709, kW, kH);
           }},
          {"I420ToRAW (planes swapped)",
           [&] {
               libyuv::I420ToRAW(y.data(), kW, chroma.data() + u.size(), kCw, chroma.data(), kCw, rgb.data(),
                                 kRgbStride, kW, kH);
           }}},
         {}},
        {"RGB24 to YUY2", [&] { RGB24ToYUY2(rgbIn.data(), outYuy2.data(), kW, -kH, kRgbStride, kW * 2, kIndex); },
         {{"RGB24ToARGB + ARGBToYUY2 by row",
           [&] {
               byBands(kH, 1, [&](int row, int) {
                   libyuv::RGB24ToARGB(rgbIn.data() + static_cast<size_t>(row) * kRgbStride, kRgbStride,
                                       argbRows.data(), kW * 4, kW, 1);
                   libyuv::ARGBToYUY2(argbRows.data(), kW * 4, outYuy2.data() + static_cast<size_t>(row) * kW * 2,
                                      kW * 2, kW, 1);
               });
           }},
          {"RGB24ToARGB + ARGBToYUY2 by frame",
           [&] {
               libyuv::RGB24ToARGB(rgbIn.data(), kRgbStride, argb.data(), kW * 4, kW, kH);
               libyuv::ARGBToYUY2(argb.data(), kW * 4, outYuy2.data(), kW * 2, kW, kH);
           }}},
         {}},
        {"RGB24 to YV12",
         [&] {
             RGB24ToYV12(rgbIn.data(), outY.data(), outChroma.data(), kW, -kH, kRgbStride, kW, kCw, kIndex);
         },
         {{"RGB24ToI420",
           [&] {
               libyuv::RGB24ToI420(rgbIn.data(), kRgbStride, outY.data(), kW, outU.data(), kCw, outV.data(), kCw, kW,
                                   kH);
           }},
          {"RAWToI420",
           [&] {
               libyuv::RAWToI420(rgbIn.data(), kRgbStride, outY.data(), kW, outU.data(), kCw, outV.data(), kCw, kW, kH);
           }}},
         {}},
        {"RGB24 to NV12",
         [&] { RGB24ToNV12(rgbIn.data(), outY.data(), outUV.data(), kW, -kH, kRgbStride, kW, kW, kIndex); },
         {{"RGB24ToARGB + ARGBToNV12 by row pair",
           [&] {
               byBands(kH, 2, [&](int row, int rows) {
                   libyuv::RGB24ToARGB(rgbIn.data() + static_cast<size_t>(row) * kRgbStride, kRgbStride,
                                       argbRows.data(), kW * 4, kW, rows);
                   libyuv::ARGBToNV12(argbRows.data(), kW * 4, outY.data() + static_cast<size_t>(row) * kW, kW,
                                      outUV.data() + static_cast<size_t>(row / 2) * kW, kW, kW, rows);
               });
           }},
          {"RGB24ToI420 + MergeUVPlane",
           [&] {
               libyuv::RGB24ToI420(rgbIn.data(), kRgbStride, outY.data(), kW, outU.data(), kCw, outV.data(), kCw, kW,
                                   kH);
               libyuv::MergeUVPlane(outU.data(), kCw, outV.data(), kCw, outUV.data(), kW, kCw, kCh);
           }}},
         {}},
        {"YUY2 to YV12",
         [&] { YUY2ToYV12(yuy2.data(), outY.data(), outU.data(), outV.data(), kW, kH, kW * 2, kW, kCw); },
         {{"YUY2ToI420",
           [&] {
               libyuv::YUY2ToI420(yuy2.data(), kW * 2, outY.data(), kW, outU.data(), kCw, outV.data(), kCw, kW, kH);
           }}},
         {}},
        {"YUY2 to NV12", [&] { YUY2ToNV12(yuy2.data(), outY.data(), outUV.data(), kW, kH, kW * 2, kW, kW); },
         {{"YUY2ToNV12", [&] { libyuv::YUY2ToNV12(yuy2.data(), kW * 2, outY.data(), kW, outUV.data(), kW, kW, kH); }}},
         {}},
        {"NV12 to YV12",
         [&] { NV12ToYV12(y.data(), uv.data(), outY.data(), outChroma.data(), kW, kH, kW, kW, kW, kCw); },
         {{"NV12ToI420",
           [&] {
               libyuv::NV12ToI420(y.data(), kW, uv.data(), kW, outY.data(), kW, outU.data(), kCw, outV.data(), kCw, kW,
                                  kH);
           }}},
         {}},
        {"NV12 to YUY2", [&] { NV12ToYUY2(y.data(), uv.data(), outYuy2.data(), kW, kH, kW, kW, kW * 2); },
         {{"NV12ToI420 + I420ToYUY2 by row pair",
           [&] {
               byBands(kH, 2, [&](int row, int rows) {
                   libyuv::SplitUVPlane(uv.data() + static_cast<size_t>(row / 2) * kW, kW, rowU.data(), kCw,
                                        rowV.data(), kCw, kCw, 1);
                   libyuv::I420ToYUY2(y.data() + static_cast<size_t>(row) * kW, kW, rowU.data(), 0, rowV.data(), 0,
                                      outYuy2.data() + static_cast<size_t>(row) * kW * 2, kW * 2, kW, rows);
               });
           }},
          {"NV12ToI420 + I420ToYUY2 by frame",
           [&] {
               libyuv::NV12ToI420(y.data(), kW, uv.data(), kW, outY.data(), kW, outU.data(), kCw, outV.data(), kCw, kW,
                                  kH);
               libyuv::I420ToYUY2(outY.data(), kW, outU.data(), kCw, outV.data(), kCw, outYuy2.data(), kW * 2, kW, kH);
           }}},
         {}},
        {"YV12 to NV12",
         [&] { YV12ToNV12(y.data(), chroma.data(), outY.data(), outUV.data(), kW, kH, kW, kCw, kW, kW); },
         {{"I420ToNV12 (planes swapped)",
           [&] {
               libyuv::I420ToNV12(y.data(), kW, chroma.data() + u.size(), kCw, chroma.data(), kCw, outY.data(), kW,
                                  outUV.data(), kW, kW, kH);
           }}},
         {}},
        {"YV12 to YUY2", [&] { YV12ToYUY2(y.data(), chroma.data(), outYuy2.data(), kW, kH, kW, kCw, kW * 2); },
         {{"I420ToYUY2 (planes swapped)",
           [&] {
               libyuv::I420ToYUY2(y.data(), kW, chroma.data() + u.size(), kCw, chroma.data(), kCw, outYuy2.data(),
                                  kW * 2, kW, kH);
           }}},
         {}},
        {"I420 to NV12",
         [&] { I420ToNV12(y.data(), u.data(), v.data(), outY.data(), outUV.data(), kW, kH, kW, kCw, kCw, kW, kW); },
         {{"I420ToNV12",
           [&] {
               libyuv::I420ToNV12(y.data(), kW, u.data(), kCw, v.data(), kCw, outY.data(), kW, outUV.data(), kW, kW,
                                  kH);
           }}},
         {}},
        {"I420 to YUY2", [&] { I420ToYUY2(y.data(), u.data(), v.data(), outYuy2.data(), kW, kH, kW, kCw, kCw, kW * 2); },
         {{"I420ToYUY2",
           [&] {
               libyuv::I420ToYUY2(y.data(), kW, u.data(), kCw, v.data(), kCw, outYuy2.data(), kW * 2, kW, kH);
           }}},
         {}},
        {"I420 full to limited",
         [&] {
             I420FullToLimited(full.data(), full.data(), kH, kW, kCw, kCw, 0, px, px * 5 / 4);
         },
         {{"CopyPlane (same bytes, floor)",
           [&] { libyuv::CopyPlane(full.data(), kW, copyOut.data(), kW, kW, kH * 3 / 2); }}},
         {}},
    };

    std::printf("\n%-24s %9s %17s %9s %17s %7s %17s  %s\n", (std::to_string(kW) + "x" + std::to_string(kH)).c_str(),
                "ours ms", "(p10-p90)", "libyuv", "(p10-p90)", "ratio", "paired (p10-p90)",
                "libyuv's fastest road [other roads: ms]");
    bool met = true;
    for (const Routine& r : routines) {
        const auto samples = timeAlternated(r, iterations);
        const Stats ours = statsOf(samples[0]);
        size_t best = 1;
        for (size_t k = 2; k <= r.roads.size(); ++k) {
            if (statsOf(samples[k]).median < statsOf(samples[best]).median) {
                best = k;
            }
        }
        const Stats peer = statsOf(samples[best]);
        const double ratio = ours.median / peer.median;
        const bool repack = std::strstr(r.name, "RGB24") == nullptr && std::strstr(r.name, "full to limited") == nullptr;
        const double target = repack ? 1.15 : 1.0;
        std::vector<double> perIteration(samples[0].size());
        for (size_t i = 0; i < perIteration.size(); ++i) {
            perIteration[i] = samples[0][i] / samples[best][i];
        }
        const Stats paired = statsOf(perIteration);
        std::string others;
        for (size_t k = 1; k < samples.size(); ++k) {
            if (k == best) {
                continue;
            }
            const char* name = k <= r.roads.size() ? r.roads[k - 1].name : r.beside[k - 1 - r.roads.size()].name;
            char buf[160];
            std::snprintf(buf, sizeof buf, " [%s: %.3f]", name, statsOf(samples[k]).median);
            others += buf;
        }
        std::printf("%-24s %9.3f %8.3f-%-8.3f %9.3f %8.3f-%-8.3f %7.2f %5.2f (%4.2f-%4.2f)  %s%s%s\n", r.name,
                    ours.median, ours.p10, ours.p90, peer.median, peer.p10, peer.p90, ratio, paired.median,
                    paired.p10, paired.p90, r.roads[best - 1].name, ratio <= target ? "" : "  [TARGET MISSED]",
                    others.c_str());
        met = met && ratio <= target;
    }
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    int iterations = 40;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            iterations = std::max(1, std::atoi(argv[++i]));
        }
    }
    std::mt19937 rng(1);
    bool met = runSize(1920, 1080, iterations, rng);
    met = runSize(3840, 2160, std::max(1, iterations / 2), rng) && met;
    std::printf("\ntarget (every conversion at most 1.0x, every repack at most 1.15x, at both sizes): %s\n",
                met ? "met" : "MISSED");
    return met ? 0 : 1;
}
