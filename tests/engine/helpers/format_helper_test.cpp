// Format names of the media sources and the pad prober.
#include <gtest/gtest.h>

#include <QStringList>
#include <atomic>

#include "EngineTestSupport.h"
#include "FormatHelper.h"
#include "GstPadProber.h"
#include "LogCapture.h"

using lumi::test::LogCapture;
using Medora::FormatHelper;

// Both overloads are checked against one table: name to number, and number back to media type plus
// raw format.
TEST(FormatNames, VideoFormats)
{
    struct Row {
        const char* name;
        const char* media;
        const char* format;
    };
    // The position in the table is the expected enumeration value. "NV12" stands at 4, so the name
    // gives 4 and 4 gives "video/x-raw" with "NV12". Compressed formats are named by their media
    // type and have an empty second half: "image/jpeg" stands at 9 and returns itself with "".
    const Row rows[] = {
        {"YUY2", "video/x-raw", "YUY2"},           {"UYVY", "video/x-raw", "UYVY"},
        {"I420", "video/x-raw", "I420"},           {"YV12", "video/x-raw", "YV12"},
        {"NV12", "video/x-raw", "NV12"},           {"NV21", "video/x-raw", "NV21"},
        {"P010_10LE", "video/x-raw", "P010_10LE"}, {"RGB", "video/x-raw", "RGB"},
        {"BGR", "video/x-raw", "BGR"},             {"image/jpeg", "image/jpeg", ""},
        {"video/x-h264", "video/x-h264", ""},      {"video/x-h265", "video/x-h265", ""},
        {"video/mpegts", "video/mpegts", ""},      {"RGBA", "video/x-raw", "RGBA"},
        {"BGRA", "video/x-raw", "BGRA"},           {"BGRx", "video/x-raw", "BGRx"},
    };
    // The bound is the number of rows. A new format needs a row in its enumeration position, a
    // higher bound here and another first outside value than 16 below.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(FormatHelper::getVideoFormat(QLatin1String(rows[i].name)), i);
        const QPair<QString, QString> names = FormatHelper::getVideoFormat(static_cast<VIDEO_FORMAT>(i));
        EXPECT_EQ(names.first, QLatin1String(rows[i].media)) << i;
        EXPECT_EQ(names.second, QLatin1String(rows[i].format)) << i;
    }
    // Names match exactly, letter case included. "video/x-raw" alone is unknown because many rows
    // share it and it would not pick one of them.
    for (const char* unknown : {"nv12", "video/x-raw", "", "AYUV", "JPEG"}) {
        EXPECT_EQ(FormatHelper::getVideoFormat(QLatin1String(unknown)), -1) << unknown;
    }
    // 16 is the first value past the table. Values outside it give two empty strings, not a
    // neighbouring entry.
    for (const int outside : {16, -1, 100}) {
        const QPair<QString, QString> names = FormatHelper::getVideoFormat(static_cast<VIDEO_FORMAT>(outside));
        EXPECT_TRUE(names.first.isEmpty() && names.second.isEmpty()) << outside;
    }
}

TEST(FormatNames, AudioFormats)
{
    // Again the position is the value: "S16LE" is 2 and "F32LE" is 26. Every entry shares the
    // media type "audio/x-raw", so only the second half tells them apart.
    const char* names[] = {"S8", "U8", "S16LE", "S16BE", "U16LE", "U16BE", "S24_32LE", "S24_32BE", "U24_32LE",
                           "U24_32BE", "S32LE", "S32BE", "U32LE", "U32BE", "S24LE", "S24BE", "U24LE", "U24BE",
                           "S20LE", "S20BE", "U20LE", "U20BE", "S18LE", "S18BE", "U18LE", "U18BE", "F32LE",
                           "F32BE", "F64LE", "F64BE"};
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(FormatHelper::getAudioFormat(QLatin1String(names[i])), i);
        const QPair<QString, QString> pair = FormatHelper::getAudioFormat(static_cast<AUDIO_FORMAT>(i));
        EXPECT_EQ(pair.first, QStringLiteral("audio/x-raw"));
        EXPECT_EQ(pair.second, QLatin1String(names[i]));
    }
    EXPECT_EQ(FormatHelper::getAudioFormat(QStringLiteral("f32le")), -1);
    // The byte order belongs to the name, so "S16" without LE or BE is not found.
    EXPECT_EQ(FormatHelper::getAudioFormat(QStringLiteral("S16")), -1);
    const QPair<QString, QString> none = FormatHelper::getAudioFormat(static_cast<AUDIO_FORMAT>(30));
    EXPECT_TRUE(none.first.isEmpty() && none.second.isEmpty());
}

namespace {
// Runs on the pipeline's streaming thread while the test reads the count from its own, hence the
// atomic. Returning OK lets the buffer go on and keeps the probe installed for the next one.
GstPadProbeReturn countBuffers(GstPad*, GstPadProbeInfo*, gpointer data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
    return GST_PAD_PROBE_OK;
}

// A Qt message handler is a plain function without user data, so the list it fills has to be
// reachable through a global.
QStringList* g_debugLines = nullptr;
void collectDebug(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtDebugMsg && g_debugLines) {
        g_debugLines->append(text);
    }
}
} // namespace

TEST(PadProber, ProbesOnceAndStops)
{
    // The source ends the stream after five buffers, which gives runToEos an end to wait for and
    // the probe an exact count.
    GstElement* pipeline = gst_parse_launch("videotestsrc num-buffers=5 ! fakesink name=sink", nullptr);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    std::atomic<int> buffers{0};
    {
        LogCapture log;
        GstPadProber prober(sink, "sink");
        EXPECT_TRUE(prober.start(GST_PAD_PROBE_TYPE_BUFFER, countBuffers, &buffers, nullptr));
        // A prober holds one probe at a time: a second start is refused and leaves the first
        // running. Had both been installed, the count below would be 10.
        EXPECT_FALSE(prober.start(GST_PAD_PROBE_TYPE_BUFFER, countBuffers, &buffers, nullptr));
        EXPECT_TRUE(lumi::test::runToEos(pipeline));
        EXPECT_EQ(buffers.load(), 5); // one probe, not two
        prober.stop();
        // After stop the same prober can start again. This probe is left running on purpose, so
        // that the end of the scope has one to remove.
        EXPECT_TRUE(prober.start(GST_PAD_PROBE_TYPE_BUFFER, countBuffers, &buffers, nullptr));
        EXPECT_EQ(log.texts(QStringLiteral("ERROR"), QStringLiteral("GstPadProber")),
                  QStringList{QStringLiteral("it is probing")});
        const QList<lumi::test::LogLine> lines = log.lines();
        int enters = 0;
        for (const auto& line : lines) {
            enters += line.tag == QLatin1String("GstPadProber") && line.function == QLatin1String("start") &&
                      line.text == QLatin1String("Enter");
        }
        // Three calls to start, three lines: the refused one logs its entry too, before it finds
        // that a probe is active.
        EXPECT_EQ(enters, 3);
    }
    // The prober's destructor removed its probe: another run counts nothing more.
    buffers = 0;
    EXPECT_TRUE(lumi::test::runToEos(pipeline));
    EXPECT_EQ(buffers.load(), 0);
    // gst_bin_get_by_name returned a reference of its own, to be released besides the pipeline's.
    gst_object_unref(sink);
    gst_object_unref(pipeline);
}

TEST(PadProber, MissingPad)
{
    GstElement* sink = gst_element_factory_make("fakesink", "lonely");
    // A new element has a floating reference. Sinking it makes the test the owner, so the single
    // unref at the end frees it.
    gst_object_ref_sink(sink);
    LogCapture log;
    {
        // A fakesink has no src pad, so the lookup by name fails. The object can still be built
        // and used; its starts just return false.
        GstPadProber prober(sink, "src");
        EXPECT_FALSE(prober.start(GST_PAD_PROBE_TYPE_BUFFER, countBuffers, nullptr, nullptr));
        EXPECT_FALSE(prober.startProbingPts(QString(), QString()));
        GstPadProber noPad(static_cast<GstPad*>(nullptr));
        EXPECT_FALSE(noPad.start(GST_PAD_PROBE_TYPE_BUFFER, countBuffers, nullptr, nullptr));
    }
    // One line comes from the failed lookup, and the three "null pad" lines match the three
    // refused starts.
    EXPECT_EQ(log.texts(QStringLiteral("ERROR"), QStringLiteral("GstPadProber")),
              QStringList({QStringLiteral("failed to get src pad of lonely"), QStringLiteral("null pad"),
                           QStringLiteral("null pad"), QStringLiteral("null pad")}));
    gst_object_unref(sink);
}

TEST(PadProber, TimeStampLines)
{
    // Stream times are nanoseconds and system times thousandths of a second, all printed as
    // seconds. 2500000000 - 2466666667 = 33333333 prints as 0.033333, and 1000040 - 1000000 = 40
    // prints as 0.040.
    GstPadProber::ProbePtsData data;
    data.headText = QStringLiteral("cam");
    const QString line = GstPadProber::ptsLine(data, 2500000000ULL, 2466666667ULL, 1000040, 1000000);
    EXPECT_EQ(line, QStringLiteral("cam, nowPts: 2.500000, lastPts: 2.466667, diffPts: 0.033333, nowSys: 1000.040, "
                                   "lastSys: 1000.000, diffSys: 0.040"));
    data.headText.clear();
    data.tailText = QStringLiteral("end");
    EXPECT_TRUE(GstPadProber::ptsLine(data, 0, 0, 0, 0).endsWith(QStringLiteral("diffSys: 0.000, end")));

    // The built-in mode writes one line per buffer to the debug output, the buffer passing on.
    QStringList lines;
    // The list is set before the handler goes in and cleared after the old handler is back, so the
    // handler never sees a pointer to a list that is gone.
    g_debugLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(collectDebug);
    GstElement* pipeline = gst_parse_launch("videotestsrc num-buffers=3 ! fakesink name=sink", nullptr);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    {
        GstPadProber prober(sink, "sink");
        EXPECT_TRUE(prober.startProbingPts(QStringLiteral("cam"), QString()));
        EXPECT_TRUE(lumi::test::runToEos(pipeline));
    }
    qInstallMessageHandler(previous);
    g_debugLines = nullptr;
    // Stops the test here if lines are missing, since the checks below index into the list.
    ASSERT_EQ(lines.size(), 3);
    // The first buffer has no predecessor, so its last time prints as 0. The second comes one
    // thirtieth of a second later.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("cam, nowPts: 0.000000, lastPts: 0.000000")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("cam, nowPts: 0.033333, lastPts: 0.000000, diffPts: 0.033333")));
    gst_object_unref(sink);
    gst_object_unref(pipeline);
}
