// Canny edge detection with a 3x3 Sobel aperture and the L1 gradient magnitude: the same
// edge map as cv::Canny(grey, edges, low, high, 3, false) for integer thresholds, computed
// row by row in one pass with branch-free non-maximum suppression. OpenCV's own version
// spends most of a detection's time on a textured desk, where a fifth of the pixels pass
// the low threshold.
#ifndef SHEETFINDER_CANNYL1_H
#define SHEETFINDER_CANNYL1_H

#include <opencv2/core.hpp>

namespace sheetfinder {

// grey: 8-bit single channel, at least 1 x 1. edges: 8-bit, 255 on edges, 0 elsewhere.
// Gradients are taken with replicated borders, as OpenCV does. Throws cv::Exception or
// std::bad_alloc.
void cannyL1(const cv::Mat& grey, cv::Mat& edges, int low, int high);

} // namespace sheetfinder

#endif // SHEETFINDER_CANNYL1_H
