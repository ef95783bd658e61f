// WebRTC calls of the picture-in-picture graph through a real Mosquitto broker on loopback. The
// sending graph has an H.264 test camera (colour bars) and a microphone playing a 440 Hz tone (a
// private PulseAudio server); the other end is the test's own webrtcbin callee. A call shows
// the bars and carries the tone; only the expected peer can start it; malformed messages and a
// broker that goes away leave the graph running; ten calls leave nothing behind. A headless
// Chromium callee, speaking the protocol through the broker's WebSocket listener, shows the bars.
#include <gtest/gtest.h>

#include <QDir>
#include <QMutex>
#include <QFile>
#include <QUrl>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QProcess>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "AudioTap.h"
#include "BinElements.h"
#include "BlackOpenGlOutput.h"
#include "CameraTestMain.h"
#include "EngineFixtures.h"
#include "MosquittoBroker.h"
#include "RecordTestSupport.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstLog.h"
#include "VexaGstPipGraph.h"
#include "VexaGstProductIds.h"
#include "VexaGstWebrtc.h"
#include "GraphOutputTap.h"
#include "ToneMeasure.h"
#include "UriMediaSource.h"
#include "WebrtcTestPeer.h"

using namespace lumi::test;

namespace {

// The fixture brings up a broker, a tone and a running graph with a camera and a microphone; each
// test then adds an encoder and a WebRTC output and plays or observes the other end over MQTT.
// What arrives is reduced to something measurable: a picture to seven sampled pixels, sound to the
// median level and pitch of one second. Results that come later are polled with a deadline, while
// things that must not happen get a fixed stretch of time to show themselves. Sender and callee
// find each other by a shared session name, and an encoder can be deleted only once no call uses
// it.
constexpr char kCameraName[] = "Sender Cam";
// Has to agree with the 320x240 in the camera description built in main. The callee is expected to
// receive this very size.
const QSize kCameraSize(320, 240);

using CallGraph = lumi::test::PipGraphView;

// Gives tightly packed RGB, width * height * 3 bytes, which is the layout the colour checks index
// into. A null image gives an empty array, which showsColourBars refuses.
QByteArray rgbOf(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    for (int y = 0; y < rgb.height(); ++y) {
        // QImage pads each scan line to a multiple of 4 bytes, so rows are copied one by one
        // without the padding: a row of 321 pixels has 963 bytes of colour in a line of 964.
        // Copying the whole buffer would shift every following row.
        bytes.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    }
    return bytes;
}

// The elements of that factory in the bin, or all of them without a factory.
int countFactory(GstElement* bin, const char* factory)
{
    return factory ? countElements(bin, factory) : elementCount(bin);
}

// Pads of every element of the pipeline (request pads left on tees show here).
int countPads(GstElement* bin)
{
    int count = 0;
    visitElements(bin, [&](GstElement* element) {
        // numpads counts static, sometimes and request pads alike, so a branch that was unlinked
        // from a tee but not released still raises the total.
        count += element->numpads;
        return true;
    });
    return count;
}

int countEntries(const char* folder)
{
    return static_cast<int>(QDir(QString::fromLatin1(folder)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

VexaGstEncodingProfile passThroughOpusProfile()
{
    return profileOf(Medora::Encoder::PassThroughVideoEncodingProfile(),
                     audioProfile<Medora::Encoder::OpusEncodingProfile>(64000));
}

// A second of the tone in `samples` from its first 10 ms block with sound (on a loaded machine
// the tone can start late); empty while a whole second has not followed that block yet.
std::vector<qint16> secondOfSound(const std::vector<qint16>& samples)
{
    const long sound = firstSound(samples.data(), static_cast<long>(samples.size()), 0);
    // 48000 values are one second at 48 kHz. With the first sound at 10000, 57999 samples leave
    // 47999 and give nothing yet, while 58000 are just enough. Callers poll until the result is no
    // longer empty.
    if (sound < 0 || static_cast<long>(samples.size()) - sound < 48000) {
        return {};
    }
    return std::vector<qint16>(samples.begin() + sound, samples.begin() + sound + 48000);
}

// A tap's samples (fractions of full scale) as the 16-bit values they were.
std::vector<qint16> sixteenBit(const QVector<float>& samples)
{
    std::vector<qint16> values;
    values.reserve(samples.size());
    for (float sample : samples) {
        // Full scale is 32768, so 0.3 becomes 9830. The input must stem from 16-bit samples: a
        // full 1.0 would give 32768, one more than a qint16 holds.
        values.push_back(static_cast<qint16>(std::lround(sample * 32768.0F)));
    }
    return values;
}

// The 440 Hz tone (0.3 of full scale) in a second of it: its level and pitch are the median over
// tenth-of-a-second windows, as a loaded machine may leave a gap in the call's audio (the
// microphone's underrun, a late packet's concealment) that would pull the whole second's figure
// away while every window around it still holds the tone.
void expectTone(const std::vector<qint16>& second)
{
    // A sine with a peak of 0.3 of full scale has an RMS of about 6950. The limit lies far below
    // that, so it tells the tone from silence without depending on the exact volume.
    EXPECT_GT(medianOfWindows(second, rmsOf), 1000.0);
    // A sine crosses zero twice in a period, hence 2 * 440 = 880. The tolerance admits 820 to 940
    // crossings, that is 410 to 470 Hz; a window of a tenth of a second holds only about 88 of
    // them.
    EXPECT_NEAR(medianOfWindows(second, crossingsPerSecond), 880.0, 60.0);
}

bool engineLogHas(const QByteArray& text)
{
    // Flushed first, so that lines still held back by the logger are in the file when it is read.
    // A file that can't be opened counts as "not there", which lets callers simply poll again.
    VexaGstLog::flush();
    QFile file(engineLogPath());
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
}

class WebrtcCallTest : public ::testing::Test {
protected:
    // The order matters: the tone's sink must exist before its monitor is looked up, and the
    // sources are in the graph before it runs. A fatal failure here makes GoogleTest skip the test
    // body, so tests can rely on valid ids and a running graph.
    void SetUp() override
    {
        ASSERT_TRUE(m_broker.start()) << m_broker.log().toStdString();
        m_tone = std::make_unique<SinkTone>(QStringLiteral("lumi_webrtc"));
        m_graph = std::make_unique<CallGraph>(QSize(640, 360), false);
        lumi::test::setBlackOpenGlOutput(*m_graph);
        m_graph->setAudioMixerOutputProperty(48000, 2);
        VexaGstDeviceMonitor* monitor = VexaGstDeviceMonitor::instance();
        QString cameraPath;
        for (int i = 0; i < monitor->videoDeviceSize(); ++i) {
            // main gives its test camera this name. Without a match the path stays empty and SetUp
            // stops at the assertion below instead of opening some other device.
            if (monitor->videoDevice(i).name == QLatin1String(kCameraName)) {
                cameraPath = monitor->videoDevice(i).getPath();
            }
        }
        ASSERT_FALSE(cameraPath.isEmpty());
        m_camera = m_graph->createVideoCaptureDeviceSync(cameraPath, kCameraSize, VIDEO_FORMAT_H264,
                                                         VexaGstFrameRate(30, 1), false, false,
                                                         VIDEO_DECODER_SOFTWARE, QString(), false);
        ASSERT_GE(m_camera, 0);
        ASSERT_TRUE(m_graph->addSourceToGraphSync(m_camera));
        // PulseAudio offers what is played into a sink as a recording source, the sink's monitor.
        // The graph opens that one as its microphone, and so records the tone.
        const QString mic = microphonePathOf(QStringLiteral("lumi_webrtc.monitor"));
        ASSERT_FALSE(mic.isEmpty());
        m_mic = m_graph->createAudioCaptureDeviceSync(mic, QStringLiteral("default"), false, 48000,
                                                      AUDIO_FORMAT_S16LE, 2);
        ASSERT_GE(m_mic, 0);
        ASSERT_TRUE(m_graph->addSourceToGraphSync(m_mic));
        ASSERT_TRUE(m_graph->runGraph());
        // A true from runGraph does not yet mean that the graph runs, so the state itself is
        // polled.
        ASSERT_TRUE(waitEvents([&] { return m_graph->isGraphRunning(); }, 20000));
        // Has to exist before a test adds an output, since addSender and removeSender read the
        // reported statuses from it.
        m_log = std::make_unique<StatusLog>(m_graph.get());
    }
    void TearDown() override
    {
        stopGraphAndLog(m_log, m_graph);
    }

    // The session decides who meets whom: a callee opened on the same broker with the same session
    // name talks to this sender. The sources are the fixture's own, and a test may still change
    // the result before it is used, as those with an expected peer or a missing source do.
    VexaGstWebrtcParam param(int encoder, const QString& session)
    {
        VexaGstWebrtcParam p;
        p.setVideoSourceId(m_camera);
        p.setAudioSourceId(m_mic);
        p.setEncoderId(encoder);
        QString broker = m_broker.uri();
        p.setBrokerAddress(broker);
        QString uuid = session;
        p.setUuid(uuid);
        return p;
    }

    // Adds a sender; its addSinkStatus comes before any peer is there.
    int addSender(VexaGstWebrtcParam& p)
    {
        const int sink = m_graph->addWebrtc(p);
        EXPECT_GE(sink, 0);
        // Checked without waiting: the status must have been reported by the time addWebrtc
        // returns.
        EXPECT_EQ(m_log->addedCount(ADD_SINK_OK, sink), 1);
        return sink;
    }

    // Takes down the output first and its encoder second, because the encoder stays in use while
    // the call's media exists. A failed ASSERT leaves only this method; the calling test goes on.
    void removeSender(int sink, int encoder)
    {
        ASSERT_TRUE(m_graph->deleteSink(sink));
        // deleteSink only starts the removal of an output that has a call. The reported status
        // tells when it is done.
        ASSERT_TRUE(waitEvents([&] { return m_log->deletedCount(DELETE_SINK_OK, sink) == 1; }, 20000))
            << "sink " << sink << " was not removed";
        // deleteEncoder is refused while the encoder is in use, so it is tried again until it
        // succeeds. The first true ends the polling, and the encoder is not deleted twice.
        EXPECT_TRUE(waitEvents([&] { return m_graph->deleteEncoder(encoder); }, 10000)) << "the encoder stayed in use";
        // A little more time, so that a second report for the same output would arrive and push
        // the count below above one.
        serveEvents(200);
        EXPECT_EQ(m_log->deletedCount(DELETE_SINK_OK, sink), 1);
    }

    static MosquittoBroker::Options brokerOptions()
    {
        MosquittoBroker::Options options;
        options.webSockets = true; // for the browser callee
        return options;
    }

    // Declared first and therefore destroyed last: the log, the graph and the tone are gone before
    // the broker object goes.
    MosquittoBroker m_broker{brokerOptions()};
    std::unique_ptr<SinkTone> m_tone;
    std::unique_ptr<CallGraph> m_graph;
    std::unique_ptr<StatusLog> m_log;
    // Valid ids start at 0, so -1 stands for a source that SetUp has not created.
    int m_camera = -1;
    int m_mic = -1;
};

bool showsColourBars(const QByteArray& frame, int width, int height);

// The middle of each of the seven upper colour bars (white, yellow, cyan, green, magenta,
// red, blue): each channel is either lit or dark, whatever the bars' intensity.
void expectColourBars(const QByteArray& frame, int width, int height)
{
    // The pixel reads below rely on a full frame; with fewer bytes they would run past the end.
    // The ASSERT leaves this function, but not the test that called it.
    ASSERT_EQ(frame.size(), width * height * 3);
    const bool lit[7][3] = {{true, true, true},  {true, true, false}, {false, true, true}, {false, true, false},
                            {true, false, true}, {true, false, false}, {false, false, true}};
    // A third of the way down, row 80 of 240, which lies well inside the upper bars.
    const int y = height / 3;
    for (int bar = 0; bar < 7; ++bar) {
        // With bars width / 7 wide, the middle of bar n is at (2n + 1) / 14 of the width. At 320
        // pixels that gives 22 for the first bar, 160 for the fourth and 297 for the last, far
        // from the edges that video coding blurs.
        const int x = (2 * bar + 1) * width / 14;
        const auto* pixel = reinterpret_cast<const uchar*>(frame.constData()) + (y * width + x) * 3;
        for (int c = 0; c < 3; ++c) {
            // Bars at 75 % intensity light a channel to about 191, so 150 leaves room for coding
            // losses. Values from 61 to 149 fail either way, which catches a grey or half-faded
            // picture.
            if (lit[bar][c]) {
                EXPECT_GE(pixel[c], 150) << "bar " << bar << " channel " << c;
            } else {
                EXPECT_LE(pixel[c], 60) << "bar " << bar << " channel " << c;
            }
        }
    }
}

// Applies the same limits as expectColourBars but answers with a bool and records no failure, so
// it can be polled while the picture is still black. expectColourBars then names the bar and
// channel that are off.
bool showsColourBars(const QByteArray& frame, int width, int height)
{
    // The width is checked on its own because an empty frame of width 0 would pass the size
    // comparison (0 == 0) and then be read.
    if (width <= 0 || frame.size() != width * height * 3) {
        return false;
    }
    const bool lit[7][3] = {{true, true, true},  {true, true, false}, {false, true, true}, {false, true, false},
                            {true, false, true}, {true, false, false}, {false, false, true}};
    for (int bar = 0; bar < 7; ++bar) {
        // The byte offset of the sampled pixel. For bar 1 of a 320x240 frame: row 80, column 68,
        // so (80 * 320 + 68) * 3 = 77004.
        const auto* pixel =
            reinterpret_cast<const uchar*>(frame.constData()) + ((height / 3) * width + (2 * bar + 1) * width / 14) * 3;
        for (int c = 0; c < 3; ++c) {
            if (lit[bar][c] ? pixel[c] < 150 : pixel[c] > 60) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(WebrtcCallTest, TheCalleeSeesTheBarsAndHearsTheTone)
{
    const int encoder = m_graph->addEncoder(passThroughOpusProfile());
    ASSERT_GE(encoder, 0);
    VexaGstWebrtcParam p = param(encoder, QStringLiteral("t1"));
    // An id that names no output gives -1, which keeps it apart from the 0 of an output that waits
    // for its call.
    EXPECT_EQ(m_graph->getWebrtcStatus(12345), -1);
    const int sink = addSender(p);
    EXPECT_EQ(m_graph->getWebrtcStatus(sink), 0);
    {
        WebrtcTestPeer peer(m_broker.uri(), QStringLiteral("t1"), QStringLiteral("callee_t1"));
        // About two seconds of each: 60 frames at 30 per second and 96000 samples at 48 kHz. Both
        // are required, as either stream could arrive without the other.
        ASSERT_TRUE(waitEvents([&] { return peer.videoFrames() >= 60 && peer.audioSamples() >= 96000; }, 60000))
            << "frames " << peer.videoFrames() << ", samples " << peer.audioSamples();
        const int status = m_graph->getWebrtcStatus(sink);
        EXPECT_TRUE(status == 2 || status == 3) << status;

        int width = 0;
        int height = 0;
        // lastFrame also fills in the size, which is compared first, since the bar positions are
        // derived from it.
        const QByteArray frame = peer.lastFrame(width, height);
        EXPECT_EQ(width, kCameraSize.width());
        EXPECT_EQ(height, kCameraSize.height());
        expectColourBars(frame, width, height);
        std::vector<qint16> tone;
        // The assignment inside the condition keeps the very second that passed, so expectTone
        // measures that one and not a later one. Two seconds are asked for so that up to one
        // second of silence may come before the sound.
        ASSERT_TRUE(waitEvents([&] { return !(tone = secondOfSound(peer.lastSamples(96000))).empty(); }, 30000))
            << "no second of sound reached the callee";
        expectTone(tone);

        // The caller's side of the conversation, as it went over the wire.
        const QStringList texts = peer.received();
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.first(), QStringLiteral("{\"request\":\"ready\",\"peer\":\"caller_t1\"}"));
        const QStringList requests = peer.requestsReceived();
        const int offer = requests.indexOf(QStringLiteral("offer"));
        // Index 0 holds the "ready" checked above, so the offer can't come before 1. A missing
        // offer gives -1 and stops here, before it is used as an index.
        ASSERT_GE(offer, 1);
        for (int i = 0; i < offer; ++i) {
            // "ready" may be repeated while the callee has not started the call, but no other
            // request may come before the offer.
            EXPECT_EQ(requests.at(i), QStringLiteral("ready"));
        }
        EXPECT_EQ(requests.count(QStringLiteral("offer")), 1);
        EXPECT_GE(requests.count(QStringLiteral("trickle")), 1);
        // Rules out any further kind of request: two "ready", one offer and five "trickle" must
        // make exactly eight messages.
        EXPECT_EQ(requests.size(), requests.count(QStringLiteral("ready")) + 1 + requests.count(QStringLiteral("trickle")));
        // The index found in the list of requests is used in the list of texts, so the two must
        // run in step, one entry for each message.
        const QString offerText = texts.at(offer);
        // Compared as raw text, because parsing would hide the order of the members, the number
        // form of "type" and the escaped line breaks.
        EXPECT_TRUE(offerText.startsWith(QStringLiteral("{\"request\":\"offer\",\"type\":1,\"sdp\":\"v=0\\r\\n")))
            << offerText.left(80).toStdString();
        const QJsonObject offerObject = QJsonDocument::fromJson(offerText.toUtf8()).object();
        EXPECT_TRUE(offerObject.value(QStringLiteral("sdp")).toString().contains(QStringLiteral("H264")));
        EXPECT_TRUE(offerObject.value(QStringLiteral("sdp")).toString().contains(QStringLiteral("OPUS")));
        EXPECT_EQ(offerObject.value(QStringLiteral("peer")).toString(), QStringLiteral("caller_t1"));
        // Removed while the callee is still connected, so the removal has to take down a live
        // call.
        removeSender(sink, encoder);
    }
    EXPECT_TRUE(m_graph->isGraphRunning());
    EXPECT_EQ(countFactory(m_graph->pipeline(), "webrtcbin"), 0);
}

TEST_F(WebrtcCallTest, OnlyTheExpectedPeerStartsTheCallAndMalformedMessagesChangeNothing)
{
    const int encoder = m_graph->addEncoder(passThroughOpusProfile());
    VexaGstWebrtcParam p = param(encoder, QStringLiteral("t2"));
    // From here on, a start is accepted from this name alone, compared with its exact case.
    p.setExpectedPeerId(QStringLiteral("alice"));
    const int sink = addSender(p);
    {
        WebrtcTestPeer stranger(m_broker.uri(), QStringLiteral("t2"), QStringLiteral("mallory"));
        // A "ready" shows that the sender is up and talking on this session. Without the wait, the
        // bad messages could be lost and the test would pass for nothing.
        ASSERT_TRUE(waitEvents([&] { return stranger.requestsReceived().contains(QStringLiteral("ready")); }, 20000));
        // The padding alone is as long as the limit, so the whole text exceeds it. Otherwise it is
        // a proper start from the expected peer, which leaves its size as the only ground to
        // refuse it.
        const QString huge = QStringLiteral("{\"request\":\"start\",\"peer\":\"alice\",\"pad\":\"%1\"}")
                                 .arg(QString(VexaMqtt::kMaxMessageBytes, QLatin1Char('x')));
        // These carry the expected peer's name where they can, so that each fails for one reason
        // of its own: broken JSON, an array instead of an object, a wrong case, a number as
        // request, or an answer and a candidate while no call is open.
        const QStringList bad = {
            QStringLiteral("not json {"),
            QStringLiteral("[1,2]"),
            QStringLiteral("{\"request\":\"Start\",\"peer\":\"alice\"}"),
            QStringLiteral("{\"request\":\"start\",\"peer\":\"Alice\"}"),
            QStringLiteral("{\"request\":7,\"peer\":\"alice\"}"),
            QStringLiteral("{\"request\":\"answer\",\"type\":3,\"sdp\":\"garbage\",\"peer\":\"alice\"}"),
            QStringLiteral("{\"request\":\"trickle\",\"mlineindex\":0,\"candidate\":\"x\",\"peer\":\"alice\"}"),
            huge,
        };
        for (const QString& text : bad) {
            ASSERT_TRUE(stranger.send(text));
        }
        // That nothing happens can't be awaited, so a fixed five seconds give a wrongly accepted
        // start time to produce an offer.
        serveEvents(5000);
        EXPECT_FALSE(stranger.requestsReceived().contains(QStringLiteral("offer")));
        EXPECT_EQ(countFactory(m_graph->pipeline(), "webrtcbin"), 0);
        EXPECT_EQ(m_graph->getWebrtcStatus(sink), 0);
        EXPECT_EQ(countFactory(m_graph->pipeline(), "opusenc"), 0) << "a refused start built the encoder";
        EXPECT_TRUE(engineLogHas("from an unknown peer \"mallory\" ignored"));
        EXPECT_TRUE(engineLogHas("failed to parse json not json {"));
        EXPECT_TRUE(m_graph->isGraphRunning());
    }
    {
        // Uses the same output as the refused messages, which shows that they neither blocked it
        // nor used it up.
        WebrtcTestPeer alice(m_broker.uri(), QStringLiteral("t2"), QStringLiteral("alice"));
        ASSERT_TRUE(waitEvents([&] { return alice.videoFrames() >= 10; }, 60000)) << "the expected peer got no call";
    }
    removeSender(sink, encoder);
}

// A callee speaking the plain protocol (no "peer" member in anything it sends) gets the call.
TEST_F(WebrtcCallTest, ACalleeWithoutPeerIdsGetsTheCall)
{
    const int encoder = m_graph->addEncoder(passThroughOpusProfile());
    VexaGstWebrtcParam p = param(encoder, QStringLiteral("t7"));
    const int sink = addSender(p);
    {
        WebrtcTestPeer plain(m_broker.uri(), QStringLiteral("t7"), QString());
        ASSERT_TRUE(waitEvents([&] { return plain.videoFrames() >= 10; }, 60000)) << "a plain callee got no call";
        int width = 0;
        int height = 0;
        const QByteArray frame = plain.lastFrame(width, height);
        expectColourBars(frame, width, height);
        EXPECT_EQ(plain.requestsReceived().count(QStringLiteral("offer")), 1);
    }
    removeSender(sink, encoder);
}

// A browser is the callee: headless Chromium loads a page that speaks the signalling protocol
// (no "peer" member) with the mqtt npm client through the broker's WebSocket listener, and
// reports what its video element shows: the camera's colour bars.
TEST_F(WebrtcCallTest, ABrowserCalleeShowsTheBars)
{
    const QString page = QStringLiteral(WEBRTC_BROWSER_DIR "/callee.html");
    const QString client = QStringLiteral(WEBRTC_BROWSER_DIR "/node_modules/mqtt/dist/mqtt.min.js");
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    // Skipped before anything is added to the graph, so there is no output or encoder to remove.
    if (chromium.isEmpty() || !QFile::exists(client)) {
        GTEST_SKIP() << "needs chromium and the mqtt npm client (" << client.toStdString() << ")";
    }
    const int encoder = m_graph->addEncoder(passThroughOpusProfile());
    ASSERT_GE(encoder, 0);
    VexaGstWebrtcParam p = param(encoder, QStringLiteral("b1"));
    const int sink = addSender(p);

    // The test hears what the page reports.
    QMutex lock;
    QByteArray report;
    auto listener = std::make_unique<VexaMqtt>(nullptr);
    VexaMqtt* mqtt = listener.get();
    // Subscribing from the connected signal means that each successful connection, a later one
    // included, gets its subscription.
    QObject::connect(mqtt, &VexaMqtt::connected, mqtt, [mqtt](bool error) {
        if (!error) {
            mqtt->subscribe(QStringLiteral("browser-result/b1"));
        }
    });
    // A direct connection runs the handler in the thread that emits the signal, which need not be
    // the test's, so the report is guarded by the mutex.
    QObject::connect(mqtt, &VexaMqtt::messageArrived, mqtt, [&](const QString& text) {
        QMutexLocker locker(&lock);
        report = text.toUtf8();
    }, Qt::DirectConnection);
    mqtt->setCredentials({"rovik", "rovik", ""});
    mqtt->connect(m_broker.uri(), QStringLiteral("browser-observer"));

    // A fresh profile for each run. It is declared before the process and so deleted after it,
    // when the browser no longer writes there.
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    QProcess browser;
    browser.setProcessChannelMode(QProcess::MergedChannels);
    browser.setStandardOutputFile(profile.filePath(QStringLiteral("chromium.log")));
    const QString url = QUrl::fromLocalFile(page).toString() +
                        QStringLiteral("?port=%1&session=b1").arg(m_broker.webSocketPort());
    // The page has to play without a click, hence the autoplay policy. Both ends are on one
    // machine, so loopback is allowed for peer connections, and local addresses are not replaced
    // by mDNS names that the other end would have to resolve.
    browser.start(chromium, {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                             QStringLiteral("--no-first-run"), QStringLiteral("--user-data-dir=") + profile.path(),
                             QStringLiteral("--autoplay-policy=no-user-gesture-required"),
                             QStringLiteral("--allow-loopback-in-peer-connection"),
                             QStringLiteral("--disable-features=WebRtcHideLocalIpsWithMdns"), url});
    ASSERT_TRUE(browser.waitForStarted(20000));
    // Copies the report under the lock and parses it outside, so the receiving thread is not held
    // up. While no report has come, the text parses to an empty object, the width is 0 and the
    // answer is false.
    auto barsShown = [&] {
        QByteArray text;
        {
            QMutexLocker locker(&lock);
            text = report;
        }
        const QJsonObject result = QJsonDocument::fromJson(text).object();
        const QJsonArray pixels = result.value(QStringLiteral("pixels")).toArray();
        if (result.value(QStringLiteral("width")).toInt() != kCameraSize.width()
            || result.value(QStringLiteral("height")).toInt() != kCameraSize.height() || pixels.size() != 7) {
            return false;
        }
        const bool lit[7][3] = {{true, true, true},  {true, true, false}, {false, true, true}, {false, true, false},
                                {true, false, true}, {true, false, false}, {false, false, true}};
        for (int bar = 0; bar < 7; ++bar) {
            const QJsonArray rgb = pixels.at(bar).toArray();
            for (int c = 0; c < 3; ++c) {
                // A missing or non-numeric channel becomes -1, which counts neither as lit nor as
                // dark. With a default of 0 it would pass for a dark one.
                const int value = rgb.at(c).toInt(-1);
                if (lit[bar][c] ? value < 150 : (value < 0 || value > 60)) {
                    return false;
                }
            }
        }
        return true;
    };
    const bool shown = waitEvents(barsShown, 90000);
    // Ended before the result is checked, so the browser is gone on a failure too.
    browser.kill();
    browser.waitForFinished(10000);
    QByteArray last;
    {
        QMutexLocker locker(&lock);
        last = report;
    }
    EXPECT_TRUE(shown) << "last report: " << last.constData();
    // The handler holds references to the lock and the report, so the listener goes while both
    // still exist.
    listener.reset();
    removeSender(sink, encoder);
}

TEST_F(WebrtcCallTest, APeerThatNeverAnswersGetsNoMedia)
{
    const int encoder = m_graph->addEncoder(passThroughOpusProfile());
    VexaGstWebrtcParam p = param(encoder, QStringLiteral("t3"));
    const int sink = addSender(p);
    WebrtcTestPeer silent(m_broker.uri(), QStringLiteral("t3"), QStringLiteral("callee_t3"));
    // Set before events are served again, so the offer already finds a callee that stays silent.
    silent.setAnswering(false);
    ASSERT_TRUE(waitEvents([&] { return silent.requestsReceived().contains(QStringLiteral("offer")); }, 30000));
    // The sender builds its media in order to make the offer, so the element is there before any
    // answer.
    EXPECT_EQ(countFactory(m_graph->pipeline(), "webrtcbin"), 1);
    // The sender's own time limit plus 15 seconds for taking the media down on a slow machine.
    ASSERT_TRUE(waitEvents([&] { return countFactory(m_graph->pipeline(), "webrtcbin") == 0; },
                           VexaGstWebrtc::kAnswerTimeoutMs + 15000));
    EXPECT_TRUE(engineLogHas("no answer from peer \"callee_t3\""));
    // The encoder went with the media; the output stays until it is deleted.
    EXPECT_TRUE(waitEvents([&] { return m_graph->deleteEncoder(encoder); }, 10000));
    // Anything but -1 means that the output is still known, although its call is gone.
    EXPECT_NE(m_graph->getWebrtcStatus(sink), -1);
    EXPECT_TRUE(m_graph->isGraphRunning());
    ASSERT_TRUE(m_graph->deleteSink(sink));
    ASSERT_TRUE(waitEvents([&] { return m_log->deletedCount(DELETE_SINK_OK, sink) == 1; }, 10000));
    EXPECT_EQ(m_graph->getWebrtcStatus(sink), -1);
}

TEST_F(WebrtcCallTest, TheBrokerGoingAwayMidCallLeavesTheGraphRunningAndReconnectingWorks)
{
    const int encoder = m_graph->addEncoder(passThroughOpusProfile());
    VexaGstWebrtcParam p = param(encoder, QStringLiteral("t4"));
    const int sink = addSender(p);
    {
        WebrtcTestPeer peer(m_broker.uri(), QStringLiteral("t4"), QStringLiteral("callee_t4"));
        ASSERT_TRUE(waitEvents([&] { return peer.videoFrames() >= 30; }, 60000));
        m_broker.stop();
        ASSERT_TRUE(waitEvents([&] { return engineLogHas("failed to MQTT connect to broker"); }, 20000));
        // The call itself goes on peer to peer.
        const int frames = peer.videoFrames();
        ASSERT_TRUE(waitEvents([&] { return peer.videoFrames() >= frames + 30; }, 20000));
        EXPECT_TRUE(m_graph->isGraphRunning());
    }
    // The sender keeps the address it was given, so the broker has to come back on the same one.
    // The first callee went while the broker was down, so the sender could not be told of it
    // through MQTT.
    ASSERT_TRUE(m_broker.start());
    // A new callee reaches the sender again through the same broker and gets a new call.
    WebrtcTestPeer next(m_broker.uri(), QStringLiteral("t4"), QStringLiteral("callee_t4"));
    ASSERT_TRUE(waitEvents([&] { return next.videoFrames() >= 30 && next.audioSamples() >= 48000; }, 90000))
        << "frames " << next.videoFrames();
    int width = 0;
    int height = 0;
    const QByteArray frame = next.lastFrame(width, height);
    expectColourBars(frame, width, height);
    // One and not two: the element of the first call must have been removed when the second was
    // set up.
    EXPECT_EQ(countFactory(m_graph->pipeline(), "webrtcbin"), 1);
    removeSender(sink, encoder);
}

TEST_F(WebrtcCallTest, TenCallsInARowLeaveNothingBehind)
{
    // Taken before the first output is added, with both sources already in place, so every call
    // must bring the counts back to exactly these.
    const int elements = countFactory(m_graph->pipeline(), nullptr);
    const int pads = countPads(m_graph->pipeline());
    int threadsAfterFirst = 0;
    int filesAfterFirst = 0;
    for (int call = 0; call < 10; ++call) {
        SCOPED_TRACE(call);
        const int encoder = m_graph->addEncoder(passThroughOpusProfile());
        // A session of its own for each call, "ten0" to "ten9", keeps messages of an earlier call
        // out of the next.
        const QString session = QStringLiteral("ten%1").arg(call);
        VexaGstWebrtcParam p = param(encoder, session);
        const int sink = addSender(p);
        {
            WebrtcTestPeer peer(m_broker.uri(), session, QStringLiteral("callee_") + session);
            ASSERT_TRUE(waitEvents([&] { return peer.videoFrames() >= 10 && peer.audioSamples() > 0; }, 60000));
            removeSender(sink, encoder);
        }
        serveEvents(500);
        EXPECT_EQ(countFactory(m_graph->pipeline(), nullptr), elements);
        EXPECT_EQ(countPads(m_graph->pipeline()), pads);
        if (call == 0) {
            // Linux keeps one directory here for each thread of the process.
            threadsAfterFirst = countEntries("/proc/self/task");
            filesAfterFirst = countEntries("/proc/self/fd");
        }
    }
    // Threads of pools and sockets of the first call may be kept for reuse; nothing grows.
    EXPECT_TRUE(waitEvents([&] { return countEntries("/proc/self/task") <= threadsAfterFirst + 2; }, 10000))
        << countEntries("/proc/self/task") << " threads, " << threadsAfterFirst << " after the first call";
    EXPECT_TRUE(waitEvents([&] { return countEntries("/proc/self/fd") <= filesAfterFirst; }, 10000))
        << countEntries("/proc/self/fd") << " files, " << filesAfterFirst << " after the first call";
    EXPECT_TRUE(m_graph->isGraphRunning());
}

// A second graph with the engine's receiver as a source: the sender's bars fill its output and
// the tone reaches its audio chain; the detach is reported once and leaves no WebRTC element.
TEST_F(WebrtcCallTest, TheReceiverInASecondGraphShowsTheBarsAndCarriesTheTone)
{
    const QSize size(320, 240);
    auto second = std::make_unique<CallGraph>(size, false);
    lumi::test::setBlackOpenGlOutput(*second);
    second->setAudioMixerOutputProperty(48000, 2);
    ASSERT_TRUE(second->runGraph());
    ASSERT_TRUE(waitEvents([&] { return second->isGraphRunning(); }, 20000));
    QList<QPair<int, int>> removals;
    QObject::connect(second.get(), &VexaGstBaseGraph::removeSourceStatus, second.get(),
                     [&](REMOVE_SOURCE_STATUS status, int id) { removals.append({static_cast<int>(status), id}); },
                     Qt::DirectConnection);

    VexaGstWebrtcParam receiving;
    QString broker = m_broker.uri();
    receiving.setBrokerAddress(broker);
    QString session = QStringLiteral("r1");
    receiving.setUuid(session);
    const int receiver = second->createWebrtcSourceSync(receiving, QStringLiteral("default"), false);
    ASSERT_GE(receiver, 0);
    ASSERT_TRUE(second->addSourceToGraphSync(receiver));
    // The picture has to cover the whole output, because the bars are looked for at fractions of
    // the output's full width and height.
    VexaGstOverlayParam full;
    full.xpos = 0;
    full.ypos = 0;
    full.width = size.width();
    full.height = size.height();
    second->setOverlayInfo(receiver, full);
    OutputTap output(second->videoTee());

    const int encoder = m_graph->addEncoder(passThroughOpusProfile());
    // The same session as the receiver's, which is what connects the two graphs through the
    // broker.
    VexaGstWebrtcParam p = param(encoder, session);
    const int sink = addSender(p);
    ASSERT_TRUE(waitEvents(
        [&] {
            // Fetched once for each check, so that the bytes and the size belong to the same
            // frame.
            const QImage frame = output.lastFrame();
            return showsColourBars(rgbOf(frame), frame.width(), frame.height());
        },
        60000))
        << "the second graph never showed the sender's bars";
    const QImage frame = output.lastFrame();
    expectColourBars(rgbOf(frame), frame.width(), frame.height());
    const int status = m_graph->getWebrtcStatus(sink);
    EXPECT_TRUE(status == 2 || status == 3) << status;

    auto* media = dynamic_cast<UriMediaSource*>(second->getSourceFromGraph(receiver));
    ASSERT_NE(media, nullptr);
    // The audio chain may be built later than the video shows, so its tee is awaited before the
    // tap is attached.
    ASSERT_TRUE(waitEvents([&] { return media->getAudioChainTee() != nullptr; }, 30000));
    {
        // The block ends the tap's life before the source is removed, so it is not left attached
        // to a tee that goes away.
        AudioTap tap(media->getAudioChainTee());
        std::vector<qint16> tone;
        ASSERT_TRUE(waitEvents([&] { return !(tone = secondOfSound(sixteenBit(tap.samples()))).empty(); }, 30000))
            << "no second of sound reached the receiver's audio chain";
        expectTone(tone);
    }

    ASSERT_TRUE(second->removeSourceFromGraphAsync(receiver));
    ASSERT_TRUE(waitEvents([&] { return !removals.isEmpty(); }, 20000));
    serveEvents(1000);
    // One report for the one detach.
    EXPECT_EQ(removals, (QList<QPair<int, int>>{{static_cast<int>(REMOVE_SOURCE_OK), receiver}}));
    EXPECT_EQ(countFactory(second->pipeline(), "webrtcbin"), 0);
    EXPECT_EQ(countFactory(second->pipeline(), "appsrc"), 0);
    // Taking the source out of the graph does not delete it; that is a separate step, and it comes
    // after the detach was reported.
    EXPECT_TRUE(second->deleteSource(receiver));
    EXPECT_TRUE(second->isGraphRunning());
    second->stopGraph();
    removeSender(sink, encoder);
}

// The receiver probes every 2000 ms until its caller answers, with exactly one probe timer
// after a broker restart; a "ready" from a stranger starts nothing, the caller's starts the call.
TEST_F(WebrtcCallTest, TheReceiverProbesUntilItsCallerIsReadyAndIgnoresStrangers)
{
    auto second = std::make_unique<CallGraph>(QSize(320, 240), false);
    Medora::Graph::VexaGstVideoMixerParam mixer;
    mixer.frameRate = VexaGstFrameRate(30, 1);
    second->setVideoMixerOutputProperty(mixer);
    second->setVideoOutput(VIDEO_OUTPUT_OPENGL);
    ASSERT_TRUE(second->runGraph());
    ASSERT_TRUE(waitEvents([&] { return second->isGraphRunning(); }, 20000));
    VexaGstWebrtcParam receiving;
    QString broker = m_broker.uri();
    receiving.setBrokerAddress(broker);
    QString session = QStringLiteral("p1");
    receiving.setUuid(session);
    const int receiver = second->createWebrtcSourceAsync(receiving, QString(), false);
    ASSERT_GE(receiver, 0);
    ASSERT_TRUE(second->addSourceToGraphSync(receiver));

    // The test listens where the receiver publishes, and speaks where it listens.
    QMutex lock;
    QStringList heard;
    auto listenerUp = std::make_unique<VexaMqtt>(nullptr);
    VexaMqtt* listener = listenerUp.get();
    QObject::connect(listener, &VexaMqtt::connected, listener, [&](bool error) {
        if (!error) {
            listener->subscribe(QStringLiteral("from-callee/p1"));
        }
    });
    QObject::connect(listener, &VexaMqtt::messageArrived, listener, [&](const QString& text) {
        QMutexLocker locker(&lock);
        heard << text;
    }, Qt::DirectConnection);
    listener->setCredentials({"rovik", "rovik", ""});
    listener->connect(m_broker.uri(), QStringLiteral("observer"));
    // Counts whole messages that match exactly, so a probe or start with another peer name or
    // member order is not counted.
    auto count = [&](const QString& text) {
        QMutexLocker locker(&lock);
        return static_cast<int>(heard.count(text));
    };
    const QString probe = QStringLiteral("{\"request\":\"areyouready\",\"peer\":\"callee_p1\"}");
    const QString start = QStringLiteral("{\"request\":\"start\",\"peer\":\"callee_p1\"}");
    ASSERT_TRUE(waitEvents([&] { return count(probe) >= 1; }, 20000));
    int before = count(probe);
    serveEvents(5000);
    // Five seconds hold two or three probes at one every 2000 ms, and 4 allows for one that was
    // held up. No probe at all, or a burst of them, falls outside.
    EXPECT_GE(count(probe) - before, 2);
    EXPECT_LE(count(probe) - before, 4);

    // A stranger's "ready" starts nothing.
    ASSERT_TRUE(listener->publish(QStringLiteral("to-callee/p1"), QStringLiteral("{\"request\":\"ready\",\"peer\":\"mallory\"}")));
    ASSERT_TRUE(listener->publish(QStringLiteral("to-callee/p1"), QStringLiteral("not json")));
    serveEvents(2000);
    EXPECT_EQ(count(start), 0);

    // After the broker comes back, one probe timer runs again (about one probe per 2000 ms).
    m_broker.stop();
    ASSERT_TRUE(m_broker.start());
    // About seven seconds have passed since `before` was taken, room for three or four probes.
    // Asking for more than four is meant to catch one that was sent after the restart.
    ASSERT_TRUE(waitEvents([&] { return count(probe) > before + 4; }, 60000)) << "no probe after the restart";
    before = count(probe);
    // One timer gives about three probes in six seconds. A second timer left over from before the
    // restart would give about six and break the upper limit.
    serveEvents(6000);
    EXPECT_GE(count(probe) - before, 2);
    EXPECT_LE(count(probe) - before, 4);

    ASSERT_TRUE(listener->publish(QStringLiteral("to-callee/p1"),
                                  QStringLiteral("{\"request\":\"ready\",\"peer\":\"caller_p1\"}")));
    // The name is formed from the session, as a sender names itself, so the receiver accepts it
    // without an expected peer having been set.
    ASSERT_TRUE(waitEvents([&] { return count(start) == 1; }, 10000));
    // So does a "ready" of the plain protocol, without "peer": every "ready" gets its "start".
    ASSERT_TRUE(listener->publish(QStringLiteral("to-callee/p1"), QStringLiteral("{\"request\":\"ready\"}")));
    ASSERT_TRUE(waitEvents([&] { return count(start) == 2; }, 10000)) << "a plain \"ready\" was refused";
    before = count(probe);
    // Two probe periods fit into 4500 ms, so a timer that still ran would raise the count.
    serveEvents(4500);
    EXPECT_EQ(count(probe), before) << "the probe went on after the caller was ready";
    EXPECT_TRUE(second->isGraphRunning());
    listenerUp.reset();
    second->stopGraph();
}

TEST_F(WebrtcCallTest, OutputsOfAStoppedGraphAndUnknownIdsAreRefused)
{
    const int encoder = m_graph->addEncoder(passThroughOpusProfile());
    VexaGstWebrtcParam p = param(encoder, QStringLiteral("t6"));
    // A sender whose call never started goes at once.
    const int idle = addSender(p);
    ASSERT_TRUE(m_graph->deleteSink(idle));
    // Checked without waiting, unlike in removeSender: with no media to take down, the report
    // comes within deleteSink.
    EXPECT_EQ(m_log->deletedCount(DELETE_SINK_OK, idle), 1);
    EXPECT_EQ(m_graph->getWebrtcStatus(idle), -1);
    // Sources that are not there: the start builds nothing.
    VexaGstWebrtcParam missing = param(encoder, QStringLiteral("t6"));
    // Adding the output still succeeds with this id. The sources are looked up when a callee
    // starts the call, and the failure shows only then, in the log.
    missing.setAudioSourceId(999);
    const int sink = addSender(missing);
    {
        WebrtcTestPeer peer(m_broker.uri(), QStringLiteral("t6"), QStringLiteral("callee_t6"));
        ASSERT_TRUE(waitEvents([&] { return engineLogHas("audio source id 999 not found"); }, 30000));
        EXPECT_EQ(countFactory(m_graph->pipeline(), "webrtcbin"), 0);
    }
    // No call ever used the encoder, so it can be deleted at the first try, even before the
    // output.
    EXPECT_TRUE(m_graph->deleteEncoder(encoder));
    ASSERT_TRUE(m_graph->deleteSink(sink));
    m_graph->stopGraph();
    // The same parameters were accepted while the graph ran, so the refusal comes from the graph
    // being stopped.
    EXPECT_EQ(m_graph->addWebrtc(p), -1);
}

} // namespace

int main(int argc, char** argv)
{
    // The sound server comes first: the device monitor lists its microphones at its first scan.
    PulseSinkEnvironment pulse(QStringLiteral("lumi_webrtc"));
    pulse.SetUp();
    // The maker's capture card delivers H.264 (through the UVC camera element).
    const QByteArray camera = QStringLiteral("%1:%2:%3:H264/320x240@30")
                                  .arg(QLatin1String(kCameraName))
                                  .arg(VexaGstProductIds::kUsbVendorId, 0, 16)
                                  .arg(VexaGstProductIds::kKX84ProductId, 0, 16)
                                  .toUtf8();
    // Runs the tests with the described camera present. The ids in the description are written in
    // hexadecimal without a prefix.
    const int result = lumi::test::runWithTestCameras(argc, argv, camera);
    // The sound server has to outlive the tests, whose graphs record from it, and the result is
    // kept so that stopping it does not change the exit code.
    pulse.TearDown();
    return result;
}
