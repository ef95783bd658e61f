#include "VexaGstRtspServer.h"

#include <gst/rtsp-server/rtsp-server.h>

#include "VexaGstLog.h"

namespace {
const char* kTag = "RtspServer";
const char* kRole = "user";
} // namespace

VexaGstRtspServer::VexaGstRtspServer(int id, int port, const Medora::VexaGstRtspServerAccess& access)
    : m_id(id), m_port(port), m_access(access)
{
}

VexaGstRtspServer::~VexaGstRtspServer()
{
    if (!m_server) {
        return;
    }
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(m_server);
    {
        QMutexLocker lock(&m_mountsLock);
        for (auto it = m_mounts.constBegin(); it != m_mounts.constEnd(); ++it) {
            gst_rtsp_mount_points_remove_factory(mounts, it.key().toUtf8().constData());
        }
        m_mounts.clear();
    }
    g_object_unref(mounts);
    // Sessions still playing end with the server.
    GstRTSPSessionPool* pool = gst_rtsp_server_get_session_pool(m_server);
    gst_rtsp_session_pool_cleanup(pool);
    g_object_unref(pool);
    if (m_sourceId) {
        g_source_remove(m_sourceId);
    }
    g_object_unref(m_server);
}

bool VexaGstRtspServer::startServer()
{
    m_server = gst_rtsp_server_new();
    const QByteArray service = QByteArray::number(m_port);
    gst_rtsp_server_set_service(m_server, service.constData());
    if (!m_access.bindAddress.isEmpty()) {
        gst_rtsp_server_set_address(m_server, m_access.bindAddress.toUtf8().constData());
    }
    if (!m_access.userName.isEmpty()) {
        GstRTSPAuth* auth = gst_rtsp_auth_new();
        gst_rtsp_auth_set_supported_methods(auth, GST_RTSP_AUTH_DIGEST);
        GstRTSPToken* token = gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, kRole, nullptr);
        gst_rtsp_auth_add_digest(auth, m_access.userName.toUtf8().constData(), m_access.password.toUtf8().constData(),
                                 token);
        gst_rtsp_token_unref(token);
        gst_rtsp_server_set_auth(m_server, auth);
        g_object_unref(auth);
    }
    m_sourceId = gst_rtsp_server_attach(m_server, nullptr);
    if (m_sourceId == 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to listen on port %d", m_port);
        g_object_unref(m_server);
        m_server = nullptr;
        return false;
    }
    return true;
}

int VexaGstRtspServer::getStreamCount()
{
    QMutexLocker lock(&m_mountsLock);
    return m_mounts.size();
}

bool VexaGstRtspServer::isStreamPathExist(QString path)
{
    QMutexLocker lock(&m_mountsLock);
    return m_mounts.contains(path);
}

QString VexaGstRtspServer::launchLine(bool hasVideo, MEDIA_CODEC videoCodec, const QString& videoSocketPath,
                                      bool hasAudio, MEDIA_CODEC audioCodec, int audioClockRate,
                                      const QString& audioConfig, const QString& audioSocketPath)
{
    QString video;
    if (hasVideo) {
        if (videoCodec == MEDIA_CODEC_H264) {
            video = QStringLiteral("shmsrc socket-path=%1 do-timestamp=true ! application/x-rtp,clock-rate=90000 ! "
                                   "rtph264depay ! h264parse ! rtph264pay name=pay%2 pt=96")
                        .arg(videoSocketPath)
                        .arg(0);
        } else if (videoCodec == MEDIA_CODEC_H265) {
            video = QStringLiteral("shmsrc socket-path=%1 do-timestamp=true ! application/x-rtp,clock-rate=90000 ! "
                                   "rtph265depay ! h265parse ! rtph265pay name=pay%2 pt=96")
                        .arg(videoSocketPath)
                        .arg(0);
        } else {
            return {};
        }
    }
    QString audio;
    if (hasAudio) {
        const int index = hasVideo ? 1 : 0;
        if (audioCodec == MEDIA_CODEC_MULAW) {
            audio = QStringLiteral("shmsrc socket-path=%1 do-timestamp=true is-live=true ! application/x-rtp, "
                                   "clock-rate=%2, encoding-name=PCMU! rtppcmudepay ! rtppcmupay name=pay%3 pt=0")
                        .arg(audioSocketPath)
                        .arg(audioClockRate)
                        .arg(index);
        } else if (audioCodec == MEDIA_CODEC_AAC) {
            audio = QStringLiteral("shmsrc socket-path=%1 do-timestamp=true is-live=true ! application/x-rtp, "
                                   "clock-rate=%2,config=(string)%3 ! rtpmp4adepay ! aacparse ! rtpmp4apay name=pay%4 "
                                   "pt=97")
                        .arg(audioSocketPath)
                        .arg(audioClockRate)
                        .arg(audioConfig)
                        .arg(index);
        } else {
            return {};
        }
    }
    return QStringLiteral(" ( %1 )").arg(video + QLatin1Char(' ') + audio);
}

bool VexaGstRtspServer::addStream(QString path, bool hasVideo, MEDIA_CODEC videoCodec, QString videoSocketPath,
                                  bool hasAudio, MEDIA_CODEC audioCodec, int audioClockRate, QString audioConfig,
                                  QString audioSocketPath)
{
    if (hasVideo && videoCodec != MEDIA_CODEC_H264 && videoCodec != MEDIA_CODEC_H265) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "video codec not supported [codec: %d]", static_cast<int>(videoCodec));
        return false;
    }
    if (hasAudio && audioCodec != MEDIA_CODEC_MULAW && audioCodec != MEDIA_CODEC_AAC) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "audio codec not supported [codec: %d]", static_cast<int>(audioCodec));
        return false;
    }
    if (!m_server) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the server is not started");
        return false;
    }
    // A mount path must be an absolute path: anything else would never be found by a client.
    if (!path.startsWith(QLatin1Char('/'))) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid mount path");
        return false;
    }
    const QString line = launchLine(hasVideo, videoCodec, videoSocketPath, hasAudio, audioCodec, audioClockRate,
                                    audioConfig, audioSocketPath);
    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(factory, line.toUtf8().constData());
    if (!m_access.userName.isEmpty()) {
        gst_rtsp_media_factory_add_role(factory, kRole, GST_RTSP_PERM_MEDIA_FACTORY_ACCESS, G_TYPE_BOOLEAN, TRUE,
                                        GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT, G_TYPE_BOOLEAN, TRUE, nullptr);
    }
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(m_server);
    QMutexLocker lock(&m_mountsLock);
    // The mount points keep their own reference; the table borrows it.
    gst_rtsp_mount_points_add_factory(mounts, path.toUtf8().constData(), factory);
    g_object_unref(mounts);
    m_mounts.insert(path, factory);
    return true;
}

void VexaGstRtspServer::removeStream(QString path)
{
    QMutexLocker lock(&m_mountsLock);
    auto it = m_mounts.find(path);
    if (it == m_mounts.end() || !m_server) {
        return;
    }
    gst_rtsp_media_factory_set_eos_shutdown(it.value(), TRUE);
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(m_server);
    gst_rtsp_mount_points_remove_factory(mounts, path.toUtf8().constData());
    g_object_unref(mounts);
    m_mounts.erase(it);
}
