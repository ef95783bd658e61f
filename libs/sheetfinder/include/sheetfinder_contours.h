// The contour order of libsheetfinder's corner search, for callers that rank contours the
// same way. Needs OpenCV's core types.
#ifndef SHEETFINDER_CONTOURS_H
#define SHEETFINDER_CONTOURS_H

#include <vector>

#include <opencv2/core/types.hpp>

#include "sheetfinder_export.h"

// True when the unoriented area of a is strictly greater than that of b (largest first).
extern "C" SHEETFINDER_EXPORT bool compareContourAreas(const std::vector<cv::Point>& a,
                                                       const std::vector<cv::Point>& b);

#endif // SHEETFINDER_CONTOURS_H
