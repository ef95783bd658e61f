// GlobalSettingController: the process-wide store of the application's own settings, kept in
// the group "Global" of "config.ini" in the application-data folder (INI, UTF-8). Every getter
// has a default that applies while its key is absent, so a missing file is a valid state.
//
//   handle 1 (m_pSettings)       plain keys, hot keys
//   handle 2 (m_pEptzSettings)   EPTZ presets  Global/<profile>/<device id>/Eptz_Detial_<n>_*
//   handle 3 (m_pSceneSettings)  current scene Global/<profile>/CurrentScene
//   handle 4 (m_pDeviceSettings) three plain keys and Global/<device id>/Last*
//
// The four handles share one in-memory image of the file (QSettings keeps one per file and
// process). All handles are guarded by one mutex, so the store may be used from any thread;
// the current-scene and EPTZ accessors are in addition serialised by m_LockForBeginer.
// Every setter changes the shared image and asks the settings writer (SettingsFileWriter.h) to
// write the file; no setter waits on the disk.
// Profile names and device ids that are empty or hold "/" or "\" are refused (setters do
// nothing, getters return the default), so no name reaches another group's keys.
//
// The companion program compiles this same file with LUMI_SETTINGS_NO_ENGINE_TYPES defined:
// it links no engine library, so the per-device capture settings (the engine's VIDEO_FORMAT
// and VexaGstFrameRate) are left out of its copy.
#pragma once

#include <QMutex>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <atomic>

#ifndef LUMI_SETTINGS_NO_ENGINE_TYPES
#include "VexaGstCommon.h"
#include "VexaGstParam.h"
#endif

class QSettings;

class GlobalSettingController {
public:
    static GlobalSettingController* singleton();

    // Low-end machine: set once by the start-up code; selects the smaller default
    // capture size of getLastResolution.
    std::atomic<bool> bIsNeedDowngradeDefault{false};

    // Plain keys (handle 4).
    void setResourceMsgAllowTime(qint64 msecsSinceEpoch);
    qint64 getResourceMsgAllowTime();
    void setFirstTimeUseKeystone(bool firstTime);
    bool getFirstTimeUseKeystone();
    void setLastPipResolutionIndex(int index);
    int getLastPipResolutionIndex();

    // Plain keys (handle 1).
    void setStyleName(const QString& styleName);
    QString getStyleName();
    void setDisplayTechType(int type);
    int getDisplayTechType();
    void setSnapshotPath(const QString& path);
    QString getSnapshotPath();
    void setAppLanguage(const QString& language);
    QString getAppLanguage();
    void setNoiseCancellation(bool enable);
    bool getNoiseCancellation();
    void setTrayIconCloseState(int state);
    int getTrayIconCloseState();
    void setProfileList(const QStringList& profiles);
    QStringList getProfileList();
    void setCurrentProfile(const QString& profile);
    QString getCurrentProfile();
    void setElfPreferredProfile(const QString& profile);
    QString getElfPreferredProfile();
    void setElfPreferredScene(int scene);
    int getElfPreferredScene();
    void setPreferredDeviceList(const QStringList& deviceIds);
    QStringList getPreferredDeviceList();
    // Linux: the removal program that the companion's uninstall window runs; empty (the
    // default) means the bundle's "Resources/deleteFile".
    void setUninstallProgram(const QString& program);
    QString getUninstallProgram();

    // Hot keys (handle 1): HotkeyXKey, HotkeyXModifiers (default Control) and HotkeyAllowX.
    void setHotkeyAiDenoise(int key, int modifiers);
    int getHotkeyAiDenoiseKey();
    int getHotkeyAiDenoiseModifiers();
    void setHotkeyAllowAiDenoise(bool allow);
    bool getHotkeyAllowAiDenoise();
    void setHotkeyFilter(int key, int modifiers);
    int getHotkeyFilterKey();
    int getHotkeyFilterModifiers();
    void setHotkeyAllowFilter(bool allow);
    bool getHotkeyAllowFilter();
    void setHotkeyFace2D(int key, int modifiers);
    int getHotkeyFace2DKey();
    int getHotkeyFace2DModifiers();
    void setHotkeyAllowFace2D(bool allow);
    bool getHotkeyAllowFace2D();
    void setHotkeyEptz(int key, int modifiers);
    int getHotkeyEptzKey();
    int getHotkeyEptzModifiers();
    void setHotkeyAllowEptz(bool allow);
    bool getHotkeyAllowEptz();
    void setHotkeyKeyStoneCorrection(int key, int modifiers);
    int getHotkeyKeyStoneCorrectionKey();
    int getHotkeyKeyStoneCorrectionModifiers();
    void setHotkeyAllowKeyStoneCorrection(bool allow);
    bool getHotkeyAllowKeyStoneCorrection();
    void setHotkeyAutoFocus(int key, int modifiers);
    int getHotkeyAutoFocusKey();
    int getHotkeyAutoFocusModifiers();
    void setHotkeyAllowAutoFocus(bool allow);
    bool getHotkeyAllowAutoFocus();
    void setHotkeyEptzScene01(int key, int modifiers);
    int getHotkeyEptzScene01Key();
    int getHotkeyEptzScene01Modifiers();
    void setHotkeyAllowEptzScene01(bool allow);
    bool getHotkeyAllowEptzScene01();
    void setHotkeyEptzScene02(int key, int modifiers);
    int getHotkeyEptzScene02Key();
    int getHotkeyEptzScene02Modifiers();
    void setHotkeyAllowEptzScene02(bool allow);
    bool getHotkeyAllowEptzScene02();
    void setHotkeyEptzScene03(int key, int modifiers);
    int getHotkeyEptzScene03Key();
    int getHotkeyEptzScene03Modifiers();
    void setHotkeyAllowEptzScene03(bool allow);
    bool getHotkeyAllowEptzScene03();
    void setHotkeyEptzScene04(int key, int modifiers);
    int getHotkeyEptzScene04Key();
    int getHotkeyEptzScene04Modifiers();
    void setHotkeyAllowEptzScene04(bool allow);
    bool getHotkeyAllowEptzScene04();
    void setHotkeyEptzScene05(int key, int modifiers);
    int getHotkeyEptzScene05Key();
    int getHotkeyEptzScene05Modifiers();
    void setHotkeyAllowEptzScene05(bool allow);
    bool getHotkeyAllowEptzScene05();
    void setHotkeyEptzScene06(int key, int modifiers);
    int getHotkeyEptzScene06Key();
    int getHotkeyEptzScene06Modifiers();
    void setHotkeyAllowEptzScene06(bool allow);
    bool getHotkeyAllowEptzScene06();
    void setHotkeyEptzScene07(int key, int modifiers);
    int getHotkeyEptzScene07Key();
    int getHotkeyEptzScene07Modifiers();
    void setHotkeyAllowEptzScene07(bool allow);
    bool getHotkeyAllowEptzScene07();
    void setHotkeyEptzScene08(int key, int modifiers);
    int getHotkeyEptzScene08Key();
    int getHotkeyEptzScene08Modifiers();
    void setHotkeyAllowEptzScene08(bool allow);
    bool getHotkeyAllowEptzScene08();
    void setHotkeyEptzScene09(int key, int modifiers);
    int getHotkeyEptzScene09Key();
    int getHotkeyEptzScene09Modifiers();
    void setHotkeyAllowEptzScene09(bool allow);
    bool getHotkeyAllowEptzScene09();
    void setHotkeyEptzScene10(int key, int modifiers);
    int getHotkeyEptzScene10Key();
    int getHotkeyEptzScene10Modifiers();
    void setHotkeyAllowEptzScene10(bool allow);
    bool getHotkeyAllowEptzScene10();

#ifndef LUMI_SETTINGS_NO_ENGINE_TYPES
    // Last capture setting of every device: Global/<device id>/Last* (handle 4).
    void setLastFormat(const QString& deviceId, VIDEO_FORMAT format);
    VIDEO_FORMAT getLastFormat(const QString& deviceId);
    void setLastResolution(const QString& deviceId, const QSize& resolution);
    QSize getLastResolution(const QString& deviceId);
    void setLastFps(const QString& deviceId, const VexaGstFrameRate& frameRate);
    VexaGstFrameRate getLastFps(const QString& deviceId);
#endif

    // Scene (layout) index last selected in a profile: Global/<profile>/CurrentScene.
    void setCurrentScene(const QString& profile, int sceneIndex);
    int getCurrentScene(const QString& profile);

    // One EPTZ preset of a device in a profile. getEptzDetail rescales x and y from the size
    // at which they were stored to the current size.
    void setEptzDetail(const QString& profile, const QString& deviceId, int preset, int x, int y,
                       int zoom, const int& rotate, const int& rotateCount, const int& mirror,
                       const bool& isDefault, int baseWidth, int baseHeight);
    void getEptzDetail(const QString& profile, const QString& deviceId, int preset, int& x, int& y,
                       int& zoom, int& rotate, int& rotateCount, int& mirror, bool& isDefault,
                       int currentWidth, int currentHeight);

    // Copies every key below Global/<source> to Global/<destination>; keys that only the
    // destination has remain.
    static void copyProfile(const QString& source, const QString& destination);
    // Renames Global/<old> to Global/<new> keeping every key. Renaming a profile to its own
    // name changes nothing; an invalid name on either side is refused.
    static void editProfile(const QString& oldName, const QString& newName);

    QString configPath() const { return m_strConfigPath; }

private:
    GlobalSettingController();
    ~GlobalSettingController() = delete; // lives until the process ends

    QVariant readPlain(QSettings* handle, const QString& key, const QVariant& defaultValue);
    void writePlain(QSettings* handle, const QString& key, const QVariant& value);
    // Sets the key unless it holds that value already; true when it was set. The caller holds
    // the handles' lock.
    static bool setIfChanged(QSettings* handle, const QString& key, const QVariant& value);

    QSettings* m_pSettings = nullptr;
    QSettings* m_pEptzSettings = nullptr;
    QSettings* m_pSceneSettings = nullptr;
    QSettings* m_pDeviceSettings = nullptr;
    QString m_strConfigPath;
};
