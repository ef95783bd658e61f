// Spectral speech denoiser behind rnnoise's interface.
//
//   in (480) -> [previous 480 | new 480] x window -> FFT 960 -> per-bin gain -> IFFT
//            -> x window -> overlap-add -> out (480, one frame late)
//
// Noise tracking: per bin, a recursive average that runs where speech is absent and holds
// where it is present, so that it follows the noise down at once; it never drops below the
// biased minimum of the smoothed spectrum over the last 1.5 s, so that it also follows the
// noise up. Speech presence comes from the posterior SNR averaged over neighbouring bins
// and frames. Gains: where speech is present, the square root of a Wiener gain from a
// decision-directed a-priori SNR; where it is absent, a floor that leaves a little of the
// noise. The returned voice probability is a logistic function of the 100 Hz - 4 kHz SNR.
#include "rnnoise.h"

#include <fftw3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>
#include <new>

namespace {

constexpr int kHop = RNNOISE_FRAME_SIZE;
constexpr int kWindow = 2 * kHop;
constexpr int kBins = kWindow / 2 + 1;

// Noise tracking
constexpr long kLearningFrames = 10;
constexpr float kNoiseAverage = 0.8f;         // recursive noise average where speech is absent
constexpr float kSpectrumAverage = 0.85f;     // smoothing for the minimum search
constexpr int kMinimumSubwindow = 25;         // frames per minimum sub-window (0.25 s)
constexpr int kMinimumSubwindows = 6;         // 1.5 s of minima
constexpr float kMinimumBias = 1.5f;          // the noise never drops below this x the minimum

// Speech presence: the posterior SNR averaged over 5 bins and smoothed over frames is a
// little above 1 for noise alone; presence ramps from 0 to 1 between the two values.
constexpr float kLocalAverage = 0.5f;
constexpr float kNoisePresenceLow = 1.5f, kNoisePresenceHigh = 3.0f;   // holds the noise average
constexpr float kOnsetPosterior = 5.0f;
constexpr float kGainPresenceLow = 1.5f, kGainPresenceHigh = 2.6f;     // opens the gain

// Bins below this one (under 75 Hz) hold no voice: they always take the floor gain.
constexpr int kFirstVoiceBin = 2;

// Gains
constexpr float kDecisionDirected = 0.7f;
constexpr float kMinimumPrioriSnr = 0.0015f;  // -28 dB
constexpr float kGainFloor = 0.05f;           // -26 dB

// Voice probability from the SNR of bins 100 Hz .. 4 kHz (50 Hz per bin)
constexpr int kVoiceFirstBin = 2;
constexpr int kVoiceLastBin = 80;
constexpr float kVoiceSnrCentre = 3.0f;       // dB at probability 0.5
constexpr float kVoiceSnrSlope = 0.9f;        // per dB

constexpr float kTiny = 1e-3f;
constexpr float kInputLimit = 1e7f;

struct Window {
    float w[kWindow];
    Window()
    {
        // Power-complementary: w[n]^2 + w[n + kHop]^2 = 1, so analysis and synthesis with
        // the same window reconstruct the input when every gain is 1.
        for (int n = 0; n < kWindow; ++n) {
            const double s = std::sin(M_PI * (n + 0.5) / kWindow);
            w[n] = static_cast<float>(std::sin(M_PI / 2 * s * s));
        }
    }
};

const float *analysisWindow()
{
    static const Window window;
    return window.w;
}

// Plans are made and destroyed by whichever thread creates a state; other libraries in the
// process may plan at the same time, so FFTW's planner takes its own lock.
void makePlannerThreadSafe()
{
    static std::once_flag once;
    std::call_once(once, [] { fftwf_make_planner_thread_safe(); });
}

float sanitize(float v)
{
    if (!std::isfinite(v))
        return 0.0f;
    return std::clamp(v, -kInputLimit, kInputLimit);
}

} // namespace

struct DenoiseState {
    float *time = nullptr;
    fftwf_complex *spectrum = nullptr;
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;

    float history[kHop] = {};
    float overlap[kHop] = {};

    float noise[kBins] = {};
    float smoothed[kBins] = {};
    float currentMinimum[kBins];
    float minima[kMinimumSubwindows][kBins];
    int subwindowFrames = 0;
    int subwindowIndex = 0;

    float localSnr[kBins] = {};
    float previousGain[kBins];
    float previousPosterior[kBins];
    long frames = 0;

    DenoiseState()
    {
        std::fill(std::begin(currentMinimum), std::end(currentMinimum), FLT_MAX);
        for (auto &row : minima)
            std::fill(std::begin(row), std::end(row), FLT_MAX);
        std::fill(std::begin(previousGain), std::end(previousGain), 1.0f);
        std::fill(std::begin(previousPosterior), std::end(previousPosterior), 1.0f);
    }

    bool init()
    {
        time = static_cast<float *>(fftwf_malloc(sizeof(float) * kWindow));
        spectrum = static_cast<fftwf_complex *>(fftwf_malloc(sizeof(fftwf_complex) * kBins));
        if (!time || !spectrum)
            return false;
        makePlannerThreadSafe();
        forward = fftwf_plan_dft_r2c_1d(kWindow, time, spectrum, FFTW_ESTIMATE);
        inverse = fftwf_plan_dft_c2r_1d(kWindow, spectrum, time, FFTW_ESTIMATE);
        return forward && inverse;
    }

    ~DenoiseState()
    {
        if (forward)
            fftwf_destroy_plan(forward);
        if (inverse)
            fftwf_destroy_plan(inverse);
        fftwf_free(time);
        fftwf_free(spectrum);
    }

    void trackMinimum(const float *power, float *minimum)
    {
        for (int k = 0; k < kBins; ++k) {
            smoothed[k] = frames == 0 ? power[k]
                                      : kSpectrumAverage * smoothed[k] + (1.0f - kSpectrumAverage) * power[k];
            currentMinimum[k] = std::min(currentMinimum[k], smoothed[k]);
            float m = currentMinimum[k];
            for (int u = 0; u < kMinimumSubwindows; ++u)
                m = std::min(m, minima[u][k]);
            minimum[k] = m;
        }
        if (++subwindowFrames == kMinimumSubwindow) {
            std::copy(std::begin(currentMinimum), std::end(currentMinimum), minima[subwindowIndex]);
            std::fill(std::begin(currentMinimum), std::end(currentMinimum), FLT_MAX);
            subwindowIndex = (subwindowIndex + 1) % kMinimumSubwindows;
            subwindowFrames = 0;
        }
    }

    float process(float *out, const float *in)
    {
        const float *w = analysisWindow();
        for (int n = 0; n < kHop; ++n) {
            time[n] = history[n] * w[n];
            const float v = sanitize(in[n]);
            time[kHop + n] = v * w[kHop + n];
            history[n] = v;
        }
        fftwf_execute(forward);

        float power[kBins], minimum[kBins], posterior[kBins];
        for (int k = 0; k < kBins; ++k)
            power[k] = spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1];
        trackMinimum(power, minimum);
        if (frames < kLearningFrames) {
            // The first frames learn the noise as the plain average of their spectra (the
            // first one sees half a window of input after the initial silence).
            for (int k = 0; k < kBins; ++k) {
                const float p = frames == 0 ? 2.0f * power[k] : power[k];
                noise[k] = std::max((noise[k] * frames + p) / (frames + 1), kTiny);
            }
        }
        for (int k = 0; k < kBins; ++k)
            posterior[k] = std::min(power[k] / noise[k], 1e6f);

        double bandPower = 0.0, bandNoise = 0.0;
        for (int k = 0; k < kBins; ++k) {
            // Speech presence from the posterior SNR averaged over neighbouring bins and
            // frames: noise alone averages near 1, speech lifts whole regions.
            const int lo = std::max(0, k - 2), hi = std::min(kBins - 1, k + 2);
            float local = 0.0f;
            for (int j = lo; j <= hi; ++j)
                local += posterior[j];
            local /= float(hi - lo + 1);

            // The noise average is held by the presence of the previous frame, which does not
            // depend on this frame's power (so the average stays unbiased), and skips powers
            // far above the noise (a speech onset, or 0.7 % of noise bins).
            const float presenceNoise = std::clamp((localSnr[k] - kNoisePresenceLow) / (kNoisePresenceHigh - kNoisePresenceLow), 0.0f, 1.0f);
            if (frames >= kLearningFrames && posterior[k] < kOnsetPosterior)
                noise[k] += (1.0f - kNoiseAverage) * (1.0f - presenceNoise) * (power[k] - noise[k]);
            noise[k] = std::max({noise[k], kMinimumBias * minimum[k], kTiny});
            localSnr[k] = frames == 0 ? local : kLocalAverage * localSnr[k] + (1.0f - kLocalAverage) * local;

            const float post = std::min(power[k] / noise[k], 1e6f);
            const float priori = std::max(kDecisionDirected * previousGain[k] * previousGain[k] * previousPosterior[k]
                                              + (1.0f - kDecisionDirected) * std::max(post - 1.0f, 0.0f),
                                          kMinimumPrioriSnr);
            const float wiener = priori / (1.0f + priori);
            previousGain[k] = wiener;
            previousPosterior[k] = post;

            const float presence = k < kFirstVoiceBin ? 0.0f : std::clamp((localSnr[k] - kGainPresenceLow) / (kGainPresenceHigh - kGainPresenceLow), 0.0f, 1.0f);
            const float gain = std::max(std::pow(wiener, 0.35f * presence) * std::pow(kGainFloor, 1.0f - presence), kGainFloor);
            spectrum[k][0] *= gain;
            spectrum[k][1] *= gain;
            if (k >= kVoiceFirstBin && k <= kVoiceLastBin) {
                bandPower += power[k];
                bandNoise += noise[k];
            }
        }
        fftwf_execute(inverse);

        const float scale = 1.0f / kWindow;
        for (int n = 0; n < kHop; ++n) {
            out[n] = time[n] * w[n] * scale + overlap[n];
            overlap[n] = time[kHop + n] * w[kHop + n] * scale;
        }
        ++frames;

        const double snrDb = 10.0 * std::log10((bandPower + kTiny) / (bandNoise + kTiny));
        return static_cast<float>(1.0 / (1.0 + std::exp(-(snrDb - kVoiceSnrCentre) * kVoiceSnrSlope)));
    }
};

extern "C" {

DenoiseState *rnnoise_create(RNNModel *)
{
    DenoiseState *st = new (std::nothrow) DenoiseState;
    if (st && !st->init()) {
        delete st;
        st = nullptr;
    }
    return st;
}

void rnnoise_destroy(DenoiseState *st)
{
    delete st;
}

float rnnoise_process_frame(DenoiseState *st, float *out, const float *in)
{
    if (!st || !out || !in)
        return 0.0f;
    return st->process(out, in);
}

} // extern "C"
