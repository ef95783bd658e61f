// The main window as the program runs it (under xvfb-run): the tray controller shows it, the
// scene manager runs the graph on test cameras that come and go at run time, and the engine
// draws into the preview. Checks the lifecycle against real arrivals and removals, the live
// picture in the preview, dragging and scaling a child with the mouse (pixel checks of the
// picture), the context menu of a child without a running source, the no-device picture and
// its message over the child of an unplugged camera until it comes back, window mode across a
// replug (no selection frame), and the source windows closed when the last camera leaves.
// Screenshots of the real window go to <build>/ui-shots.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QSaveFile>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <gst/gl/gl.h>
#include <gst/gl/gstglfuncs.h>
#include <gst/video/video.h>
#include <unistd.h>

#include "AppIdentity.h"
#include "AppMain.h"
#include "AppTestSupport.h"
#include "AppTranslator.h"
#include "DialogVideoControl.h"
#include "Manager/DeviceManager.h"
#include "EngineTestSupport.h"
#include "LumiscopeV4.h"
#include "PreviewScreen.h"
#include "SouceSettingWindow.h"
#include "Source.h"
#include "VexaGstPipGraph.h"
#include "noDeviceMsgWidget.h"
#include "SceneManager.h"
#include "TrayIconController.h"
#include "UiResources.h"
#include "ui_DialogVideoControl.h"
#include "VexaGstDeviceMonitor.h"
#include "ui_LumiscopeV4.h"

namespace {

using lumi::test::waitUntil;

// Test cameras announced as maker cameras (QM61, the dual-lens pair), whose families the device
// manager manages; they offer the scene manager's capture format (MJPEG at the output size).
const QByteArray kCamA = "Live Cam A:3d71:0402:JPEG/1280x720@30\n";
const QByteArray kCamB = "Live Cam B:3d71:0402:JPEG/1280x720@30\n";
const QByteArray kDualLeft = "Dual Left:3d71:0408:JPEG/1280x720@30\n";
const QByteArray kDualRight = "Dual Right:3d71:0409:JPEG/1280x720@30\n";

// Replaces the watched camera file whole (rewritten in place, a poll could see it empty).
void setCameras(const QByteArray& cameras)
{
    QSaveFile file(qEnvironmentVariable("LUMISCOPE_TEST_CAMERAS_FILE"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(cameras);
    ASSERT_TRUE(file.commit());
}

int listed()
{
    return DeviceManager::singleton()->getDeviceList().size();
}

QString shots()
{
    const QString dir = QStringLiteral(LUMI_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return dir;
}

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

bool isBlack(QRgb c)
{
    return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40;
}

// The top row of the colour bars: white, yellow, cyan, green, magenta, red, blue.
const QRgb kBars[] = {qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(0, 255, 0),
                      qRgb(255, 0, 255),   qRgb(255, 0, 0),   qRgb(0, 0, 255)};

// How many of the seven bars show across the rectangle at a height (a share of it: the bars
// take its top two thirds); by default across the top fifth.
int barsIn(const QImage& image, const QRect& r, double height = 0.2)
{
    int matching = 0;
    for (int i = 0; i < 7; ++i) {
        const int x = r.left() + int((i + 0.5) * r.width() / 7);
        matching += near(image.pixel(x, r.top() + int(r.height() * height)), kBars[i], 60) ? 1 : 0;
    }
    return matching;
}

// Every picture the graph's mixer composes while this lives, sorted by a classifier as it
// passes, with its time on a clock of the test. Only the colours at a few points (shares of
// the picture's size) are read back from the GPU, so that watching does not slow the mixer.
class ComposedPictures {
public:
    using Classifier = std::function<int(const std::vector<QRgb>&)>;

    ComposedPictures(GstElement* mixer, const QElapsedTimer& clock, std::vector<QPointF> points, Classifier classify)
        : m_state(std::make_shared<State>(clock, std::move(points), std::move(classify)))
    {
        m_pad = gst_element_get_static_pad(mixer, "src");
        m_probe = gst_pad_add_probe(m_pad, GST_PAD_PROBE_TYPE_BUFFER, &ComposedPictures::onPicture,
                                    new std::shared_ptr<State>(m_state),
                                    [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
    }
    ~ComposedPictures()
    {
        gst_pad_remove_probe(m_pad, m_probe);
        gst_object_unref(m_pad);
        // A picture being classified now is waited for; none is afterwards.
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->closed = true;
    }
    ComposedPictures(const ComposedPictures&) = delete;
    ComposedPictures& operator=(const ComposedPictures&) = delete;

    // (time in ms, class) of each picture so far, in order.
    std::vector<std::pair<qint64, int>> seen() const
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        return m_state->seen;
    }
    // The colours read from the first picture of a class, if one came.
    std::vector<QRgb> firstOf(int kind) const
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        const auto it = m_state->firstColours.find(kind);
        return it == m_state->firstColours.end() ? std::vector<QRgb>() : it->second;
    }

private:
    struct State {
        State(const QElapsedTimer& c, std::vector<QPointF> p, Classifier f)
            : clock(c), points(std::move(p)), classify(std::move(f))
        {
        }
        const QElapsedTimer& clock;
        const std::vector<QPointF> points;
        Classifier classify;
        std::mutex lock;
        bool closed = false;
        std::vector<std::pair<qint64, int>> seen;
        std::map<int, std::vector<QRgb>> firstColours;
    };

    // Reads the texture's pixels at the points (the GL thread): row 0 is the picture's top.
    struct Reading {
        GstGLMemory* memory;
        std::vector<QPoint> pixels;
        std::vector<QRgb> colours;
    };
    static void readPixels(GstGLContext* context, gpointer data)
    {
        auto* reading = static_cast<Reading*>(data);
        const GstGLFuncs* gl = context->gl_vtable;
        GstGLFramebuffer* framebuffer = gst_gl_framebuffer_new(context);
        gst_gl_framebuffer_attach(framebuffer, GL_COLOR_ATTACHMENT0, GST_GL_BASE_MEMORY_CAST(reading->memory));
        gst_gl_framebuffer_bind(framebuffer);
        for (const QPoint& p : reading->pixels) {
            guint8 rgba[4] = {0, 0, 0, 0};
            gl->ReadPixels(p.x(), p.y(), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
            reading->colours.push_back(qRgb(rgba[0], rgba[1], rgba[2]));
        }
        gst_gl_context_clear_framebuffer(context);
        gst_object_unref(framebuffer);
    }

    static GstPadProbeReturn onPicture(GstPad* pad, GstPadProbeInfo* info, gpointer data)
    {
        State& state = **static_cast<std::shared_ptr<State>*>(data);
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.closed) {
            return GST_PAD_PROBE_OK;
        }
        GstCaps* caps = gst_pad_get_current_caps(pad);
        GstVideoInfo video;
        const bool known = caps && gst_video_info_from_caps(&video, caps);
        if (caps) {
            gst_caps_unref(caps);
        }
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        GstMemory* memory = buffer && gst_buffer_n_memory(buffer) > 0 ? gst_buffer_peek_memory(buffer, 0) : nullptr;
        if (!known || !memory || !gst_is_gl_memory(memory)) {
            return GST_PAD_PROBE_OK;
        }
        Reading reading{reinterpret_cast<GstGLMemory*>(memory), {}, {}};
        for (const QPointF& p : state.points) {
            reading.pixels.emplace_back(std::min(video.width - 1, int(p.x() * video.width)),
                                        std::min(video.height - 1, int(p.y() * video.height)));
        }
        gst_gl_context_thread_add(reading.memory->mem.context, &ComposedPictures::readPixels, &reading);
        if (reading.colours.size() != state.points.size()) {
            return GST_PAD_PROBE_OK;
        }
        const int kind = state.classify(reading.colours);
        state.firstColours.emplace(kind, reading.colours);
        state.seen.emplace_back(state.clock.elapsed(), kind);
        return GST_PAD_PROBE_OK;
    }

    std::shared_ptr<State> m_state;
    GstPad* m_pad = nullptr;
    gulong m_probe = 0;
};

class LiveWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        tray = TrayIconController::singleton();
        window = tray->mainWindow();
        ui = window->form();
        preview = qobject_cast<PreviewScreen*>(ui->screenWidget);
    }

    // The picture of the preview as the screen shows it (the engine's native window).
    static QImage previewPicture()
    {
        return QGuiApplication::primaryScreen()->grabWindow(ui->screenWidget->winId()).toImage();
    }
    // The output rectangle (normalised) in preview pixels, by the centred-fit rule.
    static QRect shownRect(double x, double y, double w, double h)
    {
        const QSize W = ui->screenWidget->size();
        const QSize G = SceneManager::singleton()->m_BaseGraphResolution;
        double sw = W.width(), sh = W.height(), ox = 0, oy = 0;
        if (double(W.width()) / W.height() > double(G.width()) / G.height()) {
            sw = int(double(W.height()) / G.height() * G.width());
            ox = (W.width() - sw) / 2;
        } else {
            sh = int(double(W.width()) / G.width() * G.height());
            oy = (W.height() - sh) / 2;
        }
        return QRect(int(ox + x * sw), int(oy + y * sh), int(w * sw), int(h * sh));
    }
    static QPoint previewPoint(double x, double y)
    {
        const QRect r = shownRect(x, y, 0, 0);
        return r.topLeft();
    }
    // A left-button drag in ten steps. The X pointer moves along: the engine reports the
    // pointer's moves over its window, which the preview handles like its own.
    static void drag(QPoint from, QPoint to)
    {
        QWidget* w = ui->screenWidget;
        QCursor::setPos(w->mapToGlobal(from));
        QTest::qWait(100);
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i) {
            const QPoint p = from + (to - from) * i / 10;
            QCursor::setPos(w->mapToGlobal(p));
            QTest::mouseMove(w, p);
        }
        QTest::qWait(300);
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
    }
    static SCENE_CHILD_INFO selected()
    {
        SCENE_CHILD_INFO child;
        SceneManager::singleton()->getCurrentChildInfo(child);
        return child;
    }

    static TrayIconController* tray;
    static LumiscopeV4* window;
    static Ui::LumiscopeV4* ui;
    static PreviewScreen* preview;
};

TrayIconController* LiveWindow::tray = nullptr;
LumiscopeV4* LiveWindow::window = nullptr;
Ui::LumiscopeV4* LiveWindow::ui = nullptr;
PreviewScreen* LiveWindow::preview = nullptr;

TEST_F(LiveWindow, TheWindowOpensOnTheTestCameraWithTheLivePicture)
{
    ASSERT_TRUE(waitUntil([] { return listed() == 1; }, 15000));
    tray->showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(waitUntil([] { return window->mainUiState() == MAIN_UI_STATE_NORMAL; }, 20000));
    ASSERT_TRUE(waitUntil([] { return SceneManager::singleton()->m_bIsGraphRun.load(); }, 30000));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(ui->toolWidget->isEnabled());
    EXPECT_TRUE(ui->topLayer->isEnabled());
    EXPECT_FALSE(preview->overlay()->isVisible());
    // The tabs: one child of an unknown kind of camera.
    // The child's source starts after the graph (a busy machine takes a while): its tab says
    // "No Device" until then.
    EXPECT_TRUE(waitUntil([] { return ui->tabWidget->count() >= 1 && ui->tabWidget->tabText(0) == "QM61"; }, 60000))
        << ui->tabWidget->tabText(0).toStdString();

    // The live test pattern fills the output, shown in the preview.
    QImage picture;
    const QRect whole = shownRect(0, 0, 1, 1);
    const bool shown = waitUntil([&] {
        picture = previewPicture();
        return barsIn(picture, whole) == 7;
    }, 30000);
    EXPECT_TRUE(shown) << barsIn(picture, whole) << " of 7 bars";
    QGuiApplication::primaryScreen()->grabWindow(0).copy(window->frameGeometry()).save(shots() + "/mainwindow_live.png");
}

TEST_F(LiveWindow, DraggingAndScalingAChildMovesItInThePicture)
{
    ASSERT_TRUE(SceneManager::singleton()->m_bIsGraphRun);
    SCENE_CHILD_INFO child = selected();
    ASSERT_FALSE(child.strChildId.isEmpty());
    // A quarter-size child in the top-left part of the output.
    ASSERT_TRUE(SceneManager::singleton()->updateSceneChildPosition(child.strChildId, 0.1f, 0.1f, 0.25f, 0.25f, 1.0f));
    QImage picture;
    ASSERT_TRUE(waitUntil([&] {
        picture = previewPicture();
        return barsIn(picture, shownRect(0.1, 0.1, 0.25, 0.25)) == 7 && isBlack(picture.pixel(shownRect(0.7, 0.7, 0, 0).topLeft()));
    }, 30000));

    // Press in the child, move 0.3 of the output to the right and 0.2 down, release.
    const QPoint from = previewPoint(0.2, 0.2);
    const QPoint to = previewPoint(0.5, 0.4);
    int pressState = -1;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { pressState = std::max(pressState, preview->pressState()); });
    probe.start(5);
    drag(from, to);
    probe.stop();
    EXPECT_EQ(pressState, PreviewScreen::PRESS_STATE_MOVE);
    EXPECT_EQ(preview->pressState(), PreviewScreen::PRESS_STATE_NONE);
    child = selected();
    const double dx = double(to.x() - from.x()) / shownRect(0, 0, 1, 1).width();
    const double dy = double(to.y() - from.y()) / shownRect(0, 0, 1, 1).height();
    EXPECT_NEAR(child.fPosX, 0.1 + dx, 0.002);
    EXPECT_NEAR(child.fPosY, 0.1 + dy, 0.002);
    EXPECT_TRUE(waitUntil([&] {
        picture = previewPicture();
        return barsIn(picture, shownRect(child.fPosX, child.fPosY, 0.25, 0.25)) == 7
               && isBlack(picture.pixel(shownRect(0.15, 0.3, 0, 0).topLeft()));
    }, 30000)) << "the child shows at its new place and no longer at the old one";
    picture.save(shots() + "/preview_dragged.png");

    // The bottom-right handle dragged to twice the size: the top-left corner stays.
    const double x0 = child.fPosX, y0 = child.fPosY;
    const QPoint corner = previewPoint(x0 + 0.25, y0 + 0.25) - QPoint(2, 2);
    const QPoint target = previewPoint(x0 + 0.5, y0 + 0.5);
    pressState = -1;
    probe.start(5);
    drag(corner, target);
    probe.stop();
    EXPECT_EQ(pressState, PreviewScreen::PRESS_STATE_RESIZE_BOTTOM_RIGHT);
    child = selected();
    EXPECT_NEAR(child.fZoomSize, 2.0, 0.03);
    EXPECT_NEAR(child.fPosX + child.fWidth / 2 - child.fWidth * child.fZoomSize / 2, x0, 0.003);
    EXPECT_NEAR(child.fPosY + child.fHeight / 2 - child.fHeight * child.fZoomSize / 2, y0, 0.003);
    EXPECT_TRUE(waitUntil([&] {
        picture = previewPicture();
        return barsIn(picture, shownRect(x0, y0, 0.5, 0.5)) == 7;
    }, 30000)) << "the picture doubled with its top-left corner in place";
    picture.save(shots() + "/preview_scaled.png");
}

// The rotate popup's right button, twice: a quarter turn fits the turned picture into the output
// (its height the output's), the half turn gives the picture its whole size again. Every picture
// the mixer composes after a click is checked: until the first turned one, each is the picture
// as it was (never the turned picture in the old box, nor the old one in the new box). The first
// turned one must come within 30 s; the aim is half a second, which a loaded machine misses
// (the mixer falls behind the clock there), so the times are printed and recorded.
TEST_F(LiveWindow, TheRotatePopupTurnsThePictureAtOnceAndTurningBackGivesItsSize)
{
    ASSERT_TRUE(SceneManager::singleton()->m_bIsGraphRun);
    SCENE_CHILD_INFO child = selected();
    ASSERT_FALSE(child.strChildId.isEmpty());
    ASSERT_TRUE(SceneManager::singleton()->updateSceneChildAngle(child.strChildId, VexaGstOverlayParam::SOURCE_ROTATE(0),
                                                                 VexaGstOverlayParam::SOURCE_FLIP(0)));
    ASSERT_TRUE(SceneManager::singleton()->updateSceneChildPosition(child.strChildId, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f));
    QImage picture;
    ASSERT_TRUE(waitUntil([&] {
        picture = previewPicture();
        return barsIn(picture, shownRect(0, 0, 1, 1)) == 7;
    }, 30000));
    auto* popup = window->findChild<DialogVideoControl*>();
    ASSERT_NE(popup, nullptr);
    QTest::mouseClick(ui->videoSettingPushButton, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return popup->isVisible(); }, 5000));
    // The mixer: the element of the child's source's mixer pad.
    Source* source = SceneManager::singleton()->graph()->getSourceFromGraph(
        SceneManager::singleton()->attachedSources().value(child.strChildId, -1));
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->getMixerSinkPad(), nullptr);
    GstElement* mixer = gst_pad_get_parent_element(source->getMixerSinkPad());
    ASSERT_NE(mixer, nullptr);

    const QSize G = SceneManager::singleton()->m_BaseGraphResolution;
    const double turnedWidth = double(G.height()) * G.height() / G.width() / G.width(); // of the output
    const double left = (1.0 - turnedWidth) / 2;
    // The points read from each composed picture (shares of its size): the seven bars' places
    // upright at the whole size, turned a quarter clockwise (the top of the bars becomes their
    // right side, the bars run from top to bottom, the picture as high as the output and
    // centred) and upside down at the whole size (the bars' top row at 0.8 of the height, blue
    // on the left); then two points beside the quarter-turned picture, which are black.
    std::vector<QPointF> points;
    for (int i = 0; i < 7; ++i) {
        points.emplace_back((i + 0.5) / 7, 0.2);
    }
    for (int i = 0; i < 7; ++i) {
        points.emplace_back(left + 0.8 * turnedWidth, (i + 0.5) / 7);
    }
    for (int i = 0; i < 7; ++i) {
        points.emplace_back(1.0 - (i + 0.5) / 7, 0.8);
    }
    points.emplace_back(0.15, 0.5);
    points.emplace_back(0.85, 0.5);
    const auto bars = [](const std::vector<QRgb>& colours, int first) {
        int matching = 0;
        for (int i = 0; i < 7; ++i) {
            matching += near(colours[first + i], kBars[i], 60) ? 1 : 0;
        }
        return matching == 7;
    };
    using Test = std::function<bool(const std::vector<QRgb>&)>;
    const Test isUpright = [&](const std::vector<QRgb>& c) { return bars(c, 0); };
    const Test isQuarter = [&](const std::vector<QRgb>& c) { return bars(c, 7) && isBlack(c[21]) && isBlack(c[22]); };
    const Test isHalf = [&](const std::vector<QRgb>& c) { return bars(c, 14); };
    enum { kBefore = 0, kAfter = 1, kOther = 2 };

    // Clicks the button and follows the composed pictures until the first of the turned
    // picture (named `turned` in the failures); answers the milliseconds from the click to it
    // (-1: none came). No picture that is neither the old one nor the new one may come first.
    QElapsedTimer clock;
    clock.start();
    const auto turn = [&](const Test& before, const Test& after, const char* turned) -> qint64 {
        std::vector<qint64> wrong;
        ComposedPictures pictures(mixer, clock, points, [&](const std::vector<QRgb>& colours) {
            return after(colours) ? kAfter : before(colours) ? kBefore : kOther;
        });
        const qint64 clicked = clock.elapsed();
        QTest::mouseClick(popup->form()->pushButtonRotateRight, Qt::LeftButton);
        qint64 first = -1;
        const bool came = waitUntil([&] {
            for (const auto& seen : pictures.seen()) {
                if (seen.second == kAfter) {
                    first = seen.first - clicked;
                    return true;
                }
                if (seen.second == kOther) {
                    wrong.push_back(seen.first - clicked);
                }
            }
            wrong.clear();
            return false;
        }, 30000);
        const auto describe = [](const std::vector<QRgb>& colours) {
            QStringList text;
            for (QRgb c : colours) {
                text << QString::number(c & 0xFFFFFF, 16);
            }
            return text.join(' ').toStdString();
        };
        if (!wrong.empty()) {
            ADD_FAILURE() << "the first other picture read " << describe(pictures.firstOf(kOther));
        }
        if (!came) {
            int counts[3] = {0, 0, 0};
            for (const auto& seen : pictures.seen()) {
                ++counts[seen.second];
            }
            ADD_FAILURE() << "composed since the click: " << counts[kBefore] << " as before, " << counts[kOther]
                          << " others, none turned";
        }
        EXPECT_GE(first, 0) << "no " << turned << " picture within 30 s";
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " other pictures first, the first " << wrong.front()
                                   << " ms after the click";
        return first;
    };

    const qint64 quarterMs = turn(isUpright, isQuarter, "quarter-turned");
    child = selected();
    EXPECT_EQ(child.nRotate, 1);
    EXPECT_NEAR(child.fZoomSize, double(G.height()) / G.width(), 0.002);
    EXPECT_TRUE(waitUntil([&] {
        picture = previewPicture();
        return near(picture.pixel(shownRect(left + 0.8 * turnedWidth, 0.5 / 7, 0, 0).topLeft()), kBars[0], 60)
               && near(picture.pixel(shownRect(left + 0.8 * turnedWidth, 6.5 / 7, 0, 0).topLeft()), kBars[6], 60)
               && isBlack(picture.pixel(shownRect(0.15, 0.5, 0, 0).topLeft()));
    }, 30000)) << "the preview shows the turned picture";
    picture.save(shots() + "/preview_turned.png");

    const qint64 halfMs = turn(isQuarter, isHalf, "upside-down");
    child = selected();
    EXPECT_EQ(child.nRotate, 2);
    EXPECT_NEAR(child.fZoomSize, 1.0, 0.002);
    EXPECT_NEAR(child.fPosX, 0.0, 0.002);
    EXPECT_NEAR(child.fPosY, 0.0, 0.002);
    EXPECT_TRUE(waitUntil([&] {
        picture = previewPicture();
        return near(picture.pixel(shownRect(1.0 - 0.5 / 7, 0.8, 0, 0).topLeft()), kBars[0], 60)
               && near(picture.pixel(shownRect(0.5 / 7, 0.8, 0, 0).topLeft()), kBars[6], 60);
    }, 30000)) << "the preview shows the upside-down picture";
    picture.save(shots() + "/preview_upside_down.png");
    std::printf("first turned picture composed after the click (aim: 500 ms): quarter turn %lld ms, half turn %lld ms\n",
                static_cast<long long>(quarterMs), static_cast<long long>(halfMs));
    RecordProperty("quarter_turn_ms", static_cast<int>(quarterMs));
    RecordProperty("half_turn_ms", static_cast<int>(halfMs));

    gst_object_unref(mixer);
    popup->hide();
    ASSERT_TRUE(SceneManager::singleton()->updateSceneChildAngle(child.strChildId, VexaGstOverlayParam::SOURCE_ROTATE(0),
                                                                 VexaGstOverlayParam::SOURCE_FLIP(0)));
    EXPECT_TRUE(waitUntil([&] {
        picture = previewPicture();
        return barsIn(picture, shownRect(0, 0, 1, 1)) == 7;
    }, 30000));
}

TEST_F(LiveWindow, AChildWithoutARunningSourceOffersOnlyAddSource)
{
    // A second camera keeps the window in its normal state while the first one leaves.
    setCameras(kCamA + kCamB);
    ASSERT_TRUE(waitUntil([] { return listed() == 2; }, 15000));
    const SCENE_CHILD_INFO child = selected();
    setCameras(kCamB);
    ASSERT_TRUE(waitUntil([&] {
        SCENE_CHILD_INFO now;
        return SceneManager::singleton()->getCurrentChildInfo(now) && now.strChildId == child.strChildId && now.nState != 1;
    }, 40000));
    EXPECT_EQ(window->mainUiState(), MAIN_UI_STATE_NORMAL);

    QStringList visible;
    QTimer::singleShot(500, [&] {
        for (QAction* action : preview->menu()->actions()) {
            if (action->isVisible()) {
                visible << action->text();
            }
        }
        preview->menu()->close();
    });
    const QRect box = shownRect(child.fPosX, child.fPosY, child.fWidth * child.fZoomSize, child.fHeight * child.fZoomSize);
    QTest::mousePress(ui->screenWidget, Qt::RightButton, {}, box.center());
    EXPECT_EQ(visible, QStringList({"Add Source"}));
    QTest::mouseRelease(ui->screenWidget, Qt::RightButton, {}, box.center());
}

// The no-device picture as the child's place in the preview should show it: the picture file
// scaled into the rectangle, compared on a grid away from the middle band where the message
// lies. Answers the share of grid points that match.
double placeholderMatch(const QImage& picture, const QRect& r, const QImage& file)
{
    int points = 0;
    int matching = 0;
    for (int gy = 1; gy < 20; ++gy) {
        const double v = gy / 20.0;
        if (v > 0.35 && v < 0.65) {
            continue;
        }
        for (int gx = 1; gx < 20; ++gx) {
            const double u = gx / 20.0;
            const QRgb expected = file.pixel(int(u * file.width()), int(v * file.height()));
            ++points;
            matching += near(picture.pixel(r.left() + int(u * r.width()), r.top() + int(v * r.height())), expected, 24) ? 1 : 0;
        }
    }
    return double(matching) / points;
}

// The width of the message's ink in the middle band of the rectangle (bright pixels), 0 when
// there is none.
int textWidth(const QImage& picture, const QRect& r)
{
    int left = r.right(), right = r.left();
    for (int y = r.top() + r.height() * 2 / 5; y < r.top() + r.height() * 3 / 5; ++y) {
        for (int x = r.left() + r.width() / 20; x < r.right() - r.width() / 20; ++x) {
            const QRgb c = picture.pixel(x, y);
            if (qRed(c) > 160 && qGreen(c) > 160 && qBlue(c) > 160) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return right >= left ? right - left + 1 : 0;
}

// Pixels of the selection frame's red (255, 0, 48; the blue of the test pattern's red bar is
// further off than the tolerance) along the rectangle's four edges.
int framePixels(const QImage& picture, const QRect& r)
{
    int red = 0;
    auto look = [&](int x, int y) {
        for (int d = -3; d <= 3; ++d) {
            for (const QPoint p : {QPoint(x + d, y), QPoint(x, y + d)}) {
                if (picture.rect().contains(p) && near(picture.pixel(p), qRgb(255, 0, 48), 30)) {
                    ++red;
                    return;
                }
            }
        }
    };
    for (int i = 1; i < 20; ++i) {
        look(r.left() + r.width() * i / 20, r.top());
        look(r.left() + r.width() * i / 20, r.bottom());
        look(r.left(), r.top() + r.height() * i / 20);
        look(r.right(), r.top() + r.height() * i / 20);
    }
    return red;
}

// The camera file's entry of the listed camera with that device path (cameras A and B).
QByteArray entryOf(const QString& path)
{
    for (const DEVICE_INFO& device : DeviceManager::singleton()->getDeviceList()) {
        if (device.strPath == path) {
            return device.strDisplayName == QLatin1String("Live Cam B") ? kCamB : kCamA;
        }
    }
    return QByteArray();
}

TEST_F(LiveWindow, AnUnpluggedCameraShowsTheNoDevicePictureWithItsMessageUntilItComesBack)
{
    const QImage file(QCoreApplication::applicationDirPath() + "/../Resources/NoDevice.png");
    ASSERT_FALSE(file.isNull());
    setCameras(kCamA + kCamB);
    ASSERT_TRUE(waitUntil([] { return listed() == 2; }, 15000));
    ASSERT_TRUE(waitUntil([] { return selected().nState == 1; }, 60000));
    const QString id = selected().strChildId;
    const QByteArray own = entryOf(id);
    const QByteArray other = own == kCamA ? kCamB : kCamA;
    ASSERT_FALSE(own.isEmpty());
    // The child over the whole output, so that the whole preview shows it.
    ASSERT_TRUE(SceneManager::singleton()->updateSceneChildPosition(id, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f));
    const QRect whole = shownRect(0, 0, 1, 1);
    QImage picture;
    ASSERT_TRUE(waitUntil([&] {
        picture = previewPicture();
        return barsIn(picture, whole) == 7 && framePixels(picture, whole) > 20;
    }, 30000)) << "the camera's picture with its selection frame";

    // The message of a child that fills the output: 15 pixels at a 1920-pixel output, four
    // times over for the child's width, shown at the preview's scale; its ink as wide as Qt
    // measures the text in such a font.
    const int outputWidth = SceneManager::singleton()->m_BaseGraphResolution.width();
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(int(outputWidth / 1920.0 * 15.0 * 4.0));
    const double inkWidth = QFontMetricsF(font).tightBoundingRect(QStringLiteral("Right click to create a new source.")).width()
                            * whole.width() / outputWidth;
    ASSERT_GT(inkWidth, 100.0);

    // The camera leaves; the other one keeps the window in its normal state.
    setCameras(other);
    const bool shown = waitUntil([&] {
        picture = previewPicture();
        return placeholderMatch(picture, whole, file) > 0.9 && std::abs(textWidth(picture, whole) - inkWidth) < inkWidth * 0.2;
    }, 60000);
    picture.save(shots() + "/preview_unplugged.png");
    auto describe = [&] {
        SceneManager* scenes = SceneManager::singleton();
        QString text = QStringLiteral("match %1 text %2 of %5 bars %3 state %4;")
                           .arg(placeholderMatch(picture, whole, file))
                           .arg(textWidth(picture, whole))
                           .arg(barsIn(picture, whole))
                           .arg(selected().nState)
                           .arg(inkWidth);
        for (const QMap<QString, int>& map : {scenes->attachedSources(), scenes->textSources()}) {
            const int source = map.value(id, -1);
            if (source >= 0 && scenes->graph()) {
                const VexaGstOverlayParam o = scenes->graph()->getOverlayInfo(source);
                text += QStringLiteral(" source %1 at %2,%3 %4x%5 alpha %6 z %7 in graph %8;")
                            .arg(source).arg(o.xpos).arg(o.ypos).arg(o.width).arg(o.height).arg(o.alpha)
                            .arg(o.zorder).arg(scenes->graph()->getSourceFromGraph(source) != nullptr);
            }
        }
        return text.toStdString();
    };
    ASSERT_TRUE(shown) << describe();
    EXPECT_LT(barsIn(picture, whole), 2) << "nothing of the camera's picture stays over the placeholder";
    EXPECT_EQ(window->mainUiState(), MAIN_UI_STATE_NORMAL);

    // Back again: its picture replaces the placeholder and its message.
    setCameras(kCamA + kCamB);
    EXPECT_TRUE(waitUntil([&] {
        picture = previewPicture();
        // The bars also across the middle, where the message was.
        return barsIn(picture, whole) == 7 && barsIn(picture, whole, 0.5) == 7 && selected().nState == 1;
    }, 60000)) << describe();
    picture.save(shots() + "/preview_replugged.png");
}

TEST_F(LiveWindow, InWindowModeAReplugBringsThePictureBackWithoutTheSelectionFrame)
{
    setCameras(kCamA + kCamB);
    ASSERT_TRUE(waitUntil([] { return listed() == 2 && selected().nState == 1; }, 60000));
    const QString id = selected().strChildId;
    const QByteArray other = entryOf(id) == kCamA ? kCamB : kCamA;
    ASSERT_TRUE(SceneManager::singleton()->updateSceneChildPosition(id, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f));
    const QRect whole = shownRect(0, 0, 1, 1);
    QImage picture;
    ASSERT_TRUE(waitUntil([&] {
        picture = previewPicture();
        return barsIn(picture, whole) == 7 && framePixels(picture, whole) > 20;
    }, 30000));

    // Window mode: the bars around the preview and the frame go.
    QTest::mouseClick(ui->hideRectyPushButton, Qt::LeftButton);
    ASSERT_TRUE(window->m_bNoRectMode);
    // The tests after this one find the window out of window mode whatever happens here.
    struct Leave {
        ~Leave() { window->showRectUpdosnLeftRight(); }
    } leave;
    const bool entered = waitUntil([&] {
        picture = previewPicture();
        return barsIn(picture, shownRect(0, 0, 1, 1)) == 7 && framePixels(picture, shownRect(0, 0, 1, 1)) == 0;
    }, 30000);
    picture.save(shots() + "/preview_window_mode.png");
    ASSERT_TRUE(entered) << barsIn(picture, shownRect(0, 0, 1, 1)) << " bars, frame "
                         << framePixels(picture, shownRect(0, 0, 1, 1)) << " in " << picture.width() << "x" << picture.height();

    // The camera leaves and comes back: its child is rebuilt and placed again, still without
    // the frame.
    setCameras(other);
    ASSERT_TRUE(waitUntil([&] { return selected().strChildId == id && selected().nState != 1; }, 60000));
    setCameras(kCamA + kCamB);
    ASSERT_TRUE(waitUntil([&] { return selected().strChildId == id && selected().nState == 1; }, 60000));
    const QRect shown = shownRect(0, 0, 1, 1);
    ASSERT_TRUE(waitUntil([&] {
        picture = previewPicture();
        return barsIn(picture, shown) == 7;
    }, 30000));
    // Several pictures after the placement: none has the frame.
    int withFrame = 0;
    for (int i = 0; i < 10; ++i) {
        picture = previewPicture();
        withFrame += framePixels(picture, shown) > 0 ? 1 : 0;
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(withFrame, 0);
    picture.save(shots() + "/preview_window_mode_replugged.png");
    EXPECT_TRUE(window->m_bNoRectMode);

    // Leaving window mode brings the frame back.
    window->showRectUpdosnLeftRight();
    EXPECT_FALSE(window->m_bNoRectMode);
    EXPECT_TRUE(waitUntil([&] {
        picture = previewPicture();
        return framePixels(picture, shownRect(0, 0, 1, 1)) > 20;
    }, 30000));
}

TEST_F(LiveWindow, TheLastCameraLeavingClosesTheOpenSourceWindows)
{
    setCameras(kCamA);
    ASSERT_TRUE(waitUntil([] { return listed() == 1 && window->mainUiState() == MAIN_UI_STATE_NORMAL; }, 60000));
    QDialog* settings = preview->sourceSettingWindow();
    ASSERT_NE(settings, nullptr);
    settings->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    setCameras(QByteArray());
    EXPECT_TRUE(waitUntil([] { return window->mainUiState() == MAIN_UI_STATE_NO_DEVICE; }, 30000));
    EXPECT_TRUE(waitUntil([&] { return !settings->isVisible(); }, 10000));
    setCameras(kCamA);
    ASSERT_TRUE(waitUntil([] { return window->mainUiState() == MAIN_UI_STATE_NORMAL; }, 30000));
    EXPECT_TRUE(waitUntil([] { return SceneManager::singleton()->m_bIsGraphRun.load(); }, 30000));
}

TEST_F(LiveWindow, ASleepWhileTheSceneSwitchesLeavesAWorkingWindow)
{
    // Both cameras present, every child of the scene with its source.
    setCameras(kCamA + kCamB);
    ASSERT_TRUE(waitUntil([] { return listed() == 2; }, 15000));
    ASSERT_TRUE(waitUntil([] {
        SCENE_CHILD_INFO child;
        return SceneManager::singleton()->getCurrentChildInfo(child) && child.nState == 1;
    }, 60000));
    QTest::qWait(2000);
    ASSERT_TRUE(SceneManager::singleton()->m_bIsGraphRun.load());
    ASSERT_TRUE(window->isGraphInitialised());
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/config.ini";
    QFile before(config);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const int keysBefore = before.readAll().count('\n');
    before.close();

    // The switch runs on a thread of its own while the suspend notice arrives.
    SceneManager* scenes = SceneManager::singleton();
    const int target = scenes->getCurrentSceneIndex() == 0 ? 1 : 0;
    std::thread switcher([scenes, target] { scenes->setCurrentSceneIndex(target, true); });
    QMetaObject::invokeMethod(window, "onSystemSuspend", Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([] { return !window->isGraphInitialised(); }, 30000));
    switcher.join();
    EXPECT_EQ(window->mainUiState(), MAIN_UI_STATE_NORMAL) << "sleep keeps the state";

    // The wake-up brings the graph back 3 s after the notice; the window works as before.
    QMetaObject::invokeMethod(window, "onSystemWakeup", Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([] { return SceneManager::singleton()->m_bIsGraphRun.load() && window->isGraphInitialised(); },
                          LumiscopeV4::kRestartDelayMs + 40000));
    EXPECT_TRUE(ui->toolWidget->isEnabled());
    QImage picture;
    EXPECT_TRUE(waitUntil([&] {
        picture = previewPicture();
        return barsIn(picture, shownRect(0, 0, 1, 1)) >= 1 || !isBlack(picture.pixel(picture.width() / 2, picture.height() / 2));
    }, 60000)) << "the preview shows a picture again";
    QFile after(config);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_GE(after.readAll().count('\n'), keysBefore) << "nothing is lost from config.ini";
}

TEST_F(LiveWindow, TheLastCameraLeavingStopsTheGraphAndAPairNeedsBothCameras)
{
    setCameras(QByteArray());
    ASSERT_TRUE(waitUntil([] { return window->mainUiState() == MAIN_UI_STATE_NO_DEVICE; }, 20000));
    EXPECT_FALSE(SceneManager::singleton()->isGraphExist());
    EXPECT_TRUE(preview->overlay()->isVisible());
    EXPECT_FALSE(ui->toolWidget->isEnabled());

    // A camera plugged in at run time brings the graph back.
    setCameras(kCamA);
    ASSERT_TRUE(waitUntil([] { return window->mainUiState() == MAIN_UI_STATE_NORMAL; }, 20000));
    EXPECT_TRUE(waitUntil([] { return SceneManager::singleton()->m_bIsGraphRun.load(); }, 30000));
    EXPECT_TRUE(ui->toolWidget->isEnabled());
    setCameras(QByteArray());
    ASSERT_TRUE(waitUntil([] { return window->mainUiState() == MAIN_UI_STATE_NO_DEVICE; }, 20000));

    // The dual-lens camera counts only with both halves (each arrival waits 7 s).
    setCameras(kDualLeft);
    ASSERT_TRUE(waitUntil([] { return listed() == 1; }, 15000));
    QTest::qWait(LumiscopeV4::kArrivalDelayMs + 2000);
    EXPECT_EQ(window->mainUiState(), MAIN_UI_STATE_NO_DEVICE);
    setCameras(kDualLeft + kDualRight);
    ASSERT_TRUE(waitUntil([] { return window->mainUiState() == MAIN_UI_STATE_NORMAL; },
                          LumiscopeV4::kArrivalDelayMs + 20000));
    ASSERT_TRUE(waitUntil([] { return SceneManager::singleton()->m_bIsGraphRun.load(); }, 30000));

    // One half drops off: the removal takes effect only 5 s later, when it has not come back.
    setCameras(kDualLeft);
    ASSERT_TRUE(waitUntil([] { return listed() == 1; }, 15000));
    QTest::qWait(2000);
    EXPECT_EQ(window->mainUiState(), MAIN_UI_STATE_NORMAL);
    EXPECT_TRUE(waitUntil([] { return window->mainUiState() == MAIN_UI_STATE_NO_DEVICE; },
                          LumiscopeV4::kUnplugCheckDelayMs + 10000));
    EXPECT_FALSE(SceneManager::singleton()->isGraphExist());
    QGuiApplication::primaryScreen()->grabWindow(0).copy(window->frameGeometry()).save(shots() + "/mainwindow_nodevice.png");
}

} // namespace

int main(int argc, char** argv)
{
    const QString camerasFile = QDir::temp().filePath(QStringLiteral("lumi-live-cameras-%1.txt").arg(getpid()));
    {
        QFile file(camerasFile);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(kCamA);
    }
    qputenv("LUMISCOPE_TEST_CAMERAS_FILE", camerasFile.toLocal8Bit());
    qputenv("QT_NO_GLIB", "1");
    QApplication app(argc, argv);
    lumi::applyApplicationIdentity();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    lumi::initUiResources();
    lumi::app::applyLanguage(QCoreApplication::applicationDirPath() + "/../Resources", "en_US");
    ::testing::InitGoogleTest(&argc, argv);
    lumi::test::ensureEngine();
    SceneManager::singleton()->setPipGraphResolutionIndex(2); // 1280x720: light for the software renderer
    const int result = RUN_ALL_TESTS();
    // The program's exit steps: the graph of the last test must not run on into the teardown.
    lumi::app::endRun();
    QFile::remove(camerasFile);
    return result;
}
