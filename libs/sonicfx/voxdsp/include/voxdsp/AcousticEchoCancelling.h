// Acoustic echo canceller over speexdsp (echo canceller plus a preprocessor suppressing the
// residual echo), at 48 kHz internally, one state per channel 0 and 1. Plain functions on a
// handle; `type` selects the implementation and only 0 (speex) exists.
//
// Frames are sized from the block: a handle made for blocks of F microphone samples at rate M
// works on frames of F's length at 48 kHz, and reads F x S / M speaker samples (the same
// duration) at the speaker rate S.
#pragma once

#include "voxdsp_export.h"

#include <sonicfx/NoiseSuppression.h>  // AUDIO_CHANNEL

#include <cstdint>

extern "C" {

// Null for a type other than 0, or a frame size or rate below 1.
VOXDSP_EXPORT void *CreateAcousticEchoCancelling(int type, int frameSize, int micRate, int speakerRate);
VOXDSP_EXPORT void DisposeAcousticEchoCancelling(int type, void *handle);
// Cancels the echo of `speaker` in the F samples of `microphone`, in place. False for a null
// handle, a type other than 0 or a channel other than 0 and 1 (the block is then untouched).
// A null speaker block reuses the previous one.
VOXDSP_EXPORT bool AcousticEchoCancellingProcessFloat(void *handle, int type, float *microphone, float *speaker,
                                                      AUDIO_CHANNEL channel);
VOXDSP_EXPORT bool AcousticEchoCancellingProcess(void *handle, int type, short *microphone, short *speaker,
                                                 AUDIO_CHANNEL channel);
VOXDSP_EXPORT bool UpdateSpeakerSampleRate(void *handle, int type, int rate);

} // extern "C"
