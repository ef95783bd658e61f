// Animated PNG reader: splits an APNG (or a plain PNG) into its frames with a chunk reader of
// our own (acTL, fcTL, fdAT), decodes each frame through libpng and composes the frames on the
// canvas by the APNG dispose and blend rules. Every frame comes out as the whole composed
// canvas, 8-bit RGBA. Input from effect packs is untrusted: sizes, counts and frame regions
// are checked against the canvas and bounds before anything is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace glowfilter {

struct ApngLimits {
    uint32_t maxFrames = 1024;
    uint32_t maxSide = 4096;
    // Composed frames are kept whole: frames x width x height x 4 must stay below this.
    uint64_t maxBytes = 256ull << 20;
};

struct ApngFrame {
    // Region of the canvas that this frame changed (from its frame control); the pixels below
    // are always the whole canvas.
    uint32_t x = 0, y = 0, width = 0, height = 0;
    double delay = 0.1; // seconds
    uint8_t dispose = 0; // 0 none, 1 background, 2 previous
    uint8_t blend = 0;   // 0 source, 1 over
    std::vector<uint8_t> rgba; // canvas width x height x 4
};

struct ApngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    bool animated = false;
    uint32_t plays = 0;
    std::vector<ApngFrame> frames;
};

// Reads a PNG or APNG held in memory. False (and the reason in *error) for anything that is not
// a well-formed image within the limits; out is then left empty.
bool readApng(const uint8_t* data, size_t size, ApngImage& out, std::string* error = nullptr,
              const ApngLimits& limits = ApngLimits());

} // namespace glowfilter
