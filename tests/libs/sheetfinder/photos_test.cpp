// libsheetfinder on a real photograph: opencv-doc's sudoku.png, a newspaper page whose edges
// all run off the frame. The page is not a document in view, and neither is its printed grid
// or one of the grid's boxes: nothing is reported. The page's paper cut out and laid whole on a
// dark desk is found by its own edges, not by its grid's.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "sheetfinder.h"

namespace {

const std::string kSudoku = "/usr/share/doc/opencv-doc/examples/data/sudoku.png";

// The corners one detection on a fresh handle reports; false when it reports nothing.
bool detectOnce(const cv::Mat& bgr, std::array<cv::Point2d, 4>& quad)
{
    vexaDOC* handle = vexaCreateSheetfinderDetector();
    const cv::Mat frame = bgr.isContinuous() ? bgr : bgr.clone();
    EXPECT_EQ(vexaSheetfinderDetect(handle, frame.data, frame.cols, frame.rows), 1);
    const int32_t* points = vexaGetDoc4Points(handle);
    if (points)
        for (int i = 0; i < 4; ++i)
            quad[static_cast<std::size_t>(i)] = cv::Point2d(points[i], points[4 + i]);
    vexaDeleteSheetfinderDetector(handle);
    return points != nullptr;
}

std::string describe(const std::array<cv::Point2d, 4>& q)
{
    std::string s;
    for (const cv::Point2d& p : q)
        s += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
    return s;
}

} // namespace

TEST(SheetfinderPhotos, PageRunningOffTheFrameGivesNothing)
{
    const cv::Mat photo = cv::imread(kSudoku, cv::IMREAD_COLOR);
    ASSERT_FALSE(photo.empty()) << kSudoku << " missing (opencv-doc)";
    // The whole photograph, parts of it, and the photograph enlarged as a camera of more
    // pixels would take it.
    const cv::Rect parts[] = {{0, 0, photo.cols, photo.rows},
                              {0, 0, photo.cols / 2, photo.rows},
                              {0, photo.rows / 3, photo.cols, photo.rows * 2 / 3},
                              {photo.cols / 4, photo.rows / 4, photo.cols / 2, photo.rows / 2}};
    for (const cv::Rect& part : parts) {
        for (double enlarge : {1.0, 2.3}) {
            cv::Mat frame;
            cv::resize(photo(part), frame, cv::Size(), enlarge, enlarge, cv::INTER_LINEAR);
            std::array<cv::Point2d, 4> quad;
            EXPECT_FALSE(detectOnce(frame, quad)) << part << " x" << enlarge << ": reported " << describe(quad);
        }
    }
}

TEST(SheetfinderPhotos, WholePageOnADeskIsFound)
{
    const cv::Mat whole = cv::imread(kSudoku, cv::IMREAD_COLOR);
    ASSERT_FALSE(whole.empty()) << kSudoku << " missing (opencv-doc)";
    // The paper alone: the grid with its margins, without the dark corner at the bottom left
    // and the torn edges of the pages beneath at the top right.
    const cv::Mat photo = whole(cv::Rect(50, 40, 470, 490));
    const cv::Point2f source[4] = {{0, 0}, {float(photo.cols), 0}, {float(photo.cols), float(photo.rows)},
                                   {0, float(photo.rows)}};
    // The page turned a little and seen at a slant, in two frame sizes.
    const struct
    {
        cv::Size size;
        std::array<cv::Point2f, 4> corners;
    } scenes[] = {
        {{1280, 720}, {{{390, 120}, {900, 160}, {870, 650}, {350, 610}}}},
        {{640, 480}, {{{150, 60}, {470, 40}, {500, 400}, {130, 430}}}},
    };
    for (const auto& scene : scenes) {
        // A dark desk with a little grain.
        cv::Mat frame(scene.size, CV_8UC3);
        cv::RNG rng(11);
        rng.fill(frame, cv::RNG::NORMAL, cv::Scalar::all(45), cv::Scalar::all(6));
        cv::GaussianBlur(frame, frame, cv::Size(3, 3), 0);
        const cv::Mat warp = cv::getPerspectiveTransform(source, scene.corners.data());
        cv::warpPerspective(photo, frame, warp, scene.size, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);

        std::array<cv::Point2d, 4> quad;
        ASSERT_TRUE(detectOnce(frame, quad)) << scene.size;
        // Every drawn corner has a found corner within 1 % of the frame's diagonal.
        const double tolerance = 0.01 * std::hypot(scene.size.width, scene.size.height);
        for (const cv::Point2f& corner : scene.corners) {
            double nearest = 1e300;
            for (const cv::Point2d& p : quad)
                nearest = std::min(nearest, cv::norm(p - cv::Point2d(corner)));
            EXPECT_LE(nearest, tolerance) << scene.size << " corner " << corner << ", found " << describe(quad);
        }
    }
}
