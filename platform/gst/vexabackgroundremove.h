/* vexabackgroundremove: removes the background behind the person in a camera's raw frames
 * (person segmentation by a network, edges refined with a guided filter). */
#pragma once

#include <gst/video/gstvideofilter.h>

G_BEGIN_DECLS

#define GST_TYPE_VEXA_BACKGROUND_REMOVE (gst_vexa_background_remove_get_type())
G_DECLARE_FINAL_TYPE(GstVexaBackgroundRemove, gst_vexa_background_remove, GST, VEXA_BACKGROUND_REMOVE, GstVideoFilter)

gboolean lumi_register_vexabackgroundremove(GstPlugin* plugin);

G_END_DECLS
