// The Linux back end of SystemServices (see SystemServices.h for the mapping of names).
#include "SystemServices.h"

#include "CaptureSession.h"
#include "LensctlCommon.h"

#include <QFile>

#include <gst/gst.h>
#include <hidapi/hidapi.h>
#include <libudev.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace lensctl {

std::unique_ptr<VolumeService> createPulseVolumeService();
std::unique_ptr<HotKeyGrabber> createXcbHotKeyGrabber();

// Selector numbers overlap between the two entity types: 2 is brightness on a processing unit but
// auto-exposure mode on a camera terminal, so the flag has to pick the table first. A result of 0
// means no V4L2 counterpart, and standardControl() then fails the request. part matters for
// pan/tilt alone, which V4L2 splits into two controls.
uint32_t v4l2ControlOfUvc(bool processingUnit, uint8_t selector, int part)
{
    if (processingUnit) {
        switch (selector) {
        case UVC_PU_BACKLIGHT_COMPENSATION_CONTROL: return V4L2_CID_BACKLIGHT_COMPENSATION;
        case UVC_PU_BRIGHTNESS_CONTROL: return V4L2_CID_BRIGHTNESS;
        case UVC_PU_CONTRAST_CONTROL: return V4L2_CID_CONTRAST;
        case UVC_PU_GAIN_CONTROL: return V4L2_CID_GAIN;
        case UVC_PU_POWER_LINE_FREQUENCY_CONTROL: return V4L2_CID_POWER_LINE_FREQUENCY;
        case UVC_PU_HUE_CONTROL: return V4L2_CID_HUE;
        case UVC_PU_SATURATION_CONTROL: return V4L2_CID_SATURATION;
        case UVC_PU_SHARPNESS_CONTROL: return V4L2_CID_SHARPNESS;
        case UVC_PU_GAMMA_CONTROL: return V4L2_CID_GAMMA;
        case UVC_PU_WHITE_BALANCE_TEMPERATURE_CONTROL: return V4L2_CID_WHITE_BALANCE_TEMPERATURE;
        case UVC_PU_WHITE_BALANCE_TEMPERATURE_AUTO_CONTROL: return V4L2_CID_AUTO_WHITE_BALANCE;
        case UVC_PU_HUE_AUTO_CONTROL: return V4L2_CID_HUE_AUTO;
        default: return 0;
        }
    }
    switch (selector) {
    case UVC_CT_AE_MODE_CONTROL: return V4L2_CID_EXPOSURE_AUTO;
    case UVC_CT_AE_PRIORITY_CONTROL: return V4L2_CID_EXPOSURE_AUTO_PRIORITY;
    case UVC_CT_EXPOSURE_TIME_ABSOLUTE_CONTROL: return V4L2_CID_EXPOSURE_ABSOLUTE;
    case UVC_CT_FOCUS_ABSOLUTE_CONTROL: return V4L2_CID_FOCUS_ABSOLUTE;
    case UVC_CT_FOCUS_AUTO_CONTROL: return V4L2_CID_FOCUS_AUTO;
    case UVC_CT_IRIS_ABSOLUTE_CONTROL: return V4L2_CID_IRIS_ABSOLUTE;
    case UVC_CT_ZOOM_ABSOLUTE_CONTROL: return V4L2_CID_ZOOM_ABSOLUTE;
    case UVC_CT_PANTILT_ABSOLUTE_CONTROL: return part == 0 ? V4L2_CID_PAN_ABSOLUTE : V4L2_CID_TILT_ABSOLUTE;
    case UVC_CT_PRIVACY_CONTROL: return V4L2_CID_PRIVACY;
    default: return 0;
    }
}

namespace {

// A signal that arrives during the call makes ioctl fail with EINTR although the device refused
// nothing, so the request is repeated until it gets a real answer.
int xioctl(int fd, unsigned long request, void* arg)
{
    int r;
    do {
        r = ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
}

QByteArray readSysfs(const QByteArray& path)
{
    QFile file(QFile::decodeName(path));
    // An unreadable file gives the same empty array as an empty one. Callers rely on that:
    // serialNumberIndex() fails its size check and parseEntities() returns an empty map.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString sysattr(udev_device* device, const char* name)
{
    const char* value = device ? udev_device_get_sysattr_value(device, name) : nullptr;
    return value ? QString::fromUtf8(value).trimmed() : QString();
}

// Scans the enumeration, calls each(device) for every device it finds and frees it.
template <typename Each>
void forEachDevice(udev* context, udev_enumerate* e, Each&& each)
{
    udev_enumerate_scan_devices(e);
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e))
    {
        // A device can vanish between the scan and this lookup, so a null result is skipped and
        // the walk goes on.
        udev_device* dev = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
        if (!dev)
            continue;
        // The reference is dropped right after the callback, so a callback that wants to keep the
        // device must copy what it needs or take its own reference.
        each(dev);
        udev_device_unref(dev);
    }
    // The enumeration is consumed here; callers create it, add their matches and must not use or
    // free it afterwards.
    udev_enumerate_unref(e);
}

// Identity of the USB device above a node: location id, vendor and product id.
struct UsbIdentity {
    // False when the node has no USB device above it; the numbers are then 0 and the strings
    // empty.
    bool usb = false;
    uint32_t location = 0;
    uint32_t vendor = 0;
    uint32_t product = 0;
    QString productName;
    // Sysfs directory of the USB device itself, not of the node. LinuxUsbDevice reads the
    // descriptors and the serial from it and finds the video nodes below it.
    QByteArray syspath;
};

UsbIdentity usbIdentity(udev_device* device)
{
    UsbIdentity id;
    // The search starts at the parent, so passing a USB device itself does not find that device.
    // The returned parent belongs to the child device and must not be unreferenced here.
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
    if (!usb)
        return id;
    id.usb = true;
    // Sysfs gives the ids as bare hexadecimal text, so "3d71" becomes 0x3d71, while busnum below
    // is decimal. A missing attribute turns into 0.
    id.vendor = sysattr(usb, "idVendor").toUInt(nullptr, 16);
    id.product = sysattr(usb, "idProduct").toUInt(nullptr, 16);
    // For example, bus 1 with port path "1.4.2" gives 0x01142000. The camera and HID ids are built
    // from this same number, which is what lets the two be paired.
    id.location = locationIdFromBusPath(sysattr(usb, "busnum").toInt(), sysattr(usb, "devpath"));
    id.productName = sysattr(usb, "product");
    id.syspath = udev_device_get_syspath(usb);
    return id;
}

bool isCaptureNode(const char* devnode, QString* card)
{
    int fd = open(devnode, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // A node that refuses read-write access can still answer the capability query through a
    // read-only descriptor.
    if (fd < 0)
        fd = open(devnode, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    v4l2_capability cap = {};
    const bool ok = xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    close(fd);
    if (!ok)
        return false;
    // capabilities covers the whole physical device, device_caps just the opened node. A camera's
    // metadata node would pass the capture test on the first set, so the per-node set is preferred
    // whenever the driver supplies it.
    const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    // The name is filled in as soon as the query succeeds, even for a node that is then rejected
    // as not capturing.
    if (card)
        *card = QString::fromUtf8(reinterpret_cast<const char*>(cap.card)).trimmed();
    return caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE);
}

// Which Video Control entity each unit id is, from the configuration descriptors in sysfs.
enum EntityKind { kUnknownEntity, kCameraTerminal, kProcessingUnit, kExtensionUnit };

// Walks the raw descriptor chain, where each entry starts with its length and type, and maps unit
// ids to their kind. Empty or malformed input ends the walk and returns what was found so far.
std::map<int, EntityKind> parseEntities(const QByteArray& descriptors)
{
    std::map<int, EntityKind> entities;
    const auto* d = reinterpret_cast<const uint8_t*>(descriptors.constData());
    const int size = descriptors.size();
    bool videoControl = false;
    for (int i = 0; i + 2 <= size;) {
        const int length = d[i];
        // A length below 2 cannot cover its own header, and 0 would keep the loop on the spot
        // forever. The second test keeps the reads below inside the buffer when the last entry is
        // cut short.
        if (length < 2 || i + length > size)
            break;
        const int type = d[i + 1];
        // An interface entry opens a new section, so the flag is set again at each one: class 14
        // with subclass 1 is Video Control. The class-specific entries after it carry no interface
        // number and can be told apart only by this position.
        if (type == 0x04 && length >= 9)  // interface
            videoControl = d[i + 5] == 14 && d[i + 6] == 1;
        else if (type == 0x24 && videoControl && length >= 4) {
            // Streaming interfaces use type 0x24 too, with their own meaning for the same subtype
            // numbers: 5 is a processing unit here but a frame description there. Without the
            // videoControl test, such entries would add false units.
            const int subtype = d[i + 2];
            const int unit = d[i + 3];
            // Input terminals need not be cameras, so the little-endian terminal type in bytes 4
            // and 5 is checked as well. Other terminals stay out of the map.
            if (subtype == UVC_VC_INPUT_TERMINAL && length >= 6 && (d[i + 4] | (d[i + 5] << 8)) == UVC_ITT_CAMERA)
                entities[unit] = kCameraTerminal;
            else if (subtype == UVC_VC_PROCESSING_UNIT)
                entities[unit] = kProcessingUnit;
            else if (subtype == UVC_VC_EXTENSION_UNIT)
                entities[unit] = kExtensionUnit;
        }
        i += length;
    }
    return entities;
}

// Requests to one camera's Video Control interface through its video node: extension units
// by UVCIOC_CTRL_QUERY, the camera terminal and processing unit by V4L2 controls.
class V4l2UvcTransport : public UvcTransport {
public:
    V4l2UvcTransport(QByteArray devnode, std::map<int, EntityKind> entities)
        : devnode_(std::move(devnode))
        , entities_(std::move(entities))
    {
    }
    ~V4l2UvcTransport() override { close(); }

    bool open() override
    {
        // mutex_ guards fd_, so a close from another thread cannot pull the descriptor away in the
        // middle of a request. An open transport keeps its descriptor when open() is called again.
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd_ < 0)
            fd_ = ::open(devnode_.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        return fd_ >= 0;
    }
    void close() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd_ >= 0)
            ::close(fd_);
        // Marks the transport closed, so a second close() does nothing, request() fails at once,
        // and open() can be used again.
        fd_ = -1;
    }

    bool request(uint8_t request, uint8_t unit, uint8_t selector, uint16_t length, uint8_t* data) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd_ < 0)
            return false;
        const auto it = entities_.find(unit);
        // Ids absent from the descriptors are treated like extension units and sent on as they
        // are, leaving the driver to accept or refuse them.
        const EntityKind kind = it == entities_.end() ? kUnknownEntity : it->second;
        // Camera terminal and processing unit selectors go through V4L2 controls, the interface
        // through which the kernel driver exposes these standard settings.
        if (kind == kCameraTerminal || kind == kProcessingUnit)
            return standardControl(kind, request, selector, length, data);
        uvc_xu_control_query query = {};
        query.unit = unit;
        query.selector = selector;
        query.query = request;
        query.size = length;
        query.data = data;
        return xioctl(fd_, UVCIOC_CTRL_QUERY, &query) == 0;
    }

private:
    static uint32_t controlId(EntityKind kind, uint8_t selector, int part)
    {
        return v4l2ControlOfUvc(kind == kProcessingUnit, selector, part);
    }

    // Carries out a UVC request on a standard control. The caller must hold mutex_ and have
    // checked that fd_ is open. Parts are handled in turn, so when tilt fails after a successful
    // pan write, the new pan stays in effect.
    bool standardControl(EntityKind kind, uint8_t request, uint8_t selector, uint16_t length, uint8_t* data)
    {
        // PANTILT_ABSOLUTE carries two 4-byte values (pan, tilt); the others one value.
        const int parts = (kind == kCameraTerminal && selector == UVC_CT_PANTILT_ABSOLUTE_CONTROL) ? 2 : 1;
        // Pan/tilt with length 8 gives two parts of 4 bytes; with length 4 it is refused, since 4
        // * 2 exceeds the buffer. Other controls use the full length as one value, at most 4 bytes
        // because V4L2 values are 32 bits wide.
        const int partBytes = parts == 2 ? 4 : length;
        if (partBytes * parts > length || partBytes > 4)
            return false;
        for (int part = 0; part < parts; ++part) {
            const uint32_t id = controlId(kind, selector, part);
            if (!id)
                return false;
            uint8_t* bytes = data + part * partBytes;
            v4l2_queryctrl range = {};
            range.id = id;
            // Fails when the driver does not offer the control. The result also serves the MIN,
            // MAX, DEF and RES requests below and tells a set request whether the value is signed.
            if (xioctl(fd_, VIDIOC_QUERYCTRL, &range) != 0)
                return false;
            int32_t value = 0;
            if (request == UVC_SET_CUR) {
                uint32_t raw = 0;
                for (int i = 0; i < partBytes; ++i)
                    raw |= uint32_t(bytes[i]) << (8 * i);
                value = int32_t(raw);
                // A negative minimum marks a signed control. With 2 bytes F6 FF, raw is 0xFFF6;
                // bit 15 is set, so the upper half is filled to 0xFFFFFFF6, which is -10.
                // Four-byte values need no filling, and shifting by 32 would be undefined.
                if (range.minimum < 0 && partBytes < 4 && (raw & (1u << (8 * partBytes - 1))))
                    value = int32_t(raw | (~0u << (8 * partBytes)));  // signed on the wire
                v4l2_control control = {id, value};
                if (xioctl(fd_, VIDIOC_S_CTRL, &control) != 0)
                    return false;
                continue;
            }
            switch (request) {
            case UVC_GET_CUR: {
                v4l2_control control = {id, 0};
                if (xioctl(fd_, VIDIOC_G_CTRL, &control) != 0)
                    return false;
                value = control.value;
                break;
            }
            case UVC_GET_MIN: value = range.minimum; break;
            case UVC_GET_MAX: value = range.maximum; break;
            case UVC_GET_DEF: value = range.default_value; break;
            case UVC_GET_RES: value = range.step; break;
            default: return false;
            }
            // Writes the value in little-endian order, cut to the part's width: -10 in 2 bytes
            // becomes F6 FF. The cast to unsigned makes the shift independent of the sign.
            for (int i = 0; i < partBytes; ++i)
                bytes[i] = uint8_t(uint32_t(value) >> (8 * i));
        }
        return true;
    }

    QByteArray devnode_;
    std::map<int, EntityKind> entities_;
    std::mutex mutex_;
    int fd_ = -1;
};

class LinuxUsbDevice : public UsbDevice {
public:
    // Takes its own reference to the udev context, so the device object stays usable after the
    // services object that made it is gone.
    LinuxUsbDevice(udev* context, const UsbIdentity& id)
        : udev_(udev_ref(context))
        , id_(id)
    {
    }
    ~LinuxUsbDevice() override { udev_unref(udev_); }

    uint32_t locationId() const override { return id_.location; }
    uint16_t vendorId() const override { return uint16_t(id_.vendor); }
    uint16_t productId() const override { return uint16_t(id_.product); }

    bool serialNumberIndex(uint8_t* index) override
    {
        const QByteArray descriptors = readSysfs(id_.syspath + "/descriptors");
        // The file starts with the 18-byte device descriptor, whose byte 16 is the index of the
        // serial number string. An index of 0 still returns true and means that the device has no
        // serial string.
        if (descriptors.size() < 18)
            return false;
        *index = uint8_t(descriptors[16]);
        return true;
    }

    int deviceRequestIn(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                        uint16_t length) override
    {
        // Only GET_DESCRIPTOR(string) is answered: the kernel read the serial string already.
        uint8_t serialIndex = 0;
        if (requestType != 0x80 || request != 6 || (value >> 8) != 3 || !data)
            return -1;
        uint8_t descriptor[255] = {};
        int size = 0;
        // String index 0 asks for the language list: a 4-byte descriptor of type 3 with the single
        // language 0x0409, US English, low byte first.
        if ((value & 0xff) == 0) {
            descriptor[0] = 4;
            descriptor[1] = 3;
            descriptor[2] = 0x09;
            descriptor[3] = 0x04;
            size = 4;
        } else if (serialNumberIndex(&serialIndex) && serialIndex != 0 && (value & 0xff) == serialIndex) {
            const QString serial = QString::fromUtf8(readSysfs(id_.syspath + "/serial")).trimmed();
            // Two header bytes plus 126 UTF-16 units make 254, the largest even size that fits
            // both the one-byte length field and the buffer. A serial of "AB12" gives a length of
            // 10.
            const int units = std::min(int(serial.size()), 126);
            descriptor[0] = uint8_t(2 + 2 * units);
            descriptor[1] = 3;
            for (int i = 0; i < units; ++i) {
                descriptor[2 + 2 * i] = uint8_t(serial.at(i).unicode() & 0xff);
                descriptor[3 + 2 * i] = uint8_t(serial.at(i).unicode() >> 8);
            }
            size = descriptor[0];
        } else {
            return -1;
        }
        (void)index;
        // A shorter caller buffer gets the start of the descriptor, while byte 0 still holds the
        // full length. A caller can thus read the first bytes and then ask again with the right
        // size.
        size = std::min<int>(size, length);
        std::memcpy(data, descriptor, size_t(size));
        return size;
    }

    // Builds a transport on the first capture node below this USB device, or returns nullptr when
    // the device is gone or has no such node. The transport is returned closed; its open() must
    // succeed before requests work.
    std::shared_ptr<UvcTransport> videoControlInterface() override
    {
        udev_device* usb = udev_device_new_from_syspath(udev_, id_.syspath.constData());
        if (!usb)
            return nullptr;
        udev_enumerate* e = udev_enumerate_new(udev_);
        udev_enumerate_add_match_subsystem(e, "video4linux");
        // Limits the scan to nodes below this one device, so a second camera of the same model is
        // not picked by mistake.
        udev_enumerate_add_match_parent(e, usb);
        QByteArray node;
        forEachDevice(udev_, e, [&](udev_device* dev) {
            const char* devnode = udev_device_get_devnode(dev);
            if (devnode && node.isEmpty() && isCaptureNode(devnode, nullptr))
                node = devnode;
        });
        udev_device_unref(usb);
        if (node.isEmpty())
            return nullptr;
        return std::make_shared<V4l2UvcTransport>(node, parseEntities(readSysfs(id_.syspath + "/descriptors")));
    }

private:
    udev* udev_;
    UsbIdentity id_;
};

class HidapiTransport : public HidTransport {
public:
    // Takes over the handle: it must be non-null and must not be closed by anyone else, since the
    // destructor closes it.
    explicit HidapiTransport(hid_device* device) : device_(device) {}
    ~HidapiTransport() override { hid_close(device_); }
    int write(const uint8_t* data, size_t length) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return hid_write(device_, data, length);
    }
    int read(uint8_t* data, size_t length, int timeoutMs) override
    {
        // The lock is held for the whole wait, so a write from another thread may be delayed by up
        // to timeoutMs.
        std::lock_guard<std::mutex> lock(mutex_);
        return hid_read_timeout(device_, data, length, timeoutMs);
    }

private:
    hid_device* device_;
    std::mutex mutex_;
};

// Lists devices on request and reports later changes through waitForHotplug(). Both paths build
// their records with captureDevice() and hidRecord(), which gives a device the same id either way,
// and both fill the known maps from which removal events are answered.
class LinuxSystemServices : public SystemServices {
public:
    LinuxSystemServices()
        : udev_(udev_new())
        , wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        hid_init();
    }
    ~LinuxSystemServices() override
    {
        if (monitor_)
            udev_monitor_unref(monitor_);
        if (wakeFd_ >= 0)
            close(wakeFd_);
        if (udev_)
            udev_unref(udev_);
    }

    std::vector<std::shared_ptr<CaptureDevice>> videoDevices() override
    {
        std::vector<std::shared_ptr<CaptureDevice>> result;
        if (!udev_)
            return result;
        udev_enumerate* e = udev_enumerate_new(udev_);
        udev_enumerate_add_match_subsystem(e, "video4linux");
        forEachDevice(udev_, e, [&](udev_device* dev) {
            if (std::shared_ptr<CaptureDevice> device = captureDevice(dev))
                result.push_back(device);
        });
        // Ordering by node path makes the list independent of the order in which udev reports the
        // devices. at() cannot throw here, because captureDevice() sets "device" on everything it
        // returns.
        std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
            return a->sourceProperties.at("device") < b->sourceProperties.at("device");
        });
        return result;
    }

    std::vector<std::shared_ptr<UsbDevice>> usbDevices() override
    {
        std::vector<std::shared_ptr<UsbDevice>> result;
        if (!udev_)
            return result;
        udev_enumerate* e = udev_enumerate_new(udev_);
        udev_enumerate_add_match_subsystem(e, "usb");
        udev_enumerate_add_match_property(e, "DEVTYPE", "usb_device");
        forEachDevice(udev_, e, [&](udev_device* dev) {
            // Filled in by hand because usbIdentity() looks at parents, and here dev is the USB
            // device itself.
            UsbIdentity id;
            id.usb = true;
            id.vendor = sysattr(dev, "idVendor").toUInt(nullptr, 16);
            id.product = sysattr(dev, "idProduct").toUInt(nullptr, 16);
            id.location = locationIdFromBusPath(sysattr(dev, "busnum").toInt(), sysattr(dev, "devpath"));
            id.syspath = udev_device_get_syspath(dev);
            result.push_back(std::make_shared<LinuxUsbDevice>(udev_, id));
        });
        return result;
    }

    std::vector<HidDeviceRecord> hidDevices() override
    {
        std::vector<HidDeviceRecord> result;
        hid_device_info* list = hid_enumerate(0, 0);
        for (hid_device_info* info = list; info; info = info->next) {
            HidDeviceRecord record = hidRecord(info);
            // hidapi can list one node several times, once per usage of the device. The first
            // record for a path is kept, so callers see one entry per node.
            const bool seen = std::any_of(result.begin(), result.end(),
                                          [&](const HidDeviceRecord& r) { return r.path == record.path; });
            if (!seen)
                result.push_back(record);
        }
        hid_free_enumeration(list);
        std::lock_guard<std::mutex> lock(mutex_);
        // Remembered for handle(): once a device is unplugged hidapi no longer lists it, so the
        // removal event must take its record from here.
        for (const HidDeviceRecord& record : result)
            knownHid_[record.path] = record;
        return result;
    }

    std::shared_ptr<HidTransport> openHid(const HidDeviceRecord& record) override
    {
        hid_device* device = hid_open_path(QFile::encodeName(record.path).constData());
        if (!device)
            return nullptr;
        return std::make_shared<HidapiTransport>(device);
    }

    // Waits for a device change, a wakeHotplug() call or the timeout. An empty result therefore
    // does not tell these last two apart, nor an interrupted poll; callers should check their own
    // stop condition and wait again.
    std::vector<HotplugEvent> waitForHotplug(int timeoutMs) override
    {
        std::vector<HotplugEvent> events;
        // Without a monitor the call still waits for the wake or the timeout, so a caller that
        // loops on it does not spin.
        if (!ensureMonitor()) {
            pollfd wake = {wakeFd_, POLLIN, 0};
            poll(&wake, 1, timeoutMs);
            drainWake();
            return events;
        }
        pollfd fds[2] = {{udev_monitor_get_fd(monitor_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, timeoutMs) <= 0)
            return events;
        // Drained before the monitor is looked at, since an unread wake would make the next wait
        // return at once. Device events that arrived together with it are still handled below.
        if (fds[1].revents & POLLIN)
            drainWake();
        if (!(fds[0].revents & POLLIN))
            return events;
        // Takes queued events until none is returned, so a camera that brings several nodes at
        // once can be reported in one call.
        while (udev_device* dev = udev_monitor_receive_device(monitor_)) {
            handle(dev, events);
            udev_device_unref(dev);
        }
        return events;
    }

    void wakeHotplug() override
    {
        const uint64_t one = 1;
        // The counter stays readable until it is drained, so a wake sent just before the wait
        // begins is not lost. Several wakes in a row merge into one.
        if (wakeFd_ >= 0)
            (void)!::write(wakeFd_, &one, sizeof one);
    }

    std::vector<AudioInputRecord> audioInputs() override
    {
        std::vector<AudioInputRecord> result;
        if (!ensureGstreamer())
            return result;
        GstDeviceMonitor* monitor = gst_device_monitor_new();
        gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
        if (!gst_device_monitor_start(monitor)) {
            gst_object_unref(monitor);
            return result;
        }
        GList* devices = gst_device_monitor_get_devices(monitor);
        for (GList* l = devices; l; l = l->next) {
            GstDevice* device = GST_DEVICE(l->data);
            AudioInputRecord record;
            gchar* name = gst_device_get_display_name(device);
            record.name = QString::fromUtf8(name);
            g_free(name);
            QString internal;
            // Not every device class has this property, and asking GObject for an unknown one logs
            // a warning. Without it internal stays empty and the device is skipped below.
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
                gchar* value = nullptr;
                g_object_get(device, "internal-name", &value, nullptr);
                internal = QString::fromUtf8(value);
                g_free(value);
            }
            GstStructure* props = gst_device_get_properties(device);
            QString sysfsPath;
            if (props) {
                if (const gchar* s = gst_structure_get_string(props, "sysfs.path"))
                    sysfsPath = QString::fromUtf8(s);
                gst_structure_free(props);
            }
            // The internal name is what the source element is opened with, so an entry without it
            // is of no use. The test comes after the properties are freed, so that skipping leaks
            // nothing.
            if (internal.isEmpty())
                continue;
            // The capture device's unique id: the source name (which holds the USB serial
            // number) and, for a USB device, the location id that the camera's id begins with.
            record.uniqueId = internal;
            if (!sysfsPath.isEmpty() && udev_) {
                // The property holds the path without its "/sys" prefix, which udev needs. For a
                // USB microphone at location 0x01142000, ":01142000" is then added to the id;
                // otherwise the id stays the plain source name.
                QByteArray path = "/sys" + sysfsPath.toUtf8();
                if (udev_device* dev = udev_device_new_from_syspath(udev_, path.constData())) {
                    const UsbIdentity id = usbIdentity(dev);
                    if (id.usb)
                        record.uniqueId += QStringLiteral(":") + hidUniqueId(id.location);
                    udev_device_unref(dev);
                }
            }
            record.sourceFactory = "pulsesrc";
            record.sourceProperties["device"] = internal.toStdString();
            result.push_back(record);
        }
        // The list and its device references belong to this function, so both are released here;
        // the records hold copies of the strings.
        g_list_free_full(devices, gst_object_unref);
        gst_device_monitor_stop(monitor);
        gst_object_unref(monitor);
        return result;
    }

    GstElement* createAudioSource(const AudioInputRecord* record) override
    {
        if (record)
            return makeElement(record->sourceFactory, record->sourceProperties);
        return makeElement("pulsesrc", {});
    }

    GstElement* createAudioSink() override
    {
        GstElement* sink = makeElement("pulsesink", {});
        // Falls back to the automatic sink when the PulseAudio element cannot be made, for example
        // because its plugin is not installed.
        return sink ? sink : makeElement("autoaudiosink", {});
    }

    VolumeService& volumes() override
    {
        // The lock keeps two first callers from creating two services. The returned reference is
        // valid as long as this object lives.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!volumes_)
            volumes_ = createPulseVolumeService();
        return *volumes_;
    }

    std::unique_ptr<HotKeyGrabber> createHotKeyGrabber() override { return createXcbHotKeyGrabber(); }

private:
    // Makes a new record for a video node, or returns nullptr if it is not a capture node. It
    // locks mutex_ itself, so callers must not hold it.
    std::shared_ptr<CaptureDevice> captureDevice(udev_device* dev)
    {
        const char* devnode = udev_device_get_devnode(dev);
        QString card;
        if (!devnode || !isCaptureNode(devnode, &card))
            return nullptr;
        const UsbIdentity id = usbIdentity(dev);
        auto device = std::make_shared<CaptureDevice>();
        device->localizedName = id.productName.isEmpty() ? card : id.productName;
        if (id.usb) {
            // Location 0x01142000 with ids 3d71 and 0405 gives "0x011420003d710405". The model
            // text on the next line shows the same ids in decimal: VendorID_15729 ProductID_1029.
            device->uniqueId = cameraUniqueId(id.location, id.vendor, id.product);
            device->modelId = QStringLiteral("UVC Camera VendorID_%1 ProductID_%2").arg(id.vendor).arg(id.product);
        } else {
            // Not on USB: numbered after the node, so that ids stay distinct.
            const int index = QString::fromUtf8(udev_device_get_sysnum(dev)).toInt();
            // Node number 2 gives location 0xff000002, and the zero vendor and product ids keep
            // such a device from matching a real USB id.
            device->uniqueId = cameraUniqueId(0xff000000u | uint32_t(index), 0, 0);
            device->modelId = card;
        }
        device->sourceFactory = "v4l2src";
        device->sourceProperties["device"] = devnode;
        std::lock_guard<std::mutex> lock(mutex_);
        auto& known = knownVideo_[devnode];
        // Records of a node that is still known share one flag, so a single removal marks all of
        // them as disconnected. After a removal the map entry is gone, and a replugged camera gets
        // a fresh flag while the old records stay disconnected.
        device->connected = known ? known->connected : std::make_shared<std::atomic<bool>>(true);
        device->connected->store(true);
        known = device;
        return device;
    }

    HidDeviceRecord hidRecord(hid_device_info* info)
    {
        HidDeviceRecord record;
        record.path = QFile::decodeName(info->path);
        record.name = info->product_string ? QString::fromWCharArray(info->product_string) : QString();
        record.vendorId = info->vendor_id;
        record.productId = info->product_id;
        if (udev_) {
            // "/dev/hidraw3" is cut to "hidraw3", the name under which udev finds the node. A node
            // with no USB device above it, such as a Bluetooth one, gets location 0.
            const QByteArray sysname = QFile::encodeName(record.path.section('/', -1));
            if (udev_device* dev = udev_device_new_from_subsystem_sysname(udev_, "hidraw", sysname.constData())) {
                const UsbIdentity id = usbIdentity(dev);
                record.locationId = id.location;
                udev_device_unref(dev);
            }
        }
        record.uniqueId = hidUniqueId(record.locationId);
        return record;
    }

    // Creates the monitor on the first wait. Devices that are already present cause no add events,
    // so they have to be fetched through videoDevices() and hidDevices().
    bool ensureMonitor()
    {
        if (monitor_)
            return true;
        if (!udev_)
            return false;
        // The "udev" source delivers an event after the rules have run. Kernel events come
        // earlier, when the node may not yet have its final permissions, and captureDevice() opens
        // the node right away.
        monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
        if (!monitor_)
            return false;
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "video4linux", nullptr);
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr);
        if (udev_monitor_enable_receiving(monitor_) != 0) {
            udev_monitor_unref(monitor_);
            // Reset so that the next wait tries again and the destructor does not release the
            // monitor twice.
            monitor_ = nullptr;
            return false;
        }
        return true;
    }

    void drainWake()
    {
        uint64_t value;
        while (::read(wakeFd_, &value, sizeof value) > 0) {
        }
    }

    // Turns one udev event into at most one HotplugEvent and keeps the known maps up to date.
    // Actions other than add and remove are ignored, as are events without a device node.
    void handle(udev_device* dev, std::vector<HotplugEvent>& events)
    {
        const QByteArray action = udev_device_get_action(dev);
        const QByteArray subsystem = udev_device_get_subsystem(dev);
        const char* devnode = udev_device_get_devnode(dev);
        if (!devnode)
            return;
        if (subsystem == "video4linux") {
            if (action == "add") {
                if (std::shared_ptr<CaptureDevice> device = captureDevice(dev))
                    events.push_back({HotplugEvent::VideoAdded, device, {}});
            } else if (action == "remove") {
                std::shared_ptr<CaptureDevice> device;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    // A removed node can no longer be opened or queried, so the record comes from
                    // the map. A node that was never recorded, such as a metadata node, yields no
                    // event.
                    auto it = knownVideo_.find(devnode);
                    if (it != knownVideo_.end()) {
                        device = it->second;
                        knownVideo_.erase(it);
                    }
                }
                if (device) {
                    // Reaches every earlier record of this node through the shared flag, including
                    // those that callers still hold.
                    device->connected->store(false);
                    events.push_back({HotplugEvent::VideoRemoved, device, {}});
                }
            }
        } else if (subsystem == "hidraw") {
            const QString path = QFile::decodeName(devnode);
            if (action == "add") {
                // The event names just the node, while the record also needs hidapi's product name
                // and ids, so the full list is searched for the matching path. If hidapi does not
                // list the node, no event is sent.
                hid_device_info* list = hid_enumerate(0, 0);
                for (hid_device_info* info = list; info; info = info->next) {
                    if (QFile::decodeName(info->path) != path)
                        continue;
                    HidDeviceRecord record = hidRecord(info);
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        knownHid_[path] = record;
                    }
                    events.push_back({HotplugEvent::HidAdded, nullptr, record});
                    break;
                }
                hid_free_enumeration(list);
            } else if (action == "remove") {
                std::lock_guard<std::mutex> lock(mutex_);
                auto it = knownHid_.find(path);
                // Reports the stored record, so the receiver gets the same unique id that was
                // given when the device was listed or added.
                if (it != knownHid_.end()) {
                    events.push_back({HotplugEvent::HidRemoved, nullptr, it->second});
                    knownHid_.erase(it);
                }
            }
        }
    }

    udev* udev_;
    int wakeFd_;
    udev_monitor* monitor_ = nullptr;
    // Guards the two maps and volumes_. monitor_ is used without it, so waitForHotplug() should be
    // called from one thread at a time; wakeHotplug() touches just the descriptor and may come
    // from another.
    std::mutex mutex_;
    // Latest record per node path, keyed like "/dev/video0"; an entry leaves the map when its
    // removal event is handled.
    std::map<std::string, std::shared_ptr<CaptureDevice>> knownVideo_;
    std::map<QString, HidDeviceRecord> knownHid_;
    std::unique_ptr<VolumeService> volumes_;
};

}  // namespace

// The caller shares ownership. CaptureDevice and UsbDevice objects obtained from the result can
// outlive it, but the reference from volumes() cannot.
std::shared_ptr<SystemServices> createLinuxSystemServices()
{
    return std::make_shared<LinuxSystemServices>();
}

}  // namespace lensctl
