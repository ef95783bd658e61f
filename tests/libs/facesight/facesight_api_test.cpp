// The handle registry, model set-up from enciphered folders, defaults and tables, the
// performance rule, the getters and the refusal of bad input by every exported call.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "FacesightFixtures.h"
#include "facesight.h"
#include "facesight_internal.h"

using namespace fixtures;

namespace {

// Deletes the detector when the test's scope ends, also when an ASSERT returns early.
struct Detector {
    vexaCNN* h = nullptr;
    ~Detector() { vexaDeleteFaceLandmarkDetector(h); }
};

class FacesightApi : public ::testing::Test {
protected:
    // Each test gets its own full folder and the test phrase set anew, so one test's change to
    // either does not reach the next.
    void SetUp() override {
        useTestPassPhrase();
        CascadeNets nets;
        std::vector<float> lab(196, 10.0f);
        writeModelFolder(models.path(), &nets, &lab, defaultTinyPredictor());
    }
    TempDir models;
    TempDir tmp;
};

} // namespace

TEST_F(FacesightApi, CompleteFolderGivesAReadyDetectorAndLeavesNoPlainCopies) {
    Detector d;
    d.h = vexaCreateFaceLandmarkDetector(nullptr, models.path().c_str(), tmp.path().c_str());
    ASSERT_NE(d.h, nullptr);
    EXPECT_TRUE(d.h->modelsReady);
    EXPECT_TRUE(d.h->cascadeReady);
    EXPECT_TRUE(d.h->labReady);
    EXPECT_FALSE(d.h->pcnNet1.empty());
    EXPECT_FALSE(d.h->labNet.empty());
    EXPECT_EQ(d.h->shapePredictor.num_parts(), 68u);
    // The second folder handed to the creation call must be empty once it returns, while the seven
    // model files, param-0 to param-6, must still be there.
    EXPECT_TRUE(tmp.entries().empty());
    EXPECT_EQ(models.entries().size(), 7u);
}

TEST_F(FacesightApi, NewDetectorDefaultsAndTables) {
    Detector d;
    d.h = vexaCreateFaceLandmarkDetector(nullptr, models.path().c_str(), tmp.path().c_str());
    ASSERT_NE(d.h, nullptr);
    float level = 0;
    ASSERT_EQ(vexaGetPerformance(d.h, &level), 1);
    EXPECT_EQ(level, 0.25f);
    EXPECT_EQ(d.h->minFaceSize, 24);
    EXPECT_EQ(d.h->detectInterval, 92);
    EXPECT_EQ(d.h->emptyDetectInterval, 92);
    EXPECT_EQ(d.h->landmarkInterval, 6);
    EXPECT_EQ(d.h->modelInputSize, cv::Size(512, 512));
    EXPECT_EQ(d.h->currentModel, d.h->modelDLIB);
    EXPECT_EQ(d.h->currentTarget, d.h->targetCPU);
    ASSERT_EQ(d.h->faceAngles3D.size(), 3u);
    for (const cv::Vec3f& a : d.h->faceAngles3D)
        EXPECT_EQ(a, cv::Vec3f(180, 180, 180));
    ASSERT_EQ(d.h->faceModel68.size(), 68u);
    struct {
        int i;
        cv::Point3f p;
    } points[] = {{33, {0.0f, 0.0f, 6.76343f}},
                  {8, {0.0f, -6.6957607f, 4.2f}},
                  {30, {0.0f, 1.0505518f, 8.1f}},
                  {36, {5.1189919f, 5.1465845f, 3.987654f}},
                  {45, {-5.1189599f, 5.1465845f, 3.987654f}}};
    for (const auto& c : points) {
        EXPECT_NEAR(d.h->faceModel68[c.i].x, c.p.x, 1e-5) << c.i;
        EXPECT_NEAR(d.h->faceModel68[c.i].y, c.p.y, 1e-5) << c.i;
        EXPECT_NEAR(d.h->faceModel68[c.i].z, c.p.z, 1e-6) << c.i;
    }
    ASSERT_EQ(d.h->headModel27.size(), 27u);
    EXPECT_EQ(d.h->headModelIndices.front(), 17);
    EXPECT_EQ(d.h->headModelIndices.back(), 52);
    EXPECT_EQ(d.h->poseBoxCorners.size(), 8u);
    // A registered detector without results reports 0 faces; an unknown handle gives -1.
    EXPECT_EQ(vexaGetDetectedFaceNumber(d.h), 0);
    EXPECT_EQ(vexaGetFaceBoundingbox(d.h), nullptr);
}

// Stale and foreign pointers are passed here, so a handle must be looked up by its address before
// anything is read through it. b is made while a still exists, so it cannot take over a's address
// and make the deleted handle valid again.
TEST_F(FacesightApi, RegistryCreateAgainDeleteTwiceAndUnknownHandles) {
    vexaCNN* a = vexaCreateFaceLandmarkDetector(nullptr, models.path().c_str(), tmp.path().c_str());
    ASSERT_NE(a, nullptr);
    // A registered handle comes back unchanged, whatever the folders say.
    EXPECT_EQ(vexaCreateFaceLandmarkDetector(a, "/nonexistent", "/nonexistent"), a);
    // An unregistered non-null pointer builds a new detector.
    int notADetector = 0;
    vexaCNN* b = vexaCreateFaceLandmarkDetector(reinterpret_cast<vexaCNN*>(&notADetector), models.path().c_str(),
                                                tmp.path().c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    vexaDeleteFaceLandmarkDetector(a);
    vexaDeleteFaceLandmarkDetector(a); // does nothing
    EXPECT_EQ(vexaSetModelDLIB(b), 1);
    for (vexaCNN* h : {a, static_cast<vexaCNN*>(nullptr), reinterpret_cast<vexaCNN*>(&notADetector)}) {
        // -5 marks the variable, so the check below shows that a refused call leaves it alone.
        float level = -5;
        EXPECT_EQ(vexaSetModelDLIB(h), 0);
        EXPECT_EQ(vexaSetModelLAB(h), 0);
        EXPECT_EQ(vexaSetTargetCPU(h), 0);
        EXPECT_EQ(vexaSetTargetOPENCL(h), 0);
        EXPECT_EQ(vexaSetTargetCUDA(h), 0);
        EXPECT_EQ(vexaSetPerformance(h, 0.5f), 0);
        EXPECT_EQ(vexaGetPerformance(h, &level), 0);
        EXPECT_EQ(level, -5);
        EXPECT_EQ(vexaGetDetectedFaceNumber(h), -1);
        EXPECT_EQ(vexaGetFaceBoundingbox(h), nullptr);
        EXPECT_EQ(vexaGetFaceConfidence(h, 0), -1.0f);
        EXPECT_EQ(vexaGetFaceAngle(h, 0), -1.0f);
        unsigned char px[12] = {};
        // -1 sets an unknown handle apart from a frame refused by a known detector, which gives 0.
        EXPECT_EQ(vexaFaceDetect(h, px, 2, 2, 0, true), -1);
        EXPECT_EQ(vexaSmoothSkin(h, px, 1, 1, 0, 1.0f), 0);
    }
    vexaDeleteFaceLandmarkDetector(b);
}

TEST_F(FacesightApi, PerformanceLevelsGiveTheIntervalTable) {
    Detector d;
    d.h = vexaCreateFaceLandmarkDetector(nullptr, models.path().c_str(), tmp.path().c_str());
    ASSERT_NE(d.h, nullptr);
    // Intervals computed here from the rule: straight lines through (0,0), (0.25,0.907),
    // (0.5,0.956), (0.75,0.975), (1,1); interval = base x (1 - b) x 4, truncated.
    struct {
        float level;
        int detect, landmark;
    } cases[] = {{-1.0f, 1000, 72}, {0.0f, 1000, 72}, {0.1f, 637, 45}, {0.25f, 92, 6}, {0.5f, 44, 3},
                 {0.75f, 24, 1},    {0.9f, 9, 0},     {1.0f, 0, 0},    {1.5f, 0, 0}};
    // For level 0.25, 250 x (1 - 0.907) x 4 is 93 on paper, but the float result lies just under
    // it and truncates to 92; 0.75 and 0.9 likewise give 24 and 9, not 25 and 10. The landmark
    // base is 18: 18 x 0.093 x 4 = 6.7, so 6.
    for (const auto& c : cases) {
        ASSERT_EQ(vexaSetPerformance(d.h, c.level), 1);
        float stored = 0;
        vexaGetPerformance(d.h, &stored);
        // The level is stored as given: -1 and 1.5 come back unchanged, though their intervals are
        // those of 0 and 1.
        EXPECT_EQ(stored, c.level);
        EXPECT_EQ(d.h->detectInterval, c.detect) << c.level;
        EXPECT_EQ(d.h->landmarkInterval, c.landmark) << c.level;
    }
    // This interval does not follow the level: it keeps its starting value after all nine
    // settings.
    EXPECT_EQ(d.h->emptyDetectInterval, 92);
    // 0.1 lies on the first line: 0.907 x 0.1 / 0.25 = 0.3628.
    EXPECT_NEAR(vexaGetLinearPerformanceValue(0.1f), 0.3628f, 1e-6);
}

// Choosing a model also changes the input size, 256 x 256 for LAB and 512 x 512 for DLIB, so
// writing currentModel alone would leave the two out of step.
TEST_F(FacesightApi, ModelAndTargetSelection) {
    Detector d;
    d.h = vexaCreateFaceLandmarkDetector(nullptr, models.path().c_str(), tmp.path().c_str());
    ASSERT_NE(d.h, nullptr);
    ASSERT_EQ(vexaSetModelLAB(d.h), 1);
    EXPECT_EQ(d.h->currentModel, d.h->modelLAB);
    EXPECT_EQ(d.h->modelInputSize, cv::Size(256, 256));
    ASSERT_EQ(vexaSetModelDLIB(d.h), 1);
    EXPECT_EQ(d.h->modelInputSize, cv::Size(512, 512));
    ASSERT_EQ(vexaSetTargetOPENCL(d.h), 1);
    EXPECT_EQ(d.h->currentTarget, d.h->targetOPENCL);
    // The refused CUDA call still has one effect: lastDetectTime moves to a time no earlier than
    // this one, while the target stays OpenCL.
    const auto before = FacesightClock::now();
    EXPECT_EQ(vexaSetTargetCUDA(d.h), 0);
    EXPECT_EQ(d.h->currentTarget, d.h->targetOPENCL);
    EXPECT_GE(d.h->lastDetectTime, before);
    ASSERT_EQ(vexaSetTargetCPU(d.h), 1);
    EXPECT_EQ(d.h->currentTarget, d.h->targetCPU);
}

// Each case spoils a folder that would otherwise load, so the refusal can be put down to that
// change. The spoil functions are stored as plain function pointers, so their lambdas cannot
// capture; what they need must come from dir.
TEST_F(FacesightApi, BrokenModelFoldersAreRefusedAtCreation) {
    struct Case {
        const char* what;
        void (*spoil)(const std::string& dir);
    } cases[] = {
        {"param-4 missing", [](const std::string& dir) { std::remove((dir + "/param-4").c_str()); }},
        {"param-2 missing", [](const std::string& dir) { std::remove((dir + "/param-2").c_str()); }},
        {"param-6 missing", [](const std::string& dir) { std::remove((dir + "/param-6").c_str()); }},
        {"param-0 truncated",
         [](const std::string& dir) {
             std::string s = readFile(dir + "/param-0");
             encipherTo("", dir + "/unused");
             std::FILE* f = std::fopen((dir + "/param-0").c_str(), "wb");
             // Enciphered sizes are multiples of 16, so half of one plus 3 is odd and cannot be
             // whole blocks: 4096 becomes 2051.
             std::fwrite(s.data(), 1, s.size() / 2 + 3, f);
             std::fclose(f);
         }},
        {"param-4 truncated at a block",
         [](const std::string& dir) {
             // Cut before enciphering, so the file deciphers without error and only the loading of
             // the predictor can notice the loss.
             const std::string plain = defaultTinyPredictor();
             encipherTo(plain.substr(0, plain.size() / 2), dir + "/param-4");
         }},
        {"wrong pass phrase",
         [](const std::string& dir) {
             encipherTo(defaultTinyPredictor(), dir + "/param-4", "11111111111111111111111111111111");
         }},
        {"empty file", [](const std::string& dir) { std::fclose(std::fopen((dir + "/param-3").c_str(), "wb")); }},
        {"stage 1 with a two-channel box output",
         [](const std::string& dir) {
             CascadeNets bad;
             // Text and weights are rewritten together, so they agree with each other; what is
             // wrong is the box output of two channels instead of three. The weights of the other
             // stages come out unchanged.
             bad.s1RegChannels = 2;
             CascadeFiles c = cascadeFiles(bad);
             encipherTo(c.weights, dir + "/param-0");
             encipherTo(c.proto1, dir + "/param-1");
         }},
        {"weights of the wrong shape",
         [](const std::string& dir) {
             Weights w;
             // The blob is sound in itself, 2 x 3 x 5 x 5 = 150 values, but the text of stage 2
             // asks for kernels of 24 x 24.
             w["s2_cls"] = {Blob{{2, 3, 5, 5}, std::vector<float>(150, 0.0f)}, Blob{{2}, {0.0f, 1.0f}}};
             CascadeFiles c = cascadeFiles(CascadeNets());
             encipherTo(caffeWeights(w), dir + "/param-0");
         }},
        {"a description that is not one", [](const std::string& dir) { encipherTo("layer {{{", dir + "/param-5"); }},
        {"a predictor of 5 points",
         [](const std::string& dir) {
             // A well-formed predictor, wrong only in its part count: 5 where 68 are needed.
             encipherTo(tinyShapePredictor(std::vector<cv::Point2f>(5, cv::Point2f(0.5f, 0.5f))), dir + "/param-4");
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        CascadeNets nets;
        std::vector<float> lab(196, 1.0f);
        writeModelFolder(dir.path(), &nets, &lab, defaultTinyPredictor());
        c.spoil(dir.path());
        vexaCNN* h = vexaCreateFaceLandmarkDetector(nullptr, dir.path().c_str(), tmp.path().c_str());
        EXPECT_EQ(h, nullptr) << c.what;
        // Frees the detector if a spoiled folder was accepted after all, since the EXPECT above
        // lets the loop go on.
        vexaDeleteFaceLandmarkDetector(h);
    }
    // Refused creations must leave no plain files behind either.
    EXPECT_TRUE(tmp.entries().empty());
    EXPECT_EQ(vexaCreateFaceLandmarkDetector(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(vexaCreateFaceLandmarkDetector(nullptr, "/nonexistent/models", "/nonexistent/tmp"), nullptr);
}

TEST_F(FacesightApi, PassPhraseIsASetting) {
    TempDir other;
    CascadeNets nets;
    writeModelFolder(other.path(), &nets, nullptr, defaultTinyPredictor());
    ::setenv("LUMISCOPE_FACESIGHT_PASSPHRASE", "99999999999999999999999999999999", 1);
    // The files were enciphered with the test phrase, so another one in the environment makes
    // creation fail. The next creation succeeds in the same process, so the setting has to be read
    // at each creation and not kept from the first.
    EXPECT_EQ(vexaCreateFaceLandmarkDetector(nullptr, other.path().c_str(), tmp.path().c_str()), nullptr);
    useTestPassPhrase();
    Detector d;
    d.h = vexaCreateFaceLandmarkDetector(nullptr, other.path().c_str(), tmp.path().c_str());
    EXPECT_NE(d.h, nullptr);
}

TEST_F(FacesightApi, FoldersWithoutOptionalNetworks) {
    // Without the cascade the HOG detector finds faces; without the 98-point network the LAB
    // model is refused.
    TempDir dir;
    writeModelFolder(dir.path(), nullptr, nullptr, defaultTinyPredictor());
    Detector d;
    // A network that is absent as a whole is accepted, unlike one with only param-2 or param-6
    // missing, which BrokenModelFoldersAreRefusedAtCreation expects to be refused.
    d.h = vexaCreateFaceLandmarkDetector(nullptr, dir.path().c_str(), tmp.path().c_str());
    ASSERT_NE(d.h, nullptr);
    EXPECT_FALSE(d.h->cascadeReady);
    EXPECT_FALSE(d.h->labReady);
    EXPECT_EQ(vexaSetModelLAB(d.h), 0);
    EXPECT_EQ(d.h->currentModel, d.h->modelDLIB);
}

TEST_F(FacesightApi, DecipheringToAFileIsAllOrNothing) {
    useTestPassPhrase();
    const std::string plain = "plain model bytes";
    encipherTo(plain, tmp.path() + "/good");
    EXPECT_TRUE(vexaDecryptParams(tmp.path() + "/good", tmp.path() + "/out"));
    EXPECT_EQ(readFile(tmp.path() + "/out"), plain);
    // The format carries no checksum, so the padding of the last block is the trace a wrong phrase
    // leaves. Both phrases are fixed, so the outcome is the same on each run.
    encipherTo(plain, tmp.path() + "/bad", "22222222222222222222222222222222");
    EXPECT_FALSE(vexaDecryptParams(tmp.path() + "/bad", tmp.path() + "/out2"));
    // After a failure the target must not exist, not even empty.
    EXPECT_FALSE(std::ifstream(tmp.path() + "/out2").good());
    EXPECT_FALSE(vexaDecryptParams(tmp.path() + "/missing", tmp.path() + "/out3"));
    EXPECT_FALSE(vexaDecryptParams(tmp.path() + "/good", "/nonexistent/dir/out"));
}

TEST_F(FacesightApi, BadFramesAndBoxPointersAreRefused) {
    Detector d;
    d.h = vexaCreateFaceLandmarkDetector(nullptr, models.path().c_str(), tmp.path().c_str());
    ASSERT_NE(d.h, nullptr);
    std::vector<unsigned char> px(64 * 64 * 4, 128);
    struct {
        const unsigned char* data;
        int w, h, stride;
    } frames[] = {{nullptr, 64, 64, 0}, {px.data(), 0, 64, 0}, {px.data(), 64, 0, 0},
                  {px.data(), -3, 64, 0}, {px.data(), 64, 64, 100}, {px.data(), 64, -1, 0}};
    // Stride 0 is valid, as the calls after this loop show, so these frames fail for other
    // reasons: a null pointer, a size of zero or less, or a stride of 100 that is too short for 64
    // pixels.
    for (const auto& f : frames) {
        EXPECT_EQ(vexaFaceDetect(d.h, f.data, f.w, f.h, f.stride, false), 0);
        EXPECT_EQ(vexaSmoothSkin(d.h, const_cast<unsigned char*>(f.data), f.w, f.h, f.stride, 1.0f), 0);
    }
    // Tiny and odd sizes are not errors. vexaFaceDetect gives 0 here as it does for a refused
    // frame, so the 1 from vexaSmoothSkin is what tells the two apart.
    EXPECT_EQ(vexaFaceDetect(d.h, px.data(), 1, 1, 0, true), 0);
    EXPECT_EQ(vexaFaceDetect(d.h, px.data(), 63, 17, 0, false), 0);
    EXPECT_EQ(vexaSmoothSkin(d.h, px.data(), 1, 1, 0, 1.0f), 1);
    EXPECT_EQ(vexaSmoothSkin(d.h, px.data(), 63, 17, 0, 1.0f), 1);

    // Inject a result of two faces; only the addresses of its records name faces.
    d.h->faces = {FaceBox(5, 5, 20, 20, 0, 1, 0.9f), FaceBox(30, 30, 20, 20, 0, 1, 0.8f)};
    vexaSetFaceByPreviousResult(d.h);
    vexaFACEBOUNDINGBOX_* boxes = vexaGetFaceBoundingbox(d.h);
    ASSERT_NE(boxes, nullptr);
    EXPECT_EQ(vexaGetFaceConfidence(d.h, 1), 0.8f);
    // Two faces have indices 0 and 1; outside them the getters give -1, as for an unknown handle.
    EXPECT_EQ(vexaGetFaceConfidence(d.h, 2), -1.0f);
    EXPECT_EQ(vexaGetFaceAngle(d.h, -1), -1.0f);
    // Same content at another address: refusing it shows that records are matched by address, not
    // by value. middle points 4 bytes into the first record, and boxes + 2 just past the last one.
    vexaFACEBOUNDINGBOX_ copy = boxes[0];
    const vexaFACEBOUNDINGBOX_* middle =
        reinterpret_cast<const vexaFACEBOUNDINGBOX_*>(reinterpret_cast<const char*>(boxes) + 4);
    vexaFACEPOINT3D_ record;
    // A pattern that a write would disturb; the four bytes of cornerCount must still read
    // 0x5a5a5a5a at the end.
    std::memset(&record, 0x5a, sizeof record);
    const vexaFACEBOUNDINGBOX_* wrong[] = {&copy, middle, boxes + 2, nullptr};
    for (const vexaFACEBOUNDINGBOX_* box : wrong) {
        EXPECT_EQ(vexaGetFaceLandmark(d.h, box), nullptr);
        EXPECT_EQ(vexaGetDetectedFaceLandmarkNumber(d.h, box), 0);
        EXPECT_EQ(facesightDetect(d.h, px.data(), 64, 64, 0, box, false), 0);
        EXPECT_EQ(vexaGetFaceLandmark3D(d.h, box, &record), 0);
        EXPECT_EQ(vexaFaceWarp(d.h, px.data(), 64, 64, 0, box, 0.5f, 0.5f), 0);
    }
    // Here the box is a valid record, so the refusal has to come from the frame.
    EXPECT_EQ(facesightDetect(d.h, nullptr, 64, 64, 0, boxes, false), 0);
    EXPECT_EQ(facesightDetect(d.h, px.data(), 64, 64, 10, boxes, true), 0);
    EXPECT_EQ(vexaFaceWarp(d.h, nullptr, 64, 64, 0, boxes, 0.5f, 0.5f), 0);
    // No pose yet for the face: the record stays untouched.
    EXPECT_EQ(vexaGetFaceLandmark3D(d.h, boxes, &record), 0);
    EXPECT_EQ(record.cornerCount, 0x5a5a5a5a);
}
