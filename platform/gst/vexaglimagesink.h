/* vexaglimagesink: the engine's OpenGL window sink, glimagesinkelement with a "do-render"
 * switch and a "mouse-move" signal. */
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_VEXA_GL_IMAGE_SINK (gst_vexa_gl_image_sink_get_type())
G_DECLARE_FINAL_TYPE(GstVexaGLImageSink, gst_vexa_gl_image_sink, GST, VEXA_GL_IMAGE_SINK, GstBin)

gboolean lumi_register_vexaglimagesink(GstPlugin* plugin);

G_END_DECLS
