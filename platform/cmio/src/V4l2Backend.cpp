// V4L2 back end of the camera layer. Devices are the capture nodes /dev/videoN in the order of
// N (the device id is N, and each device has one input stream with the same id); the unique id
// is the driver's bus location and card name from VIDIOC_QUERYCAP. Formats, sizes and
// intervals come from the ENUM ioctls (discrete sizes and intervals); frames are read from
// memory-mapped buffers by a polling thread, which is the callback thread.
#include "cmio/Cmio.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace cmio {
namespace {

// Turns V4L2 capture nodes into the camera layer's devices and streams, and picks the back end the
// process uses. Listing calls open a node and close it again at once, while a stream in use keeps
// its descriptor, format and buffers in a StreamState guarded by m_lock. A client calls setFormat
// first, since that opens the node, then setFrameRate if wanted, then startStream. stopStream
// leaves node and format in place, so the stream can start again. Frames pass uncopied from the
// driver's mapped memory to the callback, and the buffer goes back to the driver once the callback
// returns.
int xioctl(int fd, unsigned long request, void* arg)
{
    int r;
    // A signal can interrupt an ioctl before it has done its work; repeating on EINTR keeps that
    // from looking like a device failure or the end of an enumeration.
    do {
        r = ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
}

struct PixelMapping {
    uint32_t v4l2;
    uint32_t pixel;
};
// Both lookups below scan this one table, so a format added here becomes listable and settable
// together. A bi-planar addition also needs its case in pollFrames, or it is delivered as packed.
const PixelMapping kPixels[] = {
    {V4L2_PIX_FMT_YUYV, kPixelYuvs},
    {V4L2_PIX_FMT_NV12, kPixel420v},
    {V4L2_PIX_FMT_RGB24, kPixel24RGB},
    {V4L2_PIX_FMT_P010, kPixelX420},
};

// Returns 0 for a format the layer has no code for, which formats() uses to skip it.
uint32_t toPixel(uint32_t v4l2)
{
    for (const PixelMapping& m : kPixels) {
        if (m.v4l2 == v4l2) {
            return m.pixel;
        }
    }
    return 0;
}

uint32_t toV4l2(uint32_t pixel)
{
    for (const PixelMapping& m : kPixels) {
        if (m.pixel == pixel) {
            return m.v4l2;
        }
    }
    return 0;
}

std::string nodePath(uint32_t n)
{
    return "/dev/video" + std::to_string(n);
}

// Sole owner of a descriptor, with -1 for none. Copying is deleted because two owners would close
// the same number twice, the second time perhaps hitting a file opened since.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd;
};

// Fills cap for the caller as well, so deviceUid can read the names without a second query.
// Streaming support is required because frames are only read through mapped buffers.
bool isCaptureNode(int fd, v4l2_capability& cap)
{
    if (xioctl(fd, VIDIOC_QUERYCAP, &cap) < 0) {
        return false;
    }
    // The capabilities field covers the whole physical device, device_caps just this node. A
    // camera's metadata node can thus show video capture in the first but not in the second, and
    // must not be listed as a camera.
    const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

// One open stream: the node, its format and, while streaming, the mapped buffers and thread.
struct StreamState {
    Fd fd;
    // All zero until setFormat succeeds, then the format as the driver filled it in, with its own
    // bytesperline and sizeimage.
    v4l2_format format{};
    // Address and length of each mapped buffer, at the driver's buffer index. Non-empty also means
    // "streaming": setFormat and startStream refuse to run then.
    std::vector<std::pair<void*, size_t>> maps;
    std::thread thread;
    // Set by endStreaming and read by the polling thread without m_lock, hence atomic.
    std::atomic<bool> stop{false};
};

class V4l2Backend : public Backend {
public:
    ~V4l2Backend() override
    {
        // Threads must be joined before m_streams goes, since destroying a joinable std::thread
        // terminates the process.
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto& entry : m_streams) {
            endStreaming(*entry.second);
        }
    }

    std::vector<std::string> videoDeviceUids() override
    {
        std::vector<std::string> uids;
        for (uint32_t n : devices()) {
            std::string uid;
            if (deviceUid(n, uid)) {
                uids.push_back(uid);
            }
        }
        return uids;
    }

    std::vector<uint32_t> devices() override
    {
        std::vector<uint32_t> nodes;
        DIR* dir = opendir("/dev");
        if (!dir) {
            return nodes;
        }
        while (dirent* entry = readdir(dir)) {
            unsigned n = 0;
            char tail = 0;
            // The %c catches trailing text: "video2" converts one item and passes, "video2x"
            // converts two and "video" none, so both are skipped.
            if (std::sscanf(entry->d_name, "video%u%c", &n, &tail) != 1) {
                continue;
            }
            // Opening can fail, for example for lack of permission; such a node is left out of the
            // list. The descriptor closes at the end of each pass.
            Fd fd(::open(nodePath(n).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
            v4l2_capability cap{};
            if (fd.get() >= 0 && isCaptureNode(fd.get(), cap)) {
                nodes.push_back(n);
            }
        }
        closedir(dir);
        // readdir gives no useful order. Sorting the numbers, not the names, puts video2 before
        // video10.
        std::sort(nodes.begin(), nodes.end());
        return nodes;
    }

    // Opens the node each time, so the answer reflects what is plugged in now. On failure uid is
    // left as it was.
    bool deviceUid(uint32_t device, std::string& uid) override
    {
        Fd fd(::open(nodePath(device).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        v4l2_capability cap{};
        if (fd.get() < 0 || !isCaptureNode(fd.get(), cap)) {
            return false;
        }
        // The driver's text fields are fixed-size arrays; strnlen stops at the array's end even if
        // no terminator is found.
        const std::string bus(reinterpret_cast<const char*>(cap.bus_info), strnlen(reinterpret_cast<const char*>(cap.bus_info), sizeof cap.bus_info));
        const std::string card(reinterpret_cast<const char*>(cap.card), strnlen(reinterpret_cast<const char*>(cap.card), sizeof cap.card));
        if (bus.empty() && card.empty()) {
            return false;
        }
        uid = bus + ":" + card;
        return true;
    }

    std::vector<uint32_t> inputStreams(uint32_t device) override
    {
        std::string uid;
        return deviceUid(device, uid) ? std::vector<uint32_t>{device} : std::vector<uint32_t>{};
    }

    std::vector<FormatDescription> formats(uint32_t stream) override
    {
        std::vector<FormatDescription> out;
        Fd fd(::open(nodePath(stream).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0) {
            return out;
        }
        v4l2_fmtdesc desc{};
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The driver ends each of these enumerations by failing for the first index past the last
        // entry, so a failed ioctl is the normal way out of the loops.
        for (desc.index = 0; xioctl(fd.get(), VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
            const uint32_t pixel = toPixel(desc.pixelformat);
            if (pixel == 0) {
                continue;
            }
            v4l2_frmsizeenum size{};
            size.pixel_format = desc.pixelformat;
            for (size.index = 0; xioctl(fd.get(), VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
                // Stepwise and continuous sizes are described by a single entry holding a range,
                // so there is no list to walk on through.
                if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) {
                    break;
                }
                FormatDescription format;
                format.pixelFormat = pixel;
                format.width = static_cast<int>(size.discrete.width);
                format.height = static_cast<int>(size.discrete.height);
                v4l2_frmivalenum interval{};
                interval.pixel_format = desc.pixelformat;
                interval.width = size.discrete.width;
                interval.height = size.discrete.height;
                for (interval.index = 0; xioctl(fd.get(), VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0;
                     ++interval.index) {
                    // V4L2 gives the time between frames, so the rate is its inverse: 1/30 s gives
                    // 30, 1001/30000 s gives about 29.97. A zero numerator would divide by zero.
                    // With no discrete interval the size is still listed, with empty frameRates.
                    if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE && interval.discrete.numerator > 0) {
                        format.frameRates.push_back(static_cast<double>(interval.discrete.denominator)
                                                    / interval.discrete.numerator);
                    }
                }
                out.push_back(std::move(format));
            }
        }
        return out;
    }

    bool setFormat(uint32_t stream, const FormatDescription& format) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        StreamState& state = streamState(stream);
        if (state.fd.get() < 0) {
            // The descriptor stays open from here on, as setFrameRate and startStream work on it
            // and fail without it.
            state.fd.reset(::open(nodePath(stream).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        }
        // Buffers are laid out for the current format, and pollFrames works from a copy of it, so
        // it must not change while they are mapped.
        if (state.fd.get() < 0 || !state.maps.empty()) {
            return false;
        }
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        f.fmt.pix.pixelformat = toV4l2(format.pixelFormat);
        f.fmt.pix.width = static_cast<uint32_t>(format.width);
        f.fmt.pix.height = static_cast<uint32_t>(format.height);
        f.fmt.pix.field = V4L2_FIELD_NONE;
        // The driver may succeed yet substitute the nearest format or size it supports and write
        // that into f. Asking for 1000x700 and getting 960x720 therefore counts as failure, and
        // state.format keeps its earlier value.
        if (xioctl(state.fd.get(), VIDIOC_S_FMT, &f) < 0 || f.fmt.pix.pixelformat != toV4l2(format.pixelFormat)
            || f.fmt.pix.width != static_cast<uint32_t>(format.width)
            || f.fmt.pix.height != static_cast<uint32_t>(format.height)) {
            return false;
        }
        state.format = f;
        return true;
    }

    bool setFrameRate(uint32_t stream, double rate) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        StreamState& state = streamState(stream);
        if (state.fd.get() < 0 || rate <= 0) {
            return false;
        }
        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Interval as a fraction of seconds; 1001-based rates keep their exact value.
        parm.parm.capture.timeperframe.numerator = 1000;
        // Adding 0.5 rounds to the nearest whole number where the cast alone would cut off: 30
        // gives 1000/30000, 7.5 gives 1000/7500, and 29.97 gives 1000/29970 even if the product
        // lands just below 29970.
        parm.parm.capture.timeperframe.denominator = static_cast<uint32_t>(rate * 1000.0 + 0.5);
        return xioctl(state.fd.get(), VIDIOC_S_PARM, &parm) == 0;
    }

    size_t frameBytes(uint32_t stream) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The size the driver reported in setFormat, row padding included; 0 before a format was
        // set.
        return streamState(stream).format.fmt.pix.sizeimage;
    }

    bool startStream(uint32_t device, uint32_t stream, FrameCallback onFrame) override
    {
        (void)device;
        std::lock_guard<std::mutex> guard(m_lock);
        StreamState& state = streamState(stream);
        if (state.fd.get() < 0 || !state.maps.empty()) {
            return false;
        }
        const int fd = state.fd.get();
        v4l2_requestbuffers request{};
        // Four is a request; the driver writes back the count it granted, and the loop below goes
        // by that.
        request.count = 4;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd, VIDIOC_REQBUFS, &request) < 0 || request.count == 0) {
            return false;
        }
        for (uint32_t i = 0; i < request.count; ++i) {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = i;
            if (xioctl(fd, VIDIOC_QUERYBUF, &buffer) < 0) {
                endStreaming(state);
                return false;
            }
            // The offset is a token from VIDIOC_QUERYBUF that tells the driver which buffer to
            // map, not a position in a file.
            void* address = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, buffer.m.offset);
            if (address == MAP_FAILED) {
                endStreaming(state);
                return false;
            }
            // Recorded before queueing, so that endStreaming also unmaps this buffer when
            // VIDIOC_QBUF fails.
            state.maps.emplace_back(address, buffer.length);
            if (xioctl(fd, VIDIOC_QBUF, &buffer) < 0) {
                endStreaming(state);
                return false;
            }
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd, VIDIOC_STREAMON, &type) < 0) {
            endStreaming(state);
            return false;
        }
        // A previous endStreaming left this true; the new thread would leave its loop at once if
        // it were not cleared first.
        state.stop = false;
        // The callback is copied into the thread, but state is captured by reference. That holds
        // because the map owns it through a pointer, entries are not erased, and endStreaming
        // joins the thread.
        state.thread = std::thread([&state, onFrame] { pollFrames(state, onFrame); });
        return true;
    }

    // Holds m_lock while waiting for the thread. The frame callback must therefore not call this
    // or another method that takes the lock, or the two wait for each other. Stopping a stream
    // that is not running does no harm.
    void stopStream(uint32_t device, uint32_t stream) override
    {
        (void)device;
        std::lock_guard<std::mutex> guard(m_lock);
        endStreaming(streamState(stream));
    }

private:
    // Creates an empty state on first use, so an unknown id gives a closed descriptor and not an
    // error. Call it with m_lock held.
    StreamState& streamState(uint32_t stream)
    {
        std::unique_ptr<StreamState>& state = m_streams[stream];
        if (!state) {
            state = std::make_unique<StreamState>();
        }
        return *state;
    }

    // Undoes startStream from whatever point it reached, so it also serves its failure paths. The
    // order matters: the thread must be gone before the memory it reads is unmapped, and the
    // mappings gone before the driver is asked to free the buffers.
    static void endStreaming(StreamState& state)
    {
        state.stop = true;
        if (state.thread.joinable()) {
            state.thread.join();
        }
        if (state.fd.get() >= 0) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            xioctl(state.fd.get(), VIDIOC_STREAMOFF, &type);
        }
        for (auto& map : state.maps) {
            munmap(map.first, map.second);
        }
        state.maps.clear();
        if (state.fd.get() >= 0) {
            // The count stays 0, which asks the driver to free the stream's buffers; a later
            // setFormat may be refused while they exist.
            v4l2_requestbuffers request{};
            request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            request.memory = V4L2_MEMORY_MMAP;
            xioctl(state.fd.get(), VIDIOC_REQBUFS, &request);
        }
    }

    static void pollFrames(StreamState& state, const FrameCallback& onFrame)
    {
        const int fd = state.fd.get();
        const v4l2_pix_format pix = state.format.fmt.pix;
        while (!state.stop) {
            pollfd p{fd, POLLIN, 0};
            // The 100 ms limit is what lets the loop see stop when the camera delivers nothing, so
            // stopping waits about that long plus any callback in progress.
            if (poll(&p, 1, 100) <= 0) {
                continue;
            }
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            // The node is opened non-blocking, so with no frame ready this fails instead of
            // hanging the thread.
            if (xioctl(fd, VIDIOC_DQBUF, &buffer) < 0) {
                continue;
            }
            if (buffer.index < state.maps.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR)) {
                const auto* data = static_cast<const uint8_t*>(state.maps[buffer.index].first);
                // Bounded by the mapping, so the size passed on never reaches past the mapped
                // memory.
                const size_t used = std::min<size_t>(buffer.bytesused, state.maps[buffer.index].second);
                PixelBuffer frame;
                if (pix.pixelformat == V4L2_PIX_FMT_NV12 || pix.pixelformat == V4L2_PIX_FMT_P010) {
                    // Both planes in one buffer: luma rows, then half as many chroma rows.
                    const size_t lumaBytes = size_t(pix.bytesperline) * pix.height;
                    // Rounded up for odd heights: 5 luma rows need 3 chroma rows.
                    const size_t chromaRows = (pix.height + 1) / 2;
                    // A short frame is dropped, as the second plane would run past the data. For
                    // 640x480 NV12 with 640 bytes a row: 307200 luma plus 640 x 240 = 153600
                    // chroma, so 460800 bytes are needed.
                    if (used >= lumaBytes + size_t(pix.bytesperline) * chromaRows) {
                        frame.planar = true;
                        frame.planes.push_back({data, pix.bytesperline, pix.height});
                        frame.planes.push_back({data + lumaBytes, pix.bytesperline, chromaRows});
                        onFrame(frame);
                    }
                } else {
                    // Packed frames go out without a length check or a row size; the callback has
                    // to compare dataSize with what it expects.
                    frame.base = data;
                    frame.dataSize = used;
                    onFrame(frame);
                }
            }
            // Damaged and short frames are handed back too, otherwise the driver would run out of
            // buffers. It must follow the callback, since the driver may overwrite the memory from
            // here on.
            xioctl(fd, VIDIOC_QBUF, &buffer);
        }
    }

    std::mutex m_lock;
    std::map<uint32_t, std::unique_ptr<StreamState>> m_streams;
};

// A library that does not load, lacks the symbol or returns null leads to the message and to V4L2.
// An unset variable goes to V4L2 silently.
Backend* loadBackend()
{
    const char* path = std::getenv("LUMI_CMIO_BACKEND");
    if (path && *path) {
        // RTLD_NOW makes unresolved symbols fail here and not in the middle of a later call. The
        // handle is not closed, because the code of the chosen back end lives in that library.
        if (void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
            using Factory = Backend* (*)();
            if (auto factory = reinterpret_cast<Factory>(dlsym(handle, "lumi_cmio_backend"))) {
                if (Backend* chosen = factory()) {
                    return chosen;
                }
            }
        }
        std::fprintf(stderr, "cmio: the back end %s cannot be used; V4L2 instead\n", path);
    }
    return new V4l2Backend();
}

} // namespace

// The language guarantees that the static is initialised once even if several threads call first;
// the environment variable is read only then.
Backend& backend()
{
    // Made once and kept for the life of the process: streams may run until exit.
    static Backend* chosen = loadBackend();
    return *chosen;
}

} // namespace cmio
