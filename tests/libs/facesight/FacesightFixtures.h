// Test fixtures of the face analysis library: small Caffe networks written here (text
// description and binary weights), enciphered model folders in the library's format, a tiny
// shape predictor, and Debian's real one for the tests on real faces.
#ifndef FACESIGHT_FIXTURES_H
#define FACESIGHT_FIXTURES_H

#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace fixtures {

// Pass phrase the tests encipher their model files with (set as the library's setting).
const char* testPassPhrase();
// Sets the library's pass phrase setting to testPassPhrase() for this process.
void useTestPassPhrase();

// One layer's weight blobs for the binary Caffe file: name -> blobs (shape, values).
struct Blob {
    std::vector<int> shape;
    std::vector<float> data;
};
using Weights = std::map<std::string, std::vector<Blob>>;
// Serialises the weights as a binary Caffe NetParameter (only names and blobs).
std::string caffeWeights(const Weights& weights);

// Settings of the synthetic cascade: each stage's outputs are constant (set by biases),
// except that stage 3's angle output can also follow the mean of the crop's first channel.
struct CascadeNets {
    float s1Score = 3.0f;              // logit of "face" (channel 1 against 0)
    float s1Upright = 2.0f;            // logit of "upright"
    float s1Reg[3] = {1.0f, 0.0f, 0.0f}; // sn, xn, yn
    float s2Score = 3.0f;
    float s2Rot[3] = {0.0f, 1.0f, 0.0f}; // orientation logits (90, 0, -90)
    float s2Reg[3] = {1.0f, 0.0f, 0.0f};
    float s3Score = 5.0f;
    float s3Angle = 0.0f;              // bias of "rotate_reg_3" (angle / 45)
    float s3AngleGain = 0.0f;          // gain / (48 x 48) per value of the first channel in the
                                       // top-left 24 x 24 of the crop
    float s3Reg[3] = {1.0f, 0.0f, 0.0f};
    int s1RegChannels = 3;             // 2 makes a network of the wrong shape
};
// Texts of param-1, param-2, param-3 and the shared weights of param-0.
struct CascadeFiles {
    std::string proto1, proto2, proto3, weights;
};
CascadeFiles cascadeFiles(const CascadeNets& nets);

// The 98-point network: its output is the given 196 values whatever the input.
struct LabFiles {
    std::string proto, weights;
};
LabFiles labFiles(const std::vector<float>& points196);

// A shape predictor without trees: it predicts initialShape (68 points, each in 0 ... 1 of
// the rectangle) for any image.
std::string tinyShapePredictor(const std::vector<cv::Point2f>& initialShape);
// Debian's 68-point predictor file, or "" when it is not installed.
std::string debianShapePredictorPath();

// Enciphers plain bytes into path in the library's format with the given pass phrase.
void encipherTo(const std::string& plain, const std::string& path,
                const std::string& passPhrase = testPassPhrase());
std::string readFile(const std::string& path);

// A fresh folder under the test's temporary folder, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

// Writes a model folder: the cascade (unless cascade is null), param-4 (tiny predictor, or
// the given plain predictor bytes) and the 98-point network (unless lab is null).
void writeModelFolder(const std::string& dir, const CascadeNets* cascade, const std::vector<float>* lab,
                      const std::string& predictorPlain);

// A default tiny predictor's plain bytes (a frontal face layout).
const std::string& defaultTinyPredictor();
// The plain bytes of Debian's predictor (read once).
const std::string& debianPredictorBytes();

// The 68-point template of a frontal face, in 0 ... 1 of its box.
std::vector<cv::Point2f> frontalLayout01();

} // namespace fixtures

#endif // FACESIGHT_FIXTURES_H
