/* Registration functions of the stand-in elements and device providers of lumiplatform.
 * Each element file defines one; lumiplatform.c calls them all. */
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

typedef gboolean (*LumiPlatformRegisterFunc)(GstPlugin* plugin);

/* Add one line per element file here and in lumiplatform.c. */
gboolean lumi_register_vexaglvideomixer(GstPlugin* plugin);
gboolean lumi_register_vexaglimagesink(GstPlugin* plugin);
gboolean lumi_register_vexatransformation(GstPlugin* plugin);
gboolean lumi_register_vexagldrawrect(GstPlugin* plugin);
gboolean lumi_register_facesight(GstPlugin* plugin);
gboolean lumi_register_testcameraprovider(GstPlugin* plugin);
gboolean lumi_register_testcamerasrc(GstPlugin* plugin);
gboolean lumi_register_lumicamerasrc(GstPlugin* plugin);
gboolean lumi_register_vexauvcsrc(GstPlugin* plugin);
gboolean lumi_register_vexaaudiodelay(GstPlugin* plugin);
gboolean lumi_register_ama23enc(GstPlugin* plugin);
gboolean lumi_register_vexatsmux(GstPlugin* plugin);
gboolean lumi_register_vexaperfecttime(GstPlugin* plugin);
gboolean lumi_register_vexartmpsink(GstPlugin* plugin);
gboolean lumi_register_vexacurlhttpsink(GstPlugin* plugin);
gboolean lumi_register_tsfilesrc(GstPlugin* plugin);
gboolean lumi_register_vexabackgroundremove(GstPlugin* plugin);

G_END_DECLS
