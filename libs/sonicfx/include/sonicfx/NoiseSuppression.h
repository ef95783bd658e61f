// Noise suppression of one channel at a time: type 0 the speexdsp preprocessor, type 2 the
// neural suppressor (rnnoise). Both run at 48 kHz on fixed 10 ms frames; other rates are
// resampled (speexdsp's resampler) on the way in and out. Each channel queues its samples
// into frames and out again, so blocks of any size, changing from call to call, come back
// with as many samples as they brought, delayed by a constant latency
// (GetNoiseSuppressLatency). A handle serves one stream of up to two channels.
#pragma once

#include "sonicfx_export.h"

#include <cstdint>

// Channel whose state a call uses. Only 0 and 1 have state; calls for other values leave
// the samples untouched and report false.
enum AUDIO_CHANNEL : int32_t {
    AUDIO_CHANNEL_0 = 0,
    AUDIO_CHANNEL_1 = 1,
};

extern "C" {

// type 0 (speex) or 2 (neural); frameSize: the usual samples per block at sampleRate (1 to
// 1048576; blocks of other sizes are served as well); sampleRate 1000 to 384000 Hz. Null for
// another type or arguments outside these ranges.
SONICFX_EXPORT void *CreateNoiseSuppression(int type, int frameSize, int sampleRate);
SONICFX_EXPORT void DisposeNoiseSuppression(int type, void *handle);
// Speex only (type 0): the suppression level in dB (negative), -30 at creation.
SONICFX_EXPORT bool SetNoiseSuppressVolume(void *handle, int type, int level);
// Kept for callers of the interface. Neither suppressor has such a setting (the speex level
// is SetNoiseSuppressVolume): both refuse with -1, change nothing and log the refusal.
SONICFX_EXPORT int SetNoiseSuppressLevel(void *handle, int type, int level);
SONICFX_EXPORT int SetNoiseSuppressIntensityRatio(void *handle, int type, float ratio);
// The delay from a sample going in to its coming out, in samples at the handle's rate: one
// 10 ms frame of queueing, the resampling filters and the suppressor's own delay. -1 for a
// null handle or a type that is not the handle's.
SONICFX_EXPORT int GetNoiseSuppressLatency(void *handle, int type);
// In place on `count` samples of one channel, any count from call to call: the block comes
// back as long as it went in, GetNoiseSuppressLatency samples late. False for a null handle
// or samples, a negative count, a type that is not the handle's, or a channel other than 0
// and 1.
SONICFX_EXPORT bool NoiseSuppressProcess(void *handle, int type, int16_t *samples, AUDIO_CHANNEL channel, int count);
SONICFX_EXPORT bool NoiseSuppressProcessFloat(void *handle, int type, float *samples, AUDIO_CHANNEL channel, int count);

} // extern "C"
