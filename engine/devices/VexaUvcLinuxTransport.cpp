/*
 * Carries UVC-style control requests to a camera by way of its Linux video node. A transport is
 * built from a location id or from an already open descriptor, and the unit ids found in the
 * camera's descriptors then decide where a request goes: to the extension-unit ioctl with its
 * bytes unchanged, or to a V4L2 control after translation of selector, byte layout and exposure
 * mode. Node requests made by a finished transport pass through xioctl, so a substituted ioctl
 * function sees them all. The mutex taken in sendControlRequest covers the whole request,
 * including those that need several ioctls.
 */
#include "VexaUvcLinuxTransport.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libusb.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "VexaLinuxDeviceIdentity.h"
#include "VexaUvcSystemLog.h"

namespace {

// A standard control and the V4L2 control that uvcvideo maps it to.
struct StandardControl {
    int selector;
    unsigned int id;
    // Matters when a SET_CUR value shorter than four bytes is widened to int: the two bytes FF FF
    // become -1 when true and 65535 when false.
    bool isSigned;
};

// Selectors are unique only within one kind of unit, so each kind has its own table: selector 2 is
// brightness here and the auto-exposure mode in the camera terminal. A selector without a row
// makes the request fail.
const StandardControl kProcessingUnitControls[] = {
    {UVC_PU_BACKLIGHT_COMPENSATION_CONTROL, V4L2_CID_BACKLIGHT_COMPENSATION, false},
    {UVC_PU_BRIGHTNESS_CONTROL, V4L2_CID_BRIGHTNESS, true},
    {UVC_PU_CONTRAST_CONTROL, V4L2_CID_CONTRAST, true},
    {UVC_PU_GAIN_CONTROL, V4L2_CID_GAIN, true},
    {UVC_PU_POWER_LINE_FREQUENCY_CONTROL, V4L2_CID_POWER_LINE_FREQUENCY, false},
    {UVC_PU_HUE_CONTROL, V4L2_CID_HUE, true},
    {UVC_PU_SATURATION_CONTROL, V4L2_CID_SATURATION, false},
    {UVC_PU_SHARPNESS_CONTROL, V4L2_CID_SHARPNESS, false},
    {UVC_PU_GAMMA_CONTROL, V4L2_CID_GAMMA, false},
    {UVC_PU_WHITE_BALANCE_TEMPERATURE_CONTROL, V4L2_CID_WHITE_BALANCE_TEMPERATURE, false},
    {UVC_PU_WHITE_BALANCE_TEMPERATURE_AUTO_CONTROL, V4L2_CID_AUTO_WHITE_BALANCE, false},
    {UVC_PU_HUE_AUTO_CONTROL, V4L2_CID_HUE_AUTO, false},
};

// Pan and tilt have no row because one UVC selector carries both values, while a row names a
// single V4L2 control; standardControl handles them before the lookup.
const StandardControl kCameraTerminalControls[] = {
    {UVC_CT_AE_MODE_CONTROL, V4L2_CID_EXPOSURE_AUTO, false},
    {UVC_CT_AE_PRIORITY_CONTROL, V4L2_CID_EXPOSURE_AUTO_PRIORITY, false},
    {UVC_CT_EXPOSURE_TIME_ABSOLUTE_CONTROL, V4L2_CID_EXPOSURE_ABSOLUTE, true},
    {UVC_CT_FOCUS_ABSOLUTE_CONTROL, V4L2_CID_FOCUS_ABSOLUTE, false},
    {UVC_CT_FOCUS_AUTO_CONTROL, V4L2_CID_FOCUS_AUTO, false},
    {UVC_CT_ZOOM_ABSOLUTE_CONTROL, V4L2_CID_ZOOM_ABSOLUTE, true},
};

const StandardControl* findControl(const StandardControl* table, size_t count, int selector)
{
    for (size_t i = 0; i < count; ++i) {
        if (table[i].selector == selector) {
            return &table[i];
        }
    }
    return nullptr;
}

// The auto-exposure mode is a bitmap value on the wire (1 manual, 2 auto, 4 shutter
// priority, 8 aperture priority) and a menu index in V4L2.
const struct {
    int menuIndex;
    int uvcMode;
} kExposureModes[] = {{V4L2_EXPOSURE_AUTO, 2},
                      {V4L2_EXPOSURE_MANUAL, 1},
                      {V4L2_EXPOSURE_SHUTTER_PRIORITY, 4},
                      {V4L2_EXPOSURE_APERTURE_PRIORITY, 8}};

// An index without a UVC mode gives 0, which sets no bit when the result is merged into a bitmap.
int exposureModeToUvc(int menuIndex)
{
    for (const auto& mode : kExposureModes) {
        if (mode.menuIndex == menuIndex) {
            return mode.uvcMode;
        }
    }
    return 0;
}

// Takes exactly one mode: 8 gives the aperture-priority index, while a combination such as 3 gives
// -1. Failure cannot be 0, since that is the menu index of V4L2_EXPOSURE_AUTO.
int exposureModeToV4l2(int uvcMode)
{
    for (const auto& mode : kExposureModes) {
        if (mode.uvcMode == uvcMode) {
            return mode.menuIndex;
        }
    }
    return -1;
}

// Writes the value little-endian, cut to length: -2 in two bytes is FE FF. Bytes beyond the fourth
// are set to zero, not sign-extended, so the whole buffer is defined.
void putValue(int value, unsigned char* bytes, int length)
{
    const auto raw = static_cast<uint32_t>(value);
    for (int i = 0; i < length; ++i) {
        bytes[i] = static_cast<unsigned char>(i < 4 ? raw >> (8 * i) : 0);
    }
}

// Inverse of putValue, using at most four bytes. A signed read needs a length of at least 1,
// because the sign bit is found from it; sendControlRequest has already refused empty requests.
int takeValue(const unsigned char* bytes, int length, bool isSigned)
{
    uint32_t raw = 0;
    const int used = std::min(length, 4);
    for (int i = 0; i < used; ++i) {
        raw |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    }
    // Copies the sign bit into the unused high bytes: FE FF gives raw 0xFFFE, bit 15 is set, and
    // or-ing in 0xFFFF0000 yields -2. Four bytes already fill the int, and a shift by 32 would be
    // undefined.
    if (isSigned && used < 4 && (raw & (1u << (8 * used - 1)))) {
        raw |= ~0u << (8 * used);
    }
    return static_cast<int32_t>(raw);
}

// Sysfs ends its values with a newline, hence the trimming. An unreadable attribute gives an empty
// string, which the callers' toInt turns into 0, meaning unknown.
QString readAttribute(const QString& folder, const char* name)
{
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).trimmed();
}

} // namespace

std::shared_ptr<VexaUvcTransport> VexaUvcLinuxTransport::find(unsigned int locationId)
{
    const std::shared_ptr<VexaDeviceFactsSource> facts = VexaLinuxDeviceIdentity::factsSource();
    const QString node = facts->videoNodeAt(locationId);
    if (node.isEmpty()) {
        return nullptr;
    }
    // Both stay 0 when the device is not listed; the transport then still opens, but without
    // descriptors and with the default unit ids.
    int bus = 0;
    int address = 0;
    for (const VexaUsbDeviceFacts& device : facts->usbDevices()) {
        if (device.locationId == locationId) {
            bus = readAttribute(device.sysPath, "busnum").toInt();
            address = readAttribute(device.sysPath, "devnum").toInt();
            break;
        }
    }
    auto transport = std::make_shared<VexaUvcLinuxTransport>(node, bus, address);
    return transport->isOpen() ? transport : nullptr;
}

VexaUvcLinuxTransport::VexaUvcLinuxTransport(const QString& node, int busNumber, int address)
{
    // Non-blocking and close-on-exec, so the open does not wait on the device and child programs
    // do not inherit the node. On failure m_fd stays negative, isOpen is false and find returns
    // null.
    m_fd = ::open(node.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        VexaUvcSystemLog::write("CameraControl Error: cannot open %s (%s)", node.toLocal8Bit().constData(),
                                std::strerror(errno));
        return;
    }
    takeDescriptors(busNumber > 0 && address > 0 ? readDescriptors(busNumber, address) : QByteArray());
}

VexaUvcLinuxTransport::VexaUvcLinuxTransport(int descriptor, const QByteArray& descriptors, Ioctl ioctl)
    : m_fd(descriptor), m_ioctl(std::move(ioctl))
{
    takeDescriptors(descriptors);
}

// Sets up the unit ids that kindOf compares against. With several processing units the last one
// counts; with none, m_processingUnit keeps its initial 2, so requests to the usual id still work
// without descriptors.
void VexaUvcLinuxTransport::takeDescriptors(const QByteArray& descriptors)
{
    m_descriptors = descriptors;
    m_extensionUnits = unitIdsOf(m_descriptors, VexaUvc::VC_EXTENSION_UNIT);
    m_terminals = unitIdsOf(m_descriptors, VexaUvc::VC_INPUT_TERMINAL);
    const QList<int> processingUnits = unitIdsOf(m_descriptors, VexaUvc::VC_PROCESSING_UNIT);
    if (!processingUnits.isEmpty()) {
        m_processingUnit = processingUnits.last();
    }
}

std::shared_ptr<VexaUvcTransport> VexaUvcLinuxTransport::fromDescriptor(int descriptor, Ioctl ioctl)
{
    if (descriptor < 0) {
        VexaUvcSystemLog::write("CameraControl Error: no video node descriptor (%d)", descriptor);
        return nullptr;
    }
    // The duplicate has its own lifetime: closing it in the destructor leaves the caller's
    // descriptor open, and the caller may close its own first. From here on, a failing path must
    // close it, until the transport takes it over.
    const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        VexaUvcSystemLog::write("CameraControl Error: cannot duplicate descriptor %d (%s)", descriptor,
                                std::strerror(errno));
        return nullptr;
    }
    v4l2_capability capability = {};
    int result;
    // Same choice of ioctl and same retry as xioctl, repeated here because no transport object
    // exists yet.
    do {
        result = ioctl ? ioctl(own, VIDIOC_QUERYCAP, &capability) : ::ioctl(own, VIDIOC_QUERYCAP, &capability);
    } while (result == -1 && errno == EINTR);
    // capabilities describes the whole device, device_caps this one node. A camera can have
    // further nodes, such as one for metadata, that do not capture video, so the node's own flags
    // decide when the driver gives them.
    const __u32 caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                         : capability.capabilities;
    if (result != 0 || !(caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE))) {
        VexaUvcSystemLog::write("CameraControl Error: descriptor %d is not a video capture node", descriptor);
        ::close(own);
        return nullptr;
    }
    // The USB device behind the node gives the descriptors (the units and their controls).
    int bus = 0;
    int address = 0;
    struct stat status = {};
    // Only a device node has a meaningful st_rdev. Its numbers lead to the sysfs entry, for
    // example 81:0 to /sys/dev/char/81:0. If any step fails, bus and address stay 0 and the
    // transport is made without descriptors.
    if (::fstat(own, &status) == 0 && S_ISCHR(status.st_mode)) {
        const QString sysfs = QStringLiteral("/sys/dev/char/%1:%2").arg(major(status.st_rdev)).arg(minor(status.st_rdev));
        VexaUsbDeviceFacts facts;
        if (VexaLinuxDeviceIdentity::factsSource()->usbDeviceOf(sysfs, facts)) {
            bus = readAttribute(facts.sysPath, "busnum").toInt();
            address = readAttribute(facts.sysPath, "devnum").toInt();
        }
    }
    return std::make_shared<VexaUvcLinuxTransport>(
        own, bus > 0 && address > 0 ? readDescriptors(bus, address) : QByteArray(), std::move(ioctl));
}

// A signal can interrupt the call before it completes, so EINTR means try again, not failure.
// Other errors go back to the caller as -1 with errno set.
int VexaUvcLinuxTransport::xioctl(unsigned long request, void* argument)
{
    int result;
    do {
        result = m_ioctl ? m_ioctl(m_fd, request, argument) : ::ioctl(m_fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

VexaUvcLinuxTransport::~VexaUvcLinuxTransport()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

// Finds the device by bus and address and copies the extra bytes of its VideoControl interface.
// Each failure gives an empty array, which callers treat as no descriptors.
QByteArray VexaUvcLinuxTransport::readDescriptors(int busNumber, int address)
{
    libusb_context* context = nullptr;
    if (libusb_init(&context) != 0) {
        return {};
    }
    QByteArray descriptors;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    // A failed listing gives a negative count, so the loop is skipped. The loops also end once
    // descriptors is filled, and the shared cleanup below still runs.
    for (ssize_t i = 0; i < count && descriptors.isEmpty(); ++i) {
        libusb_device* device = list[i];
        if (libusb_get_bus_number(device) != busNumber || libusb_get_device_address(device) != address) {
            continue;
        }
        libusb_config_descriptor* config = nullptr;
        if (libusb_get_active_config_descriptor(device, &config) != 0) {
            break;
        }
        for (int n = 0; n < config->bNumInterfaces && descriptors.isEmpty(); ++n) {
            const libusb_interface& interface = config->interface[n];
            if (interface.num_altsetting < 1) {
                continue;
            }
            const libusb_interface_descriptor& setting = interface.altsetting[0];
            // Subclass 1 of the video class is VideoControl; streaming interfaces have another
            // subclass. libusb keeps class-specific descriptors as unparsed extra bytes.
            if (setting.bInterfaceClass == LIBUSB_CLASS_VIDEO && setting.bInterfaceSubClass == 1
                && setting.extra_length > 0) {
                // Makes a deep copy, needed because extra belongs to config, which is freed below.
                descriptors = QByteArray(reinterpret_cast<const char*>(setting.extra), setting.extra_length);
            }
        }
        libusb_free_config_descriptor(config);
    }
    if (list) {
        libusb_free_device_list(list, 1);
    }
    libusb_exit(context);
    return descriptors;
}

// The order matters: an announced extension unit wins even if its id is 1 or equals the default
// processing unit id 2. An id that matches nothing is also sent as an extension unit, leaving the
// driver to accept or refuse it.
VexaUvcLinuxTransport::UnitKind VexaUvcLinuxTransport::kindOf(int unit) const
{
    if (m_extensionUnits.contains(unit)) {
        return UNIT_EXTENSION;
    }
    if (unit == m_processingUnit) {
        return UNIT_PROCESSING_UNIT;
    }
    // Camera-terminal requests are addressed to terminal 1 whatever the descriptors say.
    if (unit == 1 || m_terminals.contains(unit)) {
        return UNIT_CAMERA_TERMINAL;
    }
    return UNIT_EXTENSION;
}

// Reports the full wLength as transferred on success and 0 when the ioctl path fails, since
// neither path yields a partial count.
bool VexaUvcLinuxTransport::sendControlRequest(VexaUvcRequest& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!isOpen() || !request.data || request.wLength == 0) {
        return false;
    }
    const UnitKind kind = kindOf(request.unit());
    const bool done = kind == UNIT_EXTENSION ? extensionUnit(request) : standardControl(kind, request);
    request.transferred = done ? request.wLength : 0;
    return done;
}

// No translation is needed: the driver reads from or writes into request.data according to the
// query code, so the buffer must hold wLength bytes.
bool VexaUvcLinuxTransport::extensionUnit(VexaUvcRequest& request)
{
    uvc_xu_control_query query = {};
    query.unit = static_cast<__u8>(request.unit());
    query.selector = static_cast<__u8>(request.selector());
    query.query = request.bRequest;
    query.size = request.wLength;
    query.data = request.data;
    return xioctl(UVCIOC_CTRL_QUERY, &query) == 0;
}

// Answers a UVC GET code from V4L2. The control is queried first even for GET_CUR, so a missing or
// disabled control fails for every code. The value is still in V4L2 terms; standardControl
// converts exposure modes.
bool VexaUvcLinuxTransport::queryV4l2(unsigned int id, int requestCode, int& value)
{
    v4l2_queryctrl range = {};
    range.id = id;
    if (xioctl(VIDIOC_QUERYCTRL, &range) != 0 || (range.flags & V4L2_CTRL_FLAG_DISABLED)) {
        return false;
    }
    switch (requestCode) {
    case VexaUvc::GET_CUR: {
        v4l2_control control = {id, 0};
        if (xioctl(VIDIOC_G_CTRL, &control) != 0) {
            return false;
        }
        value = control.value;
        return true;
    }
    case VexaUvc::GET_MIN: value = range.minimum; return true;
    case VexaUvc::GET_MAX: value = range.maximum; return true;
    case VexaUvc::GET_DEF: value = range.default_value; return true;
    case VexaUvc::GET_RES: value = range.step; return true;
    // Supports GET and SET.
    case VexaUvc::GET_INFO: value = 0x03; return true;
    default: return false;
    }
}

bool VexaUvcLinuxTransport::setV4l2(unsigned int id, int value)
{
    v4l2_control control = {id, value};
    return xioctl(VIDIOC_S_CTRL, &control) == 0;
}

bool VexaUvcLinuxTransport::standardControl(UnitKind kind, VexaUvcRequest& request)
{
    const int selector = request.selector();
    const int code = request.bRequest;
    const int length = request.wLength;

    if (kind == UNIT_CAMERA_TERMINAL && selector == UVC_CT_PANTILT_ABSOLUTE_CONTROL) {
        // Pan in bytes 0 to 3, tilt in bytes 4 to 7.
        if (length < 8) {
            return false;
        }
        // Both values go in one call because the driver maps them to the same UVC control; two
        // separate writes could move the camera in two steps. Bytes 10 0E 00 00 F0 F1 FF FF set
        // pan to 3600 and tilt to -3600.
        if (code == VexaUvc::SET_CUR) {
            v4l2_ext_control controls[2] = {};
            controls[0].id = V4L2_CID_PAN_ABSOLUTE;
            controls[0].value = takeValue(request.data, 4, true);
            controls[1].id = V4L2_CID_TILT_ABSOLUTE;
            controls[1].value = takeValue(request.data + 4, 4, true);
            v4l2_ext_controls set = {};
            set.which = V4L2_CTRL_WHICH_CUR_VAL;
            set.count = 2;
            set.controls = controls;
            return xioctl(VIDIOC_S_EXT_CTRLS, &set) == 0;
        }
        int pan = 0;
        int tilt = 0;
        // Pan and tilt are queried with the same code, so GET_MIN, for instance, returns both
        // minimums. The buffer is written only after both succeed.
        if (!queryV4l2(V4L2_CID_PAN_ABSOLUTE, code, pan) || !queryV4l2(V4L2_CID_TILT_ABSOLUTE, code, tilt)) {
            return false;
        }
        putValue(pan, request.data, 4);
        putValue(tilt, request.data + 4, length - 4);
        return true;
    }

    const StandardControl* control = kind == UNIT_PROCESSING_UNIT
        ? findControl(kProcessingUnitControls, std::size(kProcessingUnitControls), selector)
        : findControl(kCameraTerminalControls, std::size(kCameraTerminalControls), selector);
    if (!control) {
        return false;
    }
    const bool exposureMode = control->id == V4L2_CID_EXPOSURE_AUTO;

    if (code == VexaUvc::SET_CUR) {
        int value = takeValue(request.data, length, control->isSigned);
        if (exposureMode) {
            // A value that is not exactly one known mode is refused here, before anything reaches
            // the camera.
            value = exposureModeToV4l2(value);
            if (value < 0) {
                return false;
            }
        }
        return setV4l2(control->id, value);
    }

    int value = 0;
    // GET_CUR and GET_DEF yield one menu index, translated further down, and GET_INFO yields flags
    // that are not a mode. The remaining codes need the menu walked.
    if (exposureMode && code != VexaUvc::GET_CUR && code != VexaUvc::GET_INFO && code != VexaUvc::GET_DEF) {
        // The range of the mode is the set of modes the camera offers: GET_RES is their
        // bitmap, GET_MIN and GET_MAX the lowest and highest of them.
        v4l2_queryctrl range = {};
        range.id = control->id;
        if (xioctl(VIDIOC_QUERYCTRL, &range) != 0) {
            return false;
        }
        int bitmap = 0;
        for (int index = range.minimum; index <= range.maximum; ++index) {
            v4l2_querymenu item = {};
            item.id = control->id;
            item.index = static_cast<__u32>(index);
            // A menu can have gaps between minimum and maximum; the driver rejects the entries the
            // camera lacks, and they add no bit.
            if (xioctl(VIDIOC_QUERYMENU, &item) == 0) {
                bitmap |= exposureModeToUvc(index);
            }
        }
        if (bitmap == 0) {
            return false;
        }
        if (code == VexaUvc::GET_RES) {
            value = bitmap;
        } else if (code == VexaUvc::GET_MIN) {
            // Isolates the lowest set bit. With manual and aperture priority the bitmap is 1 | 8 =
            // 9, and 9 & -9 = 1.
            value = bitmap & -bitmap;
        } else if (code == VexaUvc::GET_MAX) {
            // Steps down from the highest mode to the first one offered: for bitmap 3 it goes 8,
            // 4, 2. It ends because bitmap is not zero and holds only bits from 1 to 8.
            value = 8;
            while (!(bitmap & value)) {
                value >>= 1;
            }
        } else {
            return false;
        }
    } else {
        if (!queryV4l2(control->id, code, value)) {
            return false;
        }
        if (exposureMode && code != VexaUvc::GET_INFO) {
            value = exposureModeToUvc(value);
        }
    }
    putValue(value, request.data, length);
    return true;
}
