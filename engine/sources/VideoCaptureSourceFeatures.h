// The state a camera source keeps for its picture features: face detection and the face effect
// element (beauty filter, stickers, avatars), background removal, the transformation stage and
// body detection. Private to the camera source.
#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QVector>
#include <atomic>
#include <memory>
#include <gst/gst.h>

#include "GstRef.h"
#include "RemoveBackground.h"
#include "StickerEffectCfgParser.h"
#include "VexaGstBgRemovalParam.h"
#include "VexaGstParam.h"

class VexaThread;

struct VideoCaptureSourceFeatures {
    ~VideoCaptureSourceFeatures()
    {
        qDeleteAll(stickers);
        qDeleteAll(avatars);
        delete removalParam;
    }

    // Face detection and the face effect element.
    std::atomic<bool> faceDetectionEnabled{false};
    gulong faceSignalHandler = 0;
    QMutex faceMutex;
    std::atomic<bool> faceEffectEnabled{false};
    bool beautyFaceFeature = false;
    bool beautyFaceEnabled = false;
    std::unique_ptr<VexaGstBeautyFaceParam> beautyParam;
    QString resourceFolder;
    int faceDetectPerformance = 25;
    int faceDetectInterval = 0;
    QVector<StickerEffectParam*> stickers;
    bool avatarEnabled = false;
    int activeAvatar = -1;
    QHash<int, VexaGstAvatarParam*> avatars;

    // Background removal.
    bool removalEnabled = false;
    Medora::VexaGstBgRemovalBaseParam* removalParam = nullptr;
    std::unique_ptr<Medora::VideoProcessing::RemoveBackground> removal;
    QString modelFolder;

    // Transformation stage.
    Medora::VexaGstTransformationParam region;
    bool regionSet = false;
    Medora::VexaGstBackground background;
    GstElement* transformationBin = nullptr;
    GstElement* transformation = nullptr;
    int transformationOutput = -1;

    // Body detection: the probe hands at most one frame to the worker.
    std::atomic<bool> bodyEnabled{false};
    std::atomic<int> bodyInterval{0};
    std::atomic<qint64> lastSampleTime{0};
    QMutex sampleMutex;
    GstSample* pendingSample = nullptr;
    GstRef<GstPad> tapPad;
    gulong tapProbeId = 0;
    VexaThread* bodyWorker = nullptr;
    bool detectorReady = false;
};
