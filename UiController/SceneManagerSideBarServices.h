// SceneManagerSideBarServices: the side bar's neighbours in the program: the scene manager
// for the selected child and its device. The main window derives from it for its zoom slider
// and the member log-in; on its own it has neither.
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
