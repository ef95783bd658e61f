// The KR20 analog capture card's back-end: picture controls, audio mute and volume and the
// copy-protection flag through a user client of the card's kernel driver (service class
// "TessalineVideoPropertiesControllerExecutor", one 64-bit scalar per call); the Composite or
// S-Video input through the card's video node (V4L2 inputs named "Composite" and "S-Video");
// the versions of its two kernel drivers from the loaded modules (/sys/module/<name>/version).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "VexaGstDevice.h"
#include "mediaforge_export.h"

// One user-client connection with scalar method calls.
class MEDIAFORGE_EXPORT VexaMacIoControl {
public:
    VexaMacIoControl() = default;
    VexaMacIoControl(const VexaMacIoControl&) = delete;
    VexaMacIoControl& operator=(const VexaMacIoControl&) = delete;
    virtual ~VexaMacIoControl();
    virtual bool init() = 0;
    virtual void uninit();

    bool openService(const QString& className);
    bool getIoValue(uint32_t method, uint64_t& value);
    bool setIoValue(uint32_t method, uint64_t value);

private:
    uint32_t m_connection = 0;
};

class MEDIAFORGE_EXPORT KR20MacIoControl : public VexaMacIoControl {
public:
    static const char* serviceClassName();

    bool init() override;
    bool setBrightness(int value);
    bool setContrast(int value);
    bool setHue(int value);
    bool setSaturation(int value);
    bool setSharpness(int value);
    bool setMute(bool muted);
    bool setVolume(int volume);
    bool getBrightness(int& value);
    bool getContrast(int& value);
    bool getHue(int& value);
    bool getSaturation(int& value);
    bool getSharpness(int& value);
    bool getMute(bool& muted);
    bool getVolume(int& volume);
    bool getMacrovision(bool& protectedInput);
    bool setInputSource(VexaGstDevice::INPUT_SOURCE input);
    bool getInputSource(VexaGstDevice::INPUT_SOURCE& input);
    bool getNorvHalcyonVersion(QString& version);
    bool getNorvDTVFamilyVersion(QString& version);

    // Constant ranges (minimum, maximum, default, step), always true.
    bool getBrightnessSetting(int& minimum, int& maximum, int& defaultValue, int& step);
    bool getContrastSetting(int& minimum, int& maximum, int& defaultValue, int& step);
    bool getHueSetting(int& minimum, int& maximum, int& defaultValue, int& step);
    bool getSaturationSetting(int& minimum, int& maximum, int& defaultValue, int& step);
    bool getSharpnessSetting(int& minimum, int& maximum, int& defaultValue, int& step);
    // -127, 0, 1: no default.
    bool getVolumeSetting(int& minimum, int& maximum, int& step);

private:
    bool getInt(uint32_t method, int& value);
};

// Input selection on the KR20's video node: the first V4L2 capture node whose card name or
// bus information contains "TessalineKR20".
class MEDIAFORGE_EXPORT VexaInputSourceSelector {
public:
    enum INPUT_SOURCE { INPUT_SOURCE_NONE = 0, INPUT_SOURCE_COMPOSITE = 1, INPUT_SOURCE_SVIDEO = 2 };

    // How the nodes are listed and reached: /dev/video* and ioctl(2) unless a caller hands
    // in others (tests answer V4L2 requests from a table).
    using NodeLister = std::function<QStringList()>;
    using Opener = std::function<int(const QString& node)>;
    using Ioctl = std::function<int(int descriptor, unsigned long request, void* argument)>;
    using Closer = std::function<void(int descriptor)>;
    static void setBackend(NodeLister lister, Opener opener, Ioctl ioctl, Closer closer);

    static QString getInputSourceName(INPUT_SOURCE input);
    static INPUT_SOURCE getInputSourceType(const QString& name);
    static bool setKR20InputSource(INPUT_SOURCE input);
    static bool getKR20InputSource(INPUT_SOURCE& input);
};

// The version of a loaded driver module.
class MEDIAFORGE_EXPORT VexaMacKextManager {
public:
    // The bundle identifier's last word names the module; its "version" file under the
    // module folder (/sys/module unless a caller sets another root) is the version. Always
    // true; the text is unchanged when no such module is loaded.
    static bool getVersion(const QString& bundleId, QString& version);
    static void setModuleRoot(const QString& root);
};
