/* vexatsmux: the transport stream muxer the engine names "vexatsmux", a bin around mpegtsmux
 * with request pads "sink_%d" for video and audio and a transport stream out of "src". */
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_VEXA_TS_MUX (gst_vexa_ts_mux_get_type())
G_DECLARE_FINAL_TYPE(GstVexaTsMux, gst_vexa_ts_mux, GST, VEXA_TS_MUX, GstBin)

gboolean lumi_register_vexatsmux(GstPlugin* plugin);

G_END_DECLS
