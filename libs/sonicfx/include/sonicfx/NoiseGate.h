// Noise gate over interleaved mono or stereo frames, behind plain functions on handles.
// Result codes: 0 done, 1 null handle, 2 null samples, 3 rate below 1, 4 channels other
// than 1 or 2, 5 negative attack, hold or release time, 10 voice detection not supported.
#pragma once

#include "sonicfx_export.h"

#include <cstdint>

struct NoiseGateFilterSetting {
    int32_t openThreshold = -26;   // dBFS
    int32_t closeThreshold = -32;  // dBFS
    int32_t attackTime = 25;       // ms
    int32_t holdTime = 200;        // ms
    int32_t releaseTime = 150;     // ms
};

extern "C" {

// A gate, switched off, at sampleRate and channels (48000 Hz and 2 channels when either is
// out of range). The first argument is unused (callers pass 0).
SONICFX_EXPORT void *CreateInstance(int type, int sampleRate, int channels);
SONICFX_EXPORT void DisposeInstance(void *handle);
SONICFX_EXPORT int SetAudioInfo(void *handle, int sampleRate, int channels);
SONICFX_EXPORT int SetNoisetGateFilterData(void *handle, NoiseGateFilterSetting setting);
// which 0: the gate on or off; which 1: voice detection (no effect).
SONICFX_EXPORT int UseNoiseGateFilter(void *handle, int which, bool on);
SONICFX_EXPORT int TransferAudioData(void *handle, float *samples, int frames);
SONICFX_EXPORT int TransferAudioDataShort(void *handle, int16_t *samples, int frames);
SONICFX_EXPORT int SetVADMode(void *handle, int mode);

} // extern "C"
