// Medora::PerspectiveTransform: the matrix from the corrected output rectangle back to the
// document's quadrilateral in the camera frame.
#include <gtest/gtest.h>

#include <QRect>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "PerspectiveTransform.h"

namespace {

using Medora::PerspectiveTransform;
using Medora::VexaGstQuad;

VexaGstQuad makeQuad(QPoint tl, QPoint tr, QPoint bl, QPoint br)
{
    VexaGstQuad q;
    q.topLeft = tl;
    q.topRight = tr;
    q.bottomLeft = bl;
    q.bottomRight = br;
    return q;
}

cv::Point2d apply(const float m[3][3], double x, double y)
{
    const double w = m[2][0] * x + m[2][1] * y + m[2][2];
    return {(m[0][0] * x + m[0][1] * y + m[0][2]) / w, (m[1][0] * x + m[1][1] * y + m[1][2]) / w};
}

cv::Mat toMat(const float m[3][3])
{
    cv::Mat out(3, 3, CV_64F);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.at<double>(i, j) = m[i][j];
    return out;
}

TEST(PerspectiveTransform, QuadEqualToTheRectangleGivesIdentity)
{
    const QRect rect(0, 0, 1920, 1080);
    const VexaGstQuad quad = makeQuad({0, 0}, {1919, 0}, {0, 1079}, {1919, 1079});
    float m[3][3];
    PerspectiveTransform::getInversePerspectiveMatrix(quad, rect, m);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m[i][j], i == j ? 1.0 : 0.0, 1e-6) << i << "," << j;
}

TEST(PerspectiveTransform, RectangleCornersLandOnTheQuadCorners)
{
    const struct
    {
        VexaGstQuad quad;
        QRect rect;
    } cases[] = {
        {makeQuad({578, 270}, {1342, 270}, {578, 810}, {1342, 810}), QRect(0, 0, 1920, 1080)},
        {makeQuad({674, 304}, {1246, 304}, {578, 810}, {1342, 810}), QRect(0, 0, 1920, 1080)},   // tilted away
        {makeQuad({1079, 88}, {1426, 501}, {494, 579}, {841, 992}), QRect(0, 0, 1280, 720)},      // turned 40 degrees
        {makeQuad({210, 146}, {463, 200}, {767, 842}, {976, 739}), QRect(100, 50, 800, 600)},     // skewed card
        {makeQuad({193, 135}, {447, 135}, {150, 360}, {490, 360}), QRect(20, 10, 640, 480)},
    };
    for (const auto& c : cases) {
        float m[3][3];
        PerspectiveTransform::getInversePerspectiveMatrix(c.quad, c.rect, m);
        // Right and bottom edges inclusive.
        const double left = c.rect.left(), top = c.rect.top();
        const double right = c.rect.left() + c.rect.width() - 1, bottom = c.rect.top() + c.rect.height() - 1;
        const struct
        {
            double x, y;
            QPoint expected;
        } corners[] = {{left, top, c.quad.topLeft},
                       {right, top, c.quad.topRight},
                       {left, bottom, c.quad.bottomLeft},
                       {right, bottom, c.quad.bottomRight}};
        for (const auto& corner : corners) {
            const cv::Point2d p = apply(m, corner.x, corner.y);
            EXPECT_LE(std::hypot(p.x - corner.expected.x(), p.y - corner.expected.y()), 0.5)
                << "(" << corner.x << "," << corner.y << ") -> (" << p.x << "," << p.y << ")";
        }
    }
}

TEST(PerspectiveTransform, CorrectedCheckerboardComesOutStraight)
{
    // A checkerboard photographed as a skewed quadrilateral, then sampled through the matrix
    // as the keystone shader does: every cell comes back square and in place.
    const QRect rect(0, 0, 640, 480);
    const int cell = 40;
    cv::Mat board(480, 640, CV_8UC1);
    for (int y = 0; y < board.rows; ++y)
        for (int x = 0; x < board.cols; ++x)
            board.at<uchar>(y, x) = ((x / cell + y / cell) % 2) ? 230 : 20;

    const VexaGstQuad quad = makeQuad({400, 150}, {1350, 230}, {300, 900}, {1500, 820});
    // The camera's view, made without the matrix under test: the board's corner pixels go to
    // the quad's corners, clockwise from top-left.
    const cv::Point2f boardCorners[4] = {{0, 0}, {639, 0}, {639, 479}, {0, 479}};
    const cv::Point2f quadCorners[4] = {{400, 150}, {1350, 230}, {1500, 820}, {300, 900}};
    cv::Mat frame;
    cv::warpPerspective(board, frame, cv::getPerspectiveTransform(boardCorners, quadCorners), cv::Size(1920, 1080),
                        cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(128));

    // The correction, as the keystone shader samples: output pixel p takes the frame's
    // colour at matrix * p.
    float m[3][3];
    PerspectiveTransform::getInversePerspectiveMatrix(quad, rect, m);
    cv::Mat corrected;
    cv::warpPerspective(frame, corrected, toMat(m), board.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                        cv::BORDER_CONSTANT, cv::Scalar(128));

    int wrong = 0, checked = 0;
    for (int y = 0; y < board.rows; ++y) {
        for (int x = 0; x < board.cols; ++x) {
            const int u = x % cell, v = y % cell;
            if (u < 4 || u >= cell - 4 || v < 4 || v >= cell - 4)
                continue; // a few pixels of resampling blur along the cell borders
            ++checked;
            wrong += std::abs(corrected.at<uchar>(y, x) - board.at<uchar>(y, x)) > 40;
        }
    }
    EXPECT_GT(checked, 100000);
    EXPECT_EQ(wrong, 0);

    // Cell borders are straight: along every row of cells the dark-light steps sit at the
    // same columns from the top of the row of cells to its bottom.
    int crooked = 0;
    for (int row = 0; row < 480 / cell; ++row) {
        for (int y = row * cell + 4; y < (row + 1) * cell - 4; ++y) {
            for (int edge = cell; edge < 640; edge += cell)
                crooked += (corrected.at<uchar>(y, edge - 3) > 125) == (corrected.at<uchar>(y, edge + 2) > 125);
        }
    }
    EXPECT_EQ(crooked, 0);
}

TEST(PerspectiveTransform, DegenerateInputsStillFillTheMatrix)
{
    // No test is made of the quad: three corners on one line, or a null output rectangle,
    // give whatever the solver gives, without an exception.
    const VexaGstQuad line = makeQuad({0, 0}, {100, 0}, {200, 0}, {300, 50});
    const VexaGstQuad point;
    float m[3][3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
    EXPECT_NO_THROW(PerspectiveTransform::getInversePerspectiveMatrix(line, QRect(0, 0, 640, 480), m));
    EXPECT_NO_THROW(PerspectiveTransform::getInversePerspectiveMatrix(point, QRect(), m));
    EXPECT_NE(m[2][2], 7.0f);
}

} // namespace
