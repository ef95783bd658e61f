/*
 * Declares the sink's GObject type while its instance struct stays in the implementation file.
 */
#pragma once

#include <gst/base/gstbasesink.h>
#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_VEXA_VIRTUAL_VIDEO_SINK (gst_vexa_virtual_video_sink_get_type())
G_DECLARE_FINAL_TYPE(GstVexaVirtualVideoSink, gst_vexa_virtual_video_sink, GST, VEXA_VIRTUAL_VIDEO_SINK, GstBaseSink)

G_END_DECLS
