/*
 * Turns a TensorFlow Lite flatbuffer into a list of tensors and an ordered list of steps, then
 * runs the steps over float buffers set up in advance. load() reads a file and passes its bytes to
 * fromBytes(), where Impl::read() copies the tensors and has addStep() check each operator. Steps
 * name their tensors by index, so the tensor list is the state they share. Checks belong to
 * loading, where a failure becomes a null result; run() makes none of its own. A caller fills
 * input(), calls run() and then reads output().
 */
#include "lumiseg/TfliteModel.h"

#include <cstring>
#include <fstream>
#include <map>

#include "tflite_subset_generated.h"

namespace lumiseg {

namespace {

// TensorFlow Lite's builtin operator codes that the interpreter runs.
enum Builtin : int {
    kAdd = 0,
    kConv2d = 3,
    kDepthwiseConv2d = 4,
    kDequantize = 6,
    kLogistic = 14,
    kMul = 18,
    kRelu = 19,
    kResizeBilinear = 23,
    kCustom = 32,
    kMean = 40,
    kHardSwish = 117,
};
// The custom operator code of MediaPipe's transposed convolution with bias.
const char* const kTransposeConvBias = "Convolution2DTransposeBias";

enum class Kind { Conv, Depthwise, TransposeConv, Add, Mul, Relu, HardSwish, Logistic, Mean, Resize };

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Conv: return "CONV_2D";
    case Kind::Depthwise: return "DEPTHWISE_CONV_2D";
    case Kind::TransposeConv: return "Convolution2DTransposeBias";
    case Kind::Add: return "ADD";
    case Kind::Mul: return "MUL";
    case Kind::Relu: return "RELU";
    case Kind::HardSwish: return "HARD_SWISH";
    case Kind::Logistic: return "LOGISTIC";
    case Kind::Mean: return "MEAN";
    case Kind::Resize: return "RESIZE_BILINEAR";
    }
    return "?";
}

// Either a constant filled while loading or a buffer for run-time values. Floats live in data;
// INT32 values and the raw 16 bits of half-precision numbers live in ints, with isFloat false. The
// vectors keep their size after loading, which keeps the pointers from input() and output() good
// across runs.
struct Tensor {
    std::vector<int> shape;
    Dims dims;
    bool isConst = false;
    bool isFloat = true;
    std::vector<float> data;
    std::vector<int32_t> ints;
};

// One operator, ready to run: in and out are indices into Impl::tensors, with in in the file's
// order, which for convolutions is picture, weights, bias. Fields a kind doesn't use keep their
// defaults.
struct Step {
    Kind kind = Kind::Relu;
    std::vector<int> in;
    int out = -1;
    int kh = 1;
    int kw = 1;
    int strideH = 1;
    int strideW = 1;
    int dilationH = 1;
    int dilationW = 1;
    Padding padding = Padding::Same;
    Activation act = Activation::None;
    bool alignCorners = false;
    bool halfPixel = false;
    std::vector<float> packed; // conv weights in conv2d's layout
};

struct LoadError {
    std::string text;
};

// [[noreturn]] lets activationOf() end without a return, and lets the code after each check rely
// on its condition.
[[noreturn]] void fail(const std::string& text)
{
    throw LoadError{text};
}

Activation activationOf(tfl::ActivationFunctionType type)
{
    switch (type) {
    case tfl::ActivationFunctionType_NONE: return Activation::None;
    case tfl::ActivationFunctionType_RELU: return Activation::Relu;
    case tfl::ActivationFunctionType_RELU6: return Activation::Relu6;
    default: break;
    }
    fail("unsupported fused activation " + std::to_string(static_cast<int>(type)));
}

Padding paddingOf(tfl::Padding padding)
{
    return padding == tfl::Padding_VALID ? Padding::Valid : Padding::Same;
}

// Picture dimensions of a shape: [1,h,w,c], [1,c], [c] or a scalar.
Dims dimsOf(const std::vector<int>& shape)
{
    // A weight shape [16,3,3,8] gives h 3, w 3 and c 8 * 16 = 128, so the element count is still
    // the full 3 * 3 * 128 = 1152.
    Dims d;
    if (shape.size() == 4) {
        // Weights keep their outer axis in the channels; pictures have a batch of one.
        d.h = shape[1];
        d.w = shape[2];
        d.c = shape[3] * shape[0];
    } else if (shape.size() == 2) {
        d.c = shape[1] * shape[0];
    } else if (shape.size() == 1) {
        d.c = shape[0];
    } else if (shape.size() > 4) {
        fail("tensors of rank above 4 are not supported");
    }
    if (d.h <= 0 || d.w <= 0 || d.c <= 0) {
        fail("tensor with an empty or unknown dimension");
    }
    return d;
}

} // namespace

struct TfliteModel::Impl {
    std::vector<Tensor> tensors;
    std::vector<Step> steps;
    int input = -1;
    int output = -1;

    // Indices come from the file, so loading goes through this check; run() can index directly
    // because addStep() has passed each of its indices through here. The reference would dangle if
    // tensors grew, and read() therefore adds the last tensor before it handles the first
    // operator.
    Tensor& tensor(int index)
    {
        if (index < 0 || index >= static_cast<int>(tensors.size())) {
            fail("tensor index out of range");
        }
        return tensors[static_cast<size_t>(index)];
    }
    // Weights made by a DEQUANTIZE operator pass only once that operator has been handled, so it
    // must stand before the convolution in the file. Only the element count is compared: a bias
    // passes as [c] or as [1,1,1,c] alike.
    const Tensor& constTensor(int index, Dims expected)
    {
        Tensor& t = tensor(index);
        if (!t.isConst || !t.isFloat || !(t.dims.size() == expected.size())) {
            fail("a weight tensor is missing or has the wrong size");
        }
        return t;
    }

    void read(const std::vector<uint8_t>& bytes);
    void addStep(const tfl::Model* model, const tfl::Operator* op, int code, const std::string& custom);
    void run();
};

// The order matters: operators need the complete tensor list, and the buffers allocated at the end
// depend on which tensors DEQUANTIZE has made constant. A refused part throws through fail() and
// leaves the Impl half filled, for fromBytes() to discard.
void TfliteModel::Impl::read(const std::vector<uint8_t>& bytes)
{
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    // The size test comes first because the identifier is read from bytes 4 to 7.
    // VerifyModelBuffer() checks the offsets inside the buffer, which the accessors below follow
    // without bounds checks.
    if (bytes.size() < 8 || !tfl::ModelBufferHasIdentifier(bytes.data()) || !tfl::VerifyModelBuffer(verifier)) {
        fail("not a TensorFlow Lite model");
    }
    const tfl::Model* model = tfl::GetModel(bytes.data());
    if (model->version() != 3) {
        fail("model format version " + std::to_string(model->version()) + " is not supported");
    }
    if (!model->subgraphs() || model->subgraphs()->size() != 1) {
        fail("models with other than one graph are not supported");
    }
    const tfl::SubGraph* graph = model->subgraphs()->Get(0);
    if (!graph->tensors() || !graph->operators() || !graph->inputs() || !graph->outputs()
        || graph->inputs()->size() != 1 || graph->outputs()->size() != 1) {
        fail("the graph must have one input and one output");
    }
    const auto* buffers = model->buffers();
    for (const tfl::Tensor* source : *graph->tensors()) {
        Tensor t;
        if (source->shape()) {
            t.shape.assign(source->shape()->begin(), source->shape()->end());
        }
        t.dims = dimsOf(t.shape);
        const uint32_t bufferIndex = source->buffer();
        const tfl::Buffer* buffer = nullptr;
        // Buffer 0 is by convention the empty one, so a float tensor that points there has no
        // stored data and gets its values at run time.
        if (bufferIndex != 0 && buffers && bufferIndex < buffers->size()) {
            buffer = buffers->Get(bufferIndex);
        }
        const size_t count = static_cast<size_t>(t.dims.size());
        const flatbuffers::Vector<uint8_t>* raw = buffer ? buffer->data() : nullptr;
        switch (source->type()) {
        case tfl::TensorType_FLOAT32:
            if (raw && raw->size() > 0) {
                if (raw->size() != count * 4) {
                    fail("a float constant has the wrong size");
                }
                t.data.resize(count);
                // Copied rather than pointed to, so the file's bytes can be freed after loading
                // and need no float alignment.
                std::memcpy(t.data.data(), raw->data(), count * 4);
                t.isConst = true;
            }
            break;
        case tfl::TensorType_FLOAT16:
            // Only as constants, which the dequantising operators turn into floats.
            if (!raw || raw->size() != count * 2) {
                fail("a half-precision tensor that is not a constant");
            }
            t.ints.resize(count);
            for (size_t i = 0; i < count; ++i) {
                uint16_t h = 0;
                std::memcpy(&h, raw->data() + i * 2, 2);
                // The bits are widened unchanged: 0x3C00, which is 1.0 in half precision, is
                // stored as 15360 until DEQUANTIZE converts it.
                t.ints[i] = h;
            }
            t.isConst = true;
            t.isFloat = false;
            break;
        case tfl::TensorType_INT32:
            if (!raw || raw->size() != count * 4) {
                fail("an integer tensor that is not a constant");
            }
            t.ints.resize(count);
            std::memcpy(t.ints.data(), raw->data(), count * 4);
            t.isConst = true;
            t.isFloat = false;
            break;
        default:
            fail("tensor type " + std::to_string(static_cast<int>(source->type())) + " is not supported");
        }
        tensors.push_back(std::move(t));
    }
    input = graph->inputs()->Get(0);
    output = graph->outputs()->Get(0);
    if (tensor(input).isConst || !tensor(input).isFloat || tensor(input).shape.size() != 4) {
        fail("the input must be a float picture tensor");
    }
    const auto* codes = model->operator_codes();
    for (const tfl::Operator* op : *graph->operators()) {
        if (!codes || op->opcode_index() >= codes->size() || !op->inputs() || !op->outputs()
            || op->outputs()->size() != 1) {
            fail("an operator without its code, inputs or output");
        }
        const tfl::OperatorCode* code = codes->Get(op->opcode_index());
        // The format has two fields for the code: older writers fill only the 8-bit deprecated
        // one, and codes above 127 fit only in builtin_code. The field without the real code holds
        // the smaller value, so the maximum works for both: HARD_SWISH in an old file is max(0,
        // 117) = 117.
        const int builtin = std::max<int>(code->builtin_code(), code->deprecated_builtin_code());
        addStep(model, op, builtin, code->custom_code() ? code->custom_code()->str() : std::string());
    }
    // Must follow the operators: by now DEQUANTIZE results are marked constant and are skipped,
    // while an earlier pass would have taken them for run-time buffers.
    for (Tensor& t : tensors) {
        if (!t.isConst) {
            // Constants are exempt because weights use the first axis for their output channels.
            if (t.shape.size() == 4 && t.shape[0] != 1) {
                fail("batch sizes other than 1 are not supported");
            }
            if (!t.isFloat) {
                fail("an integer tensor computed at run time");
            }
            t.data.assign(static_cast<size_t>(t.dims.size()), 0.0F);
        }
    }
    if (tensor(output).isConst) {
        fail("the output is a constant");
    }
}

// Checks one operator and appends its Step, or folds it away for DEQUANTIZE. Output sizes aren't
// computed but taken from the file and compared with what the inputs imply. Steps keep the file's
// order, which the format defines as the order of execution.
void TfliteModel::Impl::addStep(const tfl::Model* model, const tfl::Operator* op, int code, const std::string& custom)
{
    std::vector<int> in(op->inputs()->begin(), op->inputs()->end());
    const int out = op->outputs()->Get(0);
    for (int index : in) {
        tensor(index);
    }
    Tensor& result = tensor(out);
    if (result.isConst) {
        fail("an operator writes a constant");
    }
    auto needInputs = [&](size_t n) {
        if (in.size() < n) {
            fail("an operator has too few inputs");
        }
    };
    Step step;
    step.out = out;
    const void* options = op->builtin_options();
    switch (code) {
    case kDequantize: {
        // Half-precision constants become float constants once, here.
        needInputs(1);
        Tensor& source = tensor(in[0]);
        if (!source.isConst || source.isFloat || source.dims.size() != result.dims.size()) {
            fail("DEQUANTIZE of something other than a half-precision constant");
        }
        // From here on the result looks like an ordinary float constant, so constTensor() accepts
        // it as weights. The early return adds no Step, and run() has nothing left to do for this
        // operator.
        result.data.resize(source.ints.size());
        for (size_t i = 0; i < source.ints.size(); ++i) {
            result.data[i] = halfToFloat(static_cast<uint16_t>(source.ints[i]));
        }
        result.isConst = true;
        result.isFloat = true;
        return;
    }
    case kConv2d:
    case kDepthwiseConv2d: {
        needInputs(2);
        const Dims src = tensor(in[0]).dims;
        // Convolution weights are laid out as output channels, height, width, input channels:
        // [16,3,3,8] needs a picture of 8 channels and gives one of 16.
        const std::vector<int>& ws = tensor(in[1]).shape;
        if (ws.size() != 4) {
            fail("convolution weights must have rank 4");
        }
        step.kh = ws[1];
        step.kw = ws[2];
        if (code == kConv2d) {
            const auto* o = static_cast<const tfl::Conv2DOptions*>(options);
            if (!o || ws[0] != result.dims.c || ws[3] != src.c) {
                fail("CONV_2D with missing options or mismatched weights");
            }
            step.kind = Kind::Conv;
            step.padding = paddingOf(o->padding());
            step.strideH = o->stride_h();
            step.strideW = o->stride_w();
            step.dilationH = o->dilation_h_factor();
            step.dilationW = o->dilation_w_factor();
            step.act = activationOf(o->fused_activation_function());
            const Tensor& w = constTensor(in[1], Dims{ws[1], ws[2], ws[0] * ws[3]});
            // Repacked once while loading; run() then uses the packed copy and not the original
            // tensor.
            step.packed = packConvWeights(w.data.data(), ws[0], ws[1], ws[2], ws[3]);
        } else {
            const auto* o = static_cast<const tfl::DepthwiseConv2DOptions*>(options);
            // Depthwise weights have the shape [1,h,w,c], one filter per channel. A multiplier of
            // 2 would make ws[3] twice src.c and is refused.
            if (!o || ws[0] != 1 || ws[3] != src.c || result.dims.c != src.c) {
                fail("DEPTHWISE_CONV_2D with missing options, a channel multiplier or mismatched weights");
            }
            step.kind = Kind::Depthwise;
            step.padding = paddingOf(o->padding());
            step.strideH = o->stride_h();
            step.strideW = o->stride_w();
            step.dilationH = o->dilation_h_factor();
            step.dilationW = o->dilation_w_factor();
            step.act = activationOf(o->fused_activation_function());
            constTensor(in[1], Dims{ws[1], ws[2], ws[3]});
        }
        // Strides and dilations are tested first so that windowOutputSize() isn't given a zero or
        // negative one. The sizes must agree because the output buffer is allocated from the
        // file's size, not from the computed one.
        if (step.strideH <= 0 || step.strideW <= 0 || step.dilationH <= 0 || step.dilationW <= 0
            || windowOutputSize(src.h, step.kh, step.strideH, step.dilationH, step.padding) != result.dims.h
            || windowOutputSize(src.w, step.kw, step.strideW, step.dilationW, step.padding) != result.dims.w) {
            fail("a convolution's output size does not follow from its input");
        }
        if (in.size() > 2 && in[2] >= 0) {
            constTensor(in[2], Dims{1, 1, result.dims.c});
        }
        break;
    }
    case kCustom: {
        if (custom != kTransposeConvBias) {
            fail("custom operator \"" + custom + "\" is not supported");
        }
        needInputs(3);
        const auto* bytes = op->custom_options();
        // MediaPipe keeps TfLiteTransposeConvParams raw: padding (1 same, 2 valid), strides.
        int32_t params[3] = {0, 0, 0};
        // These bytes are not described by the schema, so their length is checked by hand before
        // three 32-bit values are copied out. The stride for the width comes before the one for
        // the height.
        if (!bytes || bytes->size() < sizeof(params)) {
            fail("Convolution2DTransposeBias without its parameters");
        }
        std::memcpy(params, bytes->data(), sizeof(params));
        const Dims src = tensor(in[0]).dims;
        const std::vector<int>& ws = tensor(in[1]).shape;
        if (ws.size() != 4 || ws[0] != result.dims.c || ws[3] != src.c || params[1] <= 0 || params[2] <= 0
            || (params[0] != 1 && params[0] != 2)) {
            fail("Convolution2DTransposeBias with mismatched weights or parameters");
        }
        step.kind = Kind::TransposeConv;
        step.padding = params[0] == 2 ? Padding::Valid : Padding::Same;
        step.strideW = params[1];
        step.strideH = params[2];
        step.kh = ws[1];
        step.kw = ws[2];
        constTensor(in[1], Dims{ws[1], ws[2], ws[0] * ws[3]});
        constTensor(in[2], Dims{1, 1, result.dims.c});
        // The last input row starts at (h - 1) * strideH and covers kh rows. With 64 rows, stride
        // 2 and a 2-row kernel that is 63 * 2 + 2 = 128, so 128 output rows pass and 129 don't. A
        // smaller output is allowed.
        if (result.dims.h > (src.h - 1) * step.strideH + step.kh || result.dims.w > (src.w - 1) * step.strideW + step.kw) {
            fail("Convolution2DTransposeBias output larger than its input reaches");
        }
        break;
    }
    case kAdd:
    case kMul: {
        needInputs(2);
        step.kind = code == kAdd ? Kind::Add : Kind::Mul;
        tfl::ActivationFunctionType act = tfl::ActivationFunctionType_NONE;
        if (options) {
            act = code == kAdd ? static_cast<const tfl::AddOptions*>(options)->fused_activation_function()
                               : static_cast<const tfl::MulOptions*>(options)->fused_activation_function();
        }
        step.act = activationOf(act);
        for (int i = 0; i < 2; ++i) {
            const Tensor& t = tensor(in[static_cast<size_t>(i)]);
            // Each axis must match the output or be 1, in which case its single value is repeated.
            // A 1 by 1 by 16 input can thus scale the channels of a 32 by 32 by 16 picture.
            if (!t.isFloat || (t.dims.h != 1 && t.dims.h != result.dims.h) || (t.dims.w != 1 && t.dims.w != result.dims.w)
                || (t.dims.c != 1 && t.dims.c != result.dims.c)) {
                fail("ADD or MUL inputs that do not broadcast to the output");
            }
        }
        break;
    }
    case kRelu:
    case kHardSwish:
    case kLogistic:
        needInputs(1);
        step.kind = code == kRelu ? Kind::Relu : code == kHardSwish ? Kind::HardSwish : Kind::Logistic;
        // The sizes must be equal because run() passes a single element count for both buffers.
        if (!(tensor(in[0]).dims == result.dims)) {
            fail("an element-wise operator changes the size");
        }
        break;
    case kMean: {
        needInputs(2);
        const Tensor& axes = tensor(in[1]);
        const Dims src = tensor(in[0]).dims;
        const auto* o = static_cast<const tfl::ReducerOptions*>(options);
        // The axes must be listed exactly as 1, 2; the same axes written as 2, 1 or as negative
        // numbers are refused. The result must be 1 by 1 by c, since meanHw() isn't told the
        // output size.
        if (axes.ints.size() != 2 || axes.ints[0] != 1 || axes.ints[1] != 2 || !o || !o->keep_dims()
            || !(result.dims == Dims{1, 1, src.c})) {
            fail("MEAN other than over height and width with kept dimensions");
        }
        step.kind = Kind::Mean;
        break;
    }
    case kResizeBilinear: {
        needInputs(2);
        const Tensor& size = tensor(in[1]);
        const auto* o = static_cast<const tfl::ResizeBilinearOptions*>(options);
        if (size.ints.size() != 2 || size.ints[0] != result.dims.h || size.ints[1] != result.dims.w
            || tensor(in[0]).dims.c != result.dims.c) {
            fail("RESIZE_BILINEAR whose size does not match its output");
        }
        step.kind = Kind::Resize;
        step.alignCorners = o && o->align_corners();
        step.halfPixel = o && o->half_pixel_centers();
        break;
    }
    default:
        (void)model;
        // fail() doesn't return, so a Step that still has its default kind can't reach the
        // push_back below.
        fail("operator " + std::to_string(code) + " is not supported");
    }
    step.in = std::move(in);
    steps.push_back(std::move(step));
}

// Runs the steps in order, each reading what loading, the caller or earlier steps have put in the
// buffers. The buffers are reused, so a run overwrites the results of the one before, and two
// threads must not run the same model at once.
void TfliteModel::Impl::run()
{
    for (Step& step : steps) {
        Tensor& out = tensors[static_cast<size_t>(step.out)];
        const Tensor& a = tensors[static_cast<size_t>(step.in[0])];
        const float* bias = nullptr;
        // Stays null for operators with fewer than three inputs; only the convolution cases pass
        // it on.
        if (step.in.size() > 2 && step.in[2] >= 0) {
            bias = tensors[static_cast<size_t>(step.in[2])].data.data();
        }
        switch (step.kind) {
        case Kind::Conv:
            conv2d(a.data.data(), a.dims, step.packed.data(), bias, step.kh, step.kw, out.data.data(), out.dims,
                   step.strideH, step.strideW, step.dilationH, step.dilationW, step.padding, step.act);
            break;
        case Kind::Depthwise:
            depthwiseConv2d(a.data.data(), a.dims, tensors[static_cast<size_t>(step.in[1])].data.data(), bias, step.kh,
                            step.kw, out.data.data(), out.dims, step.strideH, step.strideW, step.dilationH,
                            step.dilationW, step.padding, step.act);
            break;
        case Kind::TransposeConv:
            transposeConv2d(a.data.data(), a.dims, tensors[static_cast<size_t>(step.in[1])].data.data(), bias, step.kh,
                            step.kw, out.data.data(), out.dims, step.strideH, step.strideW, step.padding);
            break;
        case Kind::Add:
        case Kind::Mul: {
            const Tensor& b = tensors[static_cast<size_t>(step.in[1])];
            if (step.kind == Kind::Add) {
                add(a.data.data(), a.dims, b.data.data(), b.dims, out.data.data(), out.dims, step.act);
            } else {
                mul(a.data.data(), a.dims, b.data.data(), b.dims, out.data.data(), out.dims, step.act);
            }
            break;
        }
        case Kind::Relu:
            relu(a.data.data(), out.data.data(), out.dims.size());
            break;
        case Kind::HardSwish:
            hardSwish(a.data.data(), out.data.data(), out.dims.size());
            break;
        case Kind::Logistic:
            logistic(a.data.data(), out.data.data(), out.dims.size());
            break;
        case Kind::Mean:
            meanHw(a.data.data(), a.dims, out.data.data());
            break;
        case Kind::Resize:
            resizeBilinear(a.data.data(), a.dims, out.data.data(), out.dims, step.alignCorners, step.halfPixel);
            break;
        }
    }
}

TfliteModel::TfliteModel(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
TfliteModel::~TfliteModel() = default;

std::unique_ptr<TfliteModel> TfliteModel::load(const std::string& path, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error) {
            *error = "cannot open " + path;
        }
        return nullptr;
    }
    file.seekg(0, std::ios::end);
    // tellg() gives -1 on failure, which the range check below catches together with empty files.
    // The upper limit is 64 * 1024 * 1024 = 67,108,864 bytes, itself still accepted.
    const std::streamoff size = file.tellg();
    // The networks we run are well below this; anything larger is not one of them.
    if (size <= 0 || size > (64 << 20)) {
        if (error) {
            *error = "unexpected size of " + path;
        }
        return nullptr;
    }
    file.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) {
        if (error) {
            *error = "cannot read " + path;
        }
        return nullptr;
    }
    return fromBytes(std::move(bytes), error);
}

// bytes has to live only as long as read(), which copies what it keeps. A LoadError becomes a null
// result, with its text in error if that isn't null; other exceptions, such as one for memory
// running out, pass to the caller.
std::unique_ptr<TfliteModel> TfliteModel::fromBytes(std::vector<uint8_t> bytes, std::string* error)
{
    auto impl = std::make_unique<Impl>();
    try {
        impl->read(bytes);
    } catch (const LoadError& e) {
        if (error) {
            *error = e.text;
        }
        return nullptr;
    }
    return std::unique_ptr<TfliteModel>(new TfliteModel(std::move(impl)));
}

Dims TfliteModel::inputDims() const
{
    return m_impl->tensors[static_cast<size_t>(m_impl->input)].dims;
}

Dims TfliteModel::outputDims() const
{
    return m_impl->tensors[static_cast<size_t>(m_impl->output)].dims;
}

// Points at h * w * c floats, with the channels of a pixel next to each other, as the shape
// [1,h,w,c] implies. The address stays the same for the life of the model, so it can be kept
// between runs.
float* TfliteModel::input()
{
    return m_impl->tensors[static_cast<size_t>(m_impl->input)].data.data();
}

const float* TfliteModel::output() const
{
    return m_impl->tensors[static_cast<size_t>(m_impl->output)].data.data();
}

void TfliteModel::run()
{
    m_impl->run();
}

// Counts steps rather than the file's operators, so DEQUANTIZE doesn't appear. The map sorts by
// name, which makes the result independent of the order of the steps.
std::vector<std::pair<std::string, int>> TfliteModel::operatorCounts() const
{
    std::map<std::string, int> counts;
    for (const Step& step : m_impl->steps) {
        ++counts[kindName(step.kind)];
    }
    return {counts.begin(), counts.end()};
}

} // namespace lumiseg
