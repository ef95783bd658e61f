// Shared helpers of the camera control library: the maker's USB ids, the device-id shapes,
// log lines and the replaceable sleep that the retry loops use.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// The maker's USB vendor id, the product id of the camera whose transfer mode is updated and
// the vendor id that the RV11 camera reports. Set at configure time (CMake cache variables
// LENSCTL_MAKER_VENDOR_ID, LENSCTL_TRANSFER_MODE_PRODUCT_ID, LENSCTL_RV11_VENDOR_ID).
#ifndef LENSCTL_MAKER_VENDOR_ID
#define LENSCTL_MAKER_VENDOR_ID 0x3d71
#endif
#ifndef LENSCTL_TRANSFER_MODE_PRODUCT_ID
#define LENSCTL_TRANSFER_MODE_PRODUCT_ID 0x0405
#endif
#ifndef LENSCTL_RV11_VENDOR_ID
#define LENSCTL_RV11_VENDOR_ID LENSCTL_MAKER_VENDOR_ID
#endif

namespace lensctl {

constexpr uint32_t kMakerVendorId = LENSCTL_MAKER_VENDOR_ID;
constexpr uint32_t kTransferModeProductId = LENSCTL_TRANSFER_MODE_PRODUCT_ID;
constexpr uint32_t kRv11VendorId = LENSCTL_RV11_VENDOR_ID;

// Four lower-case hexadecimal digits, as the unique ids carry them.
QString hex4(uint32_t value);
QString makerVendorText();          // hex4(kMakerVendorId)
QString transferModeProductText();  // hex4(kTransferModeProductId)

// A camera's unique id: "0x" + location id (8 hex digits) + vendor id + product id (4 each).
QString cameraUniqueId(uint32_t locationId, uint32_t vendorId, uint32_t productId);
// A HID device's unique id: its USB location id as 8 lower-case hex digits, so that it
// begins with the digits that pairing cuts out of the camera's unique id.
QString hidUniqueId(uint32_t locationId);
// USB location id from the bus number and the port path ("1.4.2"): bus in the top byte,
// then one nibble per port from the top down.
uint32_t locationIdFromBusPath(int busNumber, const QString& portPath);

// System log line (the library's general messages) and debug message (category "default").
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Tests read the log through this sink; nullptr restores the system log.
void setLogSink(std::function<void(const QString&)> sink);

// Every wait of the retry loops goes through here, so that tests can count the waits
// without spending them. nullptr restores the real sleep.
void sleepMs(int ms);
void setSleepFunction(std::function<void(int)> fn);

}  // namespace lensctl
