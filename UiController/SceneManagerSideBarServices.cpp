#include "SceneManagerSideBarServices.h"

#include <QLoggingCategory>

#include "ApLogInWindow.h"
#include "DeviceInfoController.h"
#include "PanelShellCalls.h"
#include "SceneChildInfo.h"
#include "SceneManager.h"
#include "UserAccountController.h"

Q_LOGGING_CATEGORY(lcSideBarServices, "lumiscope.sidebar.services")

SideBarServices::ChildState SceneManagerSideBarServices::readSelectedChild()
{
    ChildState result;
    SCENE_CHILD_INFO child;
    if (!SceneManager::singleton()->getCurrentChildInfo(child)) {
        return result;
    }
    result.found = true;
    result.childId = child.strChildId;
    result.state = child.nState;
    if (DeviceInfoController* device = SceneManager::singleton()->getDeviceInfo(child.strChildId)) {
        result.supportFunctions = device->mSupportFunction;
    } else {
        // The capability record is "never null" by contract; treat a missing one as a device
        // that supports nothing rather than guessing.
        qCWarning(lcSideBarServices) << "no capability record for" << child.strChildId;
    }
    return result;
}

void SceneManagerSideBarServices::closeDrawQuadFunction()
{
    SceneManager::singleton()->closeDrawQuadFunction();
}

QObject* SceneManagerSideBarServices::sceneNotifier()
{
    return SceneManager::singleton();
}

void SceneManagerSideBarServices::updateZoomSliderPos()
{
    // The main window's calls for the side bar and its panels; refused with a log line while
    // the window has installed none.
    PanelShellCalls::instance()->updateZoomSliderPos(false);
}

bool SceneManagerSideBarServices::isMemberLoggedIn()
{
    return UserAccountController::singleton()->bIsLogin;
}

bool SceneManagerSideBarServices::runLogInWindow()
{
    ApLogInWindow* window = ApLogInWindow::singleton();
    if (!window) {
        // The main window creates it at start-up; without it there is nothing to run.
        qCWarning(lcSideBarServices) << "runLogInWindow: the member log-in window has not been created";
        return false;
    }
    if (!window->isVisible()) {
        window->exec();
    }
    return UserAccountController::singleton()->bIsLogin;
}
