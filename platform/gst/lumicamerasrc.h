/* The platform camera sources: "lumicamerasrc" stands for the macOS camera element (a camera
 * chosen by device index, with the maker's "capture-format" and "lock-device-mode"), and
 * "vexauvcsrc" for the maker's UVC camera element (a camera chosen by USB ids and location).
 * Both open a V4L2 node (/dev/videoN) or, for device indexes from
 * LUMI_TEST_CAMERA_INDEX_BASE up, a test camera of lumitestcameraprovider. */
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define LUMI_TYPE_CAMERA_SRC (lumi_camera_src_get_type())
G_DECLARE_FINAL_TYPE(LumiCameraSrc, lumi_camera_src, LUMI, CAMERA_SRC, GstBin)

#define VEXA_TYPE_UVC_SRC (vexa_uvc_src_get_type())
G_DECLARE_FINAL_TYPE(VexaUvcSrc, vexa_uvc_src, VEXA, UVC_SRC, GstBin)

/* The element that captures the camera with that device index: a test camera source or a
 * v4l2src on /dev/videoN; NULL (with an error posted on owner) when it cannot be made. */
GstElement* lumi_camera_make_capture(GstElement* owner, gint device_index);

/* The device index of the camera at a USB location id (the macOS shape: bus in the top byte,
 * one port number per nibble); vendor and product id must match when not 0. -1 for none. */
gint lumi_camera_index_at_location(guint location_id, gint vendor_id, gint product_id);

gboolean lumi_register_lumicamerasrc(GstPlugin* plugin);
gboolean lumi_register_vexauvcsrc(GstPlugin* plugin);

G_END_DECLS
