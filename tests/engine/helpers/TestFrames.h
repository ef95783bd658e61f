// Raw frames made by videotestsrc, mapped, with their plane layout as a VideoMeta.
#pragma once

#include <QString>
#include <array>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <memory>

#include "VexaGstFrameTypes.h"

namespace lumi::test {

// Produces a known picture by running a short videotestsrc pipeline into an appsink, then keeps
// the pulled sample mapped for reading while the frame object lives. Plane offsets and strides are
// worked out from the sample's caps and kept in a VideoMeta, which plane() and stride() read. The
// colour table and barCentre() share one bar index, so a test can look up a column and the RGB
// value expected there. make() returns null when no pipeline or no sample could be had.
struct Rgb {
    int r, g, b;
};

// The seven bars of the "smpte100" pattern, left to right, then black (pattern "black").
inline const std::array<Rgb, 8>& barColours()
{
    static const std::array<Rgb, 8> bars = {{{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                             {255, 0, 255}, {255, 0, 0}, {0, 0, 255}, {0, 0, 0}}};
    return bars;
}

// Centre column of bar i (0 to 6) of a picture `width` wide.
inline int barCentre(int i, int width)
{
    // Bar i spans i/7 to (i+1)/7 of the width, so its middle is (2i+1)/14. With width 320, bar 0
    // gives 22 and bar 6 gives 297, both rounded down.
    return (2 * i + 1) * width / 14;
}

class TestFrame {
public:
    ~TestFrame()
    {
        // The unmap comes first because m_buffer is borrowed from m_sample, and dropping the
        // sample may free it.
        if (m_mapped) {
            gst_buffer_unmap(m_buffer, &m_map);
        }
        if (m_sample) {
            gst_sample_unref(m_sample);
        }
    }

    // One frame of the pattern in the format, size and colorimetry (empty: the default).
    static std::unique_ptr<TestFrame> make(const char* format, int width, int height, const char* colorimetry = "",
                                           const char* pattern = "smpte100")
    {
        QString launch = QStringLiteral("videotestsrc pattern=%1 num-buffers=1 ! video/x-raw, format=%2, width=%3, "
                                        "height=%4")
                             .arg(QLatin1String(pattern), QLatin1String(format))
                             .arg(width)
                             .arg(height);
        if (*colorimetry) {
            launch += QStringLiteral(", colorimetry=%1").arg(QLatin1String(colorimetry));
        }
        launch += QStringLiteral(" ! appsink name=sink sync=false");
        GError* error = nullptr;
        GstElement* pipeline = gst_parse_launch(launch.toUtf8().constData(), &error);
        // The parser can set an error and still return a pipeline, so the null check below decides
        // whether to go on.
        if (error) {
            g_error_free(error);
        }
        if (!pipeline) {
            return nullptr;
        }
        GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        // Blocks until the frame arrives, and gives null on end of stream or after 10 seconds.
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(sink);
        gst_object_unref(pipeline);
        if (!sample) {
            return nullptr;
        }
        std::unique_ptr<TestFrame> frame(new TestFrame());
        frame->m_sample = sample;
        frame->m_buffer = gst_sample_get_buffer(sample);
        gst_video_info_from_caps(&frame->m_info, gst_sample_get_caps(sample));
        frame->m_mapped = gst_buffer_map(frame->m_buffer, &frame->m_map, GST_MAP_READ);
        VideoMeta& meta = frame->m_meta;
        meta.format = GST_VIDEO_INFO_FORMAT(&frame->m_info);
        meta.width = GST_VIDEO_INFO_WIDTH(&frame->m_info);
        meta.height = GST_VIDEO_INFO_HEIGHT(&frame->m_info);
        meta.n_planes = GST_VIDEO_INFO_N_PLANES(&frame->m_info);
        // For I420 at 320x240 the offsets are 0, 76800 and 96000, and the strides 320, 160 and
        // 160.
        for (unsigned int i = 0; i < meta.n_planes; ++i) {
            meta.offset[i] = GST_VIDEO_INFO_PLANE_OFFSET(&frame->m_info, i);
            meta.stride[i] = GST_VIDEO_INFO_PLANE_STRIDE(&frame->m_info, i);
        }
        return frame;
    }

    GstSample* sample() const { return m_sample; }
    unsigned char* data() const { return m_map.data; }
    gsize size() const { return m_map.size; }
    const VideoMeta& meta() const { return m_meta; }
    const unsigned char* plane(int i) const { return m_map.data + m_meta.offset[i]; }
    int stride(int i) const { return m_meta.stride[i]; }
    int width() const { return m_meta.width; }
    int height() const { return m_meta.height; }

private:
    TestFrame() = default;
    GstSample* m_sample = nullptr;
    GstBuffer* m_buffer = nullptr;
    GstMapInfo m_map = GST_MAP_INFO_INIT;
    bool m_mapped = false;
    GstVideoInfo m_info;
    VideoMeta m_meta;
};

} // namespace lumi::test
