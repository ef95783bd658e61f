/* glowfilter: the face effect filter. An OpenGL video filter that beautifies the faces of a
 * camera picture (skin smoothing, whitening, face slimming) and draws face effects over it:
 * still and animated PNG stickers and 3D models, placed by the face landmarks that the engine
 * writes into "face-landmark-info". */
#pragma once

#include <gmodule.h>
#include <gst/gl/gl.h>

G_BEGIN_DECLS

/* The type function is exported from the plug-in under this name. */
G_MODULE_EXPORT GType gst_vexa_beautyface_get_type(void);
#define GST_TYPE_GLOWFILTER (gst_vexa_beautyface_get_type())
G_DECLARE_FINAL_TYPE(GstGlowfilter, gst_vexa_beautyface, GST, GLOWFILTER, GstGLFilter)

G_END_DECLS
