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
// How long the first frame waits for its mask.
constexpr auto kFirstMaskWait = std::chrono::seconds(5);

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

// Area average of the frame by a whole factor.
void shrink(const uint8_t* rgba, int stride, int width, int height, Guide& guide)
{
    const int factor = std::max(1, (width + kGuideWidth / 2) / kGuideWidth);
    guide.factor = factor;
    guide.width = std::max(1, width / factor);
    guide.height = std::max(1, height / factor);
    guide.rgb.resize(static_cast<size_t>(guide.width) * guide.height * 3);
    const float scale = 1.0F / (255.0F * static_cast<float>(factor * factor));
    std::vector<uint32_t> acc(static_cast<size_t>(guide.width) * 3);
    for (int gy = 0; gy < guide.height; ++gy) {
        std::fill(acc.begin(), acc.end(), 0U);
        for (int dy = 0; dy < factor; ++dy) {
            const uint8_t* row = rgba + static_cast<size_t>(gy * factor + dy) * stride;
            for (int gx = 0; gx < guide.width; ++gx) {
                const uint8_t* p = row + static_cast<size_t>(gx) * factor * 4;
                uint32_t r = 0;
                uint32_t g = 0;
                uint32_t b = 0;
                for (int dx = 0; dx < factor; ++dx) {
                    r += p[dx * 4];
                    g += p[dx * 4 + 1];
                    b += p[dx * 4 + 2];
                }
                acc[gx * 3] += r;
                acc[gx * 3 + 1] += g;
                acc[gx * 3 + 2] += b;
            }
        }
        float* dst = guide.rgb.data() + static_cast<size_t>(gy) * guide.width * 3;
        for (int i = 0; i < guide.width * 3; ++i) {
            dst[i] = static_cast<float>(acc[i]) * scale;
        }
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
    std::condition_variable published;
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
    std::shared_ptr<Coefficients> refine(const Guide& g, const std::vector<float>& mask)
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
            std::shared_ptr<const Coefficients> result = refine(g, smoothed);
            locker.lock();
            coef = std::move(result);
            pending = false;
            published.notify_all();
        }
    }

    // Hands the frame's guide to the worker when it is idle; answers the coefficients to use
    // (waiting for the first ones of this size).
    std::shared_ptr<const Coefficients> exchange(const Guide& g)
    {
        std::unique_lock<std::mutex> locker(lock);
        if (!pending) {
            work = g;
            pending = true;
            wake.notify_one();
        }
        auto fits = [this, &g] { return coef && coef->width == g.width && coef->height == g.height; };
        if (!fits()) {
            published.wait_for(locker, kFirstMaskWait, [&] { return fits() || !pending; });
            if (!fits() && !pending) {
                // The worker finished an older size; this frame's guide goes next.
                work = g;
                pending = true;
                wake.notify_one();
                published.wait_for(locker, kFirstMaskWait, fits);
            }
        }
        return fits() ? coef : nullptr;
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

    static float level(float alpha, int threshold)
    {
        if (threshold < 0) {
            return alpha;
        }
        // A ramp 64 levels wide centred on the threshold.
        const float v = (alpha * 255.0F - static_cast<float>(threshold)) / 64.0F + 0.5F;
        return std::min(std::max(v, 0.0F), 1.0F);
    }

    void compose(uint8_t* rgba, int stride, int width, int height, const Coefficients& c,
                 const RemovalSettings& settings)
    {
        const Axis ax = makeAxis(width, c.width);
        const Axis ay = makeAxis(height, c.height);
        const bool blur = settings.mode == RemovalMode::Blur;
        if (blur) {
            blurGuide(guide, settings.blurStrength);
        }
        std::vector<float> rowA(static_cast<size_t>(c.width)), rowB(static_cast<size_t>(c.width));
        std::vector<float> rowBg(static_cast<size_t>(c.width) * 3);
        for (int y = 0; y < height; ++y) {
            const float ty = ay.t[y];
            const float* a0 = c.a.data() + static_cast<size_t>(ay.i0[y]) * c.width;
            const float* a1 = c.a.data() + static_cast<size_t>(ay.i1[y]) * c.width;
            const float* b0 = c.b.data() + static_cast<size_t>(ay.i0[y]) * c.width;
            const float* b1 = c.b.data() + static_cast<size_t>(ay.i1[y]) * c.width;
            for (int x = 0; x < c.width; ++x) {
                rowA[x] = a0[x] + ty * (a1[x] - a0[x]);
                rowB[x] = b0[x] + ty * (b1[x] - b0[x]);
            }
            if (blur) {
                const float* g0 = blurred.data() + static_cast<size_t>(ay.i0[y]) * c.width * 3;
                const float* g1 = blurred.data() + static_cast<size_t>(ay.i1[y]) * c.width * 3;
                for (int x = 0; x < c.width * 3; ++x) {
                    rowBg[x] = (g0[x] + ty * (g1[x] - g0[x])) * 255.0F;
                }
            }
            uint8_t* p = rgba + static_cast<size_t>(y) * stride;
            for (int x = 0; x < width; ++x, p += 4) {
                const int i0 = ax.i0[x];
                const int i1 = ax.i1[x];
                const float tx = ax.t[x];
                const float A = rowA[i0] + tx * (rowA[i1] - rowA[i0]);
                const float B = rowB[i0] + tx * (rowB[i1] - rowB[i0]);
                const float r = p[0];
                const float g = p[1];
                const float b = p[2];
                float alpha = A * grey(r, g, b) * (1.0F / 255.0F) + B;
                alpha = level(std::min(std::max(alpha, 0.0F), 1.0F), settings.threshold);
                if (blur) {
                    const float* q0 = rowBg.data() + static_cast<size_t>(i0) * 3;
                    const float* q1 = rowBg.data() + static_cast<size_t>(i1) * 3;
                    const float br = q0[0] + tx * (q1[0] - q0[0]);
                    const float bg = q0[1] + tx * (q1[1] - q0[1]);
                    const float bb = q0[2] + tx * (q1[2] - q0[2]);
                    p[0] = static_cast<uint8_t>(br + alpha * (r - br) + 0.5F);
                    p[1] = static_cast<uint8_t>(bg + alpha * (g - bg) + 0.5F);
                    p[2] = static_cast<uint8_t>(bb + alpha * (b - bb) + 0.5F);
                    p[3] = 255;
                } else {
                    p[3] = static_cast<uint8_t>(alpha * 255.0F + 0.5F);
                }
            }
        }
    }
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
    std::shared_ptr<Coefficients> c = m_impl->refine(g, mask);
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
