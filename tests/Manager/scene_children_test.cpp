// The road of a child to the mixer, with the graph running (OpenGL under xvfb-run) over three
// test cameras of one family: a child reaches state 1 in its place; a camera taken away through
// the test-camera provider leaves the no-device picture and its text over the child's
// rectangle (its controller stays valid for a while) and comes back when the camera returns;
// another camera of the family replaces the selected child or swaps places with it; the
// layout restore; showing one child only; and a hot-plug storm that leaves no source, thread
// or descriptor behind.
#include <QDir>
#include <QTest>
#include <QWidget>

#include <gst/gst.h>

#include <atomic>
#include <unistd.h>
#include <functional>
#include <memory>
#include <thread>

#include "GlobalSettingController.h"
#include "Notifier.h"
#include "SceneManager.h"
#include "ScenePreviewSuite.h"
#include "SceneTestSupport.h"
#include "VexaGstDeviceController.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstCompletionLock.h"
#include "VexaGstPipGraph.h"

using lumi::test::cameraPath;
using lumi::test::ScenePreviewSuite;
using lumi::test::waitUntil;

namespace {

const char* kEntries[] = {"Kids Cam A:1234:5678:YUY2/640x360@30", "Kids Cam B:1234:5679:YUY2/640x480@30",
                          "Kids Cam C:1234:567a:YUY2/640x360@30"};
const QSize kOutput(1280, 720);

QByteArray allCameras()
{
    QByteArray text;
    for (const char* entry : kEntries) {
        text += QByteArray(entry) + "\n";
    }
    return text;
}

// The camera controllers the scene manager makes, counted.
std::atomic<int> g_controllersMade{0};
std::atomic<int> g_controllersClosed{0};
std::atomic<int> g_controllersAlive{0};

class CountingController : public VexaGstDeviceController {
public:
    CountingController() { ++g_controllersMade, ++g_controllersAlive; }
    ~CountingController() override { --g_controllersAlive; }
    bool open(const QString&) override { return true; }
    void close() override { ++g_controllersClosed; }
    bool getBrightness(int& value) override
    {
        value = 42;
        return true;
    }
};

// The factory of the camera controllers: the test cameras get a counted one, others none.
std::unique_ptr<VexaGstDeviceController> countingController(const QString& product)
{
    if (product == QLatin1String("SceneTestCam")) {
        return std::make_unique<CountingController>();
    }
    return nullptr;
}

GstDeviceProvider* provider()
{
    return gst_device_provider_factory_get_by_name("lumitestcameraprovider");
}

// The provider's device index of a camera path (the second field of its internal path).
int deviceIndexOf(const QString& path)
{
    VexaGstDeviceMonitor* monitor = VexaGstDeviceMonitor::instance();
    for (int i = 0; i < monitor->videoDeviceSize(); ++i) {
        const VexaGstVideoDevice device = monitor->videoDevice(i);
        if (device.getPath() == path) {
            return device.realPath.split(QStringLiteral("&&")).value(1).toInt();
        }
    }
    return -1;
}

bool removeCameraAt(int index)
{
    gboolean removed = FALSE;
    GstDeviceProvider* p = provider();
    g_signal_emit_by_name(p, "remove-camera", index, &removed);
    gst_object_unref(p);
    return removed;
}

bool removeCamera(const QString& path)
{
    return removeCameraAt(deviceIndexOf(path));
}

int addCamera(const char* entry)
{
    gint index = -1;
    GstDeviceProvider* p = provider();
    g_signal_emit_by_name(p, "add-camera", entry, &index);
    gst_object_unref(p);
    return index;
}

// Makes the next capture of one test camera show nothing, as a camera whose first frame comes
// too late for the attach: every buffer of the first camera element of that device index that
// sends one is dropped (its later elements, made by a retry, work). Armed from an emission hook
// of "element-added", which sees every element put into any bin.
class LateFirstCapture {
public:
    LateFirstCapture()
    {
        s_target = -1;
        s_claimed = false;
        s_dropped = 0;
        m_hook = g_signal_add_emission_hook(g_signal_lookup("element-added", GST_TYPE_BIN), 0, &LateFirstCapture::added,
                                            nullptr, nullptr);
    }
    ~LateFirstCapture() { g_signal_remove_emission_hook(g_signal_lookup("element-added", GST_TYPE_BIN), m_hook); }
    void arm(int deviceIndex) { s_target = deviceIndex; }
    int dropped() const { return s_dropped; }

private:
    static gboolean added(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
    {
        GstElement* element = count > 1 ? GST_ELEMENT(g_value_get_object(&values[1])) : nullptr;
        GstElementFactory* factory = element ? gst_element_get_factory(element) : nullptr;
        if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "lumitestcamerasrc") == 0) {
            GstPad* pad = gst_element_get_static_pad(element, "src");
            if (pad) {
                gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &LateFirstCapture::buffer, nullptr, nullptr);
                gst_object_unref(pad);
            }
        }
        return TRUE;
    }
    static GstPadProbeReturn buffer(GstPad* pad, GstPadProbeInfo*, gpointer)
    {
        GstObject* element = gst_pad_get_parent(pad);
        if (!element) {
            return GST_PAD_PROBE_OK;
        }
        gint index = -1;
        g_object_get(element, "device-index", &index, nullptr);
        bool drop = g_object_get_data(G_OBJECT(element), "lumi-late-first-capture") != nullptr;
        if (!drop && index == s_target && !s_claimed.exchange(true)) {
            g_object_set_data(G_OBJECT(element), "lumi-late-first-capture", GINT_TO_POINTER(1));
            drop = true;
        }
        gst_object_unref(element);
        if (drop) {
            ++s_dropped;
            return GST_PAD_PROBE_DROP;
        }
        return GST_PAD_PROBE_OK;
    }
    gulong m_hook = 0;
    static std::atomic<int> s_target;
    static std::atomic<bool> s_claimed;
    static std::atomic<int> s_dropped;
};
std::atomic<int> LateFirstCapture::s_target{-1};
std::atomic<bool> LateFirstCapture::s_claimed{false};
std::atomic<int> LateFirstCapture::s_dropped{0};

// The picture size of a camera path, from its entry.
QSize pictureOf(const QString& path)
{
    for (const char* entry : kEntries) {
        const QString text = QString::fromLatin1(entry);
        if (cameraPath(text.section(QLatin1Char(':'), 0, 0)) == path) {
            const QString size = text.section(QLatin1Char('/'), 1).section(QLatin1Char('@'), 0, 0);
            return QSize(size.section(QLatin1Char('x'), 0, 0).toInt(), size.section(QLatin1Char('x'), 1).toInt());
        }
    }
    return QSize();
}

std::string mapString(const QMap<QString, int>& map)
{
    std::string text;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        text += it.key().toStdString() + "=" + std::to_string(it.value()) + " ";
    }
    return text;
}

QString rectString(const QRect& r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What the open descriptors lead to, counted by target (sockets and pipes by kind).
QString descriptorSummary()
{
    QMap<QString, int> kinds;
    const QDir folder(QStringLiteral("/proc/self/fd"));
    for (const QString& name : folder.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        char buffer[512] = {};
        const QByteArray path = QFile::encodeName(folder.absoluteFilePath(name));
        const ssize_t length = ::readlink(path.constData(), buffer, sizeof(buffer) - 1);
        const QString target = length > 0 ? QString::fromLocal8Bit(buffer, int(length)) : QString();
        // "socket:[123]" and "pipe:[123]" by kind; "anon_inode:[eventfd]" by what it is.
        kinds[target.startsWith(QLatin1String("anon_inode:")) ? target : target.section(QLatin1Char(':'), 0, 0)] += 1;
    }
    QString text;
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it) {
        text += QStringLiteral("%1 x%2; ").arg(it.key()).arg(it.value());
    }
    return text;
}

int openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size();
}

QRect rectOf(const VexaGstOverlayParam& p)
{
    return QRect(p.xpos, p.ypos, p.width, p.height);
}

// The lock of the graph's blocking calls and its wait bound, reached from the test.
struct GraphInternals : VexaGstPipGraph {
    static int VexaGstBaseGraph::*bound() { return &GraphInternals::m_syncDetachBoundMs; }
    static VexaGstCompletionLock VexaGstBaseGraph::*completion() { return &GraphInternals::m_completionLock; }
};

// The mixer rectangle of an unzoomed, unturned placement on the 1280 x 720 output.
QRect expectedRect(const SCENE_CHILD_INFO& c)
{
    return QRect(int(c.fPosX * 1280.0f), int(c.fPosY * 720.0f), int(1280.0f * c.fWidth), int(c.fHeight * 720.0f));
}

class SceneChildren : public ScenePreviewSuite<SceneChildren> {
protected:
    static void SetUpTestSuite()
    {
        showPreview();
        SceneManager::singleton()->setDeviceControllerFactory(countingController);
    }

    SceneManager* scenes = SceneManager::singleton();

    QVector<SCENE_CHILD_INFO> children()
    {
        const QVector<SCENE_INFO> info = scenes->getSceneInfo();
        const int index = scenes->getCurrentSceneIndex();
        return index >= 0 && index < info.size() ? info.at(index).childList : QVector<SCENE_CHILD_INFO>();
    }
    SCENE_CHILD_INFO child(const QString& id)
    {
        for (const SCENE_CHILD_INFO& c : children()) {
            if (c.strChildId == id) {
                return c;
            }
        }
        return SCENE_CHILD_INFO();
    }
    int indexOf(const QString& id)
    {
        const QVector<SCENE_CHILD_INFO> list = children();
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).strChildId == id) {
                return i;
            }
        }
        return -1;
    }
    QString idInSlot(int slot)
    {
        for (const SCENE_CHILD_INFO& c : children()) {
            if (c.nId == slot) {
                return c.strChildId;
            }
        }
        return QString();
    }
    VexaGstOverlayParam overlayOf(const QString& id)
    {
        const int source = scenes->attachedSources().value(id, -1);
        return source >= 0 && scenes->graph() ? scenes->graph()->getOverlayInfo(source) : VexaGstOverlayParam();
    }
    bool live(const QString& id)
    {
        return child(id).nState == 1 && scenes->attachedSources().contains(id) && !scenes->textSources().contains(id);
    }
    // Waits until the camera reports of earlier tests are handled (a storm leaves hundreds
    // queued on the ring threads, each arrival rebuilding its child): every child of the scene
    // live, no graph event pending and no capture source made for three seconds.
    bool quiet(int timeoutMs)
    {
        int seen = scenes->captureSourcesCreated();
        QElapsedTimer still;
        still.start();
        return waitUntil([&] {
            if (scenes->captureSourcesCreated() != seen) {
                seen = scenes->captureSourcesCreated();
                still.restart();
            }
            for (const SCENE_CHILD_INFO& c : children()) {
                if (!live(c.strChildId)) {
                    return false;
                }
            }
            return scenes->pendingGraphEvents() == 0 && still.elapsed() >= 3000;
        }, timeoutMs);
    }
    // A test camera that is plugged in and no child of the current scene (the last one).
    QString cameraOutsideScene()
    {
        QString outside;
        for (const char* entry : kEntries) {
            const QString path = cameraPath(QString::fromLatin1(entry).section(QLatin1Char(':'), 0, 0));
            if (!path.isEmpty() && indexOf(path) < 0) {
                outside = path;
            }
        }
        return outside;
    }
    // The sources in the mixer that no child's entry tracks.
    QList<int> strayInMixer()
    {
        const QList<int> tracked = scenes->attachedSources().values() + scenes->textSources().values();
        QList<int> stray;
        for (int id = 0; id < 20000; ++id) {
            if (scenes->graph()->getSourceFromGraph(id) && !tracked.contains(id)) {
                stray << id;
            }
        }
        return stray;
    }
    // Every source the engine holds: the camera and placeholder sources and the texts.
    int engineSources()
    {
        int count = 0;
        for (int id = 0; id < 20000; ++id) {
            count += scenes->graph()->findSource(id, -1) ? 1 : 0;
        }
        return count;
    }

    static QString full, corner, spare; // the cameras of slots 1 and 2 of scene 1, and the third
};

QString SceneChildren::full;
QString SceneChildren::corner;
QString SceneChildren::spare;

} // namespace

TEST_F(SceneChildren, AChildOfATestCameraReachesStateOneInItsPlace)
{
    EXPECT_TRUE(scenes->setPipGraphResolutionIndex(2)); // 1280 x 720, before the graph exists
    GlobalSettingController::singleton()->setProfileList({QStringLiteral("LAB_IMG_LIVE_STREAM")});
    ASSERT_TRUE(scenes->loadCurrentProfile());
    const int before = graphRuns;
    ASSERT_TRUE(scenes->startGraph(widget));
    ASSERT_TRUE(waitUntil([&] { return graphRuns > before; }, 30000));
    ASSERT_TRUE(scenes->setCurrentSceneIndex(1, true));
    full = idInSlot(1);
    corner = idInSlot(2);
    for (const char* entry : kEntries) {
        const QString path = cameraPath(QString::fromLatin1(entry).section(QLatin1Char(':'), 0, 0));
        if (path != full && path != corner) {
            spare = path;
        }
    }
    ASSERT_FALSE(full.isEmpty());
    ASSERT_FALSE(corner.isEmpty());
    ASSERT_FALSE(spare.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return live(full) && live(corner); }, 60000));
    for (const QString& id : {full, corner}) {
        SCOPED_TRACE(id.toStdString());
        const SCENE_CHILD_INFO c = child(id);
        ASSERT_FLOAT_EQ(c.fZoomSize, 1.0f);
        ASSERT_EQ(c.nRotate, 0);
        EXPECT_EQ(rectOf(overlayOf(id)), expectedRect(c));
        EXPECT_DOUBLE_EQ(overlayOf(id).alpha, 1.0);
    }
    // The child of slot 1 fills the output's height, the corner child sits at the bottom right.
    EXPECT_EQ(rectOf(overlayOf(full)).height(), 720);
    const QRect cornerRect = rectOf(overlayOf(corner));
    EXPECT_EQ(cornerRect.x() + cornerRect.width(), 1280);
    EXPECT_EQ(cornerRect.y() + cornerRect.height(), 720);
    // Each camera of the scene has its controller.
    EXPECT_NE(scenes->getDeviceController(full), nullptr);
    EXPECT_NE(scenes->getDeviceController(corner), nullptr);

    // Refresh requests within the merging time (100 ms after the last one) give one refresh,
    // after the last one. The requests are made one after another; a machine so loaded that
    // they were not all made within the merging time checks only that refreshes come.
    waitUntil([] { return false; }, 500);
    std::atomic<int> refreshes{0};
    const QMetaObject::Connection counting = QObject::connect(scenes, &SceneManager::needUpdateTool, scenes,
                                                              [&] { ++refreshes; }, Qt::DirectConnection);
    QElapsedTimer requests;
    requests.start();
    for (int i = 0; i < 3; ++i) {
        scenes->emitNeedUpdateUi();
    }
    const int seenAfterRequests = refreshes.load();
    const bool withinMergingTime = requests.elapsed() < 80;
    EXPECT_TRUE(waitUntil([&] { return refreshes.load() >= 1; }, 5000));
    waitUntil([] { return false; }, 500);
    if (withinMergingTime) {
        EXPECT_EQ(seenAfterRequests, 0);
        EXPECT_EQ(refreshes.load(), 1);
    } else {
        EXPECT_LE(refreshes.load(), 3);
    }
    QObject::disconnect(counting);
}

TEST_F(SceneChildren, ACameraTakenAwayLeavesTheNoDevicePictureAndItsTextOverTheChild)
{
    ASSERT_TRUE(live(corner));
    VexaGstDeviceController* controller = scenes->getDeviceController(corner);
    ASSERT_NE(controller, nullptr);
    const int liveSource = scenes->attachedSources().value(corner);
    const int closedBefore = g_controllersClosed;
    QElapsedTimer sinceRemoval;
    sinceRemoval.start();
    ASSERT_TRUE(removeCamera(corner));
    ASSERT_TRUE(waitUntil([&] {
        return scenes->textSources().contains(corner) && scenes->attachedSources().contains(corner)
               && scenes->attachedSources().value(corner) != liveSource;
    }, 20000));
    // A panel that took the controller just before the removal still uses a live object
    // while the grace time lasts.
    if (sinceRemoval.elapsed() < SceneManager::kControllerGraceMs - 1000) {
        int value = 0;
        EXPECT_TRUE(controller->getBrightness(value));
        EXPECT_EQ(value, 42);
        EXPECT_EQ(g_controllersClosed.load(), closedBefore);
    }
    // The placeholder is in place once the picture covers the child's rectangle and the text
    // lies over it.
    auto placed = [&] {
        const int textId = scenes->textSources().value(corner, -1);
        if (textId < 0 || child(corner).nState == 1) {
            return false;
        }
        const VexaGstOverlayParam text = scenes->graph()->getOverlayInfo(textId);
        return rectOf(overlayOf(corner)) == expectedRect(child(corner)) && rectOf(text) == expectedRect(child(corner))
               && text.alpha == 1.0;
    };
    EXPECT_TRUE(waitUntil(placed, 20000)) << "picture " << qPrintable(rectString(rectOf(overlayOf(corner))))
                                          << " child " << qPrintable(rectString(expectedRect(child(corner))));

    const SCENE_CHILD_INFO c = child(corner);
    const QRect picture = rectOf(overlayOf(corner));
    EXPECT_EQ(picture, expectedRect(c));
    const int textId = scenes->textSources().value(corner);
    const VexaGstOverlayParam text = scenes->graph()->getOverlayInfo(textId);
    EXPECT_EQ(rectOf(text), picture);
    EXPECT_DOUBLE_EQ(text.alpha, 1.0);
    EXPECT_GT(text.zorder, overlayOf(corner).zorder);
    ASSERT_NE(scenes->graph()->findTextSource2(textId), nullptr);
    VexaGstTextParam style = scenes->graph()->getTextParam(textId);
    EXPECT_EQ(style.text, QStringLiteral("Right click to create a new source."));
    EXPECT_EQ(style.family, QStringLiteral("Arial"));
    EXPECT_EQ(style.size, int(double(c.fWidth) * (1280.0 / 1920.0 * 15.0) * 4.0));
    EXPECT_EQ(style.textColor, 0xD9FFFFFFu);
    EXPECT_EQ(style.horizontalAlignment, VexaGstTextParam::ALIGN_CENTER);
    EXPECT_EQ(style.verticalAlignment, VexaGstTextParam::ALIGN_MIDDLE);

    // The message's attach may end after the child was placed (they run on different threads):
    // it still takes the child's place and size rather than keep its first overlay.
    scenes->initTextMsgInfo(textId);
    VexaGstTextParam first = scenes->graph()->getTextParam(textId);
    first.size = 7;
    ASSERT_TRUE(scenes->graph()->setTextParam(textId, first));
    ASSERT_NE(rectOf(scenes->graph()->getOverlayInfo(textId)), picture);
    scenes->onSourceAdded(ADD_SOURCE_OK, textId);
    const VexaGstOverlayParam late = scenes->graph()->getOverlayInfo(textId);
    EXPECT_EQ(rectOf(late), picture);
    EXPECT_DOUBLE_EQ(late.alpha, 1.0);
    EXPECT_EQ(scenes->graph()->getTextParam(textId).size, style.size);

    // A language change re-texts the message.
    GlobalSettingController* global = GlobalSettingController::singleton();
    const QString language = global->getAppLanguage();
    global->setAppLanguage(QStringLiteral("zh_TW"));
    scenes->updateOverlayTextLang();
    EXPECT_EQ(scenes->graph()->getTextParam(textId).family, QStringLiteral("Noto Sans"));
    global->setAppLanguage(language);
    scenes->updateOverlayTextLang();
    EXPECT_EQ(scenes->graph()->getTextParam(textId).family, QStringLiteral("Arial"));

    // The removed camera's controller is closed and freed after its grace time.
    EXPECT_TRUE(waitUntil([&] { return g_controllersClosed.load() > closedBefore; },
                          SceneManager::kControllerGraceMs + 10000));
}

TEST_F(SceneChildren, TheCameraComingBackBringsTheChildBack)
{
    const int picture = scenes->attachedSources().value(corner, -1);
    ASSERT_GE(picture, 0);
    const char* entry = nullptr;
    for (const char* e : kEntries) {
        if (cameraPath(QString::fromLatin1(e).section(QLatin1Char(':'), 0, 0)).isEmpty()) {
            entry = e;
        }
    }
    ASSERT_NE(entry, nullptr);
    // Its first capture shows nothing, so its first attach fails (as on a busy machine where
    // the first frame misses the attach bound): the child is retried until one attach sees a
    // frame, and it is never left counted as attached without its source in the mixer.
    LateFirstCapture late;
    const int failedAttaches = lumi::test::LogCapture::instance().count(QStringLiteral("addSourceToGraphSync fail!"));
    const int index = addCamera(entry);
    ASSERT_GE(index, 0);
    late.arm(index);
    // (A child reads live from its placement while its attach is still under way: its source
    // in the mixer is what counts.)
    auto inMixer = [&] {
        const int source = scenes->attachedSources().value(corner, -1);
        return live(corner) && source >= 0 && scenes->graph()->getSourceFromGraph(source) != nullptr;
    };
    ASSERT_TRUE(waitUntil(inMixer, 60000)) << "state " << child(corner).nState << ", attached "
                                           << mapString(scenes->attachedSources()) << ", created "
                                           << mapString(scenes->createdSources());
    EXPECT_GT(late.dropped(), 0) << "the first capture was not the one held back";
    EXPECT_GT(lumi::test::LogCapture::instance().count(QStringLiteral("addSourceToGraphSync fail!")), failedAttaches);
    const int source = scenes->attachedSources().value(corner, -1);
    EXPECT_NE(source, picture);
    EXPECT_EQ(scenes->createdSources().value(corner, -2), source);
    EXPECT_NE(scenes->graph()->getSourceFromGraph(source), nullptr);
    // The child takes the picture's shape once its source is in: the placement follows.
    EXPECT_TRUE(waitUntil([&] { return rectOf(overlayOf(corner)) == expectedRect(child(corner)); }, 10000))
        << "picture " << qPrintable(rectString(rectOf(overlayOf(corner)))) << " child "
        << qPrintable(rectString(expectedRect(child(corner))));
    EXPECT_NE(scenes->getDeviceController(corner), nullptr);
}

// A camera unplugged while another blocking call holds the graph: its detach cannot begin
// within the bound and fails, and the camera's source stays in the mixer. Once the graph is free
// its removal is done after all: the no-device picture and its text replace the camera.
TEST_F(SceneChildren, ACameraWhoseDetachFailedIsReplacedByTheNoDevicePictureLater)
{
    ASSERT_TRUE(quiet(120000));
    VexaGstPipGraph* graph = scenes->graph();
    ASSERT_NE(graph, nullptr);
    const int camera = scenes->attachedSources().value(corner, -1);
    ASSERT_GE(camera, 0);
    ASSERT_NE(graph->getSourceFromGraph(camera), nullptr);
    int& bound = graph->*GraphInternals::bound();
    const int normalBound = bound;
    bound = 1500;
    VexaGstCompletionLock& busy = graph->*GraphInternals::completion();
    ASSERT_TRUE(busy.tryLock(30000)) << "a blocking call of the graph never ended";

    const int failures = lumi::test::LogCapture::instance().count(QStringLiteral("removeSourceFromGraphSync fail!"));
    ASSERT_TRUE(removeCamera(corner));
    const bool failed = waitUntil([&] {
        return lumi::test::LogCapture::instance().count(QStringLiteral("removeSourceFromGraphSync fail!")) > failures;
    }, 60000);
    const bool stayed = graph->getSourceFromGraph(camera) != nullptr;
    busy.unlock();
    bound = normalBound;
    ASSERT_TRUE(failed) << "the camera's detach did not fail";
    ASSERT_TRUE(stayed) << "the camera's source left the mixer";

    // The camera's source goes, and the no-device picture with its text takes the child.
    auto replaced = [&] {
        const int source = scenes->attachedSources().value(corner, -1);
        return source >= 0 && source != camera && scenes->textSources().contains(corner)
               && graph->getSourceFromGraph(source) != nullptr && graph->getSourceFromGraph(camera) == nullptr;
    };
    EXPECT_TRUE(waitUntil(replaced, 60000)) << "state " << child(corner).nState << ", attached "
                                             << mapString(scenes->attachedSources()) << ", texts "
                                             << mapString(scenes->textSources()) << ", camera in mixer "
                                             << (graph->getSourceFromGraph(camera) != nullptr);
    EXPECT_EQ(child(corner).nState, 3);

    // Back again for the tests after this one.
    const char* entry = nullptr;
    for (const char* e : kEntries) {
        if (cameraPath(QString::fromLatin1(e).section(QLatin1Char(':'), 0, 0)).isEmpty()) {
            entry = e;
        }
    }
    ASSERT_NE(entry, nullptr);
    ASSERT_GE(addCamera(entry), 0);
    EXPECT_TRUE(waitUntil([&] { return live(corner); }, 60000));
}

TEST_F(SceneChildren, AnotherCameraOfTheFamilyReplacesTheSelectedChildOrSwapsWithIt)
{
    const int index = indexOf(corner);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(scenes->setCurrentChildIndex(index));
    const SCENE_CHILD_INFO old = child(corner);
    SCENE_CHILD_INFO info;
    ASSERT_TRUE(scenes->getCurrentChildInfo(info));
    info.strChildId = spare;
    scenes->changeCurrentSceneChildDevice(info);

    ASSERT_TRUE(waitUntil([&] { return live(spare); }, 60000));
    EXPECT_EQ(indexOf(spare), index);
    EXPECT_EQ(indexOf(corner), -1);
    EXPECT_EQ(scenes->getCurrentChildIndex(), index);
    const SCENE_CHILD_INFO replaced = child(spare);
    EXPECT_EQ(replaced.nOrder, old.nOrder);
    EXPECT_EQ(replaced.nId, old.nId);
    // The replaced camera's source goes: at once, or, where its detach failed on a loaded machine,
    // when the rebuild thread takes it out again.
    EXPECT_TRUE(waitUntil(
        [&] { return !scenes->attachedSources().contains(corner) && !scenes->createdSources().contains(corner); },
        60000))
        << "the replaced camera's source stayed (attached " << scenes->attachedSources().contains(corner)
        << ", created " << scenes->createdSources().contains(corner) << ")";
    EXPECT_TRUE(scenes->isRebuildThreadRunning());
    // The new child keeps the old one's height and corner.
    const QRect rect = rectOf(overlayOf(spare));
    SCOPED_TRACE(rectString(rect).toStdString() + " " + rectString(expectedRect(child(spare))).toStdString());
    EXPECT_EQ(rect, expectedRect(child(spare)));
    EXPECT_NEAR(rect.x() + rect.width(), 1280, 1);
    EXPECT_NEAR(rect.y() + rect.height(), 720, 1);

    // The camera of the other child: the two swap places; the selection stays.
    const SCENE_CHILD_INFO fullBefore = child(full);
    const SCENE_CHILD_INFO replacedBefore = child(spare);
    ASSERT_TRUE(scenes->getCurrentChildInfo(info));
    info.strChildId = full;
    scenes->changeCurrentSceneChildDevice(info);
    ASSERT_TRUE(waitUntil([&] { return live(full) && live(spare); }, 60000));
    EXPECT_EQ(scenes->getCurrentChildIndex(), index);
    EXPECT_EQ(child(full).nId, replaced.nId);
    EXPECT_EQ(child(full).nOrder, replaced.nOrder);
    EXPECT_EQ(child(spare).nId, fullBefore.nId);
    EXPECT_EQ(child(spare).nOrder, fullBefore.nOrder);
    // Heights are exchanged as stored; the widths follow each camera's shape.
    const SCENE_CHILD_INFO replacedNow = child(full);
    EXPECT_FLOAT_EQ(child(spare).fHeight, fullBefore.fHeight);
    EXPECT_FLOAT_EQ(replacedNow.fHeight, replacedBefore.fHeight);
    EXPECT_EQ(rectOf(overlayOf(spare)), expectedRect(child(spare)));
    EXPECT_EQ(rectOf(overlayOf(full)), expectedRect(replacedNow));
    EXPECT_EQ(rectOf(overlayOf(spare)).height(), 720);

    // The selected camera itself: nothing changes.
    const QMap<QString, int> sources = scenes->attachedSources();
    ASSERT_TRUE(scenes->getCurrentChildInfo(info));
    scenes->changeCurrentSceneChildDevice(info);
    EXPECT_EQ(scenes->attachedSources(), sources);
}

TEST_F(SceneChildren, RestorePutsEveryChildBackIntoItsCell)
{
    const QString big = idInSlot(1);
    const QString small = idInSlot(2);
    ASSERT_TRUE(live(big) && live(small));
    // Turned, mirrored and zoomed out of place first.
    scenes->updateSceneChildAngle(small, VexaGstOverlayParam::SOURCE_ROTATE(2), VexaGstOverlayParam::SOURCE_FLIP(1));
    scenes->updateSceneChildPosition(small, 0.3f, 0.3f, 0.25f, 0.25f, 1.5f);
    ASSERT_TRUE(scenes->restoreCurrentScene());
    const SCENE_CHILD_INFO s = child(small);
    EXPECT_EQ(s.nRotate, 0);
    EXPECT_EQ(s.nFlip, 0);
    EXPECT_FLOAT_EQ(s.fZoomSize, 1.0f);
    // A 16:9 picture fills its cell; a 4:3 one keeps its shape at the cell's height, centred
    // and then flush with the output's edge.
    const bool smallIs43 = pictureOf(small) == QSize(640, 480);
    EXPECT_NEAR(s.fPosX, smallIs43 ? 0.8125f : 0.75f, 1e-5);
    EXPECT_NEAR(s.fPosY, 0.75f, 1e-5);
    EXPECT_NEAR(s.fWidth, smallIs43 ? 0.1875f : 0.25f, 1e-5);
    EXPECT_EQ(rectOf(overlayOf(small)), smallIs43 ? QRect(1040, 540, 240, 180) : QRect(960, 540, 320, 180));
    const bool bigIs43 = pictureOf(big) == QSize(640, 480);
    EXPECT_EQ(rectOf(overlayOf(big)), bigIs43 ? QRect(160, 0, 960, 720) : QRect(0, 0, 1280, 720));
    EXPECT_EQ(overlayOf(small).rotate, VexaGstOverlayParam::SOURCE_ROTATE(0));
}

TEST_F(SceneChildren, ShowingOneChildOnlyHidesTheOthers)
{
    const QString big = idInSlot(1);
    const QString small = idInSlot(2);
    scenes->showTargetDisplayOnly(false, small);
    EXPECT_DOUBLE_EQ(overlayOf(small).alpha, 1.0);
    EXPECT_DOUBLE_EQ(overlayOf(big).alpha, 0.0);
    scenes->showTargetDisplayOnly(true, QString());
    EXPECT_DOUBLE_EQ(overlayOf(small).alpha, 1.0);
    EXPECT_DOUBLE_EQ(overlayOf(big).alpha, 1.0);
}

// 200 removals and arrivals of a camera in about 30 s while the graph runs: the final state is
// the cameras present, and no engine source, thread, controller or descriptor is left behind
// (each no-device picture is checked by small pipelines of its own, whose descriptors must
// come back).
TEST_F(SceneChildren, AHotPlugStormLeavesNothingBehind)
{
    const QString stormed = idInSlot(2);
    ASSERT_TRUE(live(stormed));
    const char* entry = nullptr;
    for (const char* e : kEntries) {
        if (cameraPath(QString::fromLatin1(e).section(QLatin1Char(':'), 0, 0)) == stormed) {
            entry = e;
        }
    }
    ASSERT_NE(entry, nullptr);
    // The controllers of earlier removals are gone once their grace time is over.
    ASSERT_TRUE(waitUntil([&] { return scenes->retiredDeviceControllerCount() == 0; },
                          SceneManager::kControllerGraceMs + 30000));
    waitUntil([] { return false; }, 500);
    const int descriptorsBefore = openDescriptors();
    printf("descriptors before: %s\n", qPrintable(descriptorSummary()));
    const int ringBefore = scenes->ringThreadsRunning();
    const int threadsBefore = lumi::test::processThreads() - ringBefore;
    const int sourcesBefore = engineSources();
    const int controllersBefore = scenes->deviceControllerCount();

    QElapsedTimer clock;
    clock.start();
    // The provider's own index, not the monitor's list, which follows it a little later.
    int index = deviceIndexOf(stormed);
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(removeCameraAt(index)) << "pair " << i;
        waitUntil([] { return false; }, 70);
        index = addCamera(entry);
        ASSERT_GE(index, 0) << "pair " << i;
        waitUntil([] { return false; }, 70);
    }
    printf("200 pairs in %lld ms\n", static_cast<long long>(clock.elapsed()));

    // The final state is the cameras present: all three listed, the scene's children live.
    ASSERT_TRUE(waitUntil([&] { return DeviceManager::singleton()->getDeviceList().size() == 3; }, 30000));
    ASSERT_TRUE(waitUntil([&] {
        for (const SCENE_CHILD_INFO& c : children()) {
            if (!live(c.strChildId)) {
                return false;
            }
        }
        return true;
    }, 180000)) << "state " << child(stormed).nState;
    EXPECT_TRUE(scenes->m_bIsGraphRun);
    EXPECT_TRUE(scenes->textSources().isEmpty());
    EXPECT_EQ(scenes->pendingGraphEvents(), 0);
    EXPECT_EQ(rectOf(overlayOf(stormed)), expectedRect(child(stormed)));
    EXPECT_EQ(scenes->deviceControllerCount(), controllersBefore);

    // Nothing left behind: the engine's sources, threads and descriptors are back where they were.
    // On a loaded machine the last events of the storm may still be handled a while after every
    // child is live (a detach waiting for the mixer, a picture check finishing on the main loop),
    // and a removed controller may be closed a little after its grace time: those settle, a leak
    // does not.
    // Each ring thread started meanwhile (there are at most 100, started on first use) holds the
    // wake-up descriptor of its event loop; beyond those a few may come and go (the X server's
    // and the engine's connections), but nothing grows with the 200 cameras made and deleted.
    // The storm's last reports are handled first: each arrival still queued rebuilds the child.
    EXPECT_TRUE(quiet(180000));
    const auto settled = [&] {
        const int ring = scenes->ringThreadsRunning();
        return scenes->retiredDeviceControllerCount() == 0 && engineSources() == sourcesBefore
               && lumi::test::processThreads() - ring <= threadsBefore + 3
               && openDescriptors() <= descriptorsBefore + (ring - ringBefore) + 16;
    };
    waitUntil(settled, 120000);
    EXPECT_EQ(engineSources(), sourcesBefore);
    EXPECT_EQ(engineSources(), scenes->createdSources().size() + scenes->textSources().size())
        << "created " << mapString(scenes->createdSources()) << " attached " << mapString(scenes->attachedSources());
    EXPECT_EQ(scenes->retiredDeviceControllerCount(), 0);
    EXPECT_EQ(g_controllersAlive.load(), scenes->deviceControllerCount());
    // Read again until the count holds: a thread that comes and goes (a pool worker started for a
    // moment) is not one the storm left behind.
    int ringAfter = 0;
    int threadsAfter = 0;
    waitUntil(
        [&] {
            ringAfter = scenes->ringThreadsRunning();
            threadsAfter = lumi::test::processThreads() - ringAfter;
            return threadsAfter <= threadsBefore + 3;
        },
        20000);
    const int descriptorsAfter = openDescriptors();
    printf("threads %d -> %d, ring threads %d -> %d, descriptors %d -> %d\n", threadsBefore, threadsAfter,
           ringBefore, ringAfter, descriptorsBefore, descriptorsAfter);
    printf("descriptors after: %s\n", qPrintable(descriptorSummary()));
    EXPECT_LE(threadsAfter, threadsBefore + 3);
    EXPECT_LE(descriptorsAfter, descriptorsBefore + (ringAfter - ringBefore) + 16);
}

// A layout switch that comes while a camera that has just come back is being rebuilt (the
// arrival handled on a ring thread, the switch on the test's): the camera ends with one source,
// and every source in the mixer belongs to a child or its message. Two sources made for the one
// camera at once left one of them in the mixer untracked, running for good.
TEST_F(SceneChildren, ASwitchDuringACamerasReturnLeavesNoUntrackedSource)
{
    ASSERT_TRUE(scenes->setCurrentSceneIndex(1, true));
    const QString returning = idInSlot(2);
    ASSERT_FALSE(returning.isEmpty());
    ASSERT_TRUE(quiet(180000));
    const char* entry = nullptr;
    for (const char* e : kEntries) {
        if (cameraPath(QString::fromLatin1(e).section(QLatin1Char(':'), 0, 0)) == returning) {
            entry = e;
        }
    }
    ASSERT_NE(entry, nullptr);
    const auto inMixer = [&] {
        const int source = scenes->attachedSources().value(returning, -1);
        return live(returning) && source >= 0 && scenes->graph()->getSourceFromGraph(source) != nullptr;
    };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(removeCamera(returning));
        ASSERT_TRUE(waitUntil([&] { return scenes->textSources().contains(returning); }, 30000));
        ASSERT_GE(addCamera(entry), 0);
        // The arrival's rebuild has begun once the placeholder's message is gone.
        waitUntil([&] { return !scenes->textSources().contains(returning); }, 30000);
        ASSERT_TRUE(scenes->setCurrentSceneIndex(1, true));
        ASSERT_TRUE(waitUntil(inMixer, 60000)) << "attached " << mapString(scenes->attachedSources());
    }
    // A detach or a rebuild under way leaves a source out of the maps for a moment: the state
    // settles, a stray source stays.
    QList<int> stray;
    const bool settled = waitUntil([&] {
        stray = strayInMixer();
        return stray.isEmpty() && inMixer() && scenes->pendingGraphEvents() == 0
               && scenes->createdSources().value(returning, -1) == scenes->attachedSources().value(returning, -2);
    }, 60000);
    QStringList ids;
    for (int id : stray) {
        ids << QString::number(id);
    }
    EXPECT_TRUE(settled) << "in the mixer for no child: " << ids.join(QLatin1Char(' ')).toStdString() << "; attached "
                         << mapString(scenes->attachedSources()) << "; created " << mapString(scenes->createdSources());
}

// A camera whose child is in another scene than the one shown (kept running out of sight) is
// unplugged and plugged in again: its no-device picture and message, put out of sight at the
// removal, go when it is back, and it comes live when its scene is shown again.
TEST_F(SceneChildren, ACameraBackWhileItsChildIsOutOfSightLeavesNoPicture)
{
    // Scene 0 shows one camera; scene 1 shows it and another.
    ASSERT_TRUE(scenes->setCurrentSceneIndex(0, true));
    const QString shown = idInSlot(1);
    ASSERT_EQ(children().size(), 1);
    ASSERT_TRUE(scenes->setCurrentSceneIndex(1, true));
    QString hidden;
    for (const SCENE_CHILD_INFO& c : children()) {
        if (c.strChildId != shown) {
            hidden = c.strChildId;
        }
    }
    ASSERT_FALSE(hidden.isEmpty());
    ASSERT_TRUE(quiet(180000));
    ASSERT_TRUE(scenes->setCurrentSceneIndex(0, true));
    const char* entry = nullptr;
    for (const char* e : kEntries) {
        if (cameraPath(QString::fromLatin1(e).section(QLatin1Char(':'), 0, 0)) == hidden) {
            entry = e;
        }
    }
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(waitUntil([&] { return live(shown) && scenes->pendingGraphEvents() == 0; }, 60000));
    ASSERT_TRUE(removeCamera(hidden));
    // (Plugged in again whatever happens, for the tests after this one.)
    EXPECT_TRUE(waitUntil([&] { return scenes->textSources().contains(hidden); }, 30000));
    ASSERT_GE(addCamera(entry), 0);
    // Back: neither the picture nor the message stays, in the maps or in the engine.
    const auto gone = [&] {
        return DeviceManager::singleton()->isInDeviceList(hidden) && !scenes->textSources().contains(hidden)
               && !scenes->attachedSources().contains(hidden) && !scenes->createdSources().contains(hidden)
               && engineSources() == scenes->createdSources().size() && scenes->pendingGraphEvents() == 0;
    };
    EXPECT_TRUE(waitUntil(gone, 30000)) << "attached " << mapString(scenes->attachedSources()) << "; created "
                                        << mapString(scenes->createdSources()) << "; texts "
                                        << mapString(scenes->textSources()) << "; engine " << engineSources();
    EXPECT_TRUE(live(shown));
    ASSERT_TRUE(scenes->setCurrentSceneIndex(1, true));
    EXPECT_TRUE(waitUntil([&] { return live(hidden) && live(shown); }, 60000));
}

// A stop on another thread while a camera change of the selected child, or a child's rebuild,
// is under way (held open inside the controller factory, which both reach right after the
// engine made the new capture source): the graph is deleted only once the operation is done,
// so the operation never works on a deleted graph and leaves no source entry of it behind.
TEST_F(SceneChildren, AStopWaitsForACameraChangeOrARebuildUnderWay)
{
    struct Case {
        const char* name;
        // Starts the operation on the child in slot 2 (`target`) with the camera outside the
        // scene (`outside`); returns the camera whose source the operation builds.
        std::function<QString(SceneManager*, const QString& target, const QString& outside)> run;
    };
    const Case cases[] = {
        {"camera change",
         [](SceneManager* scenes, const QString&, const QString& outside) {
             SCENE_CHILD_INFO info;
             scenes->getCurrentChildInfo(info);
             info.strChildId = outside;
             scenes->changeCurrentSceneChildDevice(info);
             return outside;
         }},
        {"rebuild",
         [](SceneManager* scenes, const QString& target, const QString&) {
             scenes->rebuildSceneChild(target, nullptr, false);
             return target;
         }},
    };
    const int stopErrors = lumi::test::LogCapture::instance().count(QStringLiteral("stopping anyway"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!scenes->graph()) {
            const int before = graphRuns;
            ASSERT_TRUE(scenes->startGraph(widget));
            ASSERT_TRUE(waitUntil([&] { return graphRuns > before; }, 30000));
        }
        ASSERT_TRUE(scenes->setCurrentSceneIndex(1, true));
        const QString target = idInSlot(2);
        const QString outside = cameraOutsideScene();
        ASSERT_FALSE(target.isEmpty());
        ASSERT_FALSE(outside.isEmpty());
        ASSERT_TRUE(waitUntil([&] { return live(idInSlot(1)) && live(target); }, 60000));
        ASSERT_TRUE(scenes->setCurrentChildIndex(indexOf(target)));
        // The controllers go, so that the operation asks the factory for the new source's one.
        for (const QString& id : {target, outside}) {
            scenes->deleteDeviceController(id);
        }

        // The factory holds its first call open until the stop has returned (the stopping
        // thread wakes it) or three quarters of the stop's bound have passed, and notes what it
        // found when it let go. (Its state is shared: a copy of the factory may still be running
        // on another thread later.)
        struct Hold {
            std::atomic<bool> claimed{false};
            std::atomic<bool> held{false};
            std::atomic<bool> stopReturned{false};
            lumi::test::Notifier stopped;
            std::atomic<bool> stopReturnedWhileHeld{false};
            std::atomic<bool> graphWhenReleased{false};
        };
        auto hold = std::make_shared<Hold>();
        SceneManager* manager = scenes;
        scenes->setDeviceControllerFactory(
            [hold, manager](const QString& product) -> std::unique_ptr<VexaGstDeviceController> {
                if (!hold->claimed.exchange(true)) {
                    hold->held = true;
                    hold->stopped.waitFor([&] { return hold->stopReturned.load(); },
                                          SceneManager::kStopGraphWaitBoundMs * 3 / 4);
                    hold->stopReturnedWhileHeld = hold->stopReturned.load();
                    hold->graphWhenReleased = manager->graph() != nullptr;
                }
                return countingController(product);
            });
        // Only the operation under test rebuilds meanwhile.
        scenes->stopRebuildThread();

        std::atomic<bool> operationDone{false};
        std::thread operation([&] {
            c.run(manager, target, outside);
            operationDone = true;
        });
        const bool reached = waitUntil([&] { return hold->held.load() || operationDone.load(); }, 60000);
        std::thread stop;
        if (reached && hold->held) {
            stop = std::thread([hold, manager] {
                manager->stopGraph();
                hold->stopReturned = true;
                hold->stopped.notify();
            });
        }
        EXPECT_TRUE(waitUntil([&] { return operationDone && (!stop.joinable() || hold->stopReturned); }, 120000));
        operation.join();
        if (stop.joinable()) {
            stop.join();
        }
        scenes->setDeviceControllerFactory(countingController);
        ASSERT_TRUE(hold->held.load()) << "the operation never asked for a controller";

        EXPECT_FALSE(hold->stopReturnedWhileHeld.load()) << "the stop returned while the operation was under way";
        EXPECT_TRUE(hold->graphWhenReleased.load()) << "the graph was deleted under the operation";
        // Stopped: no graph, and nothing of the old graph is counted as made or attached.
        EXPECT_EQ(scenes->graph(), nullptr);
        EXPECT_FALSE(scenes->m_bIsGraphRun);
        EXPECT_TRUE(scenes->createdSources().isEmpty()) << mapString(scenes->createdSources());
        EXPECT_TRUE(scenes->attachedSources().isEmpty()) << mapString(scenes->attachedSources());
        EXPECT_TRUE(scenes->textSources().isEmpty()) << mapString(scenes->textSources());
    }
    EXPECT_EQ(lumi::test::LogCapture::instance().count(QStringLiteral("stopping anyway")), stopErrors);

    // The graph comes back with every child of the scene live.
    const int before = graphRuns;
    ASSERT_TRUE(scenes->startGraph(widget));
    ASSERT_TRUE(waitUntil([&] { return graphRuns > before; }, 30000));
    EXPECT_TRUE(waitUntil([&] {
        for (const SCENE_CHILD_INFO& c : children()) {
            if (!live(c.strChildId)) {
                return false;
            }
        }
        return !children().isEmpty();
    }, 60000));
}

// A change of the selected child's camera while a rebuild of that child is under way on another
// thread (a camera's arrival handled on a ring thread does the same): the rebuild is held open
// inside the controller factory, which it reaches after the engine made the child's new capture
// source and before that source is listed and attached. The change must not take the child out
// under it: the camera it replaces ends with no source at all, neither the rebuild's new one nor
// the one before it, and no source stays in the mixer untracked.
TEST_F(SceneChildren, ACameraChangeDuringARebuildOfTheChildLeavesTheReplacedCameraNoSource)
{
    if (!scenes->graph()) {
        const int before = graphRuns;
        ASSERT_TRUE(scenes->startGraph(widget));
        ASSERT_TRUE(waitUntil([&] { return graphRuns > before; }, 30000));
    }
    ASSERT_TRUE(quiet(120000)) << "attached " << mapString(scenes->attachedSources());
    const QString target = idInSlot(2);
    const QString outside = cameraOutsideScene();
    ASSERT_FALSE(target.isEmpty());
    ASSERT_FALSE(outside.isEmpty());
    ASSERT_TRUE(scenes->setCurrentChildIndex(indexOf(target)));
    // The target's controller goes, so that its rebuild asks the factory for a new one.
    scenes->deleteDeviceController(target);

    // The factory holds its first call open until the child has left the scene or five seconds
    // have passed (a change that waits for the rebuild never takes the child out meanwhile). It
    // looks again when the change has returned (the changing thread wakes it): a change that
    // takes the child out without waiting has done so by then.
    struct Hold {
        std::atomic<bool> claimed{false};
        std::atomic<bool> held{false};
        lumi::test::Notifier changed;
        std::atomic<bool> childLeftWhileHeld{false};
    };
    auto hold = std::make_shared<Hold>();
    SceneManager* manager = scenes;
    // (Both threads that may call it have ended before the factory is replaced below.)
    scenes->setDeviceControllerFactory(
        [this, hold, target](const QString& product) -> std::unique_ptr<VexaGstDeviceController> {
            if (!hold->claimed.exchange(true)) {
                hold->held = true;
                hold->changed.waitFor([&] { return indexOf(target) < 0; }, 5000);
                hold->childLeftWhileHeld = indexOf(target) < 0;
            }
            return countingController(product);
        });
    // Only the rebuild under test runs meanwhile.
    scenes->stopRebuildThread();

    std::atomic<bool> rebuildDone{false};
    std::thread rebuild([&] {
        manager->rebuildSceneChild(target, nullptr, false);
        rebuildDone = true;
    });
    const bool reached = waitUntil([&] { return hold->held.load() || rebuildDone.load(); }, 60000);
    std::atomic<bool> changeDone{false};
    std::thread change([&] {
        SCENE_CHILD_INFO info;
        manager->getCurrentChildInfo(info);
        info.strChildId = outside;
        manager->changeCurrentSceneChildDevice(info);
        changeDone = true;
        hold->changed.notify();
    });
    EXPECT_TRUE(waitUntil([&] { return rebuildDone && changeDone; }, 120000));
    rebuild.join();
    change.join();
    scenes->setDeviceControllerFactory(countingController);
    ASSERT_TRUE(reached && hold->held) << "the rebuild never asked for a controller";
    EXPECT_FALSE(hold->childLeftWhileHeld.load()) << "the change took the child out during its rebuild";

    EXPECT_TRUE(waitUntil([&] { return live(outside); }, 60000));
    EXPECT_EQ(indexOf(target), -1);
    // A detach under way leaves a source out of the maps for a moment: the state settles.
    QList<int> stray;
    const bool settled = waitUntil([&] {
        stray = strayInMixer();
        return stray.isEmpty() && !scenes->attachedSources().contains(target)
               && !scenes->createdSources().contains(target);
    }, 60000);
    EXPECT_TRUE(settled) << "attached " << mapString(scenes->attachedSources()) << "; created "
                         << mapString(scenes->createdSources()) << "; " << stray.size() << " in the mixer for no child";
}

int main(int argc, char** argv)
{
    return lumi::test::runSceneTests(argc, argv, allCameras(), 3);
}
