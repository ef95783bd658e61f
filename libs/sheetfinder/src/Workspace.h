// The work images and lists of one libsheetfinder handle, kept from one detection to the
// next: a handle that has run before reuses their memory instead of allocating it again.
#ifndef SHEETFINDER_WORKSPACE_H
#define SHEETFINDER_WORKSPACE_H

#include <array>
#include <vector>

#include <opencv2/core.hpp>

namespace sheetfinder {

using Contour = std::vector<cv::Point>;
using Quad = std::array<cv::Point2d, 4>;

struct Workspace
{
    cv::Mat grey;
    cv::Mat small;
    cv::Mat blurred;
    cv::Mat edges;
    cv::Mat dilated;
    std::vector<Contour> contours;
    Contour polygon;
    Contour hull;
    std::vector<Quad> candidates;
    std::vector<float> values;
    std::vector<float> outside;
    std::vector<float> farOutside;
    std::vector<float> chroma;
    std::vector<cv::Point2f> edgePoints;
};

} // namespace sheetfinder

#endif // SHEETFINDER_WORKSPACE_H
