// Milliseconds per 1280x720 frame for libfacesight against dlib on the same frames in the
// same run (a pan and zoom across opencv-doc's messi5.jpg):
//   detect+landmarks  vexaFaceDetect with a full detection, then facesightDetect with a full
//                     landmark detection for every face (the build's model path: HOG
//                     detector, HOG window and Debian's 68-point predictor);
//   tracked           vexaFaceDetect republishing, facesightDetect tracking the points;
//   dlib peer         dlib's HOG frontal face detector on the frame, then the 68-point
//                     predictor on every face it found.
// Warm-up rounds are left out; the sides alternate frame by frame.
//
//   bench_facesight [--frames N]
//
// Targets: detect+landmarks at most 1.0x the dlib peer; tracked at most 0.3x detect+landmarks.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video.hpp>

#include "FacesightFixtures.h"
#include "facesight.h"
#include "facesight_internal.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

double percentile(std::vector<double> v, double share) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(share * static_cast<double>(v.size() - 1))];
}

void report(const char* name, const std::vector<double>& v) {
    std::printf("%-18s median %8.2f ms   p10 %8.2f   p90 %8.2f   (%zu frames)\n", name, percentile(v, 0.5),
                percentile(v, 0.1), percentile(v, 0.9), v.size());
}

} // namespace

int main(int argc, char** argv) {
    int frames = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames"))
            frames = std::max(4, std::atoi(argv[i + 1]));
    }
    const cv::Mat picture = cv::imread("/usr/share/doc/opencv-doc/examples/data/messi5.jpg");
    if (picture.empty() || fixtures::debianPredictorBytes().empty()) {
        std::fprintf(stderr, "bench_facesight: needs opencv-doc and libdlib-data\n");
        return 1;
    }
    const cv::Size size(1280, 720);
    std::vector<cv::Mat> sequence;
    for (int k = 0; k < frames + 2; ++k) {
        const double w = 300.0 * (1.0 - 0.004 * k), h = w * 9 / 16, x = 100.0 + k, y = 30.0 + 0.5 * k;
        const cv::Mat affine = (cv::Mat_<double>(2, 3) << size.width / w, 0, -x * size.width / w, 0,
                                size.height / h, -y * size.height / h);
        cv::Mat f;
        cv::warpAffine(picture, f, affine, size, cv::INTER_LINEAR, cv::BORDER_REFLECT_101);
        sequence.push_back(f);
    }

    fixtures::useTestPassPhrase();
    fixtures::TempDir models, tmp;
    fixtures::writeModelFolder(models.path(), nullptr, nullptr, fixtures::debianPredictorBytes());
    vexaCNN* d = vexaCreateFaceLandmarkDetector(nullptr, models.path().c_str(), tmp.path().c_str());
    if (!d) {
        std::fprintf(stderr, "bench_facesight: no detector\n");
        return 1;
    }
    dlib::frontal_face_detector hog = dlib::get_frontal_face_detector();
    dlib::shape_predictor predictor;
    dlib::deserialize(fixtures::debianShapePredictorPath()) >> predictor;

    auto detectFrame = [&](const cv::Mat& f) {
        // Due for everything: a fresh motion model sees the whole frame as new, and the
        // intervals have passed.
        d->sceneMotionModel = cv::createBackgroundSubtractorMOG2(500, 16.0, true);
        d->lastDetectTime -= std::chrono::seconds(10);
        const int n = vexaFaceDetect(d, f.data, f.cols, f.rows, 0, true);
        vexaFACEBOUNDINGBOX_* boxes = vexaGetFaceBoundingbox(d);
        for (int i = 0; i < n; ++i) {
            d->faceMotionModels[i] = cv::createBackgroundSubtractorMOG2(500, 16.0, true);
            d->landmarkTimes[i] -= std::chrono::seconds(10);
            facesightDetect(d, f.data, f.cols, f.rows, 0, boxes + i, true);
        }
        return n;
    };
    auto trackFrame = [&](const cv::Mat& f) {
        d->detectInterval = d->emptyDetectInterval = d->landmarkInterval = 1000000;
        const int n = vexaFaceDetect(d, f.data, f.cols, f.rows, 0, true);
        d->sceneMotion = 1.0f;
        vexaFACEBOUNDINGBOX_* boxes = vexaGetFaceBoundingbox(d);
        for (int i = 0; i < n; ++i)
            facesightDetect(d, f.data, f.cols, f.rows, 0, boxes + i, true);
        vexaSetPerformance(d, 0.25f);
        d->emptyDetectInterval = 92;
        return n;
    };
    auto peerFrame = [&](const cv::Mat& f) {
        dlib::cv_image<dlib::bgr_pixel> view(cvIplImage(f));
        std::vector<dlib::rectangle> found = hog(view);
        for (const auto& r : found)
            predictor(view, r);
        return static_cast<int>(found.size());
    };

    // Warm-up, and two frames with points so that tracking has something to follow.
    detectFrame(sequence[0]);
    detectFrame(sequence[1]);
    peerFrame(sequence[0]);

    std::vector<double> detectMs, trackMs, peerMs;
    int detectFaces = 0, peerFaces = 0;
    for (int k = 0; k < frames; ++k) {
        const cv::Mat& f = sequence[k + 2];
        const auto timeDetect = [&] {
            const auto t = Clock::now();
            detectFaces += detectFrame(f);
            detectMs.push_back(ms(t));
        };
        const auto timePeer = [&] {
            const auto t = Clock::now();
            peerFaces += peerFrame(f);
            peerMs.push_back(ms(t));
        };
        // Alternate which side goes first.
        if (k % 2 == 0) {
            timeDetect();
            timePeer();
        } else {
            timePeer();
            timeDetect();
        }
        auto t = Clock::now();
        trackFrame(f);
        trackMs.push_back(ms(t));
    }
    std::printf("bench_facesight: 1280x720, %d frames; faces found: library %d, dlib %d\n", frames, detectFaces,
                peerFaces);
    report("detect+landmarks", detectMs);
    report("tracked", trackMs);
    report("dlib peer", peerMs);
    const double ratio = percentile(detectMs, 0.5) / percentile(peerMs, 0.5);
    const double trackRatio = percentile(trackMs, 0.5) / percentile(detectMs, 0.5);
    std::printf("detect+landmarks / dlib peer: %.2fx (target <= 1.0x)\n", ratio);
    std::printf("tracked / detect+landmarks:   %.2fx (target <= 0.3x)\n", trackRatio);
    vexaDeleteFaceLandmarkDetector(d);
    return 0;
}
