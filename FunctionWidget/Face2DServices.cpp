/*
 * Implements the face panel's requests as thin forwards to the program's singletons, with two
 * small additions: deviceSupportsFace2D tests the device's function list, and publishFaceEffects
 * supplies a result of its own. Because the methods are virtual and reached through instance(), an
 * object set with setInstance replaces them all at once.
 */
#include "Face2DServices.h"

#include "DeviceInfoController.h"
#include "EffectCatalogue.h"
#include "HotkeyFunction.h"
#include "LumiscopeGa.h"
#include "SceneManager.h"
#include "websocketmanager.h"

namespace {
Face2DServices*& installed()
{
    // A plain pointer that owns nothing: whoever installs an object must keep it alive until
    // setInstance is called again, and must delete it.
    static Face2DServices* services = nullptr;
    return services;
}
} // namespace

Face2DServices* Face2DServices::instance()
{
    static Face2DServices program;
    // The built-in object is a function static, so it outlives any replacement and is there again
    // as soon as the pointer is null.
    return installed() ? installed() : &program;
}

void Face2DServices::setInstance(Face2DServices* services)
{
    installed() = services;
}

bool Face2DServices::getCurrentChildInfo(SCENE_CHILD_INFO& child)
{
    return SceneManager::singleton()->getCurrentChildInfo(child);
}

bool Face2DServices::deviceSupportsFace2D(const QString& childId)
{
    DeviceInfoController* device = SceneManager::singleton()->getDeviceInfo(childId);
    // A child without a device record counts as unsupported; the null test must come first because
    // the list is read through that pointer.
    return device && device->mSupportFunction.contains(300);
}

void Face2DServices::setResourceFolder(const QString& childId, const QString& folder)
{
    SceneManager::singleton()->setResourceFolder(childId, folder);
}

bool Face2DServices::updateSceneChildFace2d(const QString& childId, const QString& filePath)
{
    return SceneManager::singleton()->updateSceneChildFace2d(childId, filePath);
}

bool Face2DServices::enableFace2D(const QString& childId, bool enable)
{
    return SceneManager::singleton()->enableFace2D(childId, enable);
}

void Face2DServices::sendGaFunctionOnOff(const QString& childId, const QString& function, bool on)
{
    SceneManager::singleton()->sendGaFunctionOnOff(childId, function, on);
}

void Face2DServices::sendHotKeyUsing(const QString& hotKey)
{
    LumiscopeGa::singleton()->sendHotKeyUsing(hotKey);
}

QVector<SCENE_INFO> Face2DServices::getSceneInfo()
{
    return SceneManager::singleton()->getSceneInfo();
}

int Face2DServices::getCurrentSceneIndex()
{
    return SceneManager::singleton()->getCurrentSceneIndex();
}

bool Face2DServices::updateSceneChildInfo(const SCENE_CHILD_INFO& child, bool addToGraph)
{
    return SceneManager::singleton()->updateSceneChildInfo(child, addToGraph);
}

bool Face2DServices::publishFaceEffects(const QVector<FACE_EFFECT>& effects)
{
    WebsocketManager::singleton()->setFaceEffect(effects);
    // Reports success unconditionally, so true means the list was handed over and not that a
    // client received it.
    return true;
}

QObject* Face2DServices::sceneNotifier()
{
    return SceneManager::singleton();
}

QObject* Face2DServices::hotkeyNotifier()
{
    return HotkeyFunction::singleton();
}
