// Band strengths of a block: a real FFT of N points (FFTW), each bin's level in whole dB
// relative to the strongest bin (or to 0 dB when every bin is below it); an exactly silent
// bin reads -10000. N / 2 + 1 values per analysis.
#pragma once

#include "voxdsp_export.h"

#include <vector>

extern "C" {

// Null for N below 2 or above 1048576.
VOXDSP_EXPORT void *CreateAudioFrequencyAnalyzer(int sampleRate, int n);
VOXDSP_EXPORT void DisposeAudioFrequencyAnalyzer(void *handle);
// Analyses N samples into `strengths` (N / 2 + 1 values). False for a null handle or samples.
VOXDSP_EXPORT bool FrequencyStrengthAnalyze(void *handle, const float *samples, std::vector<int> &strengths);
// The same into caller memory: `count` holds the room of `strengths` on the way in and the
// number of values written on the way out (never more than the room).
VOXDSP_EXPORT bool FrequencyStrengthAnalyzeBounded(void *handle, const float *samples, int *strengths, int &count);

} // extern "C"
