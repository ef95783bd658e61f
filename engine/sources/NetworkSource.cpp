/*
 * Feeds a network stream into the graph from a UriDecodePipeline that runs beside it.
 * onCreateGraph checks the URL, then builds and starts the decode pipeline; newMediaCb announces
 * each decoded stream and frameCb hands its buffers to pushFrame. Readiness travels either through
 * onSourceStart and the ready signal or through onSourceReadyCb and the installed callback, so the
 * URL and that callback have to be set before the graph is created.
 */
#include "NetworkSource.h"

#include "GraphHelper.h"
#include "VexaGstLog.h"
#include "VexaThread.h"

namespace {
const char* kTag = "NetworkSource";
}

NetworkSource::NetworkSource(int id) : UriMediaSource(id, SOURCE_TYPE_NETWORK) {}

NetworkSource::~NetworkSource()
{
    delete m_monitorWorker;
    // The pointer is inherited: once null, a later delete of it in a base class does nothing.
    m_monitorWorker = nullptr;
    stopDecoding();
}

void NetworkSource::setAddNetworkSourceCb(AddNetworkSourceCallback callback, void* userData)
{
    m_addCallback = callback;
    m_addUserData = userData;
}

bool NetworkSource::isNetworkUrl(const QUrl& url)
{
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("rtsp"),
                                        QStringLiteral("rtsps"), QStringLiteral("rtmp"),  QStringLiteral("srt"),
                                        QStringLiteral("udp"),   QStringLiteral("rtp")};
    // The whole scheme is compared, in lower case: "RTSP" passes, while "file" or a URL without a
    // scheme does not.
    return url.isValid() && schemes.contains(url.scheme().toLower());
}

// The output parameter stays unused, because no last element exists yet: the streams join later,
// through newMediaCb.
bool NetworkSource::onCreateGraph(GstElement**)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (!isNetworkUrl(m_mrl)) {
        // The URL may come from another local program: local files and other schemes stay out.
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "not a network stream: %s", m_mrl.scheme().toUtf8().constData());
        return false;
    }
    QMutexLocker locker(&m_pipelineMutex);
    delete m_decodePipeline;
    m_decodePipeline = new UriDecodePipeline(m_mrl);
    // Just one of the two routes is wired, so readiness is not told twice, and this happens before
    // the pipeline is created, so an early result is not missed.
    if (getCreateGraphMode()) {
        connect(m_decodePipeline, &UriDecodePipeline::ready, this, &NetworkSource::onSourceStart);
    } else {
        m_decodePipeline->setReadyCallback(onSourceReadyCb, this);
    }
    connect(m_decodePipeline, &UriDecodePipeline::end, this, &NetworkSource::onStreamEnd);
    if (!m_decodePipeline->createPipeline()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create network pipeline");
        return false;
    }
    // Set before the pipeline runs, so that the first stream and its frames already find their
    // receivers.
    m_decodePipeline->setCallback(newMediaCb, frameCb, this);
    if (!m_decodePipeline->runPipeline(true)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to play network pipeline");
        return false;
    }
    return true;
}

bool NetworkSource::newMediaCb(VEXA_MEDIA_TYPE type, GstCaps* caps, void* data)
{
    auto* self = static_cast<NetworkSource*>(data);
    if (type == VEXA_MEDIA_TYPE_VIDEO) {
        const QSize size = GraphHelper::getCapsResolution(caps);
        const VexaGstSourceInfo info = self->getSourceInfo();
        // Only the size changes; frame rate and format are carried over. An invalid size, such as
        // QSize's default of -1 x -1, is stored as 0 x 0.
        self->setSourceInfoLocked(size.isValid() ? size : QSize(0, 0), info.getFrameRateN(),
                                  info.getFrameRateD(), info.getVideoFormat());
        return self->onNewVideoType(caps, true);
    }
    return self->onNewAudioType(caps, true);
}

void NetworkSource::frameCb(VEXA_MEDIA_TYPE type, GstBuffer* buffer, GstCaps* caps, void* data)
{
    static_cast<NetworkSource*>(data)->pushFrame(type, buffer, caps);
}

void NetworkSource::onSourceStart(bool result)
{
    Q_EMIT ready(getId(), result ? ADD_SOURCE_OK : ADD_SOURCE_FAILED);
}

void NetworkSource::onSourceReadyCb(bool result, void* data)
{
    auto* self = static_cast<NetworkSource*>(data);
    if (self->m_addCallback) {
        self->m_addCallback(result ? ADD_SOURCE_OK : ADD_SOURCE_FAILED, self, self->m_addUserData);
    }
}

void NetworkSource::onStreamEnd()
{
    VEXA_LOG(kTag, LOG_LEVEL_WARNING, "the stream ended [source id: %d]", getId());
    Q_EMIT streamEnded(getId());
}
