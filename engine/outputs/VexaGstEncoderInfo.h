// Which video and audio encoders of the encoding profiles this machine can use: an encoder
// counts when the element that builds it on this platform is in GStreamer's registry and, for
// the hardware-only kinds, when the platform offers a hardware encoder for the codec.
#pragma once

#include <QList>

#include "VexaGstCommon.h"
#include "VexaGstEncodingProfile.h"
#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaGstEncoderInfo {
public:
    // Detects at once (GStreamer must be initialised).
    VexaGstEncoderInfo();
    ~VexaGstEncoderInfo();

    // Detects again, appending to the lists as they are.
    void initEncoderElementList();
    QList<VIDEO_ENCODER> getVideoEncoderList() const { return m_videoEncoders; }
    QList<AUDIO_ENCODER> getAudioEncoderList() const { return m_audioEncoders; }
    // Whether the registry holds the element that stands for that name on this platform.
    static bool checkEncoderExist(const char* name);
    // Whether a hardware encoder for H.264 (1) or H.265 (2) is offered; false for other codecs.
    static bool checkVtencHwExist(MEDIA_CODEC codec);

private:
    void detectVideoEncoder();
    void detectAudioEncoder();

    QList<VIDEO_ENCODER> m_videoEncoders;
    QList<AUDIO_ENCODER> m_audioEncoders;
};
