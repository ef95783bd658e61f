// Compressor (per channel state, fixed frame size) and limiter (interleaved frames, one gain
// per frame) behind plain functions on handles. Results: 1 done, 0 refused or null.
#pragma once

#include "NoiseSuppression.h"  // AUDIO_CHANNEL
#include "sonicfx_export.h"

#include <cstdint>

extern "C" {

// Defaults: ratio 10, threshold -18 dB, attack 6 ms, release 60 ms, output gain 0 dB.
// Null for a rate below 1 or a frame size below 0.
SONICFX_EXPORT void *CreateAudioCompressor(int sampleRate, int frameSize);
SONICFX_EXPORT void DisposeAudioCompressor(void *handle);
// ratio must be 1 or more (1: no compression); outputGain in dB.
SONICFX_EXPORT int SetAudioCompressorSetting(void *handle, int ratio, float threshold, int attackTime,
                                             int releaseTime, float outputGain);
// Compresses exactly the frame size of samples with the channel's envelope (channel 0 or 1).
SONICFX_EXPORT int AudioCompressorAudioProcessFloat(void *handle, float *samples, AUDIO_CHANNEL channel);
SONICFX_EXPORT int UpdateAudioCompressorFrameSize(void *handle, int frameSize);

// A limiter with every setting zero: it outputs silence until SetLimiterSetting succeeds.
// Null for a rate below 1, channels below 1 or a frame size below 0.
SONICFX_EXPORT void *CreateLimiter(int sampleRate, int channels, int frameSize);
SONICFX_EXPORT void DisposeLimtier(void *handle);
// threshold -60 .. 0 dB, release 1 .. 1000 ms; anything else is refused (0).
SONICFX_EXPORT int SetLimiterSetting(void *handle, int threshold, int releaseTime);
SONICFX_EXPORT int LimiterAudioProcessFloat(void *handle, float *samples, int frames);
SONICFX_EXPORT int LimiterAudioProcess(void *handle, int16_t *samples, int frames);

} // extern "C"
