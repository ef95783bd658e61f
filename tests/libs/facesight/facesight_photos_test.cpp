// Faces, and only faces, in Debian's photographs: a model folder without cascade networks, so
// that full detections use the HOG detector on the frame enlarged for the minimum face size.
// Pictures without people give no face; in photographs of people only the real faces are
// reported (not the astronaut's mission patch or name badge); every real face at least the
// minimum face size is found where it is.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "FacesightFixtures.h"
#include "facesight.h"
#include "facesight_internal.h"

using namespace fixtures;

namespace {

const std::string kOpencvData = "/usr/share/doc/opencv-doc/examples/data/";
const std::string kSkimageData = "/usr/lib/python3/dist-packages/skimage/data/";

class FacesightPhotos : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        useTestPassPhrase();
        models = new TempDir;
        tmp = new TempDir;
        // Detection does not use the predictor: the tiny one keeps creation cheap.
        writeModelFolder(models->path(), nullptr, nullptr, defaultTinyPredictor());
        detector = vexaCreateFaceLandmarkDetector(nullptr, models->path().c_str(), tmp->path().c_str());
        ASSERT_NE(detector, nullptr);
        ASSERT_FALSE(detector->cascadeReady);
    }
    static void TearDownTestSuite() {
        vexaDeleteFaceLandmarkDetector(detector);
        delete models;
        delete tmp;
    }

    // One full detection as on a fresh detector: the last picture's faces and minimum face
    // size forgotten, a dark frame shown, then the picture, so that the scene moves and the
    // detection is due. (One detector serves every picture: making one costs more than a
    // detection.)
    static std::vector<cv::Rect> detect(const cv::Mat& picture) {
        vexaCNN* d = detector;
        d->faces.clear();
        d->previousFaces.clear();
        d->minFaceSize = d->detectWidth / 10;
        d->minFaceSizeTime = FacesightClock::now();
        const cv::Mat frame = picture.isContinuous() ? picture : picture.clone();
        const cv::Mat dark(frame.size(), CV_8UC3, cv::Scalar(0, 0, 0));
        d->lastDetectTime = FacesightClock::now(); // the dark frame is only shown, not searched
        EXPECT_EQ(vexaFaceDetect(d, dark.data, dark.cols, dark.rows, 0, true), 0);
        d->lastDetectTime -= std::chrono::seconds(1);
        const int count = vexaFaceDetect(d, frame.data, frame.cols, frame.rows, 0, true);
        std::vector<cv::Rect> faces;
        const vexaFACEBOUNDINGBOX_* boxes = vexaGetFaceBoundingbox(d);
        for (int i = 0; i < count; ++i)
            faces.emplace_back(static_cast<int>(boxes[i].x), static_cast<int>(boxes[i].y),
                               static_cast<int>(boxes[i].width), static_cast<int>(boxes[i].height));
        return faces;
    }
    static cv::Mat load(const std::string& path) {
        cv::Mat m = cv::imread(path, cv::IMREAD_COLOR);
        EXPECT_FALSE(m.empty()) << path << " missing";
        return m;
    }

    static TempDir* models;
    static TempDir* tmp;
    static vexaCNN* detector;
};
vexaCNN* FacesightPhotos::detector = nullptr;
TempDir* FacesightPhotos::models = nullptr;
TempDir* FacesightPhotos::tmp = nullptr;

// A reported face is the real one when its centre lies within the real face's box and its
// size is within a factor 1.5 of it.
bool isFace(const cv::Rect& found, const cv::Rect& real) {
    const cv::Point centre(found.x + found.width / 2, found.y + found.height / 2);
    return real.contains(centre) && found.width * 2 > real.width * 4 / 3 && found.width * 2 < real.width * 3;
}

} // namespace

TEST_F(FacesightPhotos, PicturesWithoutPeopleGiveNoFace) {
    // Every opencv-doc picture without people: drawings, a robot, a mandrill, a computer
    // monkey head, text, a sudoku, rooms, fruit, streets, logos and test shapes.
    const char* pictures[] = {
        "Blender_Suzanne1.jpg", "Blender_Suzanne2.jpg", "HappyFish.jpg", "LinuxLogo.jpg", "WindowsLogo.jpg",
        "aero1.jpg", "aero3.jpg", "aloeGT.png", "aloeL.jpg", "aloeR.jpg", "apple.jpg", "baboon.jpg",
        "blox.jpg", "board.jpg", "box.png", "box_in_scene.png", "building.jpg", "butterfly.jpg", "cards.png",
        "chessboard.png", "chicky_512.png", "detect_blob.png", "ela_modified.jpg", "ela_original.jpg",
        "ellipses.jpg", "fruits.jpg", "graf1.png", "graf3.png", "home.jpg", "imageTextN.png",
        "imageTextR.png", "left.jpg", "leuvenA.jpg", "leuvenB.jpg", "licenseplate_motion.jpg", "ml.png",
        "notes.png", "opencv-logo.png", "orange.jpg", "pca_test1.jpg", "pic1.png", "pic2.png", "pic3.png",
        "pic4.png", "pic5.png", "pic6.png", "rubberwhale1.png", "smarties.png", "squirrel_cls.jpg",
        "starry_night.jpg", "stuff.jpg", "sudoku.png", "text_defocus.jpg", "text_motion.jpg",
    };
    for (const char* name : pictures) {
        const cv::Mat picture = load(kOpencvData + name);
        if (picture.empty())
            continue;
        EXPECT_TRUE(detect(picture).empty()) << name;
    }
}

TEST_F(FacesightPhotos, PeoplePhotosGiveTheirFacesAndNothingElse) {
    struct Case {
        std::string path;
        cv::Rect crop;            // the part of the photo given as the frame (empty: all of it)
        std::vector<cv::Rect> faces; // the real faces in the frame, each at least the minimum size
        std::vector<cv::Rect> small; // real faces below the minimum size: may be found, or not
    };
    // Face boxes read off the photographs by eye (eyebrows to chin, ear to ear roughly).
    const cv::Rect astronaut(180, 80, 92, 100);
    const Case cases[] = {
        // The mission patch (around 300, 360) and the name badge (around 170, 380) are no faces.
        {kSkimageData + "astronaut.png", {}, {astronaut}, {}},
        // Whole, the photographs' faces are smaller than the minimum face size (a tenth of the
        // frame's width); framed closer, they are not.
        {kOpencvData + "messi5.jpg", {}, {}, {cv::Rect(224, 92, 40, 40)}},
        {kOpencvData + "messi5.jpg", cv::Rect(100, 20, 320, 200), {cv::Rect(124, 72, 40, 40)}, {}},
        {kOpencvData + "basketball1.png", {}, {}, {cv::Rect(72, 92, 40, 40)}},
        {kOpencvData + "basketball1.png", cv::Rect(0, 0, 320, 240), {cv::Rect(72, 92, 40, 40)}, {}},
        {kOpencvData + "basketball2.png", cv::Rect(0, 0, 320, 240), {cv::Rect(72, 92, 40, 40)}, {}},
    };
    for (const Case& c : cases) {
        const cv::Mat photo = load(c.path);
        if (photo.empty())
            continue;
        const cv::Mat frame = c.crop.empty() ? photo : photo(c.crop).clone();
        const std::string where = c.path + (c.crop.empty() ? "" : " framed");
        const std::vector<cv::Rect> found = detect(frame);
        for (const cv::Rect& real : c.faces) {
            int hits = 0;
            for (const cv::Rect& f : found)
                hits += isFace(f, real);
            EXPECT_EQ(hits, 1) << where << ": face at " << real;
        }
        for (const cv::Rect& f : found) {
            bool real = false;
            for (const cv::Rect& r : c.faces)
                real = real || isFace(f, r);
            for (const cv::Rect& r : c.small)
                real = real || r.contains(cv::Point(f.x + f.width / 2, f.y + f.height / 2));
            EXPECT_TRUE(real) << where << ": no face at " << f;
        }
    }
}
