/* lumiplatform: registers every stand-in element and device provider.
 *
 *   gst-inspect-1.0 lumiplatform   (with GST_PLUGIN_PATH pointing at bundle/lib/gstreamer-1.0)
 */
#include "lumiplatform.h"

/* The plugin's entry point: when GStreamer loads the plugin, plugin_init walks this table and lets
   each function register its own element or provider. */
static const LumiPlatformRegisterFunc register_funcs[] = {
    lumi_register_vexaglvideomixer,
    lumi_register_vexaglimagesink,
    lumi_register_vexatransformation,
    lumi_register_vexagldrawrect,
    lumi_register_facesight,
    lumi_register_testcameraprovider,
    lumi_register_testcamerasrc,
    lumi_register_lumicamerasrc,
    lumi_register_vexauvcsrc,
    lumi_register_vexaaudiodelay,
    lumi_register_ama23enc,
    lumi_register_vexatsmux,
    lumi_register_vexaperfecttime,
    lumi_register_vexartmpsink,
    lumi_register_vexacurlhttpsink,
    lumi_register_tsfilesrc,
    lumi_register_vexabackgroundremove,
    NULL, /* keeps the table valid while it is empty */
};

/* A failed registration does not stop the loop, so the remaining ones still run, but it makes the
   result FALSE, which GStreamer treats as a plugin that failed to initialise. */
static gboolean plugin_init(GstPlugin* plugin)
{
    gboolean ok = TRUE;
    for (gsize i = 0; i < G_N_ELEMENTS(register_funcs); i++) {
        /* The closing NULL is counted by G_N_ELEMENTS, so it has to be skipped here. */
        if (register_funcs[i] && !register_funcs[i](plugin))
            ok = FALSE;
    }
    return ok;
}

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, lumiplatform,
                  "Lumiscope's stand-ins for platform elements and devices", plugin_init, VERSION,
                  "Proprietary", "Lumiscope", "https://lumiscope.invalid/")
