/* vexaglvideomixer: the OpenGL video mixer with the extended backgrounds (values 4 to 7,
 * "custom-colors", "background-image"), built around GStreamer's glvideomixer. */
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_VEXA_GL_VIDEO_MIXER (gst_vexa_gl_video_mixer_get_type())
G_DECLARE_FINAL_TYPE(GstVexaGLVideoMixer, gst_vexa_gl_video_mixer, GST, VEXA_GL_VIDEO_MIXER, GstBin)

#define GST_TYPE_VEXA_GL_VIDEO_MIXER_PAD (gst_vexa_gl_video_mixer_pad_get_type())
G_DECLARE_FINAL_TYPE(GstVexaGLVideoMixerPad, gst_vexa_gl_video_mixer_pad, GST, VEXA_GL_VIDEO_MIXER_PAD,
                     GstGhostPad)

gboolean lumi_register_vexaglvideomixer(GstPlugin* plugin);

G_END_DECLS
