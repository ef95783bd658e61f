/*
 * Turns the USB facts source's records into serial number and location id pairs, and finds a
 * release number by location. Both lookups enumerate afresh, so a device listed by one may be gone
 * in the other.
 */
#include "UsbMacIoInfo.h"

#include "VexaGstLog.h"
#include "VexaLinuxDeviceIdentity.h"

namespace {
const char* kTag = "UsbMacIoInfo";
}

bool UsbMacIoInfo::update(QList<UsbDeviceInfo>& list)
{
    if (!list.isEmpty()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Input list is not empty.");
        return false;
    }
    const QList<VexaUsbDeviceFacts> devices = VexaLinuxDeviceIdentity::factsSource()->usbDevices();
    for (const VexaUsbDeviceFacts& facts : devices) {
        // A device without a serial number is left out, yet the call still succeeds, possibly with
        // an empty list.
        if (facts.serialNumber.isEmpty()) {
            VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "Unable to get device information");
            continue;
        }
        UsbDeviceInfo info;
        info.serialNumber = facts.serialNumber;
        info.locationId = static_cast<int>(facts.locationId);
        list.append(info);
    }
    return true;
}

bool UsbMacIoInfo::getDeviceVersion(int locationId, QString& version)
{
    const QList<VexaUsbDeviceFacts> devices = VexaLinuxDeviceIdentity::factsSource()->usbDevices();
    for (const VexaUsbDeviceFacts& facts : devices) {
        // Location ids from 0x80000000 up are negative as int; casting back restores the bit
        // pattern.
        if (facts.locationId != static_cast<unsigned int>(locationId)) {
            VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "The current location ID %d is not what we want.",
                     static_cast<int>(facts.locationId));
            continue;
        }
        if (facts.releaseNumber < 0) {
            VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "Unable to get device version.");
            continue;
        }
        version = releaseNumberText(facts.releaseNumber);
    }
    return true;
}

QString UsbMacIoInfo::releaseNumberText(int value)
{
    const unsigned int v = static_cast<unsigned int>(value);
    // Only the low 16 bits count, in hexadecimal; the minor part is padded to two digits, the
    // major is not.
    return QStringLiteral("%1.%2").arg((v >> 8) & 0xFFu, 0, 16).arg(v & 0xFFu, 2, 16, QLatin1Char('0'));
}
