// One frame through a GL element (appsrc ! glupload ! [front !] element ! gldownload ! appsink)
// and the frame it gives, read back in RGBA at the same size; empty when nothing came within a
// minute or the elements did not link. The frame goes in as RGBA, or in another format (YUY2...)
// with an element of the caller's in front (glcolorconvert...) or none.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

inline std::vector<uint8_t> runFrameThrough(GstElement* element, const std::vector<uint8_t>& pixels, const char* format,
                                            int width, int height, GstElement* front = nullptr)
{
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* src = gst_element_factory_make("appsrc", nullptr);
    GstElement* upload = gst_element_factory_make("glupload", nullptr);
    GstElement* download = gst_element_factory_make("gldownload", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, format, "width", G_TYPE_INT, width,
                                        "height", G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION, 30, 1, nullptr);
    g_object_set(src, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
    GstCaps* out = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBA", "width", G_TYPE_INT, width,
                                       "height", G_TYPE_INT, height, nullptr);
    g_object_set(sink, "caps", out, "sync", FALSE, nullptr);
    gst_caps_unref(caps);
    gst_caps_unref(out);
    gst_bin_add_many(GST_BIN(pipeline), src, upload, element, download, sink, nullptr);
    if (front) {
        gst_bin_add(GST_BIN(pipeline), front);
    }
    // The caller may run its element through another pipeline next: it leaves this one before the
    // pipeline is let go, since a streaming or GL thread can hold the pipeline a moment longer.
    const auto release = [&] {
        for (GstElement* own : {element, front}) {
            if (own) {
                gst_object_ref(own);
                gst_bin_remove(GST_BIN(pipeline), own);
            }
        }
        gst_object_unref(pipeline);
        for (GstElement* own : {element, front}) {
            if (own) {
                gst_object_unref(own);
            }
        }
    };
    std::vector<uint8_t> result;
    const bool linked = front ? gst_element_link_many(src, upload, front, element, download, sink, nullptr)
                              : gst_element_link_many(src, upload, element, download, sink, nullptr);
    if (!linked) {
        release();
        return result;
    }
    GstBuffer* frame = gst_buffer_new_memdup(pixels.data(), pixels.size());
    GST_BUFFER_PTS(frame) = 0;
    GST_BUFFER_DURATION(frame) = GST_SECOND / 30;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    gst_app_src_push_buffer(GST_APP_SRC(src), frame);
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 60 * GST_SECOND)) {
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            result.assign(map.data, map.data + map.size);
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    release();
    return result;
}

inline std::vector<uint8_t> runRgbaFrameThrough(GstElement* element, const std::vector<uint8_t>& pixels, int width,
                                                int height)
{
    return runFrameThrough(element, pixels, "RGBA", width, height);
}
