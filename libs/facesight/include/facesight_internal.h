// libfacesight internals: the detector object behind a handle and the stage functions of
// detection, landmarks, head pose, warp and skin smoothing. Exported so that tests and tools
// can drive each stage on its own; applications use facesight.h only.
#ifndef FACESIGHT_INTERNAL_H
#define FACESIGHT_INTERNAL_H

#include <chrono>
#include <string>
#include <vector>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/video/background_segm.hpp>

#include "facesight.h"

using FacesightClock = std::chrono::steady_clock;

// One face candidate of the cascade and one face of a result.
struct FACESIGHT_EXPORT FaceBox {
    // Which image the pixels refer to depends on the stage: vexaRunCascade gives pixels of the
    // processing image, vexaDetectByHOG pixels of the frame. Boxes from the two must not be
    // compared without scaling.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    float angle = 0.0f;
    float scale = 0.0f;
    float score = 0.0f;
    FaceBox() = default;
    // The last three arguments are all floats, so swapping angle, scale and score still compiles.
    FaceBox(int x_, int y_, int w_, int h_, float a_, float s_, float sc_)
        : x(x_), y(y_), width(w_), height(h_), angle(a_), scale(s_), score(sc_) {}
};

// The state of one detector, which applications see only as an opaque handle. The stage functions
// below take it as an argument and work on its public members directly, so results and history
// pass from stage to stage through this object. It has no lock of its own, hence the rule that a
// handle is used from one thread at a time.
class FACESIGHT_EXPORT vexaCNN {
public:
    vexaCNN(const char* modelFolder, const char* tmpFolder);
    ~vexaCNN();
    // A copy would share the raw result arrays below, and box addresses handed to callers would
    // belong to two detectors.
    vexaCNN(const vexaCNN&) = delete;
    vexaCNN& operator=(const vexaCNN&) = delete;

    void clearFaces();
    void allocFaces(int n);
    // Takes two corner points, unlike FaceBox and the public box record, which hold one corner and
    // a size.
    void setFace(int i, int x1, int y1, int x2, int y2);
    void vexaResetTimestamp();
    void vexaSetInitialParameters();

    int32_t faceCount = 0;
    // The public interface promises 0 ... 3 faces, so raising this changes what callers must be
    // ready for.
    int32_t maxFaces = 3;
    std::vector<int32_t> landmarkCounts;
    int32_t detectWidth = 240;
    int32_t minFaceSize = 0;
    cv::Size modelInputSize;
    cv::Size dlibInputSize;
    cv::Size labInputSize;
    cv::Size facePatchSize;
    std::vector<FaceBox> faces;
    std::vector<FaceBox> previousFaces;
    std::vector<std::vector<cv::Point2f>> faceLandmarks;
    int32_t modelFileCount = 0;
    int32_t targetCPU = 0, targetOPENCL = 0, targetCUDA = 0;
    int32_t modelDLIB = 0, modelLAB = 0;
    int32_t currentTarget = 0;
    int32_t currentModel = 0;
    // A higher performance level means more frequent detection work, and so shorter intervals.
    int32_t baseDetectInterval = 0;
    int32_t baseLandmarkInterval = 0;
    int32_t detectInterval = 0;
    int32_t emptyDetectInterval = 0;
    int32_t landmarkInterval = 0;
    float performanceLevel = 0.0f;
    // The clock is steady, so setting the system time cannot stretch or reverse an interval. A
    // default time point is the clock's epoch, not the present.
    FacesightClock::time_point lastDetectTime;
    std::vector<FacesightClock::time_point> landmarkTimes;
    // A background subtractor learns from each image it is given, so crops of different faces need
    // separate models; one shared model would mix their histories.
    std::vector<cv::Ptr<cv::BackgroundSubtractorMOG2>> faceMotionModels;
    // Patch, scale and origin belong together by index: vexaLucasKanade needs all three to place a
    // patch pixel in the frame, so replace them together. Assigning a cv::Mat shares its pixels,
    // so a patch that must survive changes to its source needs a clone.
    std::vector<cv::Mat> previousFacePatches;
    std::vector<float> previousPatchScales;
    std::vector<cv::Point2f> previousPatchOrigins;
    cv::Ptr<cv::BackgroundSubtractorMOG2> sceneMotionModel;
    float sceneMotion = 0.0f;
    int32_t minFaceSizeHold = 0;
    FacesightClock::time_point minFaceSizeTime;
    dlib::frontal_face_detector hogDetector;
    std::vector<cv::Rect> previousHogWindows;
    dlib::shape_predictor shapePredictor;
    dlib::full_object_detection shapeResult;
    // One network for each of PCN_1, PCN_2 and PCN_3. A default Net is empty and OpenCV throws
    // when it is run, so cascadeReady has to be checked first.
    cv::dnn::Net pcnNet1, pcnNet2, pcnNet3;
    cv::dnn::Net labNet;
    // Callers name a face by the address of its record here. A record is 16 bytes, so the address
    // 32 bytes past the start names face 2, while a copy with equal values names none and gives
    // index -1.
    vexaFACEBOUNDINGBOX_* boxes = nullptr;
    // Within a face's block of 136 floats the x coordinates come first: point 30 has its x at 30
    // and its y at 68 + 30 = 98.
    float* landmarks = nullptr;
    float* confidences = nullptr;
    float* angles = nullptr;
    bool modelsReady = false;
    std::vector<cv::Point3f> headModel27;
    std::vector<cv::Point3f> poseBoxCorners;
    // The public record promises that model point i belongs to landmark i, so the order of these
    // points must not change.
    std::vector<cv::Point3f> faceModel68;
    std::vector<int> headModelIndices;
    std::vector<cv::Point2f> faceTemplate68;
    std::vector<std::vector<cv::Mat>> poseMatrices;
    std::vector<cv::Vec3f> faceAngles3D;

    // Which optional network groups the model folder held. Without the cascade networks
    // (param-0 ... param-3 all absent) full detections use the HOG detector; without the
    // 98-point network (param-5 and param-6 both absent) the LAB model cannot be selected.
    bool cascadeReady = false;
    // While this is false, vexaSetModelLAB gives 0.
    bool labReady = false;
};

// Registry and handles.
FACESIGHT_EXPORT bool vexaIsRegistered(const vexaCNN* handle);
// Face index of a box pointer of the current result, -1 when it names none.
FACESIGHT_EXPORT int vexaFaceIndexOfBox(const vexaCNN* detector, const vexaFACEBOUNDINGBOX_* box);
// Combines the two lookups above, the handle in the registry and the box in the current result,
// and hands back detector and index through the last two arguments. Use those only when it returns
// true.
FACESIGHT_EXPORT bool vexaCheckFaceAvailable(vexaCNN* handle, const vexaFACEBOUNDINGBOX_* box,
                                             vexaCNN** detector, int* index);

// Model set-up.
FACESIGHT_EXPORT void vexaInitializeCVDNN();
// Pass phrase setting of the model files: LUMISCOPE_FACESIGHT_PASSPHRASE, else the build's.
FACESIGHT_EXPORT std::string vexaModelPassPhrase();
// Deciphers one model file into memory; false (and a log line) when the file is missing,
// unreadable, too large, or does not decipher with the pass phrase.
FACESIGHT_EXPORT bool vexaDecryptToMemory(const std::string& src, const std::string& passPhrase,
                                          std::vector<char>& out);
// Deciphers src into a new file dst (mode 0600); on any failure dst is removed.
FACESIGHT_EXPORT bool vexaDecryptParams(const std::string& src, const std::string& dst);

// A layer type added to OpenCV's network module. OpenCV asks getMemoryShapes for the output sizes,
// allocates the blobs and then calls forward, so both must agree on the same shape.
class FACESIGHT_EXPORT vexaResampoLayer : public cv::dnn::Layer {
public:
    explicit vexaResampoLayer(const cv::dnn::LayerParams& params);
    // Has the signature OpenCV's layer factory expects of a constructor function. The type must be
    // registered before a network containing it can run.
    static cv::Ptr<cv::dnn::Layer> create(cv::dnn::LayerParams& params);
    // The return value is not a success flag: true tells OpenCV that the output may share the
    // input's memory.
    bool getMemoryShapes(const std::vector<std::vector<int>>& inputs, const int requiredOutputs,
                         std::vector<std::vector<int>>& outputs,
                         std::vector<std::vector<int>>& internals) const override;
    // The output blobs are already allocated, so results are written into them; assigning a new
    // Mat to a local header would leave the blob untouched.
    void forward(cv::InputArrayOfArrays inputs, cv::OutputArrayOfArrays outputs,
                 cv::OutputArrayOfArrays internals) override;
    int outWidth = 0;
    int outHeight = 0;
};

// Cascade (coordinates as the stage functions document).
FACESIGHT_EXPORT bool xyValid(int x, int y, const cv::Mat& img);
FACESIGHT_EXPORT cv::Mat preprocessImg(const cv::Mat& img);
FACESIGHT_EXPORT cv::Mat preprocessImg(const cv::Mat& img, int dim);
FACESIGHT_EXPORT cv::Mat resizeImg(const cv::Mat& img, float scale);
FACESIGHT_EXPORT cv::Mat padImg(const cv::Mat& img);
// Has the form of a std::sort predicate, which must be false in both directions for equal scores.
FACESIGHT_EXPORT bool compareFaceByScore(const FaceBox& a, const FaceBox& b);
// Shared area divided by joint area: two 10 x 10 boxes shifted sideways by 5 share 50 of 150,
// about 0.33.
FACESIGHT_EXPORT float IoU(const FaceBox& a, const FaceBox& b);
// The input list is a non-const reference, so do not count on its order or content afterwards;
// continue with the returned list.
FACESIGHT_EXPORT std::vector<FaceBox> NMS(std::vector<FaceBox>& boxes, bool local, float threshold);
// Needs both images, because positions in the padded image are offset from the unpadded one by the
// border.
FACESIGHT_EXPORT std::vector<FaceBox> TransformBoxes(const cv::Mat& img, const cv::Mat& imgPad,
                                                     const std::vector<FaceBox>& boxes);
// First stage: it takes no candidates but makes them from the image, and its list feeds PCN_2 and
// then PCN_3.
FACESIGHT_EXPORT std::vector<FaceBox> PCN_1(const cv::Mat& img, const cv::Mat& imgPad,
                                            cv::dnn::Net& net, float thres, int minFaceSize);
// The candidates are passed by value, so the caller's list from the first stage stays as it was.
FACESIGHT_EXPORT std::vector<FaceBox> PCN_2(const cv::Mat& img, const cv::Mat& img180,
                                            cv::dnn::Net& net, float thres, int dim,
                                            std::vector<FaceBox> faces);
// The quarter-turned images join the upright and half-turned ones, so a candidate can be cut from
// an image already rotated instead of turning each crop.
FACESIGHT_EXPORT std::vector<FaceBox> PCN_3(const cv::Mat& img, const cv::Mat& img180,
                                            const cv::Mat& img90, const cv::Mat& imgNeg90,
                                            cv::dnn::Net& net, float thres, int dim,
                                            std::vector<FaceBox> faces);
// The whole cascade on a processing image (faces in its pixels, highest score first).
FACESIGHT_EXPORT std::vector<FaceBox> vexaRunCascade(vexaCNN* detector, const cv::Mat& img);
FACESIGHT_EXPORT float vexaIoU(const FaceBox& a, const FaceBox& b);
FACESIGHT_EXPORT float vexaRectIoU(const cv::Rect& a, const cv::Rect& b);
// OpenCV throws when a view's rectangle leaves the image, so an enlarged rectangle must be fitted
// to size before it is used for a crop.
FACESIGHT_EXPORT cv::Rect vexaGetRectInSize(const cv::Rect& rect, const cv::Size& size, float factor);
FACESIGHT_EXPORT float vexaSmoothAngle(float a, float b);
// Source range first, target range second: 0.25 in 0 ... 1 corresponds to 12.5 in 10 ... 20.
FACESIGHT_EXPORT float vexaShiftValue(float v, float fromLow, float fromHigh, float toLow, float toHigh);
FACESIGHT_EXPORT float vexaGetLinearPerformanceValue(float level);

// Detection pipeline.
FACESIGHT_EXPORT float vexaPerfromMVD(vexaCNN* detector, const cv::Mat& frame);
// Takes no frame, so it can draw only on what the detector has stored from earlier calls.
FACESIGHT_EXPORT int32_t vexaSetFaceByPreviousResult(vexaCNN* detector);
// Changes the list in place. The scale s and the size of the processing image tie cascade boxes to
// the frame.
FACESIGHT_EXPORT bool vexaPostProcessFaceDetection(vexaCNN* detector, std::vector<FaceBox>& faces,
                                                   float s, const cv::Size& procSize);
// Only the previous list can be changed, so any reordering falls on it and the current faces keep
// their indices.
FACESIGHT_EXPORT int32_t vexaMatchFaceBox(const std::vector<FaceBox>& current,
                                          std::vector<FaceBox>& previous, float maxDistance);
// The stabilising functions take the current value first and the previous one second. Both have
// the same type, so swapping them compiles but reverses their roles.
FACESIGHT_EXPORT cv::Rect vexaStabilizeRect(const cv::Rect& current, const cv::Rect& previous,
                                            int mode = 0);
FACESIGHT_EXPORT float vexaStabilizeAngle(float current, float previous);
FACESIGHT_EXPORT FaceBox vexaStabilizeFaceBox(const FaceBox& current, const FaceBox& previous);
FACESIGHT_EXPORT void vexaSwapFaceBox(FaceBox& a, FaceBox& b);
FACESIGHT_EXPORT void vexaSetDynamicalMinFaceSize(vexaCNN* detector, const std::vector<FaceBox>& faces,
                                                  int limit, float s);
FACESIGHT_EXPORT int32_t vexaGetTimePeriod(FacesightClock::time_point since);
FACESIGHT_EXPORT std::vector<cv::Rect> vexaGetWindowByHOG(vexaCNN* detector, const cv::Mat& image);
// The detector is not const because dlib loads the image into a scanner inside it; one detector
// must not scan two images at the same time.
FACESIGHT_EXPORT std::vector<cv::Rect> vexaScanHOGWindows(dlib::frontal_face_detector& hog,
                                                         const cv::Mat& image, double adjust);
FACESIGHT_EXPORT cv::Rect vexaSmoothRect(const cv::Rect& a, const cv::Rect& b, int flag);
FACESIGHT_EXPORT std::vector<cv::Point2f> vexaToPoints(const std::vector<float>& values);
FACESIGHT_EXPORT std::vector<cv::Point2f> vexaFloatToIntegerPoints(const std::vector<float>& values);
// Faces found by the HOG detector on a frame, used for full detections when the cascade
// networks are absent (frame pixels, angle 0).
FACESIGHT_EXPORT std::vector<FaceBox> vexaDetectByHOG(vexaCNN* detector, const cv::Mat& frame);

// Landmarks and tracking.
FACESIGHT_EXPORT std::vector<cv::Point2f> vexaLandmarkDetectionProcess(vexaCNN* detector,
                                                                       const vexaFACEBOUNDINGBOX_& box,
                                                                       int i, const cv::Mat& frame);
FACESIGHT_EXPORT bool facesightTrack(vexaCNN* detector, const cv::Mat& frame, int i);
// Like its counterpart for faces it gets no image, so face i needs stored landmarks for this to be
// of use.
FACESIGHT_EXPORT int32_t vexaSetFaceLandmarkByPreviousResult(vexaCNN* detector, int i);
FACESIGHT_EXPORT void vexaCheckPreviousFaceLandmark(vexaCNN* detector, int i);
// The rectangle is passed by reference and may come back different. Map points back with the
// returned one, not with the original box.
FACESIGHT_EXPORT void vexaGetFaceImage(vexaCNN* detector, const cv::Mat& frame, cv::Rect& rect,
                                       cv::Mat& face, float angle);
// Also hands out the patch and its scale, which vexaLucasKanade needs as the previous image when
// the next frame comes.
FACESIGHT_EXPORT void vexaGetFaceImage(vexaCNN* detector, const cv::Mat& frame, cv::Rect& rect,
                                       cv::Mat& face, cv::Mat& patch, float& scale, float angle);
// Changes the face image in place and reports scales, centre and origin through the last
// arguments. vexaMapBackToFrame needs all of them, with the same angle, to undo the step.
FACESIGHT_EXPORT void vexaPreProcessFaceImageForLandmakrDetecion(cv::Mat& face, float angle,
                                                                 const cv::Rect& rect,
                                                                 const cv::Size& size, float& sx,
                                                                 float& sy, cv::Point2f& centre,
                                                                 cv::Point2f& origin);
// Looks at the image of face i, where vexaPerfromMVD looks at the whole frame.
FACESIGHT_EXPORT float vexaPerfromDILBMVD(vexaCNN* detector, const cv::Mat& image, int i);
// The width puts movement in proportion: 2 pixels are 5 % of a face 40 pixels wide but 0.5 % of
// one 400 wide. Points pair with previous by index, and only points is changed.
FACESIGHT_EXPORT void vexaStabilizeFaceLandmark(vexaCNN* detector, float width,
                                                std::vector<cv::Point2f>& points,
                                                const std::vector<cv::Point2f>& previous);
// Both origins are needed because the crop moves with the face: at scale 1, a point on the same
// patch pixel has moved 4 frame pixels if the origin went from x = 100 to 104.
FACESIGHT_EXPORT std::vector<cv::Point2f> vexaLucasKanade(const std::vector<cv::Point2f>& points,
                                                          const cv::Mat& previousPatch,
                                                          const cv::Mat& currentPatch,
                                                          cv::Point2f previousOrigin,
                                                          cv::Point2f currentOrigin,
                                                          float previousScale, float currentScale,
                                                          int mode);
FACESIGHT_EXPORT cv::Point2f vexaRotatePointByAngle(cv::Point2f p, cv::Point2f centre, double degrees);
// Differs from the function above in the unit: 90 degrees there is about 1.5708 radians here. Both
// take a double, so a mix-up compiles.
FACESIGHT_EXPORT cv::Point2f vexaRotatePointByTheta(cv::Point2f p, cv::Point2f centre, double theta);
// Back-mapping of points of the upright model image to the frame.
FACESIGHT_EXPORT std::vector<cv::Point2f> vexaMapBackToFrame(const std::vector<cv::Point2f>& q,
                                                             float angle, float sx, float sy,
                                                             cv::Point2f centre, cv::Point2f origin);

// 98-point network.
FACESIGHT_EXPORT std::vector<cv::Point2f> facesightDetectByLABopencv(vexaCNN* detector, cv::Mat image);
// Changes the image and leaves the transformation in M, which must be kept for vexaInvAffinePose.
FACESIGHT_EXPORT void vexaPreProcessFaceLAB(cv::Mat& M, cv::Mat& image);
// Works in place, so a second call would normalise values that are already normalised.
FACESIGHT_EXPORT void vexaNormalizeImage(cv::Mat& image);
// Undoes M, taking points from the network's input image back to the image before alignment.
FACESIGHT_EXPORT std::vector<cv::Point2f> vexaInvAffinePose(const cv::Mat& M,
                                                            const std::vector<cv::Point2f>& points);
// The landmark blocks and the 3D model count on 68 points (136 floats), so the network's 98 have
// to be reduced before they are stored.
FACESIGHT_EXPORT std::vector<cv::Point2f> vexaConvert98ptTo68pt(const std::vector<cv::Point2f>& points);

// Head pose.
FACESIGHT_EXPORT void vexaEstimateAngle3DByFaceLandmark(vexaCNN* detector, int i,
                                                        std::vector<cv::Point2f> points,
                                                        cv::Size frameSize);
// The arguments form two pairs, a with b and c with d; the first of each pair can be changed, the
// second is only read.
FACESIGHT_EXPORT void vexaSetByPreviousMat(cv::Mat& a, const cv::Mat& b, cv::Mat& c, const cv::Mat& d);
FACESIGHT_EXPORT void vexaAverageMat(cv::Mat& a, const cv::Mat& b, cv::Mat& c, const cv::Mat& d);
// The record's arrays are fixed at 8 corners, 68 points, 10 extra points and one origin, so longer
// vectors do not fit. Its size is 4 + 64 + 544 + 8 + 80 + 816 + 12 = 1528 bytes. The compiler does
// not check the length of angles, as an array parameter is a pointer.
FACESIGHT_EXPORT int32_t vexaSetFaceLandmark3D(vexaFACEPOINT3D_* record,
                                               const std::vector<cv::Point2f>& corners,
                                               const float angles[3],
                                               const std::vector<cv::Point3f>& points3D,
                                               const std::vector<cv::Point2f>& points2D,
                                               const std::vector<cv::Point2f>& extra,
                                               const std::vector<cv::Point2f>& origin);

// Face warp.
FACESIGHT_EXPORT void vexaSetPt(vexaCNN* detector, int j, std::vector<cv::Point>& E,
                                std::vector<cv::Point>& T, std::vector<cv::Point>& F,
                                std::vector<cv::Point>& O, float chinLift, float slimStrength);
// The last two lists come as O, F here but as F, O in vexaSetPt. All four have the same type, so
// copying the argument order from there compiles and swaps them.
FACESIGHT_EXPORT void vexaSetWeb(std::vector<std::vector<cv::Point>>& src,
                                 std::vector<std::vector<cv::Point>>& dst, std::vector<cv::Point> E,
                                 std::vector<cv::Point> T, std::vector<cv::Point> O,
                                 std::vector<cv::Point> F);
FACESIGHT_EXPORT void vexaSetTri(std::vector<cv::Point>& tri, cv::Point a, cv::Point b, cv::Point c);
// The two meshes grow together: triangle n of src is warped onto triangle n of dst, so adding to
// one alone would shift the pairs that follow.
FACESIGHT_EXPORT void vexaAdd2Tri(std::vector<std::vector<cv::Point>>& src,
                                  std::vector<std::vector<cv::Point>>& dst,
                                  const std::vector<cv::Point>& s, const std::vector<cv::Point>& d);
// Adds one point to each of three lists in a single call, which keeps their indices in step.
FACESIGHT_EXPORT void vexaAddPoint(std::vector<cv::Point>& a, std::vector<cv::Point>& b,
                                   std::vector<cv::Point>& c, cv::Point pa, cv::Point pb, cv::Point pc);
// The result has whole coordinates, so a crossing at x = 10.5 cannot be returned exactly.
FACESIGHT_EXPORT cv::Point vexaIntersection(cv::Point p1, cv::Point p2, cv::Point p3, cv::Point p4);

// Skin smoothing.
FACESIGHT_EXPORT void vexaFilter(cv::UMat& guide, cv::UMat input, int radius, double eps, int subsampling);

#endif // FACESIGHT_INTERNAL_H
