// The audio block of the effect chain, shared with the voice engine: planar float channels.
#pragma once

#include "sonicfx_export.h"

#include <cstdint>

namespace sonicfx {

struct SONICFX_EXPORT AudioTrack {
    int32_t channels = 0;    // number of channels, and of entries of `data`
    int32_t sampleRate = 0;  // Hz
    int32_t frames = 0;      // samples in each channel buffer
    float **data = nullptr;  // one buffer per channel, nominal range -1.0 .. 1.0

    // A new block with the same format owning a new pointer array and a copy of every
    // channel buffer; release it with freeCopy.
    AudioTrack *copy() const;
    // Frees a block made by copy: its channel buffers, its pointer array and itself.
    static void freeCopy(AudioTrack *track);
};

} // namespace sonicfx
