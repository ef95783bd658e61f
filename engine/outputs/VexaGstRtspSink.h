// An RTSP output: the encoded video and audio of one encoder payloaded into RTP and written
// into two shared-memory sockets, from which the stream mounted on an RTSP server of the
// graph reads for every client.
//
//   "video_sink" queue ─> (h264parse | h265parse, config-interval -1) ─> rtph26xpay ─> shmsink
//   "audio_sink" queue ─> (rtppcmupay | rtpmp4apay) ──────────────────────────────────> shmsink
//
// The sockets live in a private folder of this process (mode 0700, under $XDG_RUNTIME_DIR), so
// that no other local user can read the stream or plant a file in its place.
#pragma once

#include <vector>

#include "VexaGstStreamSink.h"

class VexaGstRtspServer;

class MEDIAFORGE_EXPORT VexaGstRtspSink : public VexaGstStreamSink {
    Q_OBJECT
public:
    VexaGstRtspSink(int id, GstElement* pipeline, VexaGstRtspStreamParam* param, SinkCallbackData* callbackData,
                    VexaGstRtspServer* server, int backupSinkId);
    ~VexaGstRtspSink() override;

    bool createRtspGraph(MEDIA_CODEC videoCodec, MEDIA_CODEC audioCodec, InputFormat* format);
    // The graph builds RTSP outputs through createRtspGraph.
    bool createGraph(MEDIA_CODEC videoCodec, MEDIA_CODEC audioCodec, InputFormat* format) override;
    // Links, then waits (at most 5 s) for the first audio packet, whose caps the server needs.
    bool connectGraph(GstPad* video, GstPad* audio) override;
    void onStopGraph() override;

    QString getVideoSinkPath() const;
    QString getAudioSinkPath() const;
    int getAudioClockRate() const { return m_audioClockRate; }
    QString getAudioConfig() const { return m_audioConfig; }
    VexaGstRtspServer* getServer() const { return m_server; }
    // The video payloader (null without video): the server asks it for key frames for new clients.
    GstElement* getVideoPayloader() const { return m_videoPayloader; }
    QString getRequestPath() const;
    // Set by the graph once the stream is mounted on the server; the stop unmounts it.
    void setMounted(bool mounted) { m_mounted = mounted; }
    // The private folder of the sockets, made on first use; empty when it cannot be made.
    static QString socketFolder();

protected:
    bool createVideoGraph(MEDIA_CODEC codec, bool parse);
    bool createAudioGraph(MEDIA_CODEC codec);
    // The end of a branch (its queue first): the shm sink at the socket path after the chain,
    // linked, and the bin's entrance at the queue.
    bool endBranchInShm(std::vector<GstElement*> chain, const QString& path, GstElement** shmSink,
                        const char* entrance);

private:
    bool failRtsp(const char* text);
    static bool removeStaleSocket(const QString& path);

    GstElement* m_videoPayloader = nullptr;
    GstElement* m_videoShmSink = nullptr;
    GstElement* m_audioPayloader = nullptr;
    GstElement* m_audioShmSink = nullptr;
    MEDIA_CODEC m_videoCodec = MEDIA_CODEC_NONE;
    MEDIA_CODEC m_audioCodec = MEDIA_CODEC_NONE;
    int m_audioClockRate = 0;
    QString m_audioConfig;
    VexaGstRtspServer* m_server; // not owned
    bool m_mounted = false;
};
