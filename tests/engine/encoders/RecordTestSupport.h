// What the recording tests share: a running picture-in-picture graph mixing two test patterns
// (and, where the test starts a PulseAudio server, a tone), encoding profiles, waiting with
// the Qt events processed, and what ffprobe and ffmpeg say about a written file.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <gst/gst.h>

#include "BlackOpenGlOutput.h"
#include "EngineFixtures.h"
#include "EngineTestSupport.h"
#include "LaunchedPipeline.h"
#include "EventWait.h"
#include "MicrophonePath.h"
#include "PulseAudioEnvironment.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstEncodingProfile.h"
#include "VexaGstLog.h"
#include "VexaGstPipGraph.h"

namespace lumi::test {

// A private PulseAudio server with one two-channel sink, for the whole test program; its
// monitor is the microphone the tests record.
class PulseSinkEnvironment : public PulseAudioEnvironment {
public:
    explicit PulseSinkEnvironment(const QString& sink) : PulseAudioEnvironment({sink + QStringLiteral(":2")}) {}
};

// Plays a 440 Hz tone into that sink.
class SinkTone {
public:
    explicit SinkTone(const QString& sink)
        : m_tone(QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.3 ! "
                                "audio/x-raw,format=S16LE,rate=48000,channels=2 ! pulsesink device=%1")
                     .arg(sink)
                     .toStdString())
    {
        if (m_tone.pipeline()) {
            gst_element_set_state(m_tone.pipeline(), GST_STATE_PLAYING);
        }
    }

private:
    Launched m_tone;
};

using lumi::test::microphonePathOf;

// The microphone of a PulseSinkEnvironment's sink: the sink's monitor.
inline QString sinkMicrophonePath(const QString& sink)
{
    return microphonePathOf(sink + QStringLiteral(".monitor"));
}

class RecordingGraph : public PipGraphView {
public:
    using PipGraphView::PipGraphView;
    GstElement* captureVideoTee() const { return m_captureVideoTee; }
    int audioSinkCount() const { return m_audioSinkCount; }
    bool hasAudioFakeSink() const { return m_audioFakeSink != nullptr; }
};

// The sink statuses a graph reports, in order (signals arrive on several threads).
class StatusLog : public QObject {
public:
    explicit StatusLog(VexaGstBaseGraph* graph)
    {
        QObject::connect(graph, &VexaGstBaseGraph::addSinkStatus, this,
                         [this](ADD_SINK_STATUS status, int id) { record(added, status, id); }, Qt::DirectConnection);
        QObject::connect(graph, &VexaGstBaseGraph::deleteSinkStatus, this,
                         [this](DELETE_SINK_STATUS status, int id) { record(deleted, status, id); },
                         Qt::DirectConnection);
    }
    // How often (status, id) was reported.
    int addedCount(int status, int id) { return count(added, status, id); }
    int deletedCount(int status, int id) { return count(deleted, status, id); }

private:
    void record(QList<QPair<int, int>>& list, int status, int id)
    {
        QMutexLocker lock(&m_lock);
        list.append({status, id});
    }
    int count(QList<QPair<int, int>>& list, int status, int id)
    {
        QMutexLocker lock(&m_lock);
        return static_cast<int>(list.count({status, id}));
    }
    QMutex m_lock;
    QList<QPair<int, int>> added;
    QList<QPair<int, int>> deleted;
};

// The end of a test with a running graph and its status log: the log stops listening first,
// then the graph stops and goes, and the engine log is written out.
template <class Graph>
void stopGraphAndLog(std::unique_ptr<StatusLog>& log, std::unique_ptr<Graph>& graph)
{
    log.reset();
    if (graph) {
        graph->stopGraph();
    }
    graph.reset();
    VexaGstLog::flush();
}

// The running times of the video an output has taken in (first and end of the last buffer),
// read behind its input queue, or at its entrance (a recording writes all that came in).
class RecordedVideo {
public:
    RecordedVideo(GstElement* pipeline, int sinkId, bool atEntrance = false)
    {
        const QByteArray name = QStringLiteral("vexasink__%1").arg(sinkId).toUtf8();
        GstElement* bin = gst_bin_get_by_name(GST_BIN(pipeline), name.constData());
        if (bin) {
            GstPad* ghost = gst_element_get_static_pad(bin, "video_sink");
            GstPad* target = ghost ? gst_ghost_pad_get_target(GST_GHOST_PAD(ghost)) : nullptr;
            GstElement* queue = target ? gst_pad_get_parent_element(target) : nullptr;
            m_pad = queue ? gst_element_get_static_pad(queue, atEntrance ? "sink" : "src") : nullptr;
            for (GstObject* object : {GST_OBJECT(ghost), GST_OBJECT(target), GST_OBJECT(queue), GST_OBJECT(bin)}) {
                if (object) {
                    gst_object_unref(object);
                }
            }
        }
        if (m_pad) {
            m_probe = gst_pad_add_probe(m_pad, GST_PAD_PROBE_TYPE_BUFFER, onBuffer, this, nullptr);
        }
    }
    ~RecordedVideo()
    {
        if (m_pad) {
            gst_pad_remove_probe(m_pad, m_probe);
            gst_object_unref(m_pad);
        }
    }
    bool valid() const { return m_pad != nullptr; }
    // Seconds of video received so far.
    double seconds() const
    {
        const GstClockTime first = m_first.load();
        const GstClockTime end = m_end.load();
        return GST_CLOCK_TIME_IS_VALID(first) && GST_CLOCK_TIME_IS_VALID(end) ? double(end - first) / GST_SECOND : 0.0;
    }

private:
    static GstPadProbeReturn onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data)
    {
        auto* self = static_cast<RecordedVideo*>(data);
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
        if (!event || !GST_BUFFER_PTS_IS_VALID(buffer)) {
            if (event) {
                gst_event_unref(event);
            }
            return GST_PAD_PROBE_OK;
        }
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        const GstClockTime start = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
        const GstClockTime end = start + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0);
        gst_event_unref(event);
        GstClockTime none = GST_CLOCK_TIME_NONE;
        self->m_first.compare_exchange_strong(none, start);
        if (!GST_CLOCK_TIME_IS_VALID(self->m_end.load()) || end > self->m_end.load()) {
            self->m_end = end;
        }
        return GST_PAD_PROBE_OK;
    }

    GstPad* m_pad = nullptr;
    gulong m_probe = 0;
    std::atomic<GstClockTime> m_first{GST_CLOCK_TIME_NONE};
    std::atomic<GstClockTime> m_end{GST_CLOCK_TIME_NONE};
};

// Software H.264 at 30 frames a second, the video the output tests encode.
inline Medora::Encoder::SoftwareH264EncodingProfile h264Video(QSize size, int bitrateKbps = 1000, int keyInterval = 30)
{
    Medora::Encoder::SoftwareH264EncodingProfile video;
    video.setResolution(size);
    video.setFrameRate(VexaGstFrameRate(30, 1));
    video.setBitrate(static_cast<unsigned int>(bitrateKbps));
    video.setKeyFrameInterval(static_cast<unsigned int>(keyInterval));
    return video;
}

// Audio of that kind, bit rate (bits a second), sample rate and channels.
template <class Audio>
Audio audioProfile(int bitrate, int sampleRate = 48000, int channels = 2)
{
    Audio audio;
    audio.setBitrate(bitrate);
    audio.setSampleRate(sampleRate);
    audio.setChannel(channels);
    return audio;
}

// An encoding profile of that video and audio (it keeps copies of both).
inline VexaGstEncodingProfile profileOf(Medora::Encoder::VideoEncodingProfile&& video,
                                        Medora::Encoder::AudioEncodingProfile&& audio)
{
    VexaGstEncodingProfile profile;
    profile.addVideoProfile(&video);
    profile.addAudioProfile(&audio);
    return profile;
}

inline VexaGstEncodingProfile h264AacProfile(QSize size, int bitrateKbps = 1000, int keyInterval = 30)
{
    Medora::Encoder::SoftwareH264EncodingProfile video = h264Video(size, bitrateKbps, keyInterval);
    video.setProfile(H264_PROFILE_MAIN);
    return profileOf(std::move(video), audioProfile<Medora::Encoder::SoftwareAacEncodingProfile>(128000));
}

// A graph at 30 frames a second with a red field and colour bars (and the microphone of that
// public path, when one is given), running.
inline std::unique_ptr<RecordingGraph> startMixedGraph(QSize size = QSize(640, 360), const QString& microphone = {},
                                                       VIDEO_PATTERN second = VIDEO_PATTERN_SMPTE)
{
    auto graph = std::make_unique<RecordingGraph>(size, false);
    lumi::test::setBlackOpenGlOutput(*graph);
    graph->setAudioMixerOutputProperty(48000, 2);
    const int red = graph->createVideoTestSourceSync(VIDEO_PATTERN_RED, QSize(320, 180), VexaGstFrameRate(30, 1));
    const int bars = graph->createVideoTestSourceSync(second, QSize(320, 180), VexaGstFrameRate(30, 1));
    if (red < 0 || bars < 0 || !graph->addSourceToGraphSync(red) || !graph->addSourceToGraphSync(bars)) {
        return nullptr;
    }
    if (!microphone.isEmpty()) {
        const int mic = graph->createAudioCaptureDeviceSync(microphone, QStringLiteral("default"), false, 48000,
                                                            AUDIO_FORMAT_S16LE, 2);
        if (mic < 0 || !graph->addSourceToGraphSync(mic)) {
            return nullptr;
        }
    }
    VexaGstOverlayParam left;
    left.xpos = 0;
    left.ypos = 0;
    left.width = size.width() / 2;
    left.height = size.height() / 2;
    VexaGstOverlayParam right = left;
    right.xpos = size.width() / 2;
    right.ypos = size.height() / 2;
    graph->setOverlayInfo(red, left);
    graph->setOverlayInfo(bars, right);
    if (!graph->runGraph() || !waitEvents([&] { return graph->isGraphRunning(); }, 20000)) {
        return nullptr;
    }
    return graph;
}

// What ffprobe reads from a file.
struct ProbedFile {
    bool ok = false;
    QString formatName;
    double duration = -1.0;
    QString videoCodec;
    int width = 0;
    int height = 0;
    double frameRate = 0.0;
    QString audioCodec;
    int sampleRate = 0;
    int channels = 0;
    int videoStreams = 0;
    int audioStreams = 0;
    // Per track: start time and duration (seconds; -1 where the container does not say).
    double videoStart = -1.0;
    double videoDuration = -1.0;
    double audioStart = -1.0;
    double audioDuration = -1.0;
    std::string describe() const
    {
        return QStringLiteral("format %1, %2 s; video %3 %4x%5 @%6 from %7 for %8; audio %9 %10 Hz x%11 from %12 for %13")
            .arg(formatName).arg(duration).arg(videoCodec).arg(width).arg(height).arg(frameRate).arg(videoStart)
            .arg(videoDuration).arg(audioCodec).arg(sampleRate).arg(channels).arg(audioStart).arg(audioDuration)
            .toStdString();
    }
};

inline double rational(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    const double d = parts.value(1, QStringLiteral("1")).toDouble();
    return d == 0.0 ? 0.0 : parts.value(0).toDouble() / d;
}

inline ProbedFile probeFile(const QString& path)
{
    ProbedFile probed;
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"),
                   QStringLiteral("-show_streams"), QStringLiteral("-of"), QStringLiteral("json"), path});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0) {
        return probed;
    }
    const QJsonObject root = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    probed.formatName = format.value(QStringLiteral("format_name")).toString();
    probed.duration = format.value(QStringLiteral("duration")).toString().toDouble();
    for (const QJsonValue& value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        if (type == QLatin1String("video")) {
            ++probed.videoStreams;
            probed.videoCodec = stream.value(QStringLiteral("codec_name")).toString();
            probed.width = stream.value(QStringLiteral("width")).toInt();
            probed.height = stream.value(QStringLiteral("height")).toInt();
            probed.frameRate = rational(stream.value(QStringLiteral("r_frame_rate")).toString());
            probed.videoStart = stream.value(QStringLiteral("start_time")).toString(QStringLiteral("-1")).toDouble();
            probed.videoDuration = stream.value(QStringLiteral("duration")).toString(QStringLiteral("-1")).toDouble();
        } else if (type == QLatin1String("audio")) {
            ++probed.audioStreams;
            probed.audioCodec = stream.value(QStringLiteral("codec_name")).toString();
            probed.sampleRate = stream.value(QStringLiteral("sample_rate")).toString().toInt();
            probed.channels = stream.value(QStringLiteral("channels")).toInt();
            probed.audioStart = stream.value(QStringLiteral("start_time")).toString(QStringLiteral("-1")).toDouble();
            probed.audioDuration = stream.value(QStringLiteral("duration")).toString(QStringLiteral("-1")).toDouble();
        }
    }
    probed.ok = true;
    return probed;
}

// What a full decode of the file with ffmpeg complains about (empty: nothing).
inline QString decodeErrors(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                            QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("null"),
                                            QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(120000)) {
        return QStringLiteral("ffmpeg did not finish");
    }
    const QString output = QString::fromUtf8(ffmpeg.readAll()).trimmed();
    if (ffmpeg.exitCode() != 0 && output.isEmpty()) {
        return QStringLiteral("ffmpeg exit code %1").arg(ffmpeg.exitCode());
    }
    return output;
}

// Whether the file's first video packet is a key frame (what comes before the first key frame
// cannot be decoded).
inline bool startsWithKeyFrame(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                   QStringLiteral("-show_entries"), QStringLiteral("packet=flags"), QStringLiteral("-of"),
                   QStringLiteral("csv=p=0"), path});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0) {
        return false;
    }
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).startsWith(QLatin1Char('K'));
}

// The number of decodable video frames ffprobe counts in the file.
inline int countVideoFrames(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                   QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!ffprobe.waitForFinished(120000) || ffprobe.exitCode() != 0) {
        return -1;
    }
    const QString text = QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
    bool ok = false;
    const int frames = text.section(QLatin1Char('\n'), 0, 0).trimmed().remove(QLatin1Char(',')).toInt(&ok);
    if (!ok) {
        ADD_FAILURE() << "ffprobe counted no frames: " << text.toStdString();
    }
    return ok ? frames : -1;
}

} // namespace lumi::test
