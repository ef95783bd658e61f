/*
 * Reads and writes the controls of one USB camera through UVC class requests. An init call picks
 * the device and keeps its Video Control interface, which later requests go through. Writes run
 * from setValue through setData and setStructData, reads from getValueForControl or
 * getRangeForControl through getDataFor and getStructDataFor. Both paths end in
 * sendControlRequest, which opens and closes the interface around one transfer.
 */
#include "VIRAveeraControl.h"

#include "LensctlCommon.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace lensctl {
namespace {

constexpr uint8_t kRequestTypeOut = 0x21;  // host to device, class, interface
constexpr uint8_t kRequestTypeIn = 0xA1;   // device to host, class, interface
constexpr int kMaxValueBytes = 64;         // value transfers read at most this much

// Selector numbers repeat between UVC units, so the unit id has to match too: selector 2 on a
// camera terminal is the auto-exposure mode and must keep its raw value.
bool isBrightness(int selector, int unit)
{
    return selector == 2 && unit == 3;
}

}  // namespace

VIRAveeraControl::~VIRAveeraControl()
{
    if (interface_)
        interface_->close();
}

bool VIRAveeraControl::initWithLocationID(uint32_t locationId)
{
    for (const std::shared_ptr<UsbDevice>& device : services()->usbDevices()) {
        if (!device || device->locationId() != locationId)
            continue;
        // Only this lookup fills in the serial number; initWithVendorID leaves serialNum_ as it
        // was.
        serialNum_ = getUSBSerialNumber(*device);
        logLine("DeviceSerialNumber = %s", qUtf8Printable(serialNum_));
        interface_ = getControlInferaceWithDeviceInterface(*device);
        break;
    }
    return interface_ != nullptr;
}

bool VIRAveeraControl::initWithVendorID(uint32_t vendorId, uint32_t productId)
{
    for (const std::shared_ptr<UsbDevice>& device : services()->usbDevices()) {
        if (device && device->vendorId() == vendorId && device->productId() == productId) {
            interface_ = getControlInferaceWithDeviceInterface(*device);
            break;
        }
    }
    return interface_ != nullptr;
}

QString VIRAveeraControl::getUSBSerialNumber(UsbDevice& device)
{
    uint8_t index = 0;
    if (!device.serialNumberIndex(&index)) {
        std::printf("Could not get serial number string index (error: %x)\n", 0xe00002c2u);
        return QString();
    }
    uint8_t buffer[256];
    std::memset(buffer, 0, sizeof buffer);
    // A standard GET_DESCRIPTOR request: 0x03 in the high byte asks for a string descriptor, the
    // low byte is its index, and 0x0409 selects US English.
    const int received =
        device.deviceRequestIn(0x80, 6, uint16_t(0x0300 + index), 0x0409, buffer, sizeof buffer);
    if (received < 0) {
        std::printf("Could not get serial number string using index\n");
        return QString();
    }
    // The descriptor's own length (byte 0) is the device's word: never read past what was
    // received, and keep whole UTF-16 code units.
    int bytes = std::min<int>(buffer[0], std::min<int>(received, sizeof buffer)) - 2;
    // The two header bytes are already taken off, so a shorter reply would go negative and is
    // raised to 0. Clearing the lowest bit drops half a code unit: a length of 9 leaves 7, then 6
    // bytes, or 3 characters.
    bytes = std::max(bytes, 0) & ~1;
    QString serial;
    serial.reserve(bytes / 2);
    for (int i = 0; i < bytes; i += 2)
        serial.append(QChar(char16_t(buffer[2 + i] | (buffer[3 + i] << 8))));
    std::fprintf(stderr, "%s\n", serial.toUtf8().constData());
    return serial;
}

std::shared_ptr<UvcTransport> VIRAveeraControl::getControlInferaceWithDeviceInterface(UsbDevice& device)
{
    return device.videoControlInterface();
}

bool VIRAveeraControl::sendControlRequest(UvcRequestBlock& block)
{
    if (!interface_)
        return false;
    if (!interface_->open())
        return false;
    block.bytesDone = 0;
    // The transport takes unit and selector as plain numbers, so they are shifted back out of the
    // high bytes: index 0x0300 and value 0x0200 become unit 3 and selector 2.
    const bool ok = interface_->request(block.request, uint8_t(block.index >> 8),
                                        uint8_t(block.value >> 8), block.length,
                                        static_cast<uint8_t*>(block.data));
    if (ok)
        block.bytesDone = block.length;
    interface_->close();
    return ok;
}

bool VIRAveeraControl::setData(int value, int length, int selector, int unit)
{
    if (length < 0 || length > kMaxValueBytes)
        return false;
    uint8_t bytes[kMaxValueBytes] = {};
    const uint32_t v = uint32_t(value);
    // Lowest byte first, as UVC expects: 300 in two bytes is 0x2C, 0x01. The loop stops at 4
    // because shifting a 32-bit value by 32 is undefined; further bytes stay 0.
    for (int i = 0; i < length && i < 4; ++i)
        bytes[i] = uint8_t(v >> (8 * i));
    return setStructData(bytes, length, selector, unit);
}

bool VIRAveeraControl::setStructData(const uint8_t* bytes, int length, int selector, int unit)
{
    if (length < 0 || length > 0xffff || (length > 0 && !bytes))
        return false;
    // The block's data pointer is not const, so it gets a copy that lives until the transfer has
    // returned.
    std::vector<uint8_t> copy(bytes, bytes + length);
    UvcRequestBlock block;
    block.requestType = kRequestTypeOut;
    block.request = kUvcSetCur;
    block.value = uint16_t(selector << 8);
    block.index = uint16_t(unit << 8);
    block.length = uint16_t(length);
    block.data = copy.data();
    return sendControlRequest(block);
}

int VIRAveeraControl::getDataFor(int request, int length, int selector, int unit, bool* ok)
{
    // Cleared first, so that each early return below reports failure.
    if (ok)
        *ok = false;
    if (length < 0 || length > kMaxValueBytes)
        return 0;
    uint8_t bytes[kMaxValueBytes] = {};
    if (!getStructDataFor(request, length, selector, unit, bytes))
        return 0;
    uint32_t value = 0;
    for (int i = 0; i < length && i < 4; ++i)
        value |= uint32_t(bytes[i]) << (8 * i);
    int result = int(value);
    if (isBrightness(selector, unit) && result >= 129 && result <= 255)
        result -= 256;
    if (ok)
        *ok = true;
    return result;
}

bool VIRAveeraControl::getStructDataFor(int request, int length, int selector, int unit,
                                        uint8_t* buffer)
{
    if (length < 0 || length > 0xffff || (length > 0 && !buffer))
        return false;
    UvcRequestBlock block;
    block.requestType = kRequestTypeIn;
    block.request = uint8_t(request);
    block.value = uint16_t(selector << 8);
    block.index = uint16_t(unit << 8);
    block.length = uint16_t(length);
    block.data = buffer;
    return sendControlRequest(block);
}

std::pair<int64_t, int64_t> VIRAveeraControl::getRangeForControl(const UvcControlRecord& control)
{
    const int64_t minimum = getDataFor(kUvcGetMin, control.size, control.selector, control.unit);
    const int64_t maximum = getDataFor(kUvcGetMax, control.size, control.selector, control.unit);
    return {minimum, maximum};
}

int VIRAveeraControl::getValueForControl(const UvcControlRecord& control, bool* ok)
{
    int value = getDataFor(kUvcGetCur, control.size, control.selector, control.unit, ok);
    if (isBrightness(control.selector, control.unit))
        value = mapForBrightnessValue(value, true);
    return value;
}

bool VIRAveeraControl::setValue(int value, const UvcControlRecord& control)
{
    if (isBrightness(control.selector, control.unit))
        value = mapForBrightnessValue(value, false);
    return setData(value, control.size, control.selector, control.unit);
}

float VIRAveeraControl::mapValue(float value, float fromMin, float fromMax, float toMin, float toMax)
{
    // Linear and not clamped: 25 from 0..100 to 0..200 gives 50, and 150 gives 300. fromMin and
    // fromMax must differ, as their distance is the divisor.
    return (value - fromMin) / (fromMax - fromMin) * (toMax - toMin) + toMin;
}

// Converts between signed brightness and its 16-bit two's complement form: -5 is written as 65531
// (0xFFFB), and 65531 is read as -5. 0 to 127 passes unchanged both ways; a value outside the
// accepted ranges becomes 0.
int VIRAveeraControl::mapForBrightnessValue(int value, bool reading)
{
    if (reading && value >= 0xFF81 && value <= 0xFFFF)
        return value - 0x10000;
    if (!reading && value >= -127 && value <= -1)
        return value + 0x10000;
    if (value >= 0 && value <= 127)
        return value;
    return 0;
}

}  // namespace lensctl
