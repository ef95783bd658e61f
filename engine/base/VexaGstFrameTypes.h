// Descriptions of raw frames shared by the snapshot writers and the engine's RGB24
// conversions: the colour standard selector and the geometry of one mapped frame.
#pragma once

#include <cstddef>
#include <cstdint>

// Colour standard and output range of the YUV to RGB conversions: BT.601, BT.709 and BT.2020
// coefficients, each with studio-range then full-range (computer) RGB.
enum ITU_TYPE : int {
    ITU_TYPE_BT601_STUDIO = 0,
    ITU_TYPE_BT601_COMPUTER = 1,
    ITU_TYPE_BT709_STUDIO = 2,
    ITU_TYPE_BT709_COMPUTER = 3,
    ITU_TYPE_BT2020_STUDIO = 4,
    ITU_TYPE_BT2020_COMPUTER = 5,
};

// Geometry of one mapped raw frame, copied from the buffer's video meta: the media framework's
// own format code, the size, and the byte offset and row stride of each plane.
struct VideoMeta {
    int32_t format = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t n_planes = 0;
    size_t offset[4] = {0, 0, 0, 0};
    int32_t stride[4] = {0, 0, 0, 0};
};
