// Picture features in running camera branches of the picture-in-picture graph (OpenGL under
// xvfb-run). Test cameras show still pictures: a synthetic document on a textured desk, a red
// square on a key-green background. Keystone: corners found on the live picture, the
// perspective stage inserted and the sheet shown as an upright rectangle; mixed kinds refused.
// Background removal: the key colour becomes transparent while the square stays, and switching
// it on and off never stops the output. Face effect element: a recording stand-in is inserted,
// driven and taken out again. Bodies and faces found in a branch reach the graph's signals,
// once each (a camera shows part of opencv-doc's photograph of a footballer).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gst/base/gstbasetransform.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "AttachAndWait.h"
#include "EngineFixtures.h"
#include "ImageRegions.h"
#include "CameraTestMain.h"
#include "EngineTestSupport.h"
#include "GraphOutputTap.h"
#include "PipTestSupport.h"
#include "RecordingFaceFilter.h"
#include "StickerFixtures.h"
#include "SyntheticSheet.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstLog.h"
#include "VexaGstPipGraph.h"
#include "VideoCaptureSource.h"

namespace {

// The first element made by `factory` inside `bin` (at any depth), or null.
GstElement* findElement(GstElement* bin, const char* factory)
{
    GstElement* found = nullptr;
    lumi::test::visitElements(bin, [&](GstElement* element) {
        found = lumi::test::madeBy(element, factory) ? element : nullptr;
        return !found;
    });
    return found;
}

QTemporaryDir* g_pictures = nullptr;
std::array<cv::Point2d, 4> g_sheetCorners;
constexpr int kSheetWidth = 960;
constexpr int kSheetHeight = 540;
// The red square of the key picture.
const QRect kSquare(240, 120, 160, 120);
// The chroma-key stage of a camera with OpenGL output.
const char* const kKeyStage = "vexaglchromakey";

class FeatureGraph : public lumi::test::PipGraphView {
public:
    using PipGraphView::PipGraphView;

    int addCamera(const QString& name, QSize size, VIDEO_FORMAT format, bool transformation = false)
    {
        const VexaGstVideoDevice device = lumi::test::cameraNamed(name);
        if (device.name != name) {
            return -1;
        }
        return createVideoCaptureDeviceSync(device.getPath(), size, format, VexaGstFrameRate(30, 1), transformation,
                                            false, VIDEO_DECODER_SOFTWARE, QString(), false);
    }
};

using FeatureTest = lumi::test::PipGraphFixture<FeatureGraph>;
using lumi::test::countElements;
using lumi::test::waitFor;

// The engine log so far (queued lines written first).
QString engineLog()
{
    VexaGstLog::flush();
    QFile file(lumi::test::engineLogPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool bright(QRgb pixel)
{
    return qGray(pixel) > 140;
}

bool dark(QRgb pixel)
{
    return qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) < 40;
}

// Once on a camera without the transformation stage (the keystone element draws the warp), once
// on one with it (the transformation pass draws it, the keystone element passing frames through).
TEST_F(FeatureTest, KeystoneFindsTheSheetAndShowsItAsAnUprightRectangle)
{
    for (const bool withTransformation : {false, true}) {
        SCOPED_TRACE(withTransformation ? "with the transformation stage" : "without the transformation stage");
        auto graph = makeGraph(QSize(kSheetWidth, kSheetHeight));
        ASSERT_TRUE(run(*graph));
        lumi::test::OutputTap tap(graph->videoTee());
        const int id = graph->addCamera(QStringLiteral("Sheet Camera"), QSize(kSheetWidth, kSheetHeight), VIDEO_FORMAT_YUY2,
                                        withTransformation);
        ASSERT_GE(id, 0);
        ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, id));
        auto* camera = dynamic_cast<VideoCaptureSource*>(graph->findVideoSource(id));
        ASSERT_NE(camera, nullptr);
        ASSERT_EQ(camera->getTransformation() != nullptr, withTransformation);
        GstElement* transformation = withTransformation ? camera->getTransformation() : nullptr;
        if (transformation) {
            // The stage inside the transformation bin.
            transformation = findElement(transformation, "vexagltransformation");
            ASSERT_NE(transformation, nullptr);
        }
        const auto warpInPass = [&] {
            GstStructure* warp = nullptr;
            if (transformation) {
                g_object_get(transformation, "keystone", &warp, nullptr);
            }
            if (warp) {
                gst_structure_free(warp);
            }
            return warp != nullptr;
        };

        Medora::VexaGstQuad quad;
        ASSERT_TRUE(graph->detectKeystoneCorrectionPoints(id, quad));
        const QPoint found[4] = {quad.topLeft, quad.topRight, quad.bottomLeft, quad.bottomRight};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_LE(std::hypot(found[i].x() - g_sheetCorners[i].x, found[i].y() - g_sheetCorners[i].y), 3.0);
        }

        // A quadrilateral that crosses itself is refused; nothing changes in the branch.
        const int shaders = countElements(graph->pipeline(), "glshader");
        Medora::VexaGstQuad crossed = quad;
        std::swap(crossed.topRight, crossed.bottomRight);
        const QRect output(240, 135, 480, 270);
        Medora::VexaGstKeystoneCorrectionPerspectiveParam bad(crossed, output);
        EXPECT_FALSE(graph->enableKeystoneCorrection(id, &bad));
        EXPECT_EQ(countElements(graph->pipeline(), "glshader"), shaders);

        Medora::VexaGstKeystoneCorrectionPerspectiveParam perspective(quad, output);
        ASSERT_TRUE(graph->enableKeystoneCorrection(id, &perspective));
        EXPECT_EQ(countElements(graph->pipeline(), "glshader"), shaders + 1);
        // Enabled again: the same element takes the new matrix.
        ASSERT_TRUE(graph->enableKeystoneCorrection(id, &perspective));
        EXPECT_EQ(countElements(graph->pipeline(), "glshader"), shaders + 1);
        // Drawn once: by the transformation pass when the camera has one, else by the element.
        ASSERT_NE(camera->getKeystone(), nullptr);
        EXPECT_EQ(warpInPass(), withTransformation);
        // The element switches on its streaming thread, before its next frame.
        EXPECT_TRUE(waitFor(
            [&] {
                return (gst_base_transform_is_passthrough(GST_BASE_TRANSFORM(camera->getKeystone())) != FALSE)
                       == withTransformation;
            },
            30000));

        // The sheet fills the output rectangle (light), the rest is the black background.
        const int frames = tap.frames();
        QImage image;
        auto upright = [&](const QImage& picture) {
            if (picture.size() != QSize(kSheetWidth, kSheetHeight)) {
                return false;
            }
            for (int k = 1; k < 8; ++k) {
                const int x = output.left() + output.width() * k / 8;
                const int y = output.top() + output.height() * k / 8;
                if (!bright(picture.pixel(x, output.top() + 6)) || !dark(picture.pixel(x, output.top() - 6))
                    || !bright(picture.pixel(x, output.bottom() - 6)) || !dark(picture.pixel(x, output.bottom() + 6))
                    || !bright(picture.pixel(output.left() + 6, y)) || !dark(picture.pixel(output.left() - 6, y))
                    || !bright(picture.pixel(output.right() - 6, y)) || !dark(picture.pixel(output.right() + 6, y))) {
                    return false;
                }
            }
            return true;
        };
        EXPECT_TRUE(waitFor(
            [&] {
                image = tap.lastFrame();
                return tap.frames() > frames + 3 && upright(image);
            },
            30000));

        Medora::KEYSTONE_CORRECTION_TYPE kind = Medora::KEYSTONE_CORRECTION_ROTATION;
        bool enabled = false;
        ASSERT_TRUE(graph->getKeystoneCorrectionStatus(id, enabled, kind));
        EXPECT_TRUE(enabled);
        EXPECT_EQ(kind, Medora::KEYSTONE_CORRECTION_PERSPECTIVE);
        Medora::VexaGstKeystoneCorrectionRotationParam rotation(0.1F, 0.2F);
        EXPECT_FALSE(graph->enableKeystoneCorrection(id, &rotation));
        EXPECT_TRUE(engineLog().contains(QStringLiteral("You have to disable perspective keystone correction first")));

        ASSERT_TRUE(graph->disableKeystoneCorrection(id));
        EXPECT_EQ(countElements(graph->pipeline(), "glshader"), shaders);
        ASSERT_TRUE(graph->getKeystoneCorrectionStatus(id, enabled, kind));
        EXPECT_FALSE(enabled);
        EXPECT_EQ(static_cast<int>(kind), -1);
        EXPECT_FALSE(warpInPass());
        // The whole picture again: the sheet's light inside the output rectangle's corners no longer
        // reaches them, the black background around the sheet comes back there.
        const int after = tap.frames();
        EXPECT_TRUE(waitFor(
            [&] {
                image = tap.lastFrame();
                return tap.frames() > after + 3 && image.size() == QSize(kSheetWidth, kSheetHeight)
                       && !upright(image);
            },
            30000));
        graph->stopGraph();
    }
}

// A camera with the transformation stage has its picture keyed in the transformation pass: the
// chroma-key stage stays in the branch passing frames through. With a face effect element
// between the two (it must see the keyed picture) the stage keys again, and the pass takes the
// key back when the element goes. The mixed picture is keyed throughout. Once with the key
// switched on in the running branch, once with the key set before the camera joins (the stage
// then never draws before the face element comes).
TEST_F(FeatureTest, ChromaKeyRidesTheTransformationPassUnlessAFaceElementSitsBetween)
{
    const auto check = [&](bool keyBeforeJoining) {
        auto graph = makeGraph(QSize(640, 360));
        ASSERT_TRUE(run(*graph));
        lumi::test::OutputTap tap(graph->videoTee());
        const int id = graph->addCamera(QStringLiteral("Key Camera"), QSize(640, 360), VIDEO_FORMAT_BGRA, true);
        ASSERT_GE(id, 0);
        Medora::VexaGstBgRemovalChromaKeyParam key;
        Medora::VexaGstBgRemovalTransparencyEffect transparent;
        ASSERT_TRUE(key.setEffect(&transparent));
        if (keyBeforeJoining) {
            ASSERT_TRUE(graph->enableRemoveBackground(id, &key));
        }
        ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, id));
        auto* camera = dynamic_cast<VideoCaptureSource*>(graph->findVideoSource(id));
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(camera->getTransformation(), nullptr);
        GstElement* transformation = findElement(camera->getTransformation(), "vexagltransformation");
        ASSERT_NE(transformation, nullptr);
        const auto keyInPass = [&] {
            GstStructure* key = nullptr;
            g_object_get(transformation, "chroma-key", &key, nullptr);
            const bool set = key != nullptr;
            if (key) {
                gst_structure_free(key);
            }
            return set;
        };
        const auto keyed = [](const QImage& mixed) {
            if (mixed.size() != QSize(640, 360)) {
                return false;
            }
            for (const QPoint p : {QPoint(10, 10), QPoint(630, 10), QPoint(10, 350), QPoint(630, 350), QPoint(500, 300)}) {
                if (!dark(mixed.pixel(p))) {
                    return false;
                }
            }
            const QRgb inside = mixed.pixel(kSquare.center());
            return qRed(inside) > 200 && qGreen(inside) < 40;
        };
        const int keyStages = countElements(graph->pipeline(), kKeyStage) - (keyBeforeJoining ? 1 : 0);
        if (!keyBeforeJoining) {
            ASSERT_TRUE(graph->enableRemoveBackground(id, &key));
        }
        EXPECT_EQ(countElements(graph->pipeline(), kKeyStage), keyStages + 1);
        VexaGstBeautyFaceParam beauty(60, 30);
        struct Phase {
            const char* name;
            bool faceElement;
            bool inPass;
        };
        const Phase phases[] = {{"key on", false, true}, {"face element between", true, false}, {"face element gone", false, true}};
        for (const Phase& phase : phases) {
            SCOPED_TRACE(phase.name);
            if (phase.faceElement != (camera->getBeautyfaceElement() != nullptr)) {
                ASSERT_TRUE(graph->enableBeautyFace(id, phase.faceElement, phase.faceElement ? &beauty : nullptr));
            }
            EXPECT_EQ(countElements(graph->pipeline(), "glowfilter"), phase.faceElement ? 1 : 0);
            GstElement* removal = camera->getRemoveBgElement();
            ASSERT_NE(removal, nullptr);
            // The stage switches on its streaming thread, before its next frame.
            EXPECT_TRUE(waitFor(
                [&] { return (gst_base_transform_is_passthrough(GST_BASE_TRANSFORM(removal)) != FALSE) == phase.inPass; },
                30000));
            EXPECT_EQ(keyInPass(), phase.inPass);
            {
                // What the stage sends on (past a frame that was on its way at the switch): the
                // camera's picture as it came (key in the pass) or keyed.
                lumi::test::OutputTap stageOut(removal, "src");
                QImage sent;
                EXPECT_TRUE(waitFor(
                    [&] {
                        sent = stageOut.lastFrame();
                        return sent.size() == QSize(640, 360) && qAlpha(sent.pixel(10, 10)) == (phase.inPass ? 255 : 0);
                    },
                    30000));
            }
            const int before = tap.frames();
            QImage mixed;
            EXPECT_TRUE(waitFor(
                [&] {
                    mixed = tap.lastFrame();
                    return tap.frames() > before + 3 && keyed(mixed);
                },
                30000));
        }

        // Off: the stage goes, the pass keys no more, the green is back.
        ASSERT_TRUE(graph->disableRemoveBackground(id));
        EXPECT_EQ(countElements(graph->pipeline(), kKeyStage), keyStages);
        EXPECT_FALSE(keyInPass());
        QImage mixed;
        EXPECT_TRUE(waitFor(
            [&] {
                mixed = tap.lastFrame();
                return mixed.size() == QSize(640, 360) && qGreen(mixed.pixel(10, 10)) > 150;
            },
            30000));
        graph->stopGraph();
    };
    for (const bool keyBeforeJoining : {false, true}) {
        SCOPED_TRACE(keyBeforeJoining ? "key set before the camera joins" : "key switched on in the running branch");
        check(keyBeforeJoining);
    }
}

// The region stage of a camera passes its pictures through undrawn while it would change
// nothing: the camera's format has no alpha and nothing in front makes any (a background
// removal stage may), and the region is the whole picture. A camera in a format with alpha
// keeps it drawing. The mixed picture goes on throughout.
TEST_F(FeatureTest, RegionStageOfACameraDrawsOnlyWhatItChanges)
{
    const auto regionStage = [](VideoCaptureSource* camera) {
        return findElement(camera->getTransformation(), "vexagltransformation");
    };
    const auto opaqueInput = [](GstElement* stage) {
        gboolean opaque = FALSE;
        g_object_get(stage, "opaque-input", &opaque, nullptr);
        return opaque != FALSE;
    };
    const auto passes = [](GstElement* stage) { return gst_base_transform_is_passthrough(GST_BASE_TRANSFORM(stage)) != FALSE; };

    {
        SCOPED_TRACE("a camera in a format with alpha");
        auto graph = makeGraph(QSize(640, 360));
        ASSERT_TRUE(run(*graph));
        const int id = graph->addCamera(QStringLiteral("Key Camera"), QSize(640, 360), VIDEO_FORMAT_BGRA, true);
        ASSERT_GE(id, 0);
        ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, id));
        auto* camera = dynamic_cast<VideoCaptureSource*>(graph->findVideoSource(id));
        ASSERT_NE(camera, nullptr);
        GstElement* stage = regionStage(camera);
        ASSERT_NE(stage, nullptr);
        EXPECT_FALSE(opaqueInput(stage));
        EXPECT_FALSE(passes(stage));
        graph->stopGraph();
    }

    auto graph = makeGraph(QSize(kSheetWidth, kSheetHeight));
    ASSERT_TRUE(run(*graph));
    lumi::test::OutputTap tap(graph->videoTee());
    const int id = graph->addCamera(QStringLiteral("Sheet Camera"), QSize(kSheetWidth, kSheetHeight), VIDEO_FORMAT_YUY2, true);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, id));
    auto* camera = dynamic_cast<VideoCaptureSource*>(graph->findVideoSource(id));
    ASSERT_NE(camera, nullptr);
    GstElement* stage = regionStage(camera);
    ASSERT_NE(stage, nullptr);

    Medora::VexaGstBgRemovalChromaKeyParam key;
    Medora::VexaGstBgRemovalTransparencyEffect transparent;
    ASSERT_TRUE(key.setEffect(&transparent));
    Medora::VexaGstTransformationParam whole, zoomed;
    whole.width = kSheetWidth;
    whole.height = kSheetHeight;
    zoomed.x = kSheetWidth / 4;
    zoomed.y = kSheetHeight / 4;
    zoomed.width = kSheetWidth / 2;
    zoomed.height = kSheetHeight / 2;
    enum Change { None, Zoom, Whole, RemovalOn, RemovalOff };
    // What reaches the stage: the camera's YUY2 picture while the stage draws it anyway (it is
    // converted in that pass, the upload's conversion passing it through; the chroma-key stage in
    // front, idle while the stage keys, hands it on untouched), else RGBA.
    const auto inputFormat = [](GstElement* stage) {
        std::string format;
        if (GstPad* pad = gst_element_get_static_pad(stage, "sink")) {
            if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
                const gchar* name = gst_structure_get_string(gst_caps_get_structure(caps, 0), "format");
                format = name ? name : "";
                gst_caps_unref(caps);
            }
            gst_object_unref(pad);
        }
        return format;
    };
    const struct {
        const char* name;
        Change change;
        bool opaque;
        bool passes;
        const char* format;
    } phases[] = {
        {"at rest", None, true, true, "RGBA"},
        {"zoomed in", Zoom, true, false, "YUY2"},
        {"whole again", Whole, true, true, "RGBA"},
        {"background removal on", RemovalOn, false, false, "YUY2"},
        {"background removal off", RemovalOff, true, true, "RGBA"},
        // A stage coming in front while the stage takes YUY2: the upload gives RGBA again first,
        // and the pictures go on.
        {"zoomed in again", Zoom, true, false, "YUY2"},
        {"background removal on while zoomed", RemovalOn, false, false, "YUY2"},
        {"background removal off while zoomed", RemovalOff, true, false, "YUY2"},
    };
    for (const auto& phase : phases) {
        SCOPED_TRACE(phase.name);
        switch (phase.change) {
        case Zoom: ASSERT_TRUE(camera->setTransformationParam(zoomed)); break;
        case Whole: ASSERT_TRUE(camera->setTransformationParam(whole)); break;
        case RemovalOn: ASSERT_TRUE(graph->enableRemoveBackground(id, &key)); break;
        case RemovalOff: ASSERT_TRUE(graph->disableRemoveBackground(id)); break;
        case None: break;
        }
        EXPECT_EQ(opaqueInput(stage), phase.opaque);
        // A YUY2 picture is drawn until the RGBA one asked for comes, so the pass-through may
        // follow a frame or two later.
        EXPECT_TRUE(waitFor([&] { return passes(stage) == phase.passes && inputFormat(stage) == phase.format; }, 30000))
            << "the stage " << (passes(stage) ? "passes through" : "draws") << " and takes " << inputFormat(stage);
        const int before = tap.frames();
        EXPECT_TRUE(waitFor([&] { return tap.frames() > before + 3; }, 30000));
    }
    graph->stopGraph();
}

TEST_F(FeatureTest, ChromaKeyClearsTheKeyColourAndSwitchesWithoutStoppingTheOutput)
{
    auto graph = makeGraph(QSize(640, 360));
    ASSERT_TRUE(run(*graph));
    lumi::test::OutputTap tap(graph->videoTee());
    const int id = graph->addCamera(QStringLiteral("Key Camera"), QSize(640, 360), VIDEO_FORMAT_BGRA);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, id));
    const int keyStages = countElements(graph->pipeline(), kKeyStage);

    Medora::VexaGstBgRemovalChromaKeyParam key; // the default key colour is (0, 177, 64)
    Medora::VexaGstBgRemovalTransparencyEffect transparent;
    ASSERT_TRUE(key.setEffect(&transparent));
    ASSERT_TRUE(graph->enableRemoveBackground(id, &key));
    EXPECT_EQ(countElements(graph->pipeline(), kKeyStage), keyStages + 1);
    auto* camera = dynamic_cast<VideoCaptureSource*>(graph->findVideoSource(id));
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->getRemoveBgElement(), nullptr);
    {
        lumi::test::OutputTap removal(camera->getRemoveBgElement(), "src");
        QImage keyed;
        EXPECT_TRUE(waitFor(
            [&] {
                keyed = removal.lastFrame();
                return !keyed.isNull();
            },
            30000));
        ASSERT_EQ(keyed.size(), QSize(640, 360));
        // Every corner of the background, and the square's middle.
        for (const QPoint p : {QPoint(10, 10), QPoint(630, 10), QPoint(10, 350), QPoint(630, 350), QPoint(500, 300)}) {
            EXPECT_EQ(qAlpha(keyed.pixel(p)), 0) << p.x() << "," << p.y();
        }
        const QRgb inside = keyed.pixel(kSquare.center());
        EXPECT_EQ(qAlpha(inside), 255);
        EXPECT_GT(qRed(inside), 200);
        EXPECT_LT(qGreen(inside), 40);
    }
    // Mixed over the black background.
    QImage mixed;
    EXPECT_TRUE(waitFor(
        [&] {
            mixed = tap.lastFrame();
            return mixed.size() == QSize(640, 360) && dark(mixed.pixel(10, 10)) && qRed(mixed.pixel(kSquare.center())) > 200;
        },
        30000));

    Medora::BG_REMOVAL_TYPE kind = Medora::BG_REMOVAL_TYPE_RTX;
    bool enabled = false;
    ASSERT_TRUE(graph->getBackgroundRemovalStatus(id, enabled, kind));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(kind, Medora::BG_REMOVAL_TYPE_CHROMA_KEY);

    // Off and on again, three times: frames keep coming after every switch.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(graph->disableRemoveBackground(id));
        EXPECT_EQ(countElements(graph->pipeline(), kKeyStage), keyStages);
        int before = tap.frames();
        EXPECT_TRUE(waitFor([&] { return tap.frames() > before + 3; }, 30000));
        ASSERT_TRUE(graph->enableRemoveBackground(id, &key));
        EXPECT_EQ(countElements(graph->pipeline(), kKeyStage), keyStages + 1);
        before = tap.frames();
        EXPECT_TRUE(waitFor([&] { return tap.frames() > before + 3; }, 30000));
    }
    ASSERT_TRUE(graph->disableRemoveBackground(id));
    ASSERT_TRUE(graph->getBackgroundRemovalStatus(id, enabled, kind));
    EXPECT_FALSE(enabled);
    EXPECT_EQ(static_cast<int>(kind), -1);
    // Green again without the removal.
    EXPECT_TRUE(waitFor(
        [&] {
            mixed = tap.lastFrame();
            return mixed.size() == QSize(640, 360) && qGreen(mixed.pixel(10, 10)) > 150;
        },
        30000));

    // The model-based kind without a usable model (no folder, a folder without it, a file that
    // is no model) is refused: nothing stored, the branch as it was.
    Medora::VexaGstBgRemovalRtxParam model;
    ASSERT_TRUE(model.setEffect(&transparent));
    QTemporaryDir empty;
    QTemporaryDir broken;
    ASSERT_TRUE(lumi::test::writeFile(broken.path() + QStringLiteral("/selfie_segmentation_landscape.tflite"),
                                      QByteArray(4096, 'x')));
    EXPECT_FALSE(graph->isSupportNvidiaRtxBackgroundRemovalFunction(QStringLiteral("/any/model")));
    EXPECT_FALSE(graph->isSupportNvidiaRtxBackgroundRemovalFunction(broken.path()));
    EXPECT_TRUE(graph->isSupportNvidiaRtxBackgroundRemovalFunction(QStringLiteral(LUMI_MODEL_DIR)));
    for (const QString& folder : {QString(), empty.path(), broken.path()}) {
        SCOPED_TRACE(folder.toStdString());
        if (!folder.isEmpty()) {
            ASSERT_TRUE(graph->setRtxBackgroundRemovalModelFolder(id, folder));
        }
        EXPECT_FALSE(graph->enableRemoveBackground(id, &model));
        ASSERT_TRUE(graph->getBackgroundRemovalStatus(id, enabled, kind));
        EXPECT_FALSE(enabled);
        EXPECT_EQ(static_cast<int>(kind), -1);
    }
    EXPECT_TRUE(engineLog().contains(QStringLiteral("cannot be used")));
    EXPECT_EQ(countElements(graph->pipeline(), kKeyStage), keyStages);
    EXPECT_EQ(countElements(graph->pipeline(), "vexabackgroundremove"), 0);
    const int last = tap.frames();
    EXPECT_TRUE(waitFor([&] { return tap.frames() > last + 3; }, 30000));
    graph->stopGraph();
}

TEST_F(FeatureTest, FaceEffectElementComesGoesAndTakesTheStickers)
{
    QTemporaryDir effects;
    const QByteArray sticker = R"({"effect": [
      {"type": "a", "repeat": true, "file": "a.png", "decrypt-key": "k",
       "position": {"origin": "eyes", "left": 1, "top": 2, "width": 3, "height": 4}},
      {"type": "b", "repeat": false, "file": "b.png", "decrypt-key": "k",
       "position": {"origin": "nose", "left": 1, "top": 2, "width": 3, "height": 4}}]})";
    const QString file = effects.path() + QStringLiteral("/sticker.cfg");
    ASSERT_TRUE(lumi::test::writeFile(file, lumi::test::encipher(sticker)));

    auto graph = makeGraph(QSize(640, 360));
    ASSERT_TRUE(run(*graph));
    lumi::test::OutputTap tap(graph->videoTee());
    const int id = graph->addCamera(QStringLiteral("Face Camera"), QSize(640, 360), VIDEO_FORMAT_YUY2);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, id));
    auto* camera = dynamic_cast<VideoCaptureSource*>(graph->findVideoSource(id));
    ASSERT_NE(camera, nullptr);
    GstElement* landmark = camera->getFaceLandmarkElement();
    ASSERT_NE(landmark, nullptr);
    EXPECT_EQ(countElements(graph->pipeline(), "glowfilter"), 0);
    lumi::test::clearRecordedFaceFilterProperties();

    VexaGstBeautyFaceParam beauty(60, 30);
    ASSERT_TRUE(graph->enableBeautyFace(id, true, &beauty));
    EXPECT_EQ(countElements(graph->pipeline(), "glowfilter"), 1);
    EXPECT_EQ(lumi::test::recordedFaceFilterProperties(),
              (QStringList{"enable-beauty-face=1", "soften-skin=60", "skin-alpha=30"}));

    lumi::test::clearRecordedFaceFilterProperties();
    ASSERT_TRUE(graph->enableFaceEffect(id, true));
    const int effect = graph->createFaceEffect(id, file);
    EXPECT_EQ(effect, 2);
    ASSERT_TRUE(graph->addFaceEffect(id, effect));
    ASSERT_TRUE(graph->removeFaceEffect(id, effect));
    EXPECT_EQ(lumi::test::recordedFaceFilterProperties(), (QStringList{"effect-cfg=a#2", "effect-cfg=b#2", "remove-effect=2"}));
    gboolean detecting = FALSE;
    g_object_get(landmark, "enable-face-landmark-detection", &detecting, nullptr);
    EXPECT_TRUE(detecting); // face effects need the landmarks

    // Beauty off while face effects are on: the element stays.
    lumi::test::clearRecordedFaceFilterProperties();
    ASSERT_TRUE(graph->enableBeautyFace(id, false, nullptr));
    EXPECT_EQ(countElements(graph->pipeline(), "glowfilter"), 1);
    EXPECT_EQ(lumi::test::recordedFaceFilterProperties(), QStringList{"enable-beauty-face=0"});

    // Nothing needs it any more: it goes, and the landmarks stop.
    ASSERT_TRUE(graph->enableFaceEffect(id, false));
    EXPECT_EQ(countElements(graph->pipeline(), "glowfilter"), 0);
    g_object_get(landmark, "enable-face-landmark-detection", &detecting, nullptr);
    EXPECT_FALSE(detecting);
    EXPECT_EQ(camera->getBeautyfaceElement(), nullptr);
    const int frames = tap.frames();
    EXPECT_TRUE(waitFor([&] { return tap.frames() > frames + 3; }, 30000));

    // Unknown ids are refused.
    EXPECT_FALSE(graph->enableBeautyFace(id + 100, true, &beauty));
    EXPECT_EQ(graph->createFaceEffect(id + 100, file), -1);
    graph->stopGraph();
}

// A stage switched off while its branch carries no data (held up on a loaded machine) cannot be
// taken out at once: the switch waits, and once data comes again the stage is out of the branch
// and the source knows it (a given-up removal used to leave the stage running in the branch,
// untracked, while the switch-off answered yes; every later switch-on then failed to link).
TEST_F(FeatureTest, AStageSwitchedOffWhileItsBranchIsHeldUpGoesOnceDataComes)
{
    struct Stage {
        const char* name;
        const char* camera;
        VIDEO_FORMAT format;
        const char* factory; // the element counted in the pipeline
        std::function<bool(VexaGstPipGraph&, int, bool)> switchTo;
        std::function<bool(VideoCaptureSource&)> inBranch;
    };
    Medora::VexaGstBgRemovalChromaKeyParam key;
    Medora::VexaGstBgRemovalTransparencyEffect transparent;
    ASSERT_TRUE(key.setEffect(&transparent));
    VexaGstBeautyFaceParam beauty(60, 30);
    const Stage stages[] = {
        {"background removal", "Key Camera", VIDEO_FORMAT_BGRA, kKeyStage,
         [&](VexaGstPipGraph& g, int id, bool on) { return on ? g.enableRemoveBackground(id, &key) : g.disableRemoveBackground(id); },
         [](VideoCaptureSource& c) { return c.getRemoveBgElement() != nullptr; }},
        {"face effect element", "Face Camera", VIDEO_FORMAT_YUY2, "glowfilter",
         [&](VexaGstPipGraph& g, int id, bool on) { return g.enableBeautyFace(id, on, on ? &beauty : nullptr); },
         [](VideoCaptureSource& c) { return c.getBeautyfaceElement() != nullptr; }},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        auto graph = makeGraph(QSize(640, 360));
        ASSERT_TRUE(run(*graph));
        lumi::test::OutputTap tap(graph->videoTee());
        const int id = graph->addCamera(QString::fromLatin1(stage.camera), QSize(640, 360), stage.format);
        ASSERT_GE(id, 0);
        ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, id));
        auto* camera = dynamic_cast<VideoCaptureSource*>(graph->findVideoSource(id));
        ASSERT_NE(camera, nullptr);
        const int without = countElements(graph->pipeline(), stage.factory);
        ASSERT_TRUE(stage.switchTo(*graph, id, true));
        ASSERT_TRUE(stage.inBranch(*camera));
        ASSERT_EQ(countElements(graph->pipeline(), stage.factory), without + 1);

        // Nothing passes behind the upload's queue while the switch-off runs, until it has been at
        // work longer than one try's bound: a try gave up, and it is still trying (the fault
        // answered at the first give-up). The hold counts once the queue's thread is stopped at
        // it: the picture it pushed before has gone past the point of change by then.
        GstElement* queue = nullptr;
        GstIterator* it = gst_bin_iterate_elements(GST_BIN(camera->getUpload()));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            auto* element = GST_ELEMENT(g_value_get_object(&item));
            if (!queue && g_strcmp0(GST_OBJECT_NAME(gst_element_get_factory(element)), "queue") == 0) {
                queue = GST_ELEMENT(gst_object_ref(element));
            }
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
        ASSERT_NE(queue, nullptr);
        GstPad* entry = gst_element_get_static_pad(queue, "src");
        gst_object_unref(queue);
        ASSERT_NE(entry, nullptr);
        std::atomic<bool> holding{false};
        const gulong hold = gst_pad_add_probe(
            entry, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM,
            [](GstPad*, GstPadProbeInfo*, gpointer data) {
                static_cast<std::atomic<bool>*>(data)->store(true);
                return GST_PAD_PROBE_OK;
            },
            &holding, nullptr);
        const bool stopped = waitFor([&] { return holding.load(); }, 30000);
        std::atomic<int> switchedOff{-1};
        QElapsedTimer working;
        working.start();
        std::thread off([&] { switchedOff = stage.switchTo(*graph, id, false) ? 1 : 0; });
        waitFor([&] { return switchedOff.load() != -1 || working.elapsed() > VexaGstBaseGraph::kElementChangeTimeoutMs + 1500; },
                60000);
        const bool held = switchedOff.load() == -1;
        gst_pad_remove_probe(entry, hold);
        gst_object_unref(entry);
        off.join();
        ASSERT_TRUE(stopped) << "the upload's queue never reached the hold";
        ASSERT_TRUE(held) << "the switch-off did not go on trying past one try's bound while its branch was held";
        EXPECT_TRUE(engineLog().contains(QStringLiteral("no data reached the element change")));


        EXPECT_EQ(switchedOff.load(), 1);
        EXPECT_FALSE(stage.inBranch(*camera));
        EXPECT_EQ(countElements(graph->pipeline(), stage.factory), without);
        const int frames = tap.frames();
        EXPECT_TRUE(waitFor([&] { return tap.frames() > frames + 3; }, 30000));
        // And it comes back when switched on again.
        ASSERT_TRUE(stage.switchTo(*graph, id, true));
        EXPECT_TRUE(stage.inBranch(*camera));
        EXPECT_EQ(countElements(graph->pipeline(), stage.factory), without + 1);
        graph->stopGraph();
    }
}

TEST_F(FeatureTest, BodyDetectionOfAGraphCameraIsRelayedOnceAndStopsWhenSwitchedOff)
{
    auto graph = makeGraph(QSize(640, 360));
    ASSERT_TRUE(run(*graph));
    const int id = graph->addCamera(QStringLiteral("Face Camera"), QSize(640, 360), VIDEO_FORMAT_YUY2);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, id));
    auto* camera = dynamic_cast<VideoCaptureSource*>(graph->findVideoSource(id));
    ASSERT_NE(camera, nullptr);
    std::atomic<int> fromCamera{0};
    std::atomic<int> fromGraph{0};
    QObject::connect(camera, &VideoCaptureSource::takeBodyDetection, [&](int, QList<QRect>) { ++fromCamera; });
    QObject::connect(graph.get(), &VexaGstBaseGraph::bodyDetected, [&](int sourceId, QList<QRect>) {
        EXPECT_EQ(sourceId, id);
        ++fromGraph;
    });
    QTemporaryDir folder;
    graph->setResourceFolder(id, folder.path());
    // Switched on twice: each analysed frame still reaches bodyDetected once.
    ASSERT_TRUE(graph->enableBodyDetection(id, true, 200));
    ASSERT_TRUE(graph->enableBodyDetection(id, true, 200));
    bool enabled = false;
    int interval = 0;
    ASSERT_TRUE(graph->getBodyDetectionStatus(id, enabled, interval));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(interval, 200);
    // The frames come from the branch's GL memory (read back as RGBA, packed to RGB).
    EXPECT_TRUE(waitFor(
        [&] {
            QCoreApplication::processEvents();
            return fromGraph.load() >= 3;
        },
        60000));
    ASSERT_TRUE(graph->enableBodyDetection(id, false, 200));
    waitFor(
        [&] {
            QCoreApplication::processEvents();
            return fromGraph.load() == fromCamera.load();
        },
        30000);
    const int reports = fromCamera.load();
    EXPECT_EQ(fromGraph.load(), reports);
    // Switched off, nothing more comes: checked over several intervals of real time during
    // which the graph went on putting out frames (a second, and at least fifteen frames).
    lumi::test::OutputTap tap(graph->videoTee());
    QElapsedTimer quiet;
    quiet.start();
    EXPECT_TRUE(waitFor(
        [&] {
            QCoreApplication::processEvents();
            return quiet.elapsed() >= 1000 && tap.frames() >= 15;
        },
        60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(fromCamera.load(), reports);
    EXPECT_EQ(fromGraph.load(), reports);
    EXPECT_FALSE(graph->enableBodyDetection(id + 100, true, 200));
    graph->stopGraph();
}

TEST_F(FeatureTest, FacesOfTheFootballersPhotographReachFaceDetected)
{
    auto graph = makeGraph(QSize(720, 600));
    ASSERT_TRUE(run(*graph));
    const int id = graph->addCamera(QStringLiteral("Photo Camera"), QSize(720, 600), VIDEO_FORMAT_YUY2);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, id));
    QList<VexaGstFaceLandmark> found;
    QObject::connect(graph.get(), &VexaGstBaseGraph::faceDetected, [&](int sourceId, QList<VexaGstFaceLandmark> faces) {
        EXPECT_EQ(sourceId, id);
        if (!faces.isEmpty()) {
            found = faces;
        }
    });
    ASSERT_TRUE(graph->enableFaceDetection(id, true));
    bool enabled = false;
    ASSERT_TRUE(graph->getFaceDetectionStatus(id, enabled));
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(waitFor(
        [&] {
            QCoreApplication::processEvents();
            return !found.isEmpty();
        },
        60000));
    ASSERT_EQ(found.size(), 1);
    // The camera shows the photograph's part from (150, 30), four times larger: the face
    // (between brows and chin centred near (243, 115) in the photograph) is near (372, 340).
    const QRect box = found.first().face;
    EXPECT_LE((box.center() - QPoint(372, 340)).manhattanLength(), 60) << box.center().x() << "," << box.center().y();
    EXPECT_GT(box.width(), 90);
    EXPECT_LT(box.width(), 260);
    EXPECT_TRUE(graph->enableFaceDetection(id, false));
    graph->stopGraph();
}

// People photographs for the person segmentation, as the cameras show them: scikit-image's
// "astronaut" (its top 512 x 288, at 640 x 360) and the part of opencv-doc's footballer photograph
// from (130, 40), 240 x 150, at 768 x 480. Regions without a person are marked by hand, in
// camera pixels: the flag and the wall in the astronaut's top corners, the crowd in the
// footballer's.
struct PeoplePhoto {
    const char* camera;
    QSize size;
    QList<QRect> background;
};
const PeoplePhoto kPeople[] = {
    {"Astronaut Camera", QSize(640, 360), {QRect(0, 0, 85, 135), QRect(575, 0, 65, 150)}},
    {"Footballer Camera", QSize(768, 480), {QRect(0, 0, 128, 128), QRect(608, 0, 160, 192)}},
};

// Share of a region's pixels that a predicate holds for.
template <typename Pred>
double share(const QImage& image, const QRect& region, Pred pred)
{
    const QRect r = region.intersected(image.rect());
    int hits = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            hits += pred(x, y) ? 1 : 0;
        }
    }
    return r.isEmpty() ? 0.0 : double(hits) / double(r.width() * r.height());
}

using lumi::test::meanDifference;

TEST_F(FeatureTest, PersonSegmentationRemovesTheBackgroundOfPeoplePhotographs)
{
    for (const PeoplePhoto& photo : kPeople) {
        SCOPED_TRACE(photo.camera);
        auto graph = makeGraph(photo.size);
        ASSERT_TRUE(run(*graph));
        lumi::test::OutputTap tap(graph->videoTee());
        const int id = graph->addCamera(QLatin1String(photo.camera), photo.size, VIDEO_FORMAT_YUY2, true);
        ASSERT_GE(id, 0);
        ASSERT_TRUE(lumi::test::attachAndWaitForFrames(*graph, id));

        // The faces the landmark element finds in the same branch.
        QList<QRect> faces;
        QObject::connect(graph.get(), &VexaGstBaseGraph::faceDetected, [&](int, QList<VexaGstFaceLandmark> found) {
            if (faces.isEmpty()) {
                for (const VexaGstFaceLandmark& face : found) {
                    faces << face.face;
                }
            }
        });
        ASSERT_TRUE(graph->enableFaceDetection(id, true));
        ASSERT_TRUE(waitFor(
            [&] {
                QCoreApplication::processEvents();
                return !faces.isEmpty();
            },
            60000));
        EXPECT_TRUE(graph->enableFaceDetection(id, false));
        ASSERT_EQ(faces.size(), 1);

        ASSERT_TRUE(graph->setRtxBackgroundRemovalModelFolder(id, QStringLiteral(LUMI_MODEL_DIR)));
        Medora::VexaGstBgRemovalRtxParam param;
        Medora::VexaGstBgRemovalTransparencyEffect transparent;
        ASSERT_TRUE(param.setEffect(&transparent));
        ASSERT_TRUE(graph->enableRemoveBackground(id, &param));
        bool enabled = false;
        Medora::BG_REMOVAL_TYPE kind = Medora::BG_REMOVAL_TYPE_CHROMA_KEY;
        ASSERT_TRUE(graph->getBackgroundRemovalStatus(id, enabled, kind));
        EXPECT_TRUE(enabled);
        EXPECT_EQ(kind, Medora::BG_REMOVAL_TYPE_RTX);
        GstElement* removal = findElement(graph->pipeline(), "vexabackgroundremove");
        ASSERT_NE(removal, nullptr);
        EXPECT_EQ(countElements(graph->pipeline(), "vexabackgroundremove"), 1);

        lumi::test::OutputTap in(removal, "sink");
        lumi::test::OutputTap out(removal, "src");
        QImage before;
        QImage after;
        auto settled = [&](int buffers) {
            return waitFor(
                [&] {
                    before = in.lastFrame();
                    after = out.lastFrame();
                    return out.frames() > buffers + 5 && !after.isNull() && after.size() == photo.size;
                },
                60000);
        };
        ASSERT_TRUE(settled(0));

        // Transparent: alpha is the mask. The face and the body below it are kept, the regions
        // without a person are not.
        auto person = [&](int x, int y) { return qAlpha(after.pixel(x, y)) >= 128; };
        const QRect face = faces.first();
        const QRect body(face.left(), face.bottom() + face.height() / 5, face.width(), face.height());
        EXPECT_GE(share(after, face, person), 0.9) << face.x() << "," << face.y() << " " << face.width();
        EXPECT_GE(share(after, body, person), 0.9);
        for (const QRect& region : photo.background) {
            EXPECT_LE(share(after, region, person), 0.05) << region.x() << "," << region.y();
        }

        // Blur: the background changes, the face stays within a small error, all opaque.
        Medora::VexaGstBgRemovalBlurEffect blur;
        blur.setLevel(100);
        ASSERT_TRUE(param.setEffect(&blur));
        ASSERT_TRUE(graph->enableRemoveBackground(id, &param));
        ASSERT_TRUE(waitFor(
            [&] {
                return settled(out.frames()) && qAlpha(after.pixel(5, 5)) == 255;
            },
            60000));
        EXPECT_LE(meanDifference(before, after, face.adjusted(face.width() / 6, face.height() / 6, -face.width() / 6,
                                                              -face.height() / 6)),
                  3.0);
        for (const QRect& region : photo.background) {
            EXPECT_GE(meanDifference(before, after, region), 4.0) << region.x() << "," << region.y();
        }
        EXPECT_EQ(share(after, after.rect(), [&](int x, int y) { return qAlpha(after.pixel(x, y)) == 255; }), 1.0);

        // Colour and picture: transparent again, the transformation lays them behind.
        ASSERT_TRUE(param.setEffect(&transparent));
        ASSERT_TRUE(graph->enableRemoveBackground(id, &param));
        const QImage source = before;
        QTemporaryDir folder;
        const QString picture = folder.path() + QStringLiteral("/blue.png");
        QImage blue(photo.size, QImage::Format_RGB32);
        blue.fill(QColor(0, 0, 255));
        ASSERT_TRUE(blue.save(picture));
        struct Backdrop {
            Medora::VexaGstBackground::COLOR choice;
            QColor expected;
        };
        for (const Backdrop& backdrop : {Backdrop{Medora::VexaGstBackground::COLOR_CUSTOM, QColor(255, 0, 0)},
                                         Backdrop{Medora::VexaGstBackground::COLOR_IMAGE, QColor(0, 0, 255)}}) {
            Medora::VexaGstBackground background;
            background.color = backdrop.choice;
            background.customColor = QColor(255, 0, 0);
            background.imagePath = picture;
            ASSERT_TRUE(graph->setVideoSourceBackground(id, background));
            auto near = [&](QRgb p, QColor c) {
                return std::abs(qRed(p) - c.red()) + std::abs(qGreen(p) - c.green()) + std::abs(qBlue(p) - c.blue()) < 60;
            };
            QImage mixed;
            EXPECT_TRUE(waitFor(
                [&] {
                    mixed = tap.lastFrame();
                    if (mixed.size() != photo.size) {
                        return false;
                    }
                    for (const QRect& region : photo.background) {
                        if (share(mixed, region, [&](int x, int y) { return near(mixed.pixel(x, y), backdrop.expected); })
                            < 0.95) {
                            return false;
                        }
                    }
                    return true;
                },
                60000))
                << backdrop.expected.name().toStdString();
            const QRect inner = face.adjusted(face.width() / 6, face.height() / 6, -face.width() / 6, -face.height() / 6);
            EXPECT_LE(meanDifference(source.convertToFormat(QImage::Format_RGB32), mixed.convertToFormat(QImage::Format_RGB32),
                                     inner),
                      12.0);
        }
        ASSERT_TRUE(graph->disableRemoveBackground(id));
        EXPECT_EQ(countElements(graph->pipeline(), "vexabackgroundremove"), 0);
        graph->stopGraph();
    }
}

// The still pictures the test cameras show.
void writePictures(const QString& folder)
{
    lumitest::SheetScene scene;
    scene.frame = cv::Size(kSheetWidth, kSheetHeight);
    scene.rotationDeg = 8.0;
    scene.tilt = 0.15;
    scene.sheetHeight = 0.6;
    scene.noiseSigma = 0.0;
    const lumitest::SheetPhoto photo = lumitest::makeSheetPhoto(scene);
    g_sheetCorners = photo.corners;
    cv::imwrite((folder + QStringLiteral("/sheet.png")).toStdString(), photo.bgr);

    cv::Mat key(360, 640, CV_8UC3, cv::Scalar(64, 177, 0)); // B, G, R
    cv::rectangle(key, cv::Rect(kSquare.x(), kSquare.y(), kSquare.width(), kSquare.height()), cv::Scalar(0, 0, 255),
                  cv::FILLED);
    cv::imwrite((folder + QStringLiteral("/key.png")).toStdString(), key);

    // The part of opencv-doc's photograph of a footballer around his head (x 150 to 330,
    // y 30 to 180); the camera shows it at 720 x 600.
    const cv::Mat footballer = cv::imread("/usr/share/doc/opencv-doc/examples/data/messi5.jpg");
    if (!footballer.empty()) {
        cv::imwrite((folder + QStringLiteral("/face.png")).toStdString(), footballer(cv::Rect(150, 30, 180, 150)));
        cv::imwrite((folder + QStringLiteral("/footballer.png")).toStdString(), footballer(cv::Rect(130, 40, 240, 150)));
    }
    const cv::Mat astronaut = cv::imread(LUMI_PORTRAIT);
    if (!astronaut.empty()) {
        cv::imwrite((folder + QStringLiteral("/astronaut.png")).toStdString(), astronaut(cv::Rect(0, 0, 512, 288)));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir pictures;
    g_pictures = &pictures;
    writePictures(pictures.path());
    qputenv("LUMISCOPE_STICKER_KEY", lumi::test::stickerTestKey());
    qputenv("LUMISCOPE_TEST_CAMERA_PICTURES", QStringLiteral("Sheet Camera=%1/sheet.png;Key Camera=%1/key.png;Photo Camera=%1/face.png;"
                                                             "Astronaut Camera=%1/astronaut.png;"
                                                             "Footballer Camera=%1/footballer.png")
                                                  .arg(pictures.path())
                                                  .toUtf8());
    gst_init(&argc, &argv);
    lumi::test::registerRecordingFaceFilter();
    return lumi::test::runWithTestCameras(
        argc, argv,
        "Sheet Camera:1234:5701:YUY2/960x540@30;Key Camera:1234:5702:BGRA/640x360@30;"
        "Face Camera:1234:5703:YUY2/640x360@30;Photo Camera:1234:5704:YUY2/720x600@30;"
        "Astronaut Camera:1234:5705:YUY2/640x360@30;Footballer Camera:1234:5706:YUY2/768x480@30");
}
