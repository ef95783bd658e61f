// Helpers shared by the library's source files: the log line and frame checks.
#ifndef FACESIGHT_COMMON_H
#define FACESIGHT_COMMON_H

#include <cstdint>

#include <opencv2/core.hpp>

// One line on standard error, prefixed "facesight: " (printf style).
void facesightLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// True when data, width, height and stride describe a readable frame of the given bytes per
// pixel (stride 0 meaning packed rows); logs the reason otherwise.
bool facesightFrameOk(const void* data, int32_t width, int32_t height, int32_t stride,
                      int bytesPerPixel, const char* call);

// The caller's frame as a three-channel BGR image: wrapped without copying for BGR data,
// converted from RGBA into a new image otherwise.
cv::Mat facesightWrapFrame(const unsigned char* data, int32_t width, int32_t height,
                           int32_t stride, bool bgr);

// 68 placeholder points (-99, -99): a face whose landmarks were not found.
std::vector<cv::Point2f> facesightPlaceholders();

#endif // FACESIGHT_COMMON_H
