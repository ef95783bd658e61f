// widgetHotkeyItem: one row of the hot-key settings page for one global hot-key action: a
// check box that switches the system-wide hot key on or off, the key box behind the fixed
// "Ctrl + " label, and a button that puts the action's default key back. The row reads and
// writes the hot-key values of the global settings store and has the registry register the
// key again after every change; every stored hot key includes Control.
#pragma once

#include <QWidget>

#include "GlobalType.h"

class ByHotkeyTextbox;

namespace Ui {
class widgetHotkeyItem;
}

class widgetHotkeyItem : public QWidget {
    Q_OBJECT
public:
    explicit widgetHotkeyItem(QWidget* parent = nullptr);
    ~widgetHotkeyItem() override;

    void init(GlobalType::HotkeyType type);
    void setAllDefault();
    int getDefaultKey() const;
    void saveHotkeyOnOff(bool on);
    void saveHotKeyValue(int key, int modifiers);
    void updateFontSizeForMac();

    GlobalType::HotkeyType hotkeyType() const { return m_nHotkeyType; }
    Ui::widgetHotkeyItem* form() const { return ui; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

public Q_SLOTS:
    void RegestryHotKeyErrorMsg(int type);

private Q_SLOTS:
    void on_cbHotkeyOnOff_toggled(bool on);
    void on_txtHotkey_NeedCheckKey(ByHotkeyTextbox* box);
    void on_btnHotkeyRestore_clicked();

private:
    void afterChange();
    void fitSwitchText();

    Ui::widgetHotkeyItem* ui;
    GlobalType::HotkeyType m_nHotkeyType = GlobalType::HotkeyType(0);
    bool m_bIsInitDone = true;
    bool m_bIsFirstInit = true;
};
