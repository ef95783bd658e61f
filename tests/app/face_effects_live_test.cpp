// Face effects in the program as it runs (under xvfb-run), with no download server configured:
// an ordinary webcam plays a portrait photograph (scikit-image's astronaut, enlarged so that the
// face is about 200 pixels wide), the side bar's Effects panel installs the stickers that ship
// in the bundle with its "Download Now" button, the switch turns face effects on and a click on
// the Mask tile picks that sticker. The virtual camera's picture then shows the mask's purple
// on the face: inside the face's box, known from the photograph (not found by the program),
// and not elsewhere.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "AppIdentity.h"
#include "AppMain.h"
#include "AppTestSupport.h"
#include "FaceEffectItemRadioButton.h"
#include "LumiscopeV4.h"
#include "SceneManager.h"
#include "ServiceSettings.h"
#include "TrayIconController.h"
#include "WidgetFace2dItem.h"
#include "WidgetFunctionBtn.h"
#include "widgetFace2D.h"

namespace {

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

// Pixels of the mask's purple (160, 32, 240), every second row and column, inside or outside a box.
int purple(const QImage& image, const QRectF& box, bool inside)
{
    int count = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            if (box.contains(x, y) != inside) {
                continue;
            }
            const QRgb c = image.pixel(x, y);
            count += qBlue(c) > 170 && qRed(c) > 100 && qRed(c) < 220 && qGreen(c) < 90 ? 1 : 0;
        }
    }
    return count;
}

QRectF around(const QRectF& face)
{
    return face.adjusted(-face.width() * 0.15, -face.height() * 0.15, face.width() * 0.15, face.height() * 0.15);
}

class FaceEffects : public ::testing::Test {
protected:
    static void SetUpTestSuite() { window = TrayIconController::singleton()->mainWindow(); }

    // The program runs its graph on the camera and the camera's child is selected.
    static void waitForTheLivePicture()
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_TRUE(waitUntil([] { return window->mainUiState() == MAIN_UI_STATE_NORMAL; }, 30000));
        ASSERT_TRUE(waitUntil([] { return SceneManager::singleton()->m_bIsGraphRun.load(); }, 60000));
        auto* tabs = window->findChild<QTabWidget*>("tabWidget");
        ASSERT_NE(tabs, nullptr);
        ASSERT_TRUE(waitUntil([&] { return tabs->count() >= 1; }, 120000));
        SCENE_CHILD_INFO child;
        ASSERT_TRUE(waitUntil([&] { return SceneManager::singleton()->getCurrentChildInfo(child); }, 60000));
    }

    // Opens the Effects panel with the side bar's button, as a user does.
    static widgetFace2D* openPanel()
    {
        for (WidgetFunctionBtn* button : window->findChildren<WidgetFunctionBtn*>()) {
            if (button->type() == WidgetFunctionBtn::FUNC_BTN_FACE_2D) {
                EXPECT_TRUE(waitUntil([&] { return button->isVisible() && button->isEnabled(); }, 30000));
                QTest::mouseClick(button->findChild<QPushButton*>("functionBtn"), Qt::LeftButton);
                auto* panel = qobject_cast<widgetFace2D*>(button->panel());
                EXPECT_TRUE(panel && waitUntil([&] { return panel->isVisible(); }, 10000));
                return panel;
            }
        }
        ADD_FAILURE() << "no face effects button in the side bar";
        return nullptr;
    }

    // A click on a check box's switch (the box has no text: its indicator is all it shows).
    static void click(QCheckBox* box)
    {
        QStyleOptionButton option;
        option.initFrom(box);
        QTest::mouseClick(box, Qt::LeftButton, {},
                          box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box).center());
    }

    // One frame of the virtual camera, read by its client as another program does.
    static QImage virtualCameraFrame()
    {
        static int count = 0;
        const QString file = frames->path() + QStringLiteral("/frame%1.raw").arg(++count);
        QProcess client;
        client.start(QStringLiteral(LUMI_VCAM_CLIENT), {"--seconds", "60", "--frames", "3", "--save", file});
        // The program's own event loop runs meanwhile: it serves the client.
        if (!waitUntil([&] { return client.state() == QProcess::NotRunning; }, 90000)) {
            client.kill();
            client.waitForFinished();
            return QImage();
        }
        const QString out = QString::fromUtf8(client.readAllStandardOutput());
        const QRegularExpressionMatch device = QRegularExpression("device .* (\\d+)x(\\d+) \\d+/\\d+").match(out);
        QFile raw(file);
        if (client.exitCode() != 0 || !device.hasMatch() || !raw.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << out.toStdString() << client.readAllStandardError().toStdString();
            return QImage();
        }
        const int w = device.captured(1).toInt();
        const int h = device.captured(2).toInt();
        const QByteArray data = raw.readAll();
        if (data.size() != qint64(w) * h * 4) {
            ADD_FAILURE() << "a frame of " << data.size() << " bytes for " << w << "x" << h;
            return QImage();
        }
        return QImage(reinterpret_cast<const uchar*>(data.constData()), w, h, w * 4, QImage::Format_ARGB32).copy();
    }

    // Frames until one satisfies `done` (or 240 s have passed); the last frame read.
    static QImage frameWhere(const std::function<bool(const QImage&)>& done)
    {
        QImage frame;
        QElapsedTimer timer;
        timer.start();
        do {
            frame = virtualCameraFrame();
        } while (timer.elapsed() < 240000 && (frame.isNull() || !done(frame)));
        return frame;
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
    EXPECT_EQ(purple(before, QRectF(), false), 0);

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
    click(enable);
    ASSERT_TRUE(enable->isChecked());
    auto* maskButton = mask->findChild<FaceEffectItemRadioButton*>();
    ASSERT_NE(maskButton, nullptr);
    QTest::mouseClick(maskButton, Qt::LeftButton);
    EXPECT_TRUE(maskButton->isChecked());
    SCENE_CHILD_INFO child;
    ASSERT_TRUE(SceneManager::singleton()->getCurrentChildInfo(child));
    EXPECT_TRUE(child.bIsFace2dOn);
    EXPECT_EQ(child.strLastFace2dFilePath, mask->getFilePath());

    const QImage after = frameWhere([](const QImage& frame) { return purple(frame, around(faceIn(frame.size())), true) >= 2000; });
    ASSERT_FALSE(after.isNull());
    const QString shots = QStringLiteral(LUMI_SCREENSHOT_DIR);
    QDir().mkpath(shots);
    after.save(shots + "/lumiscope_vcam_face_mask_picked.png");
    const QRectF face = faceIn(after.size());
    const int onFace = purple(after, around(face), true);
    EXPECT_GE(onFace, 2000) << "face box " << face.x() << "," << face.y() << " " << face.width() << "x" << face.height();
    EXPECT_LE(purple(after, around(face), false), onFace / 50);
    // The mask covers the eyes: most of its purple lies in the upper half of the face.
    EXPECT_GT(purple(after, QRectF(face.x(), face.y(), face.width(), face.height() / 2), true), onFace / 2);

    // Switched off, the mask goes.
    click(enable);
    ASSERT_FALSE(enable->isChecked());
    const QImage off = frameWhere([](const QImage& frame) { return purple(frame, QRectF(), false) == 0; });
    EXPECT_EQ(purple(off, QRectF(), false), 0);
}

} // namespace

namespace {

int g_result = 1;

// The tests run inside the program's own event loop, once it has started.
void scheduleTests()
{
    QTimer::singleShot(0, qApp, [] {
        g_result = RUN_ALL_TESTS();
        QCoreApplication::exit(g_result);
    });
}
Q_COREAPP_STARTUP_FUNCTION(scheduleTests)

} // namespace

// The program's own start-up (lumi::app::run) in this process, with the tests in its event loop.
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
    lumi::applyApplicationIdentity();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    {
        QSettings config(ServiceSettings::configPath(), QSettings::IniFormat);
        // The control server on a free port: other programs under test may hold the usual one.
        config.setValue(QStringLiteral("Services/ControlServerPort"), 0);
        // The software renderer keeps the processor busy: the user has ticked "do not remind
        // me today" on the resource warning, whose dialog would wait.
        config.setValue(QStringLiteral("Global/ResourceMsgAllowTime"),
                        QDateTime::currentMSecsSinceEpoch() + 24LL * 3600 * 1000);
    }
    lumi::app::run(argc, argv);
    return g_result;
}
