// SceneManagerSideBarServices: the side bar's neighbours in the program: the scene manager
// for the selected child and its device, the member account store's logged-in flag, the
// member log-in window (created by the main window at start-up) and the main window's zoom
// slider (through the calls the window installs in PanelShellCalls).
#pragma once

#include "SideBarServices.h"

class SceneManagerSideBarServices : public SideBarServices {
public:
    ChildState readSelectedChild() override;
    void closeDrawQuadFunction() override;
    QObject* sceneNotifier() override;

    void updateZoomSliderPos() override;
    bool isMemberLoggedIn() override;
    bool runLogInWindow() override;
};
