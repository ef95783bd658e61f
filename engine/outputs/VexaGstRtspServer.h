// An RTSP server of the engine on one TCP port (gst-rtsp-server on the default GLib main
// context). Every RTSP output mounts one stream under its request path; the stream's media
// reads the RTP packets the output writes into its shared-memory sockets, so that each client
// gets its own depayload-parse-payload pipeline and the graph is never held by a client.
//
//   RTSP output ─> shmsink (video) ─┐          ┌─> client 1: shmsrc ! depay ! parse ! pay0/pay1
//                  shmsink (audio) ─┴─ socket ─┴─> client 2: ...
#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include "VexaGstCommon.h"
#include "mediaforge_export.h"

typedef struct _GstElement GstElement;
typedef struct _GstRTSPServer GstRTSPServer;
typedef struct _GstRTSPMediaFactory GstRTSPMediaFactory;

namespace Medora {
// Who may reach the graph's RTSP servers: the local address to listen on and the user name and
// password a client must give (digest authentication). Empty fields keep the defaults: every
// interface, no authentication. The application fills it from its settings.
class MEDIAFORGE_EXPORT VexaGstRtspServerAccess {
public:
    QString bindAddress;
    QString userName;
    QString password;
};
} // namespace Medora

class MEDIAFORGE_EXPORT VexaGstRtspServer {
public:
    VexaGstRtspServer(int id, int port, const Medora::VexaGstRtspServerAccess& access = {});
    ~VexaGstRtspServer();
    VexaGstRtspServer(const VexaGstRtspServer&) = delete;
    VexaGstRtspServer& operator=(const VexaGstRtspServer&) = delete;

    // Listens on the port; false when it cannot be bound.
    bool startServer();
    int getId() const { return m_id; }
    int getPort() const { return m_port; }
    int getStreamCount();
    // Mounts a stream under the path. With the output's video payloader given, every client's
    // media asks it for a key frame (made, prepared, playing), so each client's video starts
    // with a picture it can decode.
    bool addStream(QString path, bool hasVideo, MEDIA_CODEC videoCodec, QString videoSocketPath, bool hasAudio,
                   MEDIA_CODEC audioCodec, int audioClockRate, QString audioConfig, QString audioSocketPath,
                   GstElement* videoPayloader = nullptr);
    void removeStream(QString path);
    bool isStreamPathExist(QString path);
    // Keeps the shared-memory readers ("shmsrc") of a pipeline connected: a reader that its
    // writer drops while the writer is still there connects again and its stream goes on; a
    // reader whose writer is gone ends as before. Each packet is copied out of the shared memory
    // as it comes. Every media of a mount gets this. It takes the pipeline bus's synchronous
    // handler.
    static void keepReadersConnected(GstElement* pipeline);
    // Makes every MPEG-4 audio depayloader ("rtpmp4adepay") of a pipeline hand on its first
    // frame without the length prefix that the element leaves on it (it strips the prefix only
    // from the frames after its first). Every media of a mount gets this.
    static void stripFirstSoundPrefix(GstElement* pipeline);
    // The launch line of a stream's media (empty when a codec is not served).
    static QString launchLine(bool hasVideo, MEDIA_CODEC videoCodec, const QString& videoSocketPath, bool hasAudio,
                              MEDIA_CODEC audioCodec, int audioClockRate, const QString& audioConfig,
                              const QString& audioSocketPath);

private:
    int m_id;
    int m_port;
    Medora::VexaGstRtspServerAccess m_access;
    GstRTSPServer* m_server = nullptr;
    // Mounts come from the graph's thread, unmounts from the thread that deletes the outputs.
    QMutex m_mountsLock;
    QHash<QString, GstRTSPMediaFactory*> m_mounts;
    unsigned int m_sourceId = 0;
};
