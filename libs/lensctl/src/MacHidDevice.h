// A camera's HID interface (512-byte command and reply reports) and the process-wide list
// of HID devices with its arrival and removal announcements.
#pragma once

#include "SystemServices.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace lensctl {

constexpr int kHidReportSize = 512;
constexpr int kHidReadBufferSize = 4096;
constexpr int kHidReplyTimeoutMs = 80;

class MacHidDevice {
public:
    explicit MacHidDevice(HidDeviceRecord record);

    // Writes the bytes as an output report; true when the whole report went out.
    bool setReport(const uint8_t* report, long length);
    // Waits up to 80 ms for one input report and copies `length` bytes (at most 512) of it;
    // true when its first byte is not 0. Each read has buffers of its own.
    bool readReport(uint8_t* buffer, long length);
    bool getReport(uint8_t* buffer, long length);

    QString deviceName() const { return record_.name; }
    QString deviceUniqueID() const { return record_.uniqueId; }
    uint32_t vendorId() const { return record_.vendorId; }
    uint32_t productId() const { return record_.productId; }
    uint32_t locationId() const { return record_.locationId; }
    const HidDeviceRecord& record() const { return record_; }

private:
    std::shared_ptr<HidTransport> transport();

    HidDeviceRecord record_;
    std::mutex mutex_;
    std::shared_ptr<HidTransport> transport_;
};

class MacHidDeviceManager {
public:
    using ReadyCallback = void (*)();
    using RemoveCallback = void (*)(char* uniqueId);

    static std::shared_ptr<MacHidDeviceManager> sharedInstance();
    static void resetShared();

    // Lists the system's HID devices into macHidDeviceList.
    void initHIDManager();
    // The announcement that the list changed: removal callback with the removed device's id
    // (unless none), then, unless a Zepho device went away, the ready callback.
    void printDeviceList(const QString* removedUniqueId, uint32_t removedLocationId,
                         const QString& removedName);
    // A hot-plug notification for a HID device.
    void updateHidStatus(const HotplugEvent& event);

    std::vector<std::shared_ptr<MacHidDevice>> macHidDeviceList() const;
    long count() const;
    void setHidDeviceReady(ReadyCallback callback);
    void setHidDeviceRemove(RemoveCallback callback);

private:
    MacHidDeviceManager() = default;

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<MacHidDevice>> devices_;
    long count_ = 0;
    ReadyCallback hidDeviceReady_ = nullptr;
    RemoveCallback hidDeviceRemove_ = nullptr;
};

}  // namespace lensctl
