/* ftlpublish: registers the FTL publishing sink element. */
#include "gstftlsink.h"

/* Registers the one element factory of this plug-in, "ftlsink"; registration fails as a whole if
   that fails, because its result is returned directly. */
static gboolean plugin_init(GstPlugin* plugin)
{
    return gst_element_register(plugin, "ftlsink", GST_RANK_PRIMARY, GST_TYPE_FTL_SINK);
}

#define PACKAGE "tessaline-plugins"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, ftlpublish, "FTL sink plugin", plugin_init, "1.13.13",
                  "Proprietary", "Tessaline Gstreamer", "https://lumiscope.invalid/")
