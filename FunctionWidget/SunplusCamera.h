// SunplusCamera: access to the register file of the image-processing chip of the once-focus
// camera model, through the chip's register-access extension unit (unit 3, or 4 where unit 3
// does not answer as the chip's unit does). Selector 2 takes a register address (two bytes,
// low byte first) and selector 3 reads or writes the byte at that address.
//
// On Linux the camera's video node carries the requests (UVCIOC_CTRL_QUERY): the kernel's
// uvcvideo driver keeps the interface. The device manager finds the camera and opens its node
// (DeviceManager::openCameraControl). Tests hand in a transport of their own with
// setTransportFinder.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class VexaUvcTransport;

class SunplusCamera {
public:
    // The transport of the first attached camera with a vendor and product id, or null.
    using TransportFinder = std::function<std::shared_ptr<VexaUvcTransport>(int vendorId, int productId)>;
    // An empty finder restores the device manager's look-up.
    static void setTransportFinder(TransportFinder finder);

    SunplusCamera();
    ~SunplusCamera();
    SunplusCamera(const SunplusCamera&) = delete;
    SunplusCamera& operator=(const SunplusCamera&) = delete;

    // Opens the first attached camera with these ids and finds the register unit: 0 on
    // success, 1 when no such camera is attached, -1 when neither unit answers as the chip's.
    int SunplusCamera_Init(int vendorId, int productId);
    // 0 on success; -1 when no camera is open or a request fails (the byte is then unchanged).
    int GetASICRegister(unsigned short address, unsigned char* value);
    int SetASICRegister(unsigned short address, unsigned char value);
    void SunplusCamera_UnInit();

    // The extension unit in use (0 while none).
    int unit() const { return m_unit; }

private:
    // One class request to the register unit's selector; true when all `length` bytes moved.
    bool transfer(uint8_t requestType, uint8_t request, int unit, int selector, unsigned char* data, uint16_t length);
    bool setAddress(unsigned short address);
    int lengthOf(int unit, int selector);

    std::shared_ptr<VexaUvcTransport> m_transport;
    int m_unit = 0;
};
