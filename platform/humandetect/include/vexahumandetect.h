// Stand-in for the maker's human body detection library: people in a packed 24-bit frame,
// found with OpenCV's HOG people detector (Dalal and Triggs' default linear SVM).
#pragma once

#include "humandetect_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Readies the detector. mode is accepted for compatibility (1: video frames); folder is the
// model folder, which this detector does not need; confidence is the least SVM score a person
// must reach. Calls are counted: each init needs one uninit. 0 on success.
HUMANDETECT_EXPORT int vexaHumanDectInit(int mode, const char* folder, float confidence);
// Finds people in width x height pixels of 3 bytes each, rows without gaps; bgr 1 for B, G, R
// order, 0 for R, G, B. On success (0) *count rectangles of four floats (left, top, right,
// bottom, in frame pixels) are in *boxes; *extra is reserved. Free both with
// vexaFreeHumanDetectData. Without init, or with bad arguments, -1 and nothing found.
HUMANDETECT_EXPORT int vexaHumanDetect(const unsigned char* pixels, int width, int height, int* count, float** boxes,
                                       void** extra, int bgr);
HUMANDETECT_EXPORT void vexaFreeHumanDetectData(float* boxes, void* extra);
HUMANDETECT_EXPORT void vexaHumanDectUnInit(void);

#ifdef __cplusplus
}
#endif
