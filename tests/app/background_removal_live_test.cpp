// Background removal in the program as it runs (under xvfb-run): the test camera plays a people
// photograph (scikit-image's "astronaut", its top 512 x 288), removal is switched on from the
// side bar's virtual-background panel and from the control server, and the virtual camera's
// picture shows the chosen colour where the background was and the face as the camera shows it.
// Started from a bundle without the segmentation model, the panel shows its requirements page
// and the control server answers the switch-on with an error.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWebSocket>

#include "AppTestSupport.h"
#include "ImageRegions.h"
#include "LiveProgramSupport.h"
#include "LumiscopeV4.h"
#include "SceneManager.h"
#include "TrayIconController.h"
#include "WidgetFunctionBtn.h"
#include "websocketmanager.h"
#include "widgetRtxSetting.h"

namespace {

using lumi::test::clickSwitch;
using lumi::test::openSidePanel;
using lumi::test::waitUntil;

// Regions of the photograph in fractions of the picture (the camera fills the output with it),
// marked by hand on the 512 x 288 crop: the inner part of the astronaut's face (the face box
// 180, 80, 92 x 100 less a sixth on each side), and the flag and the wall in the top corners,
// where there is no person.
const QRectF kFace(195.0 / 512, 97.0 / 288, 62.0 / 512, 66.0 / 288);
const QRectF kBackground[] = {QRectF(4.0 / 512, 4.0 / 288, 60.0 / 512, 100.0 / 288),
                              QRectF(464.0 / 512, 4.0 / 288, 44.0 / 512, 110.0 / 288)};
// The panel's default replacement colour.
const QColor kGreen(0, 255, 0);

QRect inPixels(const QRectF& r, const QSize& size)
{
    return QRect(int(r.x() * size.width()), int(r.y() * size.height()), int(r.width() * size.width()),
                 int(r.height() * size.height()));
}

// Share of a region's pixels within 60 levels of a colour in every channel.
double shareNear(const QImage& image, const QRectF& region, const QColor& colour)
{
    const QRect r = inPixels(region, image.size());
    int hits = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            hits += std::abs(qRed(p) - colour.red()) <= 60 && std::abs(qGreen(p) - colour.green()) <= 60
                            && std::abs(qBlue(p) - colour.blue()) <= 60
                        ? 1
                        : 0;
        }
    }
    return double(hits) / double(r.width() * r.height());
}

// Mean absolute difference of the colour channels of two pictures of one size over a region.
double meanDifference(const QImage& a, const QImage& b, const QRectF& region)
{
    return lumi::test::meanDifference(a, b, inPixels(region, a.size()));
}

class BackgroundRemoval : public ::testing::Test {
protected:
    static void SetUpTestSuite() { window = TrayIconController::singleton()->mainWindow(); }

    static void waitForTheLivePicture() { lumi::test::waitForTheLivePicture(window, "QM61"); }
    // Opens the virtual-background panel with the side bar's button, as a user does.
    static widgetRtxSetting* openPanel()
    {
        return openSidePanel<widgetRtxSetting>(window, WidgetFunctionBtn::FUNC_BTN_BACKGROUND_REMOVE, "background removal");
    }
    static QImage frameWhere(const std::function<bool(const QImage&)>& done)
    {
        return lumi::test::frameWhere(frames->path(), done);
    }
    static bool backgroundReplaced(const QImage& frame)
    {
        for (const QRectF& region : kBackground) {
            if (shareNear(frame, region, kGreen) < 0.9) {
                return false;
            }
        }
        return true;
    }
    // The photograph as the camera shows it, at a frame's size.
    static QImage photoAt(const QSize& size)
    {
        return photo->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
    }
    // The frame shows the photograph, background and face (the first frames are blank).
    static bool backgroundShown(const QImage& frame)
    {
        const QImage expected = photoAt(frame.size());
        for (const QRectF& region : kBackground) {
            if (meanDifference(frame, expected, region) > 20.0) {
                return false;
            }
        }
        return meanDifference(frame, expected, kFace) <= 20.0;
    }

    // A request to the control server and its reply.
    static QJsonObject request(QWebSocket& socket, QJsonObject message)
    {
        static int id = 0;
        message.insert(QStringLiteral("message-id"), QString::number(++id));
        QJsonObject reply;
        bool answered = false;
        const auto connection = QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& text) {
            reply = QJsonDocument::fromJson(text.toUtf8()).object();
            answered = true;
        });
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
        EXPECT_TRUE(waitUntil([&] { return answered; }, 30000)) << message.value("request-type").toString().toStdString();
        QObject::disconnect(connection);
        return reply;
    }
    static QJsonObject answer(int id, QJsonObject fields)
    {
        fields.insert(QStringLiteral("message-id"), id);
        return fields;
    }
    static bool connectTo(QWebSocket& socket)
    {
        const quint16 port = WebsocketManager::singleton()->serverPort();
        if (!WebsocketManager::singleton()->isListening() || port == 0) {
            return false;
        }
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        return waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 30000);
    }

    static void save(const QImage& frame, const QString& name)
    {
        const QString dir = QStringLiteral(LUMI_SCREENSHOT_DIR);
        QDir().mkpath(dir);
        frame.save(dir + "/" + name);
    }

    static LumiscopeV4* window;

public:
    static QTemporaryDir* frames;
    static const QImage* photo;
};

LumiscopeV4* BackgroundRemoval::window = nullptr;
QTemporaryDir* BackgroundRemoval::frames = nullptr;
const QImage* BackgroundRemoval::photo = nullptr;

bool modelPresent()
{
    return QFile::exists(SceneManager::backgroundRemovalModelFolder() + "/selfie_segmentation_landscape.tflite");
}

TEST_F(BackgroundRemoval, SwitchedOnFromThePanelTheVirtualCameraShowsTheColourBehindThePerson)
{
    ASSERT_TRUE(modelPresent()) << SceneManager::backgroundRemovalModelFolder().toStdString();
    waitForTheLivePicture();
    const QImage before = frameWhere(&BackgroundRemoval::backgroundShown);
    ASSERT_FALSE(before.isNull());
    save(before, "lumiscope_vcam_removal_off.png");
    ASSERT_TRUE(backgroundShown(before));

    widgetRtxSetting* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    // The model is there: the settings page, not the requirements.
    ASSERT_TRUE(waitUntil([&] { return panel->findChild<QWidget*>("gridWidgetRtx")->isVisible(); }, 30000));
    EXPECT_FALSE(panel->findChild<QWidget*>("layoutWidgetRtxNotSupport")->isVisible());
    auto* enable = panel->findChild<QCheckBox*>("enableRtxCheckbox");
    auto* effect = panel->findChild<QComboBox*>("rtxEffectComboBox");
    ASSERT_FALSE(enable->isChecked());
    clickSwitch(enable);
    ASSERT_TRUE(enable->isChecked());
    ASSERT_TRUE(effect->isEnabled());
    effect->setCurrentIndex(RTX_BACKGROUND_REMOVE_TYPE_COLOR);
    SCENE_CHILD_INFO child;
    ASSERT_TRUE(SceneManager::singleton()->getCurrentChildInfo(child));
    EXPECT_TRUE(child.bIsEnableRtxBackgroundRemove);
    EXPECT_EQ(child.nRtxType, RTX_BACKGROUND_REMOVE_TYPE_COLOR);

    const QImage after = frameWhere(&BackgroundRemoval::backgroundReplaced);
    ASSERT_FALSE(after.isNull());
    save(after, "lumiscope_vcam_removal_colour.png");
    for (const QRectF& region : kBackground) {
        EXPECT_GE(shareNear(after, region, kGreen), 0.9) << region.x() << "," << region.y();
    }
    ASSERT_EQ(after.size(), before.size());
    EXPECT_LE(meanDifference(before, after, kFace), 8.0);
    EXPECT_LE(shareNear(after, kFace, kGreen), 0.02);

    // Switched off again, the background comes back.
    clickSwitch(enable);
    ASSERT_FALSE(enable->isChecked());
    EXPECT_TRUE(backgroundShown(frameWhere(&BackgroundRemoval::backgroundShown)));
}

TEST_F(BackgroundRemoval, SwitchedOnByTheControlServerTheVirtualCameraShowsTheColourBehindThePerson)
{
    ASSERT_TRUE(modelPresent());
    waitForTheLivePicture();
    ASSERT_NE(openPanel(), nullptr);
    const QImage before = frameWhere(&BackgroundRemoval::backgroundShown);
    ASSERT_TRUE(backgroundShown(before));

    QWebSocket socket;
    ASSERT_TRUE(connectTo(socket));
    const QJsonObject ok{{QStringLiteral("status"), QStringLiteral("ok")}};
    EXPECT_EQ(request(socket, {{"request-type", "isSupportBackgroundRemove"}}),
              answer(1, {{"status", "ok"}, {"support", true}}));
    EXPECT_EQ(request(socket, {{"request-type", "setBackgroundRemoveMode"}, {"mode", "color"}}), answer(2, ok));
    EXPECT_EQ(request(socket, {{"request-type", "setEnableBackgroundRemove"}, {"enable", true}}), answer(3, ok));
    EXPECT_EQ(request(socket, {{"request-type", "getBackgroundRemoveMode"}}),
              answer(4, {{"status", "ok"}, {"enable", true}, {"mode", "color"}}));

    const QImage after = frameWhere(&BackgroundRemoval::backgroundReplaced);
    ASSERT_EQ(after.size(), before.size());
    save(after, "lumiscope_vcam_removal_remote.png");
    for (const QRectF& region : kBackground) {
        EXPECT_GE(shareNear(after, region, kGreen), 0.9) << region.x() << "," << region.y();
    }
    EXPECT_LE(meanDifference(before, after, kFace), 8.0);

    EXPECT_EQ(request(socket, {{"request-type", "setEnableBackgroundRemove"}, {"enable", false}}), answer(5, ok));
    EXPECT_TRUE(backgroundShown(frameWhere(&BackgroundRemoval::backgroundShown)));
}

// Run from a bundle whose resources hold no segmentation model.
TEST_F(BackgroundRemoval, WithoutTheModelThePanelShowsTheRequirementsAndTheServerAnswersAnError)
{
    ASSERT_FALSE(modelPresent()) << SceneManager::backgroundRemovalModelFolder().toStdString();
    waitForTheLivePicture();
    widgetRtxSetting* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->findChild<QWidget*>("layoutWidgetRtxNotSupport")->isVisible());
    EXPECT_FALSE(panel->findChild<QWidget*>("gridWidgetRtx")->isVisible());

    QWebSocket socket;
    ASSERT_TRUE(connectTo(socket));
    EXPECT_EQ(request(socket, {{"request-type", "isSupportBackgroundRemove"}}),
              answer(1, {{"status", "ok"}, {"support", false}}));
    EXPECT_EQ(request(socket, {{"request-type", "setBackgroundRemoveMode"}, {"mode", "color"}}),
              answer(2, {{"status", "ok"}}));
    EXPECT_EQ(request(socket, {{"request-type", "setEnableBackgroundRemove"}, {"enable", true}}),
              answer(3, {{"status", "error"}, {"error", "background removal could not be switched on"}}));
    EXPECT_EQ(request(socket, {{"request-type", "getBackgroundRemoveMode"}}),
              answer(4, {{"status", "ok"}, {"enable", false}, {"mode", "color"}}));
    SCENE_CHILD_INFO child;
    ASSERT_TRUE(SceneManager::singleton()->getCurrentChildInfo(child));
    EXPECT_FALSE(child.bIsEnableRtxBackgroundRemove);
    // The picture flows on with its background.
    const QImage frame = frameWhere(&BackgroundRemoval::backgroundShown);
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(backgroundShown(frame));
    EXPECT_LE(shareNear(frame, kBackground[0], kGreen), 0.05);
}

} // namespace

// The program's own start-up in this process, with the tests in its event loop.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir frames;
    BackgroundRemoval::frames = &frames;
    // The camera shows the photograph's top 512 x 288 (the head and shoulders, 16:9).
    const QImage astronaut(QStringLiteral(LUMI_PORTRAIT));
    const QString photo = frames.path() + QStringLiteral("/astronaut.png");
    const QImage crop = astronaut.copy(0, 0, 512, 288);
    if (astronaut.isNull() || !crop.save(photo)) {
        fprintf(stderr, "cannot prepare the photograph %s\n", LUMI_PORTRAIT);
        return 1;
    }
    BackgroundRemoval::photo = &crop;
    qputenv("LUMISCOPE_TEST_CAMERAS", ("Astronaut Camera:3d71:0402:JPEG/1280x720@30:picture=" + photo).toLocal8Bit());
    // The control server takes a free port already: LUMISCOPE_CONTROL_PORT=0 in every test's
    // environment.
    return lumi::test::runTheProgramWithTheTests(argc, argv, false);
}
