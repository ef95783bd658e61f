// The exported plain functions: the registry of live detectors, creation and deletion,
// model, target and performance selection, the result getters, and the exception boundary
// of every call (a C++ exception never reaches the caller: it gets the error value).
#include <algorithm>
#include <memory>

#include "facesight_common.h"
#include "facesight_internal.h"

// Implemented beside their stages.
int32_t facesightFaceDetectImpl(vexaCNN* d, const unsigned char* data, int32_t width,
                                int32_t height, int32_t stride, bool bgr);
// Takes a face index already resolved by vexaFaceIndexOfBox, and a handle and frame already
// checked; the exported facesightDetect makes those checks and catches what is thrown here.
int32_t facesightDetectImpl(vexaCNN* d, const unsigned char* data, int32_t width, int32_t height,
                            int32_t stride, int face, bool bgr);
int32_t facesightLandmark3DImpl(vexaCNN* d, int face, vexaFACEPOINT3D_* record);
int32_t facesightFaceWarpImpl(vexaCNN* d, unsigned char* data, int32_t width, int32_t height,
                              int32_t stride, int face, float chinLift, float slimStrength);
int32_t facesightSmoothSkinImpl(unsigned char* data, int32_t width, int32_t height, int32_t stride,
                                float level);

namespace {

// Live detectors in creation order. Used from one thread at a time, like the detectors.
std::vector<vexaCNN*>& registry() {
    // A function-local static is built on first use, so even a call made during another file's
    // static initialisation finds a constructed vector.
    static std::vector<vexaCNN*> handles;
    return handles;
}

// Runs the body and hands back its result; anything thrown is logged under the call's name and
// turned into errorValue. T is spelled out at call sites such as guarded<vexaCNN*>, because a bare
// nullptr would otherwise deduce its own type.
template <typename T, typename F>
T guarded(const char* call, T errorValue, F&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        facesightLog("%s failed: %s", call, e.what());
    } catch (...) {
        facesightLog("%s failed", call);
    }
    return errorValue;
}

} // namespace

// Compares addresses only and reads nothing behind the pointer, so it can be asked about a handle
// that is already deleted. The other calls must run it before their first access to a member.
bool vexaIsRegistered(const vexaCNN* handle) {
    if (!handle)
        return false;
    const auto& r = registry();
    return std::find(r.begin(), r.end(), handle) != r.end();
}

// A face is identified by the address of its box inside d->boxes, not by the box's numbers:
// d->boxes + 2 gives 2, while a caller's own copy of that box gives -1. This reads d, so the
// handle must be checked first.
int vexaFaceIndexOfBox(const vexaCNN* d, const vexaFACEBOUNDINGBOX_* box) {
    if (!d || !box || !d->boxes || d->faceCount <= 0)
        return -1;
    for (int i = 0; i < d->faceCount; ++i) {
        // Testing equality element by element also works for a pointer from elsewhere; subtracting
        // pointers of unrelated arrays would be undefined.
        if (box == d->boxes + i)
            return i;
    }
    return -1;
}

// Both outputs are optional and are written on failure too. A live handle with an unknown box
// therefore gives the detector together with index -1 and returns false.
bool vexaCheckFaceAvailable(vexaCNN* handle, const vexaFACEBOUNDINGBOX_* box, vexaCNN** detector,
                            int* index) {
    const bool live = vexaIsRegistered(handle);
    if (detector)
        *detector = live ? handle : nullptr;
    const int i = live ? vexaFaceIndexOfBox(handle, box) : -1;
    if (index)
        *index = i;
    return i >= 0;
}

// Maps a level to 0..1 with four straight pieces that meet at 0.25, 0.5 and 0.75. Each piece is a
// quarter wide, hence the factor 4: level 0.6 gives 0.956 + 0.1 * 4 * 0.019 = 0.9636. Most of the
// rise lies in the first quarter, and a NaN fails every comparison and ends as 1.
float vexaGetLinearPerformanceValue(float level) {
    const float p = std::min(std::max(level, 0.0f), 1.0f);
    const float v1 = 0.907f, v2 = 0.956f, v3 = 0.975f, v4 = 1.0f;
    if (p < 0.25f)
        return 4.0f * p * v1;
    if (p < 0.5f)
        return v1 + (p - 0.25f) * 4.0f * (v2 - v1);
    if (p < 0.75f)
        return v2 + (p - 0.5f) * 4.0f * (v3 - v2);
    if (p < 1.0f)
        return v3 + (p - 0.75f) * 4.0f * (v4 - v3);
    return 1.0f;
}

extern "C" {

vexaCNN* vexaCreateFaceLandmarkDetector(vexaCNN* handle, const char* modelFolder,
                                        const char* tmpFolder) {
    return guarded<vexaCNN*>("vexaCreateFaceLandmarkDetector", nullptr, [&]() -> vexaCNN* {
        vexaInitializeCVDNN();
        // A live handle is returned unchanged and the folders are ignored, so repeating the call
        // with the same handle builds no second detector.
        if (vexaIsRegistered(handle))
            return handle;
        if (!modelFolder) {
            facesightLog("vexaCreateFaceLandmarkDetector: no model folder");
            return nullptr;
        }
        auto detector = std::make_unique<vexaCNN>(modelFolder, tmpFolder);
        // The unique_ptr still owns the detector here, so this early return destroys it.
        if (!detector->modelsReady) {
            facesightLog("no detector: the model files of %s are not usable", modelFolder);
            return nullptr;
        }
        vexaCNN* d = detector.release();
        registry().push_back(d);
        // The setters refuse unregistered handles, so they have to come after push_back; before it
        // they would return 0 and leave the model and target unset.
        vexaSetModelDLIB(d);
        vexaSetTargetCPU(d);
        return d;
    });
}

// A null, unknown or already deleted handle is not found in the registry and the call does
// nothing.
void vexaDeleteFaceLandmarkDetector(vexaCNN* handle) {
    auto& r = registry();
    auto it = std::find(r.begin(), r.end(), handle);
    if (it == r.end() || !handle)
        return;
    // Unregistered before the delete, so the list never holds a pointer to a destroyed detector.
    r.erase(it);
    handle->clearFaces();
    delete handle;
}

int32_t vexaSetModelDLIB(vexaCNN* d) {
    if (!vexaIsRegistered(d))
        return 0;
    d->vexaResetTimestamp();
    d->currentModel = d->modelDLIB;
    d->modelInputSize = d->dlibInputSize;
    return 1;
}

int32_t vexaSetModelLAB(vexaCNN* d) {
    if (!vexaIsRegistered(d))
        return 0;
    // Tested before anything changes: a refused call keeps the current model, its input size and
    // the timestamps.
    if (!d->labReady) {
        facesightLog("vexaSetModelLAB: the model folder holds no 98-point network");
        return 0;
    }
    d->vexaResetTimestamp();
    d->currentModel = d->modelLAB;
    d->modelInputSize = d->labInputSize;
    return 1;
}

static int32_t setTarget(vexaCNN* d, int32_t code, cv::dnn::Target target, const char* call) {
    return guarded<int32_t>(call, 0, [&]() -> int32_t {
        if (!vexaIsRegistered(d))
            return 0;
        d->vexaResetTimestamp();
        d->currentTarget = code;
        // Networks that were not loaded are empty and are skipped, so a detector without cascade
        // or 98-point files can still change its target.
        for (cv::dnn::Net* net : {&d->pcnNet1, &d->pcnNet2, &d->pcnNet3, &d->labNet}) {
            if (!net->empty())
                net->setPreferableTarget(target);
        }
        return 1;
    });
}

int32_t vexaSetTargetCPU(vexaCNN* d) {
    // The handle is looked up before its target code is read: a deleted or unknown one is never
    // touched.
    if (!vexaIsRegistered(d))
        return 0;
    return setTarget(d, d->targetCPU, cv::dnn::DNN_TARGET_CPU, "vexaSetTargetCPU");
}

int32_t vexaSetTargetOPENCL(vexaCNN* d) {
    if (!vexaIsRegistered(d))
        return 0;
    return setTarget(d, d->targetOPENCL, cv::dnn::DNN_TARGET_OPENCL, "vexaSetTargetOPENCL");
}

int32_t vexaSetTargetCUDA(vexaCNN* d) {
    if (!vexaIsRegistered(d))
        return 0;
    d->vexaResetTimestamp();
    facesightLog("vexaSetTargetCUDA: CUDA is not supported; the target stays");
    return 0;
}

int32_t vexaSetPerformance(vexaCNN* d, float level) {
    if (!vexaIsRegistered(d))
        return 0;
    // The level is stored as given, not clamped, and vexaGetPerformance returns that same number.
    d->performanceLevel = level;
    const float b = vexaGetLinearPerformanceValue(level);
    // Higher levels shorten the wait between runs. A base interval of 100 becomes 400 at level 0,
    // 37 at level 0.25 (100 * 0.093 * 4 = 37.2) and 0 at level 1, where the interval no longer
    // holds back any detection.
    d->detectInterval = static_cast<int32_t>(static_cast<float>(d->baseDetectInterval) * (1.0f - b) * 4.0f);
    d->landmarkInterval =
        static_cast<int32_t>(static_cast<float>(d->baseLandmarkInterval) * (1.0f - b) * 4.0f);
    return 1;
}

int32_t vexaGetPerformance(vexaCNN* d, float* level) {
    if (!vexaIsRegistered(d) || !level)
        return 0;
    *level = d->performanceLevel;
    return 1;
}

int32_t vexaFaceDetect(vexaCNN* d, const unsigned char* data, int32_t width, int32_t height,
                       int32_t stride, bool bgr) {
    // An unknown handle gives -1, as in vexaGetDetectedFaceNumber; a refused frame gives 0, which
    // is also the answer for a frame without faces.
    if (!vexaIsRegistered(d))
        return -1;
    if (!facesightFrameOk(data, width, height, stride, bgr ? 3 : 4, "vexaFaceDetect"))
        return 0;
    return guarded<int32_t>("vexaFaceDetect", 0,
                            [&] { return facesightFaceDetectImpl(d, data, width, height, stride, bgr); });
}

int32_t vexaGetDetectedFaceNumber(vexaCNN* d) { return vexaIsRegistered(d) ? d->faceCount : -1; }

// Returns the detector's own array of faceCount boxes. The address of an element is the key that
// the landmark and warp calls expect, so pass pointers into this array and fetch it again after
// each vexaFaceDetect.
vexaFACEBOUNDINGBOX_* vexaGetFaceBoundingbox(vexaCNN* d) {
    return vexaIsRegistered(d) ? d->boxes : nullptr;
}

float vexaGetFaceConfidence(vexaCNN* d, int32_t index) {
    if (!vexaIsRegistered(d) || index < 0 || index >= d->faceCount || !d->confidences)
        return -1.0f;
    return d->confidences[index];
}

float vexaGetFaceAngle(vexaCNN* d, int32_t index) {
    if (!vexaIsRegistered(d) || index < 0 || index >= d->faceCount || !d->angles)
        return -1.0f;
    return d->angles[index];
}

int32_t facesightDetect(vexaCNN* d, const unsigned char* data, int32_t width, int32_t height,
                        int32_t stride, const vexaFACEBOUNDINGBOX_* box, bool bgr) {
    if (!vexaIsRegistered(d))
        return 0;
    const int face = vexaFaceIndexOfBox(d, box);
    if (face < 0)
        return 0;
    if (!facesightFrameOk(data, width, height, stride, bgr ? 3 : 4, "facesightDetect"))
        return 0;
    return guarded<int32_t>("facesightDetect", 0, [&] {
        return facesightDetectImpl(d, data, width, height, stride, face, bgr);
    });
}

float* vexaGetFaceLandmark(vexaCNN* d, const vexaFACEBOUNDINGBOX_* box) {
    if (!vexaIsRegistered(d))
        return nullptr;
    const int face = vexaFaceIndexOfBox(d, box);
    if (face < 0 || !d->landmarks)
        return nullptr;
    // The landmarks of all faces lie in one array, one block of FACESIGHT_LANDMARK_FLOATS floats
    // per face in box order.
    return d->landmarks + static_cast<size_t>(face) * FACESIGHT_LANDMARK_FLOATS;
}

int32_t vexaGetDetectedFaceLandmarkNumber(vexaCNN* d, const vexaFACEBOUNDINGBOX_* box) {
    if (!vexaIsRegistered(d))
        return 0;
    const int face = vexaFaceIndexOfBox(d, box);
    // landmarkCounts is a vector of its own and may be shorter than faceCount, so the index is
    // checked against its size as well.
    if (face < 0 || face >= static_cast<int>(d->landmarkCounts.size()))
        return 0;
    return d->landmarkCounts[face];
}

int32_t vexaGetFaceLandmark3D(vexaCNN* d, const vexaFACEBOUNDINGBOX_* box, vexaFACEPOINT3D_* record) {
    if (!vexaIsRegistered(d) || !record)
        return 0;
    const int face = vexaFaceIndexOfBox(d, box);
    if (face < 0)
        return 0;
    return guarded<int32_t>("vexaGetFaceLandmark3D", 0,
                            [&] { return facesightLandmark3DImpl(d, face, record); });
}

int32_t vexaFaceWarp(vexaCNN* d, unsigned char* data, int32_t width, int32_t height, int32_t stride,
                     const vexaFACEBOUNDINGBOX_* box, float chinLift, float slimStrength) {
    if (!vexaIsRegistered(d))
        return 0;
    const int face = vexaFaceIndexOfBox(d, box);
    if (face < 0)
        return 0;
    // There is no bgr flag here: the frame is always taken as four bytes per pixel.
    if (!facesightFrameOk(data, width, height, stride, 4, "vexaFaceWarp"))
        return 0;
    return guarded<int32_t>("vexaFaceWarp", 0, [&] {
        return facesightFaceWarpImpl(d, data, width, height, stride, face, chinLift, slimStrength);
    });
}

int32_t vexaSmoothSkin(vexaCNN* d, unsigned char* data, int32_t width, int32_t height, int32_t stride,
                       float level) {
    if (!vexaIsRegistered(d))
        return 0;
    if (!facesightFrameOk(data, width, height, stride, 4, "vexaSmoothSkin"))
        return 0;
    // The detector only has to be live; the smoothing itself gets just the pixels and the level.
    return guarded<int32_t>("vexaSmoothSkin", 0, [&] {
        return facesightSmoothSkinImpl(data, width, height, stride, level);
    });
}

} // extern "C"
