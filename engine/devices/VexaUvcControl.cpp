/*
 * Reads and changes a webcam's picture settings by building USB Video Class control requests and
 * handing them to a transport. Opening a camera finds its transport, wraps it in a
 * VIRAveeraControl and returns that object as an opaque handle, which the caller must pass to
 * close. The constructor reads the camera's descriptors once, to learn the processing unit's id
 * and which controls exist. Later calls use the control number as an index into kControls, whose
 * row says which unit, selector and bytes to use. Extension-unit blocks skip the table but go
 * through the same sendControlRequest. The replaceable transport finder is the state shared by all
 * handles, guarded by a mutex.
 */
#include "VexaUvcControl.h"

#include <QMutex>
#include <QtGlobal>
#include <cstdarg>
#include <cstdio>
#include <syslog.h>
#include <vector>

#include "VexaTestCameraControls.h"
#include "VexaUvcLinuxTransport.h"
#include "VexaUvcSystemLog.h"

namespace {

// These strings are the keys under which m_unitIds holds the unit ids, and each table row names
// its unit by one of them.
const char kTerminalKey[] = "UVC_INPUT_TERMINAL_ID";
const char kProcessingUnitKey[] = "UVC_PROCESSING_UNIT_ID";
// The unit ids assumed before the descriptors are read.
constexpr int kDefaultTerminalId = 1;
constexpr int kDefaultProcessingUnitId = 2;

using E = VexaUvcControlInfo;
// A row gives the unit kind (1 terminal, 2 processing unit), the unit's key, the selector, the
// size of the whole control, the offset and length of the value within it, the control's bit in
// the unit's bitmap, and the encoding. UVC_CONTROL values are used directly as row numbers, so the
// order of rows must follow them. Pan and tilt show why offset and size are separate: both use
// selector 13 and 8 bytes, with pan in bytes 0 to 3 and tilt in bytes 4 to 7.
const VexaUvcControlInfo kControls[] = {
    {2, kProcessingUnitKey, 2, 2, 0, 2, 0, E::SIGNED_16},    // 0 brightness
    {2, kProcessingUnitKey, 3, 2, 0, 2, 1, E::SIGNED_16},    // 1 contrast
    {2, kProcessingUnitKey, 7, 2, 0, 2, 3, E::UNSIGNED_16},  // 2 saturation
    {2, kProcessingUnitKey, 6, 2, 0, 2, 2, E::SIGNED_16},    // 3 hue
    {2, kProcessingUnitKey, 16, 1, 0, 1, 11, E::UNSIGNED_8}, // 4 hue auto
    {2, kProcessingUnitKey, 9, 2, 0, 2, 5, E::UNSIGNED_16},  // 5 gamma
    {2, kProcessingUnitKey, 8, 2, 0, 2, 4, E::UNSIGNED_16},  // 6 sharpness
    {2, kProcessingUnitKey, 10, 2, 0, 2, 6, E::UNSIGNED_16}, // 7 white-balance temperature
    {2, kProcessingUnitKey, 11, 1, 0, 1, 12, E::UNSIGNED_8}, // 8 white-balance temperature auto
    {2, kProcessingUnitKey, 1, 2, 0, 2, 8, E::UNSIGNED_16},  // 9 backlight compensation
    {1, kTerminalKey, 4, 4, 0, 4, 3, E::SIGNED_32},          // 10 exposure time, absolute
    {1, kTerminalKey, 2, 1, 0, 1, 1, E::UNSIGNED_8},         // 11 auto-exposure mode
    {2, kProcessingUnitKey, 5, 1, 0, 1, 10, E::UNSIGNED_8},  // 12 power-line frequency
    {1, kTerminalKey, 6, 2, 0, 2, 5, E::UNSIGNED_16},        // 13 focus, absolute
    {1, kTerminalKey, 8, 1, 0, 1, 17, E::UNSIGNED_8},        // 14 focus auto
    {1, kTerminalKey, 3, 1, 0, 1, 2, E::UNSIGNED_8},         // 15 auto-exposure priority
    {2, kProcessingUnitKey, 4, 2, 0, 2, 9, E::SIGNED_16},    // 16 gain
    {1, kTerminalKey, 11, 2, 0, 2, 9, E::SIGNED_16},         // 17 zoom, absolute
    {1, kTerminalKey, 13, 8, 0, 4, 11, E::SIGNED_32},        // 18 pan
    {1, kTerminalKey, 13, 8, 4, 4, 11, E::SIGNED_32},        // 19 tilt
};
constexpr int kControlCount = sizeof(kControls) / sizeof(kControls[0]);


// Turns little-endian bytes into a number as the row's encoding says. The bytes F6 FF give -10 as
// SIGNED_16 but 65526 as UNSIGNED_16. The caller must supply as many bytes as the encoding needs.
int decode(const unsigned char* bytes, VexaUvcControlInfo::ENCODING encoding)
{
    switch (encoding) {
    case VexaUvcControlInfo::UNSIGNED_8: return bytes[0];
    case VexaUvcControlInfo::SIGNED_16: return static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
    case VexaUvcControlInfo::UNSIGNED_16: return bytes[0] | (bytes[1] << 8);
    case VexaUvcControlInfo::SIGNED_32: return VexaUvcControl::signedOf(bytes, 4);
    }
    return -1;
}

// Writes the low bytes of the value, lowest first, so -10 in two bytes becomes F6 FF. Higher bytes
// are dropped without notice: 300 in a one-byte control is sent as 44, so the caller has to keep
// the value in range.
void encode(int value, unsigned char* bytes, int length)
{
    const auto raw = static_cast<uint32_t>(value);
    for (int i = 0; i < length; ++i) {
        bytes[i] = static_cast<unsigned char>(raw >> (8 * i));
    }
}

QMutex g_finderMutex;
// The finder is built on first use. Hold g_finderMutex while touching the returned reference, as
// setTransportFinder and findTransport do.
VexaUvcControl::TransportFinder& finderSlot()
{
    static VexaUvcControl::TransportFinder finder;
    return finder;
}

VIRAveeraControl* controlOf(void* handle)
{
    return static_cast<VIRAveeraControl*>(handle);
}

} // namespace

void VexaUvcSystemLog::write(const char* format, ...)
{
    // Longer messages are cut to 511 characters plus the terminator. The finished text is then
    // passed as an argument to "%s", so a percent sign in it is not taken as a format again.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    syslog(LOG_USER | LOG_ERR, "%s", text);
    // Through Qt's messages: the program's log keeps it (standard error alone did not).
    qWarning("%s", text);
}

// --- VIRAveeraControl ------------------------------------------------------------------------

VIRAveeraControl::VIRAveeraControl(std::shared_ptr<VexaUvcTransport> transport)
    : m_interface(std::move(transport))
{
    // The defaults go in before the descriptors are read, so a processing unit found there
    // replaces its entry, while a camera without a transport or with unusable descriptors still
    // has an id for both keys.
    m_unitIds.insert(QLatin1String(kTerminalKey), kDefaultTerminalId);
    m_unitIds.insert(QLatin1String(kProcessingUnitKey), kDefaultProcessingUnitId);
    if (m_interface) {
        readDescriptors();
    }
}

// The result is an object even when no transport was found; the caller has to ask hasInterface()
// before relying on it.
std::unique_ptr<VIRAveeraControl> VIRAveeraControl::initWithLocationID(unsigned int locationId)
{
    return std::make_unique<VIRAveeraControl>(VexaUvcControl::findTransport(locationId));
}

// Walks the descriptor bytes, where each entry starts with its own length and type, and keeps the
// control bitmaps of the input terminal and the processing unit. On malformed data it stops early,
// and a unit not reached stays marked as absent, which isSupported treats as unknown. If several
// entries of a kind match, the last one wins.
void VIRAveeraControl::readDescriptors()
{
    const QByteArray descriptors = m_interface->videoControlDescriptors();
    const auto* d = reinterpret_cast<const unsigned char*>(descriptors.constData());
    const int size = descriptors.size();

    // The first class-specific descriptor must be the VideoControl header.
    int header = 0;
    // Skips entries ahead of the first class-specific one. A length of 0 would never advance, so
    // it ends the search.
    while (header + 2 <= size && d[header + 1] != VexaUvc::CS_INTERFACE) {
        if (d[header] == 0) {
            return;
        }
        header += d[header];
    }
    // Seven bytes are needed because the total length sits in bytes 5 and 6 of the header.
    if (header + 7 > size || d[header] < 7 || d[header + 2] != VexaUvc::VC_HEADER) {
        return;
    }
    const int total = d[header + 5] | (d[header + 6] << 8);
    // The walk ends at the stated total or at the bytes really received, whichever comes first.
    // For the descriptors built for a test camera the total is 13 + 18 + 11 = 42: the terminal is
    // read at 13, the unit at 31, and the loop stops at 42.
    const int end = std::min(size, header + total);
    for (int at = header + d[header]; at + 3 <= end;) {
        const int length = d[at];
        if (length == 0) {
            break;
        }
        // An entry may claim more bytes than remain, so reads are bounded by what is available,
        // and the bitmap is shortened to fit. An 18-byte terminal entry with a bitmap size of 3
        // has 18 - 15 = 3 bytes left and keeps all of them.
        const int available = std::min(length, end - at);
        if (d[at + 1] == VexaUvc::CS_INTERFACE && d[at + 2] == VexaUvc::VC_INPUT_TERMINAL && available >= 15
            && d[at + 14] != 0) {
            const int count = std::min<int>(d[at + 14], available - 15);
            m_terminalControlsAvailable = QByteArray(reinterpret_cast<const char*>(d + at + 15), count);
            m_hasTerminalControls = true;
        } else if (d[at + 1] == VexaUvc::CS_INTERFACE && d[at + 2] == VexaUvc::VC_PROCESSING_UNIT && available >= 8
                   && d[at + 7] != 0) {
            m_unitIds.insert(QLatin1String(kProcessingUnitKey), d[at + 3]);
            const int count = std::min<int>(d[at + 7], available - 8);
            m_processingUnitControlsAvailable = QByteArray(reinterpret_cast<const char*>(d + at + 8), count);
            m_hasProcessingUnitControls = true;
        }
        at += length;
    }
}

bool VIRAveeraControl::sendControlRequest(VexaUvcRequest& request)
{
    if (!m_interface) {
        VexaUvcSystemLog::write("CameraControl Error: No interface to send request");
        return false;
    }
    // Reset so that a reused request cannot show an earlier count; blockRequest compares this
    // field with the length it asked for.
    request.transferred = 0;
    return m_interface->sendControlRequest(request);
}

bool VIRAveeraControl::setData2(unsigned char* data, int length, int selector, int unitId)
{
    VexaUvcRequest request;
    request.bmRequestType = VexaUvc::REQUEST_TYPE_SET;
    request.bRequest = VexaUvc::SET_CUR;
    // The selector and the unit id each go in the high byte with the low byte 0, so selector 2 on
    // unit 2 gives 0x0200 in both fields.
    request.wValue = static_cast<uint16_t>(selector << 8);
    request.wIndex = static_cast<uint16_t>(unitId << 8);
    request.wLength = static_cast<uint16_t>(length);
    request.data = data;
    return sendControlRequest(request);
}

// Fetches current values, limits and control information alike, depending on requestCode. The
// buffer must have room for length bytes.
bool VIRAveeraControl::getDataFor(int requestCode, int length, int selector, int unitId, unsigned char* data)
{
    VexaUvcRequest request;
    request.bmRequestType = VexaUvc::REQUEST_TYPE_GET;
    request.bRequest = static_cast<uint8_t>(requestCode);
    request.wValue = static_cast<uint16_t>(selector << 8);
    request.wIndex = static_cast<uint16_t>(unitId << 8);
    request.wLength = static_cast<uint16_t>(length);
    request.data = data;
    return sendControlRequest(request);
}

// Returns a pointer into the static table, so nobody frees it. The null after the last row is also
// what ends the loop that probes a test camera's controls.
const VexaUvcControlInfo* VIRAveeraControl::getControlInfo(int index)
{
    return index >= 0 && index < kControlCount ? &kControls[index] : nullptr;
}

int VIRAveeraControl::unitIdOf(const VexaUvcControlInfo& info) const
{
    return m_unitIds.value(QLatin1String(info.unitKey));
}

// Asks for the whole control and then picks out this row's part, so the tilt limit comes from
// bytes 4 to 7 of an 8-byte answer. value is left alone on failure, which lets a caller tell a
// failed read from a real -1.
bool VIRAveeraControl::readRangeValue(int index, int requestCode, int& value)
{
    const VexaUvcControlInfo* info = getControlInfo(index);
    if (!info) {
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(info->size), 0);
    if (!getDataFor(requestCode, info->size, info->selector, unitIdOf(*info), bytes.data())) {
        return false;
    }
    value = VexaUvcControl::signedOf(bytes.data() + info->offset, info->length);
    return true;
}

// Folds failure into -1, which a signed control can also have as a genuine limit. Use
// readRangeValue where the difference matters.
int VIRAveeraControl::readRange(int index, int requestCode)
{
    int value = -1;
    return readRangeValue(index, requestCode, value) ? value : -1;
}

int VIRAveeraControl::getMinSetting(int index) { return readRange(index, VexaUvc::GET_MIN); }
int VIRAveeraControl::getMaxSetting(int index) { return readRange(index, VexaUvc::GET_MAX); }
int VIRAveeraControl::getDefaultSetting(int index) { return readRange(index, VexaUvc::GET_DEF); }
int VIRAveeraControl::getStepSetting(int index) { return readRange(index, VexaUvc::GET_RES); }

// Decides in two steps: the unit's bitmap must have the control's bit set, and the camera must
// then accept a GET_INFO request. Only the success of that request counts; the answer's bytes are
// not looked at.
bool VIRAveeraControl::isSupported(int index)
{
    const VexaUvcControlInfo* info = getControlInfo(index);
    if (!info) {
        return false;
    }
    const bool terminal = info->unitKind == 1;
    const bool present = terminal ? m_hasTerminalControls : m_hasProcessingUnitControls;
    // Without a descriptor for the unit there is no bitmap to consult, so the control is reported
    // as supported without asking the camera.
    if (!present) {
        return true;
    }
    const QByteArray& bitmap = terminal ? m_terminalControlsAvailable : m_processingUnitControlsAvailable;
    // Focus auto has bit 17, which is byte 2, mask 0x02. A bitmap too short to contain the byte
    // means the control is absent.
    const int byte = info->bit / 8;
    if (byte >= bitmap.size() || !(static_cast<unsigned char>(bitmap.at(byte)) & (1u << (info->bit % 8)))) {
        return false;
    }
    std::vector<unsigned char> answer(static_cast<size_t>(info->size), 0);
    return getDataFor(VexaUvc::GET_INFO, info->size, info->selector, unitIdOf(*info), answer.data());
}

bool VIRAveeraControl::readValue(int index, int& value)
{
    const VexaUvcControlInfo* info = getControlInfo(index);
    if (!info) {
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(info->size), 0);
    if (!getDataFor(VexaUvc::GET_CUR, info->size, info->selector, unitIdOf(*info), bytes.data())) {
        return false;
    }
    value = decode(bytes.data() + info->offset, info->encoding);
    return true;
}

// Builds the whole control in a buffer, puts the value at the row's offset and sends everything.
// It checks neither isSupported nor the limits, so a refusal shows only as a failed request.
bool VIRAveeraControl::writeValue(int index, int value)
{
    const VexaUvcControlInfo* info = getControlInfo(index);
    if (!info) {
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(info->size), 0);
    if (index == UVC_CONTROL_PAN || index == UVC_CONTROL_TILT) {
        // Pan and tilt share one control: keep the other half as the camera has it.
        if (!getDataFor(VexaUvc::GET_CUR, info->size, info->selector, unitIdOf(*info), bytes.data())) {
            // Writing anyway would send zeros for the other axis and move it. After a good read,
            // setting tilt to 3600 changes bytes 4 to 7 to 10 0E 00 00 and leaves pan's bytes as
            // they were.
            return false;
        }
    } else if (index == UVC_CONTROL_WHITE_BALANCE_AUTO || index == UVC_CONTROL_HUE_AUTO) {
        // These two switches accept any nonzero value as on; other controls, the auto-exposure
        // mode among them, are sent as given.
        value = value != 0 ? 1 : 0;
    }
    encode(value, bytes.data() + info->offset, info->length);
    return setData2(bytes.data(), info->size, info->selector, unitIdOf(*info));
}

// --- VexaUvcControl --------------------------------------------------------------------------

int VexaUvcControl::signedOf(const unsigned char* bytes, int length)
{
    // Assembles the bytes lowest first, then narrows to the given width so that the sign bit is
    // extended: F6 FF with length 2 becomes -10. Length must not exceed 4, because a shift by 32
    // or more is undefined for a 32-bit value.
    uint32_t raw = 0;
    for (int i = 0; i < length; ++i) {
        raw |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    }
    switch (length) {
    case 1: return static_cast<int8_t>(raw);
    case 2: return static_cast<int16_t>(raw);
    default: return static_cast<int32_t>(raw);
    }
}

// Replaces the built-in lookup for later opens; an empty function brings the built-in lookup back.
// Handles already open keep their transports.
void VexaUvcControl::setTransportFinder(TransportFinder finder)
{
    QMutexLocker lock(&g_finderMutex);
    finderSlot() = std::move(finder);
}

std::shared_ptr<VexaUvcTransport> VexaUvcControl::findTransport(unsigned int locationId)
{
    TransportFinder finder;
    {
        // Only the copy is made under the lock. The finder then runs without it, so a slow lookup
        // does not block other threads and a finder may itself call setTransportFinder without
        // deadlock.
        QMutexLocker lock(&g_finderMutex);
        finder = finderSlot();
    }
    // An installed finder has the last word: if it returns null, the built-in lookups are not
    // tried.
    if (finder) {
        return finder(locationId);
    }
    // A test camera answers through its provider; any other camera through its video node.
    if (std::shared_ptr<VexaUvcTransport> testCamera = VexaTestCameraControls::find(locationId)) {
        return testCamera;
    }
    return VexaUvcLinuxTransport::find(locationId);
}

// The handle is cleared first, so it is null after a refused open. On success, ownership passes to
// the caller, who must give the handle to close.
bool VexaUvcControl::open(unsigned int locationId, void** handle)
{
    if (!handle) {
        return false;
    }
    *handle = nullptr;
    std::unique_ptr<VIRAveeraControl> control = VIRAveeraControl::initWithLocationID(locationId);
    if (!control->hasInterface()) {
        // Without a reachable camera every request would fail: refuse the open, so that the
        // caller does not hold a controller that can do nothing.
        VexaUvcSystemLog::write("CameraControl Error: no camera with a VideoControl interface at location 0x%08x",
                                locationId);
        return false;
    }
    *handle = control.release();
    return true;
}

// Takes a ready transport instead of searching for one. A refused call leaves the handle variable
// as it was.
bool VexaUvcControl::open(std::shared_ptr<VexaUvcTransport> transport, void** handle)
{
    if (!handle || !transport) {
        return false;
    }
    *handle = new VIRAveeraControl(std::move(transport));
    return true;
}

// Accepts null. Any other handle must come from open and be closed once, since it is cast back and
// deleted without a check.
void VexaUvcControl::close(void* handle)
{
    delete controlOf(handle);
}

bool VexaUvcControl::getSetting(void* handle, UVC_CONTROL control, int* minimum, int* maximum, int* defaultValue,
                                int* step)
{
    VIRAveeraControl* object = controlOf(handle);
    if (!object || !object->isSupported(control)) {
        return false;
    }
    // Each limit is a request of its own, and one that fails arrives as -1 while the function
    // still returns true.
    const int min = object->getMinSetting(control);
    const int max = object->getMaxSetting(control);
    const int def = object->getDefaultSetting(control);
    const int res = object->getStepSetting(control);
    if (minimum) {
        *minimum = min;
    }
    if (maximum) {
        *maximum = max;
    }
    if (defaultValue) {
        *defaultValue = def;
    }
    if (step) {
        *step = res;
    }
    return true;
}

bool VexaUvcControl::isSupported(void* handle, UVC_CONTROL control)
{
    return handle && controlOf(handle)->isSupported(control);
}

// Unlike the default from getSetting, this separates a failed read from a default of -1 and makes
// no isSupported check.
bool VexaUvcControl::getDefaultValue(void* handle, UVC_CONTROL control, int& value)
{
    return handle && controlOf(handle)->readRangeValue(control, VexaUvc::GET_DEF, value);
}

bool VexaUvcControl::getValue(void* handle, UVC_CONTROL control, int& value)
{
    return handle && controlOf(handle)->readValue(control, value);
}

bool VexaUvcControl::setValue(void* handle, UVC_CONTROL control, int value)
{
    return handle && controlOf(handle)->writeValue(control, value);
}

namespace {
// One whole-block request to an extension unit; a block moved only in part counts as failed.
bool blockRequest(void* handle, bool write, int unit, int selector, int length, unsigned char* data)
{
    // wLength has 16 bits, so a length of 0x10000 would wrap to 0; such lengths are refused here.
    if (!handle || !data || length <= 0 || length > 0xFFFF) {
        return false;
    }
    VexaUvcRequest request;
    request.bmRequestType = write ? VexaUvc::REQUEST_TYPE_SET : VexaUvc::REQUEST_TYPE_GET;
    request.bRequest = static_cast<uint8_t>(write ? VexaUvc::SET_CUR : VexaUvc::GET_CUR);
    request.wValue = static_cast<uint16_t>(selector << 8);
    request.wIndex = static_cast<uint16_t>(unit << 8);
    request.wLength = static_cast<uint16_t>(length);
    request.data = data;
    return controlOf(handle)->sendControlRequest(request) && request.transferred == length;
}
} // namespace

bool VexaUvcControl::getControl(void* handle, int unit, int selector, int length, unsigned char* data)
{
    return blockRequest(handle, false, unit, selector, length, data);
}

bool VexaUvcControl::setControl(void* handle, int unit, int selector, int length, unsigned char* data)
{
    return blockRequest(handle, true, unit, selector, length, data);
}

// A null handle gives 0 and a failed read gives -1, so the two cases stay apart, though either
// number can also be a real setting.
int VexaUvcControl::getOrMinusOne(void* handle, UVC_CONTROL control)
{
    if (!handle) {
        return 0;
    }
    int value = -1;
    return controlOf(handle)->readValue(control, value) ? value : -1;
}

// Reports 0 for a null handle and for a failed read, so an unreadable switch looks the same as one
// that is off.
int VexaUvcControl::getAuto(void* handle, UVC_CONTROL control)
{
    int value = 0;
    return handle && controlOf(handle)->readValue(control, value) ? value : 0;
}

// The named functions from here on only fix the control number. Setters return whether the request
// succeeded; getters differ in what they return on failure, depending on the helper they use.
bool VexaUvcControl::setBrightness(void* h, int v) { return setValue(h, UVC_CONTROL_BRIGHTNESS, v); }
int VexaUvcControl::getBrightness(void* h) { return getOrMinusOne(h, UVC_CONTROL_BRIGHTNESS); }
bool VexaUvcControl::setContrast(void* h, int v) { return setValue(h, UVC_CONTROL_CONTRAST, v); }
int VexaUvcControl::getContrast(void* h) { return getOrMinusOne(h, UVC_CONTROL_CONTRAST); }
bool VexaUvcControl::setSaturation(void* h, int v) { return setValue(h, UVC_CONTROL_SATURATION, v); }
int VexaUvcControl::getSaturation(void* h) { return getOrMinusOne(h, UVC_CONTROL_SATURATION); }
bool VexaUvcControl::setHue(void* h, int v) { return setValue(h, UVC_CONTROL_HUE, v); }
int VexaUvcControl::getHue(void* h) { return getOrMinusOne(h, UVC_CONTROL_HUE); }
bool VexaUvcControl::setAutoHue(void* h, int v) { return setValue(h, UVC_CONTROL_HUE_AUTO, v); }
int VexaUvcControl::getAutoHue(void* h) { return getAuto(h, UVC_CONTROL_HUE_AUTO); }
bool VexaUvcControl::setGamma(void* h, int v) { return setValue(h, UVC_CONTROL_GAMMA, v); }
int VexaUvcControl::getGamma(void* h) { return getOrMinusOne(h, UVC_CONTROL_GAMMA); }
bool VexaUvcControl::setWhiteBalance(void* h, int v) { return setValue(h, UVC_CONTROL_WHITE_BALANCE, v); }
int VexaUvcControl::getWhiteBalance(void* h) { return getOrMinusOne(h, UVC_CONTROL_WHITE_BALANCE); }
bool VexaUvcControl::setAutoWhiteBalance(void* h, int v) { return setValue(h, UVC_CONTROL_WHITE_BALANCE_AUTO, v); }
int VexaUvcControl::getAutoWhiteBalance(void* h) { return getAuto(h, UVC_CONTROL_WHITE_BALANCE_AUTO); }
bool VexaUvcControl::setBacklightCompensation(void* h, int v)
{
    return setValue(h, UVC_CONTROL_BACKLIGHT_COMPENSATION, v);
}
int VexaUvcControl::getBacklightCompensation(void* h) { return getOrMinusOne(h, UVC_CONTROL_BACKLIGHT_COMPENSATION); }
// The value is sent unscaled. UVC counts exposure time in steps of 0.1 ms, so 100 means 10 ms.
bool VexaUvcControl::setExposure(void* h, int v) { return setValue(h, UVC_CONTROL_EXPOSURE, v); }
int VexaUvcControl::getExposure(void* h) { return getOrMinusOne(h, UVC_CONTROL_EXPOSURE); }
// Takes the camera's mode number, not an on/off flag, since writeValue does not reduce it to 0 or
// 1.
bool VexaUvcControl::setAutoExposure(void* h, int v) { return setValue(h, UVC_CONTROL_AUTO_EXPOSURE, v); }
int VexaUvcControl::getAutoExposure(void* h) { return getAuto(h, UVC_CONTROL_AUTO_EXPOSURE); }
bool VexaUvcControl::setFocus(void* h, int v) { return setValue(h, UVC_CONTROL_FOCUS, v); }
int VexaUvcControl::getFocus(void* h) { return getOrMinusOne(h, UVC_CONTROL_FOCUS); }
bool VexaUvcControl::setAutoFocus(void* h, int v) { return setValue(h, UVC_CONTROL_FOCUS_AUTO, v); }
int VexaUvcControl::getAutoFocus(void* h) { return getAuto(h, UVC_CONTROL_FOCUS_AUTO); }
bool VexaUvcControl::setSharpness(void* h, int v) { return setValue(h, UVC_CONTROL_SHARPNESS, v); }
int VexaUvcControl::getSharpness(void* h) { return getOrMinusOne(h, UVC_CONTROL_SHARPNESS); }
bool VexaUvcControl::setPowerLineFrequency(void* h, int v) { return setValue(h, UVC_CONTROL_POWER_LINE_FREQUENCY, v); }
// 0 is a setting of its own here, so a failed read is reported as -1 rather than through getAuto.
int VexaUvcControl::getPowerLineFrequency(void* h) { return getOrMinusOne(h, UVC_CONTROL_POWER_LINE_FREQUENCY); }
bool VexaUvcControl::setAutoExposurePriority(void* h, int v)
{
    return setValue(h, UVC_CONTROL_AUTO_EXPOSURE_PRIORITY, v);
}
int VexaUvcControl::getAutoExposurePriority(void* h) { return getOrMinusOne(h, UVC_CONTROL_AUTO_EXPOSURE_PRIORITY); }
bool VexaUvcControl::setGain(void* h, int v) { return setValue(h, UVC_CONTROL_GAIN, v); }
int VexaUvcControl::getGain(void* h) { return getOrMinusOne(h, UVC_CONTROL_GAIN); }
bool VexaUvcControl::setZoom(void* h, int v) { return setValue(h, UVC_CONTROL_ZOOM, v); }
int VexaUvcControl::getZoom(void* h) { return getOrMinusOne(h, UVC_CONTROL_ZOOM); }
// UVC measures pan and tilt in arc seconds, so 3600 is one degree. Each set first reads the
// current pair from the camera and fails if that read fails.
bool VexaUvcControl::setPan(void* h, int v) { return setValue(h, UVC_CONTROL_PAN, v); }
int VexaUvcControl::getPan(void* h) { return getOrMinusOne(h, UVC_CONTROL_PAN); }
bool VexaUvcControl::setTilt(void* h, int v) { return setValue(h, UVC_CONTROL_TILT, v); }
int VexaUvcControl::getTilt(void* h) { return getOrMinusOne(h, UVC_CONTROL_TILT); }
