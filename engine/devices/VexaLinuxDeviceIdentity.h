// The Linux identity step of device identification. GStreamer's V4L2 and PulseAudio providers
// describe a device by its node, udev serial and bus path; the identification of the device
// monitor reads the fields a macOS provider gives (hexadecimal vendor and product id, USB
// location id, device index, unique id; for audio the engine uid, model uid and transport).
// This step fills those fields from what the kernel reports in sysfs, so the identification
// applies unchanged and a camera keeps the same id across scans and ports of one bus path.
//
// Location ids take the macOS shape: the USB bus number in the top byte, then one port number
// per nibble from the root hub down (bus 1, ports 2.3 give 0x01230000).
#pragma once

#include <QList>
#include <QString>
#include <gst/gst.h>
#include <memory>

#include "mediaforge_export.h"

// What the kernel reports about one attached USB device.
struct MEDIAFORGE_EXPORT VexaUsbDeviceFacts {
    QString sysPath;          // the USB device's folder in sysfs
    int vendorId = -1;
    int productId = -1;
    QString serialNumber;     // empty when the device has none
    int releaseNumber = -1;   // bcdDevice
    unsigned int locationId = 0;
    QString vendorName;
    QString productName;
};

// Where device facts come from: sysfs on a real machine, a table in tests.
class MEDIAFORGE_EXPORT VexaDeviceFactsSource {
public:
    virtual ~VexaDeviceFactsSource();
    // Every attached USB device (hubs included).
    virtual QList<VexaUsbDeviceFacts> usbDevices() = 0;
    // The USB device that the device at a sysfs path (a video node, a sound card) belongs to;
    // false when it is not on USB.
    virtual bool usbDeviceOf(const QString& sysfsPath, VexaUsbDeviceFacts& facts) = 0;
    // The PCI vendor and device id of a device that is not on USB; false when there is none.
    virtual bool pciIdsOf(const QString& sysfsPath, int& vendorId, int& deviceId) = 0;
    // The first video capture node ("/dev/videoN") of the USB device at that location.
    virtual QString videoNodeAt(unsigned int locationId) = 0;
};

// The real source: reads sysfs below a root folder ("/sys" unless a test gives another).
class MEDIAFORGE_EXPORT VexaSysfsFactsSource : public VexaDeviceFactsSource {
public:
    explicit VexaSysfsFactsSource(QString root = QStringLiteral("/sys"));

    QList<VexaUsbDeviceFacts> usbDevices() override;
    bool usbDeviceOf(const QString& sysfsPath, VexaUsbDeviceFacts& facts) override;
    bool pciIdsOf(const QString& sysfsPath, int& vendorId, int& deviceId) override;
    QString videoNodeAt(unsigned int locationId) override;

private:
    bool readUsbDevice(const QString& folder, VexaUsbDeviceFacts& facts);
    QString absolute(const QString& sysfsPath) const;

    QString m_root;
};

class MEDIAFORGE_EXPORT VexaLinuxDeviceIdentity {
public:
    VexaLinuxDeviceIdentity() = delete;

    // The process-wide facts source (sysfs unless a test installed another).
    static std::shared_ptr<VexaDeviceFactsSource> factsSource();
    static void setFactsSource(std::shared_ptr<VexaDeviceFactsSource> source);

    // macOS-shaped location id from a USB bus number and a sysfs port path ("2", "1.4.3").
    static unsigned int locationIdOf(int busNumber, const QString& portPath);

    // Fills the macOS-shaped fields into a device's properties (a writable copy) for devices
    // of the V4L2 and PulseAudio providers; devices that already carry them (the test
    // cameras) and devices of other providers are left as they are. True when it changed
    // something.
    static bool apply(GstStructure* properties, const QString& deviceClass);

    // Four-character codes of the transport fields.
    static constexpr unsigned int kTransportUsb = 0x75736220u;     // 'usb '
    static constexpr unsigned int kTransportBuiltIn = 0x626c746eu; // 'bltn'
    static constexpr unsigned int kTransportVirtual = 0x76697274u; // 'virt'

private:
    static bool applyVideo(GstStructure* properties);
    static bool applyAudio(GstStructure* properties);
};
