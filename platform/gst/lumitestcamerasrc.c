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
 * A camera whose entry ends in ":picture=PATH", or that is named in
 * LUMISCOPE_TEST_CAMERA_PICTURES ("Name=/path/picture.png;Other=/path/b.jpg"), shows that still
 * picture (PNG or JPEG), scaled to the mode, instead of the test pattern. A camera whose entry
 * ends in ":film=PATH" plays that film instead: a private pipeline decodes it in real time and
 * starts it again where it ends, and hands each picture, scaled and retimed to the mode, to the
 * camera's live source:
 *
 *   filesrc -> decodebin -> videoconvert -> videoscale -> videorate -> capsfilter -> appsink
 *      (private pipeline; at its end a flushing seek to the start)              |
 *   appsrc (live, timestamped on arrival) <-------------------------------------+
 * A camera in a transport-stream mode sends the file named for it in
 * LUMISCOPE_TEST_CAMERA_STREAMS ("Name=/path/capture.ts"), live, and ends its stream where the
 * file ends; without such a file it fails to start ("The test camera has no stream.").
 *
 *   LUMISCOPE_TEST_CAMERAS="Test:1234:5678:YUY2/1280x720@30,JPEG/1920x1080@30" \
 *     gst-launch-1.0 lumitestcamerasrc device-index=1000 ! image/jpeg ! jpegdec ! fakesink
 */
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include "lumiproperty.h"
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
    GstElement* film;  /* the private pipeline that plays the camera's film, or NULL */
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

/* --- The film ------------------------------------------------------------------------ */

static void film_pad_added(GstElement* decoder, GstPad* pad, gpointer convert)
{
    (void)decoder;
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, NULL);
    const gboolean video = caps && gst_caps_get_size(caps) > 0
                           && g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "video/");
    if (caps)
        gst_caps_unref(caps);
    GstPad* sink = gst_element_get_static_pad(GST_ELEMENT(convert), "sink");
    if (video && !gst_pad_is_linked(sink) && gst_pad_link(pad, sink) != GST_PAD_LINK_OK)
        GST_WARNING("the film's video could not be linked");
    gst_object_unref(sink);
}

static void film_restart(GstElement* pipeline, gpointer data)
{
    (void)data;
    if (!gst_element_seek_simple(pipeline, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT, 0))
        GST_WARNING("the film could not be started again");
}

static void film_eos(GstAppSink* sink, gpointer appsrc)
{
    (void)appsrc;
    /* Not on the streaming thread that just ended: the seek waits for it. */
    GstObject* pipeline = gst_object_get_parent(GST_OBJECT(sink));
    if (pipeline) {
        gst_element_call_async(GST_ELEMENT(pipeline), film_restart, NULL, NULL);
        gst_object_unref(pipeline);
    }
}

static GstFlowReturn film_sample(GstAppSink* sink, gpointer appsrc)
{
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (buffer) {
        /* The camera's clock stamps it as it arrives, as a camera's driver would. */
        buffer = gst_buffer_make_writable(gst_buffer_ref(buffer));
        GST_BUFFER_PTS(buffer) = GST_CLOCK_TIME_NONE;
        GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
        GST_BUFFER_OFFSET(buffer) = GST_BUFFER_OFFSET_NONE;
        gst_app_src_push_buffer(GST_APP_SRC(appsrc), buffer);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

static GstBusSyncReply film_bus(GstBus* bus, GstMessage* message, gpointer data)
{
    (void)bus;
    (void)data;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = NULL;
        gst_message_parse_error(message, &error, NULL);
        GST_WARNING("the film stopped: %s", error ? error->message : "unknown error");
        g_clear_error(&error);
    }
    return GST_BUS_DROP; /* nobody reads the private pipeline's bus */
}

/* The live source of a film in `caps` (raw), fed by a private pipeline that is running when
 * this returns; NULL when the film cannot be played. */
static GstElement* make_film(LumiTestCameraSrc* self, const gchar* path, GstCaps* caps)
{
    GstElement* pipeline = gst_pipeline_new("lumitestcamera-film");
    GstElement* file = gst_element_factory_make("filesrc", NULL);
    GstElement* decoder = gst_element_factory_make("decodebin", NULL);
    GstElement* convert = gst_element_factory_make("videoconvert", NULL);
    GstElement* scale = gst_element_factory_make("videoscale", NULL);
    GstElement* rate = gst_element_factory_make("videorate", NULL);
    GstElement* filter = gst_element_factory_make("capsfilter", NULL);
    GstElement* sink = gst_element_factory_make("appsink", NULL);
    GstElement* elements[] = {file, decoder, convert, scale, rate, filter, sink};
    for (guint i = 0; i < G_N_ELEMENTS(elements); i++) {
        if (!elements[i]) {
            GST_ELEMENT_ERROR(self, CORE, MISSING_PLUGIN, ("The film cannot be played: an element is missing."), (NULL));
            for (guint j = 0; j < G_N_ELEMENTS(elements); j++)
                if (elements[j])
                    gst_object_unref(gst_object_ref_sink(elements[j]));
            gst_object_unref(pipeline);
            return NULL;
        }
        gst_bin_add(GST_BIN(pipeline), elements[i]);
    }
    GstElement* appsrc = make(self, "appsrc");
    if (!appsrc || !gst_element_link(file, decoder) || !gst_element_link_many(convert, scale, rate, filter, sink, NULL)) {
        gst_object_unref(pipeline);
        return NULL;
    }
    g_object_set(file, "location", path, NULL);
    g_object_set(filter, "caps", caps, NULL);
    g_object_set(sink, "sync", TRUE, "max-buffers", 2, "drop", TRUE, NULL);
    g_object_set(appsrc, "caps", caps, "format", GST_FORMAT_TIME, "do-timestamp", TRUE, "max-buffers", (guint64)2,
                 NULL);
    gst_util_set_object_arg(G_OBJECT(appsrc), "leaky-type", "upstream");
    g_signal_connect(decoder, "pad-added", G_CALLBACK(film_pad_added), convert);
    GstAppSinkCallbacks callbacks = {.eos = film_eos, .new_sample = film_sample};
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, gst_object_ref(appsrc), gst_object_unref);
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, film_bus, NULL, NULL);
    gst_object_unref(bus);
    self->film = pipeline;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        GST_ELEMENT_ERROR(self, RESOURCE, OPEN_READ, ("The test camera's film cannot be played."), ("%s", path));
        return NULL;
    }
    return appsrc;
}

static void stop_film(LumiTestCameraSrc* self)
{
    if (self->film) {
        gst_element_set_state(self->film, GST_STATE_NULL);
        gst_object_unref(self->film);
        self->film = NULL;
    }
}

static void teardown(LumiTestCameraSrc* self)
{
    stop_film(self);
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
    GstCaps* planar = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, width,
                                          "height", G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION, num, den, NULL);
    gchar* film = lumi_test_camera_lookup_film(index);
    gchar* picture = film ? NULL : lumi_test_camera_lookup_picture(index);
    GstElement* source = film      ? make_film(self, film, raw ? mode : planar)
                         : picture ? make_picture(self, picture)
                                   : make(self, "videotestsrc");
    g_free(film);
    g_free(picture);
    if (source) {
        g_object_set(source, "is-live", TRUE, NULL);
        if (raw) {
            last = make_filter(self, mode);
        } else {
            GstElement* filter = make_filter(self, planar);
            const gboolean h264 = g_str_equal(media, "video/x-h264");
            GstElement* encoder = filter ? make(self, h264 ? "x264enc" : "jpegenc") : NULL;
            if (encoder && h264)
                gst_util_set_object_arg(G_OBJECT(encoder), "tune", "zerolatency");
            if (encoder && h264)
                g_object_set(encoder, "key-int-max", MAX(1, num / MAX(1, den)), NULL);
            last = encoder ? make_filter(self, mode) : NULL;
        }
    }
    gst_caps_unref(planar);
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

static const LumiPropertyField fields[] = {
    LUMI_PROPERTY_FIELD(PROP_DEVICE_INDEX, LumiTestCameraSrc, device_index),
};
static const LumiPropertyTable property_table = LUMI_PROPERTY_TABLE(fields);

static void lumi_test_camera_src_class_init(LumiTestCameraSrcClass* klass)
{
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);

    lumi_property_class_use_table(object_class, &property_table);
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
