/*
 * Keeps the application's settings in one INI file and serves them through typed getters and
 * setters on a single shared object. A setter puts its value into a long-lived handle under the
 * handles' lock and then requests a file write; a getter reads under the same lock and falls back
 * to a default. Accessors for a profile or device first check the name, then open its group on the
 * handle, and must close it again before the lock is released, because the open group is state
 * that the next caller would inherit. Copying and renaming a profile work on short-lived handles
 * of their own.
 */
#include "GlobalSettingController.h"

#include <QLoggingCategory>
#include <QMutexLocker>
#include <QStandardPaths>

#include <memory>

#include "GuardedSettings.h"
#include "SettingsFileWriter.h"
#include "SettingsGroupName.h"

namespace {
// Setters and the profile operations report a refused name through this category; getters return
// their defaults silently.
Q_LOGGING_CATEGORY(lcGlobalSettings, "lumi.settings.global")

GlobalSettingController* pGlobalSettingController = nullptr;
QMutex m_Lock;          // creation of the instance
QMutex m_LockForBeginer; // current-scene and EPTZ accessors (taken before m_LockForHandles)
QMutex m_LockForHandles; // every use of the four handles

// Part of the stored format: with another name here, the settings already in the file would no
// longer be found and the defaults would apply.
const QString kGlobal = QStringLiteral("Global");
// Default of the getHotkey...Modifiers getters, used while no modifiers have been stored for that
// hot key.
constexpr int kControlModifier = 0x04000000;

using lumi::configFilePath;

// A handle of its own on "config.ini" with the group "Global" begun (copy and rename).
std::unique_ptr<QSettings> openGlobalHandle()
{
    return lumi::openConfigHandle(kGlobal);
}

// Builds the stored name of one preset field, so preset 3 with "_x" gives "Eptz_Detial_3_x". The
// spelling of the prefix belongs to the file format; changing it would cut off the presets already
// saved. setEptzDetail and getEptzDetail must pass the same suffixes.
QString eptzKey(int preset, const char* suffix)
{
    return QStringLiteral("Eptz_Detial_") + QString::number(preset) + QLatin1String(suffix);
}

// x * current / base in single precision, truncated toward zero, when both sizes are known
// and differ; otherwise x unchanged.
int rescale(int value, int base, int current)
{
    // A base of 0 is what getEptzDetail passes when no base size was stored, so this test also
    // keeps the division below from dividing by zero. Equal sizes skip the float arithmetic, and
    // the value comes back exactly.
    if (base == current || base <= 0 || current <= 0) {
        return value;
    }
    // The cast to float comes before the division, as an integer division of 1280 by 1920 would
    // give 0. With base 1280 and current 1920 the ratio is 1.5 and a value of 200 becomes 300;
    // with base 1920 and current 1280 a value of 101 becomes 67.33 and is cut to 67, and -101
    // becomes -67.
    const float ratio = static_cast<float>(current) / static_cast<float>(base);
    return static_cast<int>(static_cast<float>(value) * ratio);
}
} // namespace

GlobalSettingController* GlobalSettingController::singleton()
{
    // The lock is taken on each call, not just the first, so two threads cannot both find the
    // pointer null and create two instances, and a later caller sees a fully constructed object.
    QMutexLocker locker(&m_Lock);
    if (!pGlobalSettingController) {
        pGlobalSettingController = new GlobalSettingController();
    }
    return pGlobalSettingController;
}

GlobalSettingController::GlobalSettingController()
{
    bIsNeedDowngradeDefault = false;
    m_strConfigPath = configFilePath();
    // Addresses of the members, not their values, so that the loops below fill in and configure
    // the members themselves. A further handle has to be added to this list, or it stays null and
    // has no group open.
    QSettings** handles[] = {&m_pSettings, &m_pEptzSettings, &m_pSceneSettings, &m_pDeviceSettings};
    for (QSettings** handle : handles) {
        *handle = new lumi::GuardedSettings(m_strConfigPath);
    }
    // The codec is set before the handle is used for any key, since QSettings uses it to turn the
    // file's bytes into text; non-ASCII paths and profile names depend on it.
    for (QSettings** handle : handles) {
        (*handle)->setIniCodec("UTF-8");
        (*handle)->beginGroup(kGlobal); // never ended: every accessor works relative to it
    }
}

// Reads one key relative to the group open on the handle, which is "Global" between calls. The
// result is returned by value, so callers convert it after the lock is released.
QVariant GlobalSettingController::readPlain(QSettings* handle, const QString& key, const QVariant& defaultValue)
{
    // QMutex is not recursive by default: calling this or writePlain while already holding
    // m_LockForHandles would deadlock. That is why the accessors that open a group use the handle
    // directly.
    QMutexLocker locker(&m_LockForHandles);
    return handle->value(key, defaultValue);
}

// The test for presence matters as well as the comparison: an absent key reads as an invalid
// QVariant whose text is empty, so without it an empty value would never be stored. After a
// restart the file yields the text "100" where this run stored the integer 100; both compare as
// "100" and no write follows.
bool GlobalSettingController::setIfChanged(QSettings* handle, const QString& key, const QVariant& value)
{
    // Compared as the file holds them (text), so that a value read back from the file equals
    // the same value written in this run.
    if (handle->contains(key) && handle->value(key).toString() == value.toString()) {
        return false;
    }
    handle->setValue(key, value);
    return true;
}

// Stores without comparing, so a write is requested even when the value is the same as before.
// Setters that are called often with unchanged values use setIfChanged instead.
void GlobalSettingController::writePlain(QSettings* handle, const QString& key, const QVariant& value)
{
    QMutexLocker locker(&m_LockForHandles);
    handle->setValue(key, value);
    lumi::requestSettingsWrite(m_strConfigPath);
}

// ---- plain keys --------------------------------------------------------------------------

void GlobalSettingController::setResourceMsgAllowTime(qint64 msecsSinceEpoch)
{
    writePlain(m_pDeviceSettings, QStringLiteral("ResourceMsgAllowTime"), msecsSinceEpoch);
}
qint64 GlobalSettingController::getResourceMsgAllowTime()
{
    // The default is wrapped as qint64 and read with toLongLong because milliseconds since the
    // epoch do not fit in 32 bits.
    return readPlain(m_pDeviceSettings, QStringLiteral("ResourceMsgAllowTime"), qint64(0)).toLongLong();
}
void GlobalSettingController::setFirstTimeUseKeystone(bool firstTime)
{
    writePlain(m_pDeviceSettings, QStringLiteral("FirstTimeUseKeystone"), firstTime);
}
bool GlobalSettingController::getFirstTimeUseKeystone()
{
    // True while the key is absent, so the first run counts as first use until the setter stores
    // false.
    return readPlain(m_pDeviceSettings, QStringLiteral("FirstTimeUseKeystone"), true).toBool();
}
void GlobalSettingController::setLastPipResolutionIndex(int index)
{
    writePlain(m_pDeviceSettings, QStringLiteral("LastPipResolutionIndex"), index);
}
int GlobalSettingController::getLastPipResolutionIndex()
{
    return readPlain(m_pDeviceSettings, QStringLiteral("LastPipResolutionIndex"), 0).toInt();
}

void GlobalSettingController::setStyleName(const QString& styleName)
{
    writePlain(m_pSettings, QStringLiteral("StyleName"), styleName);
}
QString GlobalSettingController::getStyleName()
{
    return readPlain(m_pSettings, QStringLiteral("StyleName"), QStringLiteral("Skin00")).toString();
}
void GlobalSettingController::setDisplayTechType(int type)
{
    writePlain(m_pSettings, QStringLiteral("DisplayTechType"), type);
}
int GlobalSettingController::getDisplayTechType()
{
    // -1 stands for "never stored" and is returned only while the key is absent or -1 itself was
    // stored; text that is not a number converts to 0.
    return readPlain(m_pSettings, QStringLiteral("DisplayTechType"), -1).toInt();
}
void GlobalSettingController::setSnapshotPath(const QString& path)
{
    writePlain(m_pSettings, QStringLiteral("SnapshotPath"), path);
}
QString GlobalSettingController::getSnapshotPath()
{
    return readPlain(m_pSettings, QStringLiteral("SnapshotPath"), QString()).toString();
}
void GlobalSettingController::setAppLanguage(const QString& language)
{
    writePlain(m_pSettings, QStringLiteral("AppLanguage"), language);
}
QString GlobalSettingController::getAppLanguage()
{
    return readPlain(m_pSettings, QStringLiteral("AppLanguage"), QStringLiteral("Unknown")).toString();
}
void GlobalSettingController::setNoiseCancellation(bool enable)
{
    writePlain(m_pSettings, QStringLiteral("NoiseCancellation"), enable);
}
bool GlobalSettingController::getNoiseCancellation()
{
    return readPlain(m_pSettings, QStringLiteral("NoiseCancellation"), true).toBool();
}
void GlobalSettingController::setTrayIconCloseState(int state)
{
    writePlain(m_pSettings, QStringLiteral("TrayIconCloseState"), state);
}
int GlobalSettingController::getTrayIconCloseState()
{
    return readPlain(m_pSettings, QStringLiteral("TrayIconCloseState"), 0).toInt();
}
void GlobalSettingController::setProfileList(const QStringList& profiles)
{
    writePlain(m_pSettings, QStringLiteral("ProfileList"), profiles);
}
QStringList GlobalSettingController::getProfileList()
{
    // A list with one entry comes back from an INI file as a plain string; toStringList turns it
    // into a list of one again.
    return readPlain(m_pSettings, QStringLiteral("ProfileList"), QStringList()).toStringList();
}
void GlobalSettingController::setCurrentProfile(const QString& profile)
{
    writePlain(m_pSettings, QStringLiteral("CurrentProfile"), profile);
}
QString GlobalSettingController::getCurrentProfile()
{
    // The stored name is independent of the profile's group: editProfile moves the group but
    // leaves this key, ElfPreferredProfile and ProfileList as they are, so a caller that renames a
    // profile updates them itself.
    return readPlain(m_pSettings, QStringLiteral("CurrentProfile"), QStringLiteral("LAB_IMG_LIVE_STREAM")).toString();
}
void GlobalSettingController::setElfPreferredProfile(const QString& profile)
{
    writePlain(m_pSettings, QStringLiteral("ElfPreferredProfile"), profile);
}
QString GlobalSettingController::getElfPreferredProfile()
{
    return readPlain(m_pSettings, QStringLiteral("ElfPreferredProfile"), QStringLiteral("LAB_IMG_LIVE_STREAM")).toString();
}
void GlobalSettingController::setElfPreferredScene(int scene)
{
    writePlain(m_pSettings, QStringLiteral("ElfPreferredScene"), scene);
}
int GlobalSettingController::getElfPreferredScene()
{
    return readPlain(m_pSettings, QStringLiteral("ElfPreferredScene"), 0).toInt();
}
void GlobalSettingController::setPreferredDeviceList(const QStringList& deviceIds)
{
    writePlain(m_pSettings, QStringLiteral("PreferredDeviceList"), deviceIds);
}
QStringList GlobalSettingController::getPreferredDeviceList()
{
    return readPlain(m_pSettings, QStringLiteral("PreferredDeviceList"), QStringList()).toStringList();
}
void GlobalSettingController::setUninstallProgram(const QString& program)
{
    writePlain(m_pSettings, QStringLiteral("UninstallProgram"), program);
}
QString GlobalSettingController::getUninstallProgram()
{
    return readPlain(m_pSettings, QStringLiteral("UninstallProgram"), QString()).toString();
}

// ---- hot keys ----------------------------------------------------------------------------

#define LUMI_HOTKEY_ACCESSORS(X, defaultKey)                                                       \
    void GlobalSettingController::setHotkey##X(int key, int modifiers)                             \
    {                                                                                              \
        QMutexLocker locker(&m_LockForHandles);                                                    \
        m_pSettings->setValue(QStringLiteral("Hotkey" #X "Key"), key);                             \
        m_pSettings->setValue(QStringLiteral("Hotkey" #X "Modifiers"), modifiers);                 \
        lumi::requestSettingsWrite(m_strConfigPath);                                                           \
    }                                                                                              \
    int GlobalSettingController::getHotkey##X##Key()                                               \
    {                                                                                              \
        return readPlain(m_pSettings, QStringLiteral("Hotkey" #X "Key"), defaultKey).toInt();      \
    }                                                                                              \
    int GlobalSettingController::getHotkey##X##Modifiers()                                         \
    {                                                                                              \
        return readPlain(m_pSettings, QStringLiteral("Hotkey" #X "Modifiers"), kControlModifier)   \
            .toInt();                                                                              \
    }                                                                                              \
    void GlobalSettingController::setHotkeyAllow##X(bool allow)                                    \
    {                                                                                              \
        writePlain(m_pSettings, QStringLiteral("HotkeyAllow" #X), allow);                    \
    }                                                                                              \
    bool GlobalSettingController::getHotkeyAllow##X()                                              \
    {                                                                                              \
        return readPlain(m_pSettings, QStringLiteral("HotkeyAllow" #X), false).toBool();           \
    }

// Each line defines the five methods the header declares for that name, and the name also forms
// the stored keys: Filter gives "HotkeyFilterKey", "HotkeyFilterModifiers" and
// "HotkeyAllowFilter". Renaming an argument therefore changes the file format as well as the
// methods. The second argument is the key code returned while none is stored. The set method holds
// the lock itself rather than calling writePlain twice, so key and modifiers change together with
// one write request.
LUMI_HOTKEY_ACCESSORS(AiDenoise, 0x31)
LUMI_HOTKEY_ACCESSORS(Filter, 0x32)
LUMI_HOTKEY_ACCESSORS(Face2D, 0x33)
LUMI_HOTKEY_ACCESSORS(Eptz, 0x34)
LUMI_HOTKEY_ACCESSORS(KeyStoneCorrection, 0x36)
LUMI_HOTKEY_ACCESSORS(AutoFocus, 0x37)
LUMI_HOTKEY_ACCESSORS(EptzScene01, 0x01000030)
LUMI_HOTKEY_ACCESSORS(EptzScene02, 0x01000031)
LUMI_HOTKEY_ACCESSORS(EptzScene03, 0x01000032)
LUMI_HOTKEY_ACCESSORS(EptzScene04, 0x01000033)
LUMI_HOTKEY_ACCESSORS(EptzScene05, 0x01000035)
LUMI_HOTKEY_ACCESSORS(EptzScene06, 0x01000036)
LUMI_HOTKEY_ACCESSORS(EptzScene07, 0x01000037)
LUMI_HOTKEY_ACCESSORS(EptzScene08, 0x01000038)
LUMI_HOTKEY_ACCESSORS(EptzScene09, 0x01000039)
LUMI_HOTKEY_ACCESSORS(EptzScene10, 0x0100003A)
#undef LUMI_HOTKEY_ACCESSORS

// ---- per-device capture settings ---------------------------------------------------------

#ifndef LUMI_SETTINGS_NO_ENGINE_TYPES
void GlobalSettingController::setLastFormat(const QString& deviceId, VIDEO_FORMAT format)
{
    // Checked before the lock and beginGroup, so an early return leaves no group open on the
    // handle.
    if (!lumi::isValidSettingsGroupName(deviceId)) {
        qCWarning(lcGlobalSettings) << "setLastFormat: invalid device id" << deviceId;
        return;
    }
    QMutexLocker locker(&m_LockForHandles);
    m_pDeviceSettings->beginGroup(deviceId);
    m_pDeviceSettings->setValue(QStringLiteral("LastFormat"), static_cast<int>(format));
    lumi::requestSettingsWrite(m_strConfigPath);
    // m_pDeviceSettings also serves plain keys. If the group stayed open, the next
    // setLastPipResolutionIndex would write to Global/<device id>/LastPipResolutionIndex instead
    // of Global/LastPipResolutionIndex.
    m_pDeviceSettings->endGroup();
}

VIDEO_FORMAT GlobalSettingController::getLastFormat(const QString& deviceId)
{
    if (!lumi::isValidSettingsGroupName(deviceId)) {
        return VIDEO_FORMAT_MJPEG;
    }
    QMutexLocker locker(&m_LockForHandles);
    m_pDeviceSettings->beginGroup(deviceId);
    const int format = m_pDeviceSettings->value(QStringLiteral("LastFormat"), static_cast<int>(VIDEO_FORMAT_MJPEG)).toInt();
    m_pDeviceSettings->endGroup();
    return static_cast<VIDEO_FORMAT>(format);
}

void GlobalSettingController::setLastResolution(const QString& deviceId, const QSize& resolution)
{
    if (!lumi::isValidSettingsGroupName(deviceId)) {
        qCWarning(lcGlobalSettings) << "setLastResolution: invalid device id" << deviceId;
        return;
    }
    // Width and height are stored under one hold of the lock, so getLastResolution cannot pair the
    // width of one call with the height of another.
    QMutexLocker locker(&m_LockForHandles);
    m_pDeviceSettings->beginGroup(deviceId);
    m_pDeviceSettings->setValue(QStringLiteral("LastResolutionW"), resolution.width());
    m_pDeviceSettings->setValue(QStringLiteral("LastResolutionH"), resolution.height());
    lumi::requestSettingsWrite(m_strConfigPath);
    m_pDeviceSettings->endGroup();
}

QSize GlobalSettingController::getLastResolution(const QString& deviceId)
{
    // Read once, so both dimensions come from the same choice even if another thread changes the
    // flag meanwhile.
    const bool downgrade = bIsNeedDowngradeDefault;
    // The default is never written back, so a device without a stored size follows the flag as it
    // stands at each call.
    const QSize defaults = downgrade ? QSize(1280, 720) : QSize(1920, 1080);
    if (!lumi::isValidSettingsGroupName(deviceId)) {
        return defaults;
    }
    QMutexLocker locker(&m_LockForHandles);
    m_pDeviceSettings->beginGroup(deviceId);
    // Each dimension falls back on its own: with only a width of 1280 stored and the flag clear,
    // the result is 1280 x 1080.
    const int width = m_pDeviceSettings->value(QStringLiteral("LastResolutionW"), defaults.width()).toInt();
    const int height = m_pDeviceSettings->value(QStringLiteral("LastResolutionH"), defaults.height()).toInt();
    m_pDeviceSettings->endGroup();
    return QSize(width, height);
}

void GlobalSettingController::setLastFps(const QString& deviceId, const VexaGstFrameRate& frameRate)
{
    if (!lumi::isValidSettingsGroupName(deviceId)) {
        qCWarning(lcGlobalSettings) << "setLastFps: invalid device id" << deviceId;
        return;
    }
    QMutexLocker locker(&m_LockForHandles);
    m_pDeviceSettings->beginGroup(deviceId);
    // The rate is kept as numerator and denominator, not as a decimal, so a fraction such as
    // 30000/1001 is read back exactly.
    m_pDeviceSettings->setValue(QStringLiteral("LastFpsN"), frameRate.getFrameRateN());
    m_pDeviceSettings->setValue(QStringLiteral("LastFpsD"), frameRate.getFrameRateD());
    lumi::requestSettingsWrite(m_strConfigPath);
    m_pDeviceSettings->endGroup();
}

VexaGstFrameRate GlobalSettingController::getLastFps(const QString& deviceId)
{
    if (!lumi::isValidSettingsGroupName(deviceId)) {
        // 3000/100 is 30 frames per second; the defaults for absent keys below must stay the same
        // pair.
        return VexaGstFrameRate(3000, 100);
    }
    QMutexLocker locker(&m_LockForHandles);
    m_pDeviceSettings->beginGroup(deviceId);
    const int numerator = m_pDeviceSettings->value(QStringLiteral("LastFpsN"), 3000).toInt();
    const int denominator = m_pDeviceSettings->value(QStringLiteral("LastFpsD"), 100).toInt();
    m_pDeviceSettings->endGroup();
    return VexaGstFrameRate(numerator, denominator);
}
#endif

// ---- current scene and EPTZ presets ------------------------------------------------------

void GlobalSettingController::setCurrentScene(const QString& profile, int sceneIndex)
{
    if (!lumi::isValidSettingsGroupName(profile)) {
        qCWarning(lcGlobalSettings) << "setCurrentScene: invalid profile name" << profile;
        return;
    }
    QMutexLocker beginer(&m_LockForBeginer);
    QMutexLocker locker(&m_LockForHandles);
    m_pSceneSettings->beginGroup(profile);
    // Every scene switch lands here: the file is written only when the value is new.
    if (setIfChanged(m_pSceneSettings, QStringLiteral("CurrentScene"), sceneIndex)) {
        lumi::requestSettingsWrite(m_strConfigPath);
    }
    m_pSceneSettings->endGroup();
}

int GlobalSettingController::getCurrentScene(const QString& profile)
{
    if (!lumi::isValidSettingsGroupName(profile)) {
        // The same result as for a profile with no stored scene, so a caller cannot tell a refused
        // name from a fresh profile.
        return 0;
    }
    QMutexLocker beginer(&m_LockForBeginer);
    QMutexLocker locker(&m_LockForHandles);
    m_pSceneSettings->beginGroup(profile);
    const int scene = m_pSceneSettings->value(QStringLiteral("CurrentScene"), 0).toInt();
    m_pSceneSettings->endGroup();
    return scene;
}

void GlobalSettingController::setEptzDetail(const QString& profile, const QString& deviceId, int preset, int x,
                                            int y, int zoom, const int& rotate, const int& rotateCount,
                                            const int& mirror, const bool& isDefault, int baseWidth, int baseHeight)
{
    if (!lumi::isValidSettingsGroupName(profile) || !lumi::isValidSettingsGroupName(deviceId)) {
        qCWarning(lcGlobalSettings) << "setEptzDetail: invalid profile name or device id" << profile << deviceId;
        return;
    }
    // Both locks are held across all nine keys, so getEptzDetail sees a preset either before or
    // after the update, never half of it.
    QMutexLocker beginer(&m_LockForBeginer);
    QMutexLocker locker(&m_LockForHandles);
    m_pEptzSettings->beginGroup(profile);
    m_pEptzSettings->beginGroup(deviceId);
    // Each child of a scene being shown lands here, mostly with the values it has already:
    // the file is written only when one of them is new.
    bool changed = false;
    // The |= operator evaluates its right side regardless of the flag. Written with ||, the calls
    // after the first changed field would be skipped and their values lost.
    changed |= setIfChanged(m_pEptzSettings, eptzKey(preset, "_x"), x);
    changed |= setIfChanged(m_pEptzSettings, eptzKey(preset, "_y"), y);
    changed |= setIfChanged(m_pEptzSettings, eptzKey(preset, "_zoom"), zoom);
    changed |= setIfChanged(m_pEptzSettings, eptzKey(preset, "_mirror"), mirror);
    changed |= setIfChanged(m_pEptzSettings, eptzKey(preset, "_rotate"), rotate);
    changed |= setIfChanged(m_pEptzSettings, eptzKey(preset, "_rotateCount"), rotateCount);
    changed |= setIfChanged(m_pEptzSettings, eptzKey(preset, "_isDefault"), isDefault);
    // The base size is the frame in which x and y were measured. It has to be stored together with
    // them, as getEptzDetail scales by the ratio of the current size to it.
    changed |= setIfChanged(m_pEptzSettings, eptzKey(preset, "_baseWidth"), baseWidth);
    changed |= setIfChanged(m_pEptzSettings, eptzKey(preset, "_baseHeight"), baseHeight);
    if (changed) {
        lumi::requestSettingsWrite(m_strConfigPath);
    }
    // Two groups were opened, profile and then device, so two have to be closed to bring the
    // handle back to "Global".
    m_pEptzSettings->endGroup();
    m_pEptzSettings->endGroup();
}

void GlobalSettingController::getEptzDetail(const QString& profile, const QString& deviceId, int preset, int& x,
                                            int& y, int& zoom, int& rotate, int& rotateCount, int& mirror,
                                            bool& isDefault, int currentWidth, int currentHeight)
{
    // The outputs are set before the names are checked, so a refused name still leaves the caller
    // with defined values. They match the defaults given to value() below; change both together.
    x = 0;
    y = 0;
    zoom = 100;
    mirror = 0;
    rotate = 0;
    rotateCount = 0;
    isDefault = true;
    if (!lumi::isValidSettingsGroupName(profile) || !lumi::isValidSettingsGroupName(deviceId)) {
        return;
    }
    QMutexLocker beginer(&m_LockForBeginer);
    QMutexLocker locker(&m_LockForHandles);
    m_pEptzSettings->beginGroup(profile);
    m_pEptzSettings->beginGroup(deviceId);
    x = m_pEptzSettings->value(eptzKey(preset, "_x"), 0).toInt();
    y = m_pEptzSettings->value(eptzKey(preset, "_y"), 0).toInt();
    zoom = m_pEptzSettings->value(eptzKey(preset, "_zoom"), 100).toInt();
    mirror = m_pEptzSettings->value(eptzKey(preset, "_mirror"), 0).toInt();
    rotate = m_pEptzSettings->value(eptzKey(preset, "_rotate"), 0).toInt();
    rotateCount = m_pEptzSettings->value(eptzKey(preset, "_rotateCount"), 0).toInt();
    isDefault = m_pEptzSettings->value(eptzKey(preset, "_isDefault"), true).toBool();
    const int baseWidth = m_pEptzSettings->value(eptzKey(preset, "_baseWidth"), 0).toInt();
    const int baseHeight = m_pEptzSettings->value(eptzKey(preset, "_baseHeight"), 0).toInt();
    // x scales with the width and y with the height, while zoom and rotation are returned as
    // stored. A preset saved as (200, 100) at 1280 x 720 is returned as (300, 150) at 1920 x 1080.
    // The stored numbers stay untouched, so repeated reads at different sizes do not add up
    // rounding errors.
    x = rescale(x, baseWidth, currentWidth);
    y = rescale(y, baseHeight, currentHeight);
    m_pEptzSettings->endGroup();
    m_pEptzSettings->endGroup();
}

// ---- profiles ----------------------------------------------------------------------------

void GlobalSettingController::copyProfile(const QString& source, const QString& destination)
{
    if (!lumi::isValidSettingsGroupName(source) || !lumi::isValidSettingsGroupName(destination)) {
        qCWarning(lcGlobalSettings) << "copyProfile: invalid profile name" << source << destination;
        return;
    }
    if (source == destination) {
        return; // a copy onto itself writes every key back unchanged
    }
    // Two separate handles let the source and destination groups be open at once, and leave the
    // groups of the long-lived handles alone.
    auto from = openGlobalHandle();
    auto to = openGlobalHandle();
    from->beginGroup(source);
    to->beginGroup(destination);
    // The relative paths carry the device level along: "CurrentScene" and "<device
    // id>/Eptz_Detial_1_x" are recreated as they are below the destination. For a source that does
    // not exist the list is empty and the destination is left unchanged.
    const QStringList keys = from->allKeys(); // every key at any depth, relative to the group
    for (const QString& key : keys) {
        to->setValue(key, from->value(key));
    }
}

void GlobalSettingController::editProfile(const QString& oldName, const QString& newName)
{
    // Repeated here although copyProfile checks too: that method returns nothing, so a refused
    // copy would go unnoticed and the remove below would still delete the old profile.
    if (!lumi::isValidSettingsGroupName(oldName) || !lumi::isValidSettingsGroupName(newName)) {
        qCWarning(lcGlobalSettings) << "editProfile: invalid profile name" << oldName << newName;
        return;
    }
    if (oldName == newName) {
        return; // copying onto itself and then removing the old name would lose the profile
    }
    // The copy must finish before the remove, which deletes the only other set of these keys. If
    // the new name already exists, its keys are overwritten where both have them and otherwise
    // kept, so the two profiles merge.
    copyProfile(oldName, newName);
    auto handle = openGlobalHandle();
    // QSettings::remove deletes the group with everything below it, device subgroups included.
    // Given an empty name it would clear all of "Global", which the name check above rules out.
    handle->remove(oldName);
}
