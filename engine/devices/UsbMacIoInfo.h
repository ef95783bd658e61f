// Facts about attached USB devices: serial number, location id and release number. On Linux
// they come from sysfs through the identity step's facts source (a table in tests).
#pragma once

#include <QList>
#include <QString>

#include "mediaforge_export.h"

struct MEDIAFORGE_EXPORT UsbDeviceInfo {
    QString serialNumber;
    int locationId = 0; // the 32-bit location id; compare it as a bit pattern
};

class MEDIAFORGE_EXPORT UsbMacIoInfo {
public:
    UsbMacIoInfo() = default;
    ~UsbMacIoInfo() = default;

    // Appends every USB device whose serial number and location id can both be read; the list
    // must be empty on entry.
    bool update(QList<UsbDeviceInfo>& list);
    // The release number (bcdDevice, "1.02") of the device at that location into version;
    // true when the enumeration completed, whether or not a device matched (version is then
    // left as it was).
    bool getDeviceVersion(int locationId, QString& version);

    // "major.minor" text of a bcdDevice value: 0x0102 gives "1.02", 0x1A05 "1a.05".
    static QString releaseNumberText(int value);
};
