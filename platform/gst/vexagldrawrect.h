/* vexagldrawrect: the preview's rectangle drawing stage on GL; passes the picture through
 * untouched while there is nothing to draw and nothing to scale. */
#pragma once

#include <gst/gl/gl.h>

G_BEGIN_DECLS

#define GST_TYPE_VEXA_GL_DRAW_RECT (gst_vexa_gl_draw_rect_get_type())
G_DECLARE_FINAL_TYPE(GstVexaGLDrawRect, gst_vexa_gl_draw_rect, GST, VEXA_GL_DRAW_RECT, GstGLFilter)

/* Registers "vexagldrawrect". */
gboolean lumi_register_vexagldrawrect(GstPlugin* plugin);

G_END_DECLS
