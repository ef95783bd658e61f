/* screengrabsrc: a live source of one application window or one monitor, captured at a fixed
 * interval and handed out as packed RGB frames; also the catalogue of windows and monitors. */
#pragma once

#include <gmodule.h>
#include <gst/base/gstpushsrc.h>

G_BEGIN_DECLS

/* The type function is exported from the plug-in under this name. */
G_MODULE_EXPORT GType gst_vexa_sc_src_get_type(void);
#define GST_TYPE_SCREENGRAB_SRC (gst_vexa_sc_src_get_type())
G_DECLARE_FINAL_TYPE(GstScreengrabSrc, gst_vexa_sc_src, GST, SCREENGRAB_SRC, GstPushSrc)

#define SCREENGRAB_LIST_TEXT_SIZE 128

/* One capturable window, as the "window-list" queue holds it. */
typedef struct {
    char owner[SCREENGRAB_LIST_TEXT_SIZE];
    char name[SCREENGRAB_LIST_TEXT_SIZE];
} WindowListEntry;

/* One monitor, as the "monitor-list" queue holds it. */
typedef struct {
    gint32 id;
    char name[SCREENGRAB_LIST_TEXT_SIZE];
    gint32 width;
    gint32 height;
    gfloat scaling;
} MonitorListEntry;

G_END_DECLS
