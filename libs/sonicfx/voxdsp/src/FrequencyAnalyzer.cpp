/*
 * Turns a block of n real samples into n / 2 + 1 whole decibel levels through an FFTW
 * real-to-complex transform. Callers hold an opaque handle from the create function, pass blocks
 * of exactly the size given there, and dispose of the handle at the end. The plan and its buffers
 * are made once and reused, so calls on one handle must not overlap.
 */
#include "voxdsp/FrequencyAnalyzer.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

namespace voxdsp {

class CAudioFrequencyAnalyzer {
public:
    CAudioFrequencyAnalyzer(int sampleRate, int n)
        : m_sampleRate(sampleRate)
        , m_n(n)
    {
        // FFTW's planner is not thread-safe by default; this runs once per process, before the
        // first plan is made.
        static std::once_flag once;
        std::call_once(once, [] { fftwf_make_planner_thread_safe(); });
        m_in = static_cast<float *>(fftwf_malloc(sizeof(float) * n));
        m_out = static_cast<fftwf_complex *>(fftwf_malloc(sizeof(fftwf_complex) * (n / 2 + 1)));
        if (m_in && m_out)
            m_plan = fftwf_plan_dft_r2c_1d(n, m_in, m_out, FFTW_ESTIMATE);
        // Room for all bins is taken now, so filling the scratch vector later does not allocate.
        m_levels.reserve(n / 2 + 1);
    }

    virtual ~CAudioFrequencyAnalyzer()
    {
        if (m_plan)
            fftwf_destroy_plan(m_plan);
        fftwf_free(m_in);
        fftwf_free(m_out);
    }

    bool valid() const { return m_plan != nullptr; }

    bool FrequencyStrengthAnalyze(const float *samples, std::vector<int> &strengths)
    {
        std::copy(samples, samples + m_n, m_in);
        fftwf_execute(m_plan);
        strengths.clear();
        // Starting at 0 means that a block with all levels below 0 dB is not shifted. Levels 40,
        // 12 and -10000 become 0, -28 and -10040.
        int peak = 0;
        for (int k = 0; k <= m_n / 2; ++k) {
            const float magnitude = std::sqrt(m_out[k][0] * m_out[k][0] + m_out[k][1] * m_out[k][1]);
            // The logarithm of zero is minus infinity, which no int can hold.
            const int level = magnitude == 0.0f ? -10000 : static_cast<int>(20.0f * std::log10(magnitude));
            peak = std::max(peak, level);
            strengths.push_back(level);
        }
        for (int &s : strengths)
            s -= peak;
        return true;
    }

    std::vector<int> &scratch() { return m_levels; }
    int sampleRate() const { return m_sampleRate; }

private:
    fftwf_plan m_plan = nullptr;
    float *m_in = nullptr;
    fftwf_complex *m_out = nullptr;
    int m_sampleRate;
    int m_n;
    std::vector<int> m_levels;
};

} // namespace voxdsp

using voxdsp::CAudioFrequencyAnalyzer;

extern "C" {

void *CreateAudioFrequencyAnalyzer(int sampleRate, int n)
{
    if (n < 2 || n > (1 << 20))
        return nullptr;
    auto *analyzer = new (std::nothrow) CAudioFrequencyAnalyzer(sampleRate, n);
    if (analyzer && !analyzer->valid()) {
        delete analyzer;
        analyzer = nullptr;
    }
    return analyzer;
}

void DisposeAudioFrequencyAnalyzer(void *handle)
{
    delete static_cast<CAudioFrequencyAnalyzer *>(handle);
}

bool FrequencyStrengthAnalyze(void *handle, const float *samples, std::vector<int> &strengths)
{
    if (!handle || !samples)
        return false;
    return static_cast<CAudioFrequencyAnalyzer *>(handle)->FrequencyStrengthAnalyze(samples, strengths);
}

// On entry count is the capacity of strengths, on return the number written. With n = 1024 there
// are 513 levels: a count of 100 yields the first 100, a count of 1000 yields 513. The peak is
// still taken over all bins.
bool FrequencyStrengthAnalyzeBounded(void *handle, const float *samples, int *strengths, int &count)
{
    if (!handle || !samples || (!strengths && count > 0)) {
        count = 0;
        return false;
    }
    auto *analyzer = static_cast<CAudioFrequencyAnalyzer *>(handle);
    std::vector<int> &levels = analyzer->scratch();
    analyzer->FrequencyStrengthAnalyze(samples, levels);
    const int written = std::clamp(count, 0, static_cast<int>(levels.size()));
    std::copy(levels.begin(), levels.begin() + written, strengths);
    count = written;
    return true;
}

} // extern "C"
