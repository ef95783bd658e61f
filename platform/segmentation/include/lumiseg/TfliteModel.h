// A small interpreter for TensorFlow Lite models made of the operators that the person
// segmentation networks use: convolution, depthwise and transposed convolution (MediaPipe's
// "Convolution2DTransposeBias"), add, multiply, ReLU, hard-swish, logistic, mean over height
// and width, bilinear resize and half-precision dequantisation of constants. Float tensors,
// batch one. Anything else in a model is refused when it is read, never guessed at.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lumiseg/Ops.h"

namespace lumiseg {

class TfliteModel {
public:
    ~TfliteModel();
    TfliteModel(const TfliteModel&) = delete;
    TfliteModel& operator=(const TfliteModel&) = delete;

    // Reads a model file; null, and the reason in error, when it cannot be read or holds
    // something this interpreter does not run.
    static std::unique_ptr<TfliteModel> load(const std::string& path, std::string* error);
    static std::unique_ptr<TfliteModel> fromBytes(std::vector<uint8_t> bytes, std::string* error);

    Dims inputDims() const;
    Dims outputDims() const;
    // The input tensor to fill (inputDims().size() floats, NHWC) and the output after run().
    float* input();
    const float* output() const;
    void run();

    // Operator counts by name, for the log and the tests.
    std::vector<std::pair<std::string, int>> operatorCounts() const;

private:
    struct Impl;
    explicit TfliteModel(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace lumiseg
