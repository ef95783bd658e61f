/* vexaperfecttime: the timestamp element the engine puts in front of an encoder's output tee
 * when the video is passed through without encoding. */
#pragma once

#include <gst/base/gstbasetransform.h>

G_BEGIN_DECLS

#define GST_TYPE_VEXA_PERFECT_TIME (gst_vexa_perfect_time_get_type())
G_DECLARE_FINAL_TYPE(GstVexaPerfectTime, gst_vexa_perfect_time, GST, VEXA_PERFECT_TIME, GstBaseTransform)

gboolean lumi_register_vexaperfecttime(GstPlugin* plugin);

G_END_DECLS
