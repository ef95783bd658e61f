// Frame conversion for snapshots: the colour standard for a picture size, media-framework
// sample conversion, raw YUY2 / NV12 / I420 / YV12 frames to packed RGB24, and RGB24 buffers
// to image files.
//
// The RGB24 converters cover the whole frame. The conversion routines work on pixel pairs and
// row pairs; a frame of odd width or height has its last column and row converted through a
// two-pixel copy of that edge, with the same routine, so every pixel gets the routine's values
// and nothing outside the frame's planes is read or written.
#include "GraphHelper.h"

#include <QImage>
#include <gst/video/video.h>
#include <cstring>
#include <vector>

#include "ColorConversion.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "GraphHelper";
// A conversion that produces nothing in this time is given up rather than blocking the caller.
constexpr GstClockTime kConvertTimeout = 5 * GST_SECOND;

int rgbRowBytes(int width)
{
    return (width * 3 + 3) & ~3;
}

unsigned int ituIndexFor(int height)
{
    return height >= 720 ? ITU_TYPE_BT709_COMPUTER : ITU_TYPE_BT601_COMPUTER;
}

unsigned char* allocateRgb(int width, int height)
{
    return new unsigned char[static_cast<size_t>(rgbRowBytes(width)) * static_cast<size_t>(height)]();
}

// Reads sample k of chroma row r of one plane.
struct PlaneReader {
    const unsigned char* base;
    int stride;
    int step; // 1 planar, 2 interleaved
    unsigned char at(int k, int r) const { return base[static_cast<ptrdiff_t>(r) * stride + k * step]; }
};

// Converts a 4:2:0 frame (luma plane, U and V readers) into an RGB24 buffer of the full size.
unsigned char* convert420Frame(const unsigned char* luma, int lumaStride, const PlaneReader& u, const PlaneReader& v,
                               int width, int height,
                               const std::function<void(int w, int h, unsigned char* out, int outStride)>& evenPart)
{
    if (width < 1 || height < 1) {
        return nullptr;
    }
    const int rowBytes = rgbRowBytes(width);
    unsigned char* out = allocateRgb(width, height);
    const int evenW = width & ~1;
    const int evenH = height & ~1;
    if (evenW >= 2 && evenH >= 2) {
        evenPart(evenW, evenH, out, rowBytes);
    }
    const unsigned int index = ituIndexFor(height);
    // Last column of an odd width: a two-pixel-wide copy of that column.
    if (width & 1) {
        const int x = width - 1;
        const int rows = evenH;
        if (rows >= 2) {
            std::vector<unsigned char> y(static_cast<size_t>(rows) * 2);
            std::vector<unsigned char> cu(static_cast<size_t>(rows / 2));
            std::vector<unsigned char> cv(static_cast<size_t>(rows / 2));
            for (int r = 0; r < rows; ++r) {
                y[2 * r] = y[2 * r + 1] = luma[static_cast<ptrdiff_t>(r) * lumaStride + x];
            }
            for (int r = 0; r < rows / 2; ++r) {
                cu[r] = u.at(x / 2, r);
                cv[r] = v.at(x / 2, r);
            }
            std::vector<unsigned char> rgb(static_cast<size_t>(rows) * 6);
            I420ToRGB24(y.data(), cu.data(), cv.data(), rgb.data(), 2, -rows, 2, 1, 1, 6, index);
            for (int r = 0; r < rows; ++r) {
                std::memcpy(out + static_cast<ptrdiff_t>(r) * rowBytes + 3 * x, rgb.data() + 6 * r, 3);
            }
        }
    }
    // Last row of an odd height: a two-row copy of that row (odd last column included).
    if (height & 1) {
        const int r = height - 1;
        const int padW = (width + 1) & ~1;
        const int cw = padW / 2;
        std::vector<unsigned char> y(static_cast<size_t>(padW) * 2);
        std::vector<unsigned char> cu(static_cast<size_t>(cw));
        std::vector<unsigned char> cv(static_cast<size_t>(cw));
        const unsigned char* row = luma + static_cast<ptrdiff_t>(r) * lumaStride;
        for (int x = 0; x < padW; ++x) {
            y[x] = y[padW + x] = row[x < width ? x : width - 1];
        }
        for (int k = 0; k < cw; ++k) {
            cu[k] = u.at(k, r / 2);
            cv[k] = v.at(k, r / 2);
        }
        std::vector<unsigned char> rgb(static_cast<size_t>(padW) * 3 * 2);
        I420ToRGB24(y.data(), cu.data(), cv.data(), rgb.data(), padW, -2, padW, cw, cw, padW * 3, index);
        std::memcpy(out + static_cast<ptrdiff_t>(r) * rowBytes, rgb.data(), static_cast<size_t>(width) * 3);
    }
    return out;
}

bool hasPlanes(const VideoMeta& meta, unsigned int planes)
{
    return meta.n_planes >= planes && meta.width > 0 && meta.height > 0;
}

// A three-plane 4:2:0 frame (I420, YV12): luma in plane 0, U and V in the planes named.
unsigned char* convertPlanar420(unsigned char* data, const VideoMeta& meta, unsigned int uPlane, unsigned int vPlane)
{
    if (!data || !hasPlanes(meta, 3)) {
        return nullptr;
    }
    const unsigned char* y = data + meta.offset[0];
    const unsigned char* u = data + meta.offset[uPlane];
    const unsigned char* v = data + meta.offset[vPlane];
    const int uStride = meta.stride[uPlane];
    const int vStride = meta.stride[vPlane];
    const unsigned int index = ituIndexFor(meta.height);
    return convert420Frame(y, meta.stride[0], {u, uStride, 1}, {v, vStride, 1}, meta.width, meta.height,
                           [&](int w, int h, unsigned char* out, int outStride) {
                               I420ToRGB24(y, u, v, out, w, -h, meta.stride[0], uStride, vStride, outStride, index);
                           });
}
} // namespace

ITU_TYPE GraphHelper::getItuType(QSize size)
{
    return size.height() >= 720 ? ITU_TYPE_BT709_COMPUTER : ITU_TYPE_BT601_COMPUTER;
}

ITU_TYPE GraphHelper::getItuRRecommendation(ITU_TYPE type)
{
    if (type >= ITU_TYPE_BT601_STUDIO && type <= ITU_TYPE_BT2020_COMPUTER) {
        return type;
    }
    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "ITU_TYPE mapping failed");
    return ITU_TYPE_BT709_COMPUTER;
}

GstSample* GraphHelper::convertSample(GstSample* sample, const QSize& size, const QString& mediaType,
                                      const QString& formatName)
{
    QString text = mediaType;
    if (mediaType == QLatin1String("video/x-raw")) {
        text += QStringLiteral(", format=%1").arg(formatName);
    }
    if (size.width() != -1 && size.height() != -1) {
        text += QStringLiteral(", width=%1, height=%2").arg(size.width()).arg(size.height());
    }
    GstCaps* caps = gst_caps_from_string(text.toUtf8().constData());
    if (!caps) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create caps");
        return nullptr;
    }
    GError* error = nullptr;
    GstSample* converted = sample ? gst_video_convert_sample(sample, caps, kConvertTimeout, &error) : nullptr;
    if (!converted) {
        if (error && error->message) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to convert sample %s", error->message);
        } else {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to convert sample");
        }
    }
    gst_caps_unref(caps);
    if (error) {
        g_error_free(error);
    }
    return converted;
}

unsigned char* GraphHelper::convertYuy2ToRgb24(unsigned char* data, const VideoMeta& meta)
{
    if (!data || !hasPlanes(meta, 1)) {
        return nullptr;
    }
    const int width = meta.width;
    const int height = meta.height;
    const int rowBytes = rgbRowBytes(width);
    unsigned char* out = allocateRgb(width, height);
    const unsigned char* src = data + meta.offset[0];
    const unsigned int index = ituIndexFor(height);
    const int evenW = width & ~1;
    // YUY2 has no vertical subsampling: every row converts on its own.
    if (evenW >= 2) {
        YUY2ToRGB24(src, out, evenW, -height, meta.stride[0], rowBytes, index);
    }
    // An odd last pixel: its own luma with the chroma of the last whole pixel pair (the
    // half-filled last macropixel's V is not reliably written by producers).
    if (width & 1) {
        const int x = width - 1;
        const int chromaAt = width >= 3 ? 2 * (width - 3) : 0;
        if (width >= 3 || meta.stride[0] >= 4) {
            std::vector<unsigned char> pair(static_cast<size_t>(height) * 4);
            for (int r = 0; r < height; ++r) {
                const unsigned char* row = src + static_cast<ptrdiff_t>(r) * meta.stride[0];
                pair[4 * r] = row[2 * x];
                pair[4 * r + 1] = row[chromaAt + 1];
                pair[4 * r + 2] = row[2 * x];
                pair[4 * r + 3] = row[chromaAt + 3];
            }
            std::vector<unsigned char> rgb(static_cast<size_t>(height) * 6);
            YUY2ToRGB24(pair.data(), rgb.data(), 2, -height, 4, 6, index);
            for (int r = 0; r < height; ++r) {
                std::memcpy(out + static_cast<ptrdiff_t>(r) * rowBytes + 3 * x, rgb.data() + 6 * r, 3);
            }
        }
    }
    return out;
}

unsigned char* GraphHelper::convertNv12ToRgb24(unsigned char* data, const VideoMeta& meta)
{
    if (!data || !hasPlanes(meta, 2)) {
        return nullptr;
    }
    const unsigned char* y = data + meta.offset[0];
    const unsigned char* uv = data + meta.offset[1];
    const unsigned int index = ituIndexFor(meta.height);
    return convert420Frame(y, meta.stride[0], {uv, meta.stride[1], 2}, {uv + 1, meta.stride[1], 2}, meta.width,
                           meta.height, [&](int w, int h, unsigned char* out, int outStride) {
                               NV12ToRGB24(y, uv, out, w, -h, meta.stride[0], meta.stride[1], outStride, index);
                           });
}

unsigned char* GraphHelper::convertI420ToRgb24(unsigned char* data, const VideoMeta& meta)
{
    return convertPlanar420(data, meta, 1, 2);
}

// YV12 planes: luma, then V (plane 1), then U (plane 2), each at the frame's own offset and
// stride. The three-plane routine takes them as they lie, padded rows included.
unsigned char* GraphHelper::convertYv12ToRgb24(unsigned char* data, const VideoMeta& meta)
{
    return convertPlanar420(data, meta, 2, 1);
}

bool GraphHelper::defaultYv12Meta(QSize size, VideoMeta& meta)
{
    GstVideoInfo info;
    if (size.width() < 1 || size.height() < 1 ||
        !gst_video_info_set_format(&info, GST_VIDEO_FORMAT_YV12, static_cast<guint>(size.width()),
                                   static_cast<guint>(size.height()))) {
        return false;
    }
    meta.format = GST_VIDEO_FORMAT_YV12;
    meta.width = size.width();
    meta.height = size.height();
    meta.n_planes = GST_VIDEO_INFO_N_PLANES(&info);
    for (unsigned int i = 0; i < meta.n_planes && i < 4; ++i) {
        meta.offset[i] = GST_VIDEO_INFO_PLANE_OFFSET(&info, i);
        meta.stride[i] = GST_VIDEO_INFO_PLANE_STRIDE(&info, i);
    }
    return true;
}

unsigned char* GraphHelper::convertYv12ToRgb24(unsigned char* data, QSize size)
{
    VideoMeta meta;
    if (!data || !defaultYv12Meta(size, meta)) {
        return nullptr;
    }
    return convertYv12ToRgb24(data, meta);
}

bool GraphHelper::saveRgb24ToImage(unsigned char* data, QSize size, IMAGE_FORMAT format, QString path)
{
    if (!data || size.width() < 1 || size.height() < 1) {
        return false;
    }
    const char* name = format == IMAGE_FORMAT_PNG ? "PNG" : format == IMAGE_FORMAT_BMP ? "BMP" : "JPG";
    const QImage image(data, size.width(), size.height(), rgbRowBytes(size.width()), QImage::Format_RGB888);
    return image.save(path, name, 100);
}
