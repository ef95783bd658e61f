// A camera layer back end in memory, for the camera source element's tests: a table of
// devices (unique id, listed by the system or not, formats), a frame thread per started stream
// that writes a counter into every frame, and a record of the format and rate set. The element
// loads it through LUMI_CMIO_BACKEND; the test reaches the same instance through fakeCmio().
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "cmio/Cmio.h"

struct FakeCmioDevice {
    std::string uid;            // empty: a device without a unique id
    bool listedBySystem = true; // in videoDeviceUids
    bool openable = true;       // in devices
    std::vector<cmio::FormatDescription> formats;
    size_t rowPadding = 0; // bytes added to every row
};

class FakeCmioBackend : public cmio::Backend {
public:
    ~FakeCmioBackend() override;
    void setDevices(std::vector<FakeCmioDevice> devices);
    // Frames per second the stream thread delivers (independent of the format's rate).
    void setDeliveryRate(int perSecond);
    // Holds or releases the frame thread.
    void setPaused(bool paused);
    uint64_t framesDelivered() const { return m_counter.load(); }
    cmio::FormatDescription lastFormat();
    double lastRate();
    int streamStarts() const { return m_starts.load(); }

    std::vector<std::string> videoDeviceUids() override;
    std::vector<uint32_t> devices() override;
    bool deviceUid(uint32_t device, std::string& uid) override;
    std::vector<uint32_t> inputStreams(uint32_t device) override;
    std::vector<cmio::FormatDescription> formats(uint32_t stream) override;
    bool setFormat(uint32_t stream, const cmio::FormatDescription& format) override;
    bool setFrameRate(uint32_t stream, double rate) override;
    size_t frameBytes(uint32_t stream) override;
    bool startStream(uint32_t device, uint32_t stream, cmio::FrameCallback onFrame) override;
    void stopStream(uint32_t device, uint32_t stream) override;

    // Row length and rows of each plane of a format, as this fake lays frames out.
    static std::vector<std::pair<size_t, size_t>> planeLayout(const cmio::FormatDescription& format, size_t padding);

private:
    void run(cmio::FrameCallback onFrame);

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<FakeCmioDevice> m_devices;
    cmio::FormatDescription m_format;
    double m_rate = 0;
    size_t m_padding = 0;
    int m_deliveryRate = 30;
    bool m_paused = false;
    bool m_stop = false;
    std::thread m_thread;
    std::atomic<uint64_t> m_counter{0};
    std::atomic<int> m_starts{0};
};

FakeCmioBackend& fakeCmio();
