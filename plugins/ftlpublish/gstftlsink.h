/* ftlsink: publishes H.264 video and Opus audio to an FTL ingest through the FTL client
 * library, with the publishing status and send rate as read-only properties. */
#pragma once

#include <gst/base/gstcollectpads.h>
#include <gst/gst.h>

#include "ftl/ftl.h"

G_BEGIN_DECLS

#define GST_TYPE_FTL_SINK (gst_ftl_sink_get_type())
#define GST_FTL_SINK(obj) (G_TYPE_CHECK_INSTANCE_CAST((obj), GST_TYPE_FTL_SINK, GstFtlSink))

typedef struct _GstFtlSink GstFtlSink;
typedef struct _GstFtlSinkClass GstFtlSinkClass;

struct _GstFtlSink {
    GstElement parent;
    GstPad* srcpad;
    GstCollectPads* collect;
    gchar* server;
    gchar* streamkey;
    gdouble sent_bitrate; /* kbit/s; written by the status thread */
    gint stream_status;   /* written by the status thread */
    guint8* sps;
    gsize sps_size;
    guint8* pps;
    gsize pps_size;
    ftl_handle_t handle;
    ftl_ingest_params_t params;
    gint running;
    GThread* status_thread;
    GMutex stats_lock; /* sent_bitrate and stream_status: the status thread writes, readers read */
};

struct _GstFtlSinkClass {
    GstElementClass parent_class;
};

__attribute__((visibility("default"))) GType gst_ftl_sink_get_type(void);

G_END_DECLS
