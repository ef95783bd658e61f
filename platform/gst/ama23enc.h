/* ama23enc: the software H.264 encoder the engine names "ama23enc" (and "ama23enc_a" for
 * 10-bit input), a bin around x264enc that takes the engine's property names. */
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_AMA23_ENC (gst_ama23_enc_get_type())
G_DECLARE_FINAL_TYPE(GstAma23Enc, gst_ama23_enc, GST, AMA23_ENC, GstBin)

gboolean lumi_register_ama23enc(GstPlugin* plugin);

G_END_DECLS
