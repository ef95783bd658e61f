/**
 * SECTION:element-facesight
 *
 * The face landmark element of a camera's branch. It sits in front of the GPU upload, sees
 * every raw frame and, while "enable-face-landmark-detection" is on, reports the faces it
 * finds through the "face-landmark-info" signal (face count and a pointer to that many
 * 576-byte face records, valid for the call).
 *
 * Detection runs dlib's HOG frontal face detector and its 68-point shape predictor on a grey
 * copy of the frame, scaled down so that its longer side is 240 pixels at
 * "face-detect-performance" 0 and 960 at 100 (never larger than the frame), and turned as
 * "flip-mode" says the picture is shown, so faces upright on screen are found. Points and
 * boxes are reported in the frame's own pixels. "face-detect-interval" frames are skipped
 * between two detections; the signal is emitted for every frame in which detection ran
 * (with a count of 0 when no face was found). The model is "shape_predictor_68_face_landmarks.dat"
 * of "res-folder" when that folder has it, else the one of Debian's libdlib-data; without a
 * readable model the element warns once and stays a pass-through. Frames always pass
 * untouched; with detection off the element does no work at all.
 *
 *   gst-launch-1.0 v4l2src ! videoconvert ! facesight enable-face-landmark-detection=true ! fakesink
 */
#include "facesight.h"

#include <gst/video/video.h>
#include <math.h>

#include "facesightdetector.h"
#include "lumiproperty.h"

#ifndef LUMI_DLIB_MODEL_DIR
#define LUMI_DLIB_MODEL_DIR "/usr/share/dlib"
#endif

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

/* Every raw format the video converter reads. */
#define FACE_SIGHT_CAPS GST_VIDEO_CAPS_MAKE(GST_VIDEO_FORMATS_ALL)

static GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(FACE_SIGHT_CAPS));
static GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(FACE_SIGHT_CAPS));

struct _GstFaceSight {
    GstVideoFilter parent;

    GMutex lock; /* guards the settings below; the streaming thread reads them */
    gboolean enable_detection;
    gint flip_mode;
    gchar* res_folder;
    gint performance;
    gint interval;

    /* Streaming thread only. */
    gint skipped;              /* frames skipped since the last detection */
    LumiFaceFinder* finder;
    gchar* finder_model;       /* the model file the finder was made with */
    GstVideoConverter* converter;
    GstVideoInfo grey_info;    /* the scaled grey copy */
    guint8* grey;
    gint converter_performance;
};

G_DEFINE_TYPE(GstFaceSight, gst_face_sight, GST_TYPE_VIDEO_FILTER);

static void gst_face_sight_set_property(GObject* object, guint prop_id, const GValue* value, GParamSpec* pspec);
static void gst_face_sight_get_property(GObject* object, guint prop_id, GValue* value, GParamSpec* pspec);
static void gst_face_sight_finalize(GObject* object);
static gboolean gst_face_sight_set_info(GstVideoFilter* filter, GstCaps* incaps, GstVideoInfo* in_info,
                                        GstCaps* outcaps, GstVideoInfo* out_info);
static GstFlowReturn gst_face_sight_transform_frame_ip(GstVideoFilter* filter, GstVideoFrame* frame);
static gboolean gst_face_sight_stop(GstBaseTransform* trans);

static void gst_face_sight_class_init(GstFaceSightClass* klass)
{
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass* trans_class = GST_BASE_TRANSFORM_CLASS(klass);
    GstVideoFilterClass* filter_class = GST_VIDEO_FILTER_CLASS(klass);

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

    /* An analyser: buffers always pass through, and are looked at (read-only) in place. */
    filter_class->set_info = GST_DEBUG_FUNCPTR(gst_face_sight_set_info);
    filter_class->transform_frame_ip = GST_DEBUG_FUNCPTR(gst_face_sight_transform_frame_ip);
    trans_class->stop = GST_DEBUG_FUNCPTR(gst_face_sight_stop);
    trans_class->passthrough_on_same_caps = TRUE;
    trans_class->transform_ip_on_passthrough = TRUE;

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
    self->converter_performance = -1;
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), TRUE);
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(self), TRUE);
}

static void gst_face_sight_release(GstFaceSight* self)
{
    g_clear_pointer(&self->converter, gst_video_converter_free);
    g_clear_pointer(&self->grey, g_free);
    self->converter_performance = -1;
}

static void gst_face_sight_finalize(GObject* object)
{
    GstFaceSight* self = GST_FACE_SIGHT(object);
    gst_face_sight_release(self);
    g_clear_pointer(&self->finder, lumi_face_finder_free);
    g_free(self->finder_model);
    g_free(self->res_folder);
    g_mutex_clear(&self->lock);
    G_OBJECT_CLASS(gst_face_sight_parent_class)->finalize(object);
}

static const LumiPropertyField fields[] = {
    LUMI_PROPERTY_FIELD(PROP_ENABLE_FACE_LANDMARK_DETECTION, GstFaceSight, enable_detection),
    LUMI_PROPERTY_FIELD(PROP_FLIP_MODE, GstFaceSight, flip_mode),
    LUMI_PROPERTY_FIELD(PROP_RES_FOLDER, GstFaceSight, res_folder),
    LUMI_PROPERTY_FIELD(PROP_FACE_DETECT_PERFORMANCE, GstFaceSight, performance),
    LUMI_PROPERTY_FIELD(PROP_FACE_DETECT_INTERVAL, GstFaceSight, interval),
};

static void gst_face_sight_set_property(GObject* object, guint prop_id, const GValue* value, GParamSpec* pspec)
{
    GstFaceSight* self = GST_FACE_SIGHT(object);
    g_mutex_lock(&self->lock);
    lumi_property_set_field(object, fields, G_N_ELEMENTS(fields), prop_id, value, pspec);
    g_mutex_unlock(&self->lock);
}

static void gst_face_sight_get_property(GObject* object, guint prop_id, GValue* value, GParamSpec* pspec)
{
    GstFaceSight* self = GST_FACE_SIGHT(object);
    g_mutex_lock(&self->lock);
    lumi_property_get_field(object, fields, G_N_ELEMENTS(fields), prop_id, value, pspec);
    g_mutex_unlock(&self->lock);
}

static gboolean gst_face_sight_stop(GstBaseTransform* trans)
{
    gst_face_sight_release(GST_FACE_SIGHT(trans));
    return TRUE;
}

static gboolean gst_face_sight_set_info(GstVideoFilter* filter, GstCaps* incaps, GstVideoInfo* in_info,
                                        GstCaps* outcaps, GstVideoInfo* out_info)
{
    GstFaceSight* self = GST_FACE_SIGHT(filter);
    /* A new frame size or format: the scaled copy is set up again on the next detection. */
    gst_face_sight_release(self);
    self->skipped = 0;
    return TRUE;
}

/* The model file: the resource folder's when it has one, else libdlib-data's. */
static gchar* gst_face_sight_model_path(const gchar* res_folder)
{
    if (res_folder && *res_folder) {
        gchar* path = g_build_filename(res_folder, LUMI_FACE_PREDICTOR_FILE, NULL);
        if (g_file_test(path, G_FILE_TEST_IS_REGULAR)) {
            return path;
        }
        g_free(path);
    }
    return g_build_filename(LUMI_DLIB_MODEL_DIR, LUMI_FACE_PREDICTOR_FILE, NULL);
}

static gboolean gst_face_sight_ensure_finder(GstFaceSight* self, const gchar* res_folder)
{
    gchar* model = gst_face_sight_model_path(res_folder);
    if (self->finder_model && g_strcmp0(model, self->finder_model) == 0) {
        g_free(model);
        return self->finder != NULL;
    }
    g_clear_pointer(&self->finder, lumi_face_finder_free);
    g_free(self->finder_model);
    self->finder_model = model;
    GError* error = NULL;
    self->finder = lumi_face_finder_new(model, &error);
    if (!self->finder) {
        GST_ELEMENT_WARNING(self, RESOURCE, NOT_FOUND, ("Face landmark model missing"), ("%s", error->message));
        g_error_free(error);
        return FALSE;
    }
    GST_INFO_OBJECT(self, "face landmark model %s", model);
    return TRUE;
}

/* The grey copy's size for a performance level: longer side 240 to 960, never above the frame's. */
static gboolean gst_face_sight_ensure_converter(GstFaceSight* self, const GstVideoInfo* in_info, gint performance)
{
    if (self->converter && self->converter_performance == performance) {
        return TRUE;
    }
    gst_face_sight_release(self);
    const gint width = GST_VIDEO_INFO_WIDTH(in_info);
    const gint height = GST_VIDEO_INFO_HEIGHT(in_info);
    const gint longer = MAX(width, height);
    const gint target = MIN(longer, 240 + (CLAMP(performance, 0, 100) * 720) / 100);
    const gint grey_width = MAX(1, (gint)lround((double)width * target / longer));
    const gint grey_height = MAX(1, (gint)lround((double)height * target / longer));
    gst_video_info_set_format(&self->grey_info, GST_VIDEO_FORMAT_GRAY8, grey_width, grey_height);
    /* The converter only scales and converts: rate and interlacing stay the frame's. */
    GST_VIDEO_INFO_FPS_N(&self->grey_info) = GST_VIDEO_INFO_FPS_N(in_info);
    GST_VIDEO_INFO_FPS_D(&self->grey_info) = GST_VIDEO_INFO_FPS_D(in_info);
    GST_VIDEO_INFO_INTERLACE_MODE(&self->grey_info) = GST_VIDEO_INFO_INTERLACE_MODE(in_info);
    self->converter = gst_video_converter_new((GstVideoInfo*)in_info, &self->grey_info, NULL);
    if (!self->converter) {
        GST_WARNING_OBJECT(self, "cannot convert %s frames to grey", gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(in_info)));
        return FALSE;
    }
    self->grey = g_malloc(GST_VIDEO_INFO_SIZE(&self->grey_info));
    self->converter_performance = performance;
    return TRUE;
}

static GstFlowReturn gst_face_sight_transform_frame_ip(GstVideoFilter* filter, GstVideoFrame* frame)
{
    GstFaceSight* self = GST_FACE_SIGHT(filter);

    g_mutex_lock(&self->lock);
    const gboolean enabled = self->enable_detection;
    const gint flip_mode = self->flip_mode;
    const gint performance = self->performance;
    const gint interval = self->interval;
    gchar* res_folder = g_strdup(self->res_folder);
    g_mutex_unlock(&self->lock);

    if (!enabled) {
        g_free(res_folder);
        return GST_FLOW_OK;
    }
    if (self->skipped < interval && self->converter) {
        ++self->skipped;
        g_free(res_folder);
        return GST_FLOW_OK;
    }
    self->skipped = 0;
    const gboolean ready = gst_face_sight_ensure_finder(self, res_folder)
        && gst_face_sight_ensure_converter(self, &frame->info, performance);
    g_free(res_folder);
    if (!ready) {
        return GST_FLOW_OK;
    }

    GstVideoFrame grey_frame;
    GstBuffer* grey_buffer = gst_buffer_new_wrapped_full(0, self->grey,
                                                         GST_VIDEO_INFO_SIZE(&self->grey_info), 0,
                                                         GST_VIDEO_INFO_SIZE(&self->grey_info), NULL, NULL);
    if (!gst_video_frame_map(&grey_frame, &self->grey_info, grey_buffer, GST_MAP_WRITE)) {
        gst_buffer_unref(grey_buffer);
        return GST_FLOW_OK;
    }
    gst_video_converter_frame(self->converter, frame, &grey_frame);
    gst_video_frame_unmap(&grey_frame);
    gst_buffer_unref(grey_buffer);

    LumiFaceRecord records[LUMI_FACE_RECORDS_MAX];
    const gint grey_width = GST_VIDEO_INFO_WIDTH(&self->grey_info);
    const gint grey_height = GST_VIDEO_INFO_HEIGHT(&self->grey_info);
    const gint count = lumi_face_finder_run(self->finder, self->grey, grey_width, grey_height,
                                            GST_VIDEO_INFO_PLANE_STRIDE(&self->grey_info, 0), flip_mode, records,
                                            LUMI_FACE_RECORDS_MAX);

    /* From the grey copy's pixels to the frame's (pixel centres scale onto pixel centres). */
    const double sx = (double)GST_VIDEO_FRAME_WIDTH(frame) / grey_width;
    const double sy = (double)GST_VIDEO_FRAME_HEIGHT(frame) / grey_height;
    for (gint i = 0; i < count; ++i) {
        LumiFaceRecord* r = &records[i];
        for (gint p = 0; p < 68; ++p) {
            r->points[p][0] = (gint32)lround((r->points[p][0] + 0.5) * sx - 0.5);
            r->points[p][1] = (gint32)lround((r->points[p][1] + 0.5) * sy - 0.5);
        }
        const gint32 right = (gint32)lround((r->box[0] + r->box[2]) * sx);
        const gint32 bottom = (gint32)lround((r->box[1] + r->box[3]) * sy);
        r->box[0] = (gint32)lround(r->box[0] * sx);
        r->box[1] = (gint32)lround(r->box[1] * sy);
        r->box[2] = right - r->box[0];
        r->box[3] = bottom - r->box[1];
    }
    GST_LOG_OBJECT(self, "%d face(s)", count);
    g_signal_emit(self, gst_face_sight_signals[SIGNAL_FACE_LANDMARK_INFO], 0, count, (gpointer)records);
    return GST_FLOW_OK;
}

gboolean lumi_register_facesight(GstPlugin* plugin)
{
    return gst_element_register(plugin, "facesight", GST_RANK_NONE, GST_TYPE_FACE_SIGHT);
}
