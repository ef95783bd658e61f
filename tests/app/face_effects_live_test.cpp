// Face effects in the program as it runs (under xvfb-run), with no download server configured:
// an ordinary webcam plays a portrait photograph (scikit-image's astronaut, enlarged so that the
// face is about 200 pixels wide), the side bar's Effects panel installs the stickers that ship
// in the bundle with its "Download Now" button, the switch turns face effects on and a click on
// the Mask tile picks that sticker. The virtual camera's picture then shows the mask's purple
// on the face: inside the face's box, known from the photograph (not found by the program),
// and not elsewhere.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "AppTestSupport.h"
#include "LiveProgramSupport.h"
#include "MaskPictureSupport.h"
#include "FaceEffectItemRadioButton.h"
#include "LumiscopeV4.h"
#include "SceneManager.h"
#include "TrayIconController.h"
#include "WidgetFace2dItem.h"
#include "WidgetFunctionBtn.h"
#include "widgetFace2D.h"

namespace {

using lumi::test::aroundFace;
using lumi::test::clickSwitch;
using lumi::test::maskPurple;
using lumi::test::openSidePanel;
using lumi::test::waitUntil;

// The astronaut's face in the 512 x 512 photograph, and the part of it (around the face) that
// the camera's 1280 x 720 picture shows at 720 x 720 from x = 280.
const QRect kFaceInPhoto(180, 80, 92, 100);
const QRect kPart(100, 0, 320, 320);
const QRect kPartInPicture(280, 0, 720, 720);

// The face's box in a picture of `size` (the camera's picture scaled to it).
QRectF faceIn(const QSize& size)
{
    const double scale = double(kPartInPicture.width()) / kPart.width();
    const double sx = size.width() / 1280.0;
    const double sy = size.height() / 720.0;
    return QRectF((kPartInPicture.x() + (kFaceInPhoto.x() - kPart.x()) * scale) * sx,
                  (kPartInPicture.y() + (kFaceInPhoto.y() - kPart.y()) * scale) * sy, kFaceInPhoto.width() * scale * sx,
                  kFaceInPhoto.height() * scale * sy);
}

class FaceEffects : public ::testing::Test {
protected:
    static void SetUpTestSuite() { window = TrayIconController::singleton()->mainWindow(); }

    static void waitForTheLivePicture() { lumi::test::waitForTheLivePicture(window); }
    // Opens the Effects panel with the side bar's button, as a user does.
    static widgetFace2D* openPanel()
    {
        return openSidePanel<widgetFace2D>(window, WidgetFunctionBtn::FUNC_BTN_FACE_2D, "face effects");
    }
    static QImage frameWhere(const std::function<bool(const QImage&)>& done)
    {
        return lumi::test::frameWhere(frames->path(), done);
    }

    static LumiscopeV4* window;

public:
    static QTemporaryDir* frames;
};

LumiscopeV4* FaceEffects::window = nullptr;
QTemporaryDir* FaceEffects::frames = nullptr;

TEST_F(FaceEffects, TheMaskPickedInThePanelLandsOnTheFaceInTheVirtualCamerasPicture)
{
    waitForTheLivePicture();
    // The photograph as the camera shows it, without any sticker.
    const QImage before = frameWhere([](const QImage& frame) {
        const QRgb middle = frame.pixel(frame.width() / 2, frame.height() / 2);
        return qGray(middle) > 60; // the first frames are blank
    });
    ASSERT_FALSE(before.isNull());
    EXPECT_EQ(maskPurple(before, QRectF(), false), 0);

    widgetFace2D* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    auto* pages = panel->findChild<QTabWidget*>("face2dEffectTabWidget");
    ASSERT_NE(pages, nullptr);
    // Nothing installed yet: the download page, offering the download (the landmark model is there).
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("beforeDownloadPage"));
    auto* download = panel->findChild<QPushButton*>("btnStartDownload");
    ASSERT_TRUE(download && download->isVisible());
    // The download dialog runs modally over the bundled catalogue and closes when it is done.
    QTest::mouseClick(download, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pages->currentWidget()->objectName() == QStringLiteral("faceEffectPage"); }, 60000));
    const QList<WidgetFace2dItem*> tiles = panel->findChildren<WidgetFace2dItem*>();
    ASSERT_EQ(tiles.size(), 4);
    WidgetFace2dItem* mask = nullptr;
    for (WidgetFace2dItem* tile : tiles) {
        if (tile->getFilePath().endsWith(QStringLiteral("/OFFICIAL/mask/mask.cfg"))) {
            mask = tile;
        }
    }
    ASSERT_NE(mask, nullptr);

    auto* enable = panel->findChild<QCheckBox*>("enableSwitch");
    ASSERT_NE(enable, nullptr);
    clickSwitch(enable);
    ASSERT_TRUE(enable->isChecked());
    auto* maskButton = mask->findChild<FaceEffectItemRadioButton*>();
    ASSERT_NE(maskButton, nullptr);
    QTest::mouseClick(maskButton, Qt::LeftButton);
    EXPECT_TRUE(maskButton->isChecked());
    SCENE_CHILD_INFO child;
    ASSERT_TRUE(SceneManager::singleton()->getCurrentChildInfo(child));
    EXPECT_TRUE(child.bIsFace2dOn);
    EXPECT_EQ(child.strLastFace2dFilePath, mask->getFilePath());

    const QImage after = frameWhere([](const QImage& frame) { return maskPurple(frame, aroundFace(faceIn(frame.size())), true) >= 2000; });
    ASSERT_FALSE(after.isNull());
    const QString shots = QStringLiteral(LUMI_SCREENSHOT_DIR);
    QDir().mkpath(shots);
    after.save(shots + "/lumiscope_vcam_face_mask_picked.png");
    const QRectF face = faceIn(after.size());
    const int onFace = maskPurple(after, aroundFace(face), true);
    EXPECT_GE(onFace, 2000) << "face box " << face.x() << "," << face.y() << " " << face.width() << "x" << face.height();
    EXPECT_LE(maskPurple(after, aroundFace(face), false), onFace / 50);
    // The mask covers the eyes: most of its purple lies in the upper half of the face.
    EXPECT_GT(maskPurple(after, QRectF(face.x(), face.y(), face.width(), face.height() / 2), true), onFace / 2);

    // Switched off, the mask goes.
    clickSwitch(enable);
    ASSERT_FALSE(enable->isChecked());
    const QImage off = frameWhere([](const QImage& frame) { return maskPurple(frame, QRectF(), false) == 0; });
    EXPECT_EQ(maskPurple(off, QRectF(), false), 0);
}

} // namespace

// The program's own start-up in this process, with the tests in its event loop.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir frames;
    FaceEffects::frames = &frames;
    const QImage portrait(QStringLiteral(LUMI_PORTRAIT));
    QImage picture(1280, 720, QImage::Format_RGB32);
    picture.fill(QColor(40, 40, 40));
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(kPartInPicture, portrait.copy(kPart));
    }
    const QString photo = frames.path() + QStringLiteral("/portrait.png");
    if (portrait.isNull() || !picture.save(photo)) {
        fprintf(stderr, "cannot prepare the photograph %s\n", LUMI_PORTRAIT);
        return 1;
    }
    qputenv("LUMISCOPE_TEST_CAMERAS", ("Face Camera:046d:085e:YUY2/1280x720@30:picture=" + photo).toLocal8Bit());
    return lumi::test::runTheProgramWithTheTests(argc, argv, true);
}
