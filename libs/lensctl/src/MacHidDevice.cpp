/*
 * Exchanges fixed-size reports with a HID device and keeps the shared list of such devices. A
 * device opens its transport on first use and keeps it for later writes and reads; setReport and
 * getReport add logging around the transfer. The manager fills its list once through
 * initHIDManager, then follows hot-plug events, and each change ends in printDeviceList, which
 * calls the registered callbacks with no lock held.
 */
#include "MacHidDevice.h"

#include "LensctlCommon.h"
#include "SharedInstance.h"

#include <algorithm>
#include <cstring>

namespace lensctl {
namespace {

// Text of a report from byte 3, up to its first zero byte or its end.
QByteArray reportText(const uint8_t* report, long length)
{
    // Three bytes or fewer leave no room for text; returning here also keeps length - 3 from going
    // negative and becoming a huge size_t.
    if (length <= 3)
        return QByteArray();
    const char* text = reinterpret_cast<const char*>(report + 3);
    // strnlen bounds the scan for reports without a zero byte: with length 512 it looks at no more
    // than 509 characters.
    return QByteArray(text, int(strnlen(text, size_t(length - 3))));
}

// Reads 0 past the end, so short reports can be logged. The pointer itself is not checked.
int byteAt(const uint8_t* report, long length, int index)
{
    return index < length ? report[index] : 0;
}

}  // namespace

MacHidDevice::MacHidDevice(HidDeviceRecord record)
    : record_(std::move(record))
{
}

std::shared_ptr<HidTransport> MacHidDevice::transport()
{
    // The lock covers the opening too, so two threads cannot open the device twice. If the result
    // is null nothing is kept, and the next call tries again.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!transport_)
        transport_ = services()->openHid(record_);
    return transport_;
}

bool MacHidDevice::setReport(const uint8_t* report, long length)
{
    if (!report || length <= 0)
        return false;
    std::shared_ptr<HidTransport> channel = transport();
    // A missing transport counts as -1 bytes written, which cannot equal the positive length, so
    // it is reported as a failure. A partial write fails as well.
    const int written = channel ? channel->write(report, size_t(length)) : -1;
    const bool ok = written == length;
    // Reports whose third byte is 3 are left out of the log, here and in getReport.
    if (byteAt(report, length, 2) != 3) {
        logLine("WRITE:ioRet:%d, len:%ld, 0:%d 1:%d 2:%d(%s)", ok ? 0 : -1, length,
                byteAt(report, length, 0), byteAt(report, length, 1), byteAt(report, length, 2),
                reportText(report, length).constData());
    }
    return ok;
}

bool MacHidDevice::readReport(uint8_t* buffer, long length)
{
    // Starts as zeros, so a 64-byte reply leaves bytes 64 to 511 at 0, and a timeout or error
    // leaves byte 0 at 0, which makes the result false.
    uint8_t input[kHidReportSize] = {};
    std::vector<uint8_t> report(kHidReadBufferSize, 0);
    std::shared_ptr<HidTransport> channel = transport();
    // This exit leaves the caller's buffer untouched, unlike a timeout, which overwrites it with
    // zeros.
    if (!channel)
        return false;
    const int received = channel->read(report.data(), report.size(), kHidReplyTimeoutMs);
    if (received > 0)
        std::memcpy(input, report.data(), std::min<size_t>(size_t(received), sizeof input));
    // Copies at most 512 bytes; with a longer buffer the rest keeps its old content.
    if (buffer && length > 0)
        std::memcpy(buffer, input, std::min<size_t>(size_t(length), sizeof input));
    return input[0] != 0;
}

// The log line shows the buffer after the read, so the caller should initialize it: without a
// transport the bytes logged are the ones it came with.
bool MacHidDevice::getReport(uint8_t* buffer, long length)
{
    const bool ok = readReport(buffer, length);
    if (buffer && byteAt(buffer, length, 2) != 3) {
        logLine("READ:bRet:%d, len:%ld, 0:%d 1:%d 2:%d(%s)", ok ? 1 : 0, length,
                byteAt(buffer, length, 0), byteAt(buffer, length, 1), byteAt(buffer, length, 2),
                reportText(buffer, std::min<long>(length, kHidReportSize)).constData());
    }
    return ok;
}

// ---------------------------------------------------------------------------------------

std::shared_ptr<MacHidDeviceManager> MacHidDeviceManager::sharedInstance()
{
    return SharedInstance<MacHidDeviceManager>::get(
        [] { return std::shared_ptr<MacHidDeviceManager>(new MacHidDeviceManager); });
}

void MacHidDeviceManager::resetShared()
{
    SharedInstance<MacHidDeviceManager>::swap();
}

void MacHidDeviceManager::initHIDManager()
{
    std::vector<std::shared_ptr<MacHidDevice>> devices;
    // Devices are gathered before locking, so readers of the old list are not held up by the
    // system query.
    for (const HidDeviceRecord& record : services()->hidDevices())
        devices.push_back(std::make_shared<MacHidDevice>(record));
    std::lock_guard<std::mutex> lock(mutex_);
    devices_ = std::move(devices);
    count_ = long(devices_.size());
}

void MacHidDeviceManager::printDeviceList(const QString* removedUniqueId, uint32_t removedLocationId,
                                          const QString& removedName)
{
    ReadyCallback ready;
    RemoveCallback remove;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // count_ is set under the same lock as each change to devices_, so the two agree whenever
        // the lock is free.
        if (long(devices_.size()) != count_)
            return;
        ready = hidDeviceReady_;
        remove = hidDeviceRemove_;
    }
    if (removedUniqueId) {
        logLine("Removed UID = %s", qUtf8Printable(*removedUniqueId));
        // The callback gets an id built from the location, not the unique id that was just logged.
        QByteArray id = hidUniqueId(removedLocationId).toUtf8();
        if (remove)
            remove(id.data());
        // The prefix test is case sensitive and skips the ready callback only; the removal
        // callback has already run.
        if (removedName.startsWith(QLatin1String("Zepho")))
            return;
    }
    if (ready)
        ready();
}

void MacHidDeviceManager::updateHidStatus(const HotplugEvent& event)
{
    if (event.kind == HotplugEvent::HidAdded) {
        {
            // The inner scope ends the lock before printDeviceList, which takes the same
            // non-recursive mutex and would deadlock.
            std::lock_guard<std::mutex> lock(mutex_);
            devices_.push_back(std::make_shared<MacHidDevice>(event.hid));
            count_ = long(devices_.size());
        }
        printDeviceList(nullptr, 0, event.hid.name);
    } else if (event.kind == HotplugEvent::HidRemoved) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            devices_.erase(std::remove_if(devices_.begin(), devices_.end(),
                                          [&](const std::shared_ptr<MacHidDevice>& d) {
                                              // Devices are matched by path, and every entry with
                                              // that path goes. The announcement follows even if
                                              // none matched.
                                              return d->record().path == event.hid.path;
                                          }),
                           devices_.end());
            count_ = long(devices_.size());
        }
        printDeviceList(&event.hid.uniqueId, event.hid.locationId, event.hid.name);
    }
}

std::vector<std::shared_ptr<MacHidDevice>> MacHidDeviceManager::macHidDeviceList() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return devices_;
}

long MacHidDeviceManager::count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

void MacHidDeviceManager::setHidDeviceReady(ReadyCallback callback)
{
    std::lock_guard<std::mutex> lock(mutex_);
    hidDeviceReady_ = callback;
}

void MacHidDeviceManager::setHidDeviceRemove(RemoveCallback callback)
{
    std::lock_guard<std::mutex> lock(mutex_);
    hidDeviceRemove_ = callback;
}

}  // namespace lensctl
