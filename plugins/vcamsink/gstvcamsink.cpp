/* vcamsink: registers the virtual camera sink element. */
#include "gstvexavirtualvideosink.h"

// Defined without static, so other sources of the plug-in can declare it extern.
GST_DEBUG_CATEGORY(vcamsink_debug);

static gboolean plugin_init(GstPlugin* plugin)
{
    GST_DEBUG_CATEGORY_INIT(vcamsink_debug, "vcamsink", 0, "VEXA Virtual Video Device");
    // GST_RANK_NONE keeps autoplugging from picking this sink; a pipeline has to name it.
    return gst_element_register(plugin, "vexavirtualvideosink", GST_RANK_NONE, GST_TYPE_VEXA_VIRTUAL_VIDEO_SINK);
}

#define PACKAGE "tessaline-plugins"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, vcamsink, "Tessaline Virtual Video Device", plugin_init,
                  "1.13.13", "Proprietary", "Tessaline GStreamer", "https://lumiscope.invalid/")
