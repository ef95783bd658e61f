/*
 * Plays a camera system from a table in memory. Callers look up devices and streams by id, choose
 * a format and rate, and start a stream, whose thread then passes patterned frames to the callback
 * until it is stopped. The format must be set before the start, because the thread takes its
 * layout once at the beginning. One mutex guards the table and settings, while the two counters
 * are atomic and can be read without it.
 */
#include "FakeCmioBackend.h"

#include <chrono>
#include <cstring>

// Device ids are positions + 100, stream ids positions + 200: never confused with indexes.
namespace {
constexpr uint32_t kDeviceBase = 100;
constexpr uint32_t kStreamBase = 200;
} // namespace

// Created on first use and deliberately not freed, so it stays valid through static destruction at
// exit.
FakeCmioBackend& fakeCmio()
{
    static FakeCmioBackend* instance = new FakeCmioBackend();
    return *instance;
}

// C linkage keeps the name unmangled and default visibility exports it, so it can be looked up in
// the loaded library.
extern "C" __attribute__((visibility("default"))) cmio::Backend* lumi_cmio_backend()
{
    return &fakeCmio();
}

// Destroying a std::thread that is still joinable ends the program, so the stream is stopped
// first.
FakeCmioBackend::~FakeCmioBackend()
{
    stopStream(0, 0);
}

void FakeCmioBackend::setDevices(std::vector<FakeCmioDevice> devices)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_devices = std::move(devices);
}

void FakeCmioBackend::setDeliveryRate(int perSecond)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_deliveryRate = perSecond;
}

void FakeCmioBackend::setPaused(bool paused)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_paused = paused;
    }
    m_wake.notify_all();
}

cmio::FormatDescription FakeCmioBackend::lastFormat()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_format;
}

double FakeCmioBackend::lastRate()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_rate;
}

std::vector<std::string> FakeCmioBackend::videoDeviceUids()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::string> out;
    for (const FakeCmioDevice& d : m_devices) {
        if (d.listedBySystem) {
            out.push_back(d.uid);
        }
    }
    return out;
}

std::vector<uint32_t> FakeCmioBackend::devices()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<uint32_t> out;
    // Ids follow the position in the whole table: if device 0 is not openable and device 1 is, the
    // list is just 101.
    for (size_t i = 0; i < m_devices.size(); ++i) {
        if (m_devices[i].openable) {
            out.push_back(kDeviceBase + static_cast<uint32_t>(i));
        }
    }
    return out;
}

bool FakeCmioBackend::deviceUid(uint32_t device, std::string& uid)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The subtraction is unsigned, so an id below the base wraps to a huge index and fails the
    // bounds check.
    const size_t i = device - kDeviceBase;
    if (i >= m_devices.size() || m_devices[i].uid.empty()) {
        return false;
    }
    uid = m_devices[i].uid;
    return true;
}

std::vector<uint32_t> FakeCmioBackend::inputStreams(uint32_t device)
{
    return {device - kDeviceBase + kStreamBase};
}

std::vector<cmio::FormatDescription> FakeCmioBackend::formats(uint32_t stream)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const size_t i = stream - kStreamBase;
    return i < m_devices.size() ? m_devices[i].formats : std::vector<cmio::FormatDescription>{};
}

bool FakeCmioBackend::setFormat(uint32_t stream, const cmio::FormatDescription& format)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const size_t i = stream - kStreamBase;
    if (i >= m_devices.size()) {
        return false;
    }
    m_format = format;
    // The padding is kept with the format because frameBytes and run need both to agree on the
    // frame size.
    m_padding = m_devices[i].rowPadding;
    return true;
}

bool FakeCmioBackend::setFrameRate(uint32_t, double rate)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_rate = rate;
    return true;
}

std::vector<std::pair<size_t, size_t>> FakeCmioBackend::planeLayout(const cmio::FormatDescription& f, size_t padding)
{
    const auto w = static_cast<size_t>(f.width);
    const auto h = static_cast<size_t>(f.height);
    if (f.pixelFormat == cmio::kPixelYuvs) {
        return {{w * 2 + padding, h}};
    }
    if (f.pixelFormat == cmio::kPixel24RGB) {
        return {{w * 3 + padding, h}};
    }
    // The second plane has half the rows, rounded up, and the same row length, since its two
    // half-width components are interleaved.
    const size_t sample = f.pixelFormat == cmio::kPixelX420 ? 2 : 1;
    return {{w * sample + padding, h}, {w * sample + padding, (h + 1) / 2}};
}

size_t FakeCmioBackend::frameBytes(uint32_t)
{
    std::lock_guard<std::mutex> guard(m_lock);
    size_t total = 0;
    for (const auto& plane : planeLayout(m_format, m_padding)) {
        total += plane.first * plane.second;
    }
    return total;
}

bool FakeCmioBackend::startStream(uint32_t, uint32_t, cmio::FrameCallback onFrame)
{
    // The old thread must be joined before m_stop is cleared and m_thread assigned; assigning over
    // a joinable thread ends the program.
    stopStream(0, 0);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = false;
    }
    ++m_starts;
    m_thread = std::thread([this, onFrame] { run(onFrame); });
    return true;
}

void FakeCmioBackend::stopStream(uint32_t, uint32_t)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        // Joined without the lock, which run needs in order to see m_stop and leave. The frame
        // callback must not call this, as the thread would join itself.
        m_thread.join();
    }
}

// Each frame: every byte of plane p, row r, column c is (counter + p + r + c) & 0xFF; the
// first 8 bytes of the first plane hold the counter itself.
void FakeCmioBackend::run(cmio::FrameCallback onFrame)
{
    std::unique_lock<std::mutex> lock(m_lock);
    const auto layout = planeLayout(m_format, m_padding);
    const bool planar = layout.size() > 1;
    std::vector<std::vector<uint8_t>> planes;
    for (const auto& plane : layout) {
        planes.emplace_back(plane.first * plane.second);
    }
    auto next = std::chrono::steady_clock::now();
    while (!m_stop) {
        m_wake.wait_until(lock, next, [this] { return m_stop; });
        if (m_stop) {
            break;
        }
        // Adding to the planned time rather than to now keeps the pace from drifting. At 30 a
        // second the step is 33333 microseconds.
        next += std::chrono::microseconds(1000000 / std::max(1, m_deliveryRate));
        if (m_paused) {
            continue;
        }
        const uint64_t counter = m_counter.load();
        for (size_t p = 0; p < planes.size(); ++p) {
            for (size_t r = 0; r < layout[p].second; ++r) {
                uint8_t* row = planes[p].data() + r * layout[p].first;
                for (size_t c = 0; c < layout[p].first; ++c) {
                    // The cast keeps the low byte: counter 250, plane 1, row 3, column 4 gives
                    // 258, stored as 2.
                    row[c] = static_cast<uint8_t>(counter + p + r + c);
                }
            }
        }
        std::memcpy(planes[0].data(), &counter, sizeof counter);
        cmio::PixelBuffer frame;
        frame.planar = planar;
        if (planar) {
            for (size_t p = 0; p < planes.size(); ++p) {
                frame.planes.push_back({planes[p].data(), layout[p].first, layout[p].second});
            }
        } else {
            frame.base = planes[0].data();
            frame.dataSize = planes[0].size();
        }
        // Released so that the callback can run while other threads use the back end. The planes
        // are reused for the next frame, so the callback must copy what it wants to keep.
        lock.unlock();
        onFrame(frame);
        lock.lock();
        // Counted after the callback returns, so framesDelivered covers finished deliveries.
        ++m_counter;
    }
}
