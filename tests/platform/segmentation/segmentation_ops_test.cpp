// The segmentation interpreter's operators, each against a reference computed here from its
// definition (direct sums over the windows, the adjoint of convolution for the transposed
// one, hand-worked resize positions), and the reading of the shipped model: what it holds, and
// files it must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

#include "lumiseg/BackgroundRemover.h"
#include "lumiseg/Ops.h"
#include "lumiseg/TfliteModel.h"

using namespace lumiseg;

namespace {

// Values lie between -1 and 1 and depend on the seed alone. Callers step the seed so that inputs,
// weights and biases differ from one another while a failure stays repeatable.
std::vector<float> randomVector(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0F, 1.0F);
    std::vector<float> v(n);
    for (float& x : v) {
        x = dist(gen);
    }
    return v;
}

// Returns the largest absolute difference. A size mismatch is recorded as a failure, and the loop
// then stays within the shorter vector, so neither is read past its end.
float maxDiff(const std::vector<float>& a, const std::vector<float>& b)
{
    EXPECT_EQ(a.size(), b.size());
    float worst = 0.0F;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    }
    return worst;
}

// TensorFlow's SAME padding in front: half the total, rounded down.
int padFront(int in, int out, int k, int s)
{
    // The windows span (out - 1) * s + k positions, and what exceeds the input is padding. For in
    // 6, out 3, k 5, s 2 that is 4 + 5 - 6 = 3, of which 1 goes in front and 2 behind.
    const int total = (out - 1) * s + k - in;
    // The total is negative when the stride skips input at the end: in 8, out 4, k 1, s 2 gives
    // -1, which means no padding.
    return total > 0 ? total / 2 : 0;
}

// Scalar reference for the activations; a value other than Relu or Relu6 passes the number through
// unchanged.
float act(float v, Activation a)
{
    if (a == Activation::Relu) {
        return v > 0 ? v : 0;
    }
    if (a == Activation::Relu6) {
        return v < 0 ? 0 : (v > 6 ? 6 : v);
    }
    return v;
}

// Direct convolution with weights in TensorFlow Lite's [co][kh][kw][ci] order.
std::vector<float> referenceConv(const std::vector<float>& in, Dims id, const std::vector<float>& w, const float* bias,
                                 int kh, int kw, Dims od, int s, bool same, Activation a)
{
    std::vector<float> out(static_cast<size_t>(od.size()));
    const int pt = same ? padFront(id.h, od.h, kh, s) : 0;
    const int pl = same ? padFront(id.w, od.w, kw, s) : 0;
    for (int oy = 0; oy < od.h; ++oy)
        for (int ox = 0; ox < od.w; ++ox)
            for (int o = 0; o < od.c; ++o) {
                // Summing in double keeps the reference's own rounding far below the tolerances of
                // the tests. A null bias counts as zero.
                double sum = bias ? bias[o] : 0.0;
                for (int ky = 0; ky < kh; ++ky)
                    for (int kx = 0; kx < kw; ++kx) {
                        // Top-left of the window is the output position times the stride, less the
                        // front padding. Positions outside the input are skipped, which equals
                        // padding with zeros.
                        const int iy = oy * s - pt + ky;
                        const int ix = ox * s - pl + kx;
                        if (iy < 0 || ix < 0 || iy >= id.h || ix >= id.w)
                            continue;
                        for (int i = 0; i < id.c; ++i)
                            sum += in[(iy * id.w + ix) * id.c + i] * w[((o * kh + ky) * kw + kx) * id.c + i];
                    }
                out[(oy * od.w + ox) * od.c + o] = act(static_cast<float>(sum), a);
            }
    return out;
}

} // namespace

TEST(SegmentationOps, ConvolutionMatchesDirectSums)
{
    struct Case {
        Dims in;
        int co, k, stride;
        Padding padding;
        Activation act;
    };
    const Case cases[] = {
        {{9, 11, 3}, 16, 3, 2, Padding::Same, Activation::None},  // the network's first layer, odd size
        {{8, 8, 5}, 7, 1, 1, Padding::Same, Activation::Relu},    // 1x1 projection
        {{5, 7, 12}, 16, 1, 1, Padding::Same, Activation::Relu6}, // 1x1, eight channels at a time, 35 pixels
        {{1, 1, 16}, 8, 1, 1, Padding::Valid, Activation::None},  // one pixel (the squeeze layers)
        {{7, 6, 4}, 3, 3, 1, Padding::Valid, Activation::Relu6},  // valid window
        {{6, 10, 2}, 5, 5, 2, Padding::Same, Activation::None},   // padding on both sides
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        // The operator gets its output size from windowOutputSize, so the sizes are exercised
        // along with the sums: the 9x11 input with stride 2 gives 5x6, the valid 7x6 one with k 3
        // gives 5x4.
        Dims od{windowOutputSize(c.in.h, c.k, c.stride, 1, c.padding), windowOutputSize(c.in.w, c.k, c.stride, 1, c.padding),
                c.co};
        auto in = randomVector(static_cast<size_t>(c.in.size()), seed++);
        auto w = randomVector(static_cast<size_t>(c.co * c.k * c.k * c.in.c), seed++);
        auto bias = randomVector(static_cast<size_t>(c.co), seed++);
        // Mostly positive sums, so that the activations clip something.
        for (float& b : bias)
            b = b * 4.0F + 1.0F;
        std::vector<float> out(static_cast<size_t>(od.size()));
        // conv2d takes the packed weights while the reference reads the plain ones, so an error in
        // the packing order shows up as a difference as well.
        const auto packed = packConvWeights(w.data(), c.co, c.k, c.k, c.in.c);
        conv2d(in.data(), c.in, packed.data(), bias.data(), c.k, c.k, out.data(), od, c.stride, c.stride, 1, 1,
               c.padding, c.act);
        const bool same = c.padding == Padding::Same;
        // The tolerance is not zero because the two sides may add the same float products in a
        // different order.
        EXPECT_LT(maxDiff(out, referenceConv(in, c.in, w, bias.data(), c.k, c.k, od, c.stride, same, c.act)), 1e-4)
            << c.in.h << "x" << c.in.w << " k" << c.k << " s" << c.stride;
    }
    // SAME keeps ceil(in / stride), VALID what fits whole.
    EXPECT_EQ(windowOutputSize(144, 3, 2, 1, Padding::Same), 72);
    // A window of 3 has 7 - 3 + 1 = 5 places to start within 7.
    EXPECT_EQ(windowOutputSize(7, 3, 1, 1, Padding::Valid), 5);
}

TEST(SegmentationOps, DepthwiseConvolutionFiltersEachChannelAlone)
{
    const Dims id{9, 8, 6};
    // The 9x8 input stays 9x8 at stride 1 and becomes 5x4 at stride 2.
    for (int stride : {1, 2}) {
        const Dims od{windowOutputSize(id.h, 3, stride, 1, Padding::Same), windowOutputSize(id.w, 3, stride, 1, Padding::Same),
                      id.c};
        auto in = randomVector(static_cast<size_t>(id.size()), 10 + stride);
        auto w = randomVector(static_cast<size_t>(9 * id.c), 20 + stride); // [1][3][3][c]
        auto bias = randomVector(static_cast<size_t>(id.c), 30 + stride);
        std::vector<float> out(static_cast<size_t>(od.size()));
        depthwiseConv2d(in.data(), id, w.data(), bias.data(), 3, 3, out.data(), od, stride, stride, 1, 1, Padding::Same,
                        Activation::Relu);
        // Each channel is a one-channel convolution of its own.
        for (int ch = 0; ch < id.c; ++ch) {
            // Channels are interleaved in both pictures and weights, so channel ch of element p
            // sits at p * id.c + ch. Pulling out one plane and one 3x3 kernel lets the ordinary
            // reference check the channel; leakage from a neighbouring channel would break the
            // match.
            std::vector<float> plane(static_cast<size_t>(id.h * id.w)), kernel(9);
            for (int p = 0; p < id.h * id.w; ++p)
                plane[p] = in[p * id.c + ch];
            for (int k = 0; k < 9; ++k)
                kernel[k] = w[k * id.c + ch];
            // Passing the address of bias[ch] gives the reference a one-element bias array, which
            // suffices because its output has one channel.
            auto expected = referenceConv(plane, Dims{id.h, id.w, 1}, kernel, &bias[ch], 3, 3, Dims{od.h, od.w, 1}, stride,
                                          true, Activation::Relu);
            std::vector<float> got(static_cast<size_t>(od.h * od.w));
            for (int p = 0; p < od.h * od.w; ++p)
                got[p] = out[p * id.c + ch];
            EXPECT_LT(maxDiff(got, expected), 1e-5) << "channel " << ch << " stride " << stride;
        }
    }
}

TEST(SegmentationOps, TransposedConvolutionIsTheAdjointOfConvolution)
{
    // <conv(x), y> == <x, convT(y)> for the same weights, without bias.
    struct Case {
        Dims small;
        int ci, co, k, stride;
    };
    const Case cases[] = {{{5, 7, 1}, 16, 1, 2, 2}, {{4, 3, 1}, 3, 2, 3, 2}, {{3, 3, 1}, 2, 3, 3, 1}};
    unsigned seed = 40;
    for (const Case& c : cases) {
        // Scaling the size by the stride makes the forward SAME convolution land back on the small
        // size: 5x7 at stride 2 grows to 10x14, and ceil(10 / 2) x ceil(14 / 2) is 5x7 again.
        const Dims big{c.small.h * c.stride, c.small.w * c.stride, c.co};
        // Height and width come from the table, the channel count from ci.
        const Dims small{c.small.h, c.small.w, c.ci};
        auto w = randomVector(static_cast<size_t>(c.co * c.k * c.k * c.ci), seed++); // [co][k][k][ci]
        auto y = randomVector(static_cast<size_t>(small.size()), seed++);
        auto x = randomVector(static_cast<size_t>(big.size()), seed++);
        std::vector<float> up(static_cast<size_t>(big.size()));
        // No bias is passed, because the identity holds for linear maps and a constant term would
        // upset it.
        transposeConv2d(y.data(), small, w.data(), nullptr, c.k, c.k, up.data(), big, c.stride, c.stride, Padding::Same);
        // The forward convolution maps co channels to ci with weight (o -> i) = w[o][ky][kx][i].
        std::vector<float> wf(w.size());
        // Swaps the two channel axes, so w[o][k][i] becomes wf[i][k][o]. The kernel positions k
        // keep their order; the adjoint needs no flip when both directions index the window the
        // same way.
        for (int o = 0; o < c.co; ++o)
            for (int k = 0; k < c.k * c.k; ++k)
                for (int i = 0; i < c.ci; ++i)
                    wf[(i * c.k * c.k + k) * c.co + o] = w[(o * c.k * c.k + k) * c.ci + i];
        auto down = referenceConv(x, big, wf, nullptr, c.k, c.k, small, c.stride, true, Activation::None);
        double lhs = 0, rhs = 0;
        for (size_t i = 0; i < down.size(); ++i)
            lhs += down[i] * y[i];
        for (size_t i = 0; i < up.size(); ++i)
            rhs += x[i] * up[i];
        // The allowed error grows with the product itself, and the 1 keeps it from vanishing when
        // lhs happens to be near zero.
        EXPECT_NEAR(lhs, rhs, 1e-3 * (1 + std::fabs(lhs))) << "k" << c.k << " s" << c.stride;
    }
    // One pixel through a 2x2 kernel of stride 2: the kernel scaled, plus the bias.
    const float in[2] = {2.0F, -1.0F};
    const float w[8] = {1, 0, 0, 1, 3, 3, 0.5F, 2}; // [1][2][2][2]
    const float bias = 0.25F;
    float out[4];
    transposeConv2d(in, Dims{1, 1, 2}, w, &bias, 2, 2, out, Dims{2, 2, 1}, 2, 2, Padding::Same);
    // Each output is 2 * w[..][0] - 1 * w[..][1] + 0.25. The third, for example, is 2 * 3 - 3 +
    // 0.25 = 3.25, and the fourth 2 * 0.5 - 2 + 0.25 = -0.75.
    EXPECT_FLOAT_EQ(out[0], 2.25F);
    EXPECT_FLOAT_EQ(out[1], -0.75F);
    EXPECT_FLOAT_EQ(out[2], 3.25F);
    EXPECT_FLOAT_EQ(out[3], -0.75F);
}

TEST(SegmentationOps, AddAndMultiplyBroadcastAxesOfSizeOne)
{
    const Dims od{3, 4, 5};
    auto a = randomVector(static_cast<size_t>(od.size()), 60);
    // The second operand in turn has the full shape, one value per channel, one value per pixel,
    // and a single row repeated down the height.
    const Dims shapes[] = {{3, 4, 5}, {1, 1, 5}, {3, 4, 1}, {1, 4, 5}};
    unsigned seed = 61;
    for (const Dims bd : shapes) {
        auto b = randomVector(static_cast<size_t>(bd.size()), seed++);
        std::vector<float> sum(static_cast<size_t>(od.size())), product(sum.size());
        add(a.data(), od, b.data(), bd, sum.data(), od, Activation::Relu);
        // The smaller operand comes first here and second in the add above, so broadcasting is
        // tried on either side.
        mul(b.data(), bd, a.data(), od, product.data(), od, Activation::None);
        for (int y = 0; y < od.h; ++y)
            for (int x = 0; x < od.w; ++x)
                for (int c = 0; c < od.c; ++c) {
                    const int i = (y * od.w + x) * od.c + c;
                    // An axis of size one is read at index 0 whatever the output position, which
                    // repeats its single value along that axis.
                    const float bv = b[((bd.h == 1 ? 0 : y) * bd.w + (bd.w == 1 ? 0 : x)) * bd.c + (bd.c == 1 ? 0 : c)];
                    ASSERT_FLOAT_EQ(sum[i], std::max(0.0F, a[i] + bv));
                    ASSERT_FLOAT_EQ(product[i], a[i] * bv);
                }
    }
}

TEST(SegmentationOps, ElementwiseActivationsAndMean)
{
    const float in[] = {-4.0F, -3.0F, -1.5F, 0.0F, 1.0F, 3.0F, 5.0F, std::log(3.0F)};
    // Hard swish is x * (x + 3) / 6 between -3 and 3, zero below and x itself above: -1.5 gives
    // -1.5 * 1.5 / 6 = -0.375, and 1 gives 4 / 6. The inputs -3 and 3 sit on the two joints.
    const float swish[] = {0.0F, 0.0F, -0.375F, 0.0F, 4.0F / 6.0F, 3.0F, 5.0F, std::log(3.0F) * (std::log(3.0F) + 3) / 6};
    // The last input, log 3, gives 1 / (1 + 1/3) = 0.75 exactly in theory, a handy check away from
    // the symmetric point at 0.
    const float sigmoid[] = {1 / (1 + std::exp(4.0F)), 1 / (1 + std::exp(3.0F)), 1 / (1 + std::exp(1.5F)), 0.5F,
                             1 / (1 + std::exp(-1.0F)), 1 / (1 + std::exp(-3.0F)), 1 / (1 + std::exp(-5.0F)), 0.75F};
    float out[8];
    hardSwish(in, out, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(out[i], swish[i], 1e-6) << in[i];
    logistic(in, out, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(out[i], sigmoid[i], 1e-6) << in[i];
    relu(in, out, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], in[i] > 0 ? in[i] : 0.0F);
    // Mean over 2x2 pixels of 2 channels.
    const float picture[] = {1, 10, 2, 20, 3, 30, 6, 60};
    float mean[2];
    meanHw(picture, Dims{2, 2, 2}, mean);
    // Channels are averaged apart: (1 + 2 + 3 + 6) / 4 = 3 and (10 + 20 + 30 + 60) / 4 = 30.
    EXPECT_FLOAT_EQ(mean[0], 3.0F);
    EXPECT_FLOAT_EQ(mean[1], 30.0F);
}

TEST(SegmentationOps, BilinearResizeFollowsTensorFlowsCornerRules)
{
    const float row[] = {0.0F, 1.0F};
    struct Case {
        int outW;
        bool align, half;
        std::vector<float> expected;
    };
    // For output x the source position is (x + 0.5) * 2/4 - 0.5 with half-pixel centres, x * 2/4
    // without, and x * (2 - 1) / (3 - 1) with aligned corners. In the second case x = 3 lands on
    // 1.5, past the last pixel, and is held at 1.
    const Case cases[] = {
        {4, false, true, {0.0F, 0.25F, 0.75F, 1.0F}}, // half-pixel centres: -0.25 0.25 0.75 1.25, clamped
        {4, false, false, {0.0F, 0.5F, 1.0F, 1.0F}},  // scale 1/2 from the left edge
        {3, true, false, {0.0F, 0.5F, 1.0F}},         // corners kept
    };
    for (const Case& c : cases) {
        std::vector<float> out(static_cast<size_t>(c.outW));
        resizeBilinear(row, Dims{1, 2, 1}, out.data(), Dims{1, c.outW, 1}, c.align, c.half);
        EXPECT_LT(maxDiff(out, c.expected), 1e-6) << c.outW << c.align << c.half;
    }
    // Both axes at once, two channels: the centre of a 2x2 picture is the mean of its corners.
    const float square[] = {0, 100, 4, 100, 8, 100, 12, 100};
    float grown[3 * 3 * 2];
    resizeBilinear(square, Dims{2, 2, 2}, grown, Dims{3, 3, 2}, true, false);
    // Index (1 * 3 + 1) * 2 is the first channel of the middle pixel: (0 + 4 + 8 + 12) / 4 = 6.
    // The second channel is 100 throughout and must stay so, which shows that the weights add up
    // to one and the channels do not mix.
    EXPECT_FLOAT_EQ(grown[(1 * 3 + 1) * 2], 6.0F);
    EXPECT_FLOAT_EQ(grown[(1 * 3 + 1) * 2 + 1], 100.0F);
    // The middle of the top row mixes just the two upper corners, (0 + 4) / 2 = 2.
    EXPECT_FLOAT_EQ(grown[(0 * 3 + 1) * 2], 2.0F);
}

TEST(SegmentationOps, HalfPrecisionValues)
{
    // Besides ordinary values the table holds the limits of the format: the largest finite number,
    // the smallest subnormal, the smallest normal, and infinity.
    const std::pair<uint16_t, float> table[] = {
        {0x3C00, 1.0F}, {0xC000, -2.0F}, {0x7BFF, 65504.0F}, {0x0001, 5.9604645e-8F}, {0x0400, 6.1035156e-5F},
        {0x3555, 0.33325195F}, {0x0000, 0.0F}, {0x7C00, INFINITY},
    };
    // Exact comparison is right here, since a float can represent the value of a half without
    // rounding.
    for (const auto& [bits, value] : table)
        EXPECT_EQ(halfToFloat(bits), value) << std::hex << bits;
    // Negative zero compares equal to zero, so its sign has to be checked by itself.
    EXPECT_TRUE(std::signbit(halfToFloat(0x8000)));
}

TEST(SegmentationModel, TheShippedModelIsReadWithItsOperators)
{
    std::string error;
    auto model = TfliteModel::load(std::string(LUMI_MODEL_DIR) + "/" + BackgroundRemover::modelFileName(), &error);
    // Stops the test before the model is dereferenced, and prints the loader's reason.
    ASSERT_TRUE(model) << error;
    EXPECT_EQ(model->inputDims(), (Dims{144, 256, 3}));
    EXPECT_EQ(model->outputDims(), (Dims{144, 256, 1}));
    // The comparison includes the order of the pairs, which here is by byte value: capitals sort
    // before small letters, so CONV_2D precedes Convolution2DTransposeBias.
    const std::vector<std::pair<std::string, int>> expected = {
        {"ADD", 14}, {"CONV_2D", 43}, {"Convolution2DTransposeBias", 1}, {"DEPTHWISE_CONV_2D", 11}, {"HARD_SWISH", 11},
        {"LOGISTIC", 11}, {"MEAN", 10}, {"MUL", 10}, {"RELU", 22}, {"RESIZE_BILINEAR", 3}};
    EXPECT_EQ(model->operatorCounts(), expected);
    // A flat grey picture runs through to a mask of probabilities.
    std::fill(model->input(), model->input() + model->inputDims().size(), 0.5F);
    model->run();
    // Written as two comparisons that must hold, so a NaN in the mask fails as well.
    for (int i = 0; i < model->outputDims().size(); ++i)
        ASSERT_TRUE(model->output()[i] >= 0.0F && model->output()[i] <= 1.0F) << i;
}

TEST(SegmentationModel, FilesThatAreNoUsableModelAreRefusedWithAReason)
{
    std::ifstream file(std::string(LUMI_MODEL_DIR) + "/" + BackgroundRemover::modelFileName(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // An unopened file would give an empty vector; stopping here also keeps the write to
    // wrongTag[4] within bounds.
    ASSERT_GT(bytes.size(), 1000U);
    std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    std::vector<uint8_t> garbage(4096, 0x5A);
    std::vector<uint8_t> wrongTag = bytes;
    // Bytes 4 to 7 hold the identifier. The rest of the file is left intact, so the refusal must
    // come from the tag.
    wrongTag[4] = 'X'; // the file identifier "TFL3"
    const std::vector<uint8_t>* files[] = {&truncated, &garbage, &wrongTag};
    for (const auto* f : files) {
        // A fresh string for each file, so that a reason left from the previous one cannot satisfy
        // the check.
        std::string error;
        EXPECT_FALSE(TfliteModel::fromBytes(*f, &error));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_FALSE(TfliteModel::load("/nonexistent/model.tflite", &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    EXPECT_FALSE(BackgroundRemover::create("/nonexistent/model.tflite", &error));
}
