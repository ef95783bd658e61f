// Person segmentation of a camera's frames and the removal of their background.
//
//   streaming thread: frame ──► guide copy (about 480 px wide) ──► worker, when it is idle
//                      │                                            │ network on 256x144
//                      │                                            │ mask smoothed in time
//                      │                                            ▼ guided filter coefficients
//                      └── compose at full size with the latest coefficients ◄──┘
//
// The network (MediaPipe's landscape selfie segmentation) runs on its own thread on a scaled
// copy of the frame, as often as it can keep up: every frame when it is fast enough, otherwise
// every second or third, the latest mask being carried forward meanwhile. The mask is smoothed
// over time and its edges refined at full size by a guided filter whose guide is the frame
// itself. A frame with no mask of its size yet (the first) is segmented on the calling thread,
// so no frame leaves unsegmented and the caller never waits on the worker.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumiseg {

class TfliteModel;

// What takes the place of the background.
enum class RemovalMode {
    Transparent = 0, // alpha follows the mask (a later stage lays colour or image behind)
    Blur = 2,        // the background blurred, the picture opaque
};

struct RemovalSettings {
    RemovalMode mode = RemovalMode::Transparent;
    float blurStrength = 0.0F; // 0 to 1
    int threshold = -1;        // 0 to 255: the mask level at which alpha crosses one half; -1 automatic
};

class BackgroundRemover {
public:
    // The model file inside a model folder.
    static const char* modelFileName();
    // Reads the model; null, and the reason in error, when it cannot be run.
    static std::unique_ptr<BackgroundRemover> create(const std::string& modelPath, std::string* error);
    ~BackgroundRemover();
    BackgroundRemover(const BackgroundRemover&) = delete;
    BackgroundRemover& operator=(const BackgroundRemover&) = delete;

    // Removes the background of one RGBA frame in place.
    void process(uint8_t* rgba, int stride, int width, int height, const RemovalSettings& settings);

    // The person mask (0 background to 255 person) of one frame at its full size, computed on
    // the calling thread without smoothing in time.
    std::vector<uint8_t> personMask(const uint8_t* rgba, int stride, int width, int height);

    // Network runs so far (for tests and the log).
    int segmentations() const;

private:
    struct Impl;
    explicit BackgroundRemover(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace lumiseg
