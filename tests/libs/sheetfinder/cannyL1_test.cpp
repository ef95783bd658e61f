// The sheet finder's edge detector must give exactly OpenCV's Canny edge map (3x3 Sobel,
// L1 magnitude): it replaces cv::Canny only for speed.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "SyntheticSheet.h"
#include "cannyL1.h"

namespace {

void expectSameAsOpenCv(const cv::Mat& grey, int low, int high)
{
    cv::Mat expected, actual;
    cv::Canny(grey, expected, low, high, 3, false);
    sheetfinder::cannyL1(grey, actual, low, high);
    ASSERT_EQ(actual.size(), expected.size());
    ASSERT_EQ(actual.type(), CV_8UC1);
    EXPECT_EQ(cv::countNonZero(actual != expected), 0)
        << grey.cols << "x" << grey.rows << " thresholds " << low << "/" << high;
}

TEST(CannyL1, MatchesOpenCvOnSheetPhotos)
{
    for (cv::Size size : {cv::Size(1920, 1080), cv::Size(640, 480)}) {
        lumitest::SheetScene scene;
        scene.frame = size;
        scene.rotationDeg = 25.0;
        scene.tilt = 0.2;
        const cv::Mat bgr = lumitest::makeSheetPhoto(scene).bgr;
        cv::Mat grey;
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
        cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0.0);
        expectSameAsOpenCv(grey, 15, 50);
        expectSameAsOpenCv(grey, 50, 15); // swapped thresholds, as OpenCV swaps them
        expectSameAsOpenCv(grey, 0, 0);
    }
}

TEST(CannyL1, MatchesOpenCvOnNoiseOfAnySize)
{
    // Borders (replicated gradients, first and last rows) and the smallest images.
    cv::RNG rng(7);
    const cv::Size sizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {3, 17}, {33, 5}, {64, 48}, {101, 77}};
    for (cv::Size size : sizes) {
        for (int round = 0; round < 6; ++round) {
            cv::Mat grey(size, CV_8UC1);
            rng.fill(grey, cv::RNG::UNIFORM, 0, 256);
            if (round % 2)
                cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0.0);
            expectSameAsOpenCv(grey, rng.uniform(0, 120), rng.uniform(0, 400));
        }
    }
}

TEST(CannyL1, HonoursTheRowStep)
{
    cv::Mat padded(120, 200, CV_8UC1);
    cv::randu(padded, 0, 256);
    const cv::Mat view = padded(cv::Rect(3, 2, 150, 100)); // rows 200 bytes apart
    cv::Mat blurred;
    cv::GaussianBlur(view, blurred, cv::Size(5, 5), 0.0);
    blurred.copyTo(padded(cv::Rect(3, 2, 150, 100)));
    expectSameAsOpenCv(view, 15, 50);
}

} // namespace
