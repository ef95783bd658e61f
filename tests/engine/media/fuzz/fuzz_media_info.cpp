// Fuzz target of the media information parser and the type detection: the input is written to
// a file, which MediaParser (GStreamer's discoverer) and MediaTypeParser then read. Each start
// must end with exactly one result within its bound, and a successful result must be a
// consistent record (known container, tracks that exist, sizes not negative).
// Built as a libFuzzer program with LUMI_MEDIA_FUZZ=ON (clang); the engine tests replay it
// over damaged copies of generated films.
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "EngineTestSupport.h"
#include "GlibLoopBarrier.h"
#include "MediaTypeParser.h"
#include "Notifier.h"
#include "VexaGstMediaInfo.h"

namespace {

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "fuzz_media_info: %s\n", what);
    std::abort();
}

// The results a parser reported, counted by its callback, which wakes the wait for the first.
struct Results {
    std::atomic<int> count{0};
    lumi::test::Notifier reported;

    void add()
    {
        ++count;
        reported.notify();
    }
    bool waitForFirst(int timeoutMs)
    {
        return reported.waitFor([this] { return count.load() > 0; }, timeoutMs);
    }
};

void checkRecord(const VexaGstMediaInfo& info)
{
    if (info.format < MEDIA_FORMAT_UNKNOWN || info.format > MEDIA_FORMAT_WAV || info.duration < 0) {
        fault("inconsistent container or duration");
    }
    for (int i = 0; i < info.getVideoTrackCount(); ++i) {
        const VexaGstVideoTrack* track = info.getVideoTrack(i);
        if (!track || track->width < 0 || track->height < 0 || track->bitrate < 0) {
            fault("inconsistent video track");
        }
    }
    for (int i = 0; i < info.getAudioTrackCount(); ++i) {
        const VexaGstAudioTrack* track = info.getAudioTrack(i);
        if (!track || track->bitrate < 0) {
            fault("inconsistent audio track");
        }
    }
    // A copy is a whole, separate record.
    VexaGstMediaInfo copy;
    copy = info;
    if (copy.format != info.format || copy.duration != info.duration
        || copy.getVideoTrackCount() != info.getVideoTrackCount()
        || copy.getAudioTrackCount() != info.getAudioTrackCount()) {
        fault("the copy differs");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lumi::test::ensureEngine();
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.bin"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            fault("cannot write the input");
        }
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }

    {
        MediaParser parser;
        Results results;
        std::atomic<int> status{-1};
        QObject::connect(&parser, &MediaParser::mediaParsed, &parser,
                         [&](PARSE_MEDIA_STATUS s, int) {
                             status = s;
                             results.add();
                         },
                         Qt::DirectConnection);
        if (parser.parse(1, path)) {
            // The discoverer's own bound is 5 s per file.
            if (!results.waitForFirst(15000)) {
                fault("the media parser gave no result");
            }
            // A second report would come from the discoverer's signals, which the engine's loop
            // dispatches: once the loop has handled all it had, it has come or never will.
            if (!lumi::test::engineLoopDrained()) {
                fault("the engine's loop did not turn");
            }
            if (results.count.load() != 1) {
                fault("the media parser reported more than once");
            }
            const VexaGstMediaInfo* info = parser.getMediaInfo();
            if ((status.load() == PARSE_MEDIA_STATUS_OK) != (info != nullptr)) {
                fault("status and record disagree");
            }
            if (info) {
                checkRecord(*info);
            }
        }
    }

    {
        Results result;
        MediaTypeParser parser;
        parser.setCallback([](SOURCE_STATUS, MEDIA_FORMAT, void* r) { static_cast<Results*>(r)->add(); }, &result);
        parser.startTypeFind(path);
        if (!result.waitForFirst(15000)) {
            fault("the type detection gave no result");
        }
        parser.stopTypeFind();
        if (result.count.load() != 1) {
            fault("the type detection reported more than once");
        }
    }
    return 0;
}
