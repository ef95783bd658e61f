// Films and network streams in the picture-in-picture graph: films made by the test with
// gst-launch-1.0 play, pause, seek, repeat and end as their mode says; an MP4 served by a local
// HTTP server and a live stream of a local RTSP server reach the mixer; URLs that refuse or
// stall end with one failed status while the graph keeps running. Runs under xvfb-run (OpenGL
// mixer) with a private PulseAudio server (the sound's monitor outputs).
#include <gtest/gtest.h>

#include <QProcess>
#include <QTcpServer>
#include <QUrl>
#include <atomic>
#include <cstdlib>
#include <memory>

#include "GraphOutputTap.h"
#include "MediaFixtures.h"
#include "MediaTestSupport.h"
#include "VexaGstLog.h"
#include "FilmSource.h"
#include "VexaGstPipGraph.h"
#include "VexaGstRenderer.h"
#include "VexaGstSingleGraph.h"

using lumi::test::ChildProcess;
using lumi::test::isBlack;
using lumi::test::isRed;
using lumi::test::MediaFixtures;
using lumi::test::waitEvents;

namespace {

// Drives films and network streams through real graphs and judges them by three things: the status
// signals, the state and position queries, and the colour of the output picture. The fixture
// builds a graph and counts its signals; a test then calls run(), which starts the graph and taps
// its output, and attaches sources before or after by creating, placing and adding them. Since the
// media is red over a black canvas, a red centre shows that a source reached the mixer. Waits
// serve events until a condition holds or a time limit passes. Registration happens in this static
// initialiser, before the tests run, and googletest owns the environment object.
const auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new lumi::test::MediaPulseEnvironment("engine_film_network_test"));

// Keeps the graph, its output tap and the latest or counted result of each signal. The slots are
// direct connections and run on whichever thread emits, so the results are atomics that the test
// thread can poll.
class FilmNetworkTest : public ::testing::Test {
protected:
    // Connects the signals before anything can run, so that early reports are counted too. The
    // graph is left stopped, because some tests check how it behaves before it runs.
    void SetUp() override
    {
        m_graph = lumi::test::makeMediaGraph();
        auto* graph = m_graph.get();
        QObject::connect(graph, &VexaGstBaseGraph::filmEnd, graph, [this](int) { ++m_filmEnds; }, Qt::DirectConnection);
        // Any status other than ADD_SOURCE_OK counts as one failure, whatever its reason.
        QObject::connect(graph, &VexaGstBaseGraph::addSourceStatus, graph,
                         [this](ADD_SOURCE_STATUS status, int) { ++(status == ADD_SOURCE_OK ? m_added : m_addFailed); },
                         Qt::DirectConnection);
        QObject::connect(graph, &VexaGstBaseGraph::createSourceStatus, graph,
                         [this](SOURCE_STATUS status, int) { m_created = status; }, Qt::DirectConnection);
        QObject::connect(graph, &VexaGstBaseGraph::stopFilmSourceStatus, graph,
                         [this](STOP_FILM_SOURCE_STATUS status, int) {
                             // The status is stored before the count goes up, so a test that waits
                             // for the count reads the status of that same stop.
                             m_stopStatus = status;
                             ++m_stops;
                         },
                         Qt::DirectConnection);
    }
    void TearDown() override
    {
        // The tap hangs on the graph's tee, so it goes before the graph is stopped.
        m_tap.reset();
        if (m_graph) {
            m_graph->stopGraph();
        }
        VexaGstLog::flush();
    }

    // Starts the graph and waits until it reports itself running, since runGraph() returning true
    // is not taken as enough. m_tap is null until this has succeeded, so tests read frames only
    // after it.
    void run()
    {
        ASSERT_TRUE(m_graph->runGraph());
        ASSERT_TRUE(waitEvents([&] { return m_graph->isGraphRunning(); }, 20000));
        m_tap = std::make_unique<lumi::test::OutputTap>(m_graph->videoTee());
    }

    // Fills the 320 x 240 canvas that makeMediaGraph() sets up, so the canvas centre, where
    // isRed() and isBlack() look, lies inside the source's picture.
    void placeFull(int id)
    {
        VexaGstOverlayParam place;
        place.width = 320;
        place.height = 240;
        EXPECT_TRUE(m_graph->setOverlayInfo(id, place));
    }

    FILM_STATE state(int id)
    {
        // A failed query would otherwise look like a stopped film; the expectation on the call
        // tells the two apart.
        FILM_STATE s = FILM_STATE_STOPPED;
        EXPECT_TRUE(m_graph->getFilmState(id, s));
        return s;
    }

    long long position(int id)
    {
        // The result of the call is left unchecked on purpose: the position can be unknown while a
        // film reopens or seeks. Callers poll and treat a negative value as not known yet.
        long long p = -1;
        m_graph->getFilmPosition(id, p);
        return p;
    }

    // A film of the fixtures, created (blocking check) and attached with the blocking form.
    int attachFilm(const char* file, FILM_PLAY_MODE mode)
    {
        const QString path = MediaFixtures::instance().path(QString::fromLatin1(file));
        EXPECT_FALSE(path.isEmpty());
        const int id = m_graph->createFilmSourceSync(path, mode, true, QStringLiteral("default"), false);
        // Expectations are used here because the ASSERT macros return void and cannot stand in a
        // function that returns an int.
        EXPECT_GE(id, 0);
        // The place is set between creation and attachment, so the film has its full-canvas place
        // from its first mixed frame.
        placeFull(id);
        EXPECT_TRUE(m_graph->addSourceToGraphSync(id));
        return id;
    }

    std::unique_ptr<lumi::test::MediaGraph> m_graph;
    // Declared after m_graph and therefore destroyed before it, even if TearDown did not get to
    // reset it.
    std::unique_ptr<lumi::test::OutputTap> m_tap;
    std::atomic<int> m_filmEnds{0};
    std::atomic<int> m_added{0};
    std::atomic<int> m_addFailed{0};
    // -1 means no report yet. A test that waits for a second report must set it back first.
    std::atomic<int> m_created{-1};
    std::atomic<int> m_stopStatus{-1};
    std::atomic<int> m_stops{0};
};

// Follows one play-once film from start to end, then plays it again from the stopped state to show
// that the end is reported once per playing.
TEST_F(FilmNetworkTest, AFilmPlaysOnceAndEndsOnce)
{
    run();
    const int id = attachFilm("film.mp4", FILM_PLAY_ONCE);
    EXPECT_EQ(state(id), FILM_STATE_PLAYING);
    long long duration = 0;
    ASSERT_TRUE(m_graph->getFilmDuration(id, duration));
    // 60 frames at 30 a second last 2000 ms; the 50 ms of play allow for the container's and the
    // sound codec's rounding.
    EXPECT_NEAR(duration, MediaFixtures::kFilmMs, 50);
    EXPECT_TRUE(waitEvents([&] { return isRed(m_tap->lastFrame()); }, 20000)) << "the film is not shown";
    lumi::test::expectRedSourceSnapshot(m_graph.get(), id, QSize(320, 240));
    ASSERT_TRUE(waitEvents([&] { return m_filmEnds.load() == 1; }, 30000)) << "no end";
    EXPECT_EQ(state(id), FILM_STATE_STOPPED);
    // One end only, and the graph goes on (the flushed film leaves the canvas).
    const int frames = m_tap->frames();
    // At 15 frames a second, two seconds bring about 30 output frames, so asking for more than 10
    // shows a running graph and still leaves room for a slow machine. The same time would reveal a
    // second end report.
    lumi::test::serveEvents(2000);
    EXPECT_EQ(m_filmEnds.load(), 1);
    EXPECT_GT(m_tap->frames(), frames + 10);
    // Played again from the stopped state: the file is reopened and shown.
    EXPECT_TRUE(m_graph->playFilm(id));
    EXPECT_EQ(state(id), FILM_STATE_PLAYING);
    EXPECT_TRUE(waitEvents([&] { return isRed(m_tap->lastFrame()); }, 20000));
    // The counter is not reset, so the end of the second playing shows as 2.
    ASSERT_TRUE(waitEvents([&] { return m_filmEnds.load() == 2; }, 30000));
}

// Checks the controls in the order a user might apply them: pause, seek while paused, play on, and
// run past the end. Refused repeats of play and pause must return false without changing the
// state.
TEST_F(FilmNetworkTest, PauseSeekAndRepeat)
{
    run();
    const int id = attachFilm("film.mkv", FILM_PLAY_REPEAT);
    ASSERT_TRUE(waitEvents([&] { return isRed(m_tap->lastFrame()); }, 20000));
    EXPECT_FALSE(m_graph->playFilm(id)) << "already playing";
    ASSERT_TRUE(m_graph->pauseFilm(id));
    EXPECT_EQ(state(id), FILM_STATE_PAUSED);
    EXPECT_FALSE(m_graph->pauseFilm(id)) << "already paused";
    const long long paused = position(id);
    lumi::test::serveEvents(700);
    // A film still playing would have moved by about 700 ms here, far beyond the 40 ms allowed.
    EXPECT_NEAR(position(id), paused, 40) << "a paused film moved";
    ASSERT_TRUE(m_graph->setFilmPosition(id, 1500));
    // The paused film settles at the new place (the position is unknown while it does).
    EXPECT_TRUE(waitEvents([&] { return std::llabs(position(id) - 1500) <= 100; }, 5000)) << position(id);
    ASSERT_TRUE(m_graph->playFilm(id));
    EXPECT_EQ(state(id), FILM_STATE_PLAYING);
    // Repeat: past its end the film starts again without an end report.
    long long last = position(id);
    bool wrapped = false;
    waitEvents(
        [&] {
            const long long now = position(id);
            // Detects the restart as a jump back of more than 500 ms: from 1900 to 100, 600 is
            // less than 1900 and it counts, while small steps back do not. Unknown positions (-1)
            // are skipped and last keeps the latest known one.
            wrapped = wrapped || (now >= 0 && now + 500 < last);
            last = now >= 0 ? now : last;
            return wrapped;
        },
        15000);
    EXPECT_TRUE(wrapped) << "the film did not start again";
    const int frames = m_tap->frames();
    lumi::test::serveEvents(1500);
    // A repeating film goes round without filmEnd, unlike the other two modes, so the count must
    // still be zero after the restart seen above.
    EXPECT_EQ(m_filmEnds.load(), 0);
    EXPECT_GT(m_tap->frames(), frames + 10);
    EXPECT_TRUE(isRed(m_tap->lastFrame()));
}

// Covers the mode that returns to the start at its end, and then the two forms of stopFilm(): one
// that only stops and one that also goes back to the first frame.
TEST_F(FilmNetworkTest, BackToTheFirstFrameAndStops)
{
    run();
    const int id = attachFilm("film.mp4", FILM_PLAY_BACK_TO_FIRST_FRAME);
    ASSERT_TRUE(waitEvents([&] { return m_filmEnds.load() == 1; }, 30000));
    EXPECT_EQ(state(id), FILM_STATE_STOPPED);
    // The reopened file waits at its start.
    EXPECT_TRUE(waitEvents([&] { return position(id) >= 0 && position(id) < 200; }, 10000));
    EXPECT_FALSE(m_graph->stopFilm(id, false)) << "a stopped film cannot stop";
    ASSERT_TRUE(m_graph->playFilm(id));
    // Lets the film get well past its start, so that the stop below happens in the middle of
    // playing.
    ASSERT_TRUE(waitEvents([&] { return position(id) > 500; }, 10000));
    // A plain stop reports at once.
    ASSERT_TRUE(m_graph->stopFilm(id, false));
    // A count of exactly 1 also shows that the refused stop above sent no report of its own.
    EXPECT_TRUE(waitEvents([&] { return m_stops.load() == 1; }, 5000));
    EXPECT_EQ(m_stopStatus.load(), STOP_FILM_SOURCE_OK);
    EXPECT_EQ(state(id), FILM_STATE_STOPPED);
    // A stop at the first frame reports once the reopened file is ready.
    ASSERT_TRUE(m_graph->playFilm(id));
    ASSERT_TRUE(m_graph->stopFilm(id, true));
    // The state is RETURNING between the call and the report, and becomes STOPPED once the report
    // has come.
    EXPECT_EQ(state(id), FILM_STATE_RETURNING);
    // m_stopStatus still holds the first stop's result until the second report, so the count is
    // awaited before the status is read.
    ASSERT_TRUE(waitEvents([&] { return m_stops.load() == 2; }, 10000));
    EXPECT_EQ(m_stopStatus.load(), STOP_FILM_SOURCE_OK);
    EXPECT_EQ(state(id), FILM_STATE_STOPPED);
}

// Uses a graph that is never run: first which files the media check lets through, then how the
// Async form reports a refusal, and last what film controls answer without a running graph.
TEST_F(FilmNetworkTest, TheMediaCheckAndTheRefusals)
{
    const struct {
        const char* file;
        bool accepted;
    } rows[] = {{"film.mp4", true},       {"film.avi", true},       {"h265-aac.mkv", true},
                {"h265-only.mkv", false}, {"sound.wav", false},     {"picture.png", false},
                {"garbage.bin", false},   {"truncated.mp4", false}, {"video-only.mp4", true}};
    // The H.265 film passes with an AAC track and fails without sound, while H.264 without sound
    // passes, so the check looks at the combination of streams and not only at the container.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const int id = m_graph->createFilmSourceSync(MediaFixtures::instance().path(QString::fromLatin1(row.file)),
                                                     FILM_PLAY_ONCE, true, QString(), false);
        EXPECT_EQ(id >= 0, row.accepted);
    }
    EXPECT_EQ(m_graph->createFilmSourceSync(QStringLiteral("/nonexistent/film.mp4"), FILM_PLAY_ONCE, true, QString(),
                                            false),
              -1);
    // The Async form reports the check: a missing file, a format it does not play.
    const int missing = m_graph->createFilmSourceAsync(QStringLiteral("/nonexistent/film.mp4"), FILM_PLAY_ONCE, true,
                                                       QString(), false);
    // Unlike the Sync form, which returns -1, the Async form hands out an id even for a missing
    // file and gives the verdict later through createSourceStatus.
    ASSERT_GE(missing, 0);
    // This relies on m_created still being -1 after the blocking calls above.
    ASSERT_TRUE(waitEvents([&] { return m_created.load() != -1; }, 10000));
    EXPECT_EQ(m_created.load(), SOURCE_FILE_MISSING);
    // Without this reset the next wait would be satisfied by the old report.
    m_created = -1;
    ASSERT_GE(m_graph->createFilmSourceAsync(MediaFixtures::instance().path(QStringLiteral("h265-only.mkv")),
                                             FILM_PLAY_ONCE, true, QString(), false),
              0);
    ASSERT_TRUE(waitEvents([&] { return m_created.load() != -1; }, 15000));
    EXPECT_EQ(m_created.load(), SOURCE_MEDIA_TYPE_NOT_ACCEPTED);

    // Controls of a film on a graph that is not running.
    const int id = m_graph->createFilmSourceSync(MediaFixtures::instance().path(QStringLiteral("film.mp4")),
                                                 FILM_PLAY_ONCE, true, QString(), false);
    // Starts at -1 so that the 0 read below must have been written by getFilmPosition().
    long long value = -1;
    EXPECT_FALSE(m_graph->playFilm(id));
    EXPECT_FALSE(m_graph->getFilmDuration(id, value));
    EXPECT_TRUE(m_graph->getFilmPosition(id, value)) << "no decode pipeline: position 0";
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(m_graph->setFilmPosition(id, 100));
    // 4242 stands for an id that the graph has not given out.
    EXPECT_FALSE(m_graph->playFilm(4242));
    FILM_STATE s;
    EXPECT_FALSE(m_graph->getFilmState(4242, s));
}

// --- Network streams ---------------------------------------------------------------------------

// A single or simple graph whose one source is a film starts with the film's picture: the run
// is reported once the media is found, the film plays though it was created without auto-play,
// and the output carries the film's frames.
TEST_F(FilmNetworkTest, SingleAndSimpleGraphsOfOneFilmStartWithItsPicture)
{
    const QString path = MediaFixtures::instance().path(QStringLiteral("film.mp4"));
    ASSERT_FALSE(path.isEmpty());
    struct Case {
        GRAPH_TYPE kind;
        bool preview; // with a window sink (its own window under xvfb-run)
    };
    for (const Case& c : {Case{GRAPH_TYPE_SINGLE, false}, Case{GRAPH_TYPE_SIMPLE, false}, Case{GRAPH_TYPE_SIMPLE, true}}) {
        // Gives each case its own number in a failure message: ten times the graph type, plus 1
        // with a preview.
        SCOPED_TRACE(static_cast<int>(c.kind) * 10 + (c.preview ? 1 : 0));
        std::unique_ptr<VexaGstSingleGraph> graph;
        if (c.kind == GRAPH_TYPE_SINGLE) {
            graph = std::make_unique<VexaGstSingleGraph>(GRAPH_TYPE_SINGLE, c.preview);
        } else {
            graph = std::make_unique<VexaGstSimpleGraph>(c.preview);
        }
        graph->setVideoOutput(VIDEO_OUTPUT_OPENGL);
        graph->setAudioMixerOutputProperty(48000, 2);
        std::atomic<int> runs{0};
        std::atomic<int> status{-1};
        std::atomic<int> snapshot{-1};
        QObject::connect(graph.get(), &VexaGstBaseGraph::runGraphStatus, graph.get(),
                         [&](RUN_GRAPH_STATUS s) {
                             status = s;
                             ++runs;
                         },
                         Qt::DirectConnection);
        QObject::connect(graph.get(), &VexaGstBaseGraph::takeSnapshotStatus, graph.get(),
                         [&](SNAPSHOT_STATUS s, int) { snapshot = s; }, Qt::DirectConnection);
        // Repeat mode keeps the 2-second film on the output however long the report and the
        // snapshot take. The false after it leaves auto-play off, so the PLAYING state below must
        // come from the graph's start.
        const int id = graph->createFilmSourceSync(path, FILM_PLAY_REPEAT, false, QStringLiteral("default"), false);
        ASSERT_GE(id, 0);
        ASSERT_TRUE(graph->addSourceToGraphSync(id));
        // Built in each round but handed to runGraph() only with a preview.
        VexaGstQWidgetRenderer renderer(nullptr);
        ASSERT_TRUE(c.preview ? graph->runGraph(&renderer) : graph->runGraph());
        ASSERT_TRUE(waitEvents([&] { return status.load() >= 0; }, 30000)) << "no run report";
        EXPECT_EQ(status.load(), static_cast<int>(RUN_GRAPH_OK));
        EXPECT_TRUE(graph->isGraphRunning());
        FILM_STATE state = FILM_STATE_STOPPED;
        EXPECT_TRUE(graph->getFilmState(id, state));
        EXPECT_EQ(state, FILM_STATE_PLAYING);

        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("output.png"));
        // The id -1 asks for the graph's output instead of one source. Its status is awaited here,
        // whereas the source snapshots of the other tests report before the call returns.
        ASSERT_TRUE(graph->takeSnapshot(-1, IMAGE_FORMAT_PNG, png));
        ASSERT_TRUE(waitEvents([&] { return snapshot.load() >= 0; }, 20000)) << "no frame reached the output";
        EXPECT_EQ(snapshot.load(), static_cast<int>(SNAPSHOT_OK));
        const QImage image(png);
        EXPECT_EQ(image.size(), QSize(320, 240));
        EXPECT_TRUE(isRed(image)) << "not the film's picture";
        // Checked after the snapshot, which leaves time for a wrong second run report to show up.
        EXPECT_EQ(runs.load(), 1);
        // The renderer and the counters are declared after the graph and so are destroyed before
        // it; the graph is stopped while they still exist.
        graph->stopGraph();
    }
}

// A change of the default output re-attaches the monitor of a film that plays on it, in a graph
// without any microphone.
TEST_F(FilmNetworkTest, AFilmsMonitorFollowsAChangeOfTheDefaultOutput)
{
    run();
    const QString path = MediaFixtures::instance().path(QStringLiteral("film.mp4"));
    // The final true turns on the monitor of the film's sound, which the other tests leave off;
    // without it there would be nothing to re-attach.
    const int id = m_graph->createFilmSourceSync(path, FILM_PLAY_REPEAT, true, QStringLiteral("default"), true);
    ASSERT_GE(id, 0);
    placeFull(id);
    ASSERT_TRUE(m_graph->addSourceToGraphSync(id));
    EXPECT_TRUE(waitEvents([&] { return isRed(m_tap->lastFrame()); }, 20000)) << "the film is not shown";
    auto* film = dynamic_cast<FilmSource*>(m_graph->findFilmSource(id));
    ASSERT_NE(film, nullptr);
    std::atomic<int> completions{0};
    // The connection is kept because the slot writes to a local counter and has to be cut before
    // the test ends.
    QMetaObject::Connection counting = QObject::connect(
        film, &UriMediaSource::reconnectAudioMonitorCompleted, film,
        [&](int source) {
            if (source == id) {
                ++completions;
            }
        },
        Qt::DirectConnection);

    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                          QStringLiteral("sink_name=lumi_other")});
    ASSERT_TRUE(pactl.waitForFinished(10000));
    // pactl load-module prints the new module's index, which is needed to unload it at the end. It
    // is read before the same QProcess is started again.
    const QString module = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("lumi_other")});
    ASSERT_TRUE(pactl.waitForFinished(10000));
    EXPECT_TRUE(waitEvents([&] { return completions.load() >= 1; }, 20000)) << "the film's monitor was not re-attached";
    EXPECT_EQ(completions.load(), 1);
    EXPECT_TRUE(waitEvents([&] { return isRed(m_tap->lastFrame()); }, 20000)) << "the film stopped";
    // Cut before the default is put back, so that the re-attachment this causes is not counted.
    QObject::disconnect(counting);
    // The PulseAudio server is shared by the whole test program, so the old default returns for
    // later tests. It is restored before the module is unloaded, so the sink that disappears is no
    // longer the default.
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("lumi_spk")});
    pactl.waitForFinished(10000);
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module});
    pactl.waitForFinished(10000);
    EXPECT_TRUE(m_graph->removeSourceFromGraphSync(id));
}

TEST_F(FilmNetworkTest, AnMp4OverHttpAndALiveRtspStreamReachTheMixer)
{
    // Made before the server starts, in the folder the server offers.
    const QString film = MediaFixtures::instance().path(QStringLiteral("faststart.mp4"));
    ASSERT_FALSE(film.isEmpty());
    const int httpPort = lumi::test::freeLoopbackPort(SOCK_STREAM);
    ChildProcess http;
    ASSERT_TRUE(http.start(QStringLiteral("python3"),
                           {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(httpPort),
                            QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                            MediaFixtures::instance().folder()}));
    int rtspPort = lumi::test::freeLoopbackPort(SOCK_STREAM);
    // The HTTP server may not have bound its port yet, so the second search could return the same
    // number.
    while (rtspPort == httpPort) {
        rtspPort = lumi::test::freeLoopbackPort(SOCK_STREAM);
    }
    ChildProcess rtsp;
    // RTSP_TEST_SERVER is a macro that must expand to a string literal, the path of the server
    // program, because QStringLiteral accepts nothing else.
    ASSERT_TRUE(rtsp.start(QStringLiteral(RTSP_TEST_SERVER), {QString::number(rtspPort)}));
    // Both servers are started before either is awaited, so their start-up times overlap.
    ASSERT_TRUE(lumi::test::waitForTcpListener(httpPort)) << "the HTTP server did not start";
    ASSERT_TRUE(lumi::test::waitForTcpListener(rtspPort)) << "the RTSP server did not start";
    run();

    const int web = m_graph->createNetworkSourceAsync(QUrl(QStringLiteral("http://127.0.0.1:%1/faststart.mp4").arg(httpPort)),
                                                      QStringLiteral("default"), false);
    ASSERT_GE(web, 0);
    placeFull(web);
    ASSERT_TRUE(m_graph->addSourceToGraphAsync(web));
    // The Async form returns before the stream has connected; the signal tells when it has
    // started.
    ASSERT_TRUE(waitEvents([&] { return m_added.load() == 1; }, 30000)) << "the HTTP stream did not start";
    EXPECT_EQ(m_addFailed.load(), 0);
    EXPECT_TRUE(waitEvents([&] { return isRed(m_tap->lastFrame()); }, 20000)) << "the HTTP stream is not shown";
    VexaGstSourceInfo info;
    ASSERT_TRUE(m_graph->getSourceInfo(web, info));
    EXPECT_EQ(info.getSize(), QSize(320, 240));
    lumi::test::expectRedSourceSnapshot(m_graph.get(), web, QSize(320, 240));
    ASSERT_TRUE(m_graph->removeSourceFromGraphSync(web));
    EXPECT_TRUE(m_graph->deleteSource(web));
    // Both streams are red, so the canvas must be seen black first; otherwise the red check of the
    // RTSP stream could pass on the HTTP stream's last picture.
    EXPECT_TRUE(waitEvents([&] { return isBlack(m_tap->lastFrame()); }, 10000));

    const int live = m_graph->createNetworkSourceSync(QUrl(QStringLiteral("rtsp://127.0.0.1:%1/live").arg(rtspPort)),
                                                      QStringLiteral("default"), false);
    ASSERT_GE(live, 0);
    placeFull(live);
    ASSERT_TRUE(m_graph->addSourceToGraphSync(live)) << "the RTSP stream did not start";
    EXPECT_TRUE(waitEvents([&] { return isRed(m_tap->lastFrame()); }, 20000)) << "the RTSP stream is not shown";
    ASSERT_TRUE(m_graph->removeSourceFromGraphSync(live));
}

TEST_F(FilmNetworkTest, UrlsThatRefuseOrStallFailOnceAndTheGraphRuns)
{
    // Local files and data URLs are turned away when the source is created, so no id is given and
    // no failed status is needed.
    EXPECT_EQ(m_graph->createNetworkSourceAsync(QUrl::fromLocalFile(QStringLiteral("/etc/passwd")), QString(), false),
              -1)
        << "a local file is not a network stream";
    EXPECT_EQ(m_graph->createNetworkSourceAsync(QUrl(QStringLiteral("data:text/plain,hello")), QString(), false), -1);
    run();
    // Nothing listens on this port.
    const int closed = lumi::test::freeLoopbackPort(SOCK_STREAM);
    // Creation does not try the address: the id is valid, and the refused connection shows only
    // when the source is added.
    const int refused =
        m_graph->createNetworkSourceAsync(QUrl(QStringLiteral("http://127.0.0.1:%1/film.mp4").arg(closed)), QString(), false);
    ASSERT_GE(refused, 0);
    ASSERT_TRUE(m_graph->addSourceToGraphAsync(refused));
    ASSERT_TRUE(waitEvents([&] { return m_addFailed.load() == 1; }, 30000));
    // A server that takes the connection and never answers.
    QTcpServer silent;
    // The system completes the TCP handshake for a listening socket, and nothing here reads or
    // replies, so the client connects and then waits. No port is named, so the system picks a free
    // one.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const int stalled = m_graph->createNetworkSourceSync(
        QUrl(QStringLiteral("http://127.0.0.1:%1/film.mp4").arg(silent.serverPort())), QString(), false);
    ASSERT_GE(stalled, 0);
    // The blocking form has to give up by itself and return false, or the test would hang here.
    EXPECT_FALSE(m_graph->addSourceToGraphSync(stalled)) << "a stalled stream was reported as started";
    const int frames = m_tap->frames();
    lumi::test::serveEvents(1500);
    // The stalled stream failed through its return value, so the signal count stays at the one
    // report for the refused URL.
    EXPECT_EQ(m_addFailed.load(), 1) << "one failed report for the refused URL, none more";
    EXPECT_EQ(m_added.load(), 0);
    EXPECT_GT(m_tap->frames(), frames + 10) << "the graph stopped";
    EXPECT_TRUE(m_graph->isGraphRunning());
    // Both detach and go.
    EXPECT_TRUE(m_graph->removeSourceFromGraphSync(refused));
    EXPECT_TRUE(m_graph->removeSourceFromGraphSync(stalled));
    EXPECT_TRUE(m_graph->deleteSource(refused));
    EXPECT_TRUE(m_graph->deleteSource(stalled));
}

} // namespace
