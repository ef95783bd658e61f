/*
 * Registers the stored hot keys with QHotkey and forwards their presses. The first singleton()
 * call creates the items, connects them and registers each one; UpdateKey later repeats the
 * registration for one type. RefreshRegHotKey reads the allow flag, then RegHotKey reads the key
 * and modifiers. A press returns through hotkeyActived to the registry, which applies one shared
 * time limit before it emits globalKeyPressed.
 */
#include "HotkeyFunction.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

#include "GlobalSettingController.h"

Q_LOGGING_CATEGORY(lcHotkeys, "lumi.hotkeys")

namespace {

// Serialises only the creation of the registry; the atomic pointer lets later calls skip it.
QMutex m_Lock;
std::atomic<HotkeyFunction*> pHotkeyFunction{nullptr};

// These four bits have the values of Qt's Shift, Control, Alt and Keypad modifiers, so a stored
// integer can be cast to Qt::KeyboardModifiers.
constexpr int kShift = 0x02000000;
constexpr int kControl = 0x04000000;
constexpr int kAlt = 0x08000000;
constexpr int kKeypad = 0x20000000;
// Equals Qt::Key_unknown.
constexpr int kUnknownKey = 0x01FFFFFF;

} // namespace

HotkeyInfo::HotkeyInfo(GlobalType::HotkeyType type) : QObject(nullptr), m_nType(type)
{
    connect(&m_hotkey, &QHotkey::activated, this, &HotkeyInfo::hotkeyActived);
}

// Callers set key and modifiers to 0 first, because a type without a case leaves them unchanged.
void HotkeyInfo::GetCurrentKeyAndModify(GlobalType::HotkeyType type, int& key, int& modifiers)
{
    GlobalSettingController* s = GlobalSettingController::singleton();
    switch (type) {
// NAME is pasted into the getter names, so each case needs matching getters in the settings
// controller. A new type also needs a case in RefreshRegHotKey and an entry in initHotkey's list.
#define LUMI_HOTKEY_CASE(TYPE, NAME)                \
    case GlobalType::TYPE:                          \
        key = s->getHotkey##NAME##Key();            \
        modifiers = s->getHotkey##NAME##Modifiers(); \
        break;
        LUMI_HOTKEY_CASE(HOTKEY_TYPE_EPTZ_SCENE_01, EptzScene01)
        LUMI_HOTKEY_CASE(HOTKEY_TYPE_EPTZ_SCENE_02, EptzScene02)
        LUMI_HOTKEY_CASE(HOTKEY_TYPE_EPTZ_SCENE_03, EptzScene03)
        LUMI_HOTKEY_CASE(HOTKEY_TYPE_EPTZ_SCENE_04, EptzScene04)
        LUMI_HOTKEY_CASE(HOTKEY_TYPE_EPTZ_SCENE_05, EptzScene05)
        LUMI_HOTKEY_CASE(HOTKEY_TYPE_EPTZ_SCENE_06, EptzScene06)
        LUMI_HOTKEY_CASE(HOTKEY_TYPE_EPTZ_SCENE_07, EptzScene07)
        LUMI_HOTKEY_CASE(HOTKEY_TYPE_EPTZ_SCENE_08, EptzScene08)
        LUMI_HOTKEY_CASE(HOTKEY_TYPE_EPTZ_SCENE_09, EptzScene09)
        LUMI_HOTKEY_CASE(HOTKEY_TYPE_EPTZ_SCENE_10, EptzScene10)
        LUMI_HOTKEY_CASE(HOTKEY_TYPE_AI_DENOISE, AiDenoise)
        LUMI_HOTKEY_CASE(HOTKEY_TYPE_FILTER, Filter)
        LUMI_HOTKEY_CASE(HOTKEY_TYPE_FACE2D, Face2D)
        LUMI_HOTKEY_CASE(HOTKEY_TYPE_EPTZ, Eptz)
        LUMI_HOTKEY_CASE(HOTKEY_TYPE_KEYSTONE_CORRECTION, KeyStoneCorrection)
        LUMI_HOTKEY_CASE(HOTKEY_TYPE_AUTO_FOCUS, AutoFocus)
#undef LUMI_HOTKEY_CASE
    default:
        break;
    }
}

void HotkeyInfo::RefreshRegHotKey()
{
    GlobalSettingController* s = GlobalSettingController::singleton();
    bool allow = false;
    switch (m_nType) {
#define LUMI_ALLOW_CASE(TYPE, NAME)            \
    case GlobalType::TYPE:                     \
        allow = s->getHotkeyAllow##NAME();     \
        break;
        LUMI_ALLOW_CASE(HOTKEY_TYPE_EPTZ_SCENE_01, EptzScene01)
        LUMI_ALLOW_CASE(HOTKEY_TYPE_EPTZ_SCENE_02, EptzScene02)
        LUMI_ALLOW_CASE(HOTKEY_TYPE_EPTZ_SCENE_03, EptzScene03)
        LUMI_ALLOW_CASE(HOTKEY_TYPE_EPTZ_SCENE_04, EptzScene04)
        LUMI_ALLOW_CASE(HOTKEY_TYPE_EPTZ_SCENE_05, EptzScene05)
        LUMI_ALLOW_CASE(HOTKEY_TYPE_EPTZ_SCENE_06, EptzScene06)
        LUMI_ALLOW_CASE(HOTKEY_TYPE_EPTZ_SCENE_07, EptzScene07)
        LUMI_ALLOW_CASE(HOTKEY_TYPE_EPTZ_SCENE_08, EptzScene08)
        LUMI_ALLOW_CASE(HOTKEY_TYPE_EPTZ_SCENE_09, EptzScene09)
        LUMI_ALLOW_CASE(HOTKEY_TYPE_EPTZ_SCENE_10, EptzScene10)
        LUMI_ALLOW_CASE(HOTKEY_TYPE_AI_DENOISE, AiDenoise)
        LUMI_ALLOW_CASE(HOTKEY_TYPE_FILTER, Filter)
        LUMI_ALLOW_CASE(HOTKEY_TYPE_FACE2D, Face2D)
        LUMI_ALLOW_CASE(HOTKEY_TYPE_EPTZ, Eptz)
        LUMI_ALLOW_CASE(HOTKEY_TYPE_KEYSTONE_CORRECTION, KeyStoneCorrection)
        LUMI_ALLOW_CASE(HOTKEY_TYPE_AUTO_FOCUS, AutoFocus)
#undef LUMI_ALLOW_CASE
    default:
        // A type without an allow flag leaves the current registration untouched.
        return;
    }
    RegHotKey(allow);
}

// Turns a key-pad digit into the navigation key on the same key: Key_7 with the Keypad flag gives
// index 7, Key_Home. Other keys, and digits without the flag, come back unchanged.
Qt::Key HotkeyInfo::ChangeKeyPad(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (!(int(modifiers) & kKeypad) || key < Qt::Key_0 || key > Qt::Key_9) {
        return key;
    }
    // Indexed by digit, 0 to 9, so the order must not change.
    static const Qt::Key navigation[10] = {Qt::Key_Insert, Qt::Key_End,   Qt::Key_Down, Qt::Key_PageDown,
                                           Qt::Key_Left,   Qt::Key_Clear, Qt::Key_Right, Qt::Key_Home,
                                           Qt::Key_Up,     Qt::Key_PageUp};
    return navigation[key - Qt::Key_0];
}

void HotkeyInfo::RegHotKey(bool allow)
{
    if (!allow) {
        m_hotkey.setRegistered(false);
        return;
    }
    // Zero is what remains if the type has no stored key.
    int key = 0;
    int modifiers = 0;
    GetCurrentKeyAndModify(m_nType, key, modifiers);
    Qt::Key registered = Qt::Key(key);
    // 0x30 to 0x39 are Qt::Key_0 to Qt::Key_9. A stored 0x37 with only the Keypad flag is
    // registered as Key_Home with Keypad and Control.
    if ((modifiers & kKeypad) && key >= 0x30 && key <= 0x39) {
        registered = ChangeKeyPad(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    } else if (key == kUnknownKey) {
        return;
    }
    // Shift, Alt and Keypad as stored, Control always.
    const Qt::KeyboardModifiers flags(Qt::KeyboardModifiers((modifiers & (kShift | kAlt | kKeypad)) | kControl));
    // The last argument asks QHotkey to register at once, so false covers a refusal by the system
    // as well as an unusable shortcut.
    if (!m_hotkey.setShortcut(registered, flags, true)) {
        qCWarning(lcHotkeys) << "hot key not registered, type" << int(m_nType);
        emit RegestryHotKeyErrorMsg(int(m_nType));
    }
}

// Reads the settings again at each press and reports what is stored, not what was registered: the
// key-pad 7 arrives as Key_7, not Key_Home, and the Control flag is the stored one.
void HotkeyInfo::hotkeyActived()
{
    int key = 0;
    int modifiers = 0;
    GetCurrentKeyAndModify(m_nType, key, modifiers);
    emit hotKeyActivatedAlert(Qt::Key(key), modifiers & kShift, modifiers & kControl, modifiers & kAlt,
                              modifiers & kKeypad);
}

HotkeyFunction* HotkeyFunction::singleton()
{
    HotkeyFunction* registry = pHotkeyFunction.load();
    if (registry) {
        return registry;
    }
    QMutexLocker locker(&m_Lock);
    // Another thread may have created the registry while this one waited for the mutex, so the
    // pointer is read again.
    registry = pHotkeyFunction.load();
    if (!registry) {
        // The constructor runs with m_Lock held and the pointer still null. Nothing it calls may
        // use singleton(), or the non-recursive mutex would deadlock.
        registry = new HotkeyFunction();
        pHotkeyFunction.store(registry);
    }
    return registry;
}

HotkeyFunction::HotkeyFunction() : QObject(nullptr)
{
    initHotkey();
}

void HotkeyFunction::initHotkey()
{
    using namespace GlobalType;
    for (HotkeyType type :
         {HOTKEY_TYPE_EPTZ_SCENE_01, HOTKEY_TYPE_EPTZ_SCENE_02, HOTKEY_TYPE_EPTZ_SCENE_03, HOTKEY_TYPE_EPTZ_SCENE_04,
          HOTKEY_TYPE_EPTZ_SCENE_05, HOTKEY_TYPE_EPTZ_SCENE_06, HOTKEY_TYPE_EPTZ_SCENE_07, HOTKEY_TYPE_EPTZ_SCENE_08,
          HOTKEY_TYPE_EPTZ_SCENE_09, HOTKEY_TYPE_EPTZ_SCENE_10, HOTKEY_TYPE_EPTZ, HOTKEY_TYPE_FACE2D, HOTKEY_TYPE_FILTER,
          HOTKEY_TYPE_AI_DENOISE, HOTKEY_TYPE_KEYSTONE_CORRECTION, HOTKEY_TYPE_AUTO_FOCUS}) {
        // The items have no parent; the list holds them for the life of the registry.
        m_listHotkey.append(new HotkeyInfo(type));
    }
    for (HotkeyInfo* item : m_listHotkey) {
        // Both connections come before the registration, so a refusal during RefreshRegHotKey
        // already reaches the registry.
        connect(item, &HotkeyInfo::hotKeyActivatedAlert, this, &HotkeyFunction::hotKeyActivatedAlert);
        connect(item, &HotkeyInfo::RegestryHotKeyErrorMsg, this, &HotkeyFunction::RegestryHotKeyErrorMsgFromItem);
        item->RefreshRegHotKey();
    }
}

// Call this after the stored key, modifiers or allow flag of a type changed; the new values are
// read from the settings here. A type not in the list does nothing.
void HotkeyFunction::UpdateKey(GlobalType::HotkeyType type)
{
    for (HotkeyInfo* item : m_listHotkey) {
        if (item->m_nType == type) {
            item->RefreshRegHotKey();
        }
    }
}

void HotkeyFunction::hotKeyActivatedAlert(Qt::Key key, bool bShift, bool bCtrl, bool bAlt, bool bIsNeedModifier)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Zero means no press was forwarded yet. With the last time at 1000, a press at 1099 is
    // dropped and one at 1100 passes. The time is shared by all items, so a different hot key is
    // held back too. A dropped press does not move the time, so repeats cannot block the key for
    // good.
    if (m_nLastPressTime != 0 && now - m_nLastPressTime < 100) {
        return;
    }
    emit globalKeyPressed(int(key), bShift, bCtrl, bAlt, bIsNeedModifier);
    // Counted from the end of the panels' handling.
    m_nLastPressTime = QDateTime::currentMSecsSinceEpoch();
}

void HotkeyFunction::RegestryHotKeyErrorMsgFromItem(int nType)
{
    emit RegestryHotKeyErrorMsg(nType);
}
