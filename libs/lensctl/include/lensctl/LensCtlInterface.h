// The abstract camera-control interface of liblensctl and its device-list entry.
#pragma once

#include "lensctl_export.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

// One device of the device list: for a camera its USB vendor id, for a Zepho device its USB
// product id; the model code; the system's unique id of the camera or HID device
// ("0x" + location id (8 hex digits) + vendor id + product id (4 each) for a camera).
struct DeviceInfo {
    int32_t id = 0;
    QString model;
    QString uniqueId;
};

// Frame callback: UYVY bytes, width, height and byte count of one frame.
typedef void (*LensCtlVideoCallback)(unsigned char* bytes, int width, int height, int byteCount);

// The camera-control interface. MacLensctl is its implementation; the five signals at the
// end are Qt signals there. Results: 0 success, -1 failure, unless stated.
class LENSCTL_EXPORT LensCtl : public QObject {
public:
    ~LensCtl() override = default;

    virtual bool setDevice(QString uniqueId) = 0;
    // Extension-unit property `selector` of logical unit `unit` (1 to 6).
    virtual int getExProperty(uint16_t selector, unsigned char* buffer, uint32_t length, int unit) = 0;
    virtual int setExProperty(uint16_t selector, unsigned char* buffer, uint32_t length, int unit) = 0;
    // Standard controls 0 to 13 (contrast, brightness, sharpness, saturation, backlight
    // compensation, white balance, automatic white balance, pan, tilt, zoom, absolute focus,
    // automatic focus, exposure, power-line frequency).
    virtual int getProperty(int property, int& value) = 0;
    virtual int setProperty(int property, int value, bool unused) = 0;
    virtual int getUACHidProperty(uint16_t selector, unsigned char* buffer, uint32_t length) = 0;
    virtual int setUACHidProperty(uint16_t selector, unsigned char* buffer, uint32_t length) = 0;
    virtual int setExHidProperty(unsigned char* bytes, uint32_t length) = 0;
    // -1 on failure, otherwise 0 or the acknowledged value.
    virtual int setExHidReport(unsigned char* bytes, uint32_t length, int ackKind) = 0;
    virtual int getExHidReport(unsigned char* buffer, uint32_t length) = 0;
    virtual int getPropertyRange(int property, int& minimum, int& maximum, int& defaultValue) = 0;
    virtual int startVideoStream(uint32_t cameraIndex) = 0;
    virtual int stopVideoStream() = 0;
    virtual int setVideoCallback(LensCtlVideoCallback callback) = 0;
    // The latest frame's bytes (a copy held until the next call), or nullptr.
    virtual unsigned char* GetPixelBuffer() = 0;
    virtual bool findDevice() = 0;
    virtual void setProtocolMode(int mode) = 0;
    // true registers the global hot keys, false removes them.
    virtual void setKeyboardConnected(bool connected) = 0;
    virtual QList<DeviceInfo> getDeviceList() = 0;
    virtual QString getDeviceSN() = 0;
    virtual DeviceInfo getDeviceInfo() = 0;
    virtual void resetCamResolution() = 0;
    virtual int startAudioRecording(int unused, QString unusedText) = 0;
    // 1 playing, -1 nothing recorded.
    virtual int startAudioPlaying(QString unused) = 0;
    virtual int getSpeakerVol() = 0;
    virtual int getMicVol() = 0;

    // Signals of the implementation.
    virtual void deviceAdd() = 0;
    virtual void deviceRemove() = 0;
    virtual void deviceChange() = 0;
    virtual void keyPressed(int key, bool pressed) = 0;
    virtual void updateVolume(int volume) = 0;
};
