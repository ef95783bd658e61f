// Snapshot writing: one video frame held in a media sample written to a JPEG or PNG file.
// YUY2, I420, NV12 and YV12 frames go through the engine's RGB24 conversions, 10-bit P010
// frames become 16-bit PNG (libpng) or a JPEG encoded by the media framework, everything else
// goes through the media framework's sample conversion. Failures return false with one ERROR
// line under "ImageHelper".
#pragma once

#include <QSize>
#include <QString>
#include <gst/gst.h>

#include "VexaGstCommon.h"
#include "VexaGstFrameTypes.h"
#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT ImageHelper {
public:
    ImageHelper() = delete;

    // A mapped buffer; whoever receives a filled record unmaps `buffer` with `map`.
    struct VexaGstMapInfo {
        GstBuffer* buffer = nullptr; // borrowed from the sample
        GstMapInfo map = GST_MAP_INFO_INIT;
    };
    // Mapped frame data and its geometry to a new RGB24 buffer (delete[] by the caller).
    using ConvertFunction = unsigned char* (*)(unsigned char* data, const VideoMeta& meta);

    static bool saveRawSampleToImage(VIDEO_FORMAT videoFormat, GstSample* sample, IMAGE_FORMAT format,
                                     const QString& path);
    // The last sample an app sink holds, in the video format its caps name; failures are
    // logged under the caller's tag.
    static bool saveLastSampleToImage(GstElement* appSink, IMAGE_FORMAT format, const QString& path, const char* tag);
    static bool saveGlSampleToImage(GstSample* sample, IMAGE_FORMAT format, QSize size, const QString& path);
    static bool saveRgb24ToImage(unsigned char* data, QSize size, IMAGE_FORMAT format, const QString& path);
    // size -1 x -1 keeps the sample's own size.
    static bool saveSampleToImage(GstSample* sample, IMAGE_FORMAT format, QSize size, const QString& path);
    static bool saveRawToImage(GstSample* sample, IMAGE_FORMAT format, const QString& path, ConvertFunction convert);
    static bool saveYv12ToImage(GstSample* sample, IMAGE_FORMAT format, const QString& path);
    static bool saveP010ToPng(GstSample* sample, const QString& path);
    static bool saveP010ToJpeg(GstSample* sample, const QString& path);
    // Pixels A, R, G, B (16-bit little-endian samples at 16 bits, bytes at 8), rows unpadded;
    // written as RGB without alpha.
    static bool saveArgbToPng(const unsigned char* data, int width, int height, int bits, const QString& path);
    static ConvertFunction getConvertRawToRgb24Function(VIDEO_FORMAT videoFormat);
    static bool getBufferMapInfo(GstSample* sample, VexaGstMapInfo& info);
    static bool getVideoMetaData(const VexaGstMapInfo& info, VideoMeta& meta);
    static bool getResolution(GstSample* sample, QSize& size);
    static QString toString(IMAGE_FORMAT format);
};
