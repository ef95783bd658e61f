// The matrix of the automatic keystone correction: it maps each pixel of the corrected output
// rectangle back to the point of the camera frame inside the document's quadrilateral.
#pragma once

#include <QRect>

#include "VexaGstParam.h"
#include "mediaforge_export.h"

namespace Medora {

class MEDIAFORGE_EXPORT PerspectiveTransform {
public:
    // Fills matrix row by row so that a point (x, y) of outputRect (in frame pixels, right and
    // bottom edges inclusive) maps to the frame point (X / W, Y / W), with
    // X = m00 x + m01 y + m02, Y = m10 x + m11 y + m12, W = m20 x + m21 y + m22:
    // the rectangle's corners land on the quad's corners. The quad is not checked: for
    // corners with three on one line the matrix is whatever the solver gives.
    static void getInversePerspectiveMatrix(const VexaGstQuad& quad, const QRect& outputRect, float matrix[3][3]);
};

} // namespace Medora
