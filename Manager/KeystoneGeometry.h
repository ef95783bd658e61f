// KeystoneGeometry: the arithmetic of keystone correction, kept apart from the scene manager
// so that it can be checked as tables: the output rectangle of a document quadrilateral by
// adjust mode and keystone zoom, the crossing of two segments, whether a detected
// quadrilateral is usable, whether a tracked document moved, and the adaptation of stored
// corners to a picture of another shape.
#pragma once

#include <QPointF>
#include <QRect>

#include "VexaGstParam.h"

namespace keystone {

using Quad = Medora::VexaGstQuad;

// Adjust modes of the output rectangle.
enum AdjustMode { kDefault = 0, kDocumentVertical = 1, kDocumentHorizontal = 2, kCustom = 99 };

// The output rectangle, centred in the w x h picture, for the quad by mode (custom percents
// are kept within 1..100) at `zoom` percent. False, rect untouched, when the edges the mode
// divides by are shorter than one pixel or the picture has no size. `scale` receives the
// default mode's fit factor.
bool outputRect(const Quad& quad, int w, int h, int mode, int widthPercent, int heightPercent, int zoom, QRect& rect,
                double* scale = nullptr);

// Where the segments a1-a2 and b1-b2 cross; (0, 0) when they do not cross inside both.
QPointF intersection(const QPointF& a1, const QPointF& a2, const QPointF& b1, const QPointF& b2);

// A detection is usable when every corner lies in the middle of the picture (0.15..0.85 of
// the width, 0.05..0.95 of the height), its diagonals cross, and every side and diagonal is
// at least 5 % of the larger picture side. `diagonalSum` receives the sum of the diagonals.
bool detectionUsable(const Quad& quad, int w, int h, double* diagonalSum);

// The tracked document moved: a corner moved more than w * 0.05 / 6 (horizontal plus
// vertical distance), or the centre more than 5 % of the width or height.
bool documentMoved(const Quad& now, const Quad& last, int w, int h);

// Corners stored for a picture of width/height `storedRatio`, adapted to one of `ratio`:
// with the width as the same side, y is rescaled about the middle, else x. Unchanged when
// either ratio is not positive.
void adaptCorners(QPointF corners[4], double storedRatio, double ratio, bool widthSameSide);

bool sameQuad(const Quad& a, const Quad& b);

} // namespace keystone
