#include "VexaGstOutputParam.h"


#include "VexaGstLog.h"

namespace {
const char* kStreamTag = "StreamParam";
const char* kRtmpTag = "RtmpStreamParam";
const char* kFtlTag = "FtlStreamParam";
const char* kRtpTag = "RtpStreamParam";
const char* kRtspTag = "RtspStreamParam";
const char* kSrtTag = "SrtStreamParam";
const char* kRecordTag = "RecordParam";
const char* kWebrtcTag = "WebrtcParam";
} // namespace

namespace VexaGstLogText {

QString maskSecret(const QString& secret)
{
    return secret.isEmpty() ? QString() : QStringLiteral("***");
}

QString stripUserInfo(const QString& address)
{
    // Only addresses with an authority ("scheme://user:pass@host") carry user information.
    const int schemeEnd = address.indexOf(QLatin1String("://"));
    if (schemeEnd < 0) {
        return address;
    }
    const int authorityStart = schemeEnd + 3;
    int authorityEnd = address.indexOf(QLatin1Char('/'), authorityStart);
    if (authorityEnd < 0) {
        authorityEnd = address.size();
    }
    const int at = address.lastIndexOf(QLatin1Char('@'), authorityEnd - 1);
    if (at < authorityStart) {
        return address;
    }
    return address.left(authorityStart) + address.mid(at + 1);
}

} // namespace VexaGstLogText

using VexaGstLogText::maskSecret;
using VexaGstLogText::stripUserInfo;

VexaGstStreamParam::VexaGstStreamParam(STREAM_TYPE type) : m_streamType(type)
{
    VEXA_TRACE(kStreamTag, LOG_LEVEL_DEBUG2);
}

VexaGstStreamParam::~VexaGstStreamParam() = default;

STREAM_TYPE VexaGstStreamParam::getStreamType() const
{
    VEXA_TRACE(kStreamTag, LOG_LEVEL_DEBUG2);
    return m_streamType;
}

// RTMP

VexaGstRtmpStreamParam::VexaGstRtmpStreamParam() : VexaGstStreamParam(STREAM_TYPE_RTMP)
{
    VEXA_TRACE(kRtmpTag, LOG_LEVEL_DEBUG2);
}

void VexaGstRtmpStreamParam::setRtmpStream(QString server, QString key)
{
    VEXA_TRACE(kRtmpTag, LOG_LEVEL_DEBUG2);
    m_server = std::move(server);
    m_key = std::move(key);
}

QString VexaGstRtmpStreamParam::getRtmpServer() const
{
    VEXA_TRACE(kRtmpTag, LOG_LEVEL_DEBUG2);
    return m_server;
}

QString VexaGstRtmpStreamParam::getRtmpKey() const
{
    VEXA_TRACE(kRtmpTag, LOG_LEVEL_DEBUG2);
    return m_key;
}

QString VexaGstRtmpStreamParam::getRtmpUrl() const
{
    VEXA_TRACE(kRtmpTag, LOG_LEVEL_DEBUG2);
    return m_server + QLatin1Char('/') + m_key;
}

QString VexaGstRtmpStreamParam::toString()
{
    return QStringLiteral("stream type: %1, server: %2, key: %3")
        .arg(m_streamType)
        .arg(stripUserInfo(m_server), maskSecret(m_key));
}

VexaGstStreamParam* VexaGstRtmpStreamParam::copy()
{
    VEXA_TRACE(kRtmpTag, LOG_LEVEL_DEBUG2);
    auto* other = new VexaGstRtmpStreamParam();
    *other = *this;
    return other;
}

// FTL

VexaGstFtlStreamParam::VexaGstFtlStreamParam() : VexaGstStreamParam(STREAM_TYPE_FTL)
{
    VEXA_TRACE(kFtlTag, LOG_LEVEL_DEBUG2);
}

void VexaGstFtlStreamParam::setFtlStream(QString server, QString key)
{
    VEXA_TRACE(kFtlTag, LOG_LEVEL_DEBUG2);
    m_server = std::move(server);
    m_key = std::move(key);
}

QString VexaGstFtlStreamParam::getFtlServer() const
{
    VEXA_TRACE(kFtlTag, LOG_LEVEL_DEBUG2);
    return m_server;
}

QString VexaGstFtlStreamParam::getFtlKey() const
{
    VEXA_TRACE(kFtlTag, LOG_LEVEL_DEBUG2);
    return m_key;
}

QString VexaGstFtlStreamParam::toString()
{
    VEXA_TRACE(kFtlTag, LOG_LEVEL_DEBUG2);
    return QStringLiteral("stream type: %1, server: %2, key: %3")
        .arg(m_streamType)
        .arg(stripUserInfo(m_server), maskSecret(m_key));
}

VexaGstStreamParam* VexaGstFtlStreamParam::copy()
{
    VEXA_TRACE(kFtlTag, LOG_LEVEL_DEBUG2);
    auto* other = new VexaGstFtlStreamParam();
    *other = *this;
    return other;
}

// RTP

VexaGstRtpStreamParam::VexaGstRtpStreamParam(STREAM_TYPE type) : VexaGstStreamParam(type)
{
    VEXA_TRACE(kRtpTag, LOG_LEVEL_DEBUG2);
}

int VexaGstRtpStreamParam::payloadIdOf(PAYLOAD_TYPE type)
{
    switch (type) {
    case PAYLOAD_TYPE_H264: return 97;
    case PAYLOAD_TYPE_PCMU: return 0;
    case PAYLOAD_TYPE_MP2T: return 33;
    default: return -1;
    }
}

void VexaGstRtpStreamParam::setPayload(PAYLOAD_TYPE type)
{
    m_payloadType = type;
    m_payloadId = payloadIdOf(type);
}

VexaGstRtpStreamParam::PAYLOAD_TYPE VexaGstRtpStreamParam::getPayloadType() const
{
    VEXA_TRACE(kRtpTag, LOG_LEVEL_DEBUG2);
    return m_payloadType;
}

int VexaGstRtpStreamParam::getPayloadId() const
{
    return m_payloadId;
}

QString VexaGstRtpStreamParam::rtpText() const
{
    return QStringLiteral("stream type: %1, payload id: %2, payload type: %3, ")
        .arg(m_streamType)
        .arg(m_payloadId)
        .arg(m_payloadType);
}

QString VexaGstRtpStreamParam::toString()
{
    VEXA_TRACE(kRtpTag, LOG_LEVEL_DEBUG2);
    return rtpText();
}

VexaGstStreamParam* VexaGstRtpStreamParam::copy()
{
    VEXA_TRACE(kRtpTag, LOG_LEVEL_DEBUG2);
    auto* other = new VexaGstRtpStreamParam(m_streamType);
    *other = *this;
    return other;
}

VexaGstRtpOverUdpStreamParam::VexaGstRtpOverUdpStreamParam()
    : VexaGstRtpStreamParam(STREAM_TYPE_RTP_OVER_UDP)
{
    VEXA_TRACE(kRtpTag, LOG_LEVEL_DEBUG2);
}

void VexaGstRtpOverUdpStreamParam::setRtpOverUdpStream(VexaGstRtpStreamParam::PAYLOAD_TYPE type,
                                                       QString host, int port)
{
    VEXA_TRACE(kRtpTag, LOG_LEVEL_DEBUG2);
    setPayload(type);
    m_host = std::move(host);
    m_port = port;
}

QString VexaGstRtpOverUdpStreamParam::getRtpHost() const
{
    VEXA_TRACE(kRtpTag, LOG_LEVEL_DEBUG2);
    return m_host;
}

int VexaGstRtpOverUdpStreamParam::getRtpPort() const
{
    VEXA_TRACE(kRtpTag, LOG_LEVEL_DEBUG2);
    return m_port;
}

QString VexaGstRtpOverUdpStreamParam::toString()
{
    VEXA_TRACE(kRtpTag, LOG_LEVEL_DEBUG2);
    return QStringLiteral("stream type: %1, payload id: %2, payload type: %3, host: %4, port: %5")
        .arg(QString::number(m_streamType), QString::number(m_payloadId),
             QString::number(m_payloadType), m_host, QString::number(m_port));
}

VexaGstStreamParam* VexaGstRtpOverUdpStreamParam::copy()
{
    VEXA_TRACE(kRtpTag, LOG_LEVEL_DEBUG2);
    auto* other = new VexaGstRtpOverUdpStreamParam();
    *other = *this;
    return other;
}

VexaGstRtpOverHttpStreamParam::VexaGstRtpOverHttpStreamParam()
    : VexaGstRtpStreamParam(STREAM_TYPE_RTP_OVER_HTTP)
{
    VEXA_TRACE(kRtpTag, LOG_LEVEL_DEBUG2);
}

void VexaGstRtpOverHttpStreamParam::setRtpOverHttpStream(VexaGstRtpStreamParam::PAYLOAD_TYPE type,
                                                         HTTP_PUSH_METHOD method, QString location)
{
    VEXA_TRACE(kRtpTag, LOG_LEVEL_DEBUG2);
    setPayload(type);
    m_method = method;
    m_location = std::move(location);
}

QString VexaGstRtpOverHttpStreamParam::getLocation() const
{
    VEXA_TRACE(kRtpTag, LOG_LEVEL_DEBUG2);
    return m_location;
}

HTTP_PUSH_METHOD VexaGstRtpOverHttpStreamParam::getHttpMode() const
{
    VEXA_TRACE(kRtpTag, LOG_LEVEL_DEBUG2);
    return m_method;
}

QString VexaGstRtpOverHttpStreamParam::toString()
{
    VEXA_TRACE(kRtpTag, LOG_LEVEL_DEBUG2);
    return QStringLiteral("stream type: %1, payload id: %2, payload type: %3, mode: %4, location: %5")
        .arg(QString::number(m_streamType), QString::number(m_payloadId),
             QString::number(m_payloadType), QString::number(m_method), stripUserInfo(m_location));
}

VexaGstStreamParam* VexaGstRtpOverHttpStreamParam::copy()
{
    VEXA_TRACE(kRtpTag, LOG_LEVEL_DEBUG2);
    auto* other = new VexaGstRtpOverHttpStreamParam();
    *other = *this;
    return other;
}

// RTSP

VexaGstRtspStreamParam::VexaGstRtspStreamParam() : VexaGstStreamParam(STREAM_TYPE_RTSP)
{
    VEXA_TRACE(kRtspTag, LOG_LEVEL_DEBUG2);
}

void VexaGstRtspStreamParam::setRtspStream(QString requestPath)
{
    VEXA_TRACE(kRtspTag, LOG_LEVEL_DEBUG2);
    m_requestPath = std::move(requestPath);
}

QString VexaGstRtspStreamParam::getRequestPath() const
{
    VEXA_TRACE(kRtspTag, LOG_LEVEL_DEBUG2);
    return m_requestPath;
}

QString VexaGstRtspStreamParam::toString()
{
    VEXA_TRACE(kRtspTag, LOG_LEVEL_DEBUG2);
    return QStringLiteral("stream type: %1, path: %2, server port").arg(m_streamType).arg(m_requestPath);
}

VexaGstStreamParam* VexaGstRtspStreamParam::copy()
{
    VEXA_TRACE(kRtspTag, LOG_LEVEL_DEBUG2);
    auto* other = new VexaGstRtspStreamParam();
    *other = *this;
    return other;
}

// SRT

VexaGstSrtStreamParam::VexaGstSrtStreamParam() : VexaGstStreamParam(STREAM_TYPE_SRT)
{
    VEXA_TRACE(kSrtTag, LOG_LEVEL_DEBUG2);
}

void VexaGstSrtStreamParam::setSrtStream(QString host, int port)
{
    VEXA_TRACE(kSrtTag, LOG_LEVEL_DEBUG2);
    m_host = std::move(host);
    m_port = port;
}

QString VexaGstSrtStreamParam::getSrtHost() const
{
    VEXA_TRACE(kSrtTag, LOG_LEVEL_DEBUG2);
    return m_host;
}

int VexaGstSrtStreamParam::getSrtPort() const
{
    VEXA_TRACE(kSrtTag, LOG_LEVEL_DEBUG2);
    return m_port;
}

QString VexaGstSrtStreamParam::toString()
{
    VEXA_TRACE(kSrtTag, LOG_LEVEL_DEBUG2);
    return QStringLiteral("stream type: %1, host: %2, port: %3")
        .arg(QString::number(m_streamType), stripUserInfo(m_host), QString::number(m_port));
}

VexaGstStreamParam* VexaGstSrtStreamParam::copy()
{
    VEXA_TRACE(kSrtTag, LOG_LEVEL_DEBUG2);
    auto* other = new VexaGstSrtStreamParam();
    *other = *this;
    return other;
}

// Record

VexaGstRecordParam::VexaGstRecordParam(FILE_FORMAT format, QString outputPath)
    : m_format(format), m_outputPath(std::move(outputPath))
{
    VEXA_TRACE(kRecordTag, LOG_LEVEL_DEBUG2);
}

FILE_FORMAT VexaGstRecordParam::getRecordType() const
{
    VEXA_TRACE(kRecordTag, LOG_LEVEL_DEBUG2);
    return m_format;
}

QString VexaGstRecordParam::getOutputPath() const
{
    VEXA_TRACE(kRecordTag, LOG_LEVEL_DEBUG2);
    return m_outputPath;
}

QString VexaGstRecordParam::toString() const
{
    VEXA_TRACE(kRecordTag, LOG_LEVEL_DEBUG2);
    return QStringLiteral("format: %1, output path: %2").arg(m_format).arg(m_outputPath);
}

// WebRTC

VexaGstWebrtcParam::VexaGstWebrtcParam()
{
    VEXA_TRACE(kWebrtcTag, LOG_LEVEL_DEBUG2);
}

void VexaGstWebrtcParam::setVideoSourceId(int id)
{
    VEXA_TRACE(kWebrtcTag, LOG_LEVEL_DEBUG2);
    m_videoSourceId = id;
}

void VexaGstWebrtcParam::setAudioSourceId(int id)
{
    VEXA_TRACE(kWebrtcTag, LOG_LEVEL_DEBUG2);
    m_audioSourceId = id;
}

void VexaGstWebrtcParam::setEncoderId(int id)
{
    VEXA_TRACE(kWebrtcTag, LOG_LEVEL_DEBUG2);
    m_encoderId = id;
}

void VexaGstWebrtcParam::setBrokerAddress(QString& address)
{
    VEXA_TRACE(kWebrtcTag, LOG_LEVEL_DEBUG2);
    m_brokerAddress = address;
}

void VexaGstWebrtcParam::setStunServerAddress(QString& address)
{
    VEXA_TRACE(kWebrtcTag, LOG_LEVEL_DEBUG2);
    m_stunServerAddress = address;
}

void VexaGstWebrtcParam::setTurnServerAddress(QString& address)
{
    VEXA_TRACE(kWebrtcTag, LOG_LEVEL_DEBUG2);
    m_turnServerAddress = address;
}

void VexaGstWebrtcParam::setUuid(QString& uuid)
{
    VEXA_TRACE(kWebrtcTag, LOG_LEVEL_DEBUG2);
    m_uuid = uuid;
}

int VexaGstWebrtcParam::getVideoSourceId() const
{
    VEXA_TRACE(kWebrtcTag, LOG_LEVEL_DEBUG2);
    return m_videoSourceId;
}

int VexaGstWebrtcParam::getAudioSourceId() const
{
    VEXA_TRACE(kWebrtcTag, LOG_LEVEL_DEBUG2);
    return m_audioSourceId;
}

int VexaGstWebrtcParam::getEncoderId() const
{
    VEXA_TRACE(kWebrtcTag, LOG_LEVEL_DEBUG2);
    return m_encoderId;
}

QString VexaGstWebrtcParam::getBrokerAddress() const
{
    VEXA_TRACE(kWebrtcTag, LOG_LEVEL_DEBUG2);
    return m_brokerAddress;
}

QString VexaGstWebrtcParam::getStunServerAddress() const
{
    VEXA_TRACE(kWebrtcTag, LOG_LEVEL_DEBUG2);
    return m_stunServerAddress;
}

QString VexaGstWebrtcParam::getTurnServerAddress() const
{
    VEXA_TRACE(kWebrtcTag, LOG_LEVEL_DEBUG2);
    return m_turnServerAddress;
}

QString VexaGstWebrtcParam::getUuid() const
{
    VEXA_TRACE(kWebrtcTag, LOG_LEVEL_DEBUG2);
    return m_uuid;
}

void VexaGstWebrtcParam::setBrokerUserName(const QString& name)
{
    m_brokerUserName = name;
}

void VexaGstWebrtcParam::setBrokerPassword(const QString& password)
{
    m_brokerPassword = password;
}

void VexaGstWebrtcParam::setBrokerCaFile(const QString& path)
{
    m_brokerCaFile = path;
}

QString VexaGstWebrtcParam::getBrokerUserName() const
{
    return m_brokerUserName;
}

QString VexaGstWebrtcParam::getBrokerPassword() const
{
    return m_brokerPassword;
}

QString VexaGstWebrtcParam::getBrokerCaFile() const
{
    return m_brokerCaFile;
}

void VexaGstWebrtcParam::setPeerId(const QString& id)
{
    m_peerId = id;
}

void VexaGstWebrtcParam::setExpectedPeerId(const QString& id)
{
    m_expectedPeerId = id;
}

QString VexaGstWebrtcParam::getPeerId() const
{
    return m_peerId;
}

QString VexaGstWebrtcParam::getExpectedPeerId() const
{
    return m_expectedPeerId;
}

QString VexaGstWebrtcParam::toString() const
{
    VEXA_TRACE(kWebrtcTag, LOG_LEVEL_DEBUG2);
    // The text has no %5: the ids fill %6 to %8, the lowest placeholders left.
    return QStringLiteral("broker: %1, stun: %2, turn: %3, uuid: %4, video source id: %6, audio source id: %7, encoder id: %8")
        .arg(stripUserInfo(m_brokerAddress), stripUserInfo(m_stunServerAddress),
             stripUserInfo(m_turnServerAddress), m_uuid, QString::number(m_videoSourceId),
             QString::number(m_audioSourceId), QString::number(m_encoderId));
}
