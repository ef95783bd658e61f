/* facesight: face landmark element in a camera's branch (dlib's HOG detector and 68-point
 * shape predictor on a scaled grey copy of each frame). */
#pragma once

#include <gst/video/gstvideofilter.h>

G_BEGIN_DECLS

#define GST_TYPE_FACE_SIGHT (gst_face_sight_get_type())
G_DECLARE_FINAL_TYPE(GstFaceSight, gst_face_sight, GST, FACE_SIGHT, GstVideoFilter)

gboolean lumi_register_facesight(GstPlugin* plugin);

G_END_DECLS
