/* dalsourcesrc: a live camera source that opens a device through the camera layer (cmio),
 * sets it to the negotiated format, size and frame rate and hands out its frames. */
#pragma once

#include <gmodule.h>
#include <gst/base/gstpushsrc.h>

G_BEGIN_DECLS

/* The type function is exported from the plug-in under this name. */
G_MODULE_EXPORT GType gst_vexa_cmio_src_get_type(void);
#define GST_TYPE_DALSOURCE_SRC (gst_vexa_cmio_src_get_type())
G_DECLARE_FINAL_TYPE(GstDalsourceSrc, gst_vexa_cmio_src, GST, DALSOURCE_SRC, GstPushSrc)

G_END_DECLS
