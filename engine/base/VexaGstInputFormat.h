// What a graph tells an output or an encoder about the stream it will receive. One pointer
// type carries either form; each output reads only the form made for it.
#pragma once

#include <QSize>

#include "VexaGstCommon.h"
#include "VexaGstParam.h"
#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT InputFormat {
public:
    InputFormat() = default;
    virtual ~InputFormat();
    InputFormat(const InputFormat&) = default;
    InputFormat& operator=(const InputFormat&) = default;
};

// The H.264 stream format an output wants: 0 "avc" (length-prefixed access units with codec
// data in the caps), 1 "byte-stream" (start codes). A missing format means byte-stream.
class MEDIAFORGE_EXPORT H264InputFormat : public InputFormat {
public:
    enum STREAM_FORMAT { STREAM_FORMAT_AVC = 0, STREAM_FORMAT_BYTE_STREAM = 1 };

    explicit H264InputFormat(int streamFormat = STREAM_FORMAT_BYTE_STREAM) : m_streamFormat(streamFormat) {}
    int getStreamFormat() const { return m_streamFormat; }
    void setStreamFormat(int streamFormat) { m_streamFormat = streamFormat; }
    // "avc" or "byte-stream", as the caps field "stream-format" spells it.
    const char* getStreamFormatName() const { return m_streamFormat == STREAM_FORMAT_AVC ? "avc" : "byte-stream"; }

private:
    int m_streamFormat;
};

// The raw video a graph hands to a raw-video output: memory type (0 system memory, 1 GL memory,
// 2 Vulkan image), format, size (-1 x -1 until set) and frame rate.
class MEDIAFORGE_EXPORT RawVideoInputFormat : public InputFormat {
public:
    RawVideoInputFormat() = default;

    int memoryType = 0;
    VIDEO_FORMAT format = VIDEO_FORMAT_YUY2;
    QSize resolution{-1, -1};
    VexaGstFrameRate frameRate;
};
