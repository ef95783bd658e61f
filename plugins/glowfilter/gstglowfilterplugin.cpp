/* glowfilter: registers the face effect filter element. */
#include "gstglowfilter.h"

// The category variable is defined in this file, and plugin_init has to initialise it before
// anything logs to it.
GST_DEBUG_CATEGORY(gst_opengl_debug);

static gboolean plugin_init(GstPlugin* plugin)
{
    static gsize once = 0;
    // GLib's once guard sets the category up a single time, even when two threads arrive together.
    if (g_once_init_enter(&once)) {
        GST_DEBUG_CATEGORY_INIT(gst_opengl_debug, "gstopengl", 0, "gstopengl");
        g_once_init_leave(&once, 1);
    }
    return gst_element_register(plugin, "glowfilter", GST_RANK_NONE, GST_TYPE_GLOWFILTER);
}

// GST_PLUGIN_DEFINE expands PACKAGE, so this stands above it.
#define PACKAGE "tessaline-plugins"
/* Also defines gst_plugin_glowfilter_get_desc and gst_plugin_glowfilter_register. */
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, 18, glowfilter, "VEXA BeautyFace", plugin_init, "1.13.13", "Proprietary",
                  "Tessaline GStreamer", "https://lumiscope.invalid/")

