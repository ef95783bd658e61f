// Media type detection, the film codec check and the media information parser on files made
// by the test with gst-launch-1.0, and on damaged files: every start ends with one result, a
// damaged file with a failure within its bound. Also the decode pipeline's frame hand-over and
// callbacks that use the pipeline from another thread.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMutex>
#include <atomic>
#include <chrono>
#include <future>
#include <vector>

#include "FilmCodecParser.h"
#include "MediaFixtures.h"
#include "MediaTestSupport.h"
#include "MediaTypeParser.h"
#include "UriDecodePipeline.h"
#include "VexaGstLog.h"
#include "VexaGstMediaInfo.h"

using lumi::test::MediaFixtures;
using lumi::test::waitEvents;

namespace {

// The tests share one engine process and the generated fixture files; parsers, pipelines and
// result records are made new inside each test or table row.
class MediaDetectTest : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite, not before each test, so
    // state left in the engine by one test is seen by the next.
    static void SetUpTestSuite() { lumi::test::startEngineTestProcess("engine_media_detect_test"); }
    // Runs after each test body, also after one that a failed ASSERT left early.
    void TearDown() override { VexaGstLog::flush(); }
};

// What the type detection reported, through its callback.
struct TypeResult {
    // Atomic, because a report may arrive on another thread than the one that waits in the test.
    // The -1 in the other two fields marks that nothing was reported yet.
    std::atomic<int> count{0};
    std::atomic<int> status{-1};
    std::atomic<int> format{-1};
    // Static, so that it fits a plain function pointer; the record it fills comes back through
    // data.
    static void cb(SOURCE_STATUS status, MEDIA_FORMAT format, void* data)
    {
        auto* self = static_cast<TypeResult*>(data);
        self->status = status;
        self->format = format;
        // Raised last: a test that sees count above 0 can then rely on status and format being
        // those of this report.
        ++self->count;
    }
};

TEST_F(MediaDetectTest, GeneratedFilesAreClassifiedByKind)
{
    const struct {
        const char* file;
        MEDIA_FORMAT format;
    } rows[] = {
        {"picture.jpg", MEDIA_FORMAT_JPEG}, {"picture.png", MEDIA_FORMAT_PNG},   {"picture.bmp", MEDIA_FORMAT_BMP},
        {"film.mp4", MEDIA_FORMAT_MP4},     {"film.mov", MEDIA_FORMAT_QUICKTIME}, {"film.mkv", MEDIA_FORMAT_MATROSKA},
        {"film.avi", MEDIA_FORMAT_AVI},     {"sound.wav", MEDIA_FORMAT_WAV},
        // Found, but none of the accepted kinds: success with format 0, the owner rejects it.
        {"sound.mp3", MEDIA_FORMAT_UNKNOWN}, {"film.ts", MEDIA_FORMAT_UNKNOWN},
    };
    // Each row gets its own parser and counter, so a count of 1 belongs to this file alone.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const QString path = MediaFixtures::instance().path(QString::fromLatin1(row.file));
        ASSERT_FALSE(path.isEmpty()) << "the fixture could not be made";
        MediaTypeParser parser;
        TypeResult result;
        parser.setCallback(TypeResult::cb, &result);
        parser.startTypeFind(path);
        // Waits for "more than 0", not for "exactly 1", so that a double report still ends the
        // wait and is caught by the count check below.
        ASSERT_TRUE(waitEvents([&] { return result.count.load() > 0; }, 10000));
        // Stopped before the count is read, so a second report made up to this point is counted
        // too.
        parser.stopTypeFind();
        EXPECT_EQ(result.status.load(), SOURCE_OK);
        EXPECT_EQ(result.format.load(), row.format);
        EXPECT_EQ(result.count.load(), 1);
    }
}

TEST_F(MediaDetectTest, MissingAndGarbageFilesReportOnceWithinTheirBound)
{
    {
        MediaTypeParser parser;
        // Plain integers are enough here: the report is made inside startTypeFind, on the thread
        // of the test.
        int count = 0;
        int status = -1;
        int format = -1;
        // The direct connection runs the lambda inside the emit, so the values are set when
        // startTypeFind returns and no event loop has to turn first.
        QObject::connect(&parser, &MediaTypeParser::finishParsingMediaType, &parser,
                         [&](SOURCE_STATUS s, MEDIA_FORMAT f) {
                             ++count;
                             status = s;
                             format = f;
                         },
                         Qt::DirectConnection);
        parser.startTypeFind(MediaFixtures::instance().folder() + QStringLiteral("/nothing-here.mp4"));
        // A missing file answers during the call, without any element.
        ASSERT_EQ(count, 1);
        EXPECT_EQ(status, SOURCE_FILE_MISSING);
        EXPECT_EQ(format, MEDIA_FORMAT_UNKNOWN);
    }
    {
        MediaTypeParser parser;
        TypeResult result;
        parser.setCallback(TypeResult::cb, &result);
        QElapsedTimer timer;
        timer.start();
        parser.startTypeFind(MediaFixtures::instance().path(QStringLiteral("garbage.bin")));
        ASSERT_TRUE(waitEvents([&] { return result.count.load() > 0; }, 5000)) << "garbage gave no result in 5 s";
        parser.stopTypeFind();
        EXPECT_EQ(result.status.load(), SOURCE_DETECTION_FAILED);
        EXPECT_EQ(result.count.load(), 1);
    }
}

// What the codec check reported, through its callbacks.
struct CodecResult {
    // Guards the two lists, which the callbacks append to while the test may be reading; the
    // atomics below need no lock.
    QMutex lock;
    QList<QPair<int, QSize>> video;
    QList<int> audio;
    std::atomic<int> status{-1};
    std::atomic<int> finishes{0};
    static void onVideo(MEDIA_CODEC codec, QSize size, void* data)
    {
        auto* self = static_cast<CodecResult*>(data);
        QMutexLocker locker(&self->lock);
        self->video.append(qMakePair(static_cast<int>(codec), size));
    }
    static void onAudio(MEDIA_CODEC codec, void* data)
    {
        auto* self = static_cast<CodecResult*>(data);
        QMutexLocker locker(&self->lock);
        self->audio.append(codec);
    }
    // Status is stored before finishes is raised, so the wait on finishes cannot end with the old
    // status of -1.
    static void onFinish(SOURCE_STATUS status, void* data)
    {
        auto* self = static_cast<CodecResult*>(data);
        self->status = status;
        ++self->finishes;
    }
};

TEST_F(MediaDetectTest, TheCodecCheckListsEachTrackAndFinishesOnce)
{
    // The format is handed to the parser as given in the row, not detected first. sound.wav shows
    // the difference between the two checks: the type detection accepts it with SOURCE_OK, while
    // the film codec check refuses it and lists no track.
    const struct {
        const char* file;
        MEDIA_FORMAT format;
        int videoCodec; // 0: no video track reported
        int audioCodec; // 0: no audio track reported
        SOURCE_STATUS status;
    } rows[] = {
        {"film.mp4", MEDIA_FORMAT_MP4, MEDIA_CODEC_H264, MEDIA_CODEC_AAC, SOURCE_OK},
        {"film.mov", MEDIA_FORMAT_QUICKTIME, MEDIA_CODEC_H264, MEDIA_CODEC_AAC, SOURCE_OK},
        {"film.mkv", MEDIA_FORMAT_MATROSKA, MEDIA_CODEC_H264, MEDIA_CODEC_AAC, SOURCE_OK},
        {"film.avi", MEDIA_FORMAT_AVI, MEDIA_CODEC_H264, MEDIA_CODEC_AAC, SOURCE_OK},
        {"h265-opus.mkv", MEDIA_FORMAT_MATROSKA, MEDIA_CODEC_H265, MEDIA_CODEC_OPUS, SOURCE_OK},
        {"sound.wav", MEDIA_FORMAT_WAV, 0, 0, SOURCE_MEDIA_TYPE_NOT_ACCEPTED},
        {"truncated.mp4", MEDIA_FORMAT_MP4, 0, 0, SOURCE_DETECTION_FAILED},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const QString path = MediaFixtures::instance().path(QString::fromLatin1(row.file));
        ASSERT_FALSE(path.isEmpty());
        // Declared before the parser and so destroyed after it: a callback made while the parser
        // is being torn down still finds a live record.
        CodecResult result;
        FilmCodecParser parser(CodecResult::onVideo, CodecResult::onAudio, CodecResult::onFinish, &result);
        parser.startParse(path, row.format);
        // The wait goes 3 s past the parser's own time limit, so a parse that ends by that limit
        // still counts as a result and only a missing one fails here.
        ASSERT_TRUE(waitEvents([&] { return result.finishes.load() > 0; }, FilmCodecParser::kParseTimeoutMs + 3000));
        parser.stopParse();
        EXPECT_EQ(result.status.load(), row.status);
        EXPECT_EQ(result.finishes.load(), 1);
        // Held to the end of this row. As the last object declared it is released first, before
        // the parser is destroyed, so a callback waiting for the lock cannot block that
        // destruction.
        QMutexLocker locker(&result.lock);
        if (row.videoCodec) {
            // Must be an ASSERT: first() below may not be called on an empty list.
            ASSERT_EQ(result.video.size(), 1);
            EXPECT_EQ(result.video.first().first, row.videoCodec);
            EXPECT_EQ(result.video.first().second, QSize(320, 240));
        } else {
            EXPECT_TRUE(result.video.isEmpty());
        }
        if (row.audioCodec) {
            ASSERT_EQ(result.audio.size(), 1);
            EXPECT_EQ(result.audio.first(), row.audioCodec);
        } else {
            EXPECT_TRUE(result.audio.isEmpty());
        }
    }
}

// --- Media information -------------------------------------------------------------------------

struct Parsed {
    // The id starts at -2, a value no test here passes to parse, so a matching id proves that the
    // parser handed back the one it was given.
    std::atomic<int> count{0};
    std::atomic<int> status{-1};
    std::atomic<int> id{-2};
};

// Starts one parse and waits for its first report. True means only that a report came: a damaged
// file also gives true, with the failure in parsed.status. A refused start gives false at once,
// without waiting. The connection stays after the return, so later reports still raise
// parsed.count; call it once per parser, since a second connection would count each report twice.
bool parseFile(MediaParser& parser, const QString& path, int id, Parsed& parsed)
{
    QObject::connect(&parser, &MediaParser::mediaParsed, &parser,
                     [&](PARSE_MEDIA_STATUS status, int parsedId) {
                         parsed.status = status;
                         parsed.id = parsedId;
                         // Raised after status and id, because the wait below looks at count
                         // alone.
                         ++parsed.count;
                     },
                     Qt::DirectConnection);
    return parser.parse(id, path) && waitEvents([&] { return parsed.count.load() > 0; }, 15000);
}

TEST_F(MediaDetectTest, MediaInformationOfAMatroskaFilm)
{
    MediaParser parser;
    Parsed parsed;
    ASSERT_TRUE(parseFile(parser, MediaFixtures::instance().path(QStringLiteral("h264-opus.mkv")), 17, parsed));
    EXPECT_EQ(parsed.status.load(), PARSE_MEDIA_STATUS_OK);
    EXPECT_EQ(parsed.id.load(), 17);
    const VexaGstMediaInfo* info = parser.getMediaInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->format, MEDIA_FORMAT_MATROSKA);
    // The duration is in milliseconds; 50 ms either way are allowed, since the length of the
    // encoded tracks need not match the requested length exactly.
    EXPECT_NEAR(info->duration, MediaFixtures::kFilmMs, 50);
    ASSERT_EQ(info->getVideoTrackCount(), 1);
    ASSERT_EQ(info->getAudioTrackCount(), 1);
    EXPECT_EQ(info->getVideoTrack(0)->codec, MEDIA_CODEC_H264);
    EXPECT_EQ(info->getVideoTrack(0)->width, 320);
    EXPECT_EQ(info->getVideoTrack(0)->height, 240);
    EXPECT_EQ(info->getAudioTrack(0)->codec, MEDIA_CODEC_OPUS);
    // With one track the only valid index is 0; -1 and 1 are the nearest values outside and must
    // give null instead of reading past the list.
    EXPECT_EQ(info->getVideoTrack(-1), nullptr);
    EXPECT_EQ(info->getVideoTrack(1), nullptr);
    EXPECT_EQ(info->getAudioTrack(1), nullptr);

    // One parser, one file: a second start is refused and the first result stays.
    EXPECT_FALSE(parser.parse(18, MediaFixtures::instance().path(QStringLiteral("h265-aac.mkv"))));
    // Gives a wrong second report 200 ms to arrive; without this the count would be checked before
    // it could.
    lumi::test::serveEvents(200);
    EXPECT_EQ(parsed.count.load(), 1);
    // Compares the pointers: the refused start must not have replaced the record. The codec below
    // would read MEDIA_CODEC_NONE if the H.265 file had been taken over.
    EXPECT_EQ(parser.getMediaInfo(), info);
    EXPECT_EQ(info->getVideoTrack(0)->codec, MEDIA_CODEC_H264);

    // A copy carries everything: the container kind and duration too, and tracks of its own.
    VexaGstMediaInfo copy;
    // The target is filled with other values first, so that the assignment has something to
    // replace. An assignment that only appended would leave 3 + 1 = 4 video tracks instead of 1,
    // and one that skipped a field would leave the AVI format or the duration of 5.
    copy.format = MEDIA_FORMAT_AVI;
    copy.duration = 5;
    for (int i = 0; i < 3; ++i) {
        copy.addVideoTrack(new VexaGstVideoTrack());
    }
    copy = *info;
    EXPECT_EQ(copy.format, MEDIA_FORMAT_MATROSKA);
    EXPECT_EQ(copy.duration, info->duration);
    ASSERT_EQ(copy.getVideoTrackCount(), 1);
    EXPECT_NE(copy.getVideoTrack(0), info->getVideoTrack(0));
    EXPECT_EQ(copy.getVideoTrack(0)->width, 320);
    EXPECT_EQ(copy.getAudioTrack(0)->codec, MEDIA_CODEC_OPUS);
}

// Here an H.265 track keeps its place and size in the record, but its codec is MEDIA_CODEC_NONE
// and the parse still succeeds. The film codec check differs: it reports MEDIA_CODEC_H265 for such
// a track.
TEST_F(MediaDetectTest, AnH265TrackIsListedWithoutACodec)
{
    MediaParser parser;
    Parsed parsed;
    ASSERT_TRUE(parseFile(parser, MediaFixtures::instance().path(QStringLiteral("h265-aac.mkv")), 1, parsed));
    ASSERT_EQ(parsed.status.load(), PARSE_MEDIA_STATUS_OK);
    const VexaGstMediaInfo* info = parser.getMediaInfo();
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getVideoTrackCount(), 1);
    EXPECT_EQ(info->getVideoTrack(0)->codec, MEDIA_CODEC_NONE);
    EXPECT_EQ(info->getVideoTrack(0)->width, 320);
    ASSERT_EQ(info->getAudioTrackCount(), 1);
    EXPECT_EQ(info->getAudioTrack(0)->codec, MEDIA_CODEC_AAC);
}

TEST_F(MediaDetectTest, FilesTheParserCannotReadFailOnce)
{
    {
        MediaParser parser;
        // Refused by the return value itself, so there is no report to wait for.
        EXPECT_FALSE(parser.parse(1, QString())) << "no path, no start";
    }
    // sound.mp3 stands beside the damaged files because the type detection finds it, with an
    // unknown format, while this parser ends in failure.
    for (const char* file : {"garbage.bin", "truncated.mp4", "sound.mp3"}) {
        SCOPED_TRACE(file);
        MediaParser parser;
        Parsed parsed;
        ASSERT_TRUE(parseFile(parser, MediaFixtures::instance().path(QString::fromLatin1(file)), 3, parsed));
        // Leaves time for a second report before the count is checked.
        lumi::test::serveEvents(200);
        EXPECT_EQ(parsed.count.load(), 1);
        EXPECT_EQ(parsed.status.load(), PARSE_MEDIA_STATUS_FAILED);
        // After a failure there is no record at all, not an empty one, so callers have to test the
        // pointer.
        EXPECT_EQ(parser.getMediaInfo(), nullptr);
    }
}

TEST_F(MediaDetectTest, NamesOfFormatsAndCodecs)
{
    // The names are matched exactly, including case: "Matroska" is known, "matroska" is not. Null
    // and the empty string give the unknown format and must not crash.
    const struct {
        const char* text;
        MEDIA_FORMAT format;
    } formats[] = {{"ISO MP4/M4A", MEDIA_FORMAT_MP4}, {"Matroska", MEDIA_FORMAT_MATROSKA},
                   {"Quicktime", MEDIA_FORMAT_QUICKTIME}, {"AVI", MEDIA_FORMAT_AVI},
                   {"Flash", MEDIA_FORMAT_FLV}, {"matroska", MEDIA_FORMAT_UNKNOWN}, {"", MEDIA_FORMAT_UNKNOWN},
                   {nullptr, MEDIA_FORMAT_UNKNOWN}};
    for (const auto& row : formats) {
        EXPECT_EQ(MediaParser::getMediaFormatByString(row.text), row.format) << (row.text ? row.text : "(null)");
    }
    // Several spellings lead to one codec, as with "H.264 / AVC" and "H264". A name without an
    // entry, such as "H.265 / HEVC", gives MEDIA_CODEC_NONE, which is why the H.265 film above is
    // listed without a codec.
    const struct {
        const char* text;
        MEDIA_CODEC codec;
    } codecs[] = {{"H.264 / AVC", MEDIA_CODEC_H264}, {"H264", MEDIA_CODEC_H264},
                  {"MPEG-4 AAC audio", MEDIA_CODEC_AAC}, {"MPEG-4 AAC", MEDIA_CODEC_AAC},
                  {"Mu-law audio", MEDIA_CODEC_MULAW}, {"Opus", MEDIA_CODEC_OPUS},
                  {"H.265 / HEVC", MEDIA_CODEC_NONE}, {"h264", MEDIA_CODEC_NONE}, {nullptr, MEDIA_CODEC_NONE}};
    for (const auto& row : codecs) {
        EXPECT_EQ(MediaParser::getMediaCodecByString(row.text), row.codec) << (row.text ? row.text : "(null)");
    }
}

} // namespace

// Declared outside the unnamed namespace, so that it refers to the externally linked function that
// the fuzz target defines; that is why the namespace is closed here and opened again below.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The fuzz target over damaged copies of generated films: cut at many points and with bytes
// flipped (a fixed seed, so that a failure repeats).
// The decode pipeline's frame hand-over: getFrame pulls what an appsink holds (the caller owns
// it), pushFrame gives its buffer and caps to the frame callback and leaves the sample alone.
TEST_F(MediaDetectTest, FramesArePulledFromASinkAndHandedToTheFrameCallback)
{
    // One solid red picture in RGB, so the first three bytes of the buffer are known in advance:
    // ff 00 00.
    GstElement* pipeline = gst_parse_launch(
        "videotestsrc num-buffers=1 pattern=red ! video/x-raw,format=RGB,width=8,height=6,framerate=10/1 ! "
        "appsink name=out",
        nullptr);
    ASSERT_NE(pipeline, nullptr);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    // The pipeline has not been started, so the sink holds nothing; the pull must return null at
    // once instead of waiting for a frame.
    EXPECT_EQ(UriDecodePipeline::getFrame(sink, "pull-sample"), nullptr) << "a stopped sink gave a frame";
    // PAUSED is enough: the sink then takes the first buffer as its preroll. The change usually
    // completes later, so only an outright failure is refused here, and the next line waits up to
    // 10 s for the preroll.
    ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PAUSED), GST_STATE_CHANGE_FAILURE);
    ASSERT_EQ(gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND), GST_STATE_CHANGE_SUCCESS);
    GstSample* sample = UriDecodePipeline::getFrame(sink, "pull-preroll");
    ASSERT_NE(sample, nullptr);

    struct Seen {
        int calls = 0;
        int type = -1;
        // Kept only to compare addresses; no reference is taken, so it must not be used once the
        // sample is released.
        GstBuffer* buffer = nullptr;
        QByteArray pixel;
        QString caps;
    } seen;
    // No pipeline is created for this decoder, so the address is never opened: pushFrame needs
    // only the sample and the callback.
    UriDecodePipeline decoder(QUrl(QStringLiteral("file:///nowhere.mp4")));
    decoder.pushFrame(sample, VEXA_MEDIA_TYPE_VIDEO); // no callback yet: nothing happens
    decoder.setCallback(nullptr,
                        [](VEXA_MEDIA_TYPE type, GstBuffer* buffer, GstCaps* caps, void* data) {
                            auto* s = static_cast<Seen*>(data);
                            ++s->calls;
                            s->type = type;
                            s->buffer = buffer;
                            GstMapInfo map;
                            if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                                // Copies the first pixel, because the mapped memory may not be
                                // read after the unmap below.
                                s->pixel = QByteArray(reinterpret_cast<const char*>(map.data), 3);
                                gst_buffer_unmap(buffer, &map);
                            }
                            // The string is newly allocated and belongs to the caller, hence the
                            // g_free after the conversion.
                            gchar* text = gst_caps_to_string(caps);
                            s->caps = QString::fromUtf8(text);
                            g_free(text);
                        },
                        &seen);
    decoder.pushFrame(sample, VEXA_MEDIA_TYPE_VIDEO);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.type, VEXA_MEDIA_TYPE_VIDEO);
    // The same address shows that the buffer is handed over without being copied.
    EXPECT_EQ(seen.buffer, gst_sample_get_buffer(sample));
    // The length of 3 is needed: without it the literal would end at its first zero byte, leaving
    // only ff.
    EXPECT_EQ(seen.pixel, QByteArray("\xff\x00\x00", 3)) << "not the red frame";
    EXPECT_TRUE(seen.caps.contains(QStringLiteral("width=(int)8"))) << qPrintable(seen.caps);
    // The sample is still the caller's: its buffer is readable after the hand-over.
    EXPECT_EQ(GST_MINI_OBJECT_REFCOUNT_VALUE(sample), 1);
    EXPECT_NE(gst_sample_get_buffer(sample), nullptr);
    // The sample and the sink each hold a reference of their own. The pipeline goes to the NULL
    // state before its last reference is dropped, as GStreamer requires of elements that are
    // disposed of.
    gst_sample_unref(sample);
    gst_object_unref(sink);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

// Callbacks that, each time they are called, ask the decoder for its position on another
// thread and wait for the answer: the way an owner hands work to a thread that uses the
// decoder. A callback made under one of the decoder's locks makes the answer late (the wait is
// bounded, so such a fault fails the test instead of hanging it).
struct ReenteringOwner {
    UriDecodePipeline* decoder = nullptr;
    std::atomic<int> media{0};
    std::atomic<int> frames{0};
    std::atomic<int> late{0};
    std::atomic<int> ready{-1};
    QMutex pendingMutex;
    // Keeps calls that were late. The destructor of a future from std::async waits for its thread,
    // so dropping one inside the callback would block there, under the very lock the call is
    // waiting for.
    std::vector<std::future<qint64>> pending;

    // Runs inside a decoder callback. If the decoder holds a lock that getPosition needs, the
    // other thread cannot finish until this callback returns; after 10 s the call is noted as late
    // and the callback goes on, which frees the lock.
    void useDecoderFromAnotherThread()
    {
        // launch::async forces a real thread. A deferred call would not start by itself, and
        // wait_for would report it as not ready, which would count as late without any lock
        // involved.
        auto call = std::async(std::launch::async, [this] { return decoder->getPosition(); });
        if (call.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ++late;
            QMutexLocker locker(&pendingMutex);
            pending.push_back(std::move(call));
        }
    }
    void waitForLateCalls()
    {
        QMutexLocker locker(&pendingMutex);
        for (auto& call : pending) {
            call.wait();
        }
    }
};

TEST_F(MediaDetectTest, CallbacksMayUseTheDecoderFromAnotherThread)
{
    // Declared before the decoder, so it is still alive while the decoder is destroyed and may
    // make a last callback.
    ReenteringOwner owner;
    UriDecodePipeline decoder(QUrl::fromLocalFile(MediaFixtures::instance().path(QStringLiteral("film.mkv"))));
    owner.decoder = &decoder;
    decoder.setCallback(
        [](VEXA_MEDIA_TYPE, GstCaps*, void* data) {
            auto* o = static_cast<ReenteringOwner*>(data);
            o->useDecoderFromAnotherThread();
            // Counted after the call from the other thread, so each counted track has been through
            // the whole check.
            ++o->media;
            return true;
        },
        [](VEXA_MEDIA_TYPE type, GstBuffer*, GstCaps*, void* data) {
            if (type == VEXA_MEDIA_TYPE_VIDEO) {
                ++static_cast<ReenteringOwner*>(data)->frames;
            }
        },
        &owner);
    decoder.setReadyCallback([](bool result, void* data) { static_cast<ReenteringOwner*>(data)->ready = result; },
                             &owner);
    ASSERT_TRUE(decoder.createPipeline());
    ASSERT_TRUE(decoder.runPipeline(false));
    // The bound leaves room for late calls: two tracks at 10 s each take 20 s, so a callback made
    // under a lock shows up in the late count below and not as a timeout here.
    ASSERT_TRUE(waitEvents([&] { return owner.ready.load() != -1; }, 60000));
    EXPECT_EQ(owner.ready.load(), 1);
    EXPECT_EQ(owner.media.load(), 2) << "the film has a video and an audio track";
    EXPECT_EQ(owner.late.load(), 0) << "the media callback ran under a lock of the decoder";

    // The last video frame handed over again, to a frame callback that uses the decoder too.
    const int before = owner.frames.load();
    decoder.setCallback(
        nullptr,
        [](VEXA_MEDIA_TYPE type, GstBuffer*, GstCaps*, void* data) {
            auto* o = static_cast<ReenteringOwner*>(data);
            o->useDecoderFromAnotherThread();
            if (type == VEXA_MEDIA_TYPE_VIDEO) {
                ++o->frames;
            }
        },
        &owner);
    // The frame count is read directly afterwards, so the hand-over has to happen inside this
    // call, and exactly one video frame may arrive.
    decoder.flushLastSample();
    EXPECT_EQ(owner.frames.load(), before + 1);
    EXPECT_EQ(owner.late.load(), 0) << "the frame callback ran under a lock of the decoder";
    // Must come before the pipeline is deleted and the decoder destroyed, because a late call is
    // still using the decoder.
    owner.waitForLateCalls();
    decoder.deletePipeline();
}

TEST_F(MediaDetectTest, TheFuzzTargetSurvivesDamagedFilms)
{
    // One generator serves all films in turn, so adding a film or changing the number of flips
    // also changes the damage done to the films after it.
    QRandomGenerator random(20261214);
    for (const char* name : {"film.mp4", "film.mkv", "film.avi", "film.ts"}) {
        QFile file(MediaFixtures::instance().path(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray whole = file.readAll();
        QList<QByteArray> inputs;
        // A cut longer than the film gives the whole film. For 100000 bytes the inputs are 16,
        // 200, 4096 and 50000 bytes long.
        for (int cut : {16, 200, 4096, whole.size() / 2}) {
            inputs.append(whole.left(cut));
        }
        for (int round = 0; round < 3; ++round) {
            // Limits the copy to the first 65536 bytes, so that the flips fall near the start of
            // the film; a shorter film is taken whole.
            QByteArray flipped = whole.left(64 * 1024);
            for (int i = 0; i < 40; ++i) {
                const int at = static_cast<int>(random.bounded(static_cast<quint32>(flipped.size())));
                // Flips one bit of the byte: 0x41 with bit 3 becomes 0x41 ^ 0x08 = 0x49. The same
                // bit may be drawn twice, which restores it, so 40 is the most that can differ.
                flipped[at] = static_cast<char>(flipped.at(at) ^ (1 << random.bounded(8)));
            }
            inputs.append(flipped);
        }
        // Four cuts and three flipped copies make 7 inputs per film, 28 in all. qAsConst keeps the
        // loop from detaching the list.
        for (const QByteArray& input : qAsConst(inputs)) {
            SCOPED_TRACE(name);
            // The target returns 0 or aborts. A broken rule therefore ends the whole test process,
            // with its message on stderr, and does not show up as a failed comparison here.
            EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()),
                                             static_cast<size_t>(input.size())),
                      0);
        }
    }
}

} // namespace
