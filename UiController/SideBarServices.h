// SideBarServices: what the function side bar asks of its neighbours (the scene manager, the
// main window, the member account). The side bar calls readSelectedChild and
// closeDrawQuadFunction on a worker thread of its own, so a scene manager that is busy with a
// graph change never holds up the GUI thread; the other calls come from the GUI thread.
//
// SceneManagerSideBarServices is the program's implementation over the scene manager, the
// member log-in and the main window's shell calls (PanelShellCalls).
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class SideBarServices {
public:
    virtual ~SideBarServices() = default;

    // The selected child of the current scene and what its device supports.
    struct ChildState {
        bool found = false;             // a child is selected
        QString childId;
        int state = 0;                  // SCENE_CHILD_INFO::nState, 1 once its source runs
        QList<int> supportFunctions;    // the device's side-bar functions
    };

    // Worker thread; may block while the scene manager is busy.
    virtual ChildState readSelectedChild() = 0;
    // Worker thread: stop the corner drawing on the preview.
    virtual void closeDrawQuadFunction() = 0;
    // The object whose signal needUpdateTool() makes the side bar re-read; may be null.
    virtual QObject* sceneNotifier() = 0;

    // GUI thread.
    virtual void updateZoomSliderPos() = 0;
    virtual bool isMemberLoggedIn() = 0;
    // Runs the member log-in window modally unless it is already visible; false when the
    // program has no log-in window.
    virtual bool runLogInWindow() = 0;
};
