// PanelShellCalls: what the side-bar panels need of the main window, which lives in the program
// above this library: its shared profile name boxes and its zoom slider. The program's main
// window installs its implementation with setInstance; until then every call logs that the
// main window's part is not available and refuses (null or false). Tests install a recording
// implementation.
#pragma once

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
};
