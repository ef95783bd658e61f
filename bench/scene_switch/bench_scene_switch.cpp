// How fast a scene switch reaches the output, against one output frame interval and against
// opening one camera, measured in one run of the scene manager with its graph on the OpenGL
// output (1280x720 at 30/1) and two to four test cameras:
//
//   switch   t0 = the call of setCurrentSceneIndex (every camera of every scene already runs,
//            kept out of sight while its scene is not shown); t1 = the arrival at the output
//            tee of the first frame whose whole picture is the new scene's
//   create   t0 = the call of createVideoCaptureDeviceSync for one more camera (listed but in
//            no scene), then addSourceToGraphSync and a full-picture placement on top; t1 = the
//            arrival of the first frame that shows that camera over the whole picture (then it
//            is detached and deleted, untimed)
//   frame    the intervals between output frames while nothing changes
//
// Every camera shows a still picture of its own colour, so a frame tells which layout it
// shows: the frame scaled down to a 16x9 grid (one point per cell of the layouts) is compared
// with a reference grid of each scene, taken once the scene has settled during the warm-up
// (which is not measured). Switches and creations alternate in a random order per round. The
// time is that of the frame's arrival at the output tee; the comparison runs behind a queue
// of its own, so it never holds the mixer up.
//
// Usage: tests/support/run-xvfb.sh bench/bundles/bench_scene_switch/bin/bench_scene_switch
//        [rounds per camera count, default 20] [camera count 2-4; default: 2, 3 and 4, each in
//        a process of its own]
// Prints per camera count the median (and min-max) of each time, the switch in frame
// intervals and the creation / switch ratio. Target: a switch within two frame intervals.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdio>
#include <mutex>
#include <random>
#include <vector>

#include <gst/gst.h>
#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include "BenchEnvironment.h"
#include "AppIdentity.h"
#include "Manager/DeviceManager.h"
#include "GlobalSettingController.h"
#include "MedianRange.h"
#include "SceneManager.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstPipGraph.h"
#include "VexaGstStreamCore.h"

namespace {

constexpr int kGridX = 16;
constexpr int kGridY = 9;
constexpr int kTolerance = 40; // per channel, against a reference taken from the same output
constexpr int kWaitMs = 5000;  // a frame of the new layout that has not come by then: a failure
constexpr int kCreateWaitMs = 15000;

struct Camera {
    const char* name;
    QRgb colour;
};
// The scene cameras, then the one opened by the creation side.
const Camera kCameras[] = {{"Bench Cam A", qRgb(220, 40, 40)},
                           {"Bench Cam B", qRgb(40, 200, 60)},
                           {"Bench Cam C", qRgb(40, 60, 220)},
                           {"Bench Cam D", qRgb(230, 210, 40)}};
const Camera kExtra = {"Bench Cam E", qRgb(200, 40, 200)};

using Clock = std::chrono::steady_clock;
using Grid = std::array<QRgb, kGridX * kGridY>;

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

bool sameGrid(const Grid& a, const Grid& b)
{
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::abs(qRed(a[i]) - qRed(b[i])) > kTolerance || std::abs(qGreen(a[i]) - qGreen(b[i])) > kTolerance
            || std::abs(qBlue(a[i]) - qBlue(b[i])) > kTolerance) {
            return false;
        }
    }
    return true;
}

// The graph's output tee, where the tap sits.
struct TeeAccess : VexaGstPipGraph {
    static GstElement* tee(VexaGstPipGraph* graph) { return static_cast<TeeAccess*>(graph)->m_videoTee; }
};

// The tap on the output. A probe on the tee's input stamps every frame's arrival (by its
// time stamp) and does nothing else, so the mixer's thread is never held up by the
// measurement. A branch of its own, behind a queue, scales each frame down on the GPU to one
// pixel per grid cell, downloads it and compares it with the wanted grid; a frame that
// matches gives back its arrival time at the tee.
//
//   tee ─► (probe: arrival times) ─► ... the graph's own branches
//    └──► queue ─► glcolorscale ─► 16x9 GL caps ─► gldownload ─► RGBA ─► appsink (grids)
class Tap {
public:
    explicit Tap(GstElement* tee) : m_tee(GST_ELEMENT(gst_object_ref(tee)))
    {
        m_teeSink = gst_element_get_static_pad(tee, "sink");
        m_probe = gst_pad_add_probe(m_teeSink, GST_PAD_PROBE_TYPE_BUFFER, onTeeBuffer, this, nullptr);
        GstElement* parent = GST_ELEMENT(gst_element_get_parent(tee));
        m_branch = gst_parse_bin_from_description(
            "queue max-size-buffers=0 max-size-bytes=0 max-size-time=0 ! glcolorscale ! "
            "video/x-raw(memory:GLMemory),width=16,height=9 ! gldownload ! video/x-raw,format=RGBA ! "
            "appsink name=grids sync=false max-buffers=0",
            TRUE, nullptr);
        if (!parent || !m_branch) {
            m_ok = false;
            return;
        }
        gst_object_ref(m_branch);
        gst_bin_add(GST_BIN(parent), m_branch);
        GstElement* sink = gst_bin_get_by_name(GST_BIN(m_branch), "grids");
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = onSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
        gst_object_unref(sink);
        m_teeSrc = gst_element_request_pad_simple(tee, "src_%u");
        GstPad* branchSink = gst_element_get_static_pad(m_branch, "sink");
        m_ok = gst_pad_link(m_teeSrc, branchSink) == GST_PAD_LINK_OK && gst_element_sync_state_with_parent(m_branch);
        gst_object_unref(branchSink);
        gst_object_unref(parent);
    }
    ~Tap()
    {
        gst_pad_remove_probe(m_teeSink, m_probe);
        gst_object_unref(m_teeSink);
        if (m_teeSrc) {
            GstPad* peer = gst_pad_get_peer(m_teeSrc);
            if (peer) {
                gst_pad_unlink(m_teeSrc, peer);
                gst_object_unref(peer);
            }
            gst_element_release_request_pad(m_tee, m_teeSrc);
            gst_object_unref(m_teeSrc);
        }
        if (m_branch) {
            gst_element_set_state(m_branch, GST_STATE_NULL);
            GstObject* parent = gst_element_get_parent(m_branch);
            if (parent) {
                gst_bin_remove(GST_BIN(parent), m_branch);
                gst_object_unref(parent);
            }
            gst_object_unref(m_branch);
        }
        gst_object_unref(m_tee);
    }
    bool ok() const { return m_ok; }

    // Looks for the first frame from now on that matches the grid; its arrival comes by found().
    void arm(const Grid& wanted)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_wanted = wanted;
        m_armedAt = Clock::now();
        m_found = false;
        m_mode = Mode::Find;
    }
    bool found(Clock::time_point* at)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_found && at) {
            *at = m_foundAt;
        }
        return m_found;
    }
    // The grid of the next frame; false when none came.
    bool reference(Grid* grid)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_found = false;
            m_armedAt = Clock::now();
            m_mode = Mode::Reference;
        }
        if (!waitFor([this] { return found(nullptr); }, kWaitMs)) {
            return false;
        }
        std::lock_guard<std::mutex> lock(m_lock);
        *grid = m_reference;
        return true;
    }
    // What the latest frame looked like against the wanted grid, for a failure's report.
    QString lastAgainstWanted()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        int differing = 0;
        QString first;
        for (size_t i = 0; i < m_lastGrid.size(); ++i) {
            Grid a{}, b{};
            a[0] = m_lastGrid[i];
            b[0] = m_wanted[i];
            if (!sameGrid(a, b)) {
                if (differing++ == 0) {
                    first = QStringLiteral("cell %1: %2 instead of %3").arg(i).arg(m_lastGrid[i], 8, 16).arg(m_wanted[i], 8, 16);
                }
            }
        }
        return QStringLiteral("%1 cells differ (%2), stamp known %3").arg(differing).arg(first).arg(m_lastKnown);
    }
    void stop()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_mode = Mode::Idle;
    }
    // The intervals between frames seen while counting, then forgotten.
    std::vector<double> takeIntervals()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<double> out;
        out.swap(m_intervals);
        return out;
    }
    void countIntervals(bool on)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_counting = on;
        m_hasLast = false;
    }

    static bool waitFor(const std::function<bool()>& condition, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > timeoutMs) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QThread::usleep(500);
        }
        return true;
    }

private:
    enum class Mode { Idle, Find, Reference };

    static GstPadProbeReturn onTeeBuffer(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        const Clock::time_point now = Clock::now();
        auto* self = static_cast<Tap*>(data);
        const GstClockTime pts = GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info));
        std::lock_guard<std::mutex> lock(self->m_lock);
        self->m_arrivals[self->m_nextArrival] = {pts, now};
        self->m_nextArrival = (self->m_nextArrival + 1) % self->m_arrivals.size();
        if (self->m_counting) {
            if (self->m_hasLast) {
                self->m_intervals.push_back(msBetween(self->m_last, now));
            }
            self->m_last = now;
            self->m_hasLast = true;
        }
        return GST_PAD_PROBE_OK;
    }

    static GstFlowReturn onSample(GstAppSink* sink, gpointer data)
    {
        auto* self = static_cast<Tap*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) {
            return GST_FLOW_OK;
        }
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstVideoInfo info;
        GstVideoFrame frame;
        Grid grid{};
        bool read = false;
        if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample))
            && gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
            const auto* pixels = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
            const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
            for (int y = 0; y < kGridY; ++y) {
                for (int x = 0; x < kGridX; ++x) {
                    const uint8_t* p = pixels + y * stride + x * 4;
                    grid[y * kGridX + x] = qRgb(p[0], p[1], p[2]);
                }
            }
            gst_video_frame_unmap(&frame);
            read = true;
        }
        const GstClockTime pts = GST_BUFFER_PTS(buffer);
        gst_sample_unref(sample);
        if (!read) {
            return GST_FLOW_OK;
        }
        std::lock_guard<std::mutex> lock(self->m_lock);
        if (self->m_mode == Mode::Idle || self->m_found) {
            return GST_FLOW_OK;
        }
        // The frame's arrival at the tee; a frame that reached the tee before the arming
        // cannot count (it was mixed before the change).
        Clock::time_point arrived{};
        bool known = false;
        for (const auto& arrival : self->m_arrivals) {
            if (arrival.first == pts) {
                arrived = arrival.second;
                known = true;
            }
        }
        self->m_lastGrid = grid;
        self->m_lastKnown = known;
        if (!known || arrived < self->m_armedAt) {
            return GST_FLOW_OK;
        }
        if (self->m_mode == Mode::Reference) {
            self->m_reference = grid;
            self->m_found = true;
        } else if (sameGrid(grid, self->m_wanted)) {
            self->m_foundAt = arrived;
            self->m_found = true;
        }
        return GST_FLOW_OK;
    }

    GstElement* m_tee = nullptr;
    GstPad* m_teeSink = nullptr;
    GstPad* m_teeSrc = nullptr;
    GstElement* m_branch = nullptr;
    gulong m_probe = 0;
    bool m_ok = false;
    std::mutex m_lock;
    Mode m_mode = Mode::Idle;
    Grid m_wanted{};
    Grid m_reference{};
    Grid m_lastGrid{};
    bool m_lastKnown = false;
    bool m_found = false;
    Clock::time_point m_armedAt;
    Clock::time_point m_foundAt;
    std::array<std::pair<GstClockTime, Clock::time_point>, 256> m_arrivals{};
    size_t m_nextArrival = 0;
    bool m_counting = false;
    bool m_hasLast = false;
    Clock::time_point m_last;
    std::vector<double> m_intervals;
};

QString pathOf(const char* name)
{
    VexaGstDeviceMonitor* monitor = VexaGstDeviceMonitor::instance();
    for (int i = 0; i < monitor->videoDeviceSize(); ++i) {
        const VexaGstVideoDevice device = monitor->videoDevice(i);
        if (device.name == QLatin1String(name)) {
            return device.getPath();
        }
    }
    return QString();
}

SCENE_CHILD_INFO childAt(int id, const QString& path, bool full)
{
    SCENE_CHILD_INFO child;
    child.nId = id;
    child.strChildId = path;
    child.fPosX = full ? 0.0f : 0.75f;
    child.fPosY = full ? 0.0f : 0.75f;
    child.fWidth = full ? 1.0f : 0.25f;
    child.fHeight = full ? 1.0f : 0.25f;
    child.nOrder = full ? 100 : 200;
    return child;
}

int fail(const char* what)
{
    std::fprintf(stderr, "bench_scene_switch: %s\n", what);
    return 1;
}

// One camera count, in this process.
int runCount(QApplication& app, int cameras, int rounds)
{
    (void)app;
    SceneManager* scenes = SceneManager::singleton();
    DeviceManager::singleton()->startDeviceMonitor();
    if (!Tap::waitFor([&] { return DeviceManager::singleton()->getDeviceList().size() >= cameras + 1; }, 15000)) {
        return fail("the test cameras were not listed");
    }
    QStringList paths;
    for (int i = 0; i < cameras; ++i) {
        paths << pathOf(kCameras[i].name);
    }
    const QString extra = pathOf(kExtra.name);
    if (paths.contains(QString()) || extra.isEmpty()) {
        return fail("a test camera has no path");
    }

    // The program's default live-stream profile (three scenes of the first two cameras: one
    // full, then with the second in a bottom corner), and one scene more per further camera
    // pair: that camera full, the one before it in the bottom-right corner. The first camera
    // listed is not necessarily A: the default scenes take the list's order.
    scenes->setPipGraphResolutionIndex(2); // 1280x720
    GlobalSettingController::singleton()->setProfileList({QStringLiteral("LAB_IMG_LIVE_STREAM")});
    if (!scenes->loadCurrentProfile()) {
        return fail("the profile did not load");
    }
    for (int i = 1; i < cameras; ++i) {
        if (!scenes->addScene()) {
            return fail("a scene could not be added");
        }
        scenes->setCurrentSceneIndex(scenes->getSceneInfo().size() - 1, false);
        scenes->addSceneChild(childAt(1, paths.at(i), true), false);
        scenes->addSceneChild(childAt(2, paths.at(i - 1), false), false);
    }
    scenes->setCurrentSceneIndex(0, false);
    const int sceneCount = scenes->getSceneInfo().size();

    QWidget widget;
    widget.resize(320, 180);
    widget.setAttribute(Qt::WA_NativeWindow);
    widget.show();
    std::atomic<bool> ran{false};
    QObject::connect(scenes, &SceneManager::graphRun, [&] { ran = true; });
    if (!scenes->startGraph(&widget) || !Tap::waitFor([&] { return ran.load(); }, 30000)) {
        return fail("the graph did not run");
    }
    if (!Tap::waitFor([&] { return scenes->createdSources().size() >= cameras; }, 30000)) {
        return fail("the cameras of the scenes were not all opened at the start");
    }
    const int createdAtStart = scenes->captureSourcesCreated();
    Tap tap(TeeAccess::tee(scenes->graph()));
    if (!tap.ok()) {
        return fail("the measuring branch could not be added to the output");
    }

    // A reference: the output once it stands still (three grids alike, half a second apart)
    // and no longer shows the picture before.
    auto settled = [&](Grid* out, const Grid* before) {
        Grid last{};
        int alike = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kCreateWaitMs) {
            Grid grid;
            if (!tap.reference(&grid)) {
                return false;
            }
            alike = alike > 0 && sameGrid(grid, last) && !(before && sameGrid(grid, *before)) ? alike + 1 : 1;
            if (alike == 3) {
                *out = grid;
                return true;
            }
            last = grid;
            Tap::waitFor([] { return false; }, 500);
        }
        return false;
    };
    // Warm-up: every scene twice (the first pass lets every camera reach the mixer), the
    // reference of each taken on the second pass once it settled.
    std::vector<Grid> references(sceneCount);
    for (int pass = 0; pass < 2; ++pass) {
        for (int s = 0; s < sceneCount; ++s) {
            if (!scenes->setCurrentSceneIndex(s, true)) {
                return fail("a warm-up switch was refused");
            }
            const Grid* before = s > 0 ? &references[s - 1] : nullptr;
            if (pass == 0) {
                Tap::waitFor([] { return false; }, 1000);
            } else if (!settled(&references[s], before)) {
                return fail("no settled output for a reference");
            }
        }
    }
    int current = sceneCount - 1;
    // The creation side's reference: its camera over the whole picture.
    VexaGstPipGraph* graph = scenes->graph();
    Grid extraReference{};
    auto create = [&](bool measure, double* ms) -> bool {
        const Clock::time_point t0 = Clock::now();
        if (measure) {
            tap.arm(extraReference);
        }
        const int id = graph->createVideoCaptureDeviceSync(extra, QSize(640, 360), VIDEO_FORMAT_YUY2,
                                                           VexaGstFrameRate(30, 1), true, true, VIDEO_DECODER_SOFTWARE,
                                                           QStringLiteral("default"), false);
        if (id < 0 || !graph->addSourceToGraphSync(id)) {
            std::fprintf(stderr, "the extra camera (source %d) was not created and attached\n", id);
            return false;
        }
        VexaGstOverlayParam param = graph->getOverlayInfo(id);
        param.xpos = 0;
        param.ypos = 0;
        param.width = 1280;
        param.height = 720;
        param.alpha = 1.0;
        param.zorder = VexaGstPipGraph::kMaxZOrder;
        graph->setOverlayInfo(id, param);
        bool ok = true;
        if (measure) {
            Clock::time_point t1;
            ok = Tap::waitFor([&] { return tap.found(&t1); }, kCreateWaitMs);
            *ms = ok ? msBetween(t0, t1) : 0.0;
            tap.stop();
            if (!ok) {
                std::fprintf(stderr, "the extra camera did not reach the output\n");
            }
        } else {
            ok = settled(&extraReference, &references[current]);
        }
        if (!graph->removeSourceFromGraphSync(id) || !graph->deleteSource(id)) {
            std::fprintf(stderr, "the extra camera (source %d) was not detached and deleted\n", id);
            ok = false;
        }
        // Back to the scene before the next step (untimed).
        tap.arm(references[current]);
        if (!Tap::waitFor([&] { return tap.found(nullptr); }, kCreateWaitMs)) {
            std::fprintf(stderr, "the output did not come back to scene %d after the extra camera: %s\n", current,
                         qPrintable(tap.lastAgainstWanted()));
            ok = false;
        }
        tap.stop();
        return ok;
    };
    auto switchTo = [&](int target, double* ms, double* callMs) -> bool {
        tap.arm(references[target]);
        const Clock::time_point t0 = Clock::now();
        if (!scenes->setCurrentSceneIndex(target, true)) {
            return false;
        }
        const Clock::time_point returned = Clock::now();
        Clock::time_point t1;
        const bool ok = Tap::waitFor([&] { return tap.found(&t1); }, kWaitMs);
        tap.stop();
        if (!ok) {
            std::fprintf(stderr, "no frame of scene %d within %d ms: %s\n", target, kWaitMs,
                         qPrintable(tap.lastAgainstWanted()));
        }
        current = target;
        *ms = ok ? msBetween(t0, t1) : 0.0;
        *callMs = msBetween(t0, returned);
        return ok;
    };
    double unused = 0.0;
    if (!create(false, &unused)) {
        return fail("the warm-up creation failed");
    }
    for (int s = 0; s < sceneCount; ++s) {
        if (sameGrid(references[s], extraReference)) {
            std::fprintf(stderr, "scene %d looks like the extra camera\n", s);
            return 1;
        }
        for (int t = s + 1; t < sceneCount; ++t) {
            if (sameGrid(references[s], references[t])) {
                std::fprintf(stderr, "scenes %d and %d look alike\n", s, t);
                return 1;
            }
        }
    }

    std::mt19937 rng(std::random_device{}());
    std::vector<double> switches, calls, creations;
    int missed = 0;
    for (int round = 0; round < rounds; ++round) {
        const bool switchFirst = rng() % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == switchFirst) {
                int target = int(rng() % (sceneCount - 1));
                target += target >= current ? 1 : 0;
                double ms = 0.0;
                double call = 0.0;
                if (switchTo(target, &ms, &call)) {
                    switches.push_back(ms);
                    calls.push_back(call);
                } else {
                    ++missed;
                }
            } else {
                double ms = 0.0;
                if (create(true, &ms)) {
                    creations.push_back(ms);
                } else {
                    ++missed;
                }
            }
            // A quiet stretch, where the frame intervals are counted.
            tap.countIntervals(true);
            Tap::waitFor([] { return false; }, 300 + int(rng() % 200));
            tap.countIntervals(false);
        }
    }
    const std::vector<double> intervals = tap.takeIntervals();
    if (switches.empty() || creations.empty() || intervals.size() < 10) {
        return fail("nothing was measured");
    }
    const Stats frame = statsOf(intervals);
    const Stats sw = statsOf(switches);
    const Stats call = statsOf(calls);
    const Stats cr = statsOf(creations);
    const int reopened = scenes->captureSourcesCreated() - createdAtStart;
    std::printf("\n%d cameras, %d scenes, 1280x720 at 30/1, %d rounds (%zu switches, %zu creations, %d missed)\n",
                cameras, sceneCount, rounds, switches.size(), creations.size(), missed);
    // The output's rate is 30/1: one frame interval is 33.3 ms. The intervals measured at the
    // tap are printed beside it (a loaded machine delivers frames in bursts).
    const double interval = 1000.0 / 30.0;
    std::printf("  frame interval            %7.1f ms nominal; measured %5.1f ms (%5.1f-%5.1f)\n", interval,
                frame.median, frame.low, frame.high);
    std::printf("  switch to first frame     %7.1f ms (%5.1f-%5.1f) = %.2f frame intervals\n", sw.median, sw.low,
                sw.high, sw.median / interval);
    std::printf("  of which the call         %7.1f ms (%5.1f-%5.1f)\n", call.median, call.low, call.high);
    std::printf("  create one capture source %7.1f ms (%5.1f-%5.1f) = %.1f x the switch\n", cr.median, cr.low,
                cr.high, cr.median / sw.median);
    std::printf("  capture sources opened by the switches: %d\n", reopened);
    std::printf("  target (median switch within two frame intervals, %.1f ms): %s\n", 2.0 * interval,
                sw.median <= 2.0 * interval ? "met" : "MISSED");
    std::fflush(stdout);
    scenes->stopGraph();
    return missed == 0 && reopened == 0 ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 20;
    const int only = argc > 2 ? atoi(argv[2]) : 0;
    if (only == 0) {
        // Each camera count in a fresh process: the scene manager is one per program.
        int result = 0;
        for (int cameras = 2; cameras <= 4; ++cameras) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QString::fromLocal8Bit(argv[0]), {QString::number(rounds), QString::number(cameras)});
            if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
                std::fprintf(stderr, "the run with %d cameras failed\n", cameras);
                result = 1;
            }
        }
        return result;
    }
    if (only < 2 || only > 4) {
        return fail("the camera count is 2, 3 or 4");
    }

    // A private application-data folder and the test cameras, each showing its colour.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        return fail("no temporary folder");
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QStringLiteral("config"))));
    QByteArray entries;
    QByteArray pictures;
    std::vector<Camera> used(kCameras, kCameras + only);
    used.push_back(kExtra);
    for (size_t i = 0; i < used.size(); ++i) {
        const QString picture = folder.filePath(QStringLiteral("camera%1.png").arg(i));
        QImage image(640, 360, QImage::Format_RGB32);
        image.fill(used[i].colour);
        if (!image.save(picture)) {
            return fail("a camera picture could not be written");
        }
        entries += QByteArray(used[i].name) + ":1234:" + QByteArray::number(0x5670 + int(i), 16) + ":YUY2/640x360@30\n";
        pictures += (pictures.isEmpty() ? "" : ";") + QByteArray(used[i].name) + "=" + QFile::encodeName(picture);
    }
    const QString camerasFile = folder.filePath(QStringLiteral("cameras.txt"));
    {
        QFile file(camerasFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(entries) != entries.size()) {
            return fail("the camera list could not be written");
        }
    }
    qputenv("LUMISCOPE_TEST_CAMERAS_FILE", QFile::encodeName(camerasFile));
    qputenv("LUMISCOPE_TEST_CAMERA_PICTURES", pictures);
    // The engine's GLib thread owns GLib's default context; Qt keeps its own dispatcher.
    qputenv("QT_NO_GLIB", "1");
    lumi::benchenv::appendPluginFolder(LUMI_PLUGIN_DIR);

    QApplication app(argc, argv);
    lumi::applyApplicationIdentity();
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    VexaGstStreamCore::init(LOG_LEVEL_ERROR, LOG_TYPE_QUEUE, QString());
    return runCount(app, only, rounds);
}
