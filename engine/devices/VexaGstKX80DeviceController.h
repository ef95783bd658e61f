// The controller of the KX80 capture device, which the maker's kernel driver serves instead of
// UVC requests: brightness, contrast, saturation and hue through the driver's ProcAmp calls;
// firmware and driver versions, HDCP mode, colour range, the LED with colour and speed, the
// HDR-to-SDR conversion and the input state through driver properties; and a start-up LED
// choice kept in a file of the user's ("Tessaline/customer_led" in the configuration folder,
// one line "driver LED,red,green,blue,driver speed").
#pragma once

#include <QHash>
#include <QString>
#include <memory>

#include "VexaGstHdmiDeviceController.h"
#include "VexaGstVexaDeviceController.h"
#include "VexaNorvDriver.h"
#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaGstKX80States : public VexaGstDeviceStates {
public:
    VexaGstKX80States() : VexaGstDeviceStates(VexaGstDevice::PRODUCT_KX80) {}
    ~VexaGstKX80States() override;
    int getChannels() const { return channels; }
    int getSampleRate() const { return sampleRate; }
    bool isHdcp() const { return hdcp; }
    int getDynamicRange() const { return dynamicRange; }
    int getColorDepth() const { return colorDepth; }

private:
    friend class VexaGstKX80DeviceController;
    int channels = 0;
    int sampleRate = 0;
    bool hdcp = false;
    int dynamicRange = 0;
    int colorDepth = 0;
};

class MEDIAFORGE_EXPORT VexaGstKX80DeviceController : public VexaGstVexaDeviceController,
                                                      public VexaGstHdmiDeviceController {
public:
    // LED modes 0 to 22; 17 to 22 are the customised ones with colour and/or speed.
    enum LED : int {};

    VexaGstKX80DeviceController();
    ~VexaGstKX80DeviceController() override;
    bool open(const QString& path) override;
    void close() override;
    bool isOpened() override;

    bool getBrightnessSetting(int& minimum, int& maximum, int& defaultValue, int& step) override;
    bool getBrightness(int& value) override;
    bool setBrightness(int value) override;
    bool getContrastSetting(int& minimum, int& maximum, int& defaultValue, int& step) override;
    bool getContrast(int& value) override;
    bool setContrast(int value) override;
    bool getSaturationSetting(int& minimum, int& maximum, int& defaultValue, int& step) override;
    bool getSaturation(int& value) override;
    bool setSaturation(int value) override;
    bool getHueSetting(int& minimum, int& maximum, int& defaultValue, int& step) override;
    bool getHue(int& value) override;
    bool setHue(int value) override;
    bool getBrightnessSettingMode(CONTROL_FLAG& flag) override;
    bool getBrightnessMode(CONTROL_FLAG& flag) override;
    bool getContrastSettingMode(CONTROL_FLAG& flag) override;
    bool getContrastMode(CONTROL_FLAG& flag) override;
    bool getSaturationSettingMode(CONTROL_FLAG& flag) override;
    bool getSaturationMode(CONTROL_FLAG& flag) override;
    bool getHueSettingMode(CONTROL_FLAG& flag) override;
    bool getHueMode(CONTROL_FLAG& flag) override;
    bool getGammaSetting(int& minimum, int& maximum, int& defaultValue, int& step) override;
    bool getGammaMode(CONTROL_FLAG& flag) override;
    bool getSharpnessSetting(int& minimum, int& maximum, int& defaultValue, int& step) override;
    bool getSharpnessMode(CONTROL_FLAG& flag) override;
    bool getWhiteBalanceSetting(int& minimum, int& maximum, int& defaultValue, int& step) override;
    bool getWhiteBalanceMode(CONTROL_FLAG& flag) override;
    bool getBackLightCompensationSetting(int& minimum, int& maximum, int& defaultValue, int& step) override;
    bool getBackLightCompensationMode(CONTROL_FLAG& flag) override;
    bool getExposureSetting(int& minimum, int& maximum, int& defaultValue, int& step) override;
    bool getExposureMode(CONTROL_FLAG& flag) override;
    bool getPowerLineFrequencySetting(int& minimum, int& maximum, int& defaultValue, int& step) override;
    bool getPowerLineFrequencyMode(CONTROL_FLAG& flag) override;
    bool getHdcpMode(bool& enabled) override;
    bool setHdcpMode(bool enabled) override;

    // ProcAmp index 0 brightness, 1 hue, 2 saturation, 3 contrast; any pointer may be null.
    bool getVideoProcAmpProperty(int index, int* current, int* minimum, int* maximum, int* defaultValue, int* step);
    bool setVideoProcAmpProperty(int index, int value);
    bool getProperty(int property, void* data);
    bool setProperty(int property, void* data);
    bool getFirmwareVersion(QString& version);
    bool getDriverVersion(QString& version);
    bool getColorRange(COLOR_RANGE_FORMULA& range);
    bool setColorRange(COLOR_RANGE_FORMULA range);
    bool getLedSpeedRange(int& minimum, int& maximum, int& step);
    bool getLedCapability(LED led, bool& color, bool& speed);
    bool getLed(LED& led);
    bool getLed(LED& led, int& red, int& green, int& blue, int& speed);
    bool setLed(LED led, int red, int green, int blue, int speed);
    bool setLed(LED led);
    bool isCustomizedLed(int driverLed);
    bool isValidLedParameters(int driverLed, int red, int green, int blue, int speed);
    int convertToSdkLedSpeed(unsigned char driverSpeed);
    int convertToDriverLedSpeed(int speed);
    bool getStartUpLed(LED& led, int& red, int& green, int& blue, int& speed);
    bool setStartUpLed(LED led, int red, int green, int blue, int speed);
    bool getHdrToSdrHwConvertionMode(bool& enabled);
    bool setHdrToSdrHwConvertionMode(bool enabled);
    bool getDeviceStates(VexaGstKX80States& states);

    // The start-up LED file.
    static QString startUpLedPath();

private:
    bool readProperty(int property, void* data, int size);
    // A four-byte property as a number, and as a switch (1 on).
    bool readValue(int property, uint32_t& value);
    bool readFlag(int property, bool& on);
    bool writeValue(int property, uint32_t value);
    bool findLed(int driverLed, LED& led) const;

    QHash<int, int> m_ledTable;
    std::unique_ptr<norv_service> m_service;
};
