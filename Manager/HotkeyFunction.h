// The global hot keys: HotkeyFunction is the process-wide registry of one HotkeyInfo per hot
// key type (GlobalType::HotkeyType). Each item registers its QHotkey with the key, modifiers
// and allow flag the global settings store holds for its type. A press reaches the panels as
// globalKeyPressed (the stored key and its Shift, Control, Alt and Keypad flags, not the
// type); presses less than 100 ms after the last forwarded one are dropped. A combination the
// system refuses is reported by RegestryHotKeyErrorMsg with the type.
//
// Every registered hot key includes Control; a stored digit with the Keypad flag registers
// the key-pad key of that digit. Everything runs on the main thread.
#pragma once

#include <QList>
#include <QObject>
#include <Qt>

#include "GlobalType.h"
#include "QHotkey.h"

class HotkeyInfo : public QObject {
    Q_OBJECT
public:
    explicit HotkeyInfo(GlobalType::HotkeyType type);

    // Key and modifiers stored for a type; both unchanged for a value outside the table.
    void GetCurrentKeyAndModify(GlobalType::HotkeyType type, int& key, int& modifiers);
    void RefreshRegHotKey();
    void RegHotKey(bool allow);
    Qt::Key ChangeKeyPad(Qt::Key key, Qt::KeyboardModifiers modifiers);

    QHotkey m_hotkey;
    GlobalType::HotkeyType m_nType;

Q_SIGNALS:
    void hotKeyActivatedAlert(Qt::Key key, bool bShift, bool bCtrl, bool bAlt, bool bIsNeedModifier);
    void RegestryHotKeyErrorMsg(int nType);

public Q_SLOTS:
    void hotkeyActived();
};

class HotkeyFunction : public QObject {
    Q_OBJECT
public:
    static HotkeyFunction* singleton();

    void UpdateKey(GlobalType::HotkeyType type);

    QList<HotkeyInfo*> m_listHotkey;
    qint64 m_nLastPressTime = 0;

Q_SIGNALS:
    void globalKeyPressed(int key, bool shift, bool control, bool alt, bool keypad);
    void RegestryHotKeyErrorMsg(int nType);

public Q_SLOTS:
    void hotKeyActivatedAlert(Qt::Key key, bool bShift, bool bCtrl, bool bAlt, bool bIsNeedModifier);
    void RegestryHotKeyErrorMsgFromItem(int nType);

private:
    HotkeyFunction();
    void initHotkey();
};
