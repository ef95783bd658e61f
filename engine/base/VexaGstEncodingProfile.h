// How an output is encoded: video and audio encoding profiles (one class per encoder family,
// whose setters refuse what that encoder cannot honour) and the container of them that the
// engine's public interface takes. A refused setter logs one ERROR line, returns false and
// keeps the stored value.
#pragma once

#include <QList>
#include <QSize>

#include "VexaGstCommon.h"
#include "VexaGstParam.h"
#include "mediaforge_export.h"

enum VIDEO_ENCODER : int {
    VIDEO_ENCODER_PASSTHROUGH = 0,
    VIDEO_ENCODER_SOFTWARE_H264 = 1,
    VIDEO_ENCODER_VTENC_HW_H264 = 2,
    VIDEO_ENCODER_VTENC_HW_H265 = 3,
    VIDEO_ENCODER_VAAPI_H264 = 4,
    VIDEO_ENCODER_VAAPI_H265 = 5,
    VIDEO_ENCODER_OMX_H264 = 6,
    VIDEO_ENCODER_OMX_H265 = 7,
    VIDEO_ENCODER_VTENC_H264 = 8,
};

enum AUDIO_ENCODER : int {
    AUDIO_ENCODER_PASSTHROUGH = 0,
    AUDIO_ENCODER_SOFTWARE_AAC = 1,
    AUDIO_ENCODER_ATENC_AAC = 2,
    AUDIO_ENCODER_OPUS = 3,
    AUDIO_ENCODER_MULAW = 4,
    AUDIO_ENCODER_MP3 = 5,
};

enum H264_PROFILE : int {
    H264_PROFILE_BASELINE = 0,
    H264_PROFILE_MAIN = 1,
    H264_PROFILE_HIGH = 2,
    H264_PROFILE_HIGH_10 = 3,
};

// 1: constant quantiser; every other value: constant bit rate.
enum VIDEO_RATE_CONTROL : int { VIDEO_RATE_CONTROL_CBR = 0, VIDEO_RATE_CONTROL_CQP = 1 };

// Stored by the H.265 profiles; no encoder chain reads it.
enum H265_PROFILE : int { H265_PROFILE_MAIN = 0, H265_PROFILE_MAIN_10 = 1 };

class VexaGstEncodingProfile;

namespace Medora {
namespace Encoder {

class MEDIAFORGE_EXPORT VideoEncodingProfile {
public:
    explicit VideoEncodingProfile(VIDEO_ENCODER encoder);
    VideoEncodingProfile(const VideoEncodingProfile&) = default;
    VideoEncodingProfile& operator=(const VideoEncodingProfile&) = default;
    virtual ~VideoEncodingProfile();

    virtual bool setBitrate(unsigned int bitrate);
    virtual bool setResolution(const QSize& resolution);
    virtual bool setFrameRate(VexaGstFrameRate const& frameRate);
    virtual bool setKeyFrameInterval(unsigned int interval);
    virtual bool setKeepAspectRatio(bool keep);

    VIDEO_ENCODER getEncoder() const { return m_encoder; }
    unsigned int getBitrate() const { return m_bitrate; }
    QSize getResolution() const { return m_resolution; }
    VexaGstFrameRate getFrameRate() const { return m_frameRate; }
    unsigned int getKeyFrameInterval() const { return m_keyFrameInterval; }
    bool getKeepAspectRatio() const { return m_keepAspectRatio; }

protected:
    // Copies every field the other profile has, whatever classes the two are (the encoder
    // value stays this profile's).
    void copyFieldsFrom(const VideoEncodingProfile& other);

    VIDEO_ENCODER m_encoder;
    unsigned int m_bitrate = 2000;
    QSize m_resolution{1280, 720};
    VexaGstFrameRate m_frameRate{60, 1};
    unsigned int m_keyFrameInterval = 2;
    bool m_keepAspectRatio = true;

    friend class ::VexaGstEncodingProfile;
};

class MEDIAFORGE_EXPORT H264EncodingProfile : public VideoEncodingProfile {
public:
    explicit H264EncodingProfile(VIDEO_ENCODER encoder);
    virtual bool setProfile(H264_PROFILE profile);
    virtual bool setRateControl(VIDEO_RATE_CONTROL rateControl);
    virtual bool setQp(unsigned int qp);
    virtual bool setHdr(bool hdr);

    H264_PROFILE getProfile() const { return m_profile; }
    VIDEO_RATE_CONTROL getRateControl() const { return m_rateControl; }
    unsigned int getQp() const { return m_qp; }
    bool getHdr() const { return m_hdr; }

protected:
    H264_PROFILE m_profile = H264_PROFILE_BASELINE;
    VIDEO_RATE_CONTROL m_rateControl = VIDEO_RATE_CONTROL_CBR;
    unsigned int m_qp = 27;
    bool m_hdr = false;

    friend class VideoEncodingProfile;
};

class MEDIAFORGE_EXPORT H265EncodingProfile : public VideoEncodingProfile {
public:
    explicit H265EncodingProfile(VIDEO_ENCODER encoder);
    virtual bool setProfile(H265_PROFILE profile);
    virtual bool setRateControl(VIDEO_RATE_CONTROL rateControl);
    virtual bool setQp(int qp);
    virtual bool setHdr(bool hdr);

    H265_PROFILE getProfile() const { return m_profile; }
    bool getHdr() const { return m_hdr; }
    VIDEO_RATE_CONTROL getRateControl() const { return m_rateControl; }
    int getQp() const { return m_qp; }

protected:
    H265_PROFILE m_profile = H265_PROFILE_MAIN;
    bool m_hdr = false;
    VIDEO_RATE_CONTROL m_rateControl = VIDEO_RATE_CONTROL_CBR;
    int m_qp = 27;

    friend class VideoEncodingProfile;
};

class MEDIAFORGE_EXPORT SoftwareH264EncodingProfile : public H264EncodingProfile {
public:
    SoftwareH264EncodingProfile();
    bool setRateControl(VIDEO_RATE_CONTROL rateControl) override;
    bool setQp(unsigned int qp) override;
    bool setHdr(bool hdr) override;
};

class MEDIAFORGE_EXPORT VtencH264EncodingProfile : public H264EncodingProfile {
public:
    explicit VtencH264EncodingProfile(VIDEO_ENCODER encoder);
    bool setProfile(H264_PROFILE profile) override;
    bool setRateControl(VIDEO_RATE_CONTROL rateControl) override;
    bool setQp(unsigned int qp) override;
    bool setHdr(bool hdr) override;
};

class MEDIAFORGE_EXPORT VtencHardwareH264EncodingProfile : public VtencH264EncodingProfile {
public:
    VtencHardwareH264EncodingProfile();
};

class MEDIAFORGE_EXPORT VtencSoftwareH264EncodingProfile : public VtencH264EncodingProfile {
public:
    VtencSoftwareH264EncodingProfile();
};

class MEDIAFORGE_EXPORT VaapiH264EncodingProfile : public H264EncodingProfile {
public:
    VaapiH264EncodingProfile();
    bool setProfile(H264_PROFILE profile) override;
    bool setHdr(bool hdr) override;
};

class MEDIAFORGE_EXPORT OmxH264EncodingProfile : public H264EncodingProfile {
public:
    OmxH264EncodingProfile();
    bool setProfile(H264_PROFILE profile) override;
    bool setRateControl(VIDEO_RATE_CONTROL rateControl) override;
    bool setQp(unsigned int qp) override;
    bool setHdr(bool hdr) override;
};

class MEDIAFORGE_EXPORT VtencH265EncodingProfile : public H265EncodingProfile {
public:
    VtencH265EncodingProfile();
    bool setRateControl(VIDEO_RATE_CONTROL rateControl) override;
    bool setQp(int qp) override;
};

class MEDIAFORGE_EXPORT VaapiH265EncodingProfile : public H265EncodingProfile {
public:
    VaapiH265EncodingProfile();
};

class MEDIAFORGE_EXPORT OmxH265EncodingProfile : public H265EncodingProfile {
public:
    OmxH265EncodingProfile();
    bool setProfile(H265_PROFILE profile) override;
    bool setRateControl(VIDEO_RATE_CONTROL rateControl) override;
    bool setQp(int qp) override;
};

class MEDIAFORGE_EXPORT PassThroughVideoEncodingProfile : public VideoEncodingProfile {
public:
    PassThroughVideoEncodingProfile();
    bool setBitrate(unsigned int bitrate) override;
    bool setResolution(const QSize& resolution) override;
    bool setFrameRate(VexaGstFrameRate const& frameRate) override;
    bool setKeyFrameInterval(unsigned int interval) override;
    bool setKeepAspectRatio(bool keep) override;
};

class MEDIAFORGE_EXPORT AudioEncodingProfile {
public:
    explicit AudioEncodingProfile(AUDIO_ENCODER encoder);
    AudioEncodingProfile(const AudioEncodingProfile&) = default;
    AudioEncodingProfile& operator=(const AudioEncodingProfile&) = default;
    virtual ~AudioEncodingProfile();

    virtual bool setBitrate(int bitrate);
    virtual bool setSampleRate(int sampleRate);
    virtual bool setChannel(int channels);

    AUDIO_ENCODER getEncoder() const { return m_encoder; }
    int getBitrate() const { return m_bitrate; }
    int getSampleRate() const { return m_sampleRate; }
    int getChannel() const { return m_channels; }

protected:
    void copyFieldsFrom(const AudioEncodingProfile& other);

    AUDIO_ENCODER m_encoder;
    int m_bitrate = 320000;
    int m_sampleRate = 48000;
    int m_channels = 2;

    friend class ::VexaGstEncodingProfile;
};

class MEDIAFORGE_EXPORT AacEncodingProfile : public AudioEncodingProfile {
public:
    explicit AacEncodingProfile(AUDIO_ENCODER encoder);
};

class MEDIAFORGE_EXPORT SoftwareAacEncodingProfile : public AacEncodingProfile {
public:
    SoftwareAacEncodingProfile();
};

class MEDIAFORGE_EXPORT AtencAacEncodingProfile : public AacEncodingProfile {
public:
    AtencAacEncodingProfile();
};

class MEDIAFORGE_EXPORT OpusEncodingProfile : public AudioEncodingProfile {
public:
    OpusEncodingProfile();
};

class MEDIAFORGE_EXPORT MulawEncodingProfile : public AudioEncodingProfile {
public:
    MulawEncodingProfile();
};

class MEDIAFORGE_EXPORT Mp3EncodingProfile : public AudioEncodingProfile {
public:
    Mp3EncodingProfile();
    bool setBitrate(int bitrate) override;
};

class MEDIAFORGE_EXPORT PassThroughAudioEncodingProfile : public AudioEncodingProfile {
public:
    PassThroughAudioEncodingProfile();
    bool setBitrate(int bitrate) override;
    bool setSampleRate(int sampleRate) override;
    bool setChannel(int channels) override;
};

} // namespace Encoder
} // namespace Medora

// The encoding profiles of one encoder: a video list and an audio list, each entry an owned
// copy. The encoder uses entry 0 of each.
class MEDIAFORGE_EXPORT VexaGstEncodingProfile {
public:
    VexaGstEncodingProfile();
    VexaGstEncodingProfile(const VexaGstEncodingProfile& other);
    // Replaces this container's entries with copies of the other's (self-assignment keeps it).
    VexaGstEncodingProfile& operator=(const VexaGstEncodingProfile& other);
    ~VexaGstEncodingProfile();

    // Appends a copy of the profile, made as the leaf class its encoder value selects; false
    // (nothing added) for an encoder value outside the table. A profile object of another
    // class than its value selects gives a leaf with every field the object has.
    bool addVideoProfile(Medora::Encoder::VideoEncodingProfile* profile);
    bool addAudioProfile(Medora::Encoder::AudioEncodingProfile* profile);
    int getVideoProfileCount() const;
    int getAudioProfileCount() const;
    // The entry (still owned by the container), or null for an index out of range.
    Medora::Encoder::VideoEncodingProfile* getVideoProfile(unsigned int index) const;
    Medora::Encoder::AudioEncodingProfile* getAudioProfile(unsigned int index) const;

private:
    void clear();
    QList<Medora::Encoder::VideoEncodingProfile*> m_videoProfiles;
    QList<Medora::Encoder::AudioEncodingProfile*> m_audioProfiles;
};
