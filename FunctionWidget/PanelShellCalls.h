// PanelShellCalls: what the side-bar panels and the setting pages need of the main window,
// which lives in the program above this library: its shared profile name boxes, its zoom
// slider, the side bar's hot-key hints and the skin. The program's main window installs its
// implementation with setInstance; until then every call logs that the main window's part is
// not available and refuses (null, false or nothing done). Tests install a recording
// implementation.
#pragma once

#include <QString>

class MessageDialog;

class PanelShellCalls {
public:
    virtual ~PanelShellCalls() = default;

    // The installed implementation, or the refusing one.
    static PanelShellCalls* instance();
    // Null puts the refusing implementation back. The caller keeps ownership.
    static void setInstance(PanelShellCalls* calls);

    // The main window's text-input box for a new profile name (also used to copy a profile),
    // its rename box and its delete confirmation; null while there is none.
    virtual MessageDialog* addProfileBox();
    virtual MessageDialog* renameProfileBox();
    virtual MessageDialog* deleteProfileBox();

    // Moves the main window's zoom slider to the selected child's zoom. With silent the slider
    // only moves, without applying a zoom to the child. False when there is no main window.
    virtual bool updateZoomSliderPos(bool silent);

    // The side bar re-reads the hot keys it shows (LumiscopeV4::updateHotKeyInfo).
    virtual void updateHotKeyInfo();
    // Applies the skin ("Skin00" or "Skin01") and stores it (LumiscopeV4::reloadStyle); false
    // when there is no main window.
    virtual bool reloadStyle(const QString& skin);
    // The skin the main window shows; without a main window the stored one.
    virtual QString skinName();
};
