/*
 * Computes, with OpenCV's four-point solver, the perspective matrix that takes the corners of an
 * output rectangle to those of a quadrilateral, and hands it out as floats.
 */
#include "PerspectiveTransform.h"

#include <opencv2/imgproc.hpp>

namespace Medora {

void PerspectiveTransform::getInversePerspectiveMatrix(const VexaGstQuad& quad, const QRect& outputRect,
                                                       float matrix[3][3])
{
    const float left = static_cast<float>(outputRect.left());
    const float top = static_cast<float>(outputRect.top());
    // The last pixel column, not the edge beyond it: left 10 and width 100 give 109. The bottom
    // row follows the same rule.
    const float right = static_cast<float>(outputRect.left() + outputRect.width() - 1);
    const float bottom = static_cast<float>(outputRect.top() + outputRect.height() - 1);
    // The solver pairs from[i] with to[i], so both arrays must keep the order top left, bottom
    // left, top right, bottom right; a change in one alone would twist the picture.
    const cv::Point2f from[4] = {{left, top}, {left, bottom}, {right, top}, {right, bottom}};
    const cv::Point2f to[4] = {
        {static_cast<float>(quad.topLeft.x()), static_cast<float>(quad.topLeft.y())},
        {static_cast<float>(quad.bottomLeft.x()), static_cast<float>(quad.bottomLeft.y())},
        {static_cast<float>(quad.topRight.x()), static_cast<float>(quad.topRight.y())},
        {static_cast<float>(quad.bottomRight.x()), static_cast<float>(quad.bottomRight.y())},
    };
    cv::Mat m;
    try {
        m = cv::getPerspectiveTransform(from, to);
    } catch (...) {
        // Nothing leaves the engine as an exception; an unsolvable system gives what the
        // solver gives for a singular one: zeros with m22 = 1.
        m = cv::Mat::zeros(3, 3, CV_64F);
        m.at<double>(2, 2) = 1.0;
    }
    for (int i = 0; i < 3; ++i) {
        // The solver's matrix holds doubles, so it has to be read as double and narrowed
        // afterwards.
        for (int j = 0; j < 3; ++j)
            matrix[i][j] = static_cast<float>(m.at<double>(i, j));
    }
}

} // namespace Medora
