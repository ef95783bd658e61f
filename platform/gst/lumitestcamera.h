/* Test cameras: a device provider that announces cameras backed by test patterns, and the
 * source element each of them opens. Shared between lumitestcameraprovider.c (the provider
 * and the process-wide camera table) and lumitestcamerasrc.c (the element). */
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

/* Device indexes of test cameras start here, above any /dev/videoN a machine has. */
#define LUMI_TEST_CAMERA_INDEX_BASE 1000

#define LUMI_TYPE_TEST_CAMERA_PROVIDER (lumi_test_camera_provider_get_type())
G_DECLARE_FINAL_TYPE(LumiTestCameraProvider, lumi_test_camera_provider, LUMI, TEST_CAMERA_PROVIDER,
                     GstDeviceProvider)

#define LUMI_TYPE_TEST_CAMERA_DEVICE (lumi_test_camera_device_get_type())
G_DECLARE_FINAL_TYPE(LumiTestCameraDevice, lumi_test_camera_device, LUMI, TEST_CAMERA_DEVICE, GstDevice)

#define LUMI_TYPE_TEST_CAMERA_SRC (lumi_test_camera_src_get_type())
G_DECLARE_FINAL_TYPE(LumiTestCameraSrc, lumi_test_camera_src, LUMI, TEST_CAMERA_SRC, GstBin)

/* Parses the modes part of a camera entry ("YUY2/1280x720@30,JPEG/1920x1080@30|15") into
 * caps; NULL when a mode is not understood. */
GstCaps* lumi_test_camera_parse_modes(const gchar* modes);

/* The modes of the camera with that device index (a new reference), NULL when there is none. */
GstCaps* lumi_test_camera_lookup(gint device_index);
/* The still picture the camera with that device index shows instead of the test pattern (its
 * entry's ":picture=" option, else LUMISCOPE_TEST_CAMERA_PICTURES, "Name=path" entries
 * separated by ";"), or NULL; g_free it. */
gchar* lumi_test_camera_lookup_picture(gint device_index);
/* The film the camera plays instead of the test pattern (its entry's ":film=" option), or
 * NULL; g_free it. */
gchar* lumi_test_camera_lookup_film(gint device_index);
/* The transport stream file a camera in a transport-stream mode sends
 * (LUMISCOPE_TEST_CAMERA_STREAMS, "Name=path" entries separated by ";"), or NULL; g_free it. */
gchar* lumi_test_camera_lookup_stream(gint device_index);
/* Counts a source element that runs (TRUE) or stopped (FALSE) the camera. */
void lumi_test_camera_set_running(gint device_index, gboolean running);

gboolean lumi_register_testcameraprovider(GstPlugin* plugin);
gboolean lumi_register_testcamerasrc(GstPlugin* plugin);

G_END_DECLS
