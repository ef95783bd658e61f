/* dalsource: registers the camera source element. */
#include "gstdalsourcesrc.h"

// GST_RANK_NONE keeps automatic element selection from picking this source, so a pipeline has to
// name dalsourcesrc; a FALSE result makes the plug-in fail to load.
static gboolean plugin_init(GstPlugin* plugin)
{
    return gst_element_register(plugin, "dalsourcesrc", GST_RANK_NONE, GST_TYPE_DALSOURCE_SRC);
}

#define PACKAGE "tessaline-plugins"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, dalsource, "Tessaline CMIO support for GStreamer", plugin_init,
                  "1.13.13", "Proprietary", "VEXA Medora", "https://lumiscope.invalid/")
