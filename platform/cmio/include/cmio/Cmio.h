// The camera layer of this platform, in the shape the camera source element was designed for:
// a system list of video devices in their order with unique ids, a second list of devices that
// it finds again by unique id, each device's input streams with their formats (pixel format,
// size, frame rates), setting a stream's format and rate, and a stream that calls back with
// every frame on a thread of its own. The back end is V4L2, unless LUMI_CMIO_BACKEND names a
// shared library exporting `lumi_cmio_backend` (the tests' fake back end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cmio {

// Pixel formats as four-character codes (RGB is the plain number 24).
constexpr uint32_t fourcc(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint8_t(d);
}
constexpr uint32_t kPixelYuvs = fourcc('y', 'u', 'v', 's'); // packed 4:2:2, Y0 Cb Y1 Cr
constexpr uint32_t kPixel420v = fourcc('4', '2', '0', 'v'); // bi-planar 4:2:0, 8 bit
constexpr uint32_t kPixel24RGB = 24;                         // packed RGB, 3 bytes a pixel
constexpr uint32_t kPixelX420 = fourcc('x', '4', '2', '0'); // bi-planar 4:2:0, 10 bit in 16

struct FormatDescription {
    uint32_t pixelFormat = 0;
    int width = 0;
    int height = 0;
    std::vector<double> frameRates; // frames per second
};

// One frame as the stream delivers it; valid only during the callback.
struct PixelBuffer {
    struct Plane {
        const uint8_t* data = nullptr;
        size_t bytesPerRow = 0;
        size_t height = 0;
    };
    bool planar = false;
    std::vector<Plane> planes; // planar frames
    const uint8_t* base = nullptr; // packed frames
    size_t dataSize = 0;
};

using FrameCallback = std::function<void(const PixelBuffer&)>;

class Backend {
public:
    virtual ~Backend() = default;
    // The system's video devices in their order, by unique id.
    virtual std::vector<std::string> videoDeviceUids() = 0;
    // Every device the layer can open; `deviceUid` fails for a device without an id.
    virtual std::vector<uint32_t> devices() = 0;
    virtual bool deviceUid(uint32_t device, std::string& uid) = 0;
    virtual std::vector<uint32_t> inputStreams(uint32_t device) = 0;
    virtual std::vector<FormatDescription> formats(uint32_t stream) = 0;
    virtual bool setFormat(uint32_t stream, const FormatDescription& format) = 0;
    virtual bool setFrameRate(uint32_t stream, double rate) = 0;
    // The bytes one frame of the stream's current format takes (every plane, every row).
    virtual size_t frameBytes(uint32_t stream) = 0;
    virtual bool startStream(uint32_t device, uint32_t stream, FrameCallback onFrame) = 0;
    // Returns once no callback runs any more.
    virtual void stopStream(uint32_t device, uint32_t stream) = 0;
};

// The process's back end, chosen once.
Backend& backend();

} // namespace cmio
