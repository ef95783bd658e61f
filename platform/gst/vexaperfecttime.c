/* vexaperfecttime: keeps the timestamps of an already encoded stream strictly increasing.
 *
 * Encoded video that is passed through (a camera delivering H.264) reaches the muxers as it
 * came; two frames with the same presentation time make a muxer refuse the stream. The
 * element works in place: a presentation time not above the last one is moved 1 ns past it,
 * and a decoding time above the presentation time is lowered to it. Everything else passes.
 *
 *   gst-launch-1.0 v4l2src ! video/x-h264 ! vexaperfecttime ! h264parse ! mp4mux ! filesink location=a.mp4
 */
#include "vexaperfecttime.h"

#include "lumiplatform.h"

GST_DEBUG_CATEGORY_STATIC(vexa_perfect_time_debug);
#define GST_CAT_DEFAULT vexa_perfect_time_debug

struct _GstVexaPerfectTime {
    GstBaseTransform parent;
    GstClockTime last_pts; /* streaming thread only */
};

G_DEFINE_TYPE(GstVexaPerfectTime, gst_vexa_perfect_time, GST_TYPE_BASE_TRANSFORM)

static GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
static GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

static gboolean gst_vexa_perfect_time_start(GstBaseTransform* base)
{
    GST_VEXA_PERFECT_TIME(base)->last_pts = GST_CLOCK_TIME_NONE;
    return TRUE;
}

static gboolean gst_vexa_perfect_time_sink_event(GstBaseTransform* base, GstEvent* event)
{
    if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP || GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT)
        GST_VEXA_PERFECT_TIME(base)->last_pts = GST_CLOCK_TIME_NONE;
    return GST_BASE_TRANSFORM_CLASS(gst_vexa_perfect_time_parent_class)->sink_event(base, event);
}

static GstFlowReturn gst_vexa_perfect_time_transform_ip(GstBaseTransform* base, GstBuffer* buffer)
{
    GstVexaPerfectTime* self = GST_VEXA_PERFECT_TIME(base);
    GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(pts))
        return GST_FLOW_OK;
    if (GST_CLOCK_TIME_IS_VALID(self->last_pts) && pts <= self->last_pts) {
        pts = self->last_pts + 1;
        GST_BUFFER_PTS(buffer) = pts;
    }
    if (GST_CLOCK_TIME_IS_VALID(GST_BUFFER_DTS(buffer)) && GST_BUFFER_DTS(buffer) > pts)
        GST_BUFFER_DTS(buffer) = pts;
    self->last_pts = pts;
    return GST_FLOW_OK;
}

static void gst_vexa_perfect_time_class_init(GstVexaPerfectTimeClass* klass)
{
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass* transform_class = GST_BASE_TRANSFORM_CLASS(klass);
    transform_class->start = gst_vexa_perfect_time_start;
    transform_class->sink_event = gst_vexa_perfect_time_sink_event;
    transform_class->transform_ip = gst_vexa_perfect_time_transform_ip;
    transform_class->passthrough_on_same_caps = FALSE;
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(element_class, "Perfect timestamps", "Filter/Video",
                                          "Keeps presentation times of passed-through video increasing",
                                          "Lumiscope");
}

static void gst_vexa_perfect_time_init(GstVexaPerfectTime* self)
{
    self->last_pts = GST_CLOCK_TIME_NONE;
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(self), TRUE);
}

gboolean lumi_register_vexaperfecttime(GstPlugin* plugin)
{
    GST_DEBUG_CATEGORY_INIT(vexa_perfect_time_debug, "vexaperfecttime", 0, "perfect timestamp stand-in");
    return gst_element_register(plugin, "vexaperfecttime", GST_RANK_NONE, GST_TYPE_VEXA_PERFECT_TIME);
}
