/*
 * Hands scene calls to whichever SceneShellCalls object is installed, or to a built-in fallback
 * when there is none. Callers fetch the target through instance(), and setInstance() swaps it;
 * both go through one mutex-guarded pointer. The method bodies here log their own name as a
 * warning and return false.
 */
#include "SceneShellCalls.h"

#include <QLoggingCategory>
#include <QMutex>

namespace {

Q_LOGGING_CATEGORY(lcShell, "lumi.shell")

QMutex g_lock;
SceneShellCalls* g_installed = nullptr;

void refuse(const char* name)
{
    qCWarning(lcShell) << name << "is not available in this build";
}

} // namespace

SceneShellCalls* SceneShellCalls::instance()
{
    static SceneShellCalls program; // refuses every call
    // Guards only the pointer read: the lock is gone once the caller uses the result, so an
    // installed object must outlive such use.
    QMutexLocker guard(&g_lock);
    return g_installed ? g_installed : &program;
}

void SceneShellCalls::setInstance(SceneShellCalls* calls)
{
    QMutexLocker guard(&g_lock);
    // The previous object is not deleted, and null brings the fallback back.
    g_installed = calls;
}

bool SceneShellCalls::setEptzSliderZoom(const SCENE_CHILD_INFO&, int, int, bool)
{
    refuse("setEptzSliderZoom");
    return false;
}

bool SceneShellCalls::updateEptzAutoKeystoneCorrection(const QString&, int)
{
    refuse("updateEptzAutoKeystoneCorrection");
    return false;
}

bool SceneShellCalls::setKeystoneSliderZoomAfterDone(const SCENE_CHILD_INFO&, int)
{
    refuse("setKeystoneSliderZoomAfterDone");
    return false;
}

bool SceneShellCalls::getEptzCurrentProfileEptzInfo(const QString&, bool, int, int, int*)
{
    refuse("getEptzCurrentProfileEptzInfo");
    return false;
}

bool SceneShellCalls::showTargetDisplayOnly(bool, const QString&)
{
    refuse("showTargetDisplayOnly");
    return false;
}

bool SceneShellCalls::sendGaZoomSize(int)
{
    refuse("sendGaZoomSize");
    return false;
}

bool SceneShellCalls::drawKeystoneCorrectionLine(const QString&, bool, const Medora::VexaGstQuad&)
{
    refuse("drawKeystoneCorrectionLine");
    return false;
}

bool SceneShellCalls::setEptzCurrentMove(const SCENE_CHILD_INFO&, QPointF)
{
    refuse("setEptzCurrentMove");
    return false;
}

bool SceneShellCalls::getVideoTransformationParam(const QString&, Medora::VexaGstTransformationParam*)
{
    // The output parameter stays unwritten, so check the result before reading it.
    refuse("getVideoTransformationParam");
    return false;
}
