// lumiscope-vcam-client: reads Lumiscope's virtual camera the way a camera plug-in does.
//
//   lumiscope-vcam-client --list
//   lumiscope-vcam-client [--device <unique id>] [--seconds 5] [--frames N] [--save frame.raw]
//
// Reads for the given seconds, or until N frames came when --frames is given. Prints the
// device's format, then the number of frames and bytes received.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "dalrelay/VcamClient.h"

namespace {
// Together with the user's runtime folder this name gives the default socket path; --socket
// replaces the whole path.
const char* kServiceName = "com.vexa.lumiscope";

void usage()
{
    std::fprintf(stderr,
                 "usage: lumiscope-vcam-client [--socket PATH] [--list] [--device UNIQUE_ID]\n"
                 "                             [--seconds N] [--frames N] [--save FILE]\n");
}
} // namespace

int main(int argc, char** argv)
{
    std::string socketPath = vcam::wire::serviceSocketPath(kServiceName);
    std::string deviceId;
    std::string savePath;
    double seconds = 5.0;
    long wanted = 0;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the value after an option and moves the loop's own index past it, so the value is
        // not parsed as an option in turn. An option that ends the line without its value exits
        // with status 2, as an unknown option does.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--socket") socketPath = next();
        else if (a == "--device") deviceId = next();
        else if (a == "--save") savePath = next();
        else if (a == "--seconds") seconds = std::atof(next().c_str());
        else if (a == "--frames") wanted = std::atol(next().c_str());
        else if (a == "--list") list = true;
        else { usage(); return 2; }
    }

    vcam::VcamClient client;
    if (!client.open(socketPath)) {
        std::fprintf(stderr, "cannot reach the virtual camera service at %s\n", socketPath.c_str());
        return 1;
    }
    if (int code = client.connect(getpid()); code != 0) {
        std::fprintf(stderr, "connect refused: %d\n", code);
        return 1;
    }
    std::vector<vcam::DeviceState> devices;
    if (int code = client.getDeviceStates(devices); code != 0) {
        std::fprintf(stderr, "device list refused: %d\n", code);
        return 1;
    }
    if (list) {
        for (const auto& d : devices) {
            std::printf("%s\t%s\t%dx%d %d/%d\n", d.uniqueId.c_str(), d.name.c_str(), d.width, d.height,
                        d.frameRateNumerator, d.frameRateDenominator);
        }
        client.disconnect();
        return 0;
    }
    // Points into the devices vector, which must therefore stay unchanged until the stream has
    // been stopped.
    const vcam::DeviceState* device = nullptr;
    for (const auto& d : devices) {
        // Without --device the first device listed is taken; with it, only an exact match of the
        // unique id counts.
        if (deviceId.empty() || d.uniqueId == deviceId) {
            device = &d;
            break;
        }
    }
    if (!device) {
        std::fprintf(stderr, "no virtual camera device%s%s\n", deviceId.empty() ? "" : " ", deviceId.c_str());
        return 1;
    }
    std::printf("device %s %dx%d %d/%d\n", device->uniqueId.c_str(), device->width, device->height,
                device->frameRateNumerator, device->frameRateDenominator);
    if (int code = client.startStream(device->guid); code != 0) {
        std::fprintf(stderr, "start refused: %d\n", code);
        return 1;
    }
    // The steady clock keeps the deadline right when the system time is changed during the run.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    size_t frames = 0;
    size_t bytes = 0;
    std::vector<uint8_t> frame;
    // Both limits hold together: --frames 10 with the default time stops at ten frames or after
    // five seconds, whichever comes first. Zero or a negative count means no frame limit.
    while (std::chrono::steady_clock::now() < end && (wanted <= 0 || frames < static_cast<size_t>(wanted))) {
        const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              end - std::chrono::steady_clock::now()).count());
        // The remaining time is cut to whole milliseconds, so 0.4 ms left becomes 0 and is raised
        // to 1. A failed read only leads back to the deadline test, so a silent device ends the
        // loop by time.
        if (!client.readFrame(frame, left > 0 ? left : 1)) {
            continue;
        }
        ++frames;
        // Overwritten by every frame: the closing line prints the size of the latest frame, not a
        // sum.
        bytes = frame.size();
        // Only the first frame is saved, as the raw bytes received and without any header.
        if (!savePath.empty() && frames == 1) {
            std::ofstream(savePath, std::ios::binary).write(reinterpret_cast<const char*>(frame.data()),
                                                            static_cast<std::streamsize>(frame.size()));
        }
    }
    client.stopStream(device->guid);
    client.disconnect();
    std::printf("frames %zu bytes-per-frame %zu\n", frames, bytes);
    // A run that received no frame counts as failed, so scripts can test the exit status.
    return frames > 0 ? 0 : 1;
}
