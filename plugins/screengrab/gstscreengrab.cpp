/* screengrab: registers the window and screen capture source element. */
#include "gstscreengrabsrc.h"

static gboolean plugin_init(GstPlugin* plugin)
{
    return gst_element_register(plugin, "screengrabsrc", GST_RANK_NONE, GST_TYPE_SCREENGRAB_SRC);
}

#define PACKAGE "tessaline-plugins"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, screengrab, "Tessaline Screen Capture support for GStreamer",
                  plugin_init, "1.13.13", "Proprietary", "VEXA Medora", "https://lumiscope.invalid/")
