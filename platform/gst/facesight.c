/**
 * SECTION:element-facesight
 *
 * The face landmark element of a camera's branch. It sits in front of the GPU upload, sees
 * every raw frame and, while "enable-face-landmark-detection" is on, reports the faces it
 * finds through the "face-landmark-info" signal (face count and a pointer to that many
 * 576-byte face records, valid for the call).
 *
 * This build carries no detector yet: the element keeps every property the engine and the
 * camera source set, passes each buffer through untouched and never emits the signal.
 *
 *   gst-launch-1.0 videotestsrc num-buffers=60 ! facesight enable-face-landmark-detection=true ! fakesink
 */
#include "facesight.h"

#include <gst/video/video.h>

GST_DEBUG_CATEGORY_STATIC(gst_face_sight_debug);
#define GST_CAT_DEFAULT gst_face_sight_debug

#define DEFAULT_ENABLE_DETECTION FALSE
#define DEFAULT_FLIP_MODE 0
#define DEFAULT_PERFORMANCE 25
#define DEFAULT_INTERVAL 0

enum {
    PROP_0,
    PROP_ENABLE_FACE_LANDMARK_DETECTION,
    PROP_FLIP_MODE,
    PROP_RES_FOLDER,
    PROP_FACE_DETECT_PERFORMANCE,
    PROP_FACE_DETECT_INTERVAL,
};

enum {
    SIGNAL_FACE_LANDMARK_INFO,
    LAST_SIGNAL,
};

static guint gst_face_sight_signals[LAST_SIGNAL];

static GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw"));
static GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw"));

struct _GstFaceSight {
    GstBaseTransform parent;

    GMutex lock; /* guards the settings below; the streaming thread reads them */
    gboolean enable_detection;
    gint flip_mode;
    gchar* res_folder;
    gint performance;
    gint interval;
};

G_DEFINE_TYPE(GstFaceSight, gst_face_sight, GST_TYPE_BASE_TRANSFORM);

static void gst_face_sight_set_property(GObject* object, guint prop_id, const GValue* value, GParamSpec* pspec);
static void gst_face_sight_get_property(GObject* object, guint prop_id, GValue* value, GParamSpec* pspec);
static void gst_face_sight_finalize(GObject* object);
static GstFlowReturn gst_face_sight_transform_ip(GstBaseTransform* trans, GstBuffer* buffer);

static void gst_face_sight_class_init(GstFaceSightClass* klass)
{
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass* trans_class = GST_BASE_TRANSFORM_CLASS(klass);

    gobject_class->set_property = gst_face_sight_set_property;
    gobject_class->get_property = gst_face_sight_get_property;
    gobject_class->finalize = gst_face_sight_finalize;

    g_object_class_install_property(
        gobject_class, PROP_ENABLE_FACE_LANDMARK_DETECTION,
        g_param_spec_boolean("enable-face-landmark-detection", "Enable face landmark detection",
                             "Look for faces in every frame and report them by the face-landmark-info signal",
                             DEFAULT_ENABLE_DETECTION,
                             G_PARAM_READWRITE | GST_PARAM_MUTABLE_PLAYING | G_PARAM_STATIC_STRINGS));
    g_object_class_install_property(
        gobject_class, PROP_FLIP_MODE,
        g_param_spec_int("flip-mode", "Flip mode",
                         "Orientation of the picture as the camera source places it (its rotation and mirroring)",
                         G_MININT, G_MAXINT, DEFAULT_FLIP_MODE,
                         G_PARAM_READWRITE | GST_PARAM_MUTABLE_PLAYING | G_PARAM_STATIC_STRINGS));
    g_object_class_install_property(
        gobject_class, PROP_RES_FOLDER,
        g_param_spec_string("res-folder", "Resource folder", "Folder of the face detection models and resources",
                            NULL, G_PARAM_READWRITE | GST_PARAM_MUTABLE_PLAYING | G_PARAM_STATIC_STRINGS));
    g_object_class_install_property(
        gobject_class, PROP_FACE_DETECT_PERFORMANCE,
        g_param_spec_int("face-detect-performance", "Face detection performance",
                         "Trade of detection quality against load, 0 (lightest) to 100 (best)", 0, 100,
                         DEFAULT_PERFORMANCE,
                         G_PARAM_READWRITE | GST_PARAM_MUTABLE_PLAYING | G_PARAM_STATIC_STRINGS));
    g_object_class_install_property(
        gobject_class, PROP_FACE_DETECT_INTERVAL,
        g_param_spec_int("face-detect-interval", "Face detection interval",
                         "Frames skipped between two full detections (0: every frame)", 0, G_MAXINT,
                         DEFAULT_INTERVAL,
                         G_PARAM_READWRITE | GST_PARAM_MUTABLE_PLAYING | G_PARAM_STATIC_STRINGS));

    /**
     * GstFaceSight::face-landmark-info:
     * @element: the element
     * @count: number of faces found in the frame
     * @faces: @count face records of 576 bytes, valid for the duration of the call
     *
     * Emitted on the streaming thread for each frame in which detection ran.
     */
    gst_face_sight_signals[SIGNAL_FACE_LANDMARK_INFO] =
        g_signal_new("face-landmark-info", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, NULL, NULL, NULL,
                     G_TYPE_NONE, 2, G_TYPE_INT, G_TYPE_POINTER);

    gst_element_class_set_static_metadata(element_class, "Face landmark detector", "Filter/Analyzer/Video",
                                          "Finds faces and their 68 landmark points in raw video frames",
                                          "Lumiscope");
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);

    trans_class->transform_ip = GST_DEBUG_FUNCPTR(gst_face_sight_transform_ip);
    trans_class->passthrough_on_same_caps = TRUE;
    trans_class->transform_ip_on_passthrough = FALSE;

    GST_DEBUG_CATEGORY_INIT(gst_face_sight_debug, "facesight", 0, "face landmark element");
}

static void gst_face_sight_init(GstFaceSight* self)
{
    g_mutex_init(&self->lock);
    self->enable_detection = DEFAULT_ENABLE_DETECTION;
    self->flip_mode = DEFAULT_FLIP_MODE;
    self->res_folder = NULL;
    self->performance = DEFAULT_PERFORMANCE;
    self->interval = DEFAULT_INTERVAL;
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), TRUE);
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(self), TRUE);
}

static void gst_face_sight_finalize(GObject* object)
{
    GstFaceSight* self = GST_FACE_SIGHT(object);
    g_free(self->res_folder);
    g_mutex_clear(&self->lock);
    G_OBJECT_CLASS(gst_face_sight_parent_class)->finalize(object);
}

static void gst_face_sight_set_property(GObject* object, guint prop_id, const GValue* value, GParamSpec* pspec)
{
    GstFaceSight* self = GST_FACE_SIGHT(object);
    g_mutex_lock(&self->lock);
    switch (prop_id) {
    case PROP_ENABLE_FACE_LANDMARK_DETECTION:
        self->enable_detection = g_value_get_boolean(value);
        break;
    case PROP_FLIP_MODE:
        self->flip_mode = g_value_get_int(value);
        break;
    case PROP_RES_FOLDER:
        g_free(self->res_folder);
        self->res_folder = g_value_dup_string(value);
        break;
    case PROP_FACE_DETECT_PERFORMANCE:
        self->performance = g_value_get_int(value);
        break;
    case PROP_FACE_DETECT_INTERVAL:
        self->interval = g_value_get_int(value);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        break;
    }
    g_mutex_unlock(&self->lock);
}

static void gst_face_sight_get_property(GObject* object, guint prop_id, GValue* value, GParamSpec* pspec)
{
    GstFaceSight* self = GST_FACE_SIGHT(object);
    g_mutex_lock(&self->lock);
    switch (prop_id) {
    case PROP_ENABLE_FACE_LANDMARK_DETECTION:
        g_value_set_boolean(value, self->enable_detection);
        break;
    case PROP_FLIP_MODE:
        g_value_set_int(value, self->flip_mode);
        break;
    case PROP_RES_FOLDER:
        g_value_set_string(value, self->res_folder);
        break;
    case PROP_FACE_DETECT_PERFORMANCE:
        g_value_set_int(value, self->performance);
        break;
    case PROP_FACE_DETECT_INTERVAL:
        g_value_set_int(value, self->interval);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        break;
    }
    g_mutex_unlock(&self->lock);
}

static GstFlowReturn gst_face_sight_transform_ip(GstBaseTransform* trans, GstBuffer* buffer)
{
    /* No detector in this build: frames pass untouched and no face is reported. */
    return GST_FLOW_OK;
}

gboolean lumi_register_facesight(GstPlugin* plugin)
{
    return gst_element_register(plugin, "facesight", GST_RANK_NONE, GST_TYPE_FACE_SIGHT);
}
