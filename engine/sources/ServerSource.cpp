// The SRT listener's media pipeline and its caller reports.
#include "ServerSource.h"

#include <gio/gio.h>

#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstLog.h"

namespace Medora {
namespace Source2 {

namespace {
const char* kTag = "ServerSource";

// Used for log lines only. A null address, or one that is not an IP socket address, gives
// "unknown"; an IPv6 host is printed without brackets, so its last colon is the one before the
// port.
QString addressText(GSocketAddress* address)
{
    if (!address || !G_IS_INET_SOCKET_ADDRESS(address)) {
        return QStringLiteral("unknown");
    }
    // The inet address is borrowed from the socket address, but the string is newly allocated for
    // the caller and has to go back through g_free once QString has copied it.
    GInetAddress* inet = g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(address));
    gchar* text = g_inet_address_to_string(inet);
    const QString result = QStringLiteral("%1:%2")
                               .arg(QString::fromUtf8(text))
                               .arg(g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(address)));
    g_free(text);
    return result;
}
} // namespace

// Shared by the source and the timer, each with a shared_ptr of its own. The mutex is held for a
// whole try, so a cancel either comes first, and the try then finds a null source, or waits until
// the try has ended.
struct ServerSource::RelistenGuard {
    std::mutex mutex;
    ServerSource* source = nullptr; // null once the source is gone or no longer retries
    guint timer = 0;
    qint64 deadline = 0; // monotonic microseconds
};

ServerSource::ServerSource(SERVER_SOURCE_TYPE serverType, int id, int port, AddTrackCallback callback, void* userData,
                           const QString& monitorDevice, int sampleRate, int channels)
    : MediaSource(id, SOURCE_TYPE_SERVER, false, true, callback, userData, monitorDevice, sampleRate, channels),
      m_serverType(serverType), m_port(port)
{
}

ServerSource::~ServerSource()
{
    // The timer goes first, since a late try could otherwise build a new pipeline while the object
    // is being destroyed. The pipeline is destroyed here because the base destructor can no longer
    // reach this class's override, which disconnects the caller signals.
    cancelRelisten();
    destroyMediaPipeline();
}

bool ServerSource::removeGraph(GstElement* pipeline)
{
    cancelRelisten();
    return MediaSource::removeGraph(pipeline);
}

void ServerSource::cancelRelisten()
{
    // Moving the pointer out leaves m_relisten null, so a second call returns at once.
    std::shared_ptr<RelistenGuard> guard = std::move(m_relisten);
    if (!guard) {
        return;
    }
    // Waits for a try under way; the timer's own reference keeps the guard alive.
    std::lock_guard<std::mutex> lock(guard->mutex);
    guard->source = nullptr;
    // Zero means the timer already ended by itself in relistenCb. Removing it deletes the timer's
    // shared_ptr, and the local one then keeps the locked mutex alive until this method returns.
    if (guard->timer) {
        g_source_remove(guard->timer);
        guard->timer = 0;
    }
}

void ServerSource::scheduleRelisten()
{
    cancelRelisten();
    m_relisten = std::make_shared<RelistenGuard>();
    m_relisten->source = this;
    // The monotonic clock counts microseconds: 15000 ms become 15,000,000. With a try every 200 ms
    // that allows about 75 tries, fewer when the tries themselves take time.
    m_relisten->deadline = g_get_monotonic_time() + static_cast<qint64>(kRelistenTimeoutMs) * 1000;
    auto* reference = new std::shared_ptr<RelistenGuard>(m_relisten);
    // Held until the timer id is stored. A try that starts at once on the main loop waits here;
    // otherwise it could finish, set timer to 0 and have the old id written over it.
    std::lock_guard<std::mutex> lock(m_relisten->mutex);
    m_relisten->timer = g_timeout_add_full(G_PRIORITY_DEFAULT, kRelistenIntervalMs, relistenCb, reference,
                                           [](gpointer data) { delete static_cast<std::shared_ptr<RelistenGuard>*>(data); });
}

gboolean ServerSource::relistenCb(gpointer data)
{
    // A copy, not a reference: while this call waits for the mutex, cancelRelisten may remove the
    // timer and so delete the shared_ptr behind data.
    const std::shared_ptr<RelistenGuard> guard = *static_cast<std::shared_ptr<RelistenGuard>*>(data);
    std::lock_guard<std::mutex> lock(guard->mutex);
    ServerSource* self = guard->source;
    if (!self) {
        return G_SOURCE_REMOVE;
    }
    // Runs with the guard's mutex held, so nothing below startListening may call cancelRelisten,
    // which would lock the same mutex again. This is why destroyMediaPipeline leaves the timer
    // alone.
    if (self->startListening()) {
        guard->source = nullptr;
        // Returning G_SOURCE_REMOVE ends the timer, so its id must be forgotten; cancelRelisten
        // would otherwise remove an id that is no longer ours.
        guard->timer = 0;
        return G_SOURCE_REMOVE;
    }
    // Checked after the try, so one last try still takes place when the deadline has just passed.
    if (g_get_monotonic_time() >= guard->deadline) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "gave up listening again on port %d [source id: %d]", self->m_port,
                 self->getId());
        guard->source = nullptr;
        guard->timer = 0;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

bool ServerSource::setLatency(int milliseconds)
{
    m_latency = milliseconds;
    return true;
}

bool ServerSource::setAccess(const VexaGstServerSourceAccess& access)
{
    // Counted in UTF-8 bytes, not characters: five two-byte letters make 10 and are accepted.
    // Length 0 means no passphrase.
    const int length = access.passphrase.toUtf8().size();
    if (length != 0 && (length < 10 || length > 79)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the passphrase must have 10 to 79 characters");
        return false;
    }
    m_access = access;
    return true;
}

QString ServerSource::getUri() const
{
    QString host = m_access.bindAddress;
    // An IPv6 host needs brackets in a URI, or its colons would run into the one before the port.
    // A host already in brackets is kept as it is.
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))) {
        host = QStringLiteral("[%1]").arg(host);
    }
    return QStringLiteral("srt://%1:%2").arg(host).arg(m_port);
}

bool ServerSource::onCreateGraph(GstElement**)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    cancelRelisten();
    if (startListening()) {
        return true;
    }
    // A first failure is final, as nothing of this source can be holding the port yet.
    if (m_listened) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "port %d still taken by the last caller: listening again shortly [source id: %d]",
                 m_port, getId());
        scheduleRelisten();
    }
    // Also false while tries are pending: createGraph reports a failure although the timer may
    // still get the source listening later.
    return false;
}

bool ServerSource::startListening()
{
    if (!createServerPipeline()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create media pipeline");
    }
    if (!m_mediaPipeline || !GraphHelper::changePipelineState(m_mediaPipeline, GST_STATE_PLAYING)) {
        if (m_mediaPipeline) {
            // The error is fetched from the bus before destroyMediaPipeline, because the bus
            // belongs to the pipeline.
            const auto bus = GstRef<GstBus>::adopt(gst_element_get_bus(m_mediaPipeline));
            const auto message = GstRef<GstMessage>::adopt(bus ? gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR) : nullptr);
            if (message) {
                GError* error = nullptr;
                gst_message_parse_error(message.get(), &error, nullptr);
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "media pipeline error: %s", error ? error->message : "?");
                g_clear_error(&error);
            }
        }
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to set media pipeline to playing");
        destroyMediaPipeline();
        return false;
    }
    m_listened = true;
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "listening on %s [source id: %d]", getUri().toUtf8().constData(), getId());
    return true;
}

bool ServerSource::createServerPipeline()
{
    if (m_mediaPipeline) {
        destroyMediaPipeline();
    }
    if (m_serverType != SERVER_SOURCE_SRT || !createSrtPipeline()) {
        return false;
    }
    // The pipeline is built but not yet playing, so the demuxer cannot announce a pad before the
    // new media info is in place.
    QMutexLocker locker(&m_tableLock);
    delete m_mediaInfo;
    m_mediaInfo = new VexaGstMediaInfo();
    return true;
}

bool ServerSource::createSrtPipeline()
{
    GstElement* srt = gst_element_factory_make("srtserversrc", nullptr);
    if (!srt) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create srtserversrc");
        return false;
    }
    const QByteArray uri = getUri().toUtf8();
    g_object_set(srt, "uri", uri.constData(), "latency", m_latency, nullptr);
    if (!m_access.passphrase.isEmpty()) {
        // Write only; never logged.
        g_object_set(srt, "passphrase", m_access.passphrase.toUtf8().constData(), nullptr);
    }
    GstElement* demux = gst_element_factory_make("tsdemux", nullptr);
    if (!demux) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create tsdemux");
        // The element is still floating because no bin has taken it; sinking the reference first
        // makes the unref free it properly.
        gst_object_unref(gst_object_ref_sink(srt));
        return false;
    }
    g_signal_connect(demux, "pad-added", G_CALLBACK(MediaSource::newPadCb), static_cast<MediaSource*>(this));
    g_signal_connect(demux, "no-more-pads", G_CALLBACK(MediaSource::noMorePadCb), static_cast<MediaSource*>(this));
    GstElement* pipeline = gst_pipeline_new(nullptr);
    gst_bin_add_many(GST_BIN(pipeline), srt, demux, nullptr);
    {
        QMutexLocker locker(&m_tableLock);
        m_mediaPipeline = pipeline;
    }
    // A borrowed pointer: the bin took over the element's reference, so it is valid only as long
    // as the pipeline.
    m_srtElement = srt;
    if (!gst_element_link(srt, demux)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link elements");
        destroyMediaPipeline();
        return false;
    }
    m_callerAddedHandler = g_signal_connect(srt, "caller-added", G_CALLBACK(callerAddCb), this);
    m_callerRemovedHandler = g_signal_connect(srt, "caller-removed", G_CALLBACK(callerRemoveCb), this);
    if (!m_access.streamId.isEmpty()) {
        // The connecting check runs only with authentication on.
        g_object_set(srt, "authentication", TRUE, nullptr);
        m_callerConnectingHandler = g_signal_connect(srt, "caller-connecting", G_CALLBACK(callerConnectingCb), this);
    }
    return true;
}

void ServerSource::destroyMediaPipeline()
{
    // The handlers receive this object as their data, so they are disconnected while the element
    // still exists, before the base class destroys the pipeline.
    if (m_srtElement) {
        for (gulong* handler : {&m_callerAddedHandler, &m_callerRemovedHandler, &m_callerConnectingHandler}) {
            if (*handler) {
                g_signal_handler_disconnect(m_srtElement, *handler);
                *handler = 0;
            }
        }
    }
    m_srtElement = nullptr;
    MediaSource::destroyMediaPipeline();
}

void ServerSource::callerAddCb(GstElement*, int, GSocketAddress* address, void* data)
{
    auto* self = static_cast<ServerSource*>(data);
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "caller %s connected [source id: %d]", addressText(address).toUtf8().constData(),
             self->getId());
    Q_EMIT self->clientStatus(self->getId(), CLIENT_CONNECT);
}

void ServerSource::callerRemoveCb(GstElement*, int, GSocketAddress* address, void* data)
{
    auto* self = static_cast<ServerSource*>(data);
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "caller %s left [source id: %d]", addressText(address).toUtf8().constData(),
             self->getId());
    Q_EMIT self->clientStatus(self->getId(), CLIENT_CLOSE);
}

gboolean ServerSource::callerConnectingCb(GstElement*, GSocketAddress* address, const char* streamId, void* data)
{
    auto* self = static_cast<ServerSource*>(data);
    // A caller that sends no stream id arrives with null, which is compared as an empty text and
    // so does not match a configured id.
    const bool accepted = QString::fromUtf8(streamId ? streamId : "") == self->m_access.streamId;
    if (!accepted) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "caller %s refused: wrong stream id [source id: %d]",
                 addressText(address).toUtf8().constData(), self->getId());
    }
    return accepted ? TRUE : FALSE;
}

} // namespace Source2
} // namespace Medora
