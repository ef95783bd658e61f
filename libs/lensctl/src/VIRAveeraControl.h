// UVC class requests to one camera (camera terminal, processing unit, extension units) and
// the camera's USB serial number, found in the USB registry by location id or by ids.
#pragma once

#include "SystemServices.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>

namespace lensctl {

// One camera or unit control: unit or terminal id, control selector, data length in bytes.
struct UvcControlRecord {
    int32_t unit;
    int32_t selector;
    int32_t size;
};

// A device request as the USB stack takes it.
struct UvcRequestBlock {
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;
    void* data = nullptr;
    uint32_t bytesDone = 0;
};

enum UvcRequest : uint8_t {
    kUvcSetCur = 0x01,
    kUvcGetCur = 0x81,
    kUvcGetMin = 0x82,
    kUvcGetMax = 0x83,
    kUvcGetDef = 0x87,
};

class VIRAveeraControl {
public:
    VIRAveeraControl() = default;
    virtual ~VIRAveeraControl();
    VIRAveeraControl(const VIRAveeraControl&) = delete;
    VIRAveeraControl& operator=(const VIRAveeraControl&) = delete;

    // Finds the camera in the USB registry; without a match the interface stays empty and
    // every request fails. Returns whether the Video Control interface was found.
    bool initWithLocationID(uint32_t locationId);
    bool initWithVendorID(uint32_t vendorId, uint32_t productId);

    QString getUSBSerialNumber(UsbDevice& device);
    std::shared_ptr<UvcTransport> getControlInferaceWithDeviceInterface(UsbDevice& device);
    bool sendControlRequest(UvcRequestBlock& request);

    bool setData(int value, int length, int selector, int unit);
    bool setStructData(const uint8_t* bytes, int length, int selector, int unit);
    // The value read, or 0 when the request failed; `ok` (optional) tells the two apart.
    int getDataFor(int request, int length, int selector, int unit, bool* ok = nullptr);
    bool getStructDataFor(int request, int length, int selector, int unit, uint8_t* buffer);

    std::pair<int64_t, int64_t> getRangeForControl(const UvcControlRecord& control);
    int getValueForControl(const UvcControlRecord& control, bool* ok = nullptr);
    bool setValue(int value, const UvcControlRecord& control);

    static float mapValue(float value, float fromMin, float fromMax, float toMin, float toMax);
    static int mapForBrightnessValue(int value, bool reading);

    QString serialNum() const { return serialNum_; }
    void setSerialNum(const QString& serial) { serialNum_ = serial; }
    bool hasInterface() const { return interface_ != nullptr; }

protected:
    std::shared_ptr<UvcTransport> interface_;
    QString serialNum_;
};

}  // namespace lensctl
