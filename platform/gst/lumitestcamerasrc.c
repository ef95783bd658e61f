/**
 * SECTION:element-lumitestcamerasrc
 *
 * The picture of one test camera of lumitestcameraprovider, chosen by "device-index": a live
 * test pattern in the camera mode that downstream accepts (the first of the camera's modes
 * that the downstream caps allow, fixated). When it goes to PAUSED it builds
 *
 *   videotestsrc (live) -> capsfilter (raw mode)                                 raw modes
 *   videotestsrc (live) -> capsfilter (I420) -> jpegenc -> capsfilter (mode)      JPEG modes
 *   videotestsrc (live) -> capsfilter (I420) -> x264enc -> capsfilter (mode)      H.264 modes
 *   lumitsfilesrc (the camera's stream file) -> capsfilter (mode)           transport-stream modes
 *
 * and counts the camera as running until it is back in READY (the provider's
 * "camera-in-use" answer).
 *
 * A camera named in LUMISCOPE_TEST_CAMERA_PICTURES ("Name=/path/picture.png;Other=/path/b.jpg")
 * shows that still picture (PNG or JPEG), scaled to the mode, instead of the test pattern.
 * A camera in a transport-stream mode sends the file named for it in
 * LUMISCOPE_TEST_CAMERA_STREAMS ("Name=/path/capture.ts"), live, and ends its stream where the
 * file ends; without such a file it fails to start ("The test camera has no stream.").
 *
 *   LUMISCOPE_TEST_CAMERAS="Test:1234:5678:YUY2/1280x720@30,JPEG/1920x1080@30" \
 *     gst-launch-1.0 lumitestcamerasrc device-index=1000 ! image/jpeg ! jpegdec ! fakesink
 */
#include "lumisrcchain.h"
#include "lumitestcamera.h"

GST_DEBUG_CATEGORY_STATIC(lumi_test_camera_src_debug);
#define GST_CAT_DEFAULT lumi_test_camera_src_debug

#define DEFAULT_DEVICE_INDEX -1

enum { PROP_0, PROP_DEVICE_INDEX };

struct _LumiTestCameraSrc {
    GstBin parent;
    GstPad* srcpad;
    gint device_index; /* object lock */
    GList* chain;      /* elements of the running mode */
    gboolean running;
};

static GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw; image/jpeg; video/x-h264; video/mpegts"));

G_DEFINE_TYPE(LumiTestCameraSrc, lumi_test_camera_src, GST_TYPE_BIN)

static gint get_device_index(LumiTestCameraSrc* self)
{
    GST_OBJECT_LOCK(self);
    const gint index = self->device_index;
    GST_OBJECT_UNLOCK(self);
    return index;
}

/* Before a mode runs, the pad offers the camera's modes. */
static gboolean src_query(GstPad* pad, GstObject* parent, GstQuery* query)
{
    LumiTestCameraSrc* self = LUMI_TEST_CAMERA_SRC(parent);
    GstPad* target = gst_ghost_pad_get_target(GST_GHOST_PAD(pad));
    if (target)
        gst_object_unref(target);
    if (GST_QUERY_TYPE(query) == GST_QUERY_CAPS && !target) {
        GstCaps* filter = NULL;
        GstCaps* modes = lumi_test_camera_lookup(get_device_index(self));
        if (!modes)
            modes = gst_pad_get_pad_template_caps(pad);
        gst_query_parse_caps(query, &filter);
        if (filter) {
            GstCaps* both = gst_caps_intersect_full(filter, modes, GST_CAPS_INTERSECT_FIRST);
            gst_caps_unref(modes);
            modes = both;
        }
        gst_query_set_caps_result(query, modes);
        gst_caps_unref(modes);
        return TRUE;
    }
    return gst_pad_query_default(pad, parent, query);
}

static GstElement* make(LumiTestCameraSrc* self, const gchar* factory)
{
    return lumi_src_chain_make(GST_BIN(self), &self->chain, factory);
}

static GstElement* make_filter(LumiTestCameraSrc* self, GstCaps* caps)
{
    GstElement* filter = make(self, "capsfilter");
    if (filter)
        g_object_set(filter, "caps", caps, NULL);
    return filter;
}

/* A still picture shown live instead of the test pattern: the chain ends on imagefreeze,
 * which repeats the decoded picture at the mode's rate. */
static GstElement* make_picture(LumiTestCameraSrc* self, const gchar* path)
{
    GstElement* file = make(self, "filesrc");
    const gboolean png = g_str_has_suffix(path, ".png") || g_str_has_suffix(path, ".PNG");
    GstElement* decoder = file ? make(self, png ? "pngdec" : "jpegdec") : NULL;
    GstElement* convert = decoder ? make(self, "videoconvert") : NULL;
    GstElement* scale = convert ? make(self, "videoscale") : NULL;
    GstElement* freeze = scale ? make(self, "imagefreeze") : NULL;
    if (file)
        g_object_set(file, "location", path, NULL);
    return freeze;
}

static void teardown(LumiTestCameraSrc* self)
{
    lumi_src_chain_clear(GST_BIN(self), &self->chain, self->srcpad);
    if (self->running) {
        lumi_test_camera_set_running(get_device_index(self), FALSE);
        self->running = FALSE;
    }
}

/* The mode downstream accepts, fixated; NULL when it accepts none. */
static GstCaps* choose_mode(LumiTestCameraSrc* self, GstCaps* modes)
{
    GstCaps* wanted = gst_pad_is_linked(self->srcpad) ? gst_pad_peer_query_caps(self->srcpad, modes)
                                                      : gst_caps_ref(modes);
    if (gst_caps_is_empty(wanted)) {
        gst_caps_unref(wanted);
        return NULL;
    }
    wanted = gst_caps_fixate(wanted);
    return wanted;
}

static gboolean build_chain(LumiTestCameraSrc* self)
{
    const gint index = get_device_index(self);
    GstCaps* modes = lumi_test_camera_lookup(index);
    if (!modes) {
        GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND, ("No test camera has the device index %d.", index), (NULL));
        return FALSE;
    }
    GstCaps* mode = choose_mode(self, modes);
    gst_caps_unref(modes);
    if (!mode) {
        GST_ELEMENT_ERROR(self, CORE, NEGOTIATION, ("Downstream takes none of the camera's modes."), (NULL));
        return FALSE;
    }
    GST_DEBUG_OBJECT(self, "mode %" GST_PTR_FORMAT, mode);

    const GstStructure* s = gst_caps_get_structure(mode, 0);
    const gchar* media = gst_structure_get_name(s);
    const gboolean raw = g_str_equal(media, "video/x-raw");
    gint width = 0, height = 0, num = 30, den = 1;
    gst_structure_get_int(s, "width", &width);
    gst_structure_get_int(s, "height", &height);
    gst_structure_get_fraction(s, "framerate", &num, &den);

    GstElement* last = NULL;
    if (g_str_equal(media, "video/mpegts")) {
        gchar* stream = lumi_test_camera_lookup_stream(index);
        if (!stream) {
            GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND, ("The test camera has no stream."),
                              ("no LUMISCOPE_TEST_CAMERA_STREAMS entry for device index %d", index));
        } else {
            GstElement* file = make(self, "lumitsfilesrc");
            if (file) {
                g_object_set(file, "location", stream, NULL);
                last = make_filter(self, mode);
            }
        }
        g_free(stream);
        gst_caps_unref(mode);
        if (!last || !lumi_src_chain_link(GST_BIN(self), self->chain, last, self->srcpad,
                                          "Failed to build the transport stream.")) {
            teardown(self);
            return FALSE;
        }
        return TRUE;
    }
    gchar* picture = lumi_test_camera_lookup_picture(index);
    GstElement* source = picture ? make_picture(self, picture) : make(self, "videotestsrc");
    g_free(picture);
    if (source) {
        g_object_set(source, "is-live", TRUE, NULL);
        if (raw) {
            last = make_filter(self, mode);
        } else {
            GstCaps* planar = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT,
                                                  width, "height", G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION,
                                                  num, den, NULL);
            GstElement* filter = make_filter(self, planar);
            gst_caps_unref(planar);
            const gboolean h264 = g_str_equal(media, "video/x-h264");
            GstElement* encoder = filter ? make(self, h264 ? "x264enc" : "jpegenc") : NULL;
            if (encoder && h264)
                gst_util_set_object_arg(G_OBJECT(encoder), "tune", "zerolatency");
            if (encoder && h264)
                g_object_set(encoder, "key-int-max", MAX(1, num / MAX(1, den)), NULL);
            last = encoder ? make_filter(self, mode) : NULL;
        }
    }
    gst_caps_unref(mode);
    if (!last) {
        teardown(self);
        return FALSE;
    }
    if (!lumi_src_chain_link(GST_BIN(self), self->chain, last, self->srcpad, "Failed to build the test pattern.")) {
        teardown(self);
        return FALSE;
    }
    return TRUE;
}

static GstStateChangeReturn change_state(GstElement* element, GstStateChange transition)
{
    LumiTestCameraSrc* self = LUMI_TEST_CAMERA_SRC(element);
    switch (transition) {
    case GST_STATE_CHANGE_NULL_TO_READY: {
        GstCaps* modes = lumi_test_camera_lookup(get_device_index(self));
        if (!modes) {
            GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND,
                              ("No test camera has the device index %d.", get_device_index(self)), (NULL));
            return GST_STATE_CHANGE_FAILURE;
        }
        gst_caps_unref(modes);
        break;
    }
    case GST_STATE_CHANGE_READY_TO_PAUSED:
        if (!build_chain(self))
            return GST_STATE_CHANGE_FAILURE;
        break;
    default:
        break;
    }

    GstStateChangeReturn result = GST_ELEMENT_CLASS(lumi_test_camera_src_parent_class)->change_state(element, transition);
    if (result == GST_STATE_CHANGE_FAILURE) {
        if (transition == GST_STATE_CHANGE_READY_TO_PAUSED)
            teardown(self);
        return result;
    }

    switch (transition) {
    case GST_STATE_CHANGE_READY_TO_PAUSED:
        lumi_test_camera_set_running(get_device_index(self), TRUE);
        self->running = TRUE;
        break;
    case GST_STATE_CHANGE_PAUSED_TO_READY:
        teardown(self);
        break;
    default:
        break;
    }
    return result;
}

static void set_property(GObject* object, guint prop_id, const GValue* value, GParamSpec* pspec)
{
    LumiTestCameraSrc* self = LUMI_TEST_CAMERA_SRC(object);
    switch (prop_id) {
    case PROP_DEVICE_INDEX:
        GST_OBJECT_LOCK(self);
        self->device_index = g_value_get_int(value);
        GST_OBJECT_UNLOCK(self);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        break;
    }
}

static void get_property(GObject* object, guint prop_id, GValue* value, GParamSpec* pspec)
{
    LumiTestCameraSrc* self = LUMI_TEST_CAMERA_SRC(object);
    switch (prop_id) {
    case PROP_DEVICE_INDEX:
        g_value_set_int(value, get_device_index(self));
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        break;
    }
}

static void lumi_test_camera_src_class_init(LumiTestCameraSrcClass* klass)
{
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);

    object_class->set_property = set_property;
    object_class->get_property = get_property;
    g_object_class_install_property(
        object_class, PROP_DEVICE_INDEX,
        g_param_spec_int("device-index", "Device index", "Device index of the test camera (1000 and up)", -1,
                         G_MAXINT, DEFAULT_DEVICE_INDEX,
                         G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY));

    element_class->change_state = change_state;
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(element_class, "Lumiscope test camera", "Source/Video",
                                          "Plays a test camera's test pattern in the mode downstream accepts",
                                          "Lumiscope");
}

static void lumi_test_camera_src_init(LumiTestCameraSrc* self)
{
    self->device_index = DEFAULT_DEVICE_INDEX;
    GstPadTemplate* templ = gst_static_pad_template_get(&src_template);
    self->srcpad = gst_ghost_pad_new_no_target_from_template("src", templ);
    gst_object_unref(templ);
    gst_pad_set_query_function(self->srcpad, src_query);
    gst_element_add_pad(GST_ELEMENT(self), self->srcpad);
    GST_OBJECT_FLAG_SET(self, GST_ELEMENT_FLAG_SOURCE);
}

gboolean lumi_register_testcamerasrc(GstPlugin* plugin)
{
    GST_DEBUG_CATEGORY_INIT(lumi_test_camera_src_debug, "lumitestcamerasrc", 0, "Lumiscope test camera source");
    return gst_element_register(plugin, "lumitestcamerasrc", GST_RANK_NONE, LUMI_TYPE_TEST_CAMERA_SRC);
}
