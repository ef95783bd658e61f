// Device paths: the fields of a device's real path, the public-to-real path lookup and the
// choice of the UVC source element by USB vendor and product id. Nothing here logs; the
// callers report failures.
#include "GraphHelper.h"

#include <QStringList>
#include <algorithm>

#include "VexaGstDevice.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstProductIds.h"

namespace {
// A video path holds product, index, vendor id, product id and location id in decimal, for example
// 0&&1&&1133&&2085&&337641472. An audio path holds just the first two.
const QString kSeparator = QStringLiteral("&&");

// Empty parts are kept so that later fields do not move up: in 0&&&&1133 the vendor id is still
// field 2. Even an empty path gives one field.
QStringList fieldsOf(const QString& path)
{
    return path.split(kSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

// Base-10; a field that is not a number reads as 0.
int intField(const QStringList& fields, int i)
{
    // The index must exist, so callers check the number of fields first.
    return fields.at(i).toInt(nullptr, 10);
}

// Location ids can use the top bit: 2148532224 fits an unsigned int, but would read as 0 through
// intField.
unsigned int uintField(const QStringList& fields, int i)
{
    return fields.at(i).toUInt(nullptr, 10);
}

// Compares the product id alone, so the caller must have matched the vendor first.
bool isTenBitUvcProduct(int productId)
{
    const auto& ids = VexaGstProductIds::kTenBitUvcProductIds;
    return std::find(std::begin(ids), std::end(ids), productId) != std::end(ids);
}

// The device monitor's own test of the application's virtual camera compares the same pair.
bool isOwnVirtualCamera(int vendorId, int productId)
{
    return vendorId == VexaGstProductIds::kUsbVendorId && productId == VexaGstProductIds::kVirtualCameraProductId;
}

// Written in hex here but decimal in a path: 0x046D appears there as 1133 and 0x1532 as 5426.
constexpr int kUsbVendorA = 0x046D;
constexpr int kUsbVendorB = 0x1532;
constexpr int kUsbVendorBCamera = 0x0E03;
} // namespace

// Demands exactly five fields. On false the output arguments are left as they were.
bool GraphHelper::getVideoDevicePath(const QString& realPath, int& product, int& index, int& vendorId,
                                     int& productId, unsigned int& locationId)
{
    const QStringList fields = fieldsOf(realPath);
    if (fields.size() != 5) {
        return false;
    }
    product = intField(fields, 0);
    index = intField(fields, 1);
    vendorId = intField(fields, 2);
    productId = intField(fields, 3);
    locationId = uintField(fields, 4);
    return true;
}

// Exactly two fields, so a five-field video path is refused rather than read as audio.
bool GraphHelper::getAudioDevicePath(const QString& realPath, int& product, int& index)
{
    const QStringList fields = fieldsOf(realPath);
    if (fields.size() != 2) {
        return false;
    }
    product = intField(fields, 0);
    index = intField(fields, 1);
    return true;
}

// Needs no size check, as splitting gives at least one field. A path without a leading number
// returns 0, which looks the same as product 0.
int GraphHelper::getProductFromDevicePath(const QString& realPath)
{
    return intField(fieldsOf(realPath), 0);
}

// Unlike getVideoDevicePath it skips the index and accepts extra fields at the end, which it
// ignores.
bool GraphHelper::getDeviceInfoFromDevicePath(const QString& realPath, int& product, int& vendorId,
                                              int& productId, unsigned int& locationId)
{
    const QStringList fields = fieldsOf(realPath);
    if (fields.size() < 5) {
        return false;
    }
    product = intField(fields, 0);
    vendorId = intField(fields, 2);
    productId = intField(fields, 3);
    locationId = uintField(fields, 4);
    return true;
}

// Two fields are enough, so it reads the index from both the audio and the video form of a path.
bool GraphHelper::getAvfVideoSrcDeviceIndexFromDevicePath(const QString& realPath, int& index)
{
    const QStringList fields = fieldsOf(realPath);
    if (fields.size() < 2) {
        return false;
    }
    index = intField(fields, 1);
    return true;
}

// The path argument goes in as the public path and comes out as the real one. The first matching
// record wins; without a match the path stays unchanged.
bool GraphHelper::findRealDevicePath(int count, const DeviceRecordAt& deviceAt, QString& path)
{
    for (int i = 0; i < count; ++i) {
        const DeviceRecordView device = deviceAt(i);
        if (device.publicPath == path) {
            path = device.realPath;
            return true;
        }
    }
    return false;
}

// False means either that the matching device is not built in or that no device has this path; the
// caller cannot tell which.
bool GraphHelper::findBuiltInDevice(int count, const DeviceRecordAt& deviceAt, const QString& publicPath)
{
    for (int i = 0; i < count; ++i) {
        const DeviceRecordView device = deviceAt(i);
        if (device.publicPath == publicPath) {
            return device.builtIn;
        }
    }
    return false;
}

namespace {
// The returned function keeps the bare monitor pointer, so it must not outlive the monitor. The
// callers here use it up within the same expression.
GraphHelper::DeviceRecordAt videoRecords(VexaGstDeviceMonitor* monitor)
{
    return [monitor](int index) {
        const VexaGstVideoDevice device = monitor->videoDevice(index);
        return GraphHelper::DeviceRecordView{device.getPath(), device.realPath, device.builtIn};
    };
}
} // namespace

bool GraphHelper::getVideoDevicePath(VexaGstDeviceMonitor* monitor, QString& path)
{
    // The null test comes first, so without a monitor the result is false and the path is
    // untouched.
    return monitor && findRealDevicePath(monitor->videoDeviceSize(), videoRecords(monitor), path);
}

bool GraphHelper::getAudioDevicePath(VexaGstDeviceMonitor* monitor, QString& path)
{
    if (!monitor) {
        return false;
    }
    return findRealDevicePath(monitor->audioDeviceSize(),
                              [monitor](int index) {
                                  const VexaGstAudioDevice device = monitor->audioDevice(index);
                                  return DeviceRecordView{device.getPath(), device.realPath, device.builtIn};
                              },
                              path);
}

bool GraphHelper::isVideoDeviceBuiltIn(VexaGstDeviceMonitor* monitor, const QString& publicPath)
{
    return monitor && findBuiltInDevice(monitor->videoDeviceSize(), videoRecords(monitor), publicPath);
}

// Decided by the record's built-in flag alone; no device name or id is compared.
bool GraphHelper::isFaceTime(VexaGstDeviceMonitor* monitor, const QString& publicPath)
{
    return isVideoDeviceBuiltIn(monitor, publicPath);
}

// Vendor A passes with any product and vendor B with a single one. For kUsbVendorId the format
// matters only for the ten-bit products and the virtual camera: those pass with P010_10LE and fail
// with YUY2, while its other products pass with either.
bool GraphHelper::isVexaUvcSrcSource(const int& vendorId, const int& productId, const VIDEO_FORMAT& format)
{
    if (vendorId == kUsbVendorA) {
        return true;
    }
    if (vendorId == kUsbVendorB) {
        return productId == kUsbVendorBCamera;
    }
    if (vendorId == VexaGstProductIds::kUsbVendorId) {
        if (isTenBitUvcProduct(productId) || productId == VexaGstProductIds::kVirtualCameraProductId) {
            return format == VIDEO_FORMAT_P010_10LE;
        }
        return true;
    }
    return false;
}

// Without a format, the ten-bit products and the virtual camera get false, although the overload
// above accepts them for P010_10LE. A caller that knows the format gets a different answer there.
bool GraphHelper::isVexaUvcSrcSource(const int& vendorId, const int& productId)
{
    if (vendorId == kUsbVendorA) {
        return true;
    }
    if (vendorId == kUsbVendorB) {
        return productId == kUsbVendorBCamera;
    }
    if (vendorId == VexaGstProductIds::kUsbVendorId) {
        if (isTenBitUvcProduct(productId)) {
            return false;
        }
        // The vendor has already matched, so the product id settles this.
        return !isOwnVirtualCamera(vendorId, productId);
    }
    return false;
}
