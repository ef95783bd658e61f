/* vexagltransformation / vexatransformation / vexaglchromakey: orientation, crop, region, scale
 * and key on GL. */
#pragma once

#include <gst/gl/gl.h>

G_BEGIN_DECLS

#define GST_TYPE_VEXA_GL_TRANSFORMATION (gst_vexa_gl_transformation_get_type())
G_DECLARE_DERIVABLE_TYPE(GstVexaGLTransformation, gst_vexa_gl_transformation, GST, VEXA_GL_TRANSFORMATION,
                         GstGLFilter)

struct _GstVexaGLTransformationClass {
    GstGLFilterClass parent_class;
};

#define GST_TYPE_VEXA_TRANSFORMATION (gst_vexa_transformation_get_type())
G_DECLARE_FINAL_TYPE(GstVexaTransformation, gst_vexa_transformation, GST, VEXA_TRANSFORMATION,
                     GstVexaGLTransformation)

/* The chroma-key stage of a camera ("vexaglchromakey"): the region stage used for its key alone.
 * With a "chroma-key" it keys the picture (converting a YUY2 one on the way); without one it
 * hands on whatever comes in untouched, YUY2 as well, so that a key applied further down the
 * branch leaves the camera's picture one full-frame pass. */
#define GST_TYPE_VEXA_GL_CHROMA_KEY (gst_vexa_gl_chroma_key_get_type())
G_DECLARE_FINAL_TYPE(GstVexaGLChromaKey, gst_vexa_gl_chroma_key, GST, VEXA_GL_CHROMA_KEY, GstVexaGLTransformation)

/* Splits an orientation value into a rotation (0 none, 1 clockwise, 2 half turn, 3 counter-
 * clockwise) followed by a mirroring of the rotated picture (bit 1 horizontal, bit 2
 * vertical); FALSE for a value that is not one of the 16 orientation values. */
gboolean vexa_orientation_from_method(gint method, gint* rotate, gint* flip);

/* The orientation value a picture of the orientation stage ("vexatransformation") was drawn
 * with, carried on its buffer (a custom meta) so that a mixer can place the picture by the
 * orientation it really has. A buffer without it is upright (0). */
void vexa_orientation_meta_set(GstBuffer* buffer, gint method);
gint vexa_orientation_meta_get(GstBuffer* buffer);

/* Registers "vexagltransformation", "vexatransformation" and "vexaglchromakey". */
gboolean lumi_register_vexatransformation(GstPlugin* plugin);

G_END_DECLS
