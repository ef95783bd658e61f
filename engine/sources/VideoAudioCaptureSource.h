// A capture device that sends an MPEG transport stream with H.264 video and AAC audio (the
// capture cards of VIDEO_FORMAT 12). Before the source is built, a small probe pipeline (the
// codec parser) opens the device, demultiplexes its stream and learns its two codecs; the end
// is reported once through finishParsingMediaType (0 both known, 1 the device could not be
// probed or said nothing within kCodecParserTimeoutMs, 3 not a stream this source takes).
// The branch then demultiplexes the stream into a compressed video and a compressed audio
// side, each on its own tee (encoders of the graph take them from there as they are), decodes
// both, and runs the audio through the standard chain of AudioControl:
//
//   capture element -> "video/mpegts" filter -> tsdemux -+-> video caps filter -> video tee
//       -> queue -> h264parse -> avdec_h264 (decode output, to the video mixer)
//                                                         +-> audio caps filter -> audio tee
//       -> queue -> aacparse -> avdec_aac -> interleave -> delay -> volume -> level_<id> -> (effect bin)
//       -> tee (+ monitor) -> queue (audio decode output, to the audio mixer)
//
// The graph links the audio decode output to its audio mixer through a convert bin that it
// hands to the source (setAudioMixerBin); removeGraph takes every element of the branch out,
// that bin and its mixer pad included.
#pragma once

#include <QTimer>
#include <atomic>

#include "AudioControl.h"
#include "VideoCaptureSource.h"

class MEDIAFORGE_EXPORT VideoAudioCaptureSource : public VideoCaptureSource, public AudioControl {
    Q_OBJECT
public:
    // The codec parser gives up after this long without learning both codecs.
    static constexpr int kCodecParserTimeoutMs = 5000;

    VideoAudioCaptureSource(int id, bool multipleOutput, bool decode);
    ~VideoAudioCaptureSource() override;

    void setProperty(QSize size, VIDEO_FORMAT format, VexaGstFrameRate frameRate) override;
    void setAudioMonitor(QString device, bool on);
    void startCodecParser();
    void stopCodecParser();
    bool isCodecParserRunning() const { return m_codecParser != nullptr; }

    MEDIA_CODEC getVideoCodec() const { return static_cast<MEDIA_CODEC>(m_videoCodec.load()); }
    MEDIA_CODEC getAudioCodec() const { return static_cast<MEDIA_CODEC>(m_audioCodec.load()); }
    GstElement* getAudioSourceTeeElement() const { return m_audioSourceTee; }
    GstElement* getAudioDecodeOutputElement() const { return m_audioDecodeOutputElement; }
    // The graph's convert bin between the audio decode output and its audio mixer (in the
    // pipeline and linked to a mixer request pad); the source takes it out with its branch.
    void setAudioMixerBin(GstElement* bin) { m_audioMixerBin = bin; }
    GstElement* getAudioMixerBin() const { return m_audioMixerBin; }

    bool removeGraph(GstElement* pipeline) override;
    bool syncSourceWithGraph() override;

Q_SIGNALS:
    void finishParsingMediaType(Source* source, SOURCE_STATUS status);

protected:
    bool onDecodeSource(GstElement* input) override;
    bool connectSourceCapsFilter() override;
    bool connectH264Decode(GstElement* input) override;
    bool connectSourceTee(GstElement* element) override;

    bool connectDemux(GstElement* pipeline, GstElement** source);
    GstElement* createSourceCapsFilter(MEDIA_CODEC codec);
    bool linkSourceTee(GstElement* upstream, GstElement** tee, GstElement** fakeQueue, GstElement** fakeSink);
    bool connectAACDecode(GstElement* input);

    static void parserCodecDemuxCb(GstElement* demux, GstPad* pad, void* source);
    static void parserCodecDemuxNoMoreCb(GstElement* demux, void* source);
    static void demuxCb(GstElement* demux, GstPad* pad, void* source);
    static GstBusSyncReply parserBusCb(GstBus* bus, GstMessage* message, void* source);

private:
    // Reports the codec parser's end once and stops the parser from this object's thread.
    void finishCodecParser(SOURCE_STATUS status);
    // Stops the codec parser at once and reports its end (on the thread that started it, before
    // it ran).
    void endCodecParserNow(SOURCE_STATUS status);
    // The platform capture element for the device, asked for the transport stream; null when
    // the device path names no device.
    GstElement* makeStreamCaptureElement();

    std::atomic<int> m_videoCodec{MEDIA_CODEC_NONE};
    std::atomic<int> m_audioCodec{MEDIA_CODEC_NONE};
    GstElement* m_codecParser = nullptr;
    std::atomic<bool> m_codecParserReported{false};
    QTimer m_codecParserTimer;
    GstElement* m_audioCapsFilter = nullptr;
    GstElement* m_audioSourceTee = nullptr;
    GstElement* m_audioDecodeQueue = nullptr;
    GstElement* m_aacDecoder = nullptr;
    GstElement* m_audioDecodeOutputElement = nullptr;
    GstElement* m_audioFakeQueue = nullptr;
    GstElement* m_audioFakeSink = nullptr;
    GstElement* m_outputQueue = nullptr;
    GstElement* m_audioTee = nullptr;
    // Made by the branch but held by no field of the decode chain: kept so that removeGraph
    // leaves nothing of the branch behind.
    GstElement* m_streamFilter = nullptr;
    GstElement* m_demux = nullptr;
    GstElement* m_h264Parser = nullptr;
    GstElement* m_aacParser = nullptr;
    GstElement* m_audioMixerBin = nullptr;
};
