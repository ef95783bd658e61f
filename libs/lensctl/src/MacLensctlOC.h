// The device back end behind MacLensctl: decides the current device (a maker's camera
// recognised by vendor id and name, or a Zepho HID device), keeps the current camera's
// capture session, relays device notifications to the manager's callbacks, runs the audio
// test recording and the property operations over UVC and the HID command channel.
//
// Threads: the hot-plug notifier delivers device notifications; the main program's worker
// runs the transfer-mode update (setDevice and the property operations); media and hot-key
// threads deliver frames, levels and keys. One mutex guards the back end's state; the private
// helpers expect it held.
#pragma once

#include "MacAudioMgr.h"
#include "MacCamera.h"
#include "MacHidDevice.h"
#include "MacHotKeyManager.h"
#include "TaskThread.h"

#include <lensctl/LensCtlInterface.h>

#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace lensctl {

class MacLensctlOC {
public:
    using DeviceCallback = void (*)(char* uniqueId);
    using ReadyCallback = void (*)();
    using KeyCallback = void (*)(int key);
    using AudioCallback = void (*)(float level);

    MacLensctlOC();
    ~MacLensctlOC();
    MacLensctlOC(const MacLensctlOC&) = delete;
    MacLensctlOC& operator=(const MacLensctlOC&) = delete;

    // Stops device notifications and callbacks into the manager (first step of destruction).
    void shutdown();

    int init();
    bool setDevice(const QString& uniqueId);
    void connectNewDevice();
    void removeDeviceWithUniqueID(const char* uniqueId);
    void setCurrentHidDevice();
    bool findDevice();
    QList<DeviceInfo> getDeviceList();

    int startVideoStream(unsigned index);
    int stopVideoStream();
    void resetCamResolution();
    unsigned char* GetPixelBuffer();
    QString getCameraSerialNum();

    int setVideoCallback(LensVideoCallback callback);
    int setAudioCallback(AudioCallback callback);
    int setDeviceConnectedCallback(DeviceCallback callback);
    int setDeviceDisconnectedCallback(DeviceCallback callback);
    int setHidDeviceReadyCallback(ReadyCallback callback);
    int setHidDeviceRemoveCallback(DeviceCallback callback);
    int setHotKeyCallback(KeyCallback callback);

    int startAudioRecording(int unused, const QString& unusedText);
    int startAudioPlaying(const QString& unused);
    int getSpeakerVol();
    int getMicVol();
    void registerHotKey();
    void unregisterHotKey();
    void setProtocolMode(int mode);

    // Property operations: 0 success, -1 failure unless stated.
    int getExProperty(uint16_t selector, unsigned char* buffer, uint32_t length, int unit);
    int setExProperty(uint16_t selector, unsigned char* buffer, uint32_t length, int unit);
    int getHidProperty(uint16_t selector, unsigned char* buffer, uint32_t length, bool audio);
    int setHidProperty(uint16_t selector, const unsigned char* data, uint32_t length, bool flag);
    int setExHidProperty(const unsigned char* bytes, uint32_t length);
    int setExHidReport(const unsigned char* bytes, uint32_t length, int ackKind);
    int getExHidReport(unsigned char* buffer, uint32_t length);
    int getUACHidProperty(uint16_t selector, unsigned char* buffer, uint32_t length);
    int setUACHidProperty(uint16_t selector, const unsigned char* data, uint32_t length);
    int getProperty(int control, int& value);
    int setProperty(int control, int value, bool unused);
    int getPropertyRange(int control, int& minimum, int& maximum, int& defaultValue);

    // The current device as the manager reports it.
    DeviceInfo currentDeviceInfo();
    bool deviceReady();
    bool isStreaming();
    std::shared_ptr<MacCamera> currentCamera();
    std::shared_ptr<MacHidDevice> currentHidDevice();

    // Model code of a maker's camera name ("" when no prefix matches).
    static QString modelForName(const QString& name);
    // Test hook: how long the audio test recording runs (10 s).
    static void setTestRecordingDurationMs(int ms);

private:
    void setUpCapture();
    void tearDownSession();
    void selectFirstMakerCamera();
    int unitBase() const;
    int uvcTransferUnit(int unit, const unsigned char* buffer, uint32_t length) const;
    bool modelContains(const char* text) const;
    bool sendHidCommand(uint8_t command, uint16_t selector, const unsigned char* payload, uint32_t length);
    int readHidReply(uint8_t* reply);
    bool readExReply(uint8_t* reply, const char* caller);
    void setCurrentHidDeviceLocked();
    int getHidPropertyLocked(uint16_t selector, unsigned char* buffer, uint32_t length, bool audio);

    mutable std::mutex mutex_;
    bool shutDown_ = false;

    std::shared_ptr<MacCameraManager> cameraManager;
    std::shared_ptr<MacCamera> camera;
    std::shared_ptr<MacHidDeviceManager> hidManager;
    std::shared_ptr<MacHidDevice> hidDevice;
    std::shared_ptr<MacAudioMgr> audioMgr;
    std::unique_ptr<CaptureSession> captureSession;
    VideoDataOutput* videoOutput = nullptr;
    std::vector<uint8_t> pixelBuffer;
    LensVideoCallback videoCallback = nullptr;
    AudioCallback audioCallback = nullptr;
    DeviceCallback deviceConnectedCallback = nullptr;
    DeviceCallback deviceDisconnectedCallback = nullptr;
    ReadyCallback hidReadyCallback = nullptr;
    DeviceCallback hidRemoveCallback = nullptr;
    KeyCallback hotKeyCallback = nullptr;
    std::shared_ptr<MacHotKeyManager> hotKeyManager;
    int32_t width = 640;
    int32_t height = 360;
    int32_t cameraCount = 0;
    bool streaming = false;
    bool deviceReady_ = false;
    bool protocolMode = true;
    bool hidSelected = false;
    bool recording = false;
    int32_t vendorId = -1;
    QString model;
    QString uniqueId;

    std::unique_ptr<TaskThread> mainQueue_;
};

}  // namespace lensctl
