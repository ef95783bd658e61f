/*
 * Turns one sample into an image file in a few fixed stages: map the buffer, learn the frame's
 * geometry, check that the mapped size covers it, convert, write, then unmap. saveRawSampleToImage
 * picks the route by video format, and saveLastSampleToImage feeds it with what an app sink last
 * held. The 8-bit routes meet in saveRgb24ToImage, 16-bit PNG ends in saveArgbToPng, and a P010
 * JPEG is written as the bytes the conversion returned. No state is kept between calls. A mapping
 * is released before the sample it came from, because the record borrows the sample's buffer.
 */
#include "ImageHelper.h"

#include <csetjmp>
#include <cstdio>
#include <gst/video/video.h>
#include <png.h>
#include <vector>

#include "GraphHelper.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "ImageHelper";

// Returns the bytes by value so that constData() used in a log call stays valid until that
// statement ends.
QByteArray nameOf(IMAGE_FORMAT format)
{
    return ImageHelper::toString(format).toUtf8();
}

// Rows each plane of a frame of this format has.
int planeRows(const VideoMeta& meta, unsigned int plane)
{
    // A format the framework has no description for, and plane 0 of a known one, count as full
    // height.
    const GstVideoFormatInfo* info = gst_video_format_get_info(static_cast<GstVideoFormat>(meta.format));
    if (!info || plane == 0) {
        return meta.height;
    }
    // Components and planes are different numberings: NV12 keeps components 1 and 2 together in
    // plane 1, and YV12 keeps component 2 in plane 1. The first component stored in the plane
    // decides its height. For I420 at height 1080, plane 1 has 540 rows; an odd height such as 5
    // rounds up to 3.
    for (unsigned int c = 0; c < GST_VIDEO_FORMAT_INFO_N_COMPONENTS(info); ++c) {
        if (GST_VIDEO_FORMAT_INFO_PLANE(info, c) == plane) {
            return GST_VIDEO_FORMAT_INFO_SCALE_HEIGHT(info, c, meta.height);
        }
    }
    // No component lies in this plane, so the full height is assumed, which can only make the size
    // check stricter.
    return meta.height;
}

// Every plane the frame description names lies inside the mapped data.
bool planesInside(const VideoMeta& meta, gsize size)
{
    // Four is the number of entries read from the offset and stride arrays, so a larger plane
    // count has to be refused before the loop indexes them.
    if (meta.width < 1 || meta.height < 1 || meta.n_planes < 1 || meta.n_planes > 4) {
        return false;
    }
    for (unsigned int i = 0; i < meta.n_planes; ++i) {
        // A zero or negative stride would make the end computed below meaningless.
        if (meta.stride[i] <= 0) {
            return false;
        }
        // The arithmetic is done in 64 bits so that stride times rows cannot wrap in int. For I420
        // at 1920x1080 with tightly packed planes, plane 2 starts at 2592000 and adds 960 * 540 =
        // 518400, so the mapped data must hold at least 3110400 bytes.
        const guint64 end = static_cast<guint64>(meta.offset[i]) +
                            static_cast<guint64>(meta.stride[i]) * static_cast<guint64>(planeRows(meta, i));
        if (end > size) {
            return false;
        }
    }
    return true;
}

// Does nothing when the record holds no buffer, and clears the pointer after unmapping. Callers
// can therefore run it on their common exit path even when getBufferMapInfo failed, and a second
// call is harmless.
void unmap(ImageHelper::VexaGstMapInfo& info)
{
    if (info.buffer) {
        gst_buffer_unmap(info.buffer, &info.map);
        info.buffer = nullptr;
    }
}

int rgbRowBytes(int width)
{
    // Rounds the three bytes per pixel up to a multiple of four, the row layout the framework uses
    // by default for RGB. Width 5 gives 15 bytes of pixels and a row of 16; width 4 gives exactly
    // 12.
    return (width * 3 + 3) & ~3;
}
} // namespace

QString ImageHelper::toString(IMAGE_FORMAT format)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    switch (format) {
    case IMAGE_FORMAT_JPEG: return QStringLiteral("JPEG");
    case IMAGE_FORMAT_PNG: return QStringLiteral("PNG");
    case IMAGE_FORMAT_BMP: return QStringLiteral("BMP");
    default: return QStringLiteral("unkown");
    }
}

// On success the caller must unmap the record and must keep the sample alive until then, since no
// reference to the buffer is taken here.
bool ImageHelper::getBufferMapInfo(GstSample* sample, VexaGstMapInfo& info)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    GstBuffer* buffer = sample ? gst_sample_get_buffer(sample) : nullptr;
    if (!buffer) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get buffer");
        return false;
    }
    if (!gst_buffer_map(buffer, &info.map, GST_MAP_READ)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to map buffer");
        return false;
    }
    // Set only after the mapping succeeded: a non-null buffer is what tells unmap that there is
    // something to release.
    info.buffer = buffer;
    return true;
}

// Reads the geometry attached to the buffer itself, which may have padded strides or offsets that
// the caps do not show. The record must come from a successful getBufferMapInfo; a buffer without
// video metadata fails, and meta is then left as it was.
bool ImageHelper::getVideoMetaData(const VexaGstMapInfo& info, VideoMeta& meta)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    GstVideoMeta* videoMeta = info.buffer ? gst_buffer_get_video_meta(info.buffer) : nullptr;
    if (!videoMeta) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get meta data");
        return false;
    }
    meta.format = videoMeta->format;
    meta.width = static_cast<int32_t>(videoMeta->width);
    meta.height = static_cast<int32_t>(videoMeta->height);
    meta.n_planes = videoMeta->n_planes;
    // The plane count is copied unclipped while the loop stops at four entries; planesInside later
    // refuses a count above four.
    for (unsigned int i = 0; i < videoMeta->n_planes && i < 4; ++i) {
        meta.offset[i] = videoMeta->offset[i];
        meta.stride[i] = videoMeta->stride[i];
    }
    return true;
}

// Takes the size from the first structure of the sample's caps. The caps belong to the sample, so
// they are not released here, and size is written only when both dimensions were found.
bool ImageHelper::getResolution(GstSample* sample, QSize& size)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    GstCaps* caps = sample ? gst_sample_get_caps(sample) : nullptr;
    if (!caps) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get caps");
        return false;
    }
    const GstStructure* s = gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    if (!s) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get structure");
        return false;
    }
    int width = 0;
    int height = 0;
    if (!gst_structure_get_int(s, "width", &width)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get width");
        return false;
    }
    if (!gst_structure_get_int(s, "height", &height)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get height");
        return false;
    }
    size = QSize(width, height);
    return true;
}

// Gives the converter to hand to saveRawToImage. A null result for another format may be passed on
// as it is, because saveRawToImage treats a null converter as a failed conversion.
ImageHelper::ConvertFunction ImageHelper::getConvertRawToRgb24Function(VIDEO_FORMAT videoFormat)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    switch (videoFormat) {
    case VIDEO_FORMAT_YUY2: return &GraphHelper::convertYuy2ToRgb24;
    case VIDEO_FORMAT_I420: return &GraphHelper::convertI420ToRgb24;
    case VIDEO_FORMAT_NV12: return &GraphHelper::convertNv12ToRgb24;
    default:
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unsupported format %d", static_cast<int>(videoFormat));
        return nullptr;
    }
}

bool ImageHelper::saveRgb24ToImage(unsigned char* data, QSize size, IMAGE_FORMAT format, const QString& path)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // BMP has a name in toString but is refused here, before anything is written.
    if (format != IMAGE_FORMAT_JPEG && format != IMAGE_FORMAT_PNG) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unsupported format %d", static_cast<int>(format));
        return false;
    }
    if (!GraphHelper::saveRgb24ToImage(data, size, format, path)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to save rgb24 to %s", format == IMAGE_FORMAT_PNG ? "PNG" : "JPG");
        return false;
    }
    return true;
}

// Converts straight from the mapped planes without the framework's converter. It needs video
// metadata on the buffer and fails without it, which is the case saveRawSampleToImage covers with
// its second attempt.
bool ImageHelper::saveRawToImage(GstSample* sample, IMAGE_FORMAT format, const QString& path, ConvertFunction convert)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    VexaGstMapInfo info;
    if (!getBufferMapInfo(sample, info)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to map buffer");
        return false;
    }
    VideoMeta meta;
    if (!getVideoMetaData(info, meta)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get video meta");
        unmap(info);
        return false;
    }
    // The conversion reads the planes the description names: they must lie inside the data.
    unsigned char* rgb = convert && planesInside(meta, info.map.size) ? convert(info.map.data, meta) : nullptr;
    if (!rgb) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to convert yuy2 to rgb24");
        unmap(info);
        return false;
    }
    QSize size;
    // The caps have to name a width and height for the save to go on, but the pixels written are
    // counted from the metadata.
    bool ok = getResolution(sample, size);
    if (!ok) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get resolution");
    } else {
        // The RGB24 buffer has the frame's own size; save exactly that many pixels.
        ok = saveRgb24ToImage(rgb, QSize(meta.width, meta.height), format, path);
        if (!ok) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to save rgb24 to %s", nameOf(format).constData());
        }
    }
    // The converter allocated this buffer with new[] and passed it on, so it is freed here whether
    // or not saving worked.
    delete[] rgb;
    unmap(info);
    return ok;
}

bool ImageHelper::saveSampleToImage(GstSample* sample, IMAGE_FORMAT format, QSize size, const QString& path)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // Scaling needs both dimensions. If either is -1 both become -1, so 640 x -1 keeps the
    // sample's own size and does not scale to a width of 640.
    const QSize target = size.width() != -1 && size.height() != -1 ? size : QSize(-1, -1);
    GstSample* converted = GraphHelper::convertSample(sample, target, QStringLiteral("video/x-raw"), QStringLiteral("RGB"));
    if (!converted) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to convert to rgb24");
        return false;
    }
    bool ok = false;
    VexaGstMapInfo info;
    QSize convertedSize;
    if (!getBufferMapInfo(converted, info)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to map buffer");
    } else if (!getResolution(converted, convertedSize)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get resolution");
    } else {
        // The converted buffer is checked against padded rows, not width * 3: a 5x4 picture needs
        // 16 * 4 = 64 bytes. A negative height counts as zero so that the unsigned product cannot
        // become huge.
        const guint64 needed = static_cast<guint64>(rgbRowBytes(convertedSize.width())) *
                               static_cast<guint64>(std::max(convertedSize.height(), 0));
        ok = info.map.size >= needed && saveRgb24ToImage(info.map.data, convertedSize, format, path);
        if (!ok) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to save rgb24 to %s", nameOf(format).constData());
        }
    }
    // Reached after a failed mapping too, where it does nothing. It must come before the unref
    // below, which can free the mapped buffer.
    unmap(info);
    gst_sample_unref(converted);
    return ok;
}

// YV12 can be saved without video metadata, unlike the formats that go through saveRawToImage: the
// caps size is enough to compute a layout.
bool ImageHelper::saveYv12ToImage(GstSample* sample, IMAGE_FORMAT format, const QString& path)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    VexaGstMapInfo info;
    if (!getBufferMapInfo(sample, info)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to map buffer");
        return false;
    }
    QSize size;
    if (!getResolution(sample, size)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get resolution");
        unmap(info);
        return false;
    }
    // The frame's own plane layout when the buffer describes it, else the media framework's
    // default layout for that size; either must lie inside the mapped data.
    VideoMeta meta;
    GstVideoMeta* videoMeta = gst_buffer_get_video_meta(info.buffer);
    // Metadata that names a different format would describe other planes, so it is passed over in
    // favour of the default layout.
    if (videoMeta && videoMeta->format == GST_VIDEO_FORMAT_YV12) {
        getVideoMetaData(info, meta);
    } else {
        GraphHelper::defaultYv12Meta(size, meta);
    }
    unsigned char* rgb = planesInside(meta, info.map.size) ? GraphHelper::convertYv12ToRgb24(info.map.data, meta) : nullptr;
    if (!rgb) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to convert yv12 to rgb24");
        unmap(info);
        return false;
    }
    // The size comes from the layout the conversion used, which can differ from the caps size when
    // the buffer carries its own metadata.
    const bool ok = saveRgb24ToImage(rgb, QSize(meta.width, meta.height), format, path);
    if (!ok) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to save rgb24 to %s", nameOf(format).constData());
    }
    delete[] rgb;
    unmap(info);
    return ok;
}

bool ImageHelper::saveArgbToPng(const unsigned char* data, int width, int height, int bits, const QString& path)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    const QByteArray file = path.toUtf8();
    // Checked before the file is opened, so bad arguments do not create or truncate a file.
    if (!data || width < 1 || height < 1) {
        return false;
    }
    FILE* fp = std::fopen(file.constData(), "wb");
    if (!fp) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to open file [path: %s]", file.constData());
        return false;
    }
    // With no error handlers given, libpng reports a fatal error by jumping to the setjmp point
    // below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create write struct");
        std::fclose(fp);
        return false;
    }
    png_infop pngInfo = png_create_info_struct(png);
    if (!pngInfo) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create info struct");
        png_destroy_write_struct(&png, nullptr);
        std::fclose(fp);
        return false;
    }
    // Four samples per pixel: 8 bytes at 16 bits, 4 bytes otherwise. A 1920 pixel wide row is
    // 15360 bytes at 16 bits.
    const size_t pixelBytes = bits == 16 ? 8 : 4;
    const size_t rowBytes = pixelBytes * static_cast<size_t>(width);
    // Row buffers live outside the jump so that a libpng error frees them too.
    std::vector<std::vector<png_byte>> rows(static_cast<size_t>(height));
    std::vector<png_bytep> rowPointers(static_cast<size_t>(height));
    // Changed between setjmp and a possible jump back, so it must be volatile; otherwise its value
    // after the jump would be indeterminate.
    volatile bool ok = false;
    // The first pass returns 0 and takes the else branch. An error inside a later libpng call
    // comes back here with a non-zero value, leaves ok false and continues at the shared cleanup.
    if (setjmp(png_jmpbuf(png))) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to setjmp");
    } else {
        png_init_io(png, fp);
        png_set_IHDR(png, pngInfo, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bits,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // The header goes out as three-channel RGB first; the transformations set after it then
        // tell libpng that the rows in memory hold four samples per pixel.
        png_write_info(png, pngInfo);
        // Input pixels are A, R, G, B: the leading sample is a filler to drop, 16-bit samples
        // are little-endian (PNG stores them big-endian).
        if (bits == 16) {
            png_set_swap(png);
        }
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
        for (int r = 0; r < height; ++r) {
            // libpng takes pointers to writable rows while the input is const, so each row is
            // copied and the caller's data is never handed over.
            rows[r].assign(data + static_cast<size_t>(r) * rowBytes, data + static_cast<size_t>(r + 1) * rowBytes);
            rowPointers[r] = rows[r].data();
        }
        png_write_image(png, rowPointers.data());
        png_write_end(png, nullptr);
        ok = true;
    }
    // Both the normal end and the error jump arrive here, so the structures and the file are
    // released once in either case.
    png_destroy_write_struct(&png, &pngInfo);
    std::fclose(fp);
    return ok;
}

// Goes through ARGB64 so that the 10-bit samples are kept in 16-bit PNG samples and not cut to 8
// bits.
bool ImageHelper::saveP010ToPng(GstSample* sample, const QString& path)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    GstSample* converted = GraphHelper::convertSample(sample, QSize(-1, -1), QStringLiteral("video/x-raw"),
                                                      QStringLiteral("ARGB64"));
    if (!converted) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to convert to argb64");
        return false;
    }
    bool ok = false;
    VexaGstMapInfo info;
    QSize size;
    if (!getBufferMapInfo(converted, info)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to map buffer");
    } else if (!getResolution(converted, size)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get resolution");
    } else {
        // ARGB64 rows are unpadded at 8 bytes per pixel: 1920x1080 needs 16588800 bytes. A zero or
        // negative dimension makes this 0 and passes the comparison, and saveArgbToPng then
        // refuses it.
        const guint64 needed = 8ULL * static_cast<guint64>(std::max(size.width(), 0)) *
                               static_cast<guint64>(std::max(size.height(), 0));
        ok = info.map.size >= needed && saveArgbToPng(info.map.data, size.width(), size.height(), 16, path);
        if (!ok) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to save png");
        }
    }
    unmap(info);
    gst_sample_unref(converted);
    return ok;
}

// The converted sample is already an encoded JPEG, so its bytes go to the file unchanged and no
// picture size is needed.
bool ImageHelper::saveP010ToJpeg(GstSample* sample, const QString& path)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    GstSample* converted = GraphHelper::convertSample(sample, QSize(-1, -1), QStringLiteral("image/jpeg"), QString());
    if (!converted) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to convert to jpeg");
        return false;
    }
    bool ok = false;
    VexaGstMapInfo info;
    if (!getBufferMapInfo(converted, info)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to map buffer");
    } else {
        GError* error = nullptr;
        // The length is passed explicitly because JPEG data contains zero bytes and would be cut
        // short as a C string.
        ok = g_file_set_contents(path.toUtf8().constData(), reinterpret_cast<const gchar*>(info.map.data),
                                 static_cast<gssize>(info.map.size), &error);
        if (!ok) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to save jpeg");
        }
        if (error) {
            g_error_free(error);
        }
    }
    unmap(info);
    gst_sample_unref(converted);
    return ok;
}

bool ImageHelper::saveLastSampleToImage(GstElement* appSink, IMAGE_FORMAT format, const QString& path, const char* tag)
{
    GstSample* sample = nullptr;
    // Reading the property hands over a reference of its own, which is released at the end; the
    // caps read from the sample are borrowed. A sink that has not received anything yet gives
    // null.
    g_object_get(appSink, "last-sample", &sample, nullptr);
    if (!sample) {
        VEXA_LOG(tag, LOG_LEVEL_ERROR, "failed to get sample");
        return false;
    }
    bool saved = false;
    GstCaps* caps = gst_sample_get_caps(sample);
    if (!caps) {
        VEXA_LOG(tag, LOG_LEVEL_ERROR, "failed to get caps");
    } else {
        saved = saveRawSampleToImage(GraphHelper::getPadVideoFormat(caps), sample, format, path);
        if (!saved) {
            VEXA_LOG(tag, LOG_LEVEL_ERROR, "failed to save image");
        }
    }
    gst_sample_unref(sample);
    return saved;
}

// Relabels a GL sample as plain video memory and sends it through saveSampleToImage. The pixels
// are not copied here: the new sample refers to the same buffer under different caps.
bool ImageHelper::saveGlSampleToImage(GstSample* sample, IMAGE_FORMAT format, QSize size, const QString& path)
{
    GstBuffer* buffer = sample ? gst_sample_get_buffer(sample) : nullptr;
    GstCaps* caps = sample ? gst_sample_get_caps(sample) : nullptr;
    bool ok = false;
    if (buffer && caps) {
        gchar* text = gst_caps_to_string(caps);
        QString plain = QString::fromUtf8(text);
        g_free(text);
        // Drops just the memory feature and keeps the other fields, so
        // "video/x-raw(memory:GLMemory), format=RGBA" becomes "video/x-raw, format=RGBA".
        plain.remove(QStringLiteral("(memory:GLMemory)"), Qt::CaseSensitive);
        GstCaps* systemCaps = gst_caps_from_string(plain.toUtf8().constData());
        if (systemCaps) {
            GstSample* copy = gst_sample_new(buffer, systemCaps, gst_sample_get_segment(sample), nullptr);
            // The new sample holds its own reference to the caps, so this one can go at once.
            gst_caps_unref(systemCaps);
            ok = saveSampleToImage(copy, format, size, path);
            gst_sample_unref(copy);
        }
    }
    if (!ok) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to save data to %s", nameOf(format).constData());
    }
    return ok;
}

// The central choice of route. YUY2, I420 and NV12 get two attempts, YV12 and P010 one each, and
// other formats go directly to the framework's conversion.
bool ImageHelper::saveRawSampleToImage(VIDEO_FORMAT videoFormat, GstSample* sample, IMAGE_FORMAT format,
                                       const QString& path)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    const QByteArray name = nameOf(format);
    switch (videoFormat) {
    case VIDEO_FORMAT_YUY2:
    case VIDEO_FORMAT_I420:
    case VIDEO_FORMAT_NV12: {
        const ConvertFunction convert = videoFormat == VIDEO_FORMAT_YUY2   ? &GraphHelper::convertYuy2ToRgb24
                                        : videoFormat == VIDEO_FORMAT_I420 ? &GraphHelper::convertI420ToRgb24
                                                                           : &GraphHelper::convertNv12ToRgb24;
        // The framework's conversion runs only when the direct one returned false, for instance
        // for a buffer without video metadata. Both write to the same path.
        if (saveRawToImage(sample, format, path, convert) || saveSampleToImage(sample, format, QSize(-1, -1), path)) {
            return true;
        }
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to save data to %s", name.constData());
        return false;
    }
    case VIDEO_FORMAT_YV12:
        if (saveYv12ToImage(sample, format, path)) {
            return true;
        }
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to save yv12 to %s", name.constData());
        return false;
    case VIDEO_FORMAT_P010_10LE:
        if (format == IMAGE_FORMAT_JPEG) {
            if (saveP010ToJpeg(sample, path)) {
                return true;
            }
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to save data to JPEG");
            return false;
        }
        if (format == IMAGE_FORMAT_PNG) {
            if (saveP010ToPng(sample, path)) {
                return true;
            }
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to save data to PNG");
            return false;
        }
        // P010 has a route for JPEG and one for PNG; another output format is refused without
        // trying the general conversion.
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unsupported output format %s", name.constData());
        return false;
    default:
        if (saveSampleToImage(sample, format, QSize(-1, -1), path)) {
            return true;
        }
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to save data to %s", name.constData());
        return false;
    }
}
