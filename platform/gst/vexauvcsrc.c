/**
 * SECTION:element-vexauvcsrc
 *
 * The maker's UVC camera element: the camera at USB "location-id" (with "vid" and "pid"),
 * delivering what the camera sends as it is: raw video, MJPEG or H.264. On the maker's
 * platform the element drives the camera through libuvc and hands its device handle out as
 * "uvc-device-handle"; here the kernel's uvcvideo driver owns the camera, the element reads
 * it through V4L2 and the handle stays NULL, so the device controllers open the camera by
 * its path. Test cameras of lumitestcameraprovider are found by their location ids.
 *
 *   camera (v4l2src | lumitestcamerasrc) -> src
 *
 *   gst-launch-1.0 vexauvcsrc vid=0x3d71 pid=0x206 location-id=0x01200000 ! image/jpeg ! \
 *     jpegdec ! fakesink
 */
#include "lumicamerasrc.h"
#include "lumiproperty.h"

/* Wraps one capture element in a bin and hands its output on through a ghost pad. The properties
   only store values: on the way from NULL to READY, change_state has open_camera look the camera
   up by them, build the capture element and point the ghost pad at it. The parent class then
   raises that child with the bin, and teardown removes it after the return to NULL or a failed
   start. The object lock guards the property fields, while the capture pointer changes only along
   the state path. */
GST_DEBUG_CATEGORY_STATIC(vexa_uvc_src_debug);
#define GST_CAT_DEFAULT vexa_uvc_src_debug

enum { PROP_0, PROP_VID, PROP_PID, PROP_LOCATION_ID, PROP_DO_TIMESTAMP, PROP_UVC_DEVICE_HANDLE };

struct _VexaUvcSrc {
    GstBin parent;
    /* Borrowed: the element owns the pad from init on. */
    GstPad* srcpad;
    gint vid; /* object lock, as the three below */
    gint pid;
    guint location_id;
    gboolean do_timestamp;
    /* Borrowed from the bin that holds it; NULL while no camera is open. */
    GstElement* capture;
};

static GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw; image/jpeg; video/x-h264"));

G_DEFINE_TYPE(VexaUvcSrc, vexa_uvc_src, GST_TYPE_BIN)

static void teardown(VexaUvcSrc* self)
{
    /* Cut the pad loose first, so that it does not keep pointing at a child that is being removed.
       With no capture this just clears an empty target. */
    gst_ghost_pad_set_target(GST_GHOST_PAD(self->srcpad), NULL);
    if (self->capture) {
        /* An element must be in NULL before its last reference goes, and gst_bin_remove drops the
           bin's. */
        gst_element_set_state(self->capture, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(self), self->capture);
        self->capture = NULL;
    }
}

static gboolean open_camera(VexaUvcSrc* self)
{
    /* Copy the values and let go of the lock: it is not recursive, and GST_ELEMENT_ERROR and
       gst_bin_add below take it themselves. A property set after this counts at the next opening. */
    GST_OBJECT_LOCK(self);
    const gint vid = self->vid;
    const gint pid = self->pid;
    const guint location = self->location_id;
    const gboolean do_timestamp = self->do_timestamp;
    GST_OBJECT_UNLOCK(self);

    const gint index = lumi_camera_index_at_location(location, vid, pid);
    if (index < 0) {
        /* With ids 0x3d71 and 0x206 at 0x01200000 this reads "No camera 3d71:0206 at location
           0x01200000." */
        GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND,
                          ("No camera %04x:%04x at location 0x%08x.", (guint)vid, (guint)pid, location), (NULL));
        return FALSE;
    }
    self->capture = lumi_camera_make_capture(GST_ELEMENT(self), index);
    if (!self->capture)
        return FALSE;
    /* Ask first, because g_object_set warns about a property that the capture element's class
       lacks. */
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(self->capture), "do-timestamp"))
        g_object_set(self->capture, "do-timestamp", do_timestamp, NULL);
    gst_bin_add(GST_BIN(self), self->capture);
    GstPad* pad = gst_element_get_static_pad(self->capture, "src");
    gst_ghost_pad_set_target(GST_GHOST_PAD(self->srcpad), pad);
    gst_object_unref(pad);
    return TRUE;
}

static GstStateChangeReturn change_state(GstElement* element, GstStateChange transition)
{
    VexaUvcSrc* self = VEXA_UVC_SRC(element);
    /* Open before chaining up, since the parent raises the children the bin holds at that moment.
       A failed open has added no child, so returning here leaves nothing to undo. */
    if (transition == GST_STATE_CHANGE_NULL_TO_READY && !open_camera(self))
        return GST_STATE_CHANGE_FAILURE;
    GstStateChangeReturn result = GST_ELEMENT_CLASS(vexa_uvc_src_parent_class)->change_state(element, transition);
    /* After a failed start the element stays in NULL and no READY to NULL change follows, so the
       child must go now; otherwise the next open would overwrite the pointer and leave the old
       child in the bin. On the way down this runs after the parent has stopped the child. */
    if ((result == GST_STATE_CHANGE_FAILURE && transition == GST_STATE_CHANGE_NULL_TO_READY)
        || transition == GST_STATE_CHANGE_READY_TO_NULL)
        teardown(self);
    return result;
}

/* The device handle has no entry because no field backs it; get_property answers it itself. */
static const LumiPropertyField fields[] = {
    LUMI_PROPERTY_FIELD(PROP_VID, VexaUvcSrc, vid),
    LUMI_PROPERTY_FIELD(PROP_PID, VexaUvcSrc, pid),
    LUMI_PROPERTY_FIELD(PROP_LOCATION_ID, VexaUvcSrc, location_id),
    LUMI_PROPERTY_FIELD(PROP_DO_TIMESTAMP, VexaUvcSrc, do_timestamp),
};
static const LumiPropertyTable property_table = LUMI_PROPERTY_TABLE(fields);

/* As the table's reader, with the device handle, which is always NULL here. */
static void get_property(GObject* object, guint prop_id, GValue* value, GParamSpec* pspec)
{
    /* Held around the table's reader as well, so a value is not read while open_camera copies the
       fields or another reader runs. */
    GST_OBJECT_LOCK(object);
    if (prop_id == PROP_UVC_DEVICE_HANDLE)
        g_value_set_pointer(value, NULL);
    else
        lumi_property_get_field(object, fields, G_N_ELEMENTS(fields), prop_id, value, pspec);
    GST_OBJECT_UNLOCK(object);
}

static void vexa_uvc_src_class_init(VexaUvcSrcClass* klass)
{
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);

    lumi_property_class_use_table(object_class, &property_table);
    /* Set after the table call so that this reader is the one that stays, and before the installs,
       which need a getter in place for readable properties. */
    object_class->get_property = get_property;
    const GParamFlags flags = G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY;
    g_object_class_install_property(object_class, PROP_VID,
                                    g_param_spec_int("vid", "Vendor id", "USB vendor id of the camera", 0, 0xFFFF, 0,
                                                     flags));
    g_object_class_install_property(object_class, PROP_PID,
                                    g_param_spec_int("pid", "Product id", "USB product id of the camera", 0, 0xFFFF,
                                                     0, flags));
    g_object_class_install_property(object_class, PROP_LOCATION_ID,
                                    g_param_spec_uint("location-id", "Location id",
                                                      "USB location id of the camera (bus, then one port per nibble)",
                                                      0, G_MAXUINT, 0, flags));
    g_object_class_install_property(object_class, PROP_DO_TIMESTAMP,
                                    g_param_spec_boolean("do-timestamp", "Do timestamp",
                                                         "Stamp buffers with the running time", FALSE, flags));
    g_object_class_install_property(object_class, PROP_UVC_DEVICE_HANDLE,
                                    g_param_spec_pointer("uvc-device-handle", "UVC device handle",
                                                         "The libuvc device handle of the camera (NULL: the kernel "
                                                         "driver owns it)",
                                                         G_PARAM_READABLE | G_PARAM_STATIC_STRINGS));

    element_class->change_state = change_state;
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(element_class, "Vexa UVC camera", "Source/Video",
                                          "What a UVC camera chosen by USB ids and location sends", "Lumiscope");
}

static void vexa_uvc_src_init(VexaUvcSrc* self)
{
    GstPadTemplate* templ = gst_static_pad_template_get(&src_template);
    /* No target yet: the camera is known only at NULL to READY, but the pad must exist earlier so
       that the element can be linked. */
    self->srcpad = gst_ghost_pad_new_no_target_from_template("src", templ);
    gst_object_unref(templ);
    gst_element_add_pad(GST_ELEMENT(self), self->srcpad);
    /* A bin takes this flag from its children, and this one has none until a camera is opened. */
    GST_OBJECT_FLAG_SET(self, GST_ELEMENT_FLAG_SOURCE);
}

gboolean lumi_register_vexauvcsrc(GstPlugin* plugin)
{
    GST_DEBUG_CATEGORY_INIT(vexa_uvc_src_debug, "vexauvcsrc", 0, "UVC camera source");
    /* Rank NONE keeps autoplugging from choosing the element; it has to be asked for by name. */
    return gst_element_register(plugin, "vexauvcsrc", GST_RANK_NONE, VEXA_TYPE_UVC_SRC);
}
