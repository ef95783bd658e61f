#include "cannyL1.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// The row loops are written branch-free for the vectoriser; on x86-64 they are also built
// for AVX2 and picked at load time, since the distribution's baseline is SSE2. Not under the
// address or thread sanitizers: the load-time choice (an ifunc resolver) runs before their
// run-time is set up, and a ThreadSanitizer program then crashes before main.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LUMI_NO_VECTOR_CLONES 1
#endif
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__) && !defined(LUMI_NO_VECTOR_CLONES)
#define LUMI_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LUMI_VECTOR_CLONES
#endif

namespace sheetfinder {

namespace {

// tan(22.5 degrees) in 17.15 fixed point, as OpenCV compares gradient directions.
constexpr int kShift = 15;
constexpr int kTan22 = 13573;

// Map values, as in OpenCV: 0 may be an edge (weak), 1 is no edge, 2 is an edge (strong).
constexpr uint8_t kWeak = 0;
constexpr uint8_t kNone = 1;
constexpr uint8_t kStrong = 2;

// Sobel gradients of one row with replicated borders. above, row and below are the grey
// rows y-1, y and y+1 (clamped by the caller). vs and vd are scratch rows of cols + 2.
// 16 bits hold every value: |dx|, |dy| <= 1020 and their sum <= 2040.
LUMI_VECTOR_CLONES void gradientRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, int cols, int16_t* vs, int16_t* vd,
                 int16_t* dx, int16_t* dy, int16_t* mag)
{
    // Vertical smoothing [1 2 1] and vertical difference [-1 0 1], padded by one on each side.
    for (int j = 0; j < cols; ++j) {
        vs[j + 1] = static_cast<int16_t>(above[j] + 2 * row[j] + below[j]);
        vd[j + 1] = static_cast<int16_t>(below[j] - above[j]);
    }
    vs[0] = vs[1];
    vd[0] = vd[1];
    vs[cols + 1] = vs[cols];
    vd[cols + 1] = vd[cols];
    for (int j = 0; j < cols; ++j) {
        const int16_t gx = static_cast<int16_t>(vs[j + 2] - vs[j]);
        const int16_t gy = static_cast<int16_t>(vd[j] + 2 * vd[j + 1] + vd[j + 2]);
        dx[j] = gx;
        dy[j] = gy;
        mag[j] = static_cast<int16_t>(std::abs(gx) + std::abs(gy));
    }
}

// Non-maximum suppression of one row. prev, cur and next are magnitude rows with one zero
// on each side (index -1 and cols valid); a missing neighbour row is all zeros.
LUMI_VECTOR_CLONES void suppressRow(const int16_t* dx, const int16_t* dy, const int16_t* prev, const int16_t* cur, const int16_t* next,
                 int cols, int low, int high, uint8_t* map)
{
    for (int j = 0; j < cols; ++j) {
        // Every candidate neighbour is read unconditionally and chosen by value, so the
        // loop has no branches and vectorises.
        const int32_t m = cur[j];
        const int32_t left = cur[j - 1], right = cur[j + 1];
        const int32_t upLeft = prev[j - 1], up = prev[j], upRight = prev[j + 1];
        const int32_t downLeft = next[j - 1], down = next[j], downRight = next[j + 1];
        const int32_t xs = dx[j];
        const int32_t ys = dy[j];
        const int32_t x = std::abs(xs);
        const int32_t y = std::abs(ys) << kShift;
        const int32_t tg22x = x * kTan22;
        const int32_t tg67x = tg22x + (x << (kShift + 1));
        const bool horizontal = y < tg22x;
        const bool vertical = !horizontal && y > tg67x;
        const bool rising = (xs ^ ys) >= 0; // the diagonal from top-left to bottom-right
        const int32_t diagA = rising ? upLeft : upRight;
        const int32_t diagB = rising ? downRight : downLeft;
        const int32_t a = horizontal ? left : (vertical ? up : diagA);
        const int32_t b = horizontal ? right : (vertical ? down : diagB);
        // Along the gradient: strictly above the one neighbour, and not below the other
        // (strictly above on diagonals).
        const int32_t bLimit = (horizontal || vertical) ? b - 1 : b;
        const bool keep = m > low && m > a && m > bLimit;
        map[j] = static_cast<uint8_t>(keep ? (m > high ? kStrong : kWeak) : kNone);
    }
}

} // namespace

void cannyL1(const cv::Mat& grey, cv::Mat& edges, int low, int high)
{
    CV_Assert(grey.type() == CV_8UC1 && !grey.empty());
    if (low > high)
        std::swap(low, high);
    const int rows = grey.rows;
    const int cols = grey.cols;
    const std::ptrdiff_t mapStep = cols + 2;

    // Map with a border of "no edge" around the image, so neighbours are always readable.
    std::vector<uint8_t> map(static_cast<std::size_t>(mapStep) * static_cast<std::size_t>(rows + 2), kNone);

    const std::size_t rowLen = static_cast<std::size_t>(cols) + 2;
    std::vector<int16_t> scratch(rowLen * 2);
    int16_t* vs = scratch.data();
    int16_t* vd = vs + rowLen;
    // Three rows of gradients and magnitudes: ring index (y mod 3). Magnitude rows are padded.
    std::vector<int16_t> dxBuf(static_cast<std::size_t>(cols) * 3), dyBuf(static_cast<std::size_t>(cols) * 3);
    std::vector<int16_t> magBuf(rowLen * 3, 0);
    const std::vector<int16_t> zeros(rowLen, 0);
    auto dxRow = [&](int y) { return dxBuf.data() + static_cast<std::size_t>(y % 3) * cols; };
    auto dyRow = [&](int y) { return dyBuf.data() + static_cast<std::size_t>(y % 3) * cols; };
    auto magRow = [&](int y) { return magBuf.data() + static_cast<std::size_t>(y % 3) * rowLen + 1; };

    auto computeRow = [&](int y) {
        const uint8_t* above = grey.ptr<uint8_t>(std::max(y - 1, 0));
        const uint8_t* row = grey.ptr<uint8_t>(y);
        const uint8_t* below = grey.ptr<uint8_t>(std::min(y + 1, rows - 1));
        gradientRow(above, row, below, cols, vs, vd, dxRow(y), dyRow(y), magRow(y));
    };

    std::vector<uint8_t*> stack;
    stack.reserve(static_cast<std::size_t>(std::max(1024, cols * 4)));

    computeRow(0);
    for (int y = 0; y < rows; ++y) {
        if (y + 1 < rows)
            computeRow(y + 1);
        const int16_t* prev = y > 0 ? magRow(y - 1) : zeros.data() + 1;
        const int16_t* next = y + 1 < rows ? magRow(y + 1) : zeros.data() + 1;
        uint8_t* mapRow = map.data() + (y + 1) * mapStep + 1;
        suppressRow(dxRow(y), dyRow(y), prev, magRow(y), next, cols, low, high, mapRow);
        // Strong pixels are the only map values with bit 1 set: test eight at a time.
        int j = 0;
        for (; j + 8 <= cols; j += 8) {
            uint64_t word;
            std::memcpy(&word, mapRow + j, sizeof(word));
            if ((word & 0x0202020202020202ull) == 0)
                continue;
            for (int k = j; k < j + 8; ++k) {
                if (mapRow[k] == kStrong)
                    stack.push_back(mapRow + k);
            }
        }
        for (; j < cols; ++j) {
            if (mapRow[j] == kStrong)
                stack.push_back(mapRow + j);
        }
    }

    // Hysteresis: weak pixels joined to a strong one through weak pixels become edges.
    const std::ptrdiff_t offsets[8] = {-1, 1, -mapStep - 1, -mapStep, -mapStep + 1, mapStep - 1, mapStep, mapStep + 1};
    while (!stack.empty()) {
        uint8_t* p = stack.back();
        stack.pop_back();
        for (std::ptrdiff_t offset : offsets) {
            uint8_t* q = p + offset;
            if (*q == kWeak) {
                *q = kStrong;
                stack.push_back(q);
            }
        }
    }

    edges.create(rows, cols, CV_8UC1);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* mapRow = map.data() + (y + 1) * mapStep + 1;
        uint8_t* out = edges.ptr<uint8_t>(y);
        for (int j = 0; j < cols; ++j)
            out[j] = static_cast<uint8_t>(-(mapRow[j] >> 1));
    }
}

} // namespace sheetfinder
