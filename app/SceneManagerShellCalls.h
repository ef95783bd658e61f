// SceneManagerShellCalls: the program's answers to the main window's zoom row and the preview's
// keystone and EPTZ dragging, given by the scene manager. The start-up installs it in place of
// the refusing default when the window drives the graph through the scene manager.
#pragma once

#include "SceneShellCalls.h"

class SceneManagerShellCalls : public SceneShellCalls {
public:
    bool setEptzSliderZoom(const SCENE_CHILD_INFO& child, int zoom, int functionType, bool final) override;
    bool updateEptzAutoKeystoneCorrection(const QString& childId, int zoom) override;
    bool setKeystoneSliderZoomAfterDone(const SCENE_CHILD_INFO& child, int zoom) override;
    bool getEptzCurrentProfileEptzInfo(const QString& childId, bool preset, int scene, int index, int* zoom) override;
    bool showTargetDisplayOnly(bool showAll, const QString& childId) override;
    bool sendGaZoomSize(int zoom) override;
    bool drawKeystoneCorrectionLine(const QString& childId, bool show, const Medora::VexaGstQuad& quad) override;
    bool setEptzCurrentMove(const SCENE_CHILD_INFO& child, QPointF offset) override;
    bool getVideoTransformationParam(const QString& childId, Medora::VexaGstTransformationParam* out) override;
};
