// Colour conversion between packed 4:2:2 YUV (YUY2), 4:2:0 YUV (I420, YV12, NV12) and 24-bit
// RGB, plus the full-to-limited range compression of I420 frames. The routines work only on
// memory the caller owns: they allocate nothing, keep no state and report nothing.
//
// Conventions shared by every routine:
// - Widths, heights and strides are in pixels, rows and bytes; strides may exceed the row.
// - RGB24 byte order: _COMPUTER routines that write RGB24 write R, G, B; _STUDIO routines that
//   write RGB24 write B, G, R; every routine that reads RGB24 reads B, G, R.
// - Row order: with an RGB24 side, a positive height means the RGB24 image lies bottom-up in
//   memory (the YUV side is always top-down); a negative height means both are top-down.
// - _STUDIO keeps luma as it is (studio-swing RGB); _COMPUTER maps full-range RGB to and from
//   limited-range YUV.
// - Shared chroma buffer: one pointer for both chroma planes (V first for YV12, U first for
//   I420); the second plane lies (|height| + 1) / 2 chroma rows behind the first.
// - Dispatching forms take a coefficient index: 0 BT.601 studio, 1 BT.601 computer, 2 BT.709
//   studio, 3 BT.709 computer, 4 BT.2020 studio, 5 BT.2020 computer; above 5 they do nothing.
// - A 4:2:0 picture of odd width has (width + 1) / 2 chroma samples a row and, of odd height,
//   (height + 1) / 2 chroma rows, as the media framework lays them out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mediaforge_export.h"

// YUV to RGB: per row of the table, three (coefficient of V - 128, coefficient of U - 128)
// pairs for red, green and blue; 8192 stands for 1.0.
extern MEDIAFORGE_EXPORT const int16_t g_iYuv2RgbCoeffs[6][6];
// RGB to YUV: per row, three (R, G, B) triples for Y, U and V; 16384 stands for 1.0.
extern MEDIAFORGE_EXPORT const int16_t g_iRgb2YuvCoeffs[6][9];

// --- Conversions with colour arithmetic ----------------------------------------------------

MEDIAFORGE_EXPORT void YUY2ToRGB24_STUDIO(const unsigned char* src, unsigned char* dst, int width, int height,
                                          int srcStride, int dstStride, const int16_t* coeffs);
MEDIAFORGE_EXPORT void YUY2ToRGB24_COMPUTER(const unsigned char* src, unsigned char* dst, int width, int height,
                                            int srcStride, int dstStride, const int16_t* coeffs);
MEDIAFORGE_EXPORT void YUY2ToRGB24_STUDIO_2Bytes(const unsigned char* src, unsigned char* dst, int width,
                                                 int height, int srcStride, int dstStride, const int16_t* coeffs);
MEDIAFORGE_EXPORT void YUY2ToRGB24_COMPUTER_2Bytes(const unsigned char* src, unsigned char* dst, int width,
                                                   int height, int srcStride, int dstStride, const int16_t* coeffs);
MEDIAFORGE_EXPORT void YUY2ToRGB24(const unsigned char* src, unsigned char* dst, int width, int height, int srcStride,
                                   int dstStride, unsigned int index);

MEDIAFORGE_EXPORT void RGB24ToYUY2_STUDIO(const unsigned char* src, unsigned char* dst, int width, int height,
                                          int srcStride, int dstStride, const int16_t* coeffs);
MEDIAFORGE_EXPORT void RGB24ToYUY2_COMPUTER(const unsigned char* src, unsigned char* dst, int width, int height,
                                            int srcStride, int dstStride, const int16_t* coeffs);
MEDIAFORGE_EXPORT void RGB24ToYUY2(const unsigned char* src, unsigned char* dst, int width, int height, int srcStride,
                                   int dstStride, unsigned int index);

MEDIAFORGE_EXPORT void RGB24ToYV12_STUDIO(const unsigned char* src, unsigned char* dstY, unsigned char* dstChroma,
                                          int width, int height, int srcStride, int yStride, int chromaStride,
                                          const int16_t* coeffs);
MEDIAFORGE_EXPORT void RGB24ToYV12_COMPUTER(const unsigned char* src, unsigned char* dstY, unsigned char* dstChroma,
                                            int width, int height, int srcStride, int yStride, int chromaStride,
                                            const int16_t* coeffs);
MEDIAFORGE_EXPORT void RGB24ToYV12(const unsigned char* src, unsigned char* dstY, unsigned char* dstChroma, int width,
                                   int height, int srcStride, int yStride, int chromaStride, unsigned int index);

MEDIAFORGE_EXPORT void RGB24ToNV12_STUDIO(const unsigned char* src, unsigned char* dstY, unsigned char* dstUV,
                                          int width, int height, int srcStride, int yStride, int uvStride,
                                          const int16_t* coeffs);
MEDIAFORGE_EXPORT void RGB24ToNV12_COMPUTER(const unsigned char* src, unsigned char* dstY, unsigned char* dstUV,
                                            int width, int height, int srcStride, int yStride, int uvStride,
                                            const int16_t* coeffs);
MEDIAFORGE_EXPORT void RGB24ToNV12(const unsigned char* src, unsigned char* dstY, unsigned char* dstUV, int width,
                                   int height, int srcStride, int yStride, int uvStride, unsigned int index);

MEDIAFORGE_EXPORT void YV12ToRGB24_STUDIO(const unsigned char* srcY, const unsigned char* srcChroma,
                                          unsigned char* dst, int width, int height, int yStride, int chromaStride,
                                          int dstStride, const int16_t* coeffs);
MEDIAFORGE_EXPORT void YV12ToRGB24_COMPUTER(const unsigned char* srcY, const unsigned char* srcChroma,
                                            unsigned char* dst, int width, int height, int yStride,
                                            int chromaStride, int dstStride, const int16_t* coeffs);
MEDIAFORGE_EXPORT void YV12ToRGB24(const unsigned char* srcY, const unsigned char* srcChroma, unsigned char* dst,
                                   int width, int height, int yStride, int chromaStride, int dstStride,
                                   unsigned int index);

MEDIAFORGE_EXPORT void NV12ToRGB24_STUDIO(const unsigned char* srcY, const unsigned char* srcUV, unsigned char* dst,
                                          int width, int height, int yStride, int uvStride, int dstStride,
                                          const int16_t* coeffs);
MEDIAFORGE_EXPORT void NV12ToRGB24_COMPUTER(const unsigned char* srcY, const unsigned char* srcUV,
                                            unsigned char* dst, int width, int height, int yStride, int uvStride,
                                            int dstStride, const int16_t* coeffs);
MEDIAFORGE_EXPORT void NV12ToRGB24(const unsigned char* srcY, const unsigned char* srcUV, unsigned char* dst,
                                   int width, int height, int yStride, int uvStride, int dstStride,
                                   unsigned int index);

// I420, shared chroma buffer (U first).
MEDIAFORGE_EXPORT void I420ToRGB24_STUDIO(const unsigned char* srcY, const unsigned char* srcChroma,
                                          unsigned char* dst, int width, int height, int yStride, int chromaStride,
                                          int dstStride, const int16_t* coeffs);
MEDIAFORGE_EXPORT void I420ToRGB24_COMPUTER(const unsigned char* srcY, const unsigned char* srcChroma,
                                            unsigned char* dst, int width, int height, int yStride,
                                            int chromaStride, int dstStride, const int16_t* coeffs);
MEDIAFORGE_EXPORT void I420ToRGB24(const unsigned char* srcY, const unsigned char* srcChroma, unsigned char* dst,
                                   int width, int height, int yStride, int chromaStride, int dstStride,
                                   unsigned int index);
// I420, three separate planes.
MEDIAFORGE_EXPORT void I420ToRGB24_STUDIO(const unsigned char* srcY, const unsigned char* srcU,
                                          const unsigned char* srcV, unsigned char* dst, int width, int height,
                                          int yStride, int uStride, int vStride, int dstStride, const int16_t* coeffs);
MEDIAFORGE_EXPORT void I420ToRGB24_COMPUTER(const unsigned char* srcY, const unsigned char* srcU,
                                            const unsigned char* srcV, unsigned char* dst, int width, int height,
                                            int yStride, int uStride, int vStride, int dstStride,
                                            const int16_t* coeffs);
MEDIAFORGE_EXPORT void I420ToRGB24(const unsigned char* srcY, const unsigned char* srcU, const unsigned char* srcV,
                                   unsigned char* dst, int width, int height, int yStride, int uStride, int vStride,
                                   int dstStride, unsigned int index);

// --- Repacking (no colour arithmetic) ------------------------------------------------------

MEDIAFORGE_EXPORT void YUY2ToYV12(const unsigned char* src, unsigned char* dstY, unsigned char* dstU,
                                  unsigned char* dstV, int width, int height, int srcStride, int yStride,
                                  int chromaStride);
MEDIAFORGE_EXPORT void YUY2ToNV12(const unsigned char* src, unsigned char* dstY, unsigned char* dstUV, int width,
                                  int height, int srcStride, int yStride, int uvStride);
MEDIAFORGE_EXPORT void NV12ToYV12(const unsigned char* srcY, const unsigned char* srcUV, unsigned char* dstY,
                                  unsigned char* dstChroma, int width, int height, int srcYStride, int srcUVStride,
                                  int dstYStride, int dstChromaStride);
MEDIAFORGE_EXPORT void NV12ToYUY2(const unsigned char* srcY, const unsigned char* srcUV, unsigned char* dst,
                                  int width, int height, int yStride, int uvStride, int dstStride);
MEDIAFORGE_EXPORT void YV12ToNV12(const unsigned char* srcY, const unsigned char* srcChroma, unsigned char* dstY,
                                  unsigned char* dstUV, int width, int height, int srcYStride, int srcChromaStride,
                                  int dstYStride, int dstUVStride);
MEDIAFORGE_EXPORT void YV12ToYUY2(const unsigned char* srcY, const unsigned char* srcChroma, unsigned char* dst,
                                  int width, int height, int yStride, int chromaStride, int dstStride);
MEDIAFORGE_EXPORT void I420ToNV12(const unsigned char* srcY, const unsigned char* srcU, const unsigned char* srcV,
                                  unsigned char* dstY, unsigned char* dstUV, int width, int height, int yStride,
                                  int uStride, int vStride, int dstYStride, int dstUVStride);
MEDIAFORGE_EXPORT void I420ToNV12(const unsigned char* srcY, const unsigned char* srcChroma, unsigned char* dstY,
                                  unsigned char* dstUV, int width, int height, int srcYStride, int srcChromaStride,
                                  int dstYStride, int dstUVStride);
MEDIAFORGE_EXPORT void I420ToYUY2(const unsigned char* srcY, const unsigned char* srcU, const unsigned char* srcV,
                                  unsigned char* dst, int width, int height, int yStride, int uStride, int vStride,
                                  int dstStride);
MEDIAFORGE_EXPORT void I420ToYUY2(const unsigned char* srcY, const unsigned char* srcChroma, unsigned char* dst,
                                  int width, int height, int yStride, int chromaStride, int dstStride);

// --- Range compression ---------------------------------------------------------------------

// Full-range I420 to limited range; each plane lies at its offset from the base on both sides
// (source and destination may be the same memory). Rows are converted over their whole stride.
MEDIAFORGE_EXPORT void I420FullToLimited(const unsigned char* src, unsigned char* dst, int height, int yStride,
                                         int uStride, int vStride, size_t yOffset, size_t uOffset, size_t vOffset);
