// Building a detector: defaults and fixed face model tables, deciphering the seven model
// files into memory and loading the networks and the shape predictor, and the "Interp"
// resampling layer that network descriptions may use.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <opencv2/dnn/layer.details.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video.hpp>

#include "facesight_build_setting.h"
#include "facesight_common.h"
#include "facesight_internal.h"

namespace {

// Model files above this size are refused rather than read whole into memory.
constexpr long long kMaxModelFileBytes = 512LL * 1024 * 1024;

// A failing stat of whatever cause counts as absent, which decides below whether an optional model
// group is skipped or demanded.
bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Owns one OpenSSL context and frees it on scope exit. The allocation can fail, so users test ctx
// before the first call. It must not be copied, since both copies would free the same context.
struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

// Lets FilePtr close the model file on the early returns of vexaDecryptToMemory.
struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// A loaded network must give the named outputs of its stage with enough values, so that a
// description of the wrong shape is refused when the detector is built, not in a frame.
bool checkNet(cv::dnn::Net& net, const cv::Mat& blob, const std::vector<cv::String>& names,
              const std::vector<size_t>& minValues, const char* what) {
    try {
        // Runs the network once on a blank input of the stage's real size, since reading a
        // description does not prove that its layers fit together.
        net.setInput(blob);
        std::vector<cv::Mat> outs;
        net.forward(outs, names);
        if (outs.size() != names.size()) {
            facesightLog("model %s gives %zu outputs, %zu expected", what, outs.size(), names.size());
            return false;
        }
        for (size_t k = 0; k < outs.size(); ++k) {
            // The minimum is a count over all dimensions, so a larger output passes. The depth
            // must be 32-bit float.
            if (outs[k].total() < minValues[k] || outs[k].depth() != CV_32F) {
                facesightLog("model %s: output %zu holds %zu values, at least %zu expected", what, k,
                             outs[k].total(), minValues[k]);
                return false;
            }
        }
        // OpenCV reports unknown output names and mismatched layers by throwing, so the handler
        // below turns them into a plain refusal.
        return true;
    } catch (const std::exception& e) {
        facesightLog("model %s does not run: %s", what, e.what());
        return false;
    }
}

// Network blobs are ordered batch, channels, height, width, here with a batch of one.
std::vector<int> blobShape(int c, int h, int w) { return {1, c, h, w}; }

} // namespace

void facesightLog(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the text to the buffer, so messages longer than 1023 characters lose their
    // end but stay terminated.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "facesight: %s\n", line);
}

bool facesightFrameOk(const void* data, int32_t width, int32_t height, int32_t stride,
                      int bytesPerPixel, const char* call) {
    if (!data) {
        facesightLog("%s: no image data", call);
        return false;
    }
    // The 65536 limit per side also keeps width * bytesPerPixel within an int for the stride test
    // below.
    if (width <= 0 || height <= 0 || width > (1 << 16) || height > (1 << 16)) {
        facesightLog("%s: bad image size %dx%d", call, width, height);
        return false;
    }
    // Stride 0 means tightly packed rows. Otherwise a row must hold its pixels: 640 pixels of 4
    // bytes need at least 2560.
    if (stride != 0 && stride < width * bytesPerPixel) {
        facesightLog("%s: row stride %d below %d bytes", call, stride, width * bytesPerPixel);
        return false;
    }
    return true;
}

cv::Mat facesightWrapFrame(const unsigned char* data, int32_t width, int32_t height,
                           int32_t stride, bool bgr) {
    const size_t step = stride == 0 ? static_cast<size_t>(cv::Mat::AUTO_STEP) : static_cast<size_t>(stride);
    // The BGR matrix is a view of the caller's memory, which must outlive it and would be changed
    // by writes to it. The RGBA branch returns a converted matrix with memory of its own.
    if (bgr)
        return cv::Mat(height, width, CV_8UC3, const_cast<unsigned char*>(data), step);
    cv::Mat rgba(height, width, CV_8UC4, const_cast<unsigned char*>(data), step);
    cv::Mat out;
    cv::cvtColor(rgba, out, cv::COLOR_RGBA2BGR);
    return out;
}

std::vector<cv::Point2f> facesightPlaceholders() {
    // One point for each of the 68 landmarks, at a position outside the picture so that it cannot
    // pass for a detected point.
    return std::vector<cv::Point2f>(68, cv::Point2f(-99.0f, -99.0f));
}

std::string vexaModelPassPhrase() {
    // The environment wins over the value built in, and a variable that is set but empty counts as
    // unset. With neither source the result is empty, which vexaDecryptToMemory refuses.
    if (const char* value = std::getenv("LUMISCOPE_FACESIGHT_PASSPHRASE"); value && *value)
        return value;
#ifdef FACESIGHT_BUILD_PASSPHRASE
    return FACESIGHT_BUILD_PASSPHRASE;
#else
    return {};
#endif
}

bool vexaDecryptToMemory(const std::string& src, const std::string& passPhrase,
                         std::vector<char>& out) {
    // Clearing first means that a failed call leaves an empty result, not the content of an
    // earlier file.
    out.clear();
    if (passPhrase.empty()) {
        facesightLog("no pass phrase set for the model files (LUMISCOPE_FACESIGHT_PASSPHRASE)");
        return false;
    }
    FilePtr in(std::fopen(src.c_str(), "rb"));
    if (!in) {
        facesightLog("cannot open model file %s: %s", src.c_str(), std::strerror(errno));
        return false;
    }
    if (std::fseek(in.get(), 0, SEEK_END) != 0) {
        facesightLog("cannot read model file %s", src.c_str());
        return false;
    }
    // The length is the position after seeking to the end, so the file must be seekable and is
    // rewound before the read.
    const long long length = ftello(in.get());
    // The 512 MiB cap also keeps the length inside the int that EVP_DecryptUpdate takes.
    if (length < 0 || length > kMaxModelFileBytes || std::fseek(in.get(), 0, SEEK_SET) != 0) {
        facesightLog("model file %s has an unusable size", src.c_str());
        return false;
    }
    std::vector<unsigned char> cipher(static_cast<size_t>(length));
    if (length > 0 && std::fread(cipher.data(), 1, cipher.size(), in.get()) != cipher.size()) {
        facesightLog("cannot read model file %s", src.c_str());
        return false;
    }
    unsigned char key[EVP_MAX_KEY_LENGTH];
    unsigned char iv[EVP_MAX_IV_LENGTH];
    // Key and IV both come from the pass phrase, with SHA-1, no salt and one round. Files must be
    // enciphered with these same settings, or they will not open. The return value is the key
    // length, 32 bytes for AES-256.
    if (EVP_BytesToKey(EVP_aes_256_cbc(), EVP_sha1(), nullptr,
                       reinterpret_cast<const unsigned char*>(passPhrase.data()),
                       static_cast<int>(passPhrase.size()), 1, key, iv) != 32) {
        facesightLog("cannot derive the model key");
        return false;
    }
    CipherContext c;
    // EVP_DecryptUpdate may write up to a block more than its input, hence the extra room.
    std::vector<unsigned char> plain(cipher.size() + EVP_MAX_BLOCK_LENGTH);
    int n1 = 0;
    int n2 = 0;
    // The chain stops at the first failing step. The final call writes behind the n1 bytes already
    // produced and checks the padding.
    const bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_cbc(), nullptr, key, iv) == 1 &&
                    EVP_DecryptUpdate(c.ctx, plain.data(), &n1, cipher.data(),
                                      static_cast<int>(cipher.size())) == 1 &&
                    EVP_DecryptFinal_ex(c.ctx, plain.data() + n1, &n2) == 1;
    // Key and IV are wiped before the result is looked at, so success and failure both pass here.
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(iv, sizeof iv);
    if (!ok || length == 0) {
        // A wrong pass phrase or damaged data shows as bad padding at the final block.
        OPENSSL_cleanse(plain.data(), plain.size());
        facesightLog("model file %s does not decipher (wrong pass phrase or damaged file)",
                     src.c_str());
        return false;
    }
    // The padding is not part of n1 + n2. A 32-byte file with 5 bytes of padding gives 27 bytes.
    out.assign(plain.begin(), plain.begin() + n1 + n2);
    OPENSSL_cleanse(plain.data(), plain.size());
    return true;
}

// Writes the deciphered content of src to dst. Deciphering comes before the open, so a bad source
// does not truncate an existing dst.
bool vexaDecryptParams(const std::string& src, const std::string& dst) {
    std::vector<char> plain;
    if (!vexaDecryptToMemory(src, vexaModelPassPhrase(), plain))
        return false;
    // Mode 0600 limits a newly created file to its owner; an existing file keeps the mode it has.
    const int fd = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        facesightLog("cannot write %s: %s", dst.c_str(), std::strerror(errno));
        return false;
    }
    size_t done = 0;
    while (done < plain.size()) {
        // write may take fewer bytes than offered, so the loop goes on from done until everything
        // is out.
        const ssize_t n = ::write(fd, plain.data() + done, plain.size() - done);
        // A failed write removes dst, so that no partial file is left to be taken for a full one.
        if (n <= 0) {
            ::close(fd);
            ::unlink(dst.c_str());
            facesightLog("cannot write %s", dst.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return true;
}

// ---------------------------------------------------------------------------------------
// "Interp": bilinear resampling of input 0 to the spatial size of input 1, corners aligned.

vexaResampoLayer::vexaResampoLayer(const cv::dnn::LayerParams& params) { setParamsFrom(params); }

// Factory function with the signature OpenCV's layer registry expects; the returned Ptr owns the
// layer.
cv::Ptr<cv::dnn::Layer> vexaResampoLayer::create(cv::dnn::LayerParams& params) {
    return cv::Ptr<cv::dnn::Layer>(new vexaResampoLayer(params));
}

bool vexaResampoLayer::getMemoryShapes(const std::vector<std::vector<int>>& inputs, const int,
                                       std::vector<std::vector<int>>& outputs,
                                       std::vector<std::vector<int>>&) const {
    CV_Assert(inputs.size() == 2 && inputs[0].size() == 4 && inputs[1].size() == 4);
    // Batch and channels come from input 0, height and width from input 1, whose values are not
    // used. Shapes 1x8x16x16 and 1x3x32x32 give 1x8x32x32.
    outputs.assign(1, {inputs[0][0], inputs[0][1], inputs[1][2], inputs[1][3]});
    // False tells OpenCV that the output cannot share memory with the input, which forward still
    // reads while it writes.
    return false;
}

void vexaResampoLayer::forward(cv::InputArrayOfArrays inputsArr, cv::OutputArrayOfArrays outputsArr,
                               cv::OutputArrayOfArrays internalsArr) {
    // OpenCV's dnn module carries half-precision data as CV_16S; the fallback converts it to float
    // and calls this method again.
    if (inputsArr.depth() == CV_16S) {
        forward_fallback(inputsArr, outputsArr, internalsArr);
        return;
    }
    std::vector<cv::Mat> inputs, outputs;
    inputsArr.getMatVector(inputs);
    outputsArr.getMatVector(outputs);
    const cv::Mat& in = inputs[0];
    cv::Mat& out = outputs[0];
    const int N = in.size[0], K = in.size[1], H = in.size[2], W = in.size[3];
    const int H2 = inputs[1].size[2], W2 = inputs[1].size[3];
    outHeight = H2;
    outWidth = W2;
    // Aligned corners map the first and last rows onto each other, so the step is (H - 1) / (H2 -
    // 1): 3 rows to 5 give 0.5. A single output row would divide by zero, so it takes step 0 and
    // reads row 0.
    const float ry = H2 > 1 ? static_cast<float>(H - 1) / static_cast<float>(H2 - 1) : 0.0f;
    const float rx = W2 > 1 ? static_cast<float>(W - 1) / static_cast<float>(W2 - 1) : 0.0f;
    const float* src = in.ptr<float>();
    float* dst = out.ptr<float>();
    for (int plane = 0; plane < N * K; ++plane) {
        // Channels are independent planes stored one after another, so batch and channel fold into
        // one index. The cast to size_t keeps the offset from overflowing an int.
        const float* p = src + static_cast<size_t>(plane) * H * W;
        float* q = dst + static_cast<size_t>(plane) * H2 * W2;
        for (int r = 0; r < H2; ++r) {
            const float sy = r * ry;
            const int y0 = static_cast<int>(sy);
            const float fy = sy - y0;
            // The last row has no neighbour below, so it is paired with itself and the read stays
            // inside the plane.
            const int y1 = y0 < H - 1 ? y0 + 1 : y0;
            for (int c = 0; c < W2; ++c) {
                const float sx = c * rx;
                const int x0 = static_cast<int>(sx);
                const float fx = sx - x0;
                const int x1 = x0 < W - 1 ? x0 + 1 : x0;
                // Blends along x in both rows, then along y. With step 0.5, output row 3 lies at
                // 1.5 and takes half of row 1 and half of row 2.
                q[r * W2 + c] = (p[y1 * W + x1] * fx + p[y1 * W + x0] * (1 - fx)) * fy +
                                (p[y0 * W + x1] * fx + p[y0 * W + x0] * (1 - fx)) * (1 - fy);
            }
        }
    }
}

// Must run before a network description that uses "Interp" is read, or OpenCV cannot create the
// layer. The once flag makes repeated and concurrent calls register it a single time.
void vexaInitializeCVDNN() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        cv::dnn::LayerFactory::registerLayer("Interp", vexaResampoLayer::create);
    });
}

// ---------------------------------------------------------------------------------------
// The detector object.

vexaCNN::vexaCNN(const char* modelFolder, const char* tmpFolder) {
    faceCount = 0;
    // maxFaces and detectWidth must be set before vexaSetInitialParameters, which sizes the face
    // slots from one and derives minFaceSize from the other.
    maxFaces = 3;
    detectWidth = 240;
    vexaSetInitialParameters();
    (void)tmpFolder; // deciphered models never touch the disk

    const std::string folder = modelFolder ? modelFolder : "";
    const std::string pass = vexaModelPassPhrase();
    auto path = [&](int i) { return folder + "/param-" + std::to_string(i); };
    // modelFileCount was set by vexaSetInitialParameters just above, so these vectors cannot be
    // sized earlier.
    std::vector<std::vector<char>> plain(modelFileCount);
    std::vector<bool> ok(modelFileCount, false);
    // Records the outcome for file i and leaves its plain bytes in plain[i], where they stay until
    // the wipe at the end.
    auto load = [&](int i) {
        ok[i] = vexaDecryptToMemory(path(i), pass, plain[i]);
        return ok[i];
    };

    bool groupsOk = true;
    try {
        // Cascade networks: all four files, or none (the HOG detector finds faces then).
        const bool anyCascade = fileExists(path(0)) || fileExists(path(1)) ||
                                fileExists(path(2)) || fileExists(path(3));
        if (anyCascade) {
            bool all = true;
            // load stands before && so that it runs for all four files and logs each one that
            // fails, not just the first.
            for (int i = 0; i <= 3; ++i)
                all = load(i) && all;
            if (all) {
                // param-0 holds the weights shared by the three networks; param-1 to param-3 are
                // their descriptions.
                cv::dnn::Net* nets[3] = {&pcnNet1, &pcnNet2, &pcnNet3};
                for (int i = 1; i <= 3; ++i) {
                    *nets[i - 1] = cv::dnn::readNetFromCaffe(plain[i].data(), plain[i].size(),
                                                              plain[0].data(), plain[0].size());
                    nets[i - 1]->setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
                    nets[i - 1]->setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
                }
                // The stages differ in input size and in the least number of values per output.
                // The && chain stops at the first network that does not fit.
                cascadeReady =
                    checkNet(pcnNet1, cv::Mat(blobShape(3, 24, 24), CV_32F, cv::Scalar(0)),
                             {"cls_prob", "rotate_cls_prob", "bbox_reg_1"}, {2, 2, 3}, "param-1") &&
                    checkNet(pcnNet2, cv::Mat(blobShape(3, 24, 24), CV_32F, cv::Scalar(0)),
                             {"cls_prob", "rotate_cls_prob", "bbox_reg_2"}, {2, 3, 3}, "param-2") &&
                    checkNet(pcnNet3, cv::Mat(blobShape(3, 48, 48), CV_32F, cv::Scalar(0)),
                             {"cls_prob", "rotate_reg_3", "bbox_reg_3"}, {2, 1, 3}, "param-3");
            }
            groupsOk = groupsOk && cascadeReady;
        } else {
            facesightLog("no cascade networks in %s: faces are found by the HOG detector",
                         folder.c_str());
        }

        // Shape predictor: required.
        if (load(4)) {
            std::istringstream in(std::string(plain[4].begin(), plain[4].end()));
            dlib::deserialize(shapePredictor, in);
            // The rest of the code indexes landmarks up to 67, so a predictor with another number
            // of points is refused.
            if (shapePredictor.num_parts() != 68) {
                facesightLog("model param-4 predicts %lu points, 68 expected",
                             static_cast<unsigned long>(shapePredictor.num_parts()));
                groupsOk = false;
            }
        } else {
            groupsOk = false;
        }

        // 98-point network: both files, or none (the LAB model is then not offered).
        if (fileExists(path(5)) || fileExists(path(6))) {
            // The single & is deliberate: both files are tried, so both failures get logged.
            if (load(5) & load(6)) {
                labNet = cv::dnn::readNetFromCaffe(plain[5].data(), plain[5].size(),
                                                   plain[6].data(), plain[6].size());
                labNet.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
                labNet.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
                // The output name is not fixed here; the first unconnected output is used. It must
                // hold 196 values, two for each of 98 points.
                std::vector<cv::String> names = labNet.getUnconnectedOutLayersNames();
                labReady = !names.empty() &&
                           checkNet(labNet, cv::Mat(blobShape(1, 256, 256), CV_32F, cv::Scalar(0)),
                                    {names.front()}, {196}, "param-5");
            }
            groupsOk = groupsOk && labReady;
        }
    } catch (const std::exception& e) {
        // OpenCV and dlib both throw on malformed data. Catching it here lets construction finish,
        // with the failure shown in modelsReady.
        facesightLog("model files of %s cannot be loaded: %s", folder.c_str(), e.what());
        groupsOk = false;
    }
    // Placed after the try block so that the deciphered bytes are wiped both after a normal load
    // and after an exception.
    for (auto& p : plain) {
        if (!p.empty())
            OPENSSL_cleanse(p.data(), p.size());
    }
    modelsReady = groupsOk;
}

vexaCNN::~vexaCNN() { clearFaces(); }

// Frees the result arrays. Resetting the pointers makes a second call harmless, as when the
// destructor follows an explicit clear.
void vexaCNN::clearFaces() {
    delete[] boxes;
    delete[] landmarks;
    delete[] confidences;
    delete[] angles;
    boxes = nullptr;
    landmarks = nullptr;
    confidences = nullptr;
    angles = nullptr;
}

// Allocates zeroed arrays for n faces, with a negative n taken as 0. Existing arrays are not
// freed, so clearFaces has to come first, and faceCount is left for the caller to set to match.
void vexaCNN::allocFaces(int n) {
    const int count = std::max(n, 0);
    boxes = new vexaFACEBOUNDINGBOX_[count]();
    landmarks = new float[static_cast<size_t>(count) * FACESIGHT_LANDMARK_FLOATS]();
    confidences = new float[count]();
    angles = new float[count]();
}

// Converts two corners to position and size: x1 10 and x2 50 give x 10 and width 40. An index
// outside faceCount is ignored, so faceCount must be set before the boxes are filled.
void vexaCNN::setFace(int i, int x1, int y1, int x2, int y2) {
    if (i < 0 || i >= faceCount || !boxes)
        return;
    boxes[i] = {static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2 - x1),
                static_cast<float>(y2 - y1)};
}

// Restarts the detection and landmark timers from one shared instant.
void vexaCNN::vexaResetTimestamp() {
    lastDetectTime = FacesightClock::now();
    for (auto& t : landmarkTimes)
        t = lastDetectTime;
}

namespace {

cv::Ptr<cv::BackgroundSubtractorMOG2> newMotionModel() {
    // A history of 500 frames and a variance threshold of 16, with shadows detected, which OpenCV
    // marks in the mask with a value apart from foreground.
    return cv::createBackgroundSubtractorMOG2(500, 16.0, true);
}

// Points run from the brows over the eyes, nose and mouth to the chin, with x mirrored about 0 and
// y pointing up. Row k belongs to kHeadModelIndices[k].
const float kHeadModel27[27][3] = {
    {6.825897f, 6.760612f, 4.402142f},    {1.330353f, 7.122144f, 6.903745f},
    {-1.330353f, 7.122144f, 6.903745f},   {-6.825897f, 6.760612f, 4.402142f},
    {5.311432f, 5.485328f, 3.987654f},    {4.461908f, 6.189018f, 5.59441f},
    {2.542231f, 5.862829f, 4.687939f},    {1.78993f, 5.393625f, 4.413414f},
    {4.490323f, 5.186498f, 4.694397f},    {2.693583f, 5.018237f, 5.072837f},
    {-1.78993f, 5.393625f, 4.413414f},    {-2.542231f, 5.862829f, 4.687939f},
    {-4.461908f, 6.189018f, 5.59441f},    {-5.311432f, 5.485328f, 3.987654f},
    {-2.693583f, 5.018237f, 5.072837f},   {-4.490323f, 5.186498f, 4.694397f},
    {1.930245f, 0.424351f, 5.914376f},    {0.746313f, 0.348381f, 6.263227f},
    {0.0f, 0.0f, 6.76343f},               {-0.746313f, 0.348381f, 6.263227f},
    {-1.930245f, 0.424351f, 5.914376f},   {2.774015f, -2.080775f, 5.048531f},
    {-2.774015f, -2.080775f, 5.048531f},  {0.0f, -7.415691f, 4.070434f},
    {0.509714f, -1.571179f, 6.566167f},   {0.0f, -1.646444f, 6.704956f},
    {-0.509714f, -1.571179f, 6.566167f}};

// The order is not ascending: 41 comes before 40 and 47 before 46, matching the rows of
// kHeadModel27. Sorting one table alone would pair wrong points.
const int kHeadModelIndices[27] = {17, 21, 22, 26, 36, 37, 38, 39, 41, 40, 42, 43, 44, 45,
                                   47, 46, 31, 32, 33, 34, 35, 48, 54, 8,  50, 51, 52};

// Corners of a box 20 units wide, high and deep in head model coordinates, first the four at x 10,
// then the four at x -10.
const float kPoseBox[8][3] = {{10, 13, 20},  {10, 13, 0},  {10, -7, 0},  {10, -7, 20},
                              {-10, 13, 20}, {-10, 13, 0}, {-10, -7, 0}, {-10, -7, 20}};

// Frontal face template (about 200 units across, y down) and the depth of each point.
const float kTemplate68[68][3] = {
    {-8.58343f, 26.3232f, -3.6f},        {-3.425462f, 54.7922f, -3.463358f},
    {1.404995f, 79.7364f, -3.16027f},    {7.841576f, 106.976f, -2.580369f},
    {16.351067f, 132.022f, -1.721722f},  {26.91871f, 153.803f, -0.470149f},
    {46.384235f, 172.7f, 1.006867f},     {69.213646f, 186.165f, 2.59816f},
    {100.0f, 190.363f, 4.2f},            {130.78621f, 186.165f, 2.59816f},
    {153.61563f, 172.7f, 1.006867f},     {173.08214f, 153.803f, -0.470149f},
    {183.6493f, 132.022f, -1.721722f},   {192.15874f, 106.976f, -2.580369f},
    {198.59514f, 79.7364f, -3.16027f},   {203.426f, 54.7922f, -3.463358f},
    {208.58344f, 26.3232f, -3.6f},       {21.6521f, 18.3499f, 4.402142f},
    {34.9478f, 7.08847f, 5.200823f},     {49.3096f, 7.17808f, 6.601275f},
    {64.2649f, 10.2929f, 7.451034f},     {76.9531f, 13.0249f, 6.903745f},
    {123.047f, 13.0249f, 6.903745f},     {135.735f, 10.2929f, 7.451034f},
    {150.69f, 7.17808f, 6.601275f},      {165.052f, 7.08847f, 5.200823f},
    {178.348f, 18.3499f, 4.402142f},     {100.0f, 39.5813f, 5.4f},
    {100.0f, 57.7767f, 6.3f},            {100.0f, 75.8702f, 7.2f},
    {100.0f, 93.5341f, 8.1f},            {79.1723f, 104.371f, 5.914376f},
    {89.185f, 105.997f, 6.263227f},      {100.0f, 106.666f, 6.76343f},
    {110.815f, 105.997f, 6.263227f},     {120.828f, 104.371f, 5.914376f},
    {36.0126f, 42.3337f, 3.987654f},     {44.4801f, 37.5898f, 5.59441f},
    {65.3415f, 37.2459f, 4.687939f},     {73.8752f, 43.061f, 4.413414f},
    {63.8075f, 46.8578f, 5.072837f},     {44.4679f, 46.8106f, 4.694397f},
    {126.125f, 43.061f, 4.413414f},      {134.658f, 37.2459f, 4.687939f},
    {155.52f, 37.5898f, 5.59441f},       {163.987f, 42.3337f, 3.987654f},
    {155.532f, 46.8106f, 4.694397f},     {136.192f, 46.8578f, 5.072837f},
    {65.725f, 137.303f, 4.548531f},      {78.8947f, 130.381f, 5.307349f},
    {92.5094f, 126.461f, 6.066167f},     {100.0f, 126.449f, 6.204956f},
    {107.491f, 126.461f, 6.066167f},     {121.105f, 130.381f, 5.307349f},
    {134.275f, 137.303f, 4.548531f},     {123.849f, 144.817f, 4.779028f},
    {116.201f, 150.483f, 5.309526f},     {100.0f, 151.259f, 5.297667f},
    {83.7993f, 150.483f, 5.309526f},     {76.1513f, 144.817f, 4.779028f},
    {68.9751f, 137.624f, 4.548531f},     {84.537f, 135.125f, 6.066167f},
    {100.0f, 134.86f, 6.204956f},        {115.463f, 135.125f, 6.066167f},
    {131.025f, 137.624f, 4.548531f},     {115.855f, 138.143f, 6.066167f},
    {100.0f, 138.514f, 6.204956f},       {84.1448f, 138.143f, 6.066167f}};

} // namespace

// Fills the defaults and the model tables. The vectors are appended to, so a second run on the
// same object would double them.
void vexaCNN::vexaSetInitialParameters() {
    // For a detectWidth of 240 this is 24.
    minFaceSize = detectWidth / 10;
    modelInputSize = cv::Size(256, 256);
    dlibInputSize = cv::Size(512, 512);
    labInputSize = cv::Size(256, 256);
    facePatchSize = cv::Size(64, 64);
    modelFileCount = 7;
    targetCPU = 0;
    targetOPENCL = 1;
    targetCUDA = 2;
    modelDLIB = 0;
    modelLAB = 1;
    currentTarget = targetCPU;
    currentModel = modelDLIB;
    baseDetectInterval = 250;
    baseLandmarkInterval = 18;
    detectInterval = 92;
    emptyDetectInterval = 92;
    landmarkInterval = 6;
    performanceLevel = 0.25f;
    lastDetectTime = FacesightClock::now();
    minFaceSizeHold = 1500;
    minFaceSizeTime = lastDetectTime;
    sceneMotionModel = newMotionModel();
    hogDetector = dlib::get_frontal_face_detector();

    // These vectors run in parallel: index i is the same face slot in each, so they must keep
    // equal lengths.
    for (int i = 0; i < maxFaces; ++i) {
        landmarkCounts.push_back(0);
        previousFaces.emplace_back();
        faceLandmarks.emplace_back();
        landmarkTimes.push_back(lastDetectTime);
        faceMotionModels.push_back(newMotionModel());
        // A one-pixel patch with scale 0 stands in until the slot has a real previous patch.
        previousFacePatches.push_back(cv::Mat(1, 1, CV_8UC1, cv::Scalar(0)));
        previousPatchScales.push_back(0.0f);
        previousPatchOrigins.emplace_back(0.0f, 0.0f);
        previousHogWindows.emplace_back(0, 0, 0, 0);
        poseMatrices.emplace_back();
        faceAngles3D.emplace_back(180.0f, 180.0f, 180.0f);
    }

    for (int k = 0; k < 27; ++k) {
        headModelIndices.push_back(kHeadModelIndices[k]);
        headModel27.emplace_back(kHeadModel27[k][0], kHeadModel27[k][1], kHeadModel27[k][2]);
    }
    for (const auto& c : kPoseBox)
        poseBoxCorners.emplace_back(c[0], c[1], c[2]);
    for (const auto& t : kTemplate68)
        faceTemplate68.emplace_back(t[0], t[1]);
    // Point 33 of the template becomes the origin of the model, as it is in kHeadModel27.
    const cv::Point2f centre = faceTemplate68[33];
    for (int i = 0; i < 68; ++i) {
        const float dx = faceTemplate68[i].x - centre.x;
        const float dy = faceTemplate68[i].y - centre.y;
        // The factor -0.08 scales the template to head model units and flips both axes, as the
        // template's y points down. Point 8 is 83.697 below the centre and gets y of about -6.70;
        // the depth is taken over unscaled.
        faceModel68.emplace_back(static_cast<float>(-0.08 * dx), static_cast<float>(-0.08 * dy),
                                 kTemplate68[i][2]);
    }
}
