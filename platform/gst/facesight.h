/* facesight: face landmark element in a camera's branch (pass-through for now). */
#pragma once

#include <gst/base/gstbasetransform.h>

G_BEGIN_DECLS

#define GST_TYPE_FACE_SIGHT (gst_face_sight_get_type())
G_DECLARE_FINAL_TYPE(GstFaceSight, gst_face_sight, GST, FACE_SIGHT, GstBaseTransform)

gboolean lumi_register_facesight(GstPlugin* plugin);

G_END_DECLS
