// SceneShellCalls: the scene-manager operations that the main window's zoom row and the
// preview's keystone and EPTZ dragging need beyond what the scene manager offers so far (the
// EPTZ zoom paths, the keystone drawing, the camera-picture pan). Each call of the program's
// implementation logs that it is not available in this build and refuses (false). Tests
// install a recording implementation with setInstance.
#pragma once

#include <QPointF>
#include <QString>

#include "SceneChildInfo.h"
#include "VexaGstParam.h"

class SceneShellCalls {
public:
    virtual ~SceneShellCalls() = default;

    // The program's implementation, or the one a test installed.
    static SceneShellCalls* instance();
    static void setInstance(SceneShellCalls* calls);

    virtual bool setEptzSliderZoom(const SCENE_CHILD_INFO& child, int zoom, int functionType, bool final);
    virtual bool updateEptzAutoKeystoneCorrection(const QString& childId, int zoom);
    virtual bool setKeystoneSliderZoomAfterDone(const SCENE_CHILD_INFO& child, int zoom);
    // The zoom of an EPTZ preset of the current profile; false when it cannot be read.
    virtual bool getEptzCurrentProfileEptzInfo(const QString& childId, bool preset, int scene, int index, int* zoom);
    virtual bool showTargetDisplayOnly(bool showAll, const QString& childId);
    virtual bool sendGaZoomSize(int zoom);
    virtual bool drawKeystoneCorrectionLine(const QString& childId, bool show, const Medora::VexaGstQuad& quad);
    virtual bool setEptzCurrentMove(const SCENE_CHILD_INFO& child, QPointF offset);
    // The shown region of the camera picture inside the child's frame.
    virtual bool getVideoTransformationParam(const QString& childId, Medora::VexaGstTransformationParam* out);
};
