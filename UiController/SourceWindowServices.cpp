/*
 * Puts one replaceable object between the source windows and the program's singletons. Callers
 * fetch it through instance(), which prefers an installed object over the built-in one, and most
 * calls then pass straight to SceneManager. The device list, click events and main-window calls go
 * to DeviceManager, LumiscopeGa and PanelShellCalls instead. The only state held here is the
 * installed pointer.
 */
#include "SourceWindowServices.h"

#include <QLoggingCategory>

#include "GlobalSettingController.h"
#include "LumiscopeGa.h"
#include "PanelShellCalls.h"
#include "SceneManager.h"

// The dialogs log to this category as well, so one Qt logging rule for its name switches their
// messages together.
Q_LOGGING_CATEGORY(lcSourceWindows, "lumi.sourcewindows")

namespace {
SourceWindowServices* g_installed = nullptr;
} // namespace

SourceWindowServices* SourceWindowServices::instance()
{
    // Built on the first call and kept until the program ends, so callers must not delete the
    // result.
    static SourceWindowServices program;
    return g_installed ? g_installed : &program;
}

void SourceWindowServices::setInstance(SourceWindowServices* services)
{
    // Ownership stays with the caller, who must keep the object alive while it is installed.
    // Passing null brings the built-in object back.
    g_installed = services;
}

bool SourceWindowServices::getCurrentChildInfo(SCENE_CHILD_INFO& out)
{
    return SceneManager::singleton()->getCurrentChildInfo(out);
}

QVector<SCENE_INFO> SourceWindowServices::getSceneInfo()
{
    return SceneManager::singleton()->getSceneInfo();
}

int SourceWindowServices::getCurrentSceneIndex()
{
    return SceneManager::singleton()->getCurrentSceneIndex();
}

int SourceWindowServices::getCurrentChildIndex()
{
    return SceneManager::singleton()->getCurrentChildIndex();
}

bool SourceWindowServices::setCurrentChildIndex(int index)
{
    return SceneManager::singleton()->setCurrentChildIndex(index);
}

DeviceInfoController* SourceWindowServices::getDeviceInfo(const QString& deviceId)
{
    return SceneManager::singleton()->getDeviceInfo(deviceId);
}

// The result can be null, and both format dialogs test it before use.
DeviceSettingController* SourceWindowServices::getDeviceSetting(const QString& childId)
{
    return SceneManager::singleton()->getDeviceSetting(childId, QString(), -1);
}

QList<DEVICE_FORMAT_INFO> SourceWindowServices::getDeviceFormatSetting(const QString& deviceId)
{
    return SceneManager::singleton()->getDeviceFormatSetting(deviceId);
}

void SourceWindowServices::rebuildSceneChild(const QString& childId)
{
    SceneManager::singleton()->rebuildSceneChild(childId, nullptr, false);
}

QList<DEVICE_INFO> SourceWindowServices::getDeviceList()
{
    return DeviceManager::singleton()->getDeviceList();
}

void SourceWindowServices::changeCurrentSceneChildDevice(const SCENE_CHILD_INFO& child)
{
    SceneManager::singleton()->changeCurrentSceneChildDevice(child);
}

void SourceWindowServices::changeToSrtSource(const QString& childId)
{
    SceneManager::singleton()->changeToSrtSource(childId);
}

void SourceWindowServices::cancelChangeToSrtSource(const QString& childId)
{
    SceneManager::singleton()->cancelChangeToSrtSource(childId);
}

// Returned as a plain QObject, so a window can connect to the scene manager's signals without
// including its header. The object is the singleton itself and stays the scene manager's.
QObject* SourceWindowServices::sceneNotifier()
{
    return SceneManager::singleton();
}

// rotate and flip must be the numeric values of SOURCE_ROTATE and SOURCE_FLIP, because the casts
// convert them without a range check.
bool SourceWindowServices::updateSceneChildAngle(const QString& childId, int rotate, int flip)
{
    return SceneManager::singleton()->updateSceneChildAngle(
        childId, static_cast<VexaGstOverlayParam::SOURCE_ROTATE>(rotate), static_cast<VexaGstOverlayParam::SOURCE_FLIP>(flip));
}

bool SourceWindowServices::updateSceneChildPosition(const QString& childId, float x, float y, float width,
                                                    float height, float zoom)
{
    return SceneManager::singleton()->updateSceneChildPosition(childId, x, y, width, height, zoom);
}

void SourceWindowServices::sendClickEvent(const QString& name)
{
    LumiscopeGa::singleton()->sendClickEvent(name);
}

void SourceWindowServices::updateZoomSliderPos()
{
    // Not silent: the slider's change handler applies the child's zoom as a user's move would.
    PanelShellCalls::instance()->updateZoomSliderPos(false);
}

QString SourceWindowServices::skinName()
{
    return PanelShellCalls::instance()->skinName();
}
