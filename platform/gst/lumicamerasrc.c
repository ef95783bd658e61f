/**
 * SECTION:element-lumicamerasrc
 *
 * The platform camera: the camera with "device-index" (/dev/videoN, or a test camera for
 * indexes from 1000 up), delivering raw video. "capture-format" says what the camera is
 * asked for (0 its default, 1 MJPEG, 2 BGRA, 3 YUY2, 4 UYVY, 5 NV12, 6 MPEG transport
 * stream); MJPEG is decoded here, every raw format is converted to what downstream takes, and
 * a transport stream (the capture cards that send one) leaves as the device sends it. "lock-device-mode" asks for
 * exclusive use of the camera's mode; V4L2 gives every opener the mode the first one set, so
 * the flag is kept and reported but changes nothing.
 *
 *   camera (v4l2src | lumitestcamerasrc) ------------------------------> videoconvert -> src
 *   camera -> capsfilter (image/jpeg) -> jpegdec (capture-format 1) ---^
 *   camera -> capsfilter (video/mpegts) -> src                         (capture-format 6)
 *
 *   gst-launch-1.0 lumicamerasrc device-index=0 capture-format=1 ! \
 *     video/x-raw,format=YUY2,width=1280,height=720 ! fakesink
 */
#include "lumicamerasrc.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lumisrcchain.h"
#include "lumiproperty.h"
#include "lumitestcamera.h"

/* A source bin that exists empty until it starts: going from NULL to READY builds the capture
   chain, and returning to NULL takes it down, so the device index and format are read once per
   start. build_chain gets the capture element from lumi_camera_make_capture, adds the filter and
   decoder the format needs, and ties the last element to a ghost pad present from init on. The
   search by USB location stands apart from the element: it reads sysfs and gives an index that
   lumi_camera_make_capture accepts. */
GST_DEBUG_CATEGORY_STATIC(lumi_camera_src_debug);
#define GST_CAT_DEFAULT lumi_camera_src_debug

#define DEFAULT_DEVICE_INDEX 0
/* Only these two values change the shape of the chain; with the others the capture element goes
   straight to videoconvert. */
#define CAPTURE_FORMAT_MJPEG 1
#define CAPTURE_FORMAT_MPEGTS 6

enum { PROP_0, PROP_DEVICE_INDEX, PROP_CAPTURE_FORMAT, PROP_LOCK_DEVICE_MODE };

struct _LumiCameraSrc {
    GstBin parent;
    /* Ghost pad made in init and kept for the element's whole life; it has no target until
       build_chain links one. */
    GstPad* srcpad;
    gint device_index;       /* object lock */
    gint capture_format;     /* object lock */
    gboolean lock_device_mode;
    GList* chain;
};

static GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw; video/mpegts"));

G_DEFINE_TYPE(LumiCameraSrc, lumi_camera_src, GST_TYPE_BIN)

/* --- shared with vexauvcsrc ------------------------------------------------------------- */

GstElement* lumi_camera_make_capture(GstElement* owner, gint device_index)
{
    /* Stays NULL for a negative index, which takes neither branch and ends in the error below. */
    GstElement* capture = NULL;
    /* The index reaches a test camera whole, base included: 1002 is set as 1002, while 2 becomes
       /dev/video2. */
    if (device_index >= LUMI_TEST_CAMERA_INDEX_BASE) {
        capture = gst_element_factory_make("lumitestcamerasrc", NULL);
        if (capture)
            g_object_set(capture, "device-index", device_index, NULL);
    } else if (device_index >= 0) {
        capture = gst_element_factory_make("v4l2src", NULL);
        if (capture) {
            gchar* node = g_strdup_printf("/dev/video%d", device_index);
            g_object_set(capture, "device", node, NULL);
            g_free(node);
        }
    }
    if (!capture)
        GST_ELEMENT_ERROR(owner, RESOURCE, NOT_FOUND, ("No camera has the device index %d.", device_index), (NULL));
    /* The new element's reference is still floating, so the caller has to take it over, for
       instance by adding the element to a bin. */
    return capture;
}

/* Gives the attribute's text for the caller to free, or NULL when it cannot be read. Sysfs ends
   its values with a newline; without the strip a comparison with "0" would fail. */
static gchar* read_attribute(const gchar* folder, const gchar* name)
{
    gchar* path = g_build_filename(folder, name, NULL);
    gchar* text = NULL;
    if (g_file_get_contents(path, &text, NULL, NULL))
        g_strstrip(text);
    g_free(path);
    return text;
}

/* An attribute that cannot be read gives -1, which equals no real USB id. The text is hexadecimal
   without a prefix: "1a2b" gives 6699. */
static gint read_hex(const gchar* folder, const gchar* name)
{
    gchar* text = read_attribute(folder, name);
    const gint value = text ? (gint)strtol(text, NULL, 16) : -1;
    g_free(text);
    return value;
}

/* The location id of the USB device in a sysfs folder (see lumi_camera_index_at_location). */
static gboolean usb_location(const gchar* folder, guint* location)
{
    gchar* bus = read_attribute(folder, "busnum");
    gchar* ports = read_attribute(folder, "devpath");
    const gboolean ok = bus && ports;
    if (ok) {
        /* Bus 1 with port path "2.3" gives 0x01000000, then 2 << 20 and 3 << 16, together
           0x01230000. */
        guint value = ((guint)atoi(bus) & 0xFFu) << 24;
        gint shift = 20;
        gchar** parts = g_strsplit(ports, ".", -1);
        /* Six nibbles fit below the bus byte (shifts 20 down to 0); deeper ports are left out, as
           a negative shift is undefined. */
        for (gchar** p = parts; *p && shift >= 0; p++) {
            if (**p == '\0')
                continue;
            /* A port above 15 counts as 15, which keeps it from spilling into the nibble of the
               port before it. */
            value |= MIN((guint)atoi(*p), 15u) << shift;
            shift -= 4;
        }
        g_strfreev(parts);
        *location = value;
    }
    g_free(bus);
    g_free(ports);
    return ok;
}

/* For a test camera the index follows from the location alone, without a look at the ids:
   0xFA000003 gives 1002. Otherwise each video4linux entry is traced to its USB device and
   compared; a missing sysfs folder gives -1, like no match. */
gint lumi_camera_index_at_location(guint location_id, gint vendor_id, gint product_id)
{
    /* Test cameras: location 0xFA000000 + slot + 1, device index 1000 + slot. */
    if ((location_id & 0xFF000000u) == 0xFA000000u && (location_id & 0xFFFFFFu) > 0)
        return LUMI_TEST_CAMERA_INDEX_BASE + (gint)(location_id & 0xFFFFFFu) - 1;

    gint found = -1;
    GDir* dir = g_dir_open("/sys/class/video4linux", 0, NULL);
    if (!dir)
        return -1;
    for (const gchar* entry; (entry = g_dir_read_name(dir));) {
        gint index = -1;
        if (sscanf(entry, "video%d", &index) != 1 || index < 0)
            continue;
        gchar* node = g_build_filename("/sys/class/video4linux", entry, NULL);
        /* A node without this attribute is taken for a capture node. */
        gchar* node_index = read_attribute(node, "index");
        /* Index 0 is the capture node of an interface; the others carry metadata. */
        const gboolean capture = !node_index || g_str_equal(node_index, "0");
        g_free(node_index);
        gchar* link = g_build_filename(node, "device", NULL);
        /* The "device" link leads to the USB interface's folder (such as 1-2:1.0); its parent, the
           USB device's folder (1-2), holds busnum, devpath and the ids. */
        gchar* interface = realpath(link, NULL);
        g_free(link);
        g_free(node);
        if (capture && interface) {
            gchar* usb = g_path_get_dirname(interface);
            guint location = 0;
            /* The ids are read only once the location matches. The lowest index wins, so the
               result does not depend on the order in which the folder is read, which is not
               defined. */
            if (usb_location(usb, &location) && location == location_id
                && (vendor_id == 0 || read_hex(usb, "idVendor") == vendor_id)
                && (product_id == 0 || read_hex(usb, "idProduct") == product_id)
                && (found < 0 || index < found))
                found = index;
            g_free(usb);
        }
        /* realpath allocates with malloc, hence free and not g_free. */
        free(interface);
    }
    g_dir_close(dir);
    return found;
}

/* --- the element ------------------------------------------------------------------------ */

static GstElement* make(LumiCameraSrc* self, const gchar* factory)
{
    return lumi_src_chain_make(GST_BIN(self), &self->chain, factory);
}

/* Also called on a chain that is only partly built, when build_chain gives up midway. */
static void teardown(LumiCameraSrc* self)
{
    lumi_src_chain_clear(GST_BIN(self), &self->chain, self->srcpad);
}

static gboolean build_chain(LumiCameraSrc* self)
{
    /* Both values are copied under the lock the property setter holds, and it is released before
       any element is made: adding a child to the bin takes the same lock, which is not recursive. */
    GST_OBJECT_LOCK(self);
    const gint index = self->device_index;
    const gint format = self->capture_format;
    GST_OBJECT_UNLOCK(self);

    GstElement* last =
        lumi_src_chain_add(GST_BIN(self), &self->chain, lumi_camera_make_capture(GST_ELEMENT(self), index));
    /* When last is NULL, both format branches and the converter are skipped and the failure exit
       further down cleans up. */
    if (last && format == CAPTURE_FORMAT_MPEGTS) {
        /* The transport stream is read whole, by memory mapping on a V4L2 device. */
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(last), "io-mode"))
            gst_util_set_object_arg(G_OBJECT(last), "io-mode", "mmap");
        /* This branch links the filter to the pad itself and returns: videoconvert takes raw video
           only and could not follow a transport stream. */
        GstElement* filter = make(self, "capsfilter");
        if (filter) {
            GstCaps* ts = gst_caps_new_simple("video/mpegts", "systemstream", G_TYPE_BOOLEAN, TRUE, NULL);
            g_object_set(filter, "caps", ts, NULL);
            gst_caps_unref(ts);
        }
        if (!filter || !lumi_src_chain_link(GST_BIN(self), self->chain, filter, self->srcpad,
                                            "Failed to build the camera chain.")) {
            teardown(self);
            return FALSE;
        }
        return TRUE;
    }
    if (last && format == CAPTURE_FORMAT_MJPEG) {
        GstElement* filter = make(self, "capsfilter");
        if (filter) {
            /* Only the media type is fixed; size and frame rate stay open for negotiation. */
            GstCaps* jpeg = gst_caps_new_empty_simple("image/jpeg");
            g_object_set(filter, "caps", jpeg, NULL);
            gst_caps_unref(jpeg);
        }
        /* A missing filter makes last NULL, so no decoder is made and the shared failure exit is
           taken. */
        last = filter ? make(self, "jpegdec") : NULL;
    }
    /* videoconvert changes the pixel format only, so a size or frame rate asked for downstream has
       to be one the camera delivers. */
    last = last ? make(self, "videoconvert") : NULL;
    if (!last) {
        teardown(self);
        return FALSE;
    }
    if (!lumi_src_chain_link(GST_BIN(self), self->chain, last, self->srcpad, "Failed to build the camera chain.")) {
        teardown(self);
        return FALSE;
    }
    return TRUE;
}

static GstStateChangeReturn change_state(GstElement* element, GstStateChange transition)
{
    LumiCameraSrc* self = LUMI_CAMERA_SRC(element);
    /* Built before the parent class runs, so that GstBin takes the new children to READY in this
       same transition. */
    if (transition == GST_STATE_CHANGE_NULL_TO_READY && !build_chain(self))
        return GST_STATE_CHANGE_FAILURE;
    GstStateChangeReturn result = GST_ELEMENT_CLASS(lumi_camera_src_parent_class)->change_state(element, transition);
    /* Runs after the parent class, which has by then brought the children down to NULL. A failed
       start leaves the element in NULL, so no READY to NULL change would follow to remove the
       chain, and the next start would build a second one beside it. Later failures keep the chain
       until the element returns to NULL. */
    if ((result == GST_STATE_CHANGE_FAILURE && transition == GST_STATE_CHANGE_NULL_TO_READY)
        || transition == GST_STATE_CHANGE_READY_TO_NULL)
        teardown(self);
    return result;
}

/* A property installed in class_init needs its row here; without one, setting or reading it only
   logs a warning. */
static const LumiPropertyField fields[] = {
    LUMI_PROPERTY_FIELD(PROP_DEVICE_INDEX, LumiCameraSrc, device_index),
    LUMI_PROPERTY_FIELD(PROP_CAPTURE_FORMAT, LumiCameraSrc, capture_format),
    LUMI_PROPERTY_FIELD(PROP_LOCK_DEVICE_MODE, LumiCameraSrc, lock_device_mode),
};
static const LumiPropertyTable property_table = LUMI_PROPERTY_TABLE(fields);

static void lumi_camera_src_class_init(LumiCameraSrcClass* klass)
{
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);

    /* Has to come before the properties are installed: GObject refuses a writable property while
       the class has no set_property. */
    lumi_property_class_use_table(object_class, &property_table);
    const GParamFlags flags = G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY;
    /* The value -1 is accepted here, but starting then fails with the error of
       lumi_camera_make_capture. */
    g_object_class_install_property(object_class, PROP_DEVICE_INDEX,
                                    g_param_spec_int("device-index", "Device index",
                                                     "N of /dev/videoN, or a test camera's index (1000 and up)", -1,
                                                     G_MAXINT, DEFAULT_DEVICE_INDEX, flags));
    g_object_class_install_property(
        object_class, PROP_CAPTURE_FORMAT,
        g_param_spec_int("capture-format", "Capture format",
                         "What the camera is asked for: 0 default, 1 MJPEG, 2 BGRA, 3 YUY2, 4 UYVY, 5 NV12, 6 MPEG-TS", 0, 6, 0,
                         flags));
    g_object_class_install_property(object_class, PROP_LOCK_DEVICE_MODE,
                                    g_param_spec_boolean("lock-device-mode", "Lock device mode",
                                                         "Exclusive use of the camera's mode (kept, no effect here)",
                                                         FALSE, flags));

    element_class->change_state = change_state;
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(element_class, "Lumiscope camera", "Source/Video",
                                          "Raw video (or the transport stream) of a camera chosen by device index", "Lumiscope");
}

static void lumi_camera_src_init(LumiCameraSrc* self)
{
    /* GObject zeroes the instance, which already matches the other two defaults (0 and FALSE). */
    self->device_index = DEFAULT_DEVICE_INDEX;
    GstPadTemplate* templ = gst_static_pad_template_get(&src_template);
    /* Without a target the pad can still be linked downstream while the element is in NULL and has
       no children. */
    self->srcpad = gst_ghost_pad_new_no_target_from_template("src", templ);
    gst_object_unref(templ);
    gst_element_add_pad(GST_ELEMENT(self), self->srcpad);
    /* A parent bin finds its sources by this flag, for instance to send them EOS; there is no
       source child yet that would show it. */
    GST_OBJECT_FLAG_SET(self, GST_ELEMENT_FLAG_SOURCE);
}

gboolean lumi_register_lumicamerasrc(GstPlugin* plugin)
{
    GST_DEBUG_CATEGORY_INIT(lumi_camera_src_debug, "lumicamerasrc", 0, "Lumiscope camera source");
    /* With rank NONE autoplugging passes the element over; it has to be asked for by name. */
    return gst_element_register(plugin, "lumicamerasrc", GST_RANK_NONE, LUMI_TYPE_CAMERA_SRC);
}
