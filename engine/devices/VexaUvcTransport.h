// The one way the device controllers reach a camera's UVC controls: a class request on the
// camera's VideoControl interface, plus the class-specific VideoControl descriptors that say
// which units exist and which controls they announce.
//
//   VexaGstDeviceController ──┬── VexaUvcControl (device transport, opened by location id)
//                             │      └── VIRAveeraControl ── VexaUvcTransport
//                             └── borrowed handle (libuvc)        ├── VexaUvcLinuxTransport (V4L2 + UVCIOC)
//                                    └── VexaUvcTransport         ├── VexaLibUvcTransport (libuvc handle)
//                                                                 └── VexaUvcFakeDevice (tests only)
//
// Requests keep the shape of the USB control request that the UVC class defines, so that a
// recording transport sees exactly what would go on the wire.
#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>

#include "mediaforge_export.h"

namespace VexaUvc {
// UVC request codes.
constexpr int SET_CUR = 0x01;
constexpr int GET_CUR = 0x81;
constexpr int GET_MIN = 0x82;
constexpr int GET_MAX = 0x83;
constexpr int GET_RES = 0x84;
constexpr int GET_LEN = 0x85;
constexpr int GET_INFO = 0x86;
constexpr int GET_DEF = 0x87;
// bmRequestType of a class request to an interface, device to host and host to device.
constexpr int REQUEST_TYPE_GET = 0xA1;
constexpr int REQUEST_TYPE_SET = 0x21;
// Class-specific VideoControl descriptor type and subtypes.
constexpr int CS_INTERFACE = 0x24;
constexpr int VC_HEADER = 0x01;
constexpr int VC_INPUT_TERMINAL = 0x02;
constexpr int VC_PROCESSING_UNIT = 0x05;
constexpr int VC_EXTENSION_UNIT = 0x06;
} // namespace VexaUvc

// One class request: selector in the high byte of wValue, unit id in the high byte of wIndex
// and the interface number in its low byte; data holds wLength bytes (read into by a GET,
// written from by SET_CUR); transferred is what the device moved.
struct MEDIAFORGE_EXPORT VexaUvcRequest {
    uint8_t bmRequestType = 0;
    uint8_t bRequest = 0;
    uint16_t wValue = 0;
    uint16_t wIndex = 0;
    uint16_t wLength = 0;
    unsigned char* data = nullptr;
    int transferred = 0;

    int unit() const { return wIndex >> 8; }
    int selector() const { return wValue >> 8; }
    bool isSet() const { return bRequest == VexaUvc::SET_CUR; }
};

class MEDIAFORGE_EXPORT VexaUvcTransport {
public:
    virtual ~VexaUvcTransport();

    // Sends one request; true when the device answered and moved wLength bytes.
    virtual bool sendControlRequest(VexaUvcRequest& request) = 0;

    // The class-specific descriptors of the VideoControl interface, header first; empty when
    // they cannot be read.
    virtual QByteArray videoControlDescriptors() = 0;

    // Unit ids in descriptor order; by default read from the descriptors.
    virtual QList<int> processingUnitIds();
    virtual QList<int> extensionUnitIds();

    // Unit ids of one subtype in a run of class-specific VideoControl descriptors.
    static QList<int> unitIdsOf(const QByteArray& descriptors, int subtype);
};
