// A recording stand-in for the main window's part that the side-bar panels and the setting
// pages reach through PanelShellCalls.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "MessageDialog.h"
#include "PanelShellCalls.h"

namespace panels::test {

// The main window's part: its three profile boxes (text input, text input, confirmation), a
// log of the zoom slider calls (the silent flag of each), a count of the hot-key hint
// refreshes and the skins applied, in order. Installed while it lives.
class RecordingShell : public PanelShellCalls {
public:
    RecordingShell()
    {
        for (MessageDialog* box : {&add, &rename}) {
            box->setMode(MessageDialogBase::MSG_TEXT_INPUT);
            box->setButtonInfo(true, QStringLiteral("OK"), true, QStringLiteral("Cancel"));
        }
        remove.setMode(MessageDialogBase::MSG_TEXT);
        remove.setButtonInfo(true, QStringLiteral("OK"), true, QStringLiteral("Cancel"));
        PanelShellCalls::setInstance(this);
    }
    ~RecordingShell() override { PanelShellCalls::setInstance(nullptr); }

    MessageDialog* addProfileBox() override { return &add; }
    MessageDialog* renameProfileBox() override { return &rename; }
    MessageDialog* deleteProfileBox() override { return &remove; }
    bool updateZoomSliderPos(bool silent) override
    {
        sliderCalls << silent;
        return true;
    }
    void updateHotKeyInfo() override { ++hotKeyInfoUpdates; }
    bool reloadStyle(const QString& skin) override
    {
        appliedSkins << skin;
        return true;
    }

    MessageDialog add;
    MessageDialog rename;
    MessageDialog remove;
    QList<bool> sliderCalls;
    int hotKeyInfoUpdates = 0;
    QStringList appliedSkins;
};

} // namespace panels::test
