// Where an output of a graph goes: a file recording, a network stream of one of six kinds, or
// a WebRTC connection. Text forms are for the log: they never show stream keys or the
// credentials of an address.
#pragma once

#include <QString>

#include "mediaforge_export.h"

enum STREAM_TYPE {
    STREAM_TYPE_RTMP = 0,
    STREAM_TYPE_FTL = 1,
    STREAM_TYPE_RTP_OVER_UDP = 2,
    STREAM_TYPE_RTP_OVER_HTTP = 3,
    STREAM_TYPE_RTSP = 4,
    STREAM_TYPE_SRT = 5,
};

enum HTTP_PUSH_METHOD { HTTP_PUSH_METHOD_NONE = 0, HTTP_PUSH_METHOD_STREAM = 1 };

// The value types' enums are fixed to int: a number outside a list (from a caller or a file)
// stays what it was and is refused where it is used, instead of being undefined.
enum FILE_FORMAT : int {
    FILE_FORMAT_MKV = 0,
    FILE_FORMAT_MP4 = 1,
    FILE_FORMAT_FLV = 2,
    FILE_FORMAT_TS = 3,
    FILE_FORMAT_AVI = 4,
    FILE_FORMAT_MOV = 5,
};

namespace VexaGstLogText {
// "***" for a non-empty secret, the empty text otherwise.
MEDIAFORGE_EXPORT QString maskSecret(const QString& secret);
// The address without the user name and password of its authority part.
MEDIAFORGE_EXPORT QString stripUserInfo(const QString& address);
} // namespace VexaGstLogText

class MEDIAFORGE_EXPORT VexaGstStreamParam {
public:
    explicit VexaGstStreamParam(STREAM_TYPE type);
    virtual ~VexaGstStreamParam();
    VexaGstStreamParam(const VexaGstStreamParam&) = default;
    VexaGstStreamParam& operator=(const VexaGstStreamParam&) = default;

    virtual QString toString() = 0;
    virtual VexaGstStreamParam* copy() = 0;
    STREAM_TYPE getStreamType() const;

protected:
    STREAM_TYPE m_streamType;
};

class MEDIAFORGE_EXPORT VexaGstRtmpStreamParam : public VexaGstStreamParam {
public:
    VexaGstRtmpStreamParam();
    void setRtmpStream(QString server, QString key);
    QString getRtmpServer() const;
    QString getRtmpKey() const;
    QString getRtmpUrl() const;
    QString toString() override;
    VexaGstStreamParam* copy() override;

private:
    QString m_server;
    QString m_key;
};

class MEDIAFORGE_EXPORT VexaGstFtlStreamParam : public VexaGstStreamParam {
public:
    VexaGstFtlStreamParam();
    void setFtlStream(QString server, QString key);
    QString getFtlServer() const;
    QString getFtlKey() const;
    QString toString() override;
    VexaGstStreamParam* copy() override;

private:
    QString m_server;
    QString m_key;
};

class MEDIAFORGE_EXPORT VexaGstRtpStreamParam : public VexaGstStreamParam {
public:
    enum PAYLOAD_TYPE : int {
        PAYLOAD_TYPE_NONE = 0,
        PAYLOAD_TYPE_H264 = 1,
        PAYLOAD_TYPE_PCMU = 2,
        PAYLOAD_TYPE_MP2T = 3,
    };

    explicit VexaGstRtpStreamParam(STREAM_TYPE type);
    PAYLOAD_TYPE getPayloadType() const;
    // The RTP payload id that goes with the payload type (-1 when none is set).
    int getPayloadId() const;
    QString toString() override;
    VexaGstStreamParam* copy() override;

    static int payloadIdOf(PAYLOAD_TYPE type);

protected:
    void setPayload(PAYLOAD_TYPE type);
    QString rtpText() const;

    int m_payloadId = -1;
    PAYLOAD_TYPE m_payloadType = PAYLOAD_TYPE_NONE;
};

class MEDIAFORGE_EXPORT VexaGstRtpOverUdpStreamParam : public VexaGstRtpStreamParam {
public:
    VexaGstRtpOverUdpStreamParam();
    void setRtpOverUdpStream(VexaGstRtpStreamParam::PAYLOAD_TYPE type, QString host, int port);
    QString getRtpHost() const;
    int getRtpPort() const;
    QString toString() override;
    VexaGstStreamParam* copy() override;

private:
    QString m_host;
    int m_port = 0;
};

class MEDIAFORGE_EXPORT VexaGstRtpOverHttpStreamParam : public VexaGstRtpStreamParam {
public:
    VexaGstRtpOverHttpStreamParam();
    void setRtpOverHttpStream(VexaGstRtpStreamParam::PAYLOAD_TYPE type, HTTP_PUSH_METHOD method,
                              QString location);
    QString getLocation() const;
    HTTP_PUSH_METHOD getHttpMode() const;
    QString toString() override;
    VexaGstStreamParam* copy() override;

private:
    HTTP_PUSH_METHOD m_method = HTTP_PUSH_METHOD_NONE;
    QString m_location;
};

class MEDIAFORGE_EXPORT VexaGstRtspStreamParam : public VexaGstStreamParam {
public:
    VexaGstRtspStreamParam();
    void setRtspStream(QString requestPath);
    QString getRequestPath() const;
    QString toString() override;
    VexaGstStreamParam* copy() override;

private:
    QString m_requestPath;
};

class MEDIAFORGE_EXPORT VexaGstSrtStreamParam : public VexaGstStreamParam {
public:
    VexaGstSrtStreamParam();
    void setSrtStream(QString host, int port);
    QString getSrtHost() const;
    int getSrtPort() const;
    QString toString() override;
    VexaGstStreamParam* copy() override;

private:
    QString m_host;
    int m_port = 0;
};

class MEDIAFORGE_EXPORT VexaGstRecordParam {
public:
    VexaGstRecordParam(FILE_FORMAT format, QString outputPath);
    FILE_FORMAT getRecordType() const;
    QString getOutputPath() const;
    QString toString() const;

private:
    FILE_FORMAT m_format;
    QString m_outputPath;
};

class MEDIAFORGE_EXPORT VexaGstWebrtcParam {
public:
    VexaGstWebrtcParam();
    void setVideoSourceId(int id);
    void setAudioSourceId(int id);
    void setEncoderId(int id);
    void setBrokerAddress(QString& address);
    void setStunServerAddress(QString& address);
    void setTurnServerAddress(QString& address);
    void setUuid(QString& uuid);
    int getVideoSourceId() const;
    int getAudioSourceId() const;
    int getEncoderId() const;
    QString getBrokerAddress() const;
    QString getStunServerAddress() const;
    QString getTurnServerAddress() const;
    QString getUuid() const;
    QString toString() const;

    // Broker log-in and trust: user name and password (default "rovik" each; empty: not
    // sent) and the CA file that TLS brokers are checked against (empty: the system's trust
    // store). Never part of the text form.
    void setBrokerUserName(const QString& name);
    void setBrokerPassword(const QString& password);
    void setBrokerCaFile(const QString& path);
    QString getBrokerUserName() const;
    QString getBrokerPassword() const;
    QString getBrokerCaFile() const;
    // The id this end names itself with in its signalling messages, and the one it accepts
    // from the other end; empty means the role's client id ("caller_<uuid>", "callee_<uuid>").
    void setPeerId(const QString& id);
    void setExpectedPeerId(const QString& id);
    QString getPeerId() const;
    QString getExpectedPeerId() const;

private:
    int m_videoSourceId = -1;
    int m_audioSourceId = -1;
    int m_encoderId = -1;
    QString m_brokerAddress;
    QString m_stunServerAddress;
    QString m_turnServerAddress;
    QString m_uuid;
    QString m_brokerUserName = QStringLiteral("rovik");
    QString m_brokerPassword = QStringLiteral("rovik");
    QString m_brokerCaFile;
    QString m_peerId;
    QString m_expectedPeerId;
};
