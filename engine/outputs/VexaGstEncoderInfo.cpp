/*
 * Finds out which video and audio encoders can be offered by looking up their element names in
 * GStreamer's registry, without creating an element. Construction runs both detections, and each
 * encoder found goes into the video or audio list as its enum value. GStreamer must be initialized
 * first: until then each check answers false and nothing is added.
 */
#include "VexaGstEncoderInfo.h"

#include <gst/gst.h>

#include "GraphHelper.h"
#include "GstRef.h"

VexaGstEncoderInfo::VexaGstEncoderInfo()
{
    detectVideoEncoder();
    detectAudioEncoder();
}

VexaGstEncoderInfo::~VexaGstEncoderInfo()
{
    m_videoEncoders.clear();
    m_audioEncoders.clear();
}

void VexaGstEncoderInfo::initEncoderElementList()
{
    detectVideoEncoder();
    detectAudioEncoder();
}

bool VexaGstEncoderInfo::checkEncoderExist(const char* name)
{
    if (!name || !gst_is_initialized()) {
        return false;
    }
    // Callers pass design names, so the platform's name is looked up instead. The lookup hands
    // over a reference, which the adopting temporary releases once the bool is taken.
    const QByteArray platform = GraphHelper::getPlatformElementName(QString::fromLatin1(name)).toUtf8();
    return bool(GstRef<GstPluginFeature>::adopt(gst_registry_lookup_feature(gst_registry_get(), platform.constData())));
}

bool VexaGstEncoderInfo::checkVtencHwExist(MEDIA_CODEC codec)
{
    // The platform's hardware encoders register only where a device offers them.
    switch (codec) {
    case MEDIA_CODEC_H264: return checkEncoderExist("vtenc_h264_hw");
    case MEDIA_CODEC_H265: return checkEncoderExist("vtenc_h265_hw");
    default: return false;
    }
}

void VexaGstEncoderInfo::detectVideoEncoder()
{
    // The software encoder stands over x264enc: without it, it cannot run.
    if (checkEncoderExist("ama23enc") && checkEncoderExist("x264enc")) {
        m_videoEncoders << VIDEO_ENCODER_SOFTWARE_H264;
    }
    if (checkEncoderExist("vaapih264enc")) {
        m_videoEncoders << VIDEO_ENCODER_VAAPI_H264;
    }
    if (checkEncoderExist("vaapih265enc")) {
        m_videoEncoders << VIDEO_ENCODER_VAAPI_H265;
    }
    if (checkEncoderExist("vtenc_h264")) {
        m_videoEncoders << VIDEO_ENCODER_VTENC_H264;
        if (checkVtencHwExist(MEDIA_CODEC_H264)) {
            m_videoEncoders << VIDEO_ENCODER_VTENC_HW_H264;
        }
    }
    // Unlike H.264, which is listed without hardware too, H.265 needs both elements: vtenc_h265
    // alone adds nothing.
    if (checkEncoderExist("vtenc_h265") && checkVtencHwExist(MEDIA_CODEC_H265)) {
        m_videoEncoders << VIDEO_ENCODER_VTENC_HW_H265;
    }
}

void VexaGstEncoderInfo::detectAudioEncoder()
{
    const struct {
        const char* name;
        AUDIO_ENCODER encoder;
    } table[] = {
        {"voaacenc", AUDIO_ENCODER_SOFTWARE_AAC}, {"ataacenc", AUDIO_ENCODER_ATENC_AAC},
        {"opusenc", AUDIO_ENCODER_OPUS},          {"mulawenc", AUDIO_ENCODER_MULAW},
        {"lamemp3enc", AUDIO_ENCODER_MP3},
    };
    // Each row is tested alone, so a missing element leaves out just its own encoder.
    for (const auto& entry : table) {
        if (checkEncoderExist(entry.name)) {
            m_audioEncoders << entry.encoder;
        }
    }
}
