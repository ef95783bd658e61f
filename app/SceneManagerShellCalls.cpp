/*
 * Answers the window's zoom, keystone and EPTZ requests by handing each to the scene manager, with
 * no state kept between calls. Where the scene manager reports success, that result is passed on.
 * The two queries also narrow the answer to what the interface asks for, and write to the caller's
 * pointer only on success.
 */
#include "SceneManagerShellCalls.h"

#include "SceneManager.h"

bool SceneManagerShellCalls::setEptzSliderZoom(const SCENE_CHILD_INFO& child, int zoom, int functionType, bool final)
{
    return SceneManager::singleton()->setEptzSliderZoom(child, zoom, functionType, final);
}

bool SceneManagerShellCalls::updateEptzAutoKeystoneCorrection(const QString& childId, int zoom)
{
    return SceneManager::singleton()->updateEptzAutoKeystoneCorrection(childId, zoom);
}

bool SceneManagerShellCalls::setKeystoneSliderZoomAfterDone(const SCENE_CHILD_INFO& child, int zoom)
{
    return SceneManager::singleton()->setKeystoneSliderZoomAfterDone(child, zoom);
}

bool SceneManagerShellCalls::getEptzCurrentProfileEptzInfo(const QString& childId, bool preset, int scene, int index,
                                                           int* zoom)
{
    // The scene manager fills nine values, but the interface wants the zoom alone; the other eight
    // are needed for the call and then dropped.
    int x = 0, y = 0, value = 0, rotate = 0, rotateCount = 0, mirror = 0, width = 0, height = 0;
    bool isDefault = false;
    if (!SceneManager::singleton()->getEptzCurrentProfileEptzInfo(childId, preset, scene, index, x, y, value, rotate,
                                                                  rotateCount, mirror, isDefault, width, height)) {
        return false;
    }
    // A null `zoom` is allowed: the result then just tells whether the information exists. On
    // failure `*zoom` keeps what the caller had in it.
    if (zoom) {
        *zoom = value;
    }
    return true;
}

bool SceneManagerShellCalls::showTargetDisplayOnly(bool showAll, const QString& childId)
{
    SceneManager::singleton()->showTargetDisplayOnly(showAll, childId);
    // True says that the request was handed on, not that the display changed. sendGaZoomSize() and
    // drawKeystoneCorrectionLine() answer in the same way.
    return true;
}

bool SceneManagerShellCalls::sendGaZoomSize(int zoom)
{
    SceneManager::singleton()->sendGaZoomSize(zoom);
    return true;
}

bool SceneManagerShellCalls::drawKeystoneCorrectionLine(const QString& childId, bool show,
                                                        const Medora::VexaGstQuad& quad)
{
    SceneManager::singleton()->drawKeystoneCorrectionLine(childId, show, quad);
    return true;
}

bool SceneManagerShellCalls::setEptzCurrentMove(const SCENE_CHILD_INFO& child, QPointF offset)
{
    return SceneManager::singleton()->setEptzCurrentMove(child, offset);
}

bool SceneManagerShellCalls::getVideoTransformationParam(const QString& childId,
                                                         Medora::VexaGstTransformationParam* out)
{
    const Medora::VexaGstTransformationParam t = SceneManager::singleton()->getVideoTransformationParam(childId);
    // The scene manager returns a plain value with no success flag, so the size serves as one:
    // 1920x1080 is accepted, 1920x0 is refused. `*out` is left untouched on refusal, and a null
    // `out` turns the call into a mere test.
    if (t.width <= 0 || t.height <= 0) {
        return false; // no source, or no transformation on it
    }
    if (out) {
        *out = t;
    }
    return true;
}
