// Synthetic document-camera photos for the sheet finder and keystone tests and benchmark:
// a light sheet with a few printed lines on a textured, darker desk, seen at an angle,
// under a lighting gradient and with sensor noise. The sheet's drawn corners are known.
#ifndef LUMI_TESTS_SYNTHETIC_SHEET_H
#define LUMI_TESTS_SYNTHETIC_SHEET_H

#include <array>
#include <cstdint>

#include <opencv2/core.hpp>

namespace lumitest {

struct SheetScene
{
    cv::Size frame{1920, 1080};
    double rotationDeg = 0.0;   // in-plane turn of the sheet, clockwise on screen
    double tilt = 0.0;          // perspective: the far (top) edge is (1 - tilt) as wide as the near one
    double sheetHeight = 0.5;   // sheet height as a share of the frame height
    double aspect = 297.0 / 210.0; // width / height of the sheet before perspective
    cv::Point2d offset{0.0, 0.0};  // centre shift as a share of the frame size
    bool texture = true;        // wood-like desk grain
    bool gradient = true;       // lighting falls off from one corner
    double noiseSigma = 3.0;    // sensor noise, grey levels
    uint32_t seed = 1;
};

struct SheetPhoto
{
    cv::Mat bgr; // CV_8UC3, packed rows
    // The sheet's own corners as drawn: its top-left, top-right, bottom-left, bottom-right.
    std::array<cv::Point2d, 4> corners;
};

// The sheet's corners for a scene, without drawing.
std::array<cv::Point2d, 4> sheetCorners(const SheetScene& scene);

SheetPhoto makeSheetPhoto(const SheetScene& scene);
// The same scene with the sheet's own top-left, top-right, bottom-left and bottom-right
// corners placed at the given points (turn, tilt, size and offset of the scene unused).
SheetPhoto makeSheetPhoto(const SheetScene& scene, const std::array<cv::Point2d, 4>& corners);

// A uniform frame of one colour.
cv::Mat makeUniformFrame(cv::Size size, cv::Scalar bgr);

} // namespace lumitest

#endif // LUMI_TESTS_SYNTHETIC_SHEET_H
