// libsheetfinder: finds the four corners of a document (a sheet of paper, a card) lying
// under a document camera in one packed BGR video frame.
//
// Plain exported functions over an opaque detector handle. A detection that finds a sheet
// replaces the handle's corners; one that finds none keeps the corners of the last
// successful detection on that handle (null if there was none). A sheet is reported only
// when it is one: a convex four-cornered outline of at least 3 % of the frame, lighter than
// its surroundings all along its four sides, mostly plain and lightly coloured inside and
// not running off the frame; otherwise nothing is reported.
// The corners come in the order the outline was traced; ordering them is the caller's job.
// No function lets a C++ exception out: failures leave the handle as it was.
// A handle is used from one thread at a time; different handles are independent.
#ifndef SHEETFINDER_H
#define SHEETFINDER_H

#include <stdint.h>

#include "sheetfinder_export.h"

#ifdef __cplusplus
class vexaDOC;
extern "C" {
#else
typedef struct vexaDOC vexaDOC;
#endif

// Frames smaller than this on either side are not searched.
#define SHEETFINDER_MIN_SIDE 64

// Exported for compatibility with older callers; nothing reads or writes them.
SHEETFINDER_EXPORT extern int32_t maxWidth;
SHEETFINDER_EXPORT extern int32_t maxHeight;

// A new detector without corners, or null when it cannot be allocated.
SHEETFINDER_EXPORT vexaDOC* vexaCreateSheetfinderDetector(void);

// Runs the corner search on a frame of width x height pixels, 3 bytes per pixel in the order
// blue, green, red, rows of exactly 3 x width bytes, top row first. The frame is only read.
// Always returns 1; the outcome is read with vexaGetDoc4Points. A null handle or image
// pointer, or a width or height below SHEETFINDER_MIN_SIDE, does nothing. The handle keeps
// its work images for the next call.
SHEETFINDER_EXPORT int32_t vexaSheetfinderDetect(vexaDOC* handle, const unsigned char* image,
                                                 int32_t width, int32_t height);

// The same for a frame whose rows are bytesPerLine bytes apart (GStreamer pads rows, for
// instance to a multiple of 4 bytes). bytesPerLine 0 means 3 x width; a value below
// 3 x width does nothing.
SHEETFINDER_EXPORT int32_t vexaSheetfinderDetectStride(vexaDOC* handle, const unsigned char* image,
                                                       int32_t width, int32_t height,
                                                       int32_t bytesPerLine);

// The handle's corners as eight integers, x0 x1 x2 x3 y0 y1 y2 y3 in frame pixels, or null
// for a null handle or when no detection on it has found a document yet. The array belongs
// to the handle: valid until the next successful detection on it or its deletion.
SHEETFINDER_EXPORT const int32_t* vexaGetDoc4Points(vexaDOC* handle);

// Frees the handle and its corners; a null handle is ignored.
SHEETFINDER_EXPORT void vexaDeleteSheetfinderDetector(vexaDOC* handle);

#ifdef __cplusplus
}
#endif

#endif // SHEETFINDER_H
