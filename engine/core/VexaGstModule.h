// Which video output back ends, audio inputs and video decoders the element registry offers.
#pragma once

#include <QList>

#include "VexaGstCommon.h"
#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaGstModule {
public:
    VexaGstModule();

    QList<VIDEO_OUTPUT> getVideoOutputModules() const { return m_videoOutputs; }
    QList<AUDIO_INPUT> getAudioInputModules() const { return m_audioInputs; }
    QList<VIDEO_DECODER> getVideoDecoderModules() const { return m_videoDecoders; }

private:
    void scanVideoOutputModules();
    void scanAudioInputModules();
    void scanVideoDecoderModules();

    QList<VIDEO_OUTPUT> m_videoOutputs;
    QList<AUDIO_INPUT> m_audioInputs;
    QList<VIDEO_DECODER> m_videoDecoders;
};

// The engine's numeric error codes and their texts.
class MEDIAFORGE_EXPORT VexaGstErrorCode {
public:
    static QString getMessage(int code);
    static int lastError;
};
