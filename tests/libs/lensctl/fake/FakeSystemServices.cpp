/*
 * Plays the computer's devices for the camera control library: cameras with their USB and UVC
 * side, HID interfaces, volumes, hot keys, audio elements and hot-plug events. A test sets up
 * answers and devices from its own thread while the library asks from others, so the fakes guard
 * their state with a mutex and copy callbacks out before calling them where these may call back.
 * Adding or removing a device changes the lists first and then queues an event. The notifier
 * thread fetches events in batches through waitForHotplug, and its coming back for the next batch
 * is what lets flush return in the test.
 */
#include "FakeSystemServices.h"

#include "CaptureSession.h"
#include "LensctlCommon.h"

#include <gst/gst.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace lensctl::fake {

// --- UVC ---------------------------------------------------------------------------------

void FakeUvcDevice::setAnswer(uint8_t request, uint8_t unit, uint8_t selector, std::vector<uint8_t> bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[{request, unit, selector}] = std::move(bytes);
    // A new answer also lifts a failure set for the same request, so the later of setAnswer and
    // failRequest wins.
    failing_.erase({request, unit, selector});
}

// The stored answer is kept but hidden, and clearRequests does not bring it back; only setAnswer
// for the same request, unit and selector does.
void FakeUvcDevice::failRequest(uint8_t request, uint8_t unit, uint8_t selector)
{
    std::lock_guard<std::mutex> lock(mutex_);
    failing_.insert({request, unit, selector});
}

// With false, all requests fail whatever answers are stored, but they are still recorded.
void FakeUvcDevice::setAnswering(bool answering)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answering_ = answering;
}

void FakeUvcDevice::setObserver(std::function<void(const UvcRequestRecord&)> observer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = std::move(observer);
}

std::vector<UvcRequestRecord> FakeUvcDevice::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void FakeUvcDevice::clearRequests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

bool FakeUvcDevice::open()
{
    return true;
}

// Records every request, answered or not. A SET_CUR (0x01) succeeds unless a failure is set; any
// other request also needs a stored answer, and without one it leaves data untouched and returns
// false.
bool FakeUvcDevice::request(uint8_t request, uint8_t unit, uint8_t selector, uint16_t length, uint8_t* data)
{
    // The observer is copied and called without the lock, so it may block or call back into this
    // object. It runs before the answer is looked up, so an answer it sets already counts for this
    // request. It sees answered as false, and bytes only for a SET_CUR.
    std::function<void(const UvcRequestRecord&)> observer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        observer = observer_;
    }
    UvcRequestRecord record{request, unit, selector, length, {}, false};
    if (request == 0x01)
        record.bytes.assign(data, data + length);
    if (observer)
        observer(record);
    std::lock_guard<std::mutex> lock(mutex_);
    const Key key{request, unit, selector};
    const bool fails = !answering_ || failing_.count(key);
    if (!fails) {
        if (request == 0x01) {
            // A value written is what the next GET_CUR (0x81) returns: after writing 05 00 to a
            // selector, reading two bytes from it gives 05 00.
            answers_[{0x81, unit, selector}] = record.bytes;
            record.answered = true;
        } else {
            auto it = answers_.find(key);
            if (it != answers_.end()) {
                // A short answer is filled up with zeros and a long one is cut: a stored 07 read
                // with length 4 gives 07 00 00 00.
                std::memset(data, 0, length);
                std::memcpy(data, it->second.data(), std::min<size_t>(length, it->second.size()));
                record.bytes.assign(data, data + length);
                record.answered = true;
            }
        }
    }
    requests_.push_back(record);
    return record.answered;
}

// --- HID ---------------------------------------------------------------------------------

void FakeHidDevice::queueReply(std::vector<uint8_t> reply)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        replies_.push_back(std::move(reply));
    }
    replyQueued_.notify_all();
}

void FakeHidDevice::setResponder(
    std::function<std::optional<std::vector<uint8_t>>(const std::vector<uint8_t>&)> responder)
{
    std::lock_guard<std::mutex> lock(mutex_);
    responder_ = std::move(responder);
}

void FakeHidDevice::setWritable(bool writable)
{
    std::lock_guard<std::mutex> lock(mutex_);
    writable_ = writable;
}

std::vector<std::vector<uint8_t>> FakeHidDevice::writes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}

int FakeHidDevice::readCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
}

// A refused write returns -1 and is not recorded. The responder runs with the mutex held, so it
// must not call back into this device.
int FakeHidDevice::write(const uint8_t* data, size_t length)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!writable_)
        return -1;
    writes_.emplace_back(data, data + length);
    if (responder_) {
        // A responder that returns no value plays a device that stays silent, and the next read
        // then runs into its time-out.
        if (std::optional<std::vector<uint8_t>> reply = responder_(writes_.back()))
            replies_.push_back(std::move(*reply));
        replyQueued_.notify_all();
    }
    return int(length);
}

int FakeHidDevice::read(uint8_t* data, size_t length, int timeoutMs)
{
    // As a device's read: the next reply, or nothing once the time-out has passed without one.
    std::unique_lock<std::mutex> lock(mutex_);
    // Counted before the wait, so reads that time out are included.
    ++reads_;
    // The wait releases the mutex, so queueReply and write can deliver meanwhile. A negative
    // time-out is taken as 0 and so never waits without limit.
    if (!replyQueued_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                               [this] { return !replies_.empty(); })) {
        return 0;
    }
    const std::vector<uint8_t> reply = std::move(replies_.front());
    replies_.pop_front();
    // The whole reply is already off the queue, so what does not fit is lost: a 512-byte reply
    // read into 64 bytes returns 64, and the next read starts with the next reply.
    const size_t n = std::min(length, reply.size());
    std::memcpy(data, reply.data(), n);
    return int(n);
}

// --- Volumes -----------------------------------------------------------------------------

FakeVolumeService::Device* FakeVolumeService::find(uint32_t device, Scope scope)
{
    // The caller must hold the mutex. Device id 0 means no device and matches nothing, even when
    // the stored id is 0 as well.
    Device& d = scope == Output ? output : input;
    return (device != 0 && d.id == device) ? &d : nullptr;
}

uint32_t FakeVolumeService::defaultDevice(Scope scope)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return scope == Output ? output.id : input.id;
}

bool FakeVolumeService::hasVolume(uint32_t device, Scope scope)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Device* d = find(device, scope);
    return d && d->hasVolume;
}

bool FakeVolumeService::volumeSettable(uint32_t device, Scope scope)
{
    // No lock here: hasVolume takes the mutex itself, and taking it twice would deadlock. The same
    // goes for muteSettable.
    return hasVolume(device, scope);
}

bool FakeVolumeService::getVolume(uint32_t device, Scope scope, float* volume)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Device* d = find(device, scope);
    if (!d || !d->hasVolume)
        return false;
    *volume = d->volume;
    return true;
}

bool FakeVolumeService::setVolume(uint32_t device, Scope scope, float volume)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Device* d = find(device, scope);
    if (!d || !d->hasVolume)
        return false;
    d->volume = volume;
    // Counts each write, even one that leaves the value as it was, so a test can tell a repeated
    // write from none.
    ++d->volumeWrites;
    return true;
}

bool FakeVolumeService::hasMute(uint32_t device, Scope scope)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Device* d = find(device, scope);
    return d && d->hasMute;
}

bool FakeVolumeService::muteSettable(uint32_t device, Scope scope)
{
    return hasMute(device, scope);
}

bool FakeVolumeService::setMute(uint32_t device, Scope scope, bool mute)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Device* d = find(device, scope);
    if (!d || !d->hasMute)
        return false;
    d->mute = mute;
    ++d->muteWrites;
    return true;
}

// --- Hot keys ----------------------------------------------------------------------------

bool FakeHotKeyGrabber::start(Handler handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
    return true;
}

void FakeHotKeyGrabber::stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The handler stays, but with no registered key left deliver finds no id and returns false.
    registered_.clear();
}

bool FakeHotKeyGrabber::registerHotKey(uint16_t keyCode, uint32_t carbonModifiers, uint32_t id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Refusals are looked up only here, so refuse does not affect a combination that is already
    // registered.
    if (refused_.count({keyCode, carbonModifiers}))
        return false;
    registered_[id] = {keyCode, carbonModifiers};
    return true;
}

void FakeHotKeyGrabber::unregisterHotKey(uint32_t id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    registered_.erase(id);
}

void FakeHotKeyGrabber::refuse(uint16_t keyCode, uint32_t carbonModifiers)
{
    std::lock_guard<std::mutex> lock(mutex_);
    refused_.insert({keyCode, carbonModifiers});
}

size_t FakeHotKeyGrabber::registeredCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return registered_.size();
}

bool FakeHotKeyGrabber::deliver(uint16_t keyCode, uint32_t carbonModifiers, bool pressed)
{
    // The handler is copied and called after the lock is released, so it may register or
    // unregister keys. It runs in the thread of the caller.
    Handler handler;
    uint32_t id = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [grabId, combination] : registered_)
            if (combination == std::make_pair(keyCode, carbonModifiers))
                id = grabId;
        handler = handler_;
    }
    // Id 0 stands for not found, so keys must be registered under other ids to be delivered. True
    // means the handler was called.
    if (!id || !handler)
        return false;
    handler(id, pressed, 0, 0.0);
    return true;
}

bool FakeHotKeyGrabber::press(uint16_t keyCode, uint32_t carbonModifiers)
{
    return deliver(keyCode, carbonModifiers, true);
}

bool FakeHotKeyGrabber::release(uint16_t keyCode, uint32_t carbonModifiers)
{
    return deliver(keyCode, carbonModifiers, false);
}

// --- Devices -----------------------------------------------------------------------------

class FakeUsbDevice : public UsbDevice {
public:
    FakeUsbDevice(const FakeSystemServices::Camera& camera)
        : camera_(camera)
    {
        // Builds the USB string descriptor: total length, type 3, then the characters as UTF-16
        // with the low byte first. The nine characters of "SN1200000" give 2 + 2 * 9 = 20, so the
        // bytes start 14 03 53 00 4e 00 in hexadecimal. The length byte can express at most 126
        // characters.
        if (!camera.serial.isEmpty()) {
            descriptor_ = {uint8_t(2 + 2 * camera.serial.size()), 3};
            for (QChar ch : camera.serial) {
                descriptor_.push_back(uint8_t(ch.unicode() & 0xff));
                descriptor_.push_back(uint8_t(ch.unicode() >> 8));
            }
        }
    }
    uint32_t locationId() const override { return camera_.locationId; }
    uint16_t vendorId() const override { return uint16_t(camera_.vendorId); }
    uint16_t productId() const override { return uint16_t(camera_.productId); }
    bool serialNumberIndex(uint8_t* index) override
    {
        *index = 3;
        // An empty descriptor means the device has no serial number; the index is written in
        // either case.
        return !descriptor_.empty();
    }
    int deviceRequestIn(uint8_t requestType, uint8_t request, uint16_t value, uint16_t, uint8_t* data,
                        uint16_t length) override
    {
        // Answers only the standard request for a string descriptor, whose value holds type 3 in
        // the high byte and the index in the low byte. That index has to stay the 3 that
        // serialNumberIndex gives out.
        if (requestType != 0x80 || request != 6 || value != 0x0303 || descriptor_.empty())
            return -1;
        const size_t n = std::min<size_t>(length, descriptor_.size());
        std::memcpy(data, descriptor_.data(), n);
        return int(n);
    }
    std::shared_ptr<UvcTransport> videoControlInterface() override { return camera_.uvc; }

    FakeSystemServices::Camera camera_;
    std::vector<uint8_t> descriptor_;
};

FakeSystemServices::FakeSystemServices() = default;
FakeSystemServices::~FakeSystemServices() = default;

std::shared_ptr<CaptureDevice> FakeSystemServices::addCamera(const Camera& camera, bool notify)
{
    auto device = std::make_shared<CaptureDevice>();
    device->localizedName = camera.name;
    device->uniqueId = cameraUniqueId(camera.locationId, camera.vendorId, camera.productId);
    device->modelId = camera.modelId.isEmpty() ? QStringLiteral("UVC Camera VendorID_%1 ProductID_%2")
                                                     .arg(camera.vendorId)
                                                     .arg(camera.productId)
                                               : camera.modelId;
    device->sourceFactory = "videotestsrc";
    device->sourceProperties["is-live"] = "true";
    // Shared with whoever holds the device, so that removeCamera can tell them it is gone.
    device->connected = std::make_shared<std::atomic<bool>>(true);
    {
        // The capture device and its USB side appear under one lock. The block ends before queue
        // is called because queue takes the same mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        video_.push_back(device);
        usb_.push_back(std::make_shared<FakeUsbDevice>(camera));
    }
    if (notify)
        queue({HotplugEvent::VideoAdded, device, {}});
    return device;
}

void FakeSystemServices::removeCamera(const QString& uniqueId, bool notify)
{
    std::shared_ptr<CaptureDevice> device;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = video_.begin(); it != video_.end(); ++it) {
            if ((*it)->uniqueId == uniqueId) {
                device = *it;
                video_.erase(it);
                break;
            }
        }
        if (device) {
            // The USB side has no link to the capture device, so it is found by building the
            // unique id again from its location, vendor and product.
            usb_.erase(std::remove_if(usb_.begin(), usb_.end(),
                                      [&](const auto& u) {
                                          return cameraUniqueId(u->locationId(), u->vendorId(), u->productId())
                                                 == uniqueId;
                                      }),
                       usb_.end());
        }
    }
    // An unknown id does nothing and queues no event.
    if (!device)
        return;
    // Cleared before the event is queued, so the device already reads as disconnected when the
    // notifier handles its removal.
    device->connected->store(false);
    if (notify)
        queue({HotplugEvent::VideoRemoved, device, {}});
}

// Takes the raw bytes unchecked, so a test can serve a malformed descriptor. An empty one makes
// the device report no serial number.
void FakeSystemServices::setSerialDescriptor(uint32_t locationId, std::vector<uint8_t> descriptor)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& usb : usb_)
        if (usb->locationId() == locationId)
            usb->descriptor_ = descriptor;
}

HidDeviceRecord FakeSystemServices::addHid(const QString& name, uint32_t locationId, uint32_t vendorId,
                                           uint32_t productId, std::shared_ptr<FakeHidDevice> device, bool notify)
{
    HidDeviceRecord record;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        record.path = QStringLiteral("/dev/fake-hidraw%1").arg(hid_.size());
        record.name = name;
        record.locationId = locationId;
        record.uniqueId = hidUniqueId(locationId);
        record.vendorId = vendorId;
        record.productId = productId;
        hid_.emplace_back(record, std::move(device));
    }
    if (notify)
        queue({HotplugEvent::HidAdded, nullptr, record});
    return record;
}

void FakeSystemServices::removeHid(const QString& path, bool notify)
{
    std::optional<HidDeviceRecord> removed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = hid_.begin(); it != hid_.end(); ++it) {
            if (it->first.path == path) {
                // The record is copied because the event needs it after the entry is erased. A
                // transport that is already open stays alive through its shared pointer.
                removed = it->first;
                hid_.erase(it);
                break;
            }
        }
    }
    if (removed && notify)
        queue({HotplugEvent::HidRemoved, nullptr, *removed});
}

void FakeSystemServices::addAudioInput(AudioInputRecord record)
{
    std::lock_guard<std::mutex> lock(mutex_);
    audio_.push_back(std::move(record));
}

void FakeSystemServices::queue(HotplugEvent event)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(std::move(event));
    // Both waitForHotplug and flush wait on this condition with different predicates, so all
    // waiters must be woken.
    changed_.notify_all();
}

// Waits until no event is queued and none is being handled. It gives up silently after 5 seconds,
// which is also what happens when events are queued and no notifier is collecting them.
void FakeSystemServices::flush()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(5), [this] { return pending_.empty() && inFlight_ == 0; });
}

std::vector<std::shared_ptr<CaptureDevice>> FakeSystemServices::videoDevices()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return video_;
}

std::vector<std::shared_ptr<UsbDevice>> FakeSystemServices::usbDevices()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<std::shared_ptr<UsbDevice>>(usb_.begin(), usb_.end());
}

std::vector<HidDeviceRecord> FakeSystemServices::hidDevices()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<HidDeviceRecord> records;
    for (const auto& [record, device] : hid_)
        records.push_back(record);
    return records;
}

std::shared_ptr<HidTransport> FakeSystemServices::openHid(const HidDeviceRecord& record)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the path decides. Every opener gets the same device and so shares its queue of replies;
    // a path that has been removed gives null.
    for (const auto& [known, device] : hid_)
        if (known.path == record.path)
            return device;
    return nullptr;
}

std::vector<HotplugEvent> FakeSystemServices::waitForHotplug(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The previous batch has been handed on.
    inFlight_ = 0;
    // Wakes flush, which may be waiting for just this moment.
    changed_.notify_all();
    // The wake-up is a flag and not only a notification, so a wakeHotplug that comes before the
    // wait begins is not lost.
    auto ready = [this] { return !pending_.empty() || wake_; };
    // A negative time-out waits without limit, until an event or wakeHotplug comes.
    if (timeoutMs < 0)
        changed_.wait(lock, ready);
    else
        changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    wake_ = false;
    std::vector<HotplugEvent> batch(pending_.begin(), pending_.end());
    pending_.clear();
    // Set under the same lock that empties the queue, so flush cannot slip through between the
    // two. With two events fetched, it stays at 2 until the next call resets it. A time-out or a
    // bare wake-up returns an empty batch and leaves 0.
    inFlight_ = batch.size();
    return batch;
}

void FakeSystemServices::wakeHotplug()
{
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = true;
    changed_.notify_all();
}

std::vector<AudioInputRecord> FakeSystemServices::audioInputs()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return audio_;
}

GstElement* FakeSystemServices::createAudioSource(const AudioInputRecord* record)
{
    if (record)
        return makeElement(record->sourceFactory, record->sourceProperties);
    // Without a record, a live 440 Hz test tone at half volume takes the place of the default
    // input.
    return makeElement("audiotestsrc", {{"is-live", "true"}, {"volume", "0.5"}, {"freq", "440"}});
}

GstElement* FakeSystemServices::createAudioSink()
{
    // With sync the sink takes buffers at the pace of the clock, as a real output would, and
    // fakesink emits handoff only when signal-handoffs is on.
    GstElement* sink = makeElement("fakesink", {{"sync", "true"}, {"signal-handoffs", "true"}});
    if (sink) {
        // Runs in the pipeline's streaming thread for each buffer. It gets this object as a bare
        // pointer, so the object must outlive the sink. The plus turns the lambda into the plain
        // function pointer that G_CALLBACK can cast.
        g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, gpointer data) {
                             auto* self = static_cast<FakeSystemServices*>(data);
                             ++self->playedBuffers_;
                             self->played_.notify();
                         }),
                         this);
    }
    return sink;
}

std::unique_ptr<HotKeyGrabber> FakeSystemServices::createHotKeyGrabber()
{
    if (useXcb_)
        return createXcbHotKeyGrabber();
    auto grabber = std::make_unique<FakeHotKeyGrabber>();
    // The caller owns the grabber; this bare pointer lets a test reach it and is valid only as
    // long as the caller keeps it. A later call points it at the newer grabber, and the XCB branch
    // does not set it.
    grabber_ = grabber.get();
    return grabber;
}

}  // namespace lensctl::fake
