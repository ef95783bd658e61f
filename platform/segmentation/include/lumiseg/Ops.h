// The operators of the segmentation network, on float tensors in NHWC order with a batch of
// one: plain functions with the semantics of TensorFlow Lite's reference kernels, so that each
// can be checked alone against a direct computation.
#pragma once

#include <cstdint>
#include <vector>

namespace lumiseg {

// Height, width and channels of one picture-shaped tensor (batch 1).
struct Dims {
    int h = 1;
    int w = 1;
    int c = 1;
    int size() const { return h * w * c; }
    bool operator==(const Dims& o) const { return h == o.h && w == o.w && c == o.c; }
};

enum class Padding { Same, Valid };
enum class Activation { None, Relu, Relu6 };

// Output size of a strided window along one axis, and the padding in front of it, as
// TensorFlow computes them.
int windowOutputSize(int in, int kernel, int stride, int dilation, Padding padding);
int windowPadBefore(int in, int out, int kernel, int stride, int dilation);

// Convolution. Weights are laid out [kh][kw][ci][co] (see packConvWeights), bias has co values
// (or is null).
void conv2d(const float* in, Dims inDims, const float* weights, const float* bias, int kh, int kw, float* out,
            Dims outDims, int strideH, int strideW, int dilationH, int dilationW, Padding padding,
            Activation act);
// Converts TensorFlow Lite's [co][kh][kw][ci] layout to the [kh][kw][ci][co] one conv2d reads.
std::vector<float> packConvWeights(const float* ohwi, int co, int kh, int kw, int ci);

// Depthwise convolution with a channel multiplier of one. Weights [kh][kw][c] (TensorFlow
// Lite's own [1][kh][kw][c] layout).
void depthwiseConv2d(const float* in, Dims inDims, const float* weights, const float* bias, int kh, int kw,
                     float* out, Dims outDims, int strideH, int strideW, int dilationH, int dilationW,
                     Padding padding, Activation act);

// Transposed convolution with bias (MediaPipe's "Convolution2DTransposeBias"). Weights in
// TensorFlow Lite's [co][kh][kw][ci] layout; the output size is given.
void transposeConv2d(const float* in, Dims inDims, const float* weights, const float* bias, int kh, int kw,
                     float* out, Dims outDims, int strideH, int strideW, Padding padding);

// Element-wise add and multiply; each input may be broadcast along any axis of size one.
void add(const float* a, Dims ad, const float* b, Dims bd, float* out, Dims od, Activation act);
void mul(const float* a, Dims ad, const float* b, Dims bd, float* out, Dims od, Activation act);

void relu(const float* in, float* out, int n);
void hardSwish(const float* in, float* out, int n);
void logistic(const float* in, float* out, int n);

// Mean over height and width (global average pooling), one value per channel.
void meanHw(const float* in, Dims inDims, float* out);

// Bilinear resize with TensorFlow's align_corners and half_pixel_centers rules.
void resizeBilinear(const float* in, Dims inDims, float* out, Dims outDims, bool alignCorners,
                    bool halfPixelCenters);

// IEEE half to single precision.
float halfToFloat(uint16_t h);

} // namespace lumiseg
