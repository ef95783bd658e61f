/* vexacurlhttpsink: the HTTP push sink the engine names "vexacurlhttpsink", a bin around
 * curlhttpsink that posts one long request with the byte stream it is given and reports a
 * failure through its "error-notify" signal instead of failing the pipeline that feeds it. */
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_VEXA_CURL_HTTP_SINK (gst_vexa_curl_http_sink_get_type())
G_DECLARE_FINAL_TYPE(GstVexaCurlHttpSink, gst_vexa_curl_http_sink, GST, VEXA_CURL_HTTP_SINK, GstBin)

gboolean lumi_register_vexacurlhttpsink(GstPlugin* plugin);

G_END_DECLS
