/*
 * Forwards each panel request to the singleton that handles it: scene work to SceneManager, the
 * preset analytics to LumiscopeGa, the thumbnails and remote signals to WebsocketManager. Callers
 * reach these virtual methods through instance(), which prefers an installed replacement over the
 * built-in object. Most methods pass arguments and results through unchanged; getEptzPreset drops
 * some of the values it receives, and sendGaEptzPreset first looks up the device.
 */
#include "EptzSceneCalls.h"

#include <QLoggingCategory>

#include "DeviceInfoController.h"
#include "LumiscopeGa.h"
#include "SceneManager.h"
#include "Tool.h"
#include "websocketmanager.h"

Q_LOGGING_CATEGORY(lcEptzCalls, "lumiscope.panels.eptz.calls")

namespace {
std::shared_ptr<EptzSceneCalls>& installed()
{
    // Held inside a function so that it is constructed on first use, whatever order the program's
    // other static objects are initialised in.
    static std::shared_ptr<EptzSceneCalls> calls;
    return calls;
}
} // namespace

EptzSceneCalls* EptzSceneCalls::instance()
{
    static EptzSceneCalls builtIn;
    // The caller gets a plain pointer without a share in the ownership, so a pointer kept across
    // install() can dangle once the replaced object loses its last owner.
    return installed() ? installed().get() : &builtIn;
}

void EptzSceneCalls::install(std::shared_ptr<EptzSceneCalls> calls)
{
    // Drops this holder's share of the former replacement, which destroys it unless someone else
    // still holds one. An empty pointer makes instance() fall back to the built-in object.
    installed() = std::move(calls);
}

QObject* EptzSceneCalls::eptzNotifier()
{
    return SceneManager::singleton();
}

QObject* EptzSceneCalls::remoteNotifier()
{
    return WebsocketManager::singleton();
}

bool EptzSceneCalls::updateEptz(const QString& childId, int keystoneBeforeDoneZoom, int originalZoom, bool on,
                                int mode, int selectedPreset, bool presetPicked)
{
    return SceneManager::singleton()->updateEptz(childId, keystoneBeforeDoneZoom, originalZoom, on, mode,
                                                 selectedPreset, presetPicked);
}

bool EptzSceneCalls::setEptzRestore(const SCENE_CHILD_INFO& child)
{
    return SceneManager::singleton()->setEptzRestore(child);
}

bool EptzSceneCalls::refreshEptzSnapshot(const QString& childId, bool force)
{
    return SceneManager::singleton()->refreshEptzSnapshot(childId, force);
}

QImage EptzSceneCalls::getEptzSnapshotImage(const QString& childId)
{
    return SceneManager::singleton()->getEptzSnapshotImage(childId);
}

bool EptzSceneCalls::getEptzPreset(const QString& childId, int sceneIndex, int preset, Preset& out)
{
    // The scene manager's call fills these four as well, but Preset has no place for them, so they
    // are discarded. The fields of out are passed by name because width and height come last,
    // after the flags.
    int rotate = 0;
    int rotateCount = 0;
    int mirror = 0;
    bool isDefault = false;
    return SceneManager::singleton()->getEptzCurrentProfileEptzInfo(childId, true, sceneIndex, preset, out.x, out.y,
                                                                    out.zoom, rotate, rotateCount, mirror, isDefault,
                                                                    out.width, out.height);
}

bool EptzSceneCalls::turnOnOffBodyDetection(const QString& childId, bool on)
{
    return SceneManager::singleton()->turnOnOffBodyDetection(childId, on);
}

bool EptzSceneCalls::turnOnOffFaceDetection(const QString& childId, bool on)
{
    return SceneManager::singleton()->turnOnOffFaceDetection(childId, on);
}

void EptzSceneCalls::setResourceFolder(const QString& childId, const QString& folder)
{
    SceneManager::singleton()->setResourceFolder(childId, folder);
}

QString EptzSceneCalls::aiModelFolder()
{
    return Tool::singleton()->m_strResourceFolder;
}

void EptzSceneCalls::sendGaEptzMode(const QString& childId, int mode)
{
    SceneManager::singleton()->sendGaEptzMode(childId, mode);
}

void EptzSceneCalls::sendGaEptzPreset(const QString& childId, int preset)
{
    DeviceInfoController* device = SceneManager::singleton()->getDeviceInfo(childId);
    // The event needs the product name from the device record, so without a record the pick is
    // logged and dropped.
    if (!device) {
        qCWarning(lcEptzCalls) << "no capability record for" << childId << ": preset pick not reported";
        return;
    }
    LumiscopeGa::singleton()->sendDeviceEptzManualModeSelectSceneIndex(device->mDeviceGaProductName, preset);
}

void EptzSceneCalls::publishEptzImage(int preset, const QByteArray& png)
{
    WebsocketManager::singleton()->updateEptzImage(preset, png);
}
