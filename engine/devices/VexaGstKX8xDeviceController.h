// The controllers of the maker's USB HDMI capture devices KX82, KX84, KX83 and KX81 and their
// state records. Everything goes through the vendor extension unit 3:
//
//   selector  block         KX82  KX84  KX83  KX81
//   10        status           8     4     4     6
//   11        control         16    13    13    18
//   12        version         30    26    30    28
//   13        volumes          -     7     7     -
//   16        colour range     1     1     1     1
//
// Control block: byte 0 the change mask of a write (1 LED, 2 date and time, 4 encode quality,
// 16 HDCP), 1 LED, 2 to 7 year .. second, 8 encode quality (H.264 bits 4-7, MJPEG bits 0-3),
// 9 HDCP; KX81: byte 15 a second mask (2 HDR-to-SDR), 17 HDR-to-SDR. Version block: 14-17 FX3,
// 18-21 MCU, 22-25 firmware, 26-29 HDMI splitter (KX82, KX83), 26-27 FPGA (KX81). Volume
// block: 1 HDMI, 2 line-in, 3 microphone, 5 headphone.
//
// The KX84 and KX83 keep their volumes in a cache: setters change the cache and one idle
// callback on the default GLib main context writes the whole block, so several changes
// before the loop turns make one request.
#pragma once

#include <QString>
#include <memory>

#include "VexaGstHdmiDeviceController.h"
#include "VexaGstVexaDeviceController.h"
#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaGstKX82States : public VexaGstDeviceStates {
public:
    VexaGstKX82States() : VexaGstDeviceStates(VexaGstDevice::PRODUCT_KX82) {}
    ~VexaGstKX82States() override;
    int getInputColorSpace() const { return inputColorSpace; }

private:
    friend class VexaGstKX82DeviceController;
    int inputColorSpace = 0;
};

class MEDIAFORGE_EXPORT VexaGstKX8SStates : public VexaGstDeviceStates {
public:
    explicit VexaGstKX8SStates(VexaGstDevice::PRODUCT product) : VexaGstDeviceStates(product) {}
    ~VexaGstKX8SStates() override = 0;
    bool isLineInDetected() const { return lineInDetected; }
    bool isMicrophoneDetected() const { return microphoneDetected; }
    bool isRecordButtonClicked() const { return recordButtonClicked; }
    bool isRecordButtonKeepingPressed() const { return recordButtonKeepingPressed; }
    bool isVolumeUpButtonClicked() const { return volumeUpButtonClicked; }
    bool isVolumeDownButtonClicked() const { return volumeDownButtonClicked; }
    int getInputColorSpace() const { return inputColorSpace; }

private:
    friend class VexaGstKX8SDeviceController;
    bool lineInDetected = false;
    bool microphoneDetected = false;
    bool recordButtonClicked = false;
    bool recordButtonKeepingPressed = false;
    bool volumeUpButtonClicked = false;
    bool volumeDownButtonClicked = false;
    int inputColorSpace = 0;
};

class MEDIAFORGE_EXPORT VexaGstKX84States : public VexaGstKX8SStates {
public:
    VexaGstKX84States() : VexaGstKX8SStates(VexaGstDevice::PRODUCT_KX84) {}
    ~VexaGstKX84States() override;
};

class MEDIAFORGE_EXPORT VexaGstKX83States : public VexaGstKX8SStates {
public:
    VexaGstKX83States() : VexaGstKX8SStates(VexaGstDevice::PRODUCT_KX83) {}
    ~VexaGstKX83States() override;
};

class MEDIAFORGE_EXPORT VexaGstKX81States : public VexaGstDeviceStates {
public:
    VexaGstKX81States() : VexaGstDeviceStates(VexaGstDevice::PRODUCT_KX81) {}
    ~VexaGstKX81States() override;
    bool isRunning() const { return running; }
    int getColorDepth() const { return colorDepth; }
    int getDynamicRange() const { return dynamicRange; }

private:
    friend class VexaGstKX81DeviceController;
    bool running = false;
    int colorDepth = 0;
    int dynamicRange = 0;
};

class MEDIAFORGE_EXPORT VexaGstKX82DeviceController : public VexaGstVexaDeviceController,
                                                      public VexaGstHdmiDeviceController {
public:
    // Encoder quality 0 to 15 and the LED mode (one byte).
    enum QUALITY : int {};
    enum LED : int {};

    void close() override;
    bool getWhiteBalanceSetting(int& minimum, int& maximum, int& defaultValue, int& step) override;
    bool getExposureSetting(int& minimum, int& maximum, int& defaultValue, int& step) override;
    bool getHdcpMode(bool& enabled) override;
    bool setHdcpMode(bool enabled) override;

    bool getVersion();
    bool getFirmwareVersion(QString& version);
    bool getFx3Version(QString& version);
    bool getMcuVersion(QString& version);
    bool getHdmiSplitterVersion(QString& version);
    bool getColorRange(COLOR_RANGE_FORMULA& range);
    bool setColorRange(COLOR_RANGE_FORMULA range);
    bool getRtcDateTime(int& year, int& month, int& day, int& hour, int& minute, int& second);
    bool setRtcDateTime(int year, int month, int day, int hour, int minute, int second);
    bool getH264EncodeQuality(QUALITY& quality);
    bool setH264EncodeQuality(QUALITY quality);
    bool setLed(LED led);
    bool getDeviceStates(VexaGstKX82States& states);

private:
    QString fx3Version;
    QString mcuVersion;
    QString hdmiSplitterVersion;
};

class MEDIAFORGE_EXPORT VexaGstKX8SDeviceController : public VexaGstVexaDeviceController,
                                                      public VexaGstHdmiDeviceController {
public:
    enum QUALITY : int {};
    enum LED : int {};

    VexaGstKX8SDeviceController();
    ~VexaGstKX8SDeviceController() override;

    bool open(const QString& path) override;
    bool open(void* handle, VexaGstDevice::PRODUCT product) override;
    // A transport handed in directly (the platform's own handle, or a test camera); the
    // volume cache is read as with the other forms.
    bool open(std::shared_ptr<VexaUvcTransport> transport, VexaGstDevice::PRODUCT product);
    void close() override;
    void setDeviceDescriptor(int descriptor) override;
    bool getWhiteBalanceSetting(int& minimum, int& maximum, int& defaultValue, int& step) override;
    bool getExposureSetting(int& minimum, int& maximum, int& defaultValue, int& step) override;

    virtual bool getFirmwareVersion(QString& version) = 0;
    virtual bool getFx3Version(QString& version) = 0;
    virtual bool getMcuVersion(QString& version) = 0;
    bool getHdcpMode(bool& enabled) override;
    bool setHdcpMode(bool enabled) override;
    virtual bool getEncodeQuality(QUALITY& h264, QUALITY& mjpeg);
    virtual bool setH264EncodeQuality(QUALITY quality);
    virtual bool setMjpegEncodeQuality(QUALITY quality);
    virtual bool getHdmiVolumeSetting(int& minimum, int& maximum, int& step);
    virtual bool getHdmiVolume(int& volume);
    virtual bool setHdmiVolume(int volume);
    virtual bool getLineInVolumeSetting(int& minimum, int& maximum, int& step);
    virtual bool getLineInVolume(int& volume);
    virtual bool setLineInVolume(int volume);
    virtual bool getMicrophoneVolumeSetting(int& minimum, int& maximum, int& step);
    virtual bool getMicrophoneVolume(int& volume);
    virtual bool setMicrophoneVolume(int volume);
    virtual bool getHeadphoneVolumeSetting(int& minimum, int& maximum, int& step);
    virtual bool getHeadphoneVolume(int& volume);
    virtual bool setHeadphoneVolume(int volume);
    virtual bool getColorRange(COLOR_RANGE_FORMULA& range);
    virtual bool setColorRange(COLOR_RANGE_FORMULA range);
    virtual bool getRtcDateTime(int& year, int& month, int& day, int& hour, int& minute, int& second);
    virtual bool setRtcDateTime(int year, int month, int day, int hour, int minute, int second);
    virtual bool setLed(LED led);

    void parseAudioInput(unsigned char* status, VexaGstKX8SStates& states);
    void parseRecordButton(unsigned char* status, VexaGstKX8SStates& states);
    void parseVolumeButton(unsigned char* status, VexaGstKX8SStates& states);
    // The idle callback that writes the volume cache (data: the shared volume state).
    static int doVolumeOperation(void* data);

protected:
    // Version, control and status block lengths of the model.
    virtual int versionLength() const = 0;
    virtual int controlLength() const = 0;
    virtual int statusLength() const = 0;
    // The base fields, the input colour space and the button and input flags.
    bool fillStates(VexaGstKX8SStates& states);
    // The model's control block; its failures are not logged unless a caller names them.
    VexaExtensionBlock controlBlock() const;
    // Whether the fx3, mcu and firmware texts are known (they are kept until close).
    bool haveVersions() const;
    // Reads the version block (versionLength() bytes, into room for kLargestBlock) and fills
    // those three texts; the block stays for the model's own.
    bool readVersionBlock(unsigned char* block);
    // fillStates, a failure logged under the model's tag.
    bool readStates(VexaGstKX8SStates& states, const char* tag);

    QString fx3Version;
    QString mcuVersion;

private:
    struct VolumeState;
    bool afterOpen(bool opened);
    bool getVolume(int index, int& volume);
    bool setVolume(int index, int volume, int maximum);
    bool writeQuality(QUALITY quality, bool h264);

    std::shared_ptr<VolumeState> m_volumes;
};

class MEDIAFORGE_EXPORT VexaGstKX84DeviceController : public VexaGstKX8SDeviceController {
public:
    bool getFirmwareVersion(QString& version) override;
    bool getFx3Version(QString& version) override;
    bool getMcuVersion(QString& version) override;
    bool getVersion();
    bool getDeviceStates(VexaGstKX84States& states);

protected:
    int versionLength() const override { return 26; }
    int controlLength() const override { return 13; }
    int statusLength() const override { return 4; }
};

class MEDIAFORGE_EXPORT VexaGstKX83DeviceController : public VexaGstKX8SDeviceController {
public:
    void close() override;
    bool getFirmwareVersion(QString& version) override;
    bool getFx3Version(QString& version) override;
    bool getMcuVersion(QString& version) override;
    bool getVersion();
    bool getHdmiSplitterVersion(QString& version);
    bool getDeviceStates(VexaGstKX83States& states);

protected:
    int versionLength() const override { return 30; }
    int controlLength() const override { return 13; }
    int statusLength() const override { return 4; }

private:
    QString hdmiSplitterVersion;
};

class MEDIAFORGE_EXPORT VexaGstKX81DeviceController : public VexaGstVexaDeviceController,
                                                      public VexaGstHdmiDeviceController {
public:
    enum LED : int {};

    void close() override;
    bool getHdcpMode(bool& enabled) override;
    bool setHdcpMode(bool enabled) override;

    bool getVersion();
    bool getFirmwareVersion(QString& version);
    bool getFx3Version(QString& version);
    bool getMcuVersion(QString& version);
    bool getFpgaVersion(QString& version);
    bool setLed(LED led);
    bool getHdrToSdrHwConvertionMode(bool& enabled);
    bool setHdrToSdrHwConvertionMode(bool enabled);
    bool getColorRange(COLOR_RANGE_FORMULA& range);
    bool setColorRange(COLOR_RANGE_FORMULA range);
    bool getDeviceStates(VexaGstKX81States& states);

private:
    QString fx3Version;
    QString mcuVersion;
    QString fpgaVersion;
};
