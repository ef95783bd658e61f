// The one door through which the program reports usage. Each send operation turns its plain
// arguments into an event (category, action, label, value) and hands it to the sender; without
// consent (or without a tracking id) every send returns before doing anything. Device events
// are dropped when the device's analytics name contains "Unknown".
#pragma once

#include <QString>
#include <QtGlobal>

class GoogleAnalyzeController;
class GoogleAnalyzeHeader;

class LumiscopeGa {
public:
    static LumiscopeGa* singleton();

    // The facade does not own the header. The process-wide facade is never destroyed.
    LumiscopeGa(GoogleAnalyzeHeader* header, const QString& appName, const QString& appVersion);
    ~LumiscopeGa();
    LumiscopeGa(const LumiscopeGa&) = delete;
    LumiscopeGa& operator=(const LumiscopeGa&) = delete;

    void setAllow(bool allow);
    bool getAllow();

    void updateApplicationName(const QString& name);
    void updateApplicationVersion(const QString& version);
    void updateScreenResolution(const QString& resolution);
    void updateLanguage(const QString& language);
    void updateWindowSize(const QString& size);

    void sendLanguageSelection(const QString& language);
    void sendPipOutputSetting(const QString& resolution);
    void sendVirtualResolutionSetting(const QString& resolution);
    void sendAppearanceStyle(const QString& skin);
    void sendNoiceCancellationOnOff(const QString& name, bool on);
    void sendHotKeyOnOff(const QString& hotKey, bool on);
    void sendHotKeyUsing(const QString& hotKey);
    void sendHotKeyKeyValue(const QString& hotKey, const QString& keyText);
    void sendVirtualUsingTime(qint64 seconds);
    void sendClickEvent(const QString& name);
    void sendRotateFlipState(const QString& device, int rotate, int flip);
    void sendDeviceZoomSize(const QString& device, int zoom);
    void sendProfileTypeAndLayoutIndex(const QString& device, const QString& profileType, int layoutIndex);
    void sendDevicePropertyValue(const QString& device, const QString& property, int value);
    void sendDevicePropertyIsAuto(const QString& device, const QString& property, bool isAuto);
    void sendDevicePropertyIsOn(const QString& device, const QString& property, bool isOn);
    void sendDevicePropertyOther(const QString& device, const QString& property, const QString& text);
    void sendDeviceFunctionOnOff(const QString& device, const QString& function, bool on);
    void sendDeviceFilterValue(const QString& device, const QString& filter, int value);
    void sendDeviceEptzMode(const QString& device, const QString& mode);
    void sendDeviceEptzManualModeSelectSceneIndex(const QString& device, int index);
    void sendDeviceBackgroundRemoveMode(const QString& device, const QString& mode);
    void sendDeviceBackgroundRemoveBlurValue(const QString& device, int value);
    void sendDeviceBackgroundRemoveAutoValue(const QString& device, int value);
    void sendDeviceFunctionKeyStoneCorrectionMode(const QString& device, bool isAuto);
    void sendDeviceSettingOutput(const QString& device, const QString& text);

    // Labels of the bucketed values.
    static QString valueBucket(int value);   // 0..100 in tens; "100up" above 100
    static QString zoomBucket(int zoom);
    static QString minuteBucket(int minutes);

    GoogleAnalyzeHeader* header() const { return m_pHeader; }
    GoogleAnalyzeController* sender() const { return m_pSender; }

private:
    bool allowed() const;
    bool deviceAllowed(const QString& device) const;
    void send(const QString& category, const QString& action, const QString& label, unsigned int value);

    GoogleAnalyzeController* m_pSender; // owned
    GoogleAnalyzeHeader* m_pHeader;     // never deleted
};
