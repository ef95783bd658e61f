// Test signals and measurements for the audio effect tests: speech from espeak-ng, noise,
// tones, levels and spectra.
#pragma once

#include <string>
#include <vector>

namespace signalkit {

// A sentence spoken by espeak-ng, resampled by sox to `rate`, as floats (peak about 0.5).
// Made once per rate and test program; empty (with a test failure) when the tools fail.
const std::vector<float> &speech(int rate);

std::vector<float> whiteNoise(size_t n, float rms, unsigned seed = 1);
// Pink (1/f) noise with the low cut of a voice microphone (80 Hz, 12 dB per octave), or with
// lowCutHz 0 none: pink down to a few hertz, as a noise generator makes it.
std::vector<float> pinkNoise(size_t n, int rate, float rms, unsigned seed = 2, double lowCutHz = 80.0);
std::vector<float> sine(size_t n, int rate, double hz, float amplitude, double phase = 0.0);

double rms(const std::vector<float> &v, size_t from = 0, size_t to = static_cast<size_t>(-1));
double db(double ratio);  // 20 log10

// Delay (0 .. maxDelay) that best aligns `out` with `ref`, by cross-correlation over up to
// 96000 samples from `from`.
int bestDelay(const std::vector<float> &ref, const std::vector<float> &out, int maxDelay, size_t from);

// Magnitude spectrum (Hann window) of n samples from `start`; bin k is k * rate / n Hz.
std::vector<double> spectrum(const std::vector<float> &v, size_t start, size_t n);
// Frequency of the strongest bin above `minHz`.
double peakFrequency(const std::vector<float> &v, size_t start, size_t n, int rate, double minHz = 20.0);
// Energy of the spectrum between two frequencies.
double bandEnergy(const std::vector<double> &magnitudes, int rate, size_t n, double fromHz, double toHz);

// Writes a headerless little-endian Float32 file.
void writeFloat32(const std::string &path, const std::vector<float> &v);
// A fresh folder for files of the running test.
std::string scratchDir();

} // namespace signalkit
