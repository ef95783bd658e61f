/*
 * Builds enciphered model files from plain numbers and writes them into a folder. The low-level
 * helpers emit protobuf wire format and Caffe text; cascadeFiles and labFiles combine them into
 * matching descriptions and weights, and tinyShapePredictor serialises a dlib predictor.
 * writeModelFolder is where these paths meet: it passes each plain string through encipherTo under
 * its param-N name. Text and weights are tied together by layer name alone, so a layer renamed in
 * one must be renamed in the other.
 */
#include "FacesightFixtures.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <dlib/image_processing.h>
#include <openssl/evp.h>

namespace fs = std::filesystem;

namespace fixtures {

const char* testPassPhrase() { return "48213907561284930175629384017562"; }

// The last argument, 1, overwrites a value already in the environment, which matters after a test
// has set another phrase.
void useTestPassPhrase() { ::setenv("LUMISCOPE_FACESIGHT_PASSPHRASE", testPassPhrase(), 1); }

namespace {

// Seven bits per byte, lowest group first, with the top bit set on each byte that has a successor:
// 300 becomes 0xAC 0x02. Zero still gives one byte, since the last push is outside the loop.
void varint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

void lengthDelimited(std::string& out, int field, const std::string& bytes) {
    varint(out, (static_cast<uint64_t>(field) << 3) | 2);
    varint(out, bytes.size());
    out += bytes;
}

std::string blobProto(const Blob& b) {
    std::string shape, dims;
    for (int d : b.shape)
        varint(dims, static_cast<uint64_t>(d));
    lengthDelimited(shape, 1, dims); // BlobShape.dim, packed
    // The floats are copied as they lie in memory, which matches protobuf's little-endian layout
    // on a little-endian machine.
    std::string data(reinterpret_cast<const char*>(b.data.data()), b.data.size() * sizeof(float));
    std::string blob;
    lengthDelimited(blob, 5, data);  // BlobProto.data, packed
    lengthDelimited(blob, 7, shape); // BlobProto.shape
    return blob;
}

// The output blob takes the layer's own name, so the next layer can use that name as its bottom.
// There is no padding: a side of n gives (n - kernel) / stride + 1 outputs.
std::string conv(const std::string& name, const std::string& bottom, int outputs, int kernel, int stride) {
    std::ostringstream s;
    s << "layer { name: \"" << name << "\" type: \"Convolution\" bottom: \"" << bottom << "\" top: \"" << name
      << "\" convolution_param { num_output: " << outputs << " kernel_size: " << kernel << " stride: " << stride
      << " } }\n";
    return s.str();
}

std::string softmax(const std::string& name, const std::string& bottom) {
    return "layer { name: \"" + name + "\" type: \"Softmax\" bottom: \"" + bottom + "\" top: \"" + name + "\" }\n";
}

std::string header(const std::string& name, int c, int h, int w) {
    std::ostringstream s;
    s << "name: \"" << name << "\"\ninput: \"data\"\ninput_shape { dim: 1 dim: " << c << " dim: " << h
      << " dim: " << w << " }\n";
    return s.str();
}

// Weights of a convolution whose outputs are the biases; gain (optional) adds that much of
// the mean of input channel 0 over the window to output 0.
std::vector<Blob> constantConv(int outputs, int channels, int kernel, const std::vector<float>& bias,
                               float gain = 0.0f) {
    // Values lie in the order output, input channel, row, column, so the indices r * kernel + c
    // filled below stay within output 0 and channel 0. With kernel 48 and an even value v in that
    // corner, 576 weights of gain / 2304 add gain * v / 4 to the bias.
    Blob w{{outputs, channels, kernel, kernel}, std::vector<float>(static_cast<size_t>(outputs) * channels * kernel * kernel, 0.0f)};
    if (gain != 0.0f) {
        // Only the top-left quarter of the window counts, so that turned crops differ.
        for (int r = 0; r < kernel / 2; ++r)
            for (int c = 0; c < kernel / 2; ++c)
                w.data[static_cast<size_t>(r * kernel + c)] = gain / static_cast<float>(kernel * kernel);
    }
    Blob b{{outputs}, bias};
    return {w, b};
}

} // namespace

std::string caffeWeights(const Weights& weights) {
    std::string net;
    for (const auto& [name, blobs] : weights) {
        std::string layer;
        lengthDelimited(layer, 1, name);
        for (const Blob& b : blobs)
            lengthDelimited(layer, 7, blobProto(b));
        lengthDelimited(net, 100, layer);
    }
    return net;
}

CascadeFiles cascadeFiles(const CascadeNets& n) {
    CascadeFiles f;
    f.proto1 = header("pcn1", 3, 24, 24) + conv("s1_cls", "data", 2, 24, 8) + softmax("cls_prob", "s1_cls") +
               conv("s1_rot", "data", 2, 24, 8) + softmax("rotate_cls_prob", "s1_rot") +
               conv("bbox_reg_1", "data", n.s1RegChannels, 24, 8);
    f.proto2 = header("pcn2", 3, 24, 24) + conv("s2_cls", "data", 2, 24, 1) + softmax("cls_prob", "s2_cls") +
               conv("s2_rot", "data", 3, 24, 1) + softmax("rotate_cls_prob", "s2_rot") +
               conv("bbox_reg_2", "data", 3, 24, 1);
    f.proto3 = header("pcn3", 3, 48, 48) + conv("s3_cls", "data", 2, 48, 1) + softmax("cls_prob", "s3_cls") +
               conv("rotate_reg_3", "data", 1, 48, 1) + conv("bbox_reg_3", "data", 3, 48, 1);
    // One set of weights serves all three networks, because the layers that have weights all have
    // different names; only the softmax names repeat, and those layers have none.
    Weights w;
    w["s1_cls"] = constantConv(2, 3, 24, {0.0f, n.s1Score});
    w["s1_rot"] = constantConv(2, 3, 24, {0.0f, n.s1Upright});
    std::vector<float> reg1(n.s1Reg, n.s1Reg + 3);
    // Two channels drop the last value and more than three add zeros, so the bias keeps the length
    // its blob's shape states.
    reg1.resize(static_cast<size_t>(n.s1RegChannels));
    w["bbox_reg_1"] = constantConv(n.s1RegChannels, 3, 24, reg1);
    w["s2_cls"] = constantConv(2, 3, 24, {0.0f, n.s2Score});
    w["s2_rot"] = constantConv(3, 3, 24, {n.s2Rot[0], n.s2Rot[1], n.s2Rot[2]});
    w["bbox_reg_2"] = constantConv(3, 3, 24, {n.s2Reg[0], n.s2Reg[1], n.s2Reg[2]});
    w["s3_cls"] = constantConv(2, 3, 48, {0.0f, n.s3Score});
    w["rotate_reg_3"] = constantConv(1, 3, 48, {n.s3Angle}, n.s3AngleGain);
    w["bbox_reg_3"] = constantConv(3, 3, 48, {n.s3Reg[0], n.s3Reg[1], n.s3Reg[2]});
    f.weights = caffeWeights(w);
    return f;
}

// points196 must hold 196 values to fit the bias shape. The pooling shrinks the 256 x 256 input to
// one value, so the 1 x 1 convolution needs just 196 weights, all zero, and the biases alone reach
// the output.
LabFiles labFiles(const std::vector<float>& points196) {
    LabFiles f;
    f.proto = header("lab", 1, 256, 256) +
              "layer { name: \"lab_pool\" type: \"Pooling\" bottom: \"data\" top: \"lab_pool\" "
              "pooling_param { pool: AVE kernel_size: 256 stride: 256 } }\n" +
              conv("lab_out", "lab_pool", 196, 1, 1);
    Weights w;
    w["lab_out"] = {Blob{{196, 1, 1, 1}, std::vector<float>(196, 0.0f)}, Blob{{196}, points196}};
    f.weights = caffeWeights(w);
    return f;
}

// The order of the groups is the 68-point numbering: jaw 0-16, brows 17-26, nose 27-35, eyes
// 36-47, mouth 48-67. Adding or moving a group shifts the indices after it. y grows downwards.
std::vector<cv::Point2f> frontalLayout01() {
    std::vector<cv::Point2f> p;
    for (int i = 0; i <= 16; ++i) {
        const double t = CV_PI * i / 16.0;
        p.emplace_back(static_cast<float>(0.5 - 0.45 * std::cos(t)), static_cast<float>(0.4 + 0.55 * std::sin(t)));
    }
    for (int i = 0; i < 5; ++i)
        p.emplace_back(0.15f + 0.0675f * i, 0.25f);
    for (int i = 0; i < 5; ++i)
        p.emplace_back(0.58f + 0.0675f * i, 0.25f);
    for (int i = 0; i < 4; ++i)
        p.emplace_back(0.5f, 0.32f + 0.075f * i);
    for (int i = 0; i < 5; ++i)
        p.emplace_back(0.42f + 0.04f * i, i == 2 ? 0.62f : 0.6f);
    for (float cx : {0.3f, 0.7f}) {
        for (int i = 0; i < 6; ++i) {
            // Starting at pi puts the first point at the left corner, and growing angles then pass
            // over the top first, because y points down.
            const double t = CV_PI + 2 * CV_PI * i / 6.0;
            p.emplace_back(static_cast<float>(cx + 0.06 * std::cos(t)), static_cast<float>(0.35 + 0.03 * std::sin(t)));
        }
    }
    for (int i = 0; i < 12; ++i) {
        const double t = CV_PI + 2 * CV_PI * i / 12.0;
        p.emplace_back(static_cast<float>(0.5 + 0.15 * std::cos(t)), static_cast<float>(0.78 + 0.06 * std::sin(t)));
    }
    for (int i = 0; i < 8; ++i) {
        const double t = CV_PI + 2 * CV_PI * i / 8.0;
        p.emplace_back(static_cast<float>(0.5 + 0.1 * std::cos(t)), static_cast<float>(0.78 + 0.03 * std::sin(t)));
    }
    return p;
}

std::string tinyShapePredictor(const std::vector<cv::Point2f>& initialShape) {
    dlib::matrix<float, 0, 1> shape(static_cast<long>(initialShape.size() * 2));
    for (size_t k = 0; k < initialShape.size(); ++k) {
        shape(static_cast<long>(2 * k)) = initialShape[k].x;
        shape(static_cast<long>(2 * k + 1)) = initialShape[k].y;
    }
    // With no trees there is nothing to correct the start shape, so it is the prediction. The part
    // count is half the vector's length: 5 points give a 5-part predictor.
    dlib::shape_predictor sp(shape, {}, {});
    std::ostringstream out;
    dlib::serialize(sp, out);
    return out.str();
}

std::string debianShapePredictorPath() {
    const char* path = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";
    return fs::exists(path) ? path : "";
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void encipherTo(const std::string& plain, const std::string& path, const std::string& passPhrase) {
    unsigned char key[EVP_MAX_KEY_LENGTH], iv[EVP_MAX_IV_LENGTH];
    // Key and IV both come from the pass phrase, with no salt and one SHA-1 round, so the phrase
    // is all a reader needs to decipher the file.
    EVP_BytesToKey(EVP_aes_256_cbc(), EVP_sha1(), nullptr, reinterpret_cast<const unsigned char*>(passPhrase.data()),
                   static_cast<int>(passPhrase.size()), 1, key, iv);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // Padding adds 1 to 16 bytes, so 32 spare bytes are enough: 17 plain bytes give 32, and an
    // empty string still gives 16.
    std::string out(plain.size() + 32, '\0');
    int n1 = 0, n2 = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv);
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(&out[0]), &n1,
                      reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    // Update writes whole blocks only; the padded last block must go right after them, at n1.
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(&out[0]) + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n1 + n2));
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

TempDir::TempDir() {
    std::string base = (fs::temp_directory_path() / "facesight-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer ending in a zero byte.
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::vector<std::string> TempDir::entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_))
        names.push_back(e.path().filename().string());
    return names;
}

void writeModelFolder(const std::string& dir, const CascadeNets* cascade, const std::vector<float>* lab,
                      const std::string& predictorPlain) {
    if (cascade) {
        CascadeFiles c = cascadeFiles(*cascade);
        encipherTo(c.weights, dir + "/param-0");
        encipherTo(c.proto1, dir + "/param-1");
        encipherTo(c.proto2, dir + "/param-2");
        encipherTo(c.proto3, dir + "/param-3");
    }
    encipherTo(predictorPlain, dir + "/param-4");
    if (lab) {
        LabFiles l = labFiles(*lab);
        encipherTo(l.proto, dir + "/param-5");
        encipherTo(l.weights, dir + "/param-6");
    }
}

const std::string& defaultTinyPredictor() {
    static const std::string bytes = tinyShapePredictor(frontalLayout01());
    return bytes;
}

const std::string& debianPredictorBytes() {
    // The lambda runs once, on first use; an absent predictor is remembered as an empty string as
    // well.
    static const std::string bytes = [] {
        const std::string path = debianShapePredictorPath();
        return path.empty() ? std::string() : readFile(path);
    }();
    return bytes;
}

} // namespace fixtures
