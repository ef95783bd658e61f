// libfacesight: face analysis on video frames behind a plain function interface.
//
// A detector handle finds up to three faces with their in-plane angle (vexaFaceDetect), then
// 68 landmark points, head pose and projected 3D points per face (facesightDetect,
// vexaGetFaceLandmark3D); it also slims a face by warping (vexaFaceWarp) and smooths skin
// (vexaSmoothSkin) on four-channel pictures. Every call checks its handle against the
// registry of live detectors; an unknown or null handle gives the call's error value.
// Results belong to the detector and stay valid until the next vexaFaceDetect on it or its
// deletion. No call lets a C++ exception out. A handle is used from one thread at a time.
#ifndef FACESIGHT_H
#define FACESIGHT_H

#include <stdbool.h>
#include <stdint.h>

#include "facesight_export.h"

#ifdef __cplusplus
class vexaCNN;
extern "C" {
#else
typedef struct vexaCNN vexaCNN;
#endif

// One face box of the current result in pixels of the frame last passed to vexaFaceDetect:
// top-left corner, width and height (whole numbers stored as floats).
typedef struct vexaFACEBOUNDINGBOX_ {
    float x;
    float y;
    float width;
    float height;
} vexaFACEBOUNDINGBOX_;

// Projected head-pose box, projected 3D face model and head angles of one face (1528 bytes).
typedef struct vexaFACEPOINT3D_ {
    int32_t cornerCount;      // always 8
    float corners[8][2];      // pose box corners projected into the frame
    float points2D[68][2];    // 3D face model projected into the frame, point i for landmark i
    float origin2D[2];        // projection of the model origin
    float extraPoints[10][2]; // not filled (zeros)
    float points3D[68][3];    // 3D face model in model units
    float headAngles[3];      // head rotation about x, y and z in degrees
} vexaFACEPOINT3D_;

// Landmark block of one face: 68 x coordinates followed by 68 y coordinates, frame pixels.
#define FACESIGHT_LANDMARK_FLOATS 136

// Creates a detector from the seven enciphered model files "param-0" ... "param-6" of
// modelFolder, or returns handle unchanged when it is already registered. The pass phrase
// of the model files is a setting (see README). tmpFolder is accepted for compatibility;
// deciphered models are kept in memory only. Null when the models cannot be loaded.
FACESIGHT_EXPORT vexaCNN* vexaCreateFaceLandmarkDetector(vexaCNN* handle, const char* modelFolder,
                                                         const char* tmpFolder);
FACESIGHT_EXPORT void vexaDeleteFaceLandmarkDetector(vexaCNN* handle);

// Landmark model and compute target; 1 when done, 0 for an unknown handle (and always 0 for
// CUDA, which is not supported). vexaSetModelLAB also gives 0 when the detector has no
// 98-point network.
FACESIGHT_EXPORT int32_t vexaSetModelDLIB(vexaCNN* handle);
FACESIGHT_EXPORT int32_t vexaSetModelLAB(vexaCNN* handle);
FACESIGHT_EXPORT int32_t vexaSetTargetCPU(vexaCNN* handle);
FACESIGHT_EXPORT int32_t vexaSetTargetOPENCL(vexaCNN* handle);
FACESIGHT_EXPORT int32_t vexaSetTargetCUDA(vexaCNN* handle);

// Performance level 0 ... 1: a higher level means more frequent detection work.
FACESIGHT_EXPORT int32_t vexaSetPerformance(vexaCNN* handle, float level);
FACESIGHT_EXPORT int32_t vexaGetPerformance(vexaCNN* handle, float* level);

// Frame: height rows of width pixels, rows stride bytes apart (0: packed). bgr true means
// three bytes per pixel (blue, green, red), false four (red, green, blue, alpha).
// Number of faces (0 ... 3); -1 for an unknown handle; 0 on bad input or an internal error.
FACESIGHT_EXPORT int32_t vexaFaceDetect(vexaCNN* handle, const unsigned char* data, int32_t width,
                                        int32_t height, int32_t stride, bool bgr);
FACESIGHT_EXPORT int32_t vexaGetDetectedFaceNumber(vexaCNN* handle);
FACESIGHT_EXPORT vexaFACEBOUNDINGBOX_* vexaGetFaceBoundingbox(vexaCNN* handle);
FACESIGHT_EXPORT float vexaGetFaceConfidence(vexaCNN* handle, int32_t index);
FACESIGHT_EXPORT float vexaGetFaceAngle(vexaCNN* handle, int32_t index);

// box: the address of one record of the array vexaGetFaceBoundingbox returned after the
// latest vexaFaceDetect (the address is compared, never the values).
FACESIGHT_EXPORT int32_t facesightDetect(vexaCNN* handle, const unsigned char* data, int32_t width,
                                         int32_t height, int32_t stride,
                                         const vexaFACEBOUNDINGBOX_* box, bool bgr);
FACESIGHT_EXPORT float* vexaGetFaceLandmark(vexaCNN* handle, const vexaFACEBOUNDINGBOX_* box);
FACESIGHT_EXPORT int32_t vexaGetDetectedFaceLandmarkNumber(vexaCNN* handle,
                                                           const vexaFACEBOUNDINGBOX_* box);
FACESIGHT_EXPORT int32_t vexaGetFaceLandmark3D(vexaCNN* handle, const vexaFACEBOUNDINGBOX_* box,
                                               vexaFACEPOINT3D_* record);

// Four-channel pictures (red, green, blue, alpha), changed in place, alpha 255 on return;
// stride 0 means 4 x width. 1 when done, 0 for an unknown handle or bad input.
FACESIGHT_EXPORT int32_t vexaFaceWarp(vexaCNN* handle, unsigned char* data, int32_t width,
                                      int32_t height, int32_t stride,
                                      const vexaFACEBOUNDINGBOX_* box, float chinLift,
                                      float slimStrength);
FACESIGHT_EXPORT int32_t vexaSmoothSkin(vexaCNN* handle, unsigned char* data, int32_t width,
                                        int32_t height, int32_t stride, float level);

#ifdef __cplusplus
}
#endif

#endif // FACESIGHT_H
