// SCENE_CHILD_INFO: one source placed in one scene (a picture-in-picture layout) of a profile,
// and SCENE_INFO: one scene with its children. Plain value records, copied freely between the
// scene manager, the panels, dialogs, the preview and the web-socket server. The defaults of
// a default-constructed child are also the read defaults of the per-source settings store.
//
// Position and size are fractions of the output picture: (0, 0, 1, 1) fills it.
#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVector>

#include "VexaGstParam.h"

struct SCENE_CHILD_INFO {
    SCENE_CHILD_INFO();
    ~SCENE_CHILD_INFO();
    SCENE_CHILD_INFO(const SCENE_CHILD_INFO&) = default;
    SCENE_CHILD_INFO& operator=(const SCENE_CHILD_INFO&) = default;

    QString strChildId;          // device path of a camera, or a placeholder id; empty, not null
    int nSceneChildType = 0;     // 0 device or default slot, 1 phone cast
    int nState = 0;              // 0 not running, 1 running, 2 source failed, 3 device missing
    int nOrder = 65535;          // stacking order; larger lies above
    int nId = 0;                 // number of the child within its scene
    float fPosX = 0.0f;
    float fPosY = 0.0f;
    float fWidth = 0.0f;
    float fHeight = 0.0f;
    bool bBeautyFaceOn = false;
    int nBeautyFaceSmooth = 50;
    int nBeautyFaceWhite = 50;
    bool bKeystoneCorrectionEnable = false;
    float fKeystoneCorrectionVertical = -10.0f;
    float fKeystoneCorrectionHorizontal = 0.0f;
    bool bKeystoneCorrectionEnableV2 = false;
    bool bKeystoneCorrectionModeV2 = false; // true: corners from document detection
    bool bKeystoneCorrectionIsDoneV2 = false;
    bool bKeystoneCorrectionIsDetectedV2 = false; // in memory only: the detection found a quad
    QPointF ptKeystoneTopLeft{0.0, 0.0};
    QPointF ptKeystoneTopRight{0.0, 0.0};
    QPointF ptKeystoneBottomLeft{0.0, 0.0};
    QPointF ptKeystoneBottomRight{0.0, 0.0};
    double dKeystoneWidthHeightRatio = 16.0 / 9.0;
    Medora::VexaGstQuad oKeystoneQuad; // in memory only
    QPointF ptKeystonePositionV2{0.0, 0.0};
    QSizeF szKeystone100PersentSizeV2{0.0, 0.0};
    bool bIsEnableRtxBackgroundRemove = false;
    bool bIsEnableRtxAutoLevel = true;
    float fRtxBackgroundRemoveLevel = 75.0f;
    int nRtxType = 0; // RTX_BACKGROUND_REMOVE_TYPE: 0 image, 1 transparent, 2 colour, 3 blur
    float fRtxBackgroundRemoveBlur = 0.2941f; // fraction 0 to 1
    QColor oRtxBackgroundRemoveColor{0, 255, 0, 255};
    QString strRtxBackgroundRemoveImage; // null
    bool bIsFace2dOn = false;
    int nFace2dIndex = -1;
    QString strLastFace2dFilePath; // empty, not null
    bool bEptzOn = false;
    int nEptzMode = 0; // EPTZ_MODE: 0 manual, 1 body framing, 2 speaker tracking
    int nEptzSelectedIndex = 1;
    int nRotate = 0; // VexaGstOverlayParam::SOURCE_ROTATE
    int nFlip = 0;   // VexaGstOverlayParam::SOURCE_FLIP
    float fZoomSize = 1.0f;
    int nEptzOrginalZoomSize = 100;
    int nKeystoneCorrectionV2ZoomSize = 100;
    int nKeystoneCorrectionV2BeforeDoneZoomSize = 100;
    int nKeystoneCorrectionV2AdjustMode = 0; // KEYSTONE_ADJUST_MODE
    int nKeystoneCorrectionV2AdjustWidthPersent = 100;
    int nKeystoneCorrectionV2AdjustHeightPersent = 100;
};

struct SCENE_INFO {
    QString strName;
    QVector<SCENE_CHILD_INFO> childList; // load or add order; stacking follows nOrder
};
