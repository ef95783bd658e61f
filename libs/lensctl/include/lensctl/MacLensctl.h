// The camera-control manager: implements LensCtl over the device back end and turns the
// back end's device, hot-key and audio-level notifications into Qt signals. Signals are
// emitted on the thread the notification arrives on (the library's notifier, hot-key or
// media threads): connect with queued connections to receive them on your own thread.
#pragma once

#include "LensCtlInterface.h"

namespace lensctl {
class MacLensctlOC;
}

class LENSCTL_EXPORT MacLensctl : public LensCtl {
    Q_OBJECT
public:
    MacLensctl();
    // Stops the device notifications and releases the device back end.
    ~MacLensctl() override;

    bool setDevice(QString uniqueId) override;
    int getExProperty(uint16_t selector, unsigned char* buffer, uint32_t length, int unit) override;
    int setExProperty(uint16_t selector, unsigned char* buffer, uint32_t length, int unit) override;
    int getProperty(int property, int& value) override;
    int setProperty(int property, int value, bool unused) override;
    int getUACHidProperty(uint16_t selector, unsigned char* buffer, uint32_t length) override;
    int setUACHidProperty(uint16_t selector, unsigned char* buffer, uint32_t length) override;
    int setExHidProperty(unsigned char* bytes, uint32_t length) override;
    int setExHidReport(unsigned char* bytes, uint32_t length, int ackKind) override;
    int getExHidReport(unsigned char* buffer, uint32_t length) override;
    int getPropertyRange(int property, int& minimum, int& maximum, int& defaultValue) override;
    int startVideoStream(uint32_t cameraIndex) override;
    int stopVideoStream() override;
    int setVideoCallback(LensCtlVideoCallback callback) override;
    unsigned char* GetPixelBuffer() override;
    bool findDevice() override;
    void setProtocolMode(int mode) override;
    void setKeyboardConnected(bool connected) override;
    QList<DeviceInfo> getDeviceList() override;
    QString getDeviceSN() override;
    DeviceInfo getDeviceInfo() override;
    void resetCamResolution() override;
    int startAudioRecording(int unused, QString unusedText) override;
    int startAudioPlaying(QString unused) override;
    int getSpeakerVol() override;
    int getMicVol() override;

    int init();
    void connectNewDevice();
    void setCurrentHidDevice();
    void removeDeviceWithUniqueID(char* uniqueId);
    void emitDeviceConnectedSignals();
    void emitDeviceChangedSignals();
    void emitDeviceRemovedSignals();
    void emitKeyPressed(int key);
    void emitUpdateVolume(float level);

    // The back end (library-internal type).
    lensctl::MacLensctlOC* backEnd() const { return backEnd_; }

signals:
    void deviceAdd() override;
    void deviceRemove() override;
    void deviceChange() override;
    void updateVolume(int volume) override;
    void keyPressed(int key, bool pressed) override;

private:
    lensctl::MacLensctlOC* backEnd_ = nullptr;
};
