// One attached video camera (capture, standard controls by UVC requests) and the
// process-wide list of cameras kept current through hot-plug notifications.
#pragma once

#include "CaptureSession.h"
#include "VIRAveeraControl.h"

#include <QString>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace lensctl {

using LensVideoCallback = void (*)(unsigned char* bytes, int width, int height, int byteCount);

// The values index UvcControlTable, so a new control goes before kCameraControlCount and needs a
// row at the same position in both tables. A table with too few rows still compiles, with the last
// ones zero filled.
enum CameraControl {
    kExposure,
    kBrightness,
    kContrast,
    kSaturation,
    kSharpness,
    kWhiteBalance,
    kAutoWhiteBalance,
    kAbsoluteFocus,
    kAutoFocus,
    kPan,
    kTilt,
    kZoom,
    kPowerLineFrequency,
    kBacklightCompensation,
    kCameraControlCount
};
using UvcControlTable = std::array<UvcControlRecord, kCameraControlCount>;
// The extern declarations give the tables external linkage; a const object at namespace scope
// would otherwise be local to its source file.
extern const UvcControlTable uvc_controls_rv11;
extern const UvcControlTable uvc_controls;

// Written by readControl when the camera is disconnected. Integer getters return it in that case,
// so callers should compare with it before using the number.
constexpr int kControlUnavailable = -32768;

// Setters return false without sending anything when the device is disconnected. The mutex here
// covers frames and the video callback only; control requests do not take it.
class MacCamera : public VIRAveeraControl, public VideoFrameDelegate {
public:
    explicit MacCamera(std::shared_ptr<CaptureDevice> captureDevice);
    ~MacCamera() override;

    std::unique_ptr<CaptureSession> createCaptureSession();
    void captureOutput(const VideoFrame& frame) override;

    // The latest frame, copied (empty before the first frame).
    std::vector<uint8_t> pixelBuffer() const;
    // Null turns the callback off. Because the call takes the frame lock, it waits for a callback
    // that is running and, once it returns, the old one is not called again.
    void setVideoCallback(LensVideoCallback callback);

    bool setExposure(int v);
    int getExposure();
    bool setBrightness(int v);
    int getBrightness();
    bool setContrast(int v);
    int getContrast();
    bool setSaturation(int v);
    int getSaturation();
    bool setSharpness(int v);
    int getSharpness();
    bool setWhiteBalance(int v);
    int getWhiteBalance();
    bool setAutoWhiteBalance(bool on);
    bool getAutoWhiteBalance();
    bool setAbsoluteFocus(int v);
    int getAbsoluteFocus();
    bool setAutoFocus(int8_t v);
    bool getAutoFocus();
    bool setPan(int v);
    int getPan();
    bool setTilt(int v);
    int getTilt();
    bool setZoom(int v);
    int getZoom();
    bool setPowerLineFrequency(int v);
    int getPowerLineFrequency();
    bool setBackLightCompensation(int v);
    int getBackLightCompensation();

    // Value getters with a success flag: false when disconnected or the request failed.
    bool readControl(CameraControl control, int* value);

    const std::shared_ptr<CaptureDevice>& captureDevice() const { return captureDevice_; }
    QString deviceName() const { return deviceName_; }
    QString deviceUniqueID() const { return deviceUniqueID_; }
    // Is 0 when the model id did not carry a readable vendor number.
    uint32_t vendorId() const { return vendorId_; }
    uint32_t locationId() const { return locationId_; }
    const UvcControlTable& controls() const { return dev_uvc_controls; }

private:
    bool setControl(CameraControl control, int value);
    int getControl(CameraControl control);

    std::shared_ptr<CaptureDevice> captureDevice_;
    QString deviceName_;
    QString deviceUniqueID_;
    uint32_t vendorId_ = 0;
    uint32_t locationId_ = 0;
    // Has no initializer and is filled by the constructor's last statement, so nothing before that
    // may read it.
    UvcControlTable dev_uvc_controls;
    // Guards pixelBuffer_ and videoCallback_; mutable so that the const pixelBuffer method can
    // lock it.
    mutable std::mutex frameMutex_;
    std::vector<uint8_t> pixelBuffer_;
    LensVideoCallback videoCallback_ = nullptr;
};

// Both methods do nothing by default, so a delegate overrides just what it needs. The manager
// holds a reference during the call; to keep a camera longer, take a shared_ptr from
// macCameraList.
class MacCameraManagerDelegate {
public:
    virtual ~MacCameraManagerDelegate() = default;
    virtual void cameraDidConnected(MacCamera*) {}
    virtual void cameraDidRemoved(MacCamera*) {}
};

class MacCameraManager {
public:
    using DeviceCallback = void (*)(char* uniqueId);

    static std::shared_ptr<MacCameraManager> sharedInstance();
    // Drops the shared manager (the next sharedInstance makes a new one from the system).
    static void resetShared();
    ~MacCameraManager();

    // A hot-plug notification (device connected or disconnected).
    void updateCameraStatus(const HotplugEvent& event);
    static std::shared_ptr<MacCamera> createCameraWithCaptureDevice(std::shared_ptr<CaptureDevice> device);

    // Returns a copy of the list that shares the cameras, so a camera in it may already be
    // unplugged by the time it is used.
    std::vector<std::shared_ptr<MacCamera>> macCameraList() const;
    void setDeviceConnected(DeviceCallback callback);
    void setDeviceDisconnected(DeviceCallback callback);
    void setDelegate(MacCameraManagerDelegate* delegate);

private:
    MacCameraManager() = default;
    void privateInit();

    // Guards the list, both callbacks and the delegate pointer; it is released before any of them
    // is called.
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<MacCamera>> cameras_;
    DeviceCallback deviceConnected_ = nullptr;
    DeviceCallback deviceDisconnected_ = nullptr;
    // Not owned. It must outlive its registration and also a notification in progress, which works
    // on a copied pointer.
    MacCameraManagerDelegate* delegate_ = nullptr;
};

}  // namespace lensctl
