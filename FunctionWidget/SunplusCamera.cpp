/*
 * Reaches one byte of the chip's registers with two UVC control requests: the address goes out
 * first, then the data byte is read or written at it. SunplusCamera_Init has to succeed before
 * that, since it supplies the transport and the unit that the requests use. The mutex covers only
 * the shared finder, so the address and data requests of one access rely on the caller to keep
 * other accesses from coming between them.
 */
#include "SunplusCamera.h"

#include <QLoggingCategory>
#include <QMutex>

#include "Manager/DeviceManager.h"
#include "VexaUvcTransport.h"

Q_LOGGING_CATEGORY(lcSunplus, "lumi.panels.focus.register")

namespace {
constexpr int kAddressSelector = 2;
constexpr int kDataSelector = 3;
constexpr int kUnits[] = {3, 4};

QMutex& finderLock()
{
    static QMutex lock;
    return lock;
}

SunplusCamera::TransportFinder& installedFinder()
{
    static SunplusCamera::TransportFinder finder;
    return finder;
}
} // namespace

void SunplusCamera::setTransportFinder(TransportFinder finder)
{
    QMutexLocker locker(&finderLock());
    installedFinder() = std::move(finder);
}

SunplusCamera::SunplusCamera() = default;

SunplusCamera::~SunplusCamera()
{
    SunplusCamera_UnInit();
}

bool SunplusCamera::transfer(uint8_t requestType, uint8_t request, int unit, int selector, unsigned char* data,
                             uint16_t length)
{
    VexaUvcRequest uvc;
    uvc.bmRequestType = requestType;
    uvc.bRequest = request;
    // UVC puts the selector and the unit in the high bytes: selector 2 gives 0x0200 and unit 3
    // gives 0x0300, with interface 0 in the low byte.
    uvc.wValue = static_cast<uint16_t>(selector << 8);
    uvc.wIndex = static_cast<uint16_t>(unit << 8);
    uvc.wLength = length;
    uvc.data = data;
    return m_transport->sendControlRequest(uvc) && uvc.transferred == length;
}

int SunplusCamera::lengthOf(int unit, int selector)
{
    unsigned char bytes[2] = {0, 0};
    if (!transfer(VexaUvc::REQUEST_TYPE_GET, VexaUvc::GET_LEN, unit, selector, bytes, 2)) {
        // No real length is negative, so a failed request cannot pass for a match.
        return -1;
    }
    return bytes[0] | (bytes[1] << 8);
}

int SunplusCamera::SunplusCamera_Init(int vendorId, int productId)
{
    SunplusCamera_UnInit();
    TransportFinder finder;
    {
        // Copied under the lock and called after it, so a slow camera look-up holds nobody up.
        QMutexLocker locker(&finderLock());
        finder = installedFinder();
    }
    m_transport = finder ? finder(vendorId, productId) : DeviceManager::openCameraControl(vendorId, productId);
    if (!m_transport) {
        qCInfo(lcSunplus) << "no camera" << QString::number(vendorId, 16) << QString::number(productId, 16) << "is attached";
        return 1;
    }
    for (int unit : kUnits) {
        // The reported lengths, 2 for the address and 1 for the data, tell the chip's unit from
        // another one.
        if (lengthOf(unit, kAddressSelector) == 2 && lengthOf(unit, kDataSelector) == 1) {
            m_unit = unit;
            return 0;
        }
    }
    qCWarning(lcSunplus) << "the camera has no register unit";
    // Without a transport the register calls return -1 at once.
    m_transport.reset();
    return -1;
}

bool SunplusCamera::setAddress(unsigned short address)
{
    unsigned char bytes[2] = {static_cast<unsigned char>(address & 0xFF), static_cast<unsigned char>(address >> 8)};
    return transfer(VexaUvc::REQUEST_TYPE_SET, VexaUvc::SET_CUR, m_unit, kAddressSelector, bytes, 2);
}

int SunplusCamera::GetASICRegister(unsigned short address, unsigned char* value)
{
    if (!m_transport || !value || !setAddress(address)) {
        return -1;
    }
    unsigned char byte = 0;
    if (!transfer(VexaUvc::REQUEST_TYPE_GET, VexaUvc::GET_CUR, m_unit, kDataSelector, &byte, 1)) {
        return -1;
    }
    *value = byte;
    return 0;
}

int SunplusCamera::SetASICRegister(unsigned short address, unsigned char value)
{
    if (!m_transport || !setAddress(address)) {
        return -1;
    }
    return transfer(VexaUvc::REQUEST_TYPE_SET, VexaUvc::SET_CUR, m_unit, kDataSelector, &value, 1) ? 0 : -1;
}

void SunplusCamera::SunplusCamera_UnInit()
{
    m_transport.reset();
    m_unit = 0;
}
