/* vexartmpsink: the RTMP publishing sink the engine names "vexartmpsink", a bin around
 * rtmp2sink that reports its state through "stream-status" and its send rate through
 * "sent-bitrates" instead of failing the pipeline that feeds it. */
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_VEXA_RTMP_SINK (gst_vexa_rtmp_sink_get_type())
G_DECLARE_FINAL_TYPE(GstVexaRtmpSink, gst_vexa_rtmp_sink, GST, VEXA_RTMP_SINK, GstBin)

/* "stream-status" values: publishing (or about to), and the connection failed or was lost. */
#define VEXA_RTMP_STATUS_OK 0
#define VEXA_RTMP_STATUS_FAILED 1

gboolean lumi_register_vexartmpsink(GstPlugin* plugin);

G_END_DECLS
