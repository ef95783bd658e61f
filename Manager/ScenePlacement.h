// The arithmetic of placing scene children in the output picture: limits that keep a zoomed
// (and turned) child inside the output, the mixer rectangle of a child, the size of its
// no-device text, the edge snap of a whole-record update, and the cells of the layout restore.
// Placements are fractions of the output (W x H pixels); pure functions, so the tables of
// cases are checked without a graph.
#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>

namespace placement {

// A placement that can be shown: every value finite, width, height and zoom above 0 and no
// value beyond 100 (a hundred times the output).
bool isValidPlacement(float x, float y, float width, float height, float zoom);

// Lowers the zoom until the zoomed box (the turned box for rotate 1 or 3) fits the output and
// shifts x and y so that it lies inside, keeping its centre where possible. Width and height
// stay; the zoom is never raised. Nothing changes for an empty size or output.
void adjustLimitSize(float& x, float& y, float width, float height, float& zoom, int rotate, QSize output);

// The mixer rectangle of a child placed at (x, y, width, height) with zoom about its centre;
// a quarter turn exchanges width and height about the same centre.
QRect overlayRect(float x, float y, float width, float height, float zoom, int rotate, QSize output);

// The point size of a child's no-device text: it follows the child's width and zoom
// (60 for a full-width child on a 1920-pixel output).
int noDeviceTextSize(float width, float zoom, QSize output);

// The point size a new no-device text starts with: 15 at an output width of 1920.
int noDeviceInitialTextSize(QSize output);

// The left edge after the snap of a record update: a right edge less than 0.05 from the
// output's right edge lands on it, else a left edge less than 0.05 from 0 lands on 0.
float snapLeftEdge(float x, float width);

// The layout cell of a child number in a layout (scene index); false where there is none.
bool layoutCell(int layout, int childNumber, QRectF* cell);

// The placement a restore gives a child with a source in the mixer: the cell's height and
// position, the width the source's aspect ratio gives at that height (the cell's width when
// the source is not live or reports no size), centred in the cell.
QRectF restoredPlacement(const QRectF& cell, bool live, QSize source, QSize output);

} // namespace placement
