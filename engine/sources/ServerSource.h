// The SRT listener through which a phone casts its camera and microphone: it listens on a UDP
// port for one SRT caller, demuxes the MPEG transport stream the caller sends and feeds the
// decoded H.264 video and AAC audio into the graph as tracks (MediaSource). A caller joining or
// leaving is reported by clientStatus; the graph then rebuilds the source to listen again.
//
//   media pipeline:  srtserversrc (uri "srt://<bind address>:<port>") ! tsdemux -> tracks
//
// Access settings (all off by default, so that phones speaking plain SRT keep working): the
// local address to bind, an SRT passphrase (callers without it cannot connect) and a stream id
// a caller must present.
#pragma once

#include <QString>
#include <gio/gio.h>
#include <memory>
#include <mutex>

#include "MediaSource.h"
#include "VexaGstServerAccess.h"

namespace Medora {
namespace Source2 {

class MEDIAFORGE_EXPORT ServerSource : public MediaSource {
    Q_OBJECT
public:
    ServerSource(SERVER_SOURCE_TYPE serverType, int id, int port, AddTrackCallback callback, void* userData,
                 const QString& monitorDevice, int sampleRate, int channels);
    ~ServerSource() override;

    // Taken when the next media pipeline is built; always true.
    bool setLatency(int milliseconds);
    int getLatency() const { return m_latency; }
    // Refused (false, old settings kept) for a passphrase SRT does not accept.
    bool setAccess(const VexaGstServerSourceAccess& access);
    int getPort() const { return m_port; }
    // The listening URI of the next media pipeline.
    QString getUri() const;
    GstElement* getSrtElement() const { return m_srtElement; }

    // Builds the media pipeline without starting it (an existing one is destroyed first).
    bool createServerPipeline();
    void destroyMediaPipeline() override;
    // Leaving the graph also ends the tries to listen again.
    bool removeGraph(GstElement* pipeline) override;
    // Ends the tries to listen again (they run on the engine's main loop), waiting for one under
    // way; never from inside a try.
    void cancelRelisten();

    // After a caller leaves, its connection may hold the port for a moment (SRT closes sockets
    // in the background, later on a busy machine): listening again is tried every
    // kRelistenIntervalMs until kRelistenTimeoutMs have passed.
    static constexpr int kRelistenIntervalMs = 200;
    static constexpr int kRelistenTimeoutMs = 15000;

Q_SIGNALS:
    void clientStatus(int sourceId, SERVER_SOURCE_CLIENT_STATUS status);

protected:
    bool onCreateGraph(GstElement** last) override;
    bool createSrtPipeline();
    // Builds and starts the media pipeline; false (logged, with the pipeline's error) when it
    // does not start.
    bool startListening();
    void scheduleRelisten();
    static gboolean relistenCb(gpointer guard);

    static void callerAddCb(GstElement* element, int socket, GSocketAddress* address, void* source);
    static void callerRemoveCb(GstElement* element, int socket, GSocketAddress* address, void* source);
    static gboolean callerConnectingCb(GstElement* element, GSocketAddress* address, const char* streamId,
                                       void* source);

    SERVER_SOURCE_TYPE m_serverType;
    int m_port;
    int m_latency = 125;
    VexaGstServerSourceAccess m_access;
    GstElement* m_srtElement = nullptr;
    gulong m_callerAddedHandler = 0;
    gulong m_callerRemovedHandler = 0;
    gulong m_callerConnectingHandler = 0;
    // True once a media pipeline of this source has listened: a later failure to start is the
    // port still held by the last caller's connection, and is tried again.
    bool m_listened = false;
    // The pending try to listen again (on the GLib main context); the guard outlives the source.
    struct RelistenGuard;
    std::shared_ptr<RelistenGuard> m_relisten;
};

} // namespace Source2
} // namespace Medora
