/*
 * Turns each video device the system reports into a camera object that stores its latest frame and
 * reads or writes standard controls, and keeps the shared camera list current. A control call goes
 * from a named setter or getter through setControl, getControl or readControl to one row of the
 * table picked in the constructor, and from there to the inherited request methods. Frames come in
 * through captureOutput under a mutex separate from the list's. Hot-plug events change the list
 * under the manager's lock and are announced after it is released.
 */
#include "MacCamera.h"

#include "LensctlCommon.h"
#include "SharedInstance.h"

#include <QStringList>

namespace lensctl {

// exposure, brightness, contrast, saturation, sharpness, white balance, automatic white
// balance, absolute focus, automatic focus, pan, tilt, zoom, power-line frequency, backlight
const UvcControlTable uvc_controls_rv11 = {{
    {1, 4, 4}, {2, 2, 2}, {2, 3, 2}, {2, 3, 2}, {2, 8, 2}, {2, 10, 4}, {2, 11, 4},
    {1, 6, 2}, {1, 8, 1}, {1, 14, 4}, {1, 15, 4}, {1, 11, 4}, {2, 5, 2}, {2, 1, 4},
}};
// A row holds unit, selector and byte count, and rows are indexed directly by CameraControl, so
// their order must follow that enum. For example kBrightness is 1, which gives {3, 2, 2}: unit 3,
// selector 2, 2 bytes.
const UvcControlTable uvc_controls = {{
    {1, 4, 4}, {3, 2, 2}, {3, 3, 2}, {3, 7, 2}, {3, 8, 2}, {3, 10, 4}, {3, 11, 4},
    {1, 6, 8}, {0, 0, 0}, {1, 14, 4}, {9, 1, 4}, {1, 11, 4}, {3, 5, 2}, {3, 1, 4},
}};

// Derives the vendor and location ids from the device's text ids, then binds the inherited control
// interface to the location and picks the control table by vendor. Text that does not parse as a
// number yields 0, because QString::toUInt returns 0 on failure.
MacCamera::MacCamera(std::shared_ptr<CaptureDevice> device)
    : captureDevice_(std::move(device))
{
    const QString modelId = captureDevice_->modelId;
    QString vendorText = QStringLiteral("0");
    // Splitting "UVC Camera VendorID_1234 ProductID_5678" at the spaces makes piece 2
    // "VendorID_1234", and the section after its first underscore is "1234". A model id of another
    // form leaves the vendor at "0".
    if (modelId.startsWith(QLatin1String("UVC Camera VendorID_"))) {
        const QStringList pieces = modelId.split(' ');
        if (pieces.size() > 2)
            vendorText = pieces.at(2).section('_', 1);
    }
    const QString uniqueId = captureDevice_->uniqueId;
    // The location is the part of the unique id in front of the maker's vendor text; "0x14200000"
    // there becomes "14200000" and is read as hexadecimal 0x14200000.
    QString locationText = uniqueId.split(makerVendorText()).value(0);
    if (locationText.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        locationText = locationText.mid(2);
    locationId_ = locationText.toUInt(nullptr, 16);
    // The prefix decides the base: "0x1D" is read as 29, while "1234" without a prefix is decimal.
    vendorId_ = vendorText.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                    ? vendorText.mid(2).toUInt(nullptr, 16)
                    : vendorText.toUInt(nullptr, 10);
    initWithLocationID(locationId_);
    deviceName_ = captureDevice_->localizedName;
    deviceUniqueID_ = uniqueId;
    // Needs vendorId_, so it comes after the parsing. The table is copied into the camera, and a
    // vendor other than kRv11VendorId gets the general one.
    dev_uvc_controls = vendorId_ == kRv11VendorId ? uvc_controls_rv11 : uvc_controls;
}

MacCamera::~MacCamera() = default;

std::unique_ptr<CaptureSession> MacCamera::createCaptureSession()
{
    return CaptureSession::create(*captureDevice_);
}

// Replaces the stored frame and passes the stored copy, not the caller's bytes, to the callback.
// The byte count includes row padding: 1920 bytes per row and 1080 rows make 2073600.
void MacCamera::captureOutput(const VideoFrame& frame)
{
    // Held during the callback too, so the bytes cannot change while it reads them. The callback
    // must therefore not call pixelBuffer or setVideoCallback on this camera, since the mutex is
    // not recursive, and its pointer is good only until the next frame.
    std::lock_guard<std::mutex> lock(frameMutex_);
    const size_t size = size_t(frame.bytesPerRow) * size_t(frame.height);
    pixelBuffer_.assign(frame.bytes, frame.bytes + size);
    if (videoCallback_)
        videoCallback_(pixelBuffer_.data(), frame.width, frame.height, int(size));
}

std::vector<uint8_t> MacCamera::pixelBuffer() const
{
    std::lock_guard<std::mutex> lock(frameMutex_);
    return pixelBuffer_;
}

void MacCamera::setVideoCallback(LensVideoCallback callback)
{
    std::lock_guard<std::mutex> lock(frameMutex_);
    videoCallback_ = callback;
}

// Common path of the integer setters. The index is not range checked, so control must be below
// kCameraControlCount.
bool MacCamera::setControl(CameraControl control, int value)
{
    if (!captureDevice_->isConnected())
        return false;
    return setValue(value, dev_uvc_controls[control]);
}

// Drops the success flag of readControl; a caller that must tell a failed request from a real
// value uses readControl itself.
int MacCamera::getControl(CameraControl control)
{
    int value = kControlUnavailable;
    readControl(control, &value);
    return value;
}

// Writes *value on both paths, so value must not be null. The result is the success of the
// request, not the control's state.
bool MacCamera::readControl(CameraControl control, int* value)
{
    if (!captureDevice_->isConnected()) {
        *value = kControlUnavailable;
        return false;
    }
    const UvcControlRecord& record = dev_uvc_controls[control];
    bool ok = false;
    // The two automatic modes are read as raw data and reduced to 0 or 1, so a mode byte of 8 is
    // reported as 1; the other controls keep their number.
    if (control == kAutoWhiteBalance || control == kAutoFocus)
        *value = getDataFor(kUvcGetCur, record.size, record.selector, record.unit, &ok) != 0;
    else
        *value = getValueForControl(record, &ok);
    return ok;
}

bool MacCamera::setExposure(int v) { return setControl(kExposure, v); }
int MacCamera::getExposure() { return getControl(kExposure); }
bool MacCamera::setBrightness(int v) { return setControl(kBrightness, v); }
int MacCamera::getBrightness() { return getControl(kBrightness); }
bool MacCamera::setContrast(int v) { return setControl(kContrast, v); }
int MacCamera::getContrast() { return getControl(kContrast); }
bool MacCamera::setSaturation(int v) { return setControl(kSaturation, v); }
int MacCamera::getSaturation() { return getControl(kSaturation); }
bool MacCamera::setSharpness(int v) { return setControl(kSharpness, v); }
int MacCamera::getSharpness() { return getControl(kSharpness); }
bool MacCamera::setWhiteBalance(int v) { return setControl(kWhiteBalance, v); }
int MacCamera::getWhiteBalance() { return getControl(kWhiteBalance); }
bool MacCamera::setAbsoluteFocus(int v) { return setControl(kAbsoluteFocus, v); }
int MacCamera::getAbsoluteFocus() { return getControl(kAbsoluteFocus); }
bool MacCamera::setPan(int v) { return setControl(kPan, v); }
int MacCamera::getPan() { return getControl(kPan); }
bool MacCamera::setTilt(int v) { return setControl(kTilt, v); }
int MacCamera::getTilt() { return getControl(kTilt); }
bool MacCamera::setZoom(int v) { return setControl(kZoom, v); }
int MacCamera::getZoom() { return getControl(kZoom); }
bool MacCamera::setPowerLineFrequency(int v) { return setControl(kPowerLineFrequency, v); }
int MacCamera::getPowerLineFrequency() { return getControl(kPowerLineFrequency); }
bool MacCamera::setBackLightCompensation(int v) { return setControl(kBacklightCompensation, v); }
int MacCamera::getBackLightCompensation() { return getControl(kBacklightCompensation); }

// Sends exactly 1 or 0 through setData with the row's size, selector and unit, where the integer
// setters go through setValue.
bool MacCamera::setAutoWhiteBalance(bool on)
{
    if (!captureDevice_->isConnected())
        return false;
    const UvcControlRecord& r = dev_uvc_controls[kAutoWhiteBalance];
    return setData(on ? 1 : 0, r.size, r.selector, r.unit);
}

// A failed read gives false, the same answer as the mode being off.
bool MacCamera::getAutoWhiteBalance()
{
    int value = 0;
    return readControl(kAutoWhiteBalance, &value) && value != 0;
}

// The number goes to the device as given rather than being reduced to 0 or 1, although
// getAutoFocus reports only on or off.
bool MacCamera::setAutoFocus(int8_t v)
{
    if (!captureDevice_->isConnected())
        return false;
    return setValue(v, dev_uvc_controls[kAutoFocus]);
}

bool MacCamera::getAutoFocus()
{
    int value = 0;
    return readControl(kAutoFocus, &value) && value != 0;
}

// ---------------------------------------------------------------------------------------

std::shared_ptr<MacCameraManager> MacCameraManager::sharedInstance()
{
    return SharedInstance<MacCameraManager>::get([] {
        // The constructor is private, so std::make_shared cannot be used here; the list is filled
        // before the manager is handed out.
        std::shared_ptr<MacCameraManager> manager(new MacCameraManager);
        manager->privateInit();
        return manager;
    });
}

void MacCameraManager::resetShared()
{
    // Code that still holds a shared_ptr to the previous manager keeps that one alive with its old
    // list.
    SharedInstance<MacCameraManager>::swap();
}

MacCameraManager::~MacCameraManager() = default;

void MacCameraManager::privateInit()
{
    // The list is built in a local first, so mutex_ is not held while the system is queried and
    // the cameras are constructed.
    std::vector<std::shared_ptr<MacCamera>> cameras;
    for (const std::shared_ptr<CaptureDevice>& device : services()->videoDevices()) {
        if (std::shared_ptr<MacCamera> camera = createCameraWithCaptureDevice(device))
            cameras.push_back(std::move(camera));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    cameras_ = std::move(cameras);
}

// Filters out null devices and those without video, so callers must check the result for null.
std::shared_ptr<MacCamera> MacCameraManager::createCameraWithCaptureDevice(std::shared_ptr<CaptureDevice> device)
{
    if (!device || !device->hasVideo)
        return nullptr;
    return std::make_shared<MacCamera>(std::move(device));
}

// Handles one hot-plug event in three steps: change the list under the lock, copy the callback and
// delegate under the same lock, and call them after releasing it. That lets a callback use
// macCameraList or the setters without deadlocking.
void MacCameraManager::updateCameraStatus(const HotplugEvent& event)
{
    if (!event.video)
        return;
    if (event.kind == HotplugEvent::VideoAdded) {
        std::shared_ptr<MacCamera> camera = createCameraWithCaptureDevice(event.video);
        if (!camera)
            return;
        DeviceCallback callback;
        MacCameraManagerDelegate* delegate;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            cameras_.push_back(camera);
            callback = deviceConnected_;
            delegate = delegate_;
        }
        // Owns the characters passed to the callback, which must copy the id if it needs it after
        // returning.
        QByteArray id = camera->deviceUniqueID().toUtf8();
        if (callback)
            callback(id.data());
        if (delegate)
            delegate->cameraDidConnected(camera.get());
        return;
    }
    if (event.kind != HotplugEvent::VideoRemoved)
        return;
    const QString removedId = event.video->uniqueId;
    std::vector<std::shared_ptr<MacCamera>> removed;
    DeviceCallback callback;
    MacCameraManagerDelegate* delegate;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The camera that moves into a removed one's place is not tested in the same walk.
        for (size_t i = 0; i < cameras_.size(); ++i) {
            // Compares seven characters after the first two: "0x14200000abcd" gives "1420000". A
            // camera counts as removed when the removed device's id contains that piece anywhere,
            // so the ids need not be equal.
            const QString key = cameras_[i]->deviceUniqueID().mid(2, 7);
            if (removedId.contains(key)) {
                // Taking a reference before the erase keeps the camera alive for the announcements
                // below.
                removed.push_back(cameras_[i]);
                cameras_.erase(cameras_.begin() + long(i));
            }
        }
        callback = deviceDisconnected_;
        delegate = delegate_;
    }
    for (const std::shared_ptr<MacCamera>& camera : removed) {
        QByteArray id = camera->deviceUniqueID().toUtf8();
        if (callback)
            callback(id.data());
        if (delegate)
            delegate->cameraDidRemoved(camera.get());
    }
}

std::vector<std::shared_ptr<MacCamera>> MacCameraManager::macCameraList() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return cameras_;
}

void MacCameraManager::setDeviceConnected(DeviceCallback callback)
{
    std::lock_guard<std::mutex> lock(mutex_);
    deviceConnected_ = callback;
}

void MacCameraManager::setDeviceDisconnected(DeviceCallback callback)
{
    std::lock_guard<std::mutex> lock(mutex_);
    deviceDisconnected_ = callback;
}

void MacCameraManager::setDelegate(MacCameraManagerDelegate* delegate)
{
    std::lock_guard<std::mutex> lock(mutex_);
    delegate_ = delegate;
}

}  // namespace lensctl
