#include "SceneManagerSideBarServices.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSideBarServices, "lumiscope.sidebar.services")

SideBarServices::ChildState SceneManagerSideBarServices::readSelectedChild()
{
    qCWarning(lcSideBarServices) << "readSelectedChild: no scene manager in this build";
    return {};
}

void SceneManagerSideBarServices::closeDrawQuadFunction()
{
    qCWarning(lcSideBarServices) << "closeDrawQuadFunction: no scene manager in this build";
}

QObject* SceneManagerSideBarServices::sceneNotifier()
{
    return nullptr;
}

void SceneManagerSideBarServices::updateZoomSliderPos()
{
    qCDebug(lcSideBarServices) << "updateZoomSliderPos: no main window attached";
}

bool SceneManagerSideBarServices::isMemberLoggedIn()
{
    return false;
}

bool SceneManagerSideBarServices::runLogInWindow()
{
    qCWarning(lcSideBarServices) << "runLogInWindow: no member log-in window in this build";
    return false;
}
