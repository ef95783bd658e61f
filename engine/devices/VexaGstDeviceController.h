// The camera-control interface of the engine and the controller of any standard UVC camera.
// Every control offers its range (minimum, maximum, default, step), its value, the modes it
// supports and its current mode; each operation returns true on success and passes values
// through out-parameters. The controllers of the maker's models derive from it.
//
// Two transports carry the requests: a handle borrowed from the capture element (libuvc) and
// the device transport opened by USB location id (VexaUvcControl). Processing-unit requests
// go to the handle when one is attached and to the device transport otherwise;
// camera-terminal requests (exposure, focus, zoom, pan, tilt, low-light compensation) go to
// the device transport only. A controller takes no locks: one caller at a time.
#pragma once

#include <QString>
#include <memory>

#include "VexaGstDevice.h"
#include "mediaforge_export.h"

class VexaGstDeviceMonitor;
class VexaUvcTransport;

class MEDIAFORGE_EXPORT VexaGstDeviceController {
public:
    enum CONTROL_FLAG { CONTROL_FLAG_AUTO = 1, CONTROL_FLAG_MANUAL = 2, CONTROL_FLAG_AUTO_AND_MANUAL = 3 };

    VexaGstDeviceController();
    VexaGstDeviceController(const VexaGstDeviceController&) = delete;
    VexaGstDeviceController& operator=(const VexaGstDeviceController&) = delete;

    virtual ~VexaGstDeviceController();
    // Opens the camera of a public device path through the device transport. The standard
    // controller opens a camera without a video node too: it says once (a Qt information
    // message) that the camera has no controls, and every control operation returns false.
    virtual bool open(const QString& path);
    virtual void close();

    virtual bool getBrightnessSetting(int& minimum, int& maximum, int& defaultValue, int& step);
    virtual bool getBrightness(int& value);
    virtual bool setBrightness(int value);
    virtual bool getContrastSetting(int& minimum, int& maximum, int& defaultValue, int& step);
    virtual bool getContrast(int& value);
    virtual bool setContrast(int value);
    virtual bool getSaturationSetting(int& minimum, int& maximum, int& defaultValue, int& step);
    virtual bool getSaturation(int& value);
    virtual bool setSaturation(int value);
    virtual bool getHueSetting(int& minimum, int& maximum, int& defaultValue, int& step);
    virtual bool getHue(int& value);
    virtual bool setHue(int value);

    virtual bool getBrightnessSettingMode(CONTROL_FLAG& flag);
    virtual bool setBrightnessMode(CONTROL_FLAG flag);
    virtual bool getBrightnessMode(CONTROL_FLAG& flag);
    virtual bool getContrastSettingMode(CONTROL_FLAG& flag);
    virtual bool getContrastMode(CONTROL_FLAG& flag);
    virtual bool setContrastMode(CONTROL_FLAG flag);
    virtual bool getSaturationSettingMode(CONTROL_FLAG& flag);
    virtual bool getSaturationMode(CONTROL_FLAG& flag);
    virtual bool setSaturationMode(CONTROL_FLAG flag);
    virtual bool getHueSettingMode(CONTROL_FLAG& flag);
    virtual bool getHueMode(CONTROL_FLAG& flag);
    virtual bool setHueMode(CONTROL_FLAG flag);

    virtual bool getGammaSetting(int& minimum, int& maximum, int& defaultValue, int& step);
    virtual bool getGammaSettingMode(CONTROL_FLAG& flag);
    virtual bool getGammaMode(CONTROL_FLAG& flag);
    virtual bool setGammaMode(CONTROL_FLAG flag);
    virtual bool getGamma(int& value);
    virtual bool setGamma(int value);

#define VEXA_DEVICE_CONTROL(X)                                                                  \
    virtual bool get##X##Setting(int& minimum, int& maximum, int& defaultValue, int& step);     \
    virtual bool get##X##SettingMode(CONTROL_FLAG& flag);                                       \
    virtual bool set##X##Mode(CONTROL_FLAG flag);                                               \
    virtual bool get##X##Mode(CONTROL_FLAG& flag);                                              \
    virtual bool get##X(int& value);                                                            \
    virtual bool set##X(int value);
    VEXA_DEVICE_CONTROL(Sharpness)
    VEXA_DEVICE_CONTROL(WhiteBalance)
    VEXA_DEVICE_CONTROL(BackLightCompensation)
    VEXA_DEVICE_CONTROL(Exposure)
    VEXA_DEVICE_CONTROL(PowerLineFrequency)
    VEXA_DEVICE_CONTROL(Focus)
    VEXA_DEVICE_CONTROL(Gain)
    VEXA_DEVICE_CONTROL(ColorEnable)
    VEXA_DEVICE_CONTROL(Zoom)
    VEXA_DEVICE_CONTROL(Iris)
    VEXA_DEVICE_CONTROL(Pan)
    VEXA_DEVICE_CONTROL(Tilt)
    VEXA_DEVICE_CONTROL(Roll)
#undef VEXA_DEVICE_CONTROL
    // ColorEnable, Iris and Roll are not offered: their operations log and return false.

    // The camera's auto-exposure-priority default (0 where the camera gives none); false
    // without the device transport or the control.
    virtual bool getLowLightCompensationSetting(int& value);
    virtual bool getLowLightCompensation(int& value);
    virtual bool setLowLightCompensation(int value);

    // Takes the open video node of a capture element (a file descriptor, duplicated) as the
    // device transport when none is open; a descriptor that is not a capture node is logged
    // and changes nothing.
    virtual void setDeviceDescriptor(int descriptor);
    // Borrows a libuvc device handle (uvc_device_handle_t*) of the capture element; a null
    // handle changes nothing and returns false.
    virtual bool open(void* handle, VexaGstDevice::PRODUCT product);
    virtual bool isOpened();

    // Borrows a transport as the handle transport (a handle the platform wraps itself, or a
    // test camera); null returns false.
    bool open(std::shared_ptr<VexaUvcTransport> handleTransport, VexaGstDevice::PRODUCT product);

    // --- Processing-unit controls, by processing-unit selector ---------------------------------
    bool getControlSetting(int selector, int& minimum, int& maximum, int& defaultValue, int& step);
    // False when the read fails; no transport reads nothing and returns false.
    bool getControlValue(int selector, int& value);
    bool setControlValue(int selector, int value);
    bool getControlSettingMode(int selector, CONTROL_FLAG& flag);
    bool getControlMode(int selector, CONTROL_FLAG& flag);
    bool setControlMode(int selector, CONTROL_FLAG flag);
    // Whether a processing-unit control has modes: the manual-only ones, and hue and white
    // balance (the two with an automatic switch), when their range reads.
    bool hasControlModes(int selector);

    // --- Camera-terminal controls, by camera-terminal selector (19 stands for tilt) ------------
    bool getCameraControlSetting(int selector, int& minimum, int& maximum, int& defaultValue, int& step);
    bool getCameraControlValue(int selector, int& value);
    bool setCameraControlValue(int selector, int value);
    bool getCameraControlSettingMode(int selector, CONTROL_FLAG& flag);
    bool getCameraControlMode(int selector, CONTROL_FLAG& flag);
    bool setCameraControlMode(int selector, CONTROL_FLAG flag);
    // Automatic tries the modes "auto" then "aperture priority"; manual tries "manual" then
    // "shutter priority"; each write is read back.
    bool setAutoExposure(CONTROL_FLAG flag);

    // --- Power-line frequency (0 disabled, 1 50 Hz, 2 60 Hz, 3 automatic) ----------------------
    bool getPowerLineFreqSetting(int& minimum, int& maximum, int& defaultValue, int& step);
    bool getPowerLineFreqSettingMode(CONTROL_FLAG& flag);
    bool getPowerLineFreqMode(CONTROL_FLAG& flag);
    bool setPowerLineFreqMode(CONTROL_FLAG flag);
    bool getPowerLineFreqValue(int& value);
    bool setPowerLineFreqValue(int value);

    VexaGstDevice::PRODUCT getProduct() const { return product; }

protected:
    // Whether open(path) takes a camera without a reachable video node, as a controller with
    // no controls (true for the standard controller of any camera); the maker's models need
    // their device and refuse the open.
    virtual bool opensWithoutControls() const { return true; }
    // The transports, for the model controllers' extension-unit requests.
    VexaUvcTransport* handleTransport() const { return uvcTransport.get(); }
    void* deviceControl() const { return controlHandle; }
    // The USB location id of the camera opened by path (0 otherwise).
    unsigned int getLocationId() const { return locationId; }

private:
    bool hasHandle() const { return uvcTransport != nullptr; }
    // Either transport: without one every control call is refused quietly.
    bool hasTransport() const { return uvcTransport != nullptr || controlHandle != nullptr; }
    bool isPictureControlRefused() const;
    // One request over the handle transport to the first processing unit.
    bool handleRequest(int code, int selector, int& value, bool write);
    bool getAutoModeOf(int selector, CONTROL_FLAG& flag);
    bool setAutoModeOf(int selector, CONTROL_FLAG flag);

    // True after construction; false once a handle is borrowed. Owned libuvc objects (a
    // context, a device, a handle) are released by close only when it is true.
    bool ownsUvc = true;
    void* uvcContext = nullptr;
    void* uvcDevice = nullptr;
    void* uvcHandle = nullptr;
    std::shared_ptr<VexaUvcTransport> uvcTransport;
    // The device transport (a VexaUvcControl handle), owned.
    void* controlHandle = nullptr;
    unsigned int locationId = 0;
    VexaGstDeviceMonitor* deviceMonitor = nullptr;
    VexaGstDevice::PRODUCT product = VexaGstDevice::PRODUCT_UNKNOWN;
};
