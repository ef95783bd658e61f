/**
 * SECTION:element-vexabackgroundremove
 *
 * The model-based background removal of a camera's branch, between "videoconvert" and the
 * upload to the GPU. A person segmentation network (the model file
 * "selfie_segmentation_landscape.tflite" of the folder "background-remove-model") runs on a
 * scaled copy of the frames on a thread of its own, as often as it keeps up; its mask is
 * smoothed in time and its edges refined at full size with the frame as guide. Then, while
 * "enable-background-remove" is on:
 *  - "background-remove-mode" 0: the background becomes transparent (alpha follows the mask;
 *    a later stage lays a colour or a picture behind it);
 *  - "background-remove-mode" 2: the background is blurred ("background-remove-blur-strength"
 *    0 to 1), the frame stays opaque.
 * "use-background-remove-threshold" with "background-remove-threshold" (0 to 255) moves the
 * mask level at which a pixel counts as half person; without it the network's own level is
 * used. The read-only "model-ready" says whether the folder's model was read; without a model,
 * or switched off, frames pass untouched.
 *
 *   gst-launch-1.0 v4l2src ! videoconvert ! vexabackgroundremove enable-background-remove=true \
 *       background-remove-model=/path/to/Resources/models background-remove-mode=2 ! \
 *       videoconvert ! autovideosink
 */
#include "vexabackgroundremove.h"

#include <gst/video/video.h>
#include <stdlib.h>

#include "lumiproperty.h"
#include "lumiseg/lumiseg.h"

GST_DEBUG_CATEGORY_STATIC(vexa_background_remove_debug);
#define GST_CAT_DEFAULT vexa_background_remove_debug

enum {
    PROP_0,
    PROP_ENABLE,
    PROP_USE_THRESHOLD,
    PROP_THRESHOLD,
    PROP_MODE,
    PROP_BLUR_STRENGTH,
    PROP_MODEL,
    PROP_MODEL_READY,
};

#define DEFAULT_ENABLE FALSE
#define DEFAULT_USE_THRESHOLD FALSE
#define DEFAULT_THRESHOLD 128
#define DEFAULT_MODE 0
#define DEFAULT_BLUR_STRENGTH 0.0f

#define CAPS GST_VIDEO_CAPS_MAKE("RGBA")

struct _GstVexaBackgroundRemove {
    GstVideoFilter parent;

    /* Settings, under the object lock. */
    gboolean enable;
    gboolean use_threshold;
    gint threshold;
    gint mode;
    gfloat blur_strength;
    gchar* model_folder;

    /* The remover; process_lock is held while a frame is processed and while it is replaced. */
    GMutex process_lock;
    LumisegRemover* remover;
    gboolean warned;
};

G_DEFINE_TYPE(GstVexaBackgroundRemove, gst_vexa_background_remove, GST_TYPE_VIDEO_FILTER);

static void gst_vexa_background_remove_set_property(GObject* object, guint prop_id, const GValue* value,
                                                    GParamSpec* pspec);
static void gst_vexa_background_remove_get_property(GObject* object, guint prop_id, GValue* value,
                                                    GParamSpec* pspec);
static void gst_vexa_background_remove_finalize(GObject* object);
static GstFlowReturn gst_vexa_background_remove_transform_frame_ip(GstVideoFilter* filter, GstVideoFrame* frame);

static void gst_vexa_background_remove_class_init(GstVexaBackgroundRemoveClass* klass)
{
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstVideoFilterClass* filter_class = GST_VIDEO_FILTER_CLASS(klass);

    gobject_class->set_property = gst_vexa_background_remove_set_property;
    gobject_class->get_property = gst_vexa_background_remove_get_property;
    gobject_class->finalize = gst_vexa_background_remove_finalize;

    const GParamFlags rw = (GParamFlags)(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_CONTROLLABLE);
    g_object_class_install_property(gobject_class, PROP_ENABLE,
        g_param_spec_boolean("enable-background-remove", "Enable background removal",
                             "Remove the background behind the person", DEFAULT_ENABLE, rw));
    g_object_class_install_property(gobject_class, PROP_USE_THRESHOLD,
        g_param_spec_boolean("use-background-remove-threshold", "Use threshold",
                             "Use background-remove-threshold instead of the network's own level",
                             DEFAULT_USE_THRESHOLD, rw));
    g_object_class_install_property(gobject_class, PROP_THRESHOLD,
        g_param_spec_int("background-remove-threshold", "Threshold",
                         "Mask level (0-255) at which a pixel counts as half person", 0, 255, DEFAULT_THRESHOLD, rw));
    g_object_class_install_property(gobject_class, PROP_MODE,
        g_param_spec_int("background-remove-mode", "Mode", "0 transparent background, 2 blurred background", 0, 2,
                         DEFAULT_MODE, rw));
    g_object_class_install_property(gobject_class, PROP_BLUR_STRENGTH,
        g_param_spec_float("background-remove-blur-strength", "Blur strength", "Blur of the background, 0 to 1",
                           0.0f, 1.0f, DEFAULT_BLUR_STRENGTH, rw));
    g_object_class_install_property(gobject_class, PROP_MODEL,
        g_param_spec_string("background-remove-model", "Model folder",
                            "Folder holding selfie_segmentation_landscape.tflite", NULL, rw));
    g_object_class_install_property(gobject_class, PROP_MODEL_READY,
        g_param_spec_boolean("model-ready", "Model ready", "Whether the model folder's network was read", FALSE,
                             (GParamFlags)(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));

    gst_element_class_add_pad_template(element_class,
        gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, gst_caps_from_string(CAPS)));
    gst_element_class_add_pad_template(element_class,
        gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, gst_caps_from_string(CAPS)));
    gst_element_class_set_static_metadata(element_class, "Background removal", "Filter/Effect/Video",
                                          "Removes or blurs the background behind a person", "Lumiscope");

    filter_class->transform_frame_ip = GST_DEBUG_FUNCPTR(gst_vexa_background_remove_transform_frame_ip);
    GST_DEBUG_CATEGORY_INIT(vexa_background_remove_debug, "vexabackgroundremove", 0, "background removal");
}

static void gst_vexa_background_remove_init(GstVexaBackgroundRemove* self)
{
    self->enable = DEFAULT_ENABLE;
    self->use_threshold = DEFAULT_USE_THRESHOLD;
    self->threshold = DEFAULT_THRESHOLD;
    self->mode = DEFAULT_MODE;
    self->blur_strength = DEFAULT_BLUR_STRENGTH;
    g_mutex_init(&self->process_lock);
}

static void gst_vexa_background_remove_finalize(GObject* object)
{
    GstVexaBackgroundRemove* self = GST_VEXA_BACKGROUND_REMOVE(object);
    lumiseg_remover_free(self->remover);
    g_free(self->model_folder);
    g_mutex_clear(&self->process_lock);
    G_OBJECT_CLASS(gst_vexa_background_remove_parent_class)->finalize(object);
}

/* Reads the folder's model (outside any lock: it takes a few milliseconds) and puts it in
 * place of the former one. */
static void set_model_folder(GstVexaBackgroundRemove* self, const gchar* folder)
{
    char* error = NULL;
    LumisegRemover* remover = NULL;
    if (folder && *folder) {
        remover = lumiseg_remover_new(folder, &error);
        if (!remover) {
            GST_WARNING_OBJECT(self, "no model in %s: %s", folder, error ? error : "?");
            free(error);
        }
    }
    GST_OBJECT_LOCK(self);
    g_free(self->model_folder);
    self->model_folder = g_strdup(folder);
    GST_OBJECT_UNLOCK(self);
    g_mutex_lock(&self->process_lock);
    LumisegRemover* old = self->remover;
    self->remover = remover;
    self->warned = FALSE;
    g_mutex_unlock(&self->process_lock);
    lumiseg_remover_free(old);
}

static const LumiPropertyField fields[] = {
    LUMI_PROPERTY_FIELD(PROP_ENABLE, GstVexaBackgroundRemove, enable),
    LUMI_PROPERTY_FIELD(PROP_USE_THRESHOLD, GstVexaBackgroundRemove, use_threshold),
    LUMI_PROPERTY_FIELD(PROP_THRESHOLD, GstVexaBackgroundRemove, threshold),
    LUMI_PROPERTY_FIELD(PROP_MODE, GstVexaBackgroundRemove, mode),
    LUMI_PROPERTY_FIELD(PROP_BLUR_STRENGTH, GstVexaBackgroundRemove, blur_strength),
    LUMI_PROPERTY_FIELD(PROP_MODEL, GstVexaBackgroundRemove, model_folder), /* read here; set_model_folder sets it */
};

static void gst_vexa_background_remove_set_property(GObject* object, guint prop_id, const GValue* value,
                                                    GParamSpec* pspec)
{
    GstVexaBackgroundRemove* self = GST_VEXA_BACKGROUND_REMOVE(object);
    if (prop_id == PROP_MODEL) {
        set_model_folder(self, g_value_get_string(value));
        return;
    }
    GST_OBJECT_LOCK(self);
    lumi_property_set_field(object, fields, G_N_ELEMENTS(fields), prop_id, value, pspec);
    GST_OBJECT_UNLOCK(self);
}

static void gst_vexa_background_remove_get_property(GObject* object, guint prop_id, GValue* value,
                                                    GParamSpec* pspec)
{
    GstVexaBackgroundRemove* self = GST_VEXA_BACKGROUND_REMOVE(object);
    if (prop_id == PROP_MODEL_READY) {
        g_mutex_lock(&self->process_lock);
        g_value_set_boolean(value, self->remover != NULL);
        g_mutex_unlock(&self->process_lock);
        return;
    }
    GST_OBJECT_LOCK(self);
    lumi_property_get_field(object, fields, G_N_ELEMENTS(fields), prop_id, value, pspec);
    GST_OBJECT_UNLOCK(self);
}

static GstFlowReturn gst_vexa_background_remove_transform_frame_ip(GstVideoFilter* filter, GstVideoFrame* frame)
{
    GstVexaBackgroundRemove* self = GST_VEXA_BACKGROUND_REMOVE(filter);
    GST_OBJECT_LOCK(self);
    const gboolean enable = self->enable;
    const gint mode = self->mode;
    const gfloat blur = self->blur_strength;
    const gint threshold = self->use_threshold ? self->threshold : -1;
    GST_OBJECT_UNLOCK(self);
    if (!enable) {
        return GST_FLOW_OK;
    }
    g_mutex_lock(&self->process_lock);
    if (!self->remover) {
        if (!self->warned) {
            GST_WARNING_OBJECT(self, "no model: frames pass untouched");
            self->warned = TRUE;
        }
    } else {
        lumiseg_remover_process(self->remover, (guint8*)GST_VIDEO_FRAME_PLANE_DATA(frame, 0),
                                GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0), GST_VIDEO_FRAME_WIDTH(frame),
                                GST_VIDEO_FRAME_HEIGHT(frame), mode, blur, threshold);
    }
    g_mutex_unlock(&self->process_lock);
    return GST_FLOW_OK;
}

gboolean lumi_register_vexabackgroundremove(GstPlugin* plugin)
{
    return gst_element_register(plugin, "vexabackgroundremove", GST_RANK_NONE, GST_TYPE_VEXA_BACKGROUND_REMOVE);
}
