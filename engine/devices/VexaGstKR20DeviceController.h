// The device controller of the KR20 analog capture card: brightness, contrast, saturation,
// hue and sharpness through the card's kernel-driver user client instead of UVC requests,
// and the card's own functions (audio mute and volume, the copy-protection flag, the
// Composite or S-Video input, the versions of its two kernel drivers).
#pragma once

#include <QString>
#include <memory>

#include "KR20MacIoControl.h"
#include "VexaGstVexaDeviceController.h"
#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaGstKR20DeviceController : public VexaGstVexaDeviceController {
public:
    ~VexaGstKR20DeviceController() override;
    // Replaces the driver connection; the path plays no part (the card is found by its
    // driver service and its video node).
    bool open(const QString& path) override;
    void close() override;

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
    bool getSharpnessSetting(int& minimum, int& maximum, int& defaultValue, int& step) override;
    bool getSharpness(int& value) override;
    bool setSharpness(int value) override;

    bool getMute(bool& muted);
    bool setMute(bool muted);
    bool getVolumeSetting(int& minimum, int& maximum, int& step);
    bool getVolume(int& volume);
    bool setVolume(int volume);
    bool getMacrovision(bool& protectedInput);
    bool getInputSource(VexaGstDevice::INPUT_SOURCE& input);
    bool setInputSource(VexaGstDevice::INPUT_SOURCE input);
    bool getNorvHalcyonVersion(QString& version);
    bool getNorvDTVFamilyVersion(QString& version);
    bool getFirmwareVersion(QString& version);

private:
    bool connected();

    std::unique_ptr<KR20MacIoControl> m_control;
};
