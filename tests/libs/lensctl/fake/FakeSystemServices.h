// In-process fakes of every system service the camera control library uses, for tests:
// a UVC device answering from a table and recording every request, a HID device with
// scripted replies, camera, HID and audio lists with hot-plug events delivered through the
// library's real notifier thread, a volume table and a hot-key grabber driven by the test.
#pragma once

#include "Notifier.h"
#include "SystemServices.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace lensctl::fake {

struct UvcRequestRecord {
    uint8_t request;
    uint8_t unit;
    uint8_t selector;
    uint16_t length;
    std::vector<uint8_t> bytes;  // sent (SET_CUR) or answered (GET_*)
    bool answered;
};

class FakeUvcDevice : public UvcTransport {
public:
    // The answer to GET requests of (request, unit, selector); a SET_CUR stores its bytes as
    // the GET_CUR answer, as a device does.
    void setAnswer(uint8_t request, uint8_t unit, uint8_t selector, std::vector<uint8_t> bytes);
    // This request fails from now on.
    void failRequest(uint8_t request, uint8_t unit, uint8_t selector);
    // false: the device stops answering (every request fails).
    void setAnswering(bool answering);
    // Called for every request before it is answered (may change answers).
    void setObserver(std::function<void(const UvcRequestRecord&)> observer);

    std::vector<UvcRequestRecord> requests() const;
    void clearRequests();

    bool open() override;
    void close() override {}
    bool request(uint8_t request, uint8_t unit, uint8_t selector, uint16_t length, uint8_t* data) override;

private:
    using Key = std::tuple<uint8_t, uint8_t, uint8_t>;
    mutable std::mutex mutex_;
    std::map<Key, std::vector<uint8_t>> answers_;
    std::set<Key> failing_;
    bool answering_ = true;
    std::vector<UvcRequestRecord> requests_;
    std::function<void(const UvcRequestRecord&)> observer_;
};

class FakeHidDevice : public HidTransport {
public:
    // Replies given to reads, in order; a responder (when set) answers each write instead.
    void queueReply(std::vector<uint8_t> reply);
    void setResponder(std::function<std::optional<std::vector<uint8_t>>(const std::vector<uint8_t>& written)> responder);
    void setWritable(bool writable);
    std::vector<std::vector<uint8_t>> writes() const;
    int readCount() const;

    int write(const uint8_t* data, size_t length) override;
    // Without a reply it waits the whole time-out, as a silent device does.
    int read(uint8_t* data, size_t length, int timeoutMs) override;

private:
    mutable std::mutex mutex_;
    std::deque<std::vector<uint8_t>> replies_;
    std::condition_variable replyQueued_;
    std::function<std::optional<std::vector<uint8_t>>(const std::vector<uint8_t>&)> responder_;
    bool writable_ = true;
    std::vector<std::vector<uint8_t>> writes_;
    int reads_ = 0;
};

class FakeVolumeService : public VolumeService {
public:
    struct Device {
        uint32_t id = 0;
        float volume = 0.5f;
        bool mute = false;
        bool hasVolume = true;
        bool hasMute = true;
        int volumeWrites = 0;
        int muteWrites = 0;
    };
    Device output{1};
    Device input{2};

    uint32_t defaultDevice(Scope scope) override;
    bool hasVolume(uint32_t device, Scope scope) override;
    bool volumeSettable(uint32_t device, Scope scope) override;
    bool getVolume(uint32_t device, Scope scope, float* volume) override;
    bool setVolume(uint32_t device, Scope scope, float volume) override;
    bool hasMute(uint32_t device, Scope scope) override;
    bool muteSettable(uint32_t device, Scope scope) override;
    bool setMute(uint32_t device, Scope scope, bool mute) override;

private:
    Device* find(uint32_t device, Scope scope);
    std::mutex mutex_;
};

class FakeHotKeyGrabber : public HotKeyGrabber {
public:
    bool start(Handler handler) override;
    void stop() override;
    bool registerHotKey(uint16_t keyCode, uint32_t carbonModifiers, uint32_t id) override;
    void unregisterHotKey(uint32_t id) override;
    QString keyText(uint16_t, uint32_t) override { return QString(); }

    // The test's key presses and releases; false when no hot key has that combination.
    bool press(uint16_t keyCode, uint32_t carbonModifiers);
    bool release(uint16_t keyCode, uint32_t carbonModifiers);
    // Combinations "another program" holds: registration of them is refused.
    void refuse(uint16_t keyCode, uint32_t carbonModifiers);
    size_t registeredCount() const;

private:
    bool deliver(uint16_t keyCode, uint32_t carbonModifiers, bool pressed);
    mutable std::mutex mutex_;
    Handler handler_;
    std::map<uint32_t, std::pair<uint16_t, uint32_t>> registered_;
    std::set<std::pair<uint16_t, uint32_t>> refused_;
};

class FakeUsbDevice;

class FakeSystemServices : public SystemServices {
public:
    struct Camera {
        QString name;
        uint32_t locationId = 0;
        uint32_t vendorId = 0;
        uint32_t productId = 0;
        QString serial;  // empty: the device has no serial string
        std::shared_ptr<FakeUvcDevice> uvc = std::make_shared<FakeUvcDevice>();
        QString modelId;  // empty: "UVC Camera VendorID_<dec> ProductID_<dec>"
    };

    FakeSystemServices();
    ~FakeSystemServices() override;

    // Attaches a camera (a test-pattern source); notify: also as a hot-plug arrival.
    std::shared_ptr<CaptureDevice> addCamera(const Camera& camera, bool notify = false);
    void removeCamera(const QString& uniqueId, bool notify = true);
    // A raw serial-number string descriptor for a camera's USB device (tests of its bounds).
    void setSerialDescriptor(uint32_t locationId, std::vector<uint8_t> descriptor);
    HidDeviceRecord addHid(const QString& name, uint32_t locationId, uint32_t vendorId, uint32_t productId,
                           std::shared_ptr<FakeHidDevice> device, bool notify = false);
    void removeHid(const QString& path, bool notify = true);
    void addAudioInput(AudioInputRecord record);
    // Waits until the notifier has handed on every queued event.
    void flush();

    FakeVolumeService& volumeState() { return volumes_; }
    // The grabber made last (by the hot-key registry), or nullptr.
    FakeHotKeyGrabber* grabber() const { return grabber_; }
    // Makes the real X11 grabber instead of the fake one.
    void useXcbGrabber(bool xcb) { useXcb_ = xcb; }
    // True once a buffer has reached the playback sink, false after `timeoutMs` without one.
    bool waitForPlayback(int timeoutMs)
    {
        return played_.waitFor([this] { return playedBuffers_.load() > 0; }, timeoutMs);
    }

    std::vector<std::shared_ptr<CaptureDevice>> videoDevices() override;
    std::vector<std::shared_ptr<UsbDevice>> usbDevices() override;
    std::vector<HidDeviceRecord> hidDevices() override;
    std::shared_ptr<HidTransport> openHid(const HidDeviceRecord& record) override;
    std::vector<HotplugEvent> waitForHotplug(int timeoutMs) override;
    void wakeHotplug() override;
    std::vector<AudioInputRecord> audioInputs() override;
    GstElement* createAudioSource(const AudioInputRecord* record) override;
    GstElement* createAudioSink() override;
    VolumeService& volumes() override { return volumes_; }
    std::unique_ptr<HotKeyGrabber> createHotKeyGrabber() override;

private:
    void queue(HotplugEvent event);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<CaptureDevice>> video_;
    std::vector<std::shared_ptr<FakeUsbDevice>> usb_;
    std::vector<std::pair<HidDeviceRecord, std::shared_ptr<FakeHidDevice>>> hid_;
    std::vector<AudioInputRecord> audio_;
    std::deque<HotplugEvent> pending_;
    size_t inFlight_ = 0;
    bool wake_ = false;
    FakeVolumeService volumes_;
    FakeHotKeyGrabber* grabber_ = nullptr;
    bool useXcb_ = false;
    std::atomic<int> playedBuffers_{0}; // buffers that reached the playback sink
    lumi::test::Notifier played_; // woken by each buffer played
};

}  // namespace lensctl::fake
