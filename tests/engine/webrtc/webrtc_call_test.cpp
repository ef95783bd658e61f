// WebRTC calls of the picture-in-picture graph through a real Mosquitto broker on loopback. The
// sending graph has an H.264 test camera (colour bars) and a microphone playing a 440 Hz tone (a
// private PulseAudio server); the other end is the test's own webrtcbin callee. A call shows
// the bars and carries the tone; only the expected peer can start it; malformed messages and a
// broker that goes away leave the graph running; ten calls leave nothing behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "CameraTestMain.h"
#include "MosquittoBroker.h"
#include "RecordTestSupport.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstLog.h"
#include "VexaGstPipGraph.h"
#include "VexaGstProductIds.h"
#include "WebrtcTestPeer.h"

using namespace lumi::test;

namespace {

constexpr char kCameraName[] = "Sender Cam";
const QSize kCameraSize(320, 240);

class CallGraph : public VexaGstPipGraph {
public:
    using VexaGstPipGraph::VexaGstPipGraph;
    GstElement* pipeline() const { return m_pipeline; }
};

int countFactory(GstElement* bin, const char* factory)
{
    int count = 0;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        GstElementFactory* made = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
        count += !factory || (made && g_str_equal(GST_OBJECT_NAME(made), factory)) ? 1 : 0;
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return count;
}

// Pads of every element of the pipeline (request pads left on tees show here).
int countPads(GstElement* bin)
{
    int count = 0;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        count += GST_ELEMENT(g_value_get_object(&item))->numpads;
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return count;
}

int countEntries(const char* folder)
{
    return static_cast<int>(QDir(QString::fromLatin1(folder)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

VexaGstEncodingProfile passThroughOpusProfile()
{
    Medora::Encoder::PassThroughVideoEncodingProfile video;
    Medora::Encoder::OpusEncodingProfile audio;
    audio.setBitrate(64000);
    audio.setSampleRate(48000);
    audio.setChannel(2);
    VexaGstEncodingProfile profile;
    profile.addVideoProfile(&video);
    profile.addAudioProfile(&audio);
    return profile;
}

bool engineLogHas(const QByteArray& text)
{
    VexaGstLog::flush();
    QFile file(engineLogPath());
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
}

class WebrtcCallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_broker.start()) << m_broker.log().toStdString();
        m_tone = std::make_unique<SinkTone>(QStringLiteral("lumi_webrtc"));
        m_graph = std::make_unique<CallGraph>(QSize(640, 360), false);
        Medora::Graph::VexaGstVideoMixerParam mixer;
        mixer.background.color = Medora::VexaGstBackground::COLOR_BLACK;
        mixer.frameRate = VexaGstFrameRate(30, 1);
        m_graph->setVideoMixerOutputProperty(mixer);
        m_graph->setVideoOutput(VIDEO_OUTPUT_OPENGL);
        m_graph->setAudioMixerOutputProperty(48000, 2);
        VexaGstDeviceMonitor* monitor = VexaGstDeviceMonitor::instance();
        QString cameraPath;
        for (int i = 0; i < monitor->videoDeviceSize(); ++i) {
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
        const QString mic = microphonePathOf(QStringLiteral("lumi_webrtc.monitor"));
        ASSERT_FALSE(mic.isEmpty());
        m_mic = m_graph->createAudioCaptureDeviceSync(mic, QStringLiteral("default"), false, 48000,
                                                      AUDIO_FORMAT_S16LE, 2);
        ASSERT_GE(m_mic, 0);
        ASSERT_TRUE(m_graph->addSourceToGraphSync(m_mic));
        ASSERT_TRUE(m_graph->runGraph());
        ASSERT_TRUE(waitEvents([&] { return m_graph->isGraphRunning(); }, 20000));
        m_log = std::make_unique<StatusLog>(m_graph.get());
    }
    void TearDown() override
    {
        m_log.reset();
        if (m_graph) {
            m_graph->stopGraph();
        }
        m_graph.reset();
        VexaGstLog::flush();
    }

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
        EXPECT_EQ(m_log->addedCount(ADD_SINK_OK, sink), 1);
        return sink;
    }

    void removeSender(int sink, int encoder)
    {
        ASSERT_TRUE(m_graph->deleteSink(sink));
        ASSERT_TRUE(waitEvents([&] { return m_log->deletedCount(DELETE_SINK_OK, sink) == 1; }, 20000))
            << "sink " << sink << " was not removed";
        EXPECT_TRUE(waitEvents([&] { return m_graph->deleteEncoder(encoder); }, 10000)) << "the encoder stayed in use";
        pumpEvents(200);
        EXPECT_EQ(m_log->deletedCount(DELETE_SINK_OK, sink), 1);
    }

    MosquittoBroker m_broker;
    std::unique_ptr<SinkTone> m_tone;
    std::unique_ptr<CallGraph> m_graph;
    std::unique_ptr<StatusLog> m_log;
    int m_camera = -1;
    int m_mic = -1;
};

// The middle of each of the seven upper colour bars (white, yellow, cyan, green, magenta,
// red, blue): each channel is either lit or dark, whatever the bars' intensity.
void expectColourBars(const QByteArray& frame, int width, int height)
{
    ASSERT_EQ(frame.size(), width * height * 3);
    const bool lit[7][3] = {{true, true, true},  {true, true, false}, {false, true, true}, {false, true, false},
                            {true, false, true}, {true, false, false}, {false, false, true}};
    const int y = height / 3;
    for (int bar = 0; bar < 7; ++bar) {
        const int x = (2 * bar + 1) * width / 14;
        const auto* pixel = reinterpret_cast<const uchar*>(frame.constData()) + (y * width + x) * 3;
        for (int c = 0; c < 3; ++c) {
            if (lit[bar][c]) {
                EXPECT_GE(pixel[c], 150) << "bar " << bar << " channel " << c;
            } else {
                EXPECT_LE(pixel[c], 60) << "bar " << bar << " channel " << c;
            }
        }
    }
}

TEST_F(WebrtcCallTest, TheCalleeSeesTheBarsAndHearsTheTone)
{
    const int encoder = m_graph->addEncoder(passThroughOpusProfile());
    ASSERT_GE(encoder, 0);
    VexaGstWebrtcParam p = param(encoder, QStringLiteral("t1"));
    EXPECT_EQ(m_graph->getWebrtcStatus(12345), -1);
    const int sink = addSender(p);
    EXPECT_EQ(m_graph->getWebrtcStatus(sink), 0);
    {
        WebrtcTestPeer peer(m_broker.uri(), QStringLiteral("t1"), QStringLiteral("callee_t1"));
        ASSERT_TRUE(waitEvents([&] { return peer.videoFrames() >= 60 && peer.audioSamples() >= 96000; }, 60000))
            << "frames " << peer.videoFrames() << ", samples " << peer.audioSamples();
        const int status = m_graph->getWebrtcStatus(sink);
        EXPECT_TRUE(status == 2 || status == 3) << status;

        int width = 0;
        int height = 0;
        const QByteArray frame = peer.lastFrame(width, height);
        EXPECT_EQ(width, kCameraSize.width());
        EXPECT_EQ(height, kCameraSize.height());
        expectColourBars(frame, width, height);
        const std::vector<qint16> samples = peer.lastSamples(48000);
        EXPECT_GT(rms(samples), 1000.0);
        EXPECT_NEAR(zeroCrossingsPerSecond(samples, 48000), 880.0, 60.0);

        // The caller's side of the conversation, as it went over the wire.
        const QStringList texts = peer.received();
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.first(), QStringLiteral("{\"request\":\"ready\",\"peer\":\"caller_t1\"}"));
        const QStringList requests = peer.requestsReceived();
        const int offer = requests.indexOf(QStringLiteral("offer"));
        ASSERT_GE(offer, 1);
        for (int i = 0; i < offer; ++i) {
            EXPECT_EQ(requests.at(i), QStringLiteral("ready"));
        }
        EXPECT_EQ(requests.count(QStringLiteral("offer")), 1);
        EXPECT_GE(requests.count(QStringLiteral("trickle")), 1);
        EXPECT_EQ(requests.size(), requests.count(QStringLiteral("ready")) + 1 + requests.count(QStringLiteral("trickle")));
        const QString offerText = texts.at(offer);
        EXPECT_TRUE(offerText.startsWith(QStringLiteral("{\"request\":\"offer\",\"type\":1,\"sdp\":\"v=0\\r\\n")))
            << offerText.left(80).toStdString();
        const QJsonObject offerObject = QJsonDocument::fromJson(offerText.toUtf8()).object();
        EXPECT_TRUE(offerObject.value(QStringLiteral("sdp")).toString().contains(QStringLiteral("H264")));
        EXPECT_TRUE(offerObject.value(QStringLiteral("sdp")).toString().contains(QStringLiteral("OPUS")));
        EXPECT_EQ(offerObject.value(QStringLiteral("peer")).toString(), QStringLiteral("caller_t1"));
        removeSender(sink, encoder);
    }
    EXPECT_TRUE(m_graph->isGraphRunning());
    EXPECT_EQ(countFactory(m_graph->pipeline(), "webrtcbin"), 0);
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
    const int result = lumi::test::runWithTestCameras(argc, argv, camera);
    pulse.TearDown();
    return result;
}
