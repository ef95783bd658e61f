#include "lumiseg/BackgroundRemover.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "Clones.h"
#include "lumiseg/TfliteModel.h"
#include "lumiseg/lumiseg.h"

namespace lumiseg {

namespace {

// The guide copy is about this wide: the frame shrunk by a whole factor.
constexpr int kGuideWidth = 480;
// Weight of a new mask against the smoothed one.
constexpr float kTemporalWeight = 0.6F;
// Guided filter regularisation (on a 0-1 grey guide).
constexpr float kGuidedEps = 0.004F;

// A picture at guide size: RGB floats 0-1, interleaved.
struct Guide {
    int width = 0;
    int height = 0;
    int factor = 1;
    std::vector<float> rgb;
};

// Guided filter coefficients: alpha = a * grey + b, at guide size.
struct Coefficients {
    int width = 0;
    int height = 0;
    std::vector<float> a;
    std::vector<float> b;
};

inline float grey(float r, float g, float b)
{
    return 0.299F * r + 0.587F * g + 0.114F * b;
}

// Mean over a (2r+1) square window, clipped at the edges (a box filter by running sums).
void boxMean(const float* in, float* out, int w, int h, int r, std::vector<float>& scratch)
{
    scratch.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const float* row = in + static_cast<size_t>(y) * w;
        float* dst = scratch.data() + static_cast<size_t>(y) * w;
        float sum = 0.0F;
        int count = 0;
        for (int x = 0; x <= std::min(r, w - 1); ++x) {
            sum += row[x];
            ++count;
        }
        for (int x = 0; x < w; ++x) {
            dst[x] = sum / static_cast<float>(count);
            const int add = x + r + 1;
            const int drop = x - r;
            if (add < w) {
                sum += row[add];
                ++count;
            }
            if (drop >= 0) {
                sum -= row[drop];
                --count;
            }
        }
    }
    std::vector<float> sums(static_cast<size_t>(w), 0.0F);
    int count = 0;
    for (int y = 0; y <= std::min(r, h - 1); ++y) {
        const float* src = scratch.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            sums[x] += src[x];
        }
        ++count;
    }
    for (int y = 0; y < h; ++y) {
        float* dst = out + static_cast<size_t>(y) * w;
        const float inv = 1.0F / static_cast<float>(count);
        for (int x = 0; x < w; ++x) {
            dst[x] = sums[x] * inv;
        }
        const int add = y + r + 1;
        const int drop = y - r;
        if (add < h) {
            const float* src = scratch.data() + static_cast<size_t>(add) * w;
            for (int x = 0; x < w; ++x) {
                sums[x] += src[x];
            }
            ++count;
        }
        if (drop >= 0) {
            const float* src = scratch.data() + static_cast<size_t>(drop) * w;
            for (int x = 0; x < w; ++x) {
                sums[x] -= src[x];
            }
            --count;
        }
    }
}

// Bilinear sampling positions of one axis (half-pixel centres), from a size to a larger one.
struct Axis {
    std::vector<int> i0;
    std::vector<int> i1;
    std::vector<float> t;
};

Axis makeAxis(int outSize, int inSize)
{
    Axis axis;
    axis.i0.resize(static_cast<size_t>(outSize));
    axis.i1.resize(static_cast<size_t>(outSize));
    axis.t.resize(static_cast<size_t>(outSize));
    const float scale = static_cast<float>(inSize) / static_cast<float>(outSize);
    for (int o = 0; o < outSize; ++o) {
        const float f = std::max(0.0F, (static_cast<float>(o) + 0.5F) * scale - 0.5F);
        const int i0 = std::min(static_cast<int>(f), inSize - 1);
        axis.i0[o] = i0;
        axis.i1[o] = std::min(i0 + 1, inSize - 1);
        axis.t[o] = f - static_cast<float>(i0);
    }
    return axis;
}

// The frame shrunk by a whole factor: each guide pixel is the mean of the 2x2 pixels at the
// middle of its block (the whole block would cost four times the reads for a guide that the
// filters smooth anyway).
LUMISEG_CLONES
void shrinkRow(const uint8_t* top, const uint8_t* bottom, int step, int guideWidth, float* out)
{
    const float scale = 1.0F / (4.0F * 255.0F);
    for (int gx = 0; gx < guideWidth; ++gx) {
        const uint8_t* p = top + static_cast<size_t>(gx) * step * 4;
        const uint8_t* q = bottom + static_cast<size_t>(gx) * step * 4;
        for (int ch = 0; ch < 3; ++ch) {
            out[gx * 3 + ch] = static_cast<float>(p[ch] + p[4 + ch] + q[ch] + q[4 + ch]) * scale;
        }
    }
}

void shrink(const uint8_t* rgba, int stride, int width, int height, Guide& guide)
{
    const int factor = std::max(1, (width + kGuideWidth / 2) / kGuideWidth);
    guide.factor = factor;
    guide.width = std::max(1, width / factor);
    guide.height = std::max(1, height / factor);
    guide.rgb.resize(static_cast<size_t>(guide.width) * guide.height * 3);
    if (factor == 1) {
        for (int y = 0; y < guide.height; ++y) {
            const uint8_t* row = rgba + static_cast<size_t>(y) * stride;
            float* dst = guide.rgb.data() + static_cast<size_t>(y) * guide.width * 3;
            for (int x = 0; x < guide.width; ++x) {
                for (int ch = 0; ch < 3; ++ch) {
                    dst[x * 3 + ch] = static_cast<float>(row[x * 4 + ch]) * (1.0F / 255.0F);
                }
            }
        }
        return;
    }
    const int first = factor / 2 - 1;
    for (int gy = 0; gy < guide.height; ++gy) {
        const uint8_t* top = rgba + static_cast<size_t>(gy * factor + first) * stride + static_cast<size_t>(first) * 4;
        shrinkRow(top, top + stride, factor, guide.width, guide.rgb.data() + static_cast<size_t>(gy) * guide.width * 3);
    }
}

// One row of guide-size values spread to full width (bilinear, the axis' positions).
LUMISEG_CLONES
void expandRow(const float* in, const Axis& ax, int width, float* out)
{
    const int* i0 = ax.i0.data();
    const int* i1 = ax.i1.data();
    const float* t = ax.t.data();
    for (int x = 0; x < width; ++x) {
        const float a = in[i0[x]];
        out[x] = a + t[x] * (in[i1[x]] - a);
    }
}

// Linear blend of two rows.
LUMISEG_CLONES
void lerpRow(const float* r0, const float* r1, float t, int width, float* out)
{
    for (int x = 0; x < width; ++x) {
        out[x] = r0[x] + t * (r1[x] - r0[x]);
    }
}

// Alpha of one full-size row from the guided filter's coefficients: a * grey + b, clipped,
// then moved by the threshold (when one is set).
LUMISEG_CLONES
void alphaRow(const uint8_t* rgba, const float* a, const float* b, int width, int threshold, float* alpha)
{
    const float kr = 0.299F / 255.0F;
    const float kg = 0.587F / 255.0F;
    const float kb = 0.114F / 255.0F;
    for (int x = 0; x < width; ++x) {
        const float grey = kr * rgba[4 * x] + kg * rgba[4 * x + 1] + kb * rgba[4 * x + 2];
        const float v = a[x] * grey + b[x];
        alpha[x] = std::min(std::max(v, 0.0F), 1.0F);
    }
    if (threshold >= 0) {
        // A ramp 64 levels wide centred on the threshold.
        const float shift = 0.5F - static_cast<float>(threshold) / 64.0F;
        for (int x = 0; x < width; ++x) {
            alpha[x] = std::min(std::max(alpha[x] * (255.0F / 64.0F) + shift, 0.0F), 1.0F);
        }
    }
}

LUMISEG_CLONES
void storeAlpha(uint8_t* rgba, const float* alpha, int width)
{
    for (int x = 0; x < width; ++x) {
        rgba[4 * x + 3] = static_cast<uint8_t>(alpha[x] * 255.0F + 0.5F);
    }
}

// The picture over the blurred background (its channels as full-width rows, 0 to 1).
LUMISEG_CLONES
void blendRow(uint8_t* rgba, const float* alpha, const float* br, const float* bg, const float* bb, int width)
{
    for (int x = 0; x < width; ++x) {
        const float k = alpha[x];
        uint8_t* p = rgba + 4 * x;
        const float r = br[x] * 255.0F;
        const float g = bg[x] * 255.0F;
        const float b = bb[x] * 255.0F;
        p[0] = static_cast<uint8_t>(r + k * (static_cast<float>(p[0]) - r) + 0.5F);
        p[1] = static_cast<uint8_t>(g + k * (static_cast<float>(p[1]) - g) + 0.5F);
        p[2] = static_cast<uint8_t>(b + k * (static_cast<float>(p[2]) - b) + 0.5F);
        p[3] = 255;
    }
}

} // namespace

struct BackgroundRemover::Impl {
    std::unique_ptr<TfliteModel> model;
    std::mutex modelLock; // the worker and personMask() share the network
    bool outputIsLogit = false;

    // Worker state, guarded by lock.
    std::mutex lock;
    std::condition_variable wake;
    std::thread worker;
    bool stopping = false;
    bool pending = false;
    Guide work;                               // the frame handed to the worker
    std::shared_ptr<const Coefficients> coef; // the latest result
    std::atomic<int> runs{0};

    // Worker's own buffers.
    std::vector<float> smoothed;
    int smoothedW = 0;
    int smoothedH = 0;
    std::vector<float> scratch;

    // Streaming thread's own buffers.
    Guide guide;
    std::vector<float> blurred;
    std::vector<float> blurScratch;

    // The network's person probability, at guide size.
    std::vector<float> segment(const Guide& g)
    {
        const Dims in = model->inputDims();
        const Dims out = model->outputDims();
        std::lock_guard<std::mutex> locker(modelLock);
        resizeBilinear(g.rgb.data(), Dims{g.height, g.width, 3}, model->input(), Dims{in.h, in.w, 3}, false, true);
        model->run();
        ++runs;
        std::vector<float> mask(static_cast<size_t>(g.width) * g.height);
        resizeBilinear(model->output(), out, mask.data(), Dims{g.height, g.width, 1}, false, true);
        for (float& m : mask) {
            m = outputIsLogit ? 1.0F / (1.0F + std::exp(-m)) : m;
            m = std::min(std::max(m, 0.0F), 1.0F);
        }
        return mask;
    }

    // Guided filter (He et al.) of the mask with the guide's grey as guide.
    std::shared_ptr<Coefficients> refine(const Guide& g, const std::vector<float>& mask, std::vector<float>& scratch)
    {
        const int w = g.width;
        const int h = g.height;
        const size_t n = static_cast<size_t>(w) * h;
        const int r = std::max(2, w / 120);
        std::vector<float> I(n), Ip(n), II(n), meanI(n), meanP(n), meanIp(n), meanII(n);
        for (size_t i = 0; i < n; ++i) {
            I[i] = grey(g.rgb[i * 3], g.rgb[i * 3 + 1], g.rgb[i * 3 + 2]);
            Ip[i] = I[i] * mask[i];
            II[i] = I[i] * I[i];
        }
        boxMean(I.data(), meanI.data(), w, h, r, scratch);
        boxMean(mask.data(), meanP.data(), w, h, r, scratch);
        boxMean(Ip.data(), meanIp.data(), w, h, r, scratch);
        boxMean(II.data(), meanII.data(), w, h, r, scratch);
        std::vector<float> a(n), b(n);
        for (size_t i = 0; i < n; ++i) {
            const float cov = meanIp[i] - meanI[i] * meanP[i];
            const float var = meanII[i] - meanI[i] * meanI[i];
            a[i] = cov / (var + kGuidedEps);
            b[i] = meanP[i] - a[i] * meanI[i];
        }
        auto c = std::make_shared<Coefficients>();
        c->width = w;
        c->height = h;
        c->a.resize(n);
        c->b.resize(n);
        boxMean(a.data(), c->a.data(), w, h, r, scratch);
        boxMean(b.data(), c->b.data(), w, h, r, scratch);
        return c;
    }

    void runWorker()
    {
        std::unique_lock<std::mutex> locker(lock);
        for (;;) {
            wake.wait(locker, [this] { return stopping || pending; });
            if (stopping) {
                return;
            }
            Guide g = work; // the streaming thread may fill the next one meanwhile
            locker.unlock();
            std::vector<float> mask = segment(g);
            if (smoothedW != g.width || smoothedH != g.height) {
                smoothed = mask;
                smoothedW = g.width;
                smoothedH = g.height;
            } else {
                for (size_t i = 0; i < mask.size(); ++i) {
                    smoothed[i] += kTemporalWeight * (mask[i] - smoothed[i]);
                }
            }
            std::shared_ptr<const Coefficients> result = refine(g, smoothed, scratch);
            locker.lock();
            coef = std::move(result);
            pending = false;
        }
    }

    // Hands the frame's guide to the worker when it is idle and answers the coefficients to use.
    // Without any of this size yet (the first frame, a new size) the frame gets its own, made
    // here: no frame leaves unsegmented, and the branch never waits on the other thread.
    std::shared_ptr<const Coefficients> exchange(const Guide& g)
    {
        {
            std::lock_guard<std::mutex> locker(lock);
            if (coef && coef->width == g.width && coef->height == g.height) {
                if (!pending) {
                    work = g;
                    pending = true;
                    wake.notify_one();
                }
                return coef;
            }
        }
        // (The worker is not given this frame as well: it would hold the network meanwhile.)
        std::vector<float> ownScratch;
        std::shared_ptr<const Coefficients> own = refine(g, segment(g), ownScratch);
        std::lock_guard<std::mutex> locker(lock);
        if (!coef || coef->width != g.width || coef->height != g.height) {
            coef = own;
        }
        return own;
    }

    void blurGuide(const Guide& g, float strength)
    {
        const int w = g.width;
        const int h = g.height;
        const int r = 1 + static_cast<int>(std::lround(std::min(std::max(strength, 0.0F), 1.0F) * 15.0F));
        const size_t n = static_cast<size_t>(w) * h;
        blurred.resize(n * 3);
        std::vector<float> plane(n), tmp(n);
        for (int ch = 0; ch < 3; ++ch) {
            for (size_t i = 0; i < n; ++i) {
                plane[i] = g.rgb[i * 3 + ch];
            }
            // Three box passes come close to a Gaussian.
            for (int pass = 0; pass < 3; ++pass) {
                boxMean(plane.data(), tmp.data(), w, h, r, blurScratch);
                plane.swap(tmp);
            }
            for (size_t i = 0; i < n; ++i) {
                blurred[i * 3 + ch] = plane[i];
            }
        }
    }

    // Full-width copies of guide rows, each guide row spread once and kept while output rows
    // between it and its neighbour are made.
    struct RowCache {
        int index[2] = {-1, -1};
        std::vector<float> rows[2];
        // The full-width row of guide row i of a plane of planes interleaved values.
        const float* get(int i, const float* plane, int planes, int channel, int guideWidth, const Axis& axis,
                         int width, std::vector<float>& scratch)
        {
            for (int k = 0; k < 2; ++k) {
                if (index[k] == i) {
                    return rows[k].data();
                }
            }
            // Replace the row that is not the other one asked for next (rows go down).
            const int k = index[0] < index[1] ? 0 : 1;
            index[k] = i;
            rows[k].resize(static_cast<size_t>(width));
            scratch.resize(static_cast<size_t>(guideWidth));
            const float* src = plane + static_cast<size_t>(i) * guideWidth * planes + channel;
            for (int x = 0; x < guideWidth; ++x) {
                scratch[x] = src[static_cast<size_t>(x) * planes];
            }
            expandRow(scratch.data(), axis, width, rows[k].data());
            return rows[k].data();
        }
        void reset() { index[0] = index[1] = -1; }
    };

    void compose(uint8_t* rgba, int stride, int width, int height, const Coefficients& c,
                 const RemovalSettings& settings)
    {
        if (axisWidth != width || axisSource != c.width) {
            ax = makeAxis(width, c.width);
            axisWidth = width;
            axisSource = c.width;
        }
        const Axis ay = makeAxis(height, c.height);
        const bool blur = settings.mode == RemovalMode::Blur;
        if (blur) {
            blurGuide(guide, settings.blurStrength);
        }
        const size_t w = static_cast<size_t>(width);
        rows.resize(w * 6);
        float* fullA = rows.data();
        float* fullB = fullA + w;
        float* alpha = fullB + w;
        float* fullBg[3] = {alpha + w, alpha + 2 * w, alpha + 3 * w};
        for (RowCache& cache : caches) {
            cache.reset();
        }
        for (int y = 0; y < height; ++y) {
            const float ty = ay.t[y];
            const int i0 = ay.i0[y];
            const int i1 = ay.i1[y];
            const float* a0 = caches[0].get(i0, c.a.data(), 1, 0, c.width, ax, width, rowScratch);
            const float* a1 = caches[0].get(i1, c.a.data(), 1, 0, c.width, ax, width, rowScratch);
            const float* b0 = caches[1].get(i0, c.b.data(), 1, 0, c.width, ax, width, rowScratch);
            const float* b1 = caches[1].get(i1, c.b.data(), 1, 0, c.width, ax, width, rowScratch);
            lerpRow(a0, a1, ty, width, fullA);
            lerpRow(b0, b1, ty, width, fullB);
            uint8_t* p = rgba + static_cast<size_t>(y) * stride;
            alphaRow(p, fullA, fullB, width, settings.threshold, alpha);
            if (!blur) {
                storeAlpha(p, alpha, width);
                continue;
            }
            for (int ch = 0; ch < 3; ++ch) {
                const float* g0 = caches[2 + ch].get(i0, blurred.data(), 3, ch, c.width, ax, width, rowScratch);
                const float* g1 = caches[2 + ch].get(i1, blurred.data(), 3, ch, c.width, ax, width, rowScratch);
                lerpRow(g0, g1, ty, width, fullBg[ch]);
            }
            blendRow(p, alpha, fullBg[0], fullBg[1], fullBg[2], width);
        }
    }

    // Composition buffers of the streaming thread.
    RowCache caches[5]; // a, b and the blurred background's three channels
    std::vector<float> rowScratch;
    Axis ax;
    int axisWidth = 0;
    int axisSource = 0;
    std::vector<float> rows;
};

const char* BackgroundRemover::modelFileName()
{
    return "selfie_segmentation_landscape.tflite";
}

std::unique_ptr<BackgroundRemover> BackgroundRemover::create(const std::string& modelPath, std::string* error)
{
    auto impl = std::make_unique<Impl>();
    impl->model = TfliteModel::load(modelPath, error);
    if (!impl->model) {
        return nullptr;
    }
    const Dims in = impl->model->inputDims();
    const Dims out = impl->model->outputDims();
    if (in.c != 3 || out.c != 1) {
        if (error) {
            *error = "the model does not take an RGB picture to a one-channel mask";
        }
        return nullptr;
    }
    auto remover = std::unique_ptr<BackgroundRemover>(new BackgroundRemover(std::move(impl)));
    Impl* p = remover->m_impl.get();
    p->worker = std::thread([p] { p->runWorker(); });
    return remover;
}

BackgroundRemover::BackgroundRemover(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

BackgroundRemover::~BackgroundRemover()
{
    {
        std::lock_guard<std::mutex> locker(m_impl->lock);
        m_impl->stopping = true;
    }
    m_impl->wake.notify_all();
    if (m_impl->worker.joinable()) {
        m_impl->worker.join();
    }
}

void BackgroundRemover::process(uint8_t* rgba, int stride, int width, int height, const RemovalSettings& settings)
{
    if (!rgba || width <= 0 || height <= 0) {
        return;
    }
    Impl& d = *m_impl;
    shrink(rgba, stride, width, height, d.guide);
    std::shared_ptr<const Coefficients> c = d.exchange(d.guide);
    if (!c) {
        return;
    }
    d.compose(rgba, stride, width, height, *c, settings);
}

std::vector<uint8_t> BackgroundRemover::personMask(const uint8_t* rgba, int stride, int width, int height)
{
    Guide g;
    shrink(rgba, stride, width, height, g);
    const std::vector<float> mask = m_impl->segment(g);
    std::vector<float> scratch;
    std::shared_ptr<Coefficients> c = m_impl->refine(g, mask, scratch);
    // Alpha of a copy of the frame composed transparent is the mask.
    std::vector<uint8_t> copy(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        std::memcpy(copy.data() + static_cast<size_t>(y) * width * 4, rgba + static_cast<size_t>(y) * stride,
                    static_cast<size_t>(width) * 4);
    }
    m_impl->compose(copy.data(), width * 4, width, height, *c, RemovalSettings{});
    std::vector<uint8_t> out(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = copy[i * 4 + 3];
    }
    return out;
}

int BackgroundRemover::segmentations() const
{
    return m_impl->runs.load();
}

} // namespace lumiseg

// --- C interface ---------------------------------------------------------------------------

struct LumisegRemover {
    std::unique_ptr<lumiseg::BackgroundRemover> remover;
};

extern "C" {

const char* lumiseg_model_file_name(void)
{
    return lumiseg::BackgroundRemover::modelFileName();
}

LumisegRemover* lumiseg_remover_new(const char* model_folder, char** error)
{
    std::string reason;
    std::unique_ptr<lumiseg::BackgroundRemover> remover;
    if (!model_folder || !*model_folder) {
        reason = "no model folder";
    } else {
        remover = lumiseg::BackgroundRemover::create(
            std::string(model_folder) + "/" + lumiseg::BackgroundRemover::modelFileName(), &reason);
    }
    if (!remover) {
        if (error) {
            *error = strdup(reason.c_str());
        }
        return nullptr;
    }
    return new LumisegRemover{std::move(remover)};
}

void lumiseg_remover_free(LumisegRemover* remover)
{
    delete remover;
}

void lumiseg_remover_process(LumisegRemover* remover, uint8_t* rgba, int stride, int width, int height, int mode,
                             float blur, int threshold)
{
    if (!remover) {
        return;
    }
    lumiseg::RemovalSettings settings;
    settings.mode = mode == 2 ? lumiseg::RemovalMode::Blur : lumiseg::RemovalMode::Transparent;
    settings.blurStrength = blur;
    settings.threshold = threshold;
    remover->remover->process(rgba, stride, width, height, settings);
}

} // extern "C"
