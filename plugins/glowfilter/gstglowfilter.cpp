/**
 * SECTION:element-glowfilter
 *
 * The face effect filter. Every output frame is drawn in three passes:
 *
 *   input texture --beauty shader--> output texture      (smoothing, whitening, slimming)
 *                 --2D stickers----> output texture      (PNG/APNG images, per face or frame)
 *                 --3D effects-----> output texture      (models on every face)
 *
 * Faces arrive only through "face-landmark-info" (a structure with "number" and a pointer
 * "info" to 576-byte face records). Writing "effect-cfg", "remove-effect", "effect-3d-cfg"
 * or "remove-effect-3d" only queues a command: the worker thread "flm" reads, deciphers and
 * decodes sticker files off the streaming thread; textures and models are made on the GL
 * thread when first drawn. A sticker that ends is reported by "complete-effect" with its id.
 *
 *   gst-launch-1.0 videotestsrc ! video/x-raw,width=640,height=480 ! glupload ! \
 *       glowfilter enable-beauty-face=true soften-skin=80 skin-alpha=60 ! glimagesinkelement
 *
 * Threads and locks: the object lock guards shaders, sources, uniforms and the simple
 * properties; the command lock the pending commands; the effect lock the faces and the effect
 * lists. Order: object lock before command lock, effect lock before object lock.
 */
#include "gstglowfilter.h"

#include <gst/gl/gstglfuncs.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "effect3dvertexshader.h"
#include "glowshaders.h"
#include "gstvexaeffect.h"

using namespace glowfilter;

// Log lines of this element go to this category because GST_CAT_DEFAULT names it below. It gets
// its name when the type is registered, in the G_DEFINE_TYPE_WITH_CODE block.
GST_DEBUG_CATEGORY_STATIC(gst_glowfilter_debug);
#define GST_CAT_DEFAULT gst_glowfilter_debug

// Property ids start at 1 because GObject reserves 0, which PROP_0 takes. The four background ids
// must stay consecutive in the order red, green, blue, alpha: the setter and the getter subtract
// PROP_BACKGROUND_RED from the id to index background[], so blue gives 2.
enum {
    PROP_0,
    PROP_SHADER,
    PROP_VERTEX,
    PROP_FRAGMENT,
    PROP_UNIFORMS,
    PROP_UPDATE_SHADER,
    PROP_ENABLE_BEAUTY_FACE,
    PROP_SOFTEN_SKIN,
    PROP_SKIN_ALPHA,
    PROP_EFFECT_CFG,
    PROP_REMOVE_EFFECT,
    PROP_EFFECT_3D_CFG,
    PROP_REMOVE_EFFECT_3D,
    PROP_MAX_FACE_NUM,
    PROP_SLIM_FACE,
    PROP_FACE_FRAMERATE,
    PROP_USE_CUSTOM_BACKGROUND_COLOR,
    PROP_BACKGROUND_RED,
    PROP_BACKGROUND_GREEN,
    PROP_BACKGROUND_BLUE,
    PROP_BACKGROUND_ALPHA,
    PROP_FACE_LANDMARK_INFO,
};

enum { SIGNAL_COMPLETE_EFFECT, LAST_SIGNAL };
static guint glowfilter_signals[LAST_SIGNAL];

#define DEFAULT_SOFTEN_SKIN 50
#define DEFAULT_SKIN_ALPHA 45
#define DEFAULT_MAX_FACE_NUM 5

// What a queued property write asks of the worker. worker_main handles four of the codes;
// CMD_NOTHING is the state of a fresh EffectCommand and falls through its default case untouched.
enum CommandCode { CMD_ADD_2D = 0, CMD_REMOVE_2D = 1, CMD_NOTHING = 2, CMD_ADD_3D = 3, CMD_REMOVE_3D = 4 };

/* One pending property write. */
struct EffectCommand {
    // The code decides which of the other two members counts: the add codes use the structure and
    // leave id at 0, the remove codes use the id and leave the structure null.
    int command = CMD_NOTHING;
    GstStructure* structure = nullptr; /* codes 0 and 3, owned */
    int id = 0;                        /* codes 1 and 4 */
    EffectCommand() = default;
    // Copying is ruled out because the destructor frees the structure: two copies would free it
    // twice. Commands therefore travel as unique_ptr, and moving them between lists never touches
    // the structure.
    EffectCommand(const EffectCommand&) = delete;
    EffectCommand& operator=(const EffectCommand&) = delete;
    ~EffectCommand()
    {
        if (structure) {
            gst_structure_free(structure);
        }
    }
};

/* Everything of the element that is C++: created in init, destroyed in finalize. */
struct GlowState {
    // Filled by queue_command in the order of the property writes and emptied by worker_main in
    // that same order, so a removal written after an add of the same id finds the sticker already
    // in the list.
    std::list<std::unique_ptr<EffectCommand>> pending;      /* command lock */
    // Stickers appear here only once they are fully decoded. Those that have finished stay,
    // skipped by sticker_pass, until a remove command or GL stop takes them out.
    std::list<std::unique_ptr<GstVexaEffect>> effects;      /* effect lock */
    std::list<std::unique_ptr<GstVexaEffect>> retired;      /* effect lock; textures freed on the GL thread */
    // Flat array with kLandmarkCount points per face: face f starts at f * kLandmarkCount, so with
    // 68 points face 2 starts at index 136. Entries past face_count keep whatever was written
    // last.
    std::vector<FACE_POINT> facePoints;                     /* effect lock; capacity x 68 */
    std::vector<GstVexaFaceInfo> faceInfo;                  /* effect lock; capacity */
    // Twenty floats per quad: four vertices of three position and two texture values. It is sized
    // for one quad per face at GL start and filled again for each sticker drawn.
    std::vector<float> quadVertices;                        /* GL thread */
    std::vector<uint16_t> quadIndices;                      /* GL thread */
    std::unique_ptr<Effect3DPass> pass3d;                   /* effect lock / GL thread */
};

// GObject hands out this struct as zeroed memory and runs no C++ constructors on it, so a member
// without a line in init starts as 0, FALSE or null. That is why the containers live in GlowState,
// behind a pointer.
struct _GstGlowfilter {
    GstGLFilter parent;

    /* object lock */
    gboolean beauty_on;
    // Holds either a program built from the sources or one set through the "shader" property.
    // builtin_shader tells whether the multi-pass form and the plain copy may stand in for it.
    GstGLShader* shader;
    GstGLShader* effect_shader;
    gchar* vertex;
    gchar* fragment;
    gboolean update_shader;
    GstStructure* uniforms;
    gboolean builtin_fragment;
    gboolean builtin_shader; /* the beauty shader was built from the built-in program */
    // Looked at by beauty_shader only while shader is null. A source written while a program
    // exists therefore comes into use after the next GL stop, which drops the program and raises
    // this flag again.
    gboolean new_source;
    // Asks beauty_shader to send the uniforms structure to the program on the next frame. It is
    // lowered once they have been applied, and raised again for each newly built program.
    gboolean new_uniforms;
    gboolean beauty_changed;
    gint max_faces;
    gint soften_skin;
    gint skin_alpha;
    gint slim_level;
    gint face_fps_n, face_fps_d;
    gboolean use_custom_background;
    gfloat background[4];

    /* streaming thread; read by the worker */
    gdouble time;
    // Atomic because the streaming side writes these for each buffer while the worker reads them
    // to place a new sticker. Each is loaded on its own, so the four are not one consistent
    // snapshot.
    std::atomic<int> out_width;
    std::atomic<int> out_height;
    std::atomic<int> out_fps_n;
    std::atomic<int> out_fps_d;

    /* effect lock */
    GMutex effect_lock;
    gint face_count;
    // Number of faces the buffers hold, fixed at GL start from max_faces. A later write of
    // "max-face-num" changes only max_faces and counts from the next GL start, so loops over the
    // buffers must be bounded by this field.
    gint capacity;
    // TRUE between GL start and GL stop, while facePoints and faceInfo are allocated. Face records
    // that arrive outside that span are dropped, and a sticker added then is placed with all-zero
    // landmarks.
    gboolean face_buffers;

    GMutex command_lock;
    GMutex worker_lock; /* start and stop of the worker */
    GThread* worker;
    // Read and written with GLib atomics, as the worker polls it without a lock. 1 asks the worker
    // to leave; start_worker sets it back to 0 before a new thread runs.
    gint stop;
    gboolean gl_started; /* object lock */

    /* GL thread */
    GstGLShader* copy_shader;
    /* The built-in beauty program in three passes: neighbourhood figures at quarter size,
     * whitening's edge weight from them, then the full-size pass. */
    GstGLShader* figures_shader;
    GstGLShader* edge_shader;
    // Indexed by the step bits themselves: whitening plus smoothing is 2 + 4, entry 6. Entry 0
    // stays empty because a plan without steps is drawn as a copy.
    GstGLShader* combine_shaders[8]; /* by the steps that are on (BeautyPlan::steps) */
    // Set when one of the multi-pass shaders cannot be built, so that the failed build is not
    // repeated on every frame. GL start clears it, since a new context may succeed.
    gboolean multipass_failed;
    GLuint figures_tex[2], figures_fbo[2];
    GLuint tone_tex; /* the smoothing's two curves (see beautyCombineSource) */
    gint figures_width, figures_height;
    GLuint vao, vbo, ebo;
    // The index data never changes between GL start and GL stop, so it is uploaded with the first
    // sticker and only bound after that.
    gboolean index_uploaded;

    GlowState* state;
};

// The type functions carry the prefix gst_vexa_beautyface while the instance struct is
// GstGlowfilter. The macro looks for gst_vexa_beautyface_class_init and gst_vexa_beautyface_init
// and defines gst_vexa_beautyface_parent_class, so these names have to change together.
G_DEFINE_TYPE_WITH_CODE(GstGlowfilter, gst_vexa_beautyface, GST_TYPE_GL_FILTER,
                        GST_DEBUG_CATEGORY_INIT(gst_glowfilter_debug, "glowfilter", 0, "glowfilter element"));

static void gst_glowfilter_set_property(GObject* object, guint prop_id, const GValue* value, GParamSpec* pspec);
static void gst_glowfilter_get_property(GObject* object, guint prop_id, GValue* value, GParamSpec* pspec);
static void gst_glowfilter_finalize(GObject* object);
static GstStateChangeReturn gst_glowfilter_change_state(GstElement* element, GstStateChange transition);
static gboolean gst_glowfilter_gl_start(GstGLBaseFilter* base);
static void gst_glowfilter_gl_stop(GstGLBaseFilter* base);
static gboolean gst_glowfilter_filter(GstGLFilter* filter, GstBuffer* inbuf, GstBuffer* outbuf);
static gboolean gst_glowfilter_filter_texture(GstGLFilter* filter, GstGLMemory* in_tex, GstGLMemory* out_tex);

static void gst_vexa_beautyface_class_init(GstGlowfilterClass* klass)
{
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstGLBaseFilterClass* base_class = GST_GL_BASE_FILTER_CLASS(klass);
    GstGLFilterClass* filter_class = GST_GL_FILTER_CLASS(klass);
    const auto rw = static_cast<GParamFlags>(G_PARAM_READWRITE | GST_PARAM_MUTABLE_PLAYING | G_PARAM_STATIC_STRINGS);
    // Write-only properties are requests rather than state: their values are queued or copied into
    // buffers on arrival, so there is nothing to read back.
    const auto wo = static_cast<GParamFlags>(G_PARAM_WRITABLE | GST_PARAM_MUTABLE_PLAYING | G_PARAM_STATIC_STRINGS);

    gobject_class->set_property = gst_glowfilter_set_property;
    gobject_class->get_property = gst_glowfilter_get_property;
    gobject_class->finalize = gst_glowfilter_finalize;

    g_object_class_install_property(gobject_class, PROP_SHADER,
                                    g_param_spec_object("shader", "Shader object", "GstGLShader to use",
                                                        GST_TYPE_GL_SHADER, rw));
    g_object_class_install_property(gobject_class, PROP_VERTEX,
                                    g_param_spec_string("vertex", "Vertex Source", "GLSL vertex source", nullptr, rw));
    g_object_class_install_property(
        gobject_class, PROP_FRAGMENT,
        g_param_spec_string("fragment", "Fragment Source", "GLSL fragment source", nullptr, rw));
    g_object_class_install_property(gobject_class, PROP_UNIFORMS,
                                    g_param_spec_boxed("uniforms", "GLSL Uniforms", "GLSL Uniforms",
                                                       GST_TYPE_STRUCTURE, rw));
    g_object_class_install_property(
        gobject_class, PROP_UPDATE_SHADER,
        g_param_spec_boolean("update-shader", "Update Shader", "Emit the 'create-shader' signal for the next frame",
                             FALSE, wo));
    g_object_class_install_property(gobject_class, PROP_ENABLE_BEAUTY_FACE,
                                    g_param_spec_boolean("enable-beauty-face", "Enable beauty face",
                                                         "Enable beauty face function", FALSE, rw));
    g_object_class_install_property(
        gobject_class, PROP_SOFTEN_SKIN,
        g_param_spec_int("soften-skin", "Soften Skin Level",
                         "Specify the level of soften skinThe value 0 for no softening, 100 for maximum", 0, 100,
                         DEFAULT_SOFTEN_SKIN, rw));
    g_object_class_install_property(
        gobject_class, PROP_SKIN_ALPHA,
        g_param_spec_int("skin-alpha", "Skin Color Level",
                         "Specify the alpha level of skin color. The value 0 for no changing skin color , 100 for "
                         "maximum",
                         0, 100, DEFAULT_SKIN_ALPHA, rw));
    g_object_class_install_property(gobject_class, PROP_EFFECT_CFG,
                                    g_param_spec_boxed("effect-cfg", "Effect Configuration", "Effect Configuration",
                                                       GST_TYPE_STRUCTURE, wo));
    g_object_class_install_property(gobject_class, PROP_REMOVE_EFFECT,
                                    g_param_spec_int("remove-effect", "Remove effect",
                                                     "Removing effect by effect id.The Effect ID", G_MININT, G_MAXINT,
                                                     0, wo));
    g_object_class_install_property(gobject_class, PROP_EFFECT_3D_CFG,
                                    g_param_spec_boxed("effect-3d-cfg", "3D Effect Configuration",
                                                       "3D Effect Configuration", GST_TYPE_STRUCTURE, wo));
    g_object_class_install_property(gobject_class, PROP_REMOVE_EFFECT_3D,
                                    g_param_spec_int("remove-effect-3d", "Remove 3D effect",
                                                     "Removing 3D effect by effect id.The 3D Effect ID", G_MININT,
                                                     G_MAXINT, 0, wo));
    g_object_class_install_property(gobject_class, PROP_MAX_FACE_NUM,
                                    g_param_spec_int("max-face-num", "Max face detection number",
                                                     "Maximum detected face numberThe Detected Face Number", 1, 50,
                                                     DEFAULT_MAX_FACE_NUM, rw));
    g_object_class_install_property(gobject_class, PROP_SLIM_FACE,
                                    g_param_spec_int("slim-face", "Slim Face Level",
                                                     "Specify the slim level of face.The Slim Face Level", 0, 100, 0,
                                                     rw));
    g_object_class_install_property(
        gobject_class, PROP_FACE_FRAMERATE,
        gst_param_spec_fraction("face-framerate", "Face Detecting Frame Rate",
                                "Specify the detecting face framerate.The Face Detecting Frame Rate", 1, 1, 120, 1,
                                60, 1, rw));
    g_object_class_install_property(
        gobject_class, PROP_USE_CUSTOM_BACKGROUND_COLOR,
        g_param_spec_boolean("use-custom-background-color", "Use custom background color",
                             "Use custom background color with 3d effectUse custom background color", FALSE, rw));
    g_object_class_install_property(
        gobject_class, PROP_BACKGROUND_RED,
        g_param_spec_float("effect-3d-backgroundcolor-red", "3D effect background red color",
                           "Specify the background color red value of 3d effect.The 3d effect background color red",
                           0.f, 1.f, 0.f, rw));
    g_object_class_install_property(
        gobject_class, PROP_BACKGROUND_GREEN,
        g_param_spec_float("effect-3d-backgroundcolor-green", "3D effect background green color",
                           "Specify the background color green value of 3d effect.The 3d effect background color "
                           "green",
                           0.f, 1.f, 0.f, rw));
    g_object_class_install_property(
        gobject_class, PROP_BACKGROUND_BLUE,
        g_param_spec_float("effect-3d-backgroundcolor-blue", "3D effect background blue color",
                           "Specify the background color blue value of 3d effect.The 3d effect background color blue",
                           0.f, 1.f, 0.f, rw));
    g_object_class_install_property(
        gobject_class, PROP_BACKGROUND_ALPHA,
        g_param_spec_float("effect-3d-backgroundcolor-alpha", "3D effect background alpha value",
                           "Specify the background color alpha value of 3d effect.The 3d effect background color "
                           "alpha",
                           0.f, 1.f, 1.f, rw));
    g_object_class_install_property(gobject_class, PROP_FACE_LANDMARK_INFO,
                                    g_param_spec_boxed("face-landmark-info", "Face landmark information",
                                                       "Face landmark information", GST_TYPE_STRUCTURE, wo));

    // Carries the sticker's id as its one int argument. It is emitted from sticker_pass, thus
    // during the drawing of a frame and with the effect lock held.
    glowfilter_signals[SIGNAL_COMPLETE_EFFECT] =
        g_signal_new("complete-effect", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr, nullptr, nullptr,
                     G_TYPE_NONE, 1, G_TYPE_INT);

    gst_element_class_set_static_metadata(element_class, "Tessaline BeautyFace filter", "Filter/Effect",
                                          "Perform beauty face with a GLSL shader",
                                          "Lumiscope <lumiscope@lumiscope.invalid>");
    gst_gl_filter_add_rgba_pad_templates(filter_class);
    element_class->change_state = GST_DEBUG_FUNCPTR(gst_glowfilter_change_state);
    base_class->gl_start = GST_DEBUG_FUNCPTR(gst_glowfilter_gl_start);
    base_class->gl_stop = GST_DEBUG_FUNCPTR(gst_glowfilter_gl_stop);
    base_class->supported_gl_api =
        static_cast<GstGLAPI>(GST_GL_API_OPENGL | GST_GL_API_OPENGL3 | GST_GL_API_GLES2);
    // Both hooks are needed: filter runs first for each buffer, records its time and the output
    // size, and then hands over to the base class, which maps the buffers to textures and calls
    // filter_texture.
    filter_class->filter = GST_DEBUG_FUNCPTR(gst_glowfilter_filter);
    filter_class->filter_texture = GST_DEBUG_FUNCPTR(gst_glowfilter_filter_texture);
}

static void gst_vexa_beautyface_init(GstGlowfilter* self)
{
    // Made before anything can write a property, because property writes reach the pending list
    // through this pointer.
    self->state = new GlowState;
    self->state->pass3d = std::make_unique<Effect3DPass>();
    g_mutex_init(&self->effect_lock);
    g_mutex_init(&self->command_lock);
    g_mutex_init(&self->worker_lock);
    self->fragment = g_strdup(beautyFragmentSource());
    self->builtin_fragment = TRUE;
    self->new_source = TRUE;
    // 1.0 is the "off" value of both levels: beauty_plan counts smoothing or whitening as a step
    // only above 1. With these defaults and no slimming, the built-in program is replaced by a
    // plain copy.
    self->uniforms = gst_structure_new("uniforms", "sigmaD", G_TYPE_FLOAT, 1.0f, "skinalpha", G_TYPE_FLOAT, 1.0f,
                                       nullptr);
    self->max_faces = DEFAULT_MAX_FACE_NUM;
    self->soften_skin = DEFAULT_SOFTEN_SKIN;
    self->skin_alpha = DEFAULT_SKIN_ALPHA;
    self->face_fps_n = 60;
    self->face_fps_d = 1;
    // Opaque black: the three colour parts are already 0 from the zeroed instance.
    self->background[3] = 1.f;
    self->out_width = 0;
    self->out_height = 0;
    self->out_fps_n = 0;
    // Starts at 1 so that the frame rate reads as 0/1, a valid fraction, until the output format
    // is known.
    self->out_fps_d = 1;
}

static void gst_glowfilter_finalize(GObject* object)
{
    GstGlowfilter* self = GST_GLOWFILTER(object);
    g_free(self->vertex);
    g_free(self->fragment);
    if (self->uniforms) {
        gst_structure_free(self->uniforms);
    }
    delete self->state; /* pending commands go unhandled */
    self->state = nullptr;
    g_mutex_clear(&self->effect_lock);
    g_mutex_clear(&self->command_lock);
    g_mutex_clear(&self->worker_lock);
    G_OBJECT_CLASS(gst_vexa_beautyface_parent_class)->finalize(object);
}

/* Object lock held. */
static void set_uniform_float(GstGlowfilter* self, const char* name, gfloat value)
{
    // The structure can be null here after a null value was written to "uniforms"; a level written
    // later starts a new one.
    if (!self->uniforms) {
        self->uniforms = gst_structure_new_empty("uniforms");
    }
    gst_structure_set(self->uniforms, name, G_TYPE_FLOAT, value, nullptr);
}

static void queue_command(GstGlowfilter* self, int code, const GstStructure* s, int id)
{
    // The command is built, copying included, before the lock is taken, so the worker is held up
    // only for the list insertion. The caller already holds the object lock, which must come
    // before the command lock.
    auto command = std::make_unique<EffectCommand>();
    command->command = code;
    // The structure belongs to the property value and may be gone once the setter returns, while
    // the worker reads it later. A null one is queued as null and the worker skips that add.
    command->structure = s ? gst_structure_copy(s) : nullptr;
    command->id = id;
    g_mutex_lock(&self->command_lock);
    self->state->pending.push_back(std::move(command));
    g_mutex_unlock(&self->command_lock);
}

static void take_face_records(GstGlowfilter* self, const GstStructure* s)
{
    // Runs on whatever thread writes the property. Holding the effect lock for the whole
    // conversion means a frame is drawn with either the old set of faces or the new one, not a
    // mixture.
    g_mutex_lock(&self->effect_lock);
    if (!self->face_buffers) {
        g_mutex_unlock(&self->effect_lock);
        return; /* before GL start or after GL stop */
    }
    gint number = 0;
    // A null structure or one without an int "number" means no faces, which clears those of the
    // previous write.
    if (!s || !gst_structure_get_int(s, "number", &number)) {
        number = 0;
    }
    // A positive count without a usable "info" pointer also ends as no faces. Otherwise the caller
    // must keep the records readable at that pointer until the property write returns.
    if (number > 0) {
        gpointer info = nullptr;
        const GValue* value = gst_structure_get_value(s, "info");
        if (value && G_VALUE_HOLDS_POINTER(value)) {
            info = g_value_get_pointer(value);
        }
        if (!info) {
            number = 0;
        } else {
            /* Only as many faces as the buffers made at GL start hold. */
            number = MIN(number, self->capacity);
            const auto* records = static_cast<const uint8_t*>(info);
            for (gint i = 0; i < number; ++i) {
                // Record i starts at byte i * kFaceRecordSize of the input, and its landmarks go
                // to index i * kLandmarkCount. With 576-byte records and 68 points, record 2 is
                // read from byte 1152 and written from point 136.
                readFaceRecord(records + size_t(i) * kFaceRecordSize, &self->state->facePoints[size_t(i) * kLandmarkCount],
                               &self->state->faceInfo[size_t(i)]);
            }
        }
    }
    self->face_count = number;
    g_mutex_unlock(&self->effect_lock);
}

static void gst_glowfilter_set_property(GObject* object, guint prop_id, const GValue* value, GParamSpec* pspec)
{
    GstGlowfilter* self = GST_GLOWFILTER(object);
    // Handled before the object lock is taken: take_face_records needs the effect lock, and the
    // lock order puts that one first. Inside the switch below, it could deadlock against a frame
    // being drawn.
    if (prop_id == PROP_FACE_LANDMARK_INFO) {
        take_face_records(self, gst_value_get_structure(value));
        return;
    }
    GST_OBJECT_LOCK(self);
    switch (prop_id) {
    case PROP_SHADER:
        gst_object_replace(reinterpret_cast<GstObject**>(&self->shader),
                           static_cast<GstObject*>(g_value_get_object(value)));
        // Clearing new_source keeps beauty_shader from building a program from the sources, and
        // clearing builtin_shader makes beauty_plan use the given shader as it is, without a copy
        // or the multi-pass form.
        self->new_source = FALSE;
        self->builtin_shader = FALSE;
        break;
    case PROP_VERTEX:
        g_free(self->vertex);
        self->vertex = g_value_dup_string(value);
        self->new_source = TRUE;
        break;
    case PROP_FRAGMENT:
        g_free(self->fragment);
        self->fragment = g_value_dup_string(value);
        // Once a fragment source is written, the program built from it no longer counts as the
        // built-in one, and the getter returns the text instead of null.
        self->builtin_fragment = FALSE;
        self->new_source = TRUE;
        break;
    case PROP_UNIFORMS:
        if (self->uniforms) {
            gst_structure_free(self->uniforms);
        }
        // The new structure replaces the old one whole, including "sigmaD" and "skinalpha". If it
        // lacks them, beauty_plan takes both as 1, off, until a level or the enable switch is
        // written again.
        self->uniforms = static_cast<GstStructure*>(g_value_dup_boxed(value));
        self->new_uniforms = TRUE;
        break;
    case PROP_UPDATE_SHADER:
        self->update_shader = g_value_get_boolean(value);
        break;
    case PROP_ENABLE_BEAUTY_FACE:
        self->beauty_on = g_value_get_boolean(value);
        // Maps the level 0..100 to 1..5: soften-skin 80 gives 80 / 25 + 1 = 4.2. Switching the
        // beauty off writes 1 but keeps soften_skin, so switching it on again restores the level.
        set_uniform_float(self, "sigmaD", self->beauty_on ? self->soften_skin / 25.0f + 1.0f : 1.0f);
        // Maps the level 0..100 to 1..11: skin-alpha 60 gives 60 / 10 + 1 = 7.
        set_uniform_float(self, "skinalpha", self->beauty_on ? self->skin_alpha / 10.0f + 1.0f : 1.0f);
        self->new_source = TRUE;
        self->beauty_changed = TRUE;
        break;
    case PROP_SOFTEN_SKIN:
        self->soften_skin = g_value_get_int(value);
        // While the beauty is off only the level is stored, because writing the uniform would turn
        // the smoothing on. The enable case computes it later from the stored level.
        if (self->beauty_on) {
            set_uniform_float(self, "sigmaD", self->soften_skin / 25.0f + 1.0f);
        }
        self->beauty_changed = TRUE;
        break;
    case PROP_SKIN_ALPHA:
        self->skin_alpha = g_value_get_int(value);
        if (self->beauty_on) {
            set_uniform_float(self, "skinalpha", self->skin_alpha / 10.0f + 1.0f);
        }
        self->beauty_changed = TRUE;
        break;
    case PROP_EFFECT_CFG:
        // The setter holds the object lock here, so the work must stay this short: reading and
        // decoding the image happens later on the worker.
        queue_command(self, CMD_ADD_2D, gst_value_get_structure(value), 0);
        break;
    case PROP_REMOVE_EFFECT:
        queue_command(self, CMD_REMOVE_2D, nullptr, g_value_get_int(value));
        break;
    case PROP_EFFECT_3D_CFG:
        queue_command(self, CMD_ADD_3D, gst_value_get_structure(value), 0);
        break;
    case PROP_REMOVE_EFFECT_3D:
        queue_command(self, CMD_REMOVE_3D, nullptr, g_value_get_int(value));
        break;
    case PROP_MAX_FACE_NUM:
        self->max_faces = g_value_get_int(value);
        break;
    case PROP_SLIM_FACE:
        self->slim_level = g_value_get_int(value);
        break;
    case PROP_FACE_FRAMERATE:
        self->face_fps_n = gst_value_get_fraction_numerator(value);
        self->face_fps_d = gst_value_get_fraction_denominator(value);
        break;
    case PROP_USE_CUSTOM_BACKGROUND_COLOR:
        self->use_custom_background = g_value_get_boolean(value);
        break;
    case PROP_BACKGROUND_RED:
    case PROP_BACKGROUND_GREEN:
    case PROP_BACKGROUND_BLUE:
    case PROP_BACKGROUND_ALPHA:
        // The ids run red, green, blue, alpha, so the difference is the index: alpha gives 3.
        self->background[prop_id - PROP_BACKGROUND_RED] = g_value_get_float(value);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        break;
    }
    GST_OBJECT_UNLOCK(self);
}

static void gst_glowfilter_get_property(GObject* object, guint prop_id, GValue* value, GParamSpec* pspec)
{
    GstGlowfilter* self = GST_GLOWFILTER(object);
    GST_OBJECT_LOCK(self);
    switch (prop_id) {
    case PROP_SHADER: g_value_set_object(value, self->shader); break;
    case PROP_VERTEX: g_value_set_string(value, self->vertex); break;
    // The built-in source is not given out: the property reads as null until a fragment has been
    // written.
    case PROP_FRAGMENT: g_value_set_string(value, self->builtin_fragment ? nullptr : self->fragment); break;
    case PROP_UNIFORMS: g_value_set_boxed(value, self->uniforms); break;
    case PROP_ENABLE_BEAUTY_FACE: g_value_set_boolean(value, self->beauty_on); break;
    case PROP_SOFTEN_SKIN: g_value_set_int(value, self->soften_skin); break;
    case PROP_SKIN_ALPHA: g_value_set_int(value, self->skin_alpha); break;
    case PROP_MAX_FACE_NUM: g_value_set_int(value, self->max_faces); break;
    case PROP_SLIM_FACE: g_value_set_int(value, self->slim_level); break;
    case PROP_FACE_FRAMERATE: gst_value_set_fraction(value, self->face_fps_n, self->face_fps_d); break;
    case PROP_USE_CUSTOM_BACKGROUND_COLOR: g_value_set_boolean(value, self->use_custom_background); break;
    case PROP_BACKGROUND_RED:
    case PROP_BACKGROUND_GREEN:
    case PROP_BACKGROUND_BLUE:
    case PROP_BACKGROUND_ALPHA: g_value_set_float(value, self->background[prop_id - PROP_BACKGROUND_RED]); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec); break;
    }
    GST_OBJECT_UNLOCK(self);
}

/* ---- the "flm" worker ---------------------------------------------------------------- */

static unsigned random_value()
{
    return unsigned(std::rand());
}

// Turns one configuration into a finished sticker on the worker thread. The effect lock is held
// only to copy the landmarks and to insert the result, so frames go on being drawn while the image
// is loaded. Until the last step the sticker is visible to this thread alone.
static void add_sticker(GstGlowfilter* self, const GstStructure* s)
{
    auto effect = std::make_unique<GstVexaEffect>();
    readEffectConfig(s, *effect);
    FACE_POINT firstFace[kLandmarkCount];
    g_mutex_lock(&self->effect_lock);
    if (self->face_buffers) {
        // The buffers have room for at least one face, as max-face-num is at least 1, so the copy
        // stays in bounds even with no face present. The points are then zeros or those of a face
        // seen earlier.
        std::memcpy(firstFace, self->state->facePoints.data(), sizeof firstFace);
    } else {
        std::memset(firstFace, 0, sizeof firstFace);
    }
    g_mutex_unlock(&self->effect_lock);
    // Placement comes before loading and uses the output size and frame rate current at this
    // moment.
    placeSticker(*effect, self->out_width.load(), self->out_height.load(), self->out_fps_n.load(),
                 self->out_fps_d.load(), firstFace, random_value);

    ApngImage image;
    std::string error;
    if (!loadStickerImage(*effect, image, &error)) {
        /* The reason only: never the key or the structure that carries it. */
        GST_WARNING_OBJECT(self, "sticker %d dropped: %s", effect->id, error.c_str());
        return;
    }
    effect->canvasWidth = int(image.width);
    effect->canvasHeight = int(image.height);
    // frames and pixels run in parallel: pixels[i] is what ensure_sticker_textures uploads into
    // frames[i].textureId. Keep both the same length.
    effect->frames.resize(image.frames.size());
    effect->pixels.resize(image.frames.size());
    for (size_t i = 0; i < image.frames.size(); ++i) {
        /* Every frame holds the whole composed canvas. */
        effect->frames[i].width = int(image.width);
        effect->frames[i].height = int(image.height);
        effect->frames[i].delay = image.frames[i].delay;
        // Moved rather than copied, as a frame can be large: 640x480 in RGBA is 1,228,800 bytes.
        effect->pixels[i] = std::move(image.frames[i].rgba);
    }
    GST_DEBUG_OBJECT(self, "sticker %d: %zu frames of %ux%u", effect->id, effect->frames.size(), image.width,
                     image.height);
    g_mutex_lock(&self->effect_lock);
    // From here on the GL thread may use the sticker, so it must not be touched afterwards without
    // the lock.
    self->state->effects.push_back(std::move(effect));
    g_mutex_unlock(&self->effect_lock);
}

template <typename List>
static void take_out_by_id(List& from, List& into, int id)
{
    // Moves every entry with this id, duplicates included, so one remove command clears all
    // stickers added under the same id. erase returns the next entry, which is why the iterator
    // advances only in the other branch. The caller holds the lock of the lists.
    for (auto it = from.begin(); it != from.end();) {
        if ((*it)->id == id) {
            into.push_back(std::move(*it));
            it = from.erase(it);
        } else {
            ++it;
        }
    }
}

static gpointer worker_main(gpointer data)
{
    GstGlowfilter* self = GST_GLOWFILTER(data);
    // Polls the queue until stop is 1. Each round takes all waiting commands at once and handles
    // them one after the other on this thread, which keeps their order.
    while (g_atomic_int_get(&self->stop) != 1) {
        std::list<std::unique_ptr<EffectCommand>> taken;
        g_mutex_lock(&self->command_lock);
        // Swapping empties the shared list in one step, so property writers never wait while an
        // image is decoded.
        taken.swap(self->state->pending);
        g_mutex_unlock(&self->command_lock);
        for (auto it = taken.begin(); it != taken.end(); it = taken.erase(it)) {
            // Checked before each command, so whoever joins the thread waits for at most the
            // command in progress and not for the whole batch.
            if (g_atomic_int_get(&self->stop) == 1) {
                /* Not handled yet: back in front of the queue for the next start. */
                g_mutex_lock(&self->command_lock);
                // Moves this command and all after it. They go to the front because writes made
                // since the swap are newer: with B and C left over and D newly queued, the list
                // becomes B, C, D.
                self->state->pending.splice(self->state->pending.begin(), taken, it, taken.end());
                g_mutex_unlock(&self->command_lock);
                break;
            }
            const auto& command = *it;
            switch (command->command) {
            case CMD_ADD_2D:
                if (command->structure) {
                    add_sticker(self, command->structure);
                }
                break;
            case CMD_REMOVE_2D: {
                /* Textures belong to the GL thread: removed stickers wait there to be freed. */
                g_mutex_lock(&self->effect_lock);
                take_out_by_id(self->state->effects, self->state->retired, command->id);
                g_mutex_unlock(&self->effect_lock);
                break;
            }
            case CMD_ADD_3D:
                if (command->structure) {
                    // A 3D effect is only configured here, outside the lock, and then appended
                    // under it.
                    auto effect = std::make_unique<GstVexaEffect3D>();
                    readEffect3DConfig(command->structure, *effect);
                    g_mutex_lock(&self->effect_lock);
                    self->state->pass3d->effects.push_back(std::move(effect));
                    g_mutex_unlock(&self->effect_lock);
                }
                break;
            case CMD_REMOVE_3D: {
                // Declared before the lock is taken and destroyed when the block ends, after the
                // unlock, so the removed effects are destroyed without holding up a frame.
                std::list<std::unique_ptr<GstVexaEffect3D>> removed;
                g_mutex_lock(&self->effect_lock);
                take_out_by_id(self->state->pass3d->effects, removed, command->id);
                g_mutex_unlock(&self->effect_lock);
                break;
            }
            default:
                break;
            }
        }
        if (g_atomic_int_get(&self->stop) == 1) {
            break;
        }
        // Five milliseconds between rounds: this is about the longest an idle worker takes to
        // notice a command or a stop request.
        g_usleep(5000);
    }
    return nullptr;
}

static void start_worker(GstGlowfilter* self)
{
    g_mutex_lock(&self->worker_lock);
    // Both GL start and the change to playing call this; the check makes the second call do
    // nothing. The thread gets a plain pointer without a reference of its own, so it has to be
    // joined before the element is finalized.
    if (!self->worker) {
        // Has to come before the thread is created: with the 1 left by the last stop, the new
        // worker would leave at once.
        g_atomic_int_set(&self->stop, 0);
        self->worker = g_thread_new("flm", worker_main, self);
    }
    g_mutex_unlock(&self->worker_lock);
}

static void stop_worker(GstGlowfilter* self)
{
    g_mutex_lock(&self->worker_lock);
    // Set before the join, which otherwise would not return. The caller must not hold the effect,
    // object or command lock, since the worker may need the effect or command lock to finish its
    // command.
    g_atomic_int_set(&self->stop, 1);
    if (self->worker) {
        g_thread_join(self->worker);
        self->worker = nullptr;
    }
    g_mutex_unlock(&self->worker_lock);
}

static GstStateChangeReturn gst_glowfilter_change_state(GstElement* element, GstStateChange transition)
{
    GstGlowfilter* self = GST_GLOWFILTER(element);
    switch (transition) {
    case GST_STATE_CHANGE_PLAYING_TO_PAUSED:
    case GST_STATE_CHANGE_PAUSED_TO_READY:
        /* Stopped here, on the application thread: GL stop runs on the GL thread and must not
         * wait for the worker. */
        stop_worker(self);
        break;
    case GST_STATE_CHANGE_PAUSED_TO_PLAYING: {
        /* Commands written while paused are handled again as soon as playing resumes. */
        GST_OBJECT_LOCK(self);
        // The flag is copied so that the object lock is released before the worker lock is taken.
        // If GL has not started yet, nothing is lost: GL start starts the worker itself.
        const gboolean started = self->gl_started;
        GST_OBJECT_UNLOCK(self);
        if (started) {
            start_worker(self);
        }
        break;
    }
    default:
        break;
    }
    // The parent runs last, so on the way down the worker is already joined when the base classes
    // begin to stop the streaming and GL parts.
    return GST_ELEMENT_CLASS(gst_vexa_beautyface_parent_class)->change_state(element, transition);
}

/* ---- GL start and stop --------------------------------------------------------------- */

static void delete_sticker_textures(GstGlowfilter* self, GstVexaEffect& effect)
{
    // Must run on the GL thread. The ids are set to 0 even without a context, so a second call on
    // the same sticker deletes nothing twice.
    GstGLContext* context = GST_GL_BASE_FILTER(self)->context;
    for (StickerFrame& frame : effect.frames) {
        if (frame.textureId && context) {
            context->gl_vtable->DeleteTextures(1, &frame.textureId);
        }
        frame.textureId = 0;
    }
}

static void clear_multipass_shaders(GstGlowfilter* self);

/* The quarter-size textures of the beauty program's neighbourhood figures. */
static void free_figures(GstGlowfilter* self)
{
    GstGLContext* context = GST_GL_BASE_FILTER(self)->context;
    // The names are generated in pairs, so the first one stands for both. Zeroing all names and
    // sizes afterwards makes a repeated call harmless and forces ensure_figures to build them
    // again.
    if (context && self->figures_fbo[0]) {
        context->gl_vtable->DeleteFramebuffers(2, self->figures_fbo);
    }
    if (context && self->figures_tex[0]) {
        context->gl_vtable->DeleteTextures(2, self->figures_tex);
    }
    if (context && self->tone_tex) {
        context->gl_vtable->DeleteTextures(1, &self->tone_tex);
    }
    self->tone_tex = 0;
    std::memset(self->figures_tex, 0, sizeof self->figures_tex);
    std::memset(self->figures_fbo, 0, sizeof self->figures_fbo);
    self->figures_width = self->figures_height = 0;
}

static gboolean gst_glowfilter_gl_start(GstGLBaseFilter* base)
{
    GstGlowfilter* self = GST_GLOWFILTER(base);
    GST_OBJECT_LOCK(self);
    // Read once, so all buffers below are sized by the same number even if the property is written
    // meanwhile.
    const gint capacity = self->max_faces;
    GST_OBJECT_UNLOCK(self);

    g_mutex_lock(&self->effect_lock);
    self->capacity = capacity;
    // Under the effect lock because a face record may arrive on another thread at this moment.
    // face_buffers is raised only after the arrays have their size, as take_face_records relies on
    // it.
    self->state->facePoints.assign(size_t(capacity) * kLandmarkCount, FACE_POINT{0, 0});
    self->state->faceInfo.assign(size_t(capacity), GstVexaFaceInfo());
    self->face_count = 0;
    self->face_buffers = TRUE;
    g_mutex_unlock(&self->effect_lock);
    self->state->quadVertices.assign(size_t(capacity) * 20, 0.f);
    self->state->quadIndices.resize(size_t(capacity) * 6);
    for (gint i = 0; i < capacity; ++i) {
        // Each quad has four vertices and is drawn as two triangles sharing the diagonal: quad 1
        // has b = 4 and gives 4, 5, 6 and 4, 6, 7. With at most 50 faces the highest index is 199,
        // well within 16 bits.
        const uint16_t b = uint16_t(4 * i);
        const uint16_t tri[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
        std::memcpy(&self->state->quadIndices[size_t(i) * 6], tri, sizeof tri);
    }

    // The parent has to succeed before the output format is read below and the worker is started.
    if (!GST_GL_BASE_FILTER_CLASS(gst_vexa_beautyface_parent_class)->gl_start(base)) {
        return FALSE;
    }
    GstGLFilter* filter = GST_GL_FILTER(base);
    self->out_width = GST_VIDEO_INFO_WIDTH(&filter->out_info);
    self->out_height = GST_VIDEO_INFO_HEIGHT(&filter->out_info);
    self->out_fps_n = GST_VIDEO_INFO_FPS_N(&filter->out_info);
    self->out_fps_d = GST_VIDEO_INFO_FPS_D(&filter->out_info);
    /* GL names of an earlier context are gone with it: made again on first use. */
    self->vao = self->vbo = self->ebo = 0;
    self->index_uploaded = FALSE;
    std::memset(self->figures_tex, 0, sizeof self->figures_tex);
    std::memset(self->figures_fbo, 0, sizeof self->figures_fbo);
    self->figures_width = self->figures_height = 0;
    self->tone_tex = 0;
    self->multipass_failed = FALSE;
    self->state->pass3d->glStart();
    GST_OBJECT_LOCK(self);
    // Set only after everything above is in place, since the state change takes it as leave to
    // start the worker.
    self->gl_started = TRUE;
    GST_OBJECT_UNLOCK(self);
    start_worker(self);
    return TRUE;
}

static void gst_glowfilter_gl_stop(GstGLBaseFilter* base)
{
    GstGlowfilter* self = GST_GLOWFILTER(base);
    const GstGLFuncs* gl = base->context->gl_vtable;
    /* Normally already stopped by the state change on the application thread. */
    stop_worker(self);
    GST_OBJECT_LOCK(self);
    self->gl_started = FALSE;
    GST_OBJECT_UNLOCK(self);

    // Taken only after the worker is joined: the worker needs this lock to finish a command, so
    // joining it while holding the lock could wait forever.
    g_mutex_lock(&self->effect_lock);
    for (auto& effect : self->state->effects) {
        delete_sticker_textures(self, *effect);
    }
    for (auto& effect : self->state->retired) {
        delete_sticker_textures(self, *effect);
    }
    // Effects do not survive a GL stop. Their pixels were given up at upload, so they could not be
    // turned into textures again in a later context and have to be added anew.
    self->state->effects.clear();
    self->state->retired.clear();
    self->state->pass3d->glStop(gl);
    self->face_buffers = FALSE;
    self->face_count = 0;
    self->state->facePoints.clear();
    self->state->faceInfo.clear();
    g_mutex_unlock(&self->effect_lock);

    g_mutex_lock(&self->command_lock);
    // Commands still waiting are dropped, including those the worker put back when it was stopped.
    // One written after this point stays queued for the worker of the next GL start.
    self->state->pending.clear();
    g_mutex_unlock(&self->command_lock);

    GST_OBJECT_LOCK(self);
    // A shader set through the property is released here as well, so the next start uses the
    // sources and not that shader.
    gst_clear_object(&self->shader);
    gst_clear_object(&self->effect_shader);
    gst_clear_object(&self->copy_shader);
    clear_multipass_shaders(self);
    /* The next GL start builds the beauty shader again from the current sources. */
    self->new_source = TRUE;
    GST_OBJECT_UNLOCK(self);

    if (self->vao && gl->DeleteVertexArrays) {
        gl->DeleteVertexArrays(1, &self->vao);
    }
    if (self->vbo) {
        gl->DeleteBuffers(1, &self->vbo);
    }
    if (self->ebo) {
        gl->DeleteBuffers(1, &self->ebo);
    }
    self->vao = self->vbo = self->ebo = 0;
    self->index_uploaded = FALSE;
    free_figures(self);
    self->state->quadVertices.clear();
    self->state->quadIndices.clear();
    // The parent goes last: the deletions above still need the context.
    GST_GL_BASE_FILTER_CLASS(gst_vexa_beautyface_parent_class)->gl_stop(base);
}

/* ---- shaders ------------------------------------------------------------------------- */

/* Applies every int and float field of the uniforms structure to the current shader. */
static void apply_uniforms(GstGlowfilter* self, GstGLShader* shader, const GstStructure* uniforms)
{
    const gint n = gst_structure_n_fields(uniforms);
    for (gint i = 0; i < n; ++i) {
        const gchar* name = gst_structure_nth_field_name(uniforms, i);
        const GValue* value = gst_structure_get_value(uniforms, name);
        // The shader must already be in use, because GL sets uniforms on the current program.
        // Fields of other types, a double for instance, are skipped with a log line and the
        // remaining ones are still applied.
        if (G_VALUE_HOLDS_INT(value)) {
            gst_gl_shader_set_uniform_1i(shader, name, g_value_get_int(value));
        } else if (G_VALUE_HOLDS_FLOAT(value)) {
            gst_gl_shader_set_uniform_1f(shader, name, g_value_get_float(value));
        } else {
            GST_FIXME_OBJECT(self, "Don't know how to set the '%s' paramater.  Unknown type", name);
        }
    }
}

/* The text after the line that holds the first "version", or the whole text. */
static const gchar* after_version_line(const gchar* source)
{
    const gchar* version = strstr(source, "version");
    if (!version) {
        return source;
    }
    const gchar* eol = strchr(version, '\n');
    // The result starts at the newline itself, so "#version 100\nvoid main()" becomes "\nvoid
    // main()". Text before the version line is dropped with it. A version line without a newline
    // leaves the source whole.
    return eol ? eol : source;
}

static GstGLSLStage* fragment_stage(GstGLContext* context, const gchar* source, GError** error)
{
    GstGLSLStage* stage = gst_glsl_stage_new_with_string(context, GL_FRAGMENT_SHADER, GST_GLSL_VERSION_NONE,
                                                          static_cast<GstGLSLProfile>(GST_GLSL_PROFILE_ES
                                                                                      | GST_GLSL_PROFILE_COMPATIBILITY),
                                                          source);
    if (stage && gst_glsl_stage_compile(stage, error)) {
        return stage;
    }
    if (stage) {
        gst_object_unref(stage);
    }
    // GLib does not allow an error to be set over an existing one, so the first failure is
    // discarded here. What the caller sees is the error of the second attempt.
    g_clear_error(error);
    /* Once more without a version line of its own. */
    stage = gst_glsl_stage_new_with_string(context, GL_FRAGMENT_SHADER, GST_GLSL_VERSION_NONE,
                                           static_cast<GstGLSLProfile>(GST_GLSL_PROFILE_ES
                                                                       | GST_GLSL_PROFILE_COMPATIBILITY),
                                           after_version_line(source));
    if (!stage) {
        g_set_error(error, GST_GLSL_ERROR, GST_GLSL_ERROR_COMPILE, "Failed to create shader fragment stage");
        return nullptr;
    }
    if (!gst_glsl_stage_compile(stage, error)) {
        gst_object_unref(stage);
        return nullptr;
    }
    return stage;
}

/* Builds a shader from a vertex source (or the default) and a fragment source; posts the
 * error as an element error unless told not to (then it is only logged). */
static GstGLShader* build_shader(GstGlowfilter* self, const gchar* vertex, const gchar* fragment,
                                 const char* fragment_failure, gboolean post = TRUE)
{
    // Needs the GL thread. On success the caller owns the returned shader; on failure the
    // half-built one is released here. A null vertex or fragment source stands for GStreamer's
    // default stage.
    GstGLContext* context = GST_GL_BASE_FILTER(self)->context;
    GError* error = nullptr;
    GstGLShader* shader = gst_gl_shader_new(context);
    GstGLSLStage* vstage = vertex ? gst_glsl_stage_new_with_string(context, GL_VERTEX_SHADER, GST_GLSL_VERSION_NONE,
                                                                   static_cast<GstGLSLProfile>(
                                                                       GST_GLSL_PROFILE_ES
                                                                       | GST_GLSL_PROFILE_COMPATIBILITY),
                                                                   vertex)
                                  : gst_glsl_stage_new_default_vertex(context);
    if (!vstage) {
        g_set_error(&error, GST_GLSL_ERROR, GST_GLSL_ERROR_COMPILE, "Failed to create shader vertex stage");
    } else if (!gst_gl_shader_compile_attach_stage(shader, vstage, &error)) {
        vstage = nullptr; /* consumed */
    } else {
        GstGLSLStage* fstage = fragment ? fragment_stage(context, fragment, &error)
                                        : gst_glsl_stage_new_default_fragment(context);
        if (!fstage) {
            // fragment_failure is only the fallback text: a compile error already reported by
            // fragment_stage says more and is kept.
            if (!error) {
                g_set_error(&error, GST_GLSL_ERROR, GST_GLSL_ERROR_COMPILE, "%s", fragment_failure);
            }
        } else if (gst_gl_shader_compile_attach_stage(shader, fstage, &error) && gst_gl_shader_link(shader, &error)) {
            return shader;
        }
    }
    GST_WARNING_OBJECT(self, "error: %s", error ? error->message : "unknown");
    if (post) {
        GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND, ("%s", error ? error->message : fragment_failure), (nullptr));
    }
    g_clear_error(&error);
    gst_object_unref(shader);
    return nullptr;
}

/* The beauty shader, built when there is none and a new source asks for one; a reference for
 * the caller, or null. */
static GstGLShader* beauty_shader(GstGlowfilter* self)
{
    GST_OBJECT_LOCK(self);
    if (!self->shader) {
        if (!self->new_source) {
            GST_OBJECT_UNLOCK(self);
            return nullptr;
        }
        GstGLShader* shader = build_shader(self, self->vertex, self->fragment, "Failed to create shader fragment stage");
        if (!shader) {
            GST_OBJECT_UNLOCK(self);
            return nullptr;
        }
        self->shader = shader;
        // An own vertex source also makes the program count as not built-in, because the copy and
        // the multi-pass shaders use the default vertex stage and would ignore it.
        self->builtin_shader = self->builtin_fragment && !self->vertex;
        self->new_source = FALSE;
        // Uniforms of a freshly linked program are 0, whereas the "off" value of both levels is 1,
        // so they have to be sent again even if no property changed.
        self->new_uniforms = TRUE;
    }
    // The caller gets its own reference because the lock is released before drawing: a write to
    // the "shader" property may replace self->shader in the meantime.
    GstGLShader* shader = static_cast<GstGLShader*>(gst_object_ref(self->shader));
    if (self->new_uniforms && self->uniforms) {
        gst_gl_shader_use(shader);
        apply_uniforms(self, shader, self->uniforms);
        self->new_uniforms = FALSE;
    }
    GST_OBJECT_UNLOCK(self);
    return shader;
}

static GstGLShader* sticker_shader(GstGlowfilter* self)
{
    GST_OBJECT_LOCK(self);
    // Built with the first sticker and kept until GL stop. It shares the vertex source of the
    // beauty program, so an own vertex stage applies to stickers too.
    if (!self->effect_shader) {
        self->effect_shader = build_shader(self, self->vertex, stickerFragmentSource(), "Failed to create effect shader stage");
    }
    GstGLShader* shader = self->effect_shader ? static_cast<GstGLShader*>(gst_object_ref(self->effect_shader)) : nullptr;
    GST_OBJECT_UNLOCK(self);
    return shader;
}

/* Uniforms and attribute locations shared by the beauty and sticker passes. */
static void pass_setup(GstGlowfilter* self, GstGLShader* shader, gfloat width, gfloat height, gboolean beauty)
{
    GstGLFilter* filter = GST_GL_FILTER(self);
    const GstGLFuncs* gl = GST_GL_BASE_FILTER(self)->context->gl_vtable;
    // Only the beauty pass clears. Stickers are drawn into the same output texture afterwards, and
    // a clear would wipe the picture beneath them.
    if (beauty) {
        gl->ClearColor(0.f, 0.f, 0.f, 1.f);
        gl->Clear(GL_COLOR_BUFFER_BIT);
    }
    gst_gl_shader_use(shader);
    // "tex" is a texture unit, not a texture name: the caller binds the picture to unit 0 before
    // it draws.
    gst_gl_shader_set_uniform_1i(shader, "tex", 0);
    gst_gl_shader_set_uniform_1f(shader, "width", width);
    gst_gl_shader_set_uniform_1f(shader, "height", height);
    gst_gl_shader_set_uniform_1f(shader, "time", gfloat(self->time));
    // The locations differ from program to program, so they are looked up for each pass. The base
    // class's fullscreen quad and sticker_callback both take them from the filter.
    filter->draw_attr_position_loc = gst_gl_shader_get_attribute_location(shader, "a_position");
    filter->draw_attr_texture_loc = gst_gl_shader_get_attribute_location(shader, "a_texcoord");
    if (beauty) {
        GST_OBJECT_LOCK(self);
        const gint slim = self->slim_level;
        GST_OBJECT_UNLOCK(self);
        /* The effect lock is held by filter_texture around the passes. */
        if (slim > 0 && self->face_count > 0) {
            // Slimming follows the first face only. Landmarks 0 to 7 are paired with 16 down to 9,
            // so entry i of one side faces entry i of the other; landmark 8 is in neither. Pixels
            // become fractions of the picture: x = 320 at width 640 gives 0.5.
            const FACE_POINT* p = self->state->facePoints.data();
            gfloat left[16], right[16];
            const int rightIndex[8] = {16, 15, 14, 13, 12, 11, 10, 9};
            for (int i = 0; i < 8; ++i) {
                left[2 * i] = gfloat(p[i].x) / width;
                left[2 * i + 1] = gfloat(p[i].y) / height;
                right[2 * i] = gfloat(p[rightIndex[i]].x) / width;
                right[2 * i + 1] = gfloat(p[rightIndex[i]].y) / height;
            }
            const gfloat delta[8] = {0.001f, 0.001f, 0.003f, 0.003f, 0.005f, 0.005f, 0.001f, 0.001f};
            gst_gl_shader_set_uniform_2fv(shader, "leftContourPoints", 8, left);
            gst_gl_shader_set_uniform_2fv(shader, "rightContourPoints", 8, right);
            gst_gl_shader_set_uniform_1fv(shader, "deltaArray", 8, delta);
            gst_gl_shader_set_uniform_1i(shader, "arraySize", 8);
        } else {
            // Sent explicitly because a program keeps its uniforms between frames: without it the
            // contour of the last face would still apply after the face or the level is gone.
            gst_gl_shader_set_uniform_1i(shader, "arraySize", 0);
        }
    }
}

static gboolean float_field(const GstStructure* s, const char* name, gfloat* out)
{
    // On a null structure, a missing field or a value that is not a float, out is left untouched,
    // so callers preset it with the default.
    const GValue* value = s ? gst_structure_get_value(s, name) : nullptr;
    if (!value || !G_VALUE_HOLDS_FLOAT(value)) {
        return FALSE;
    }
    *out = g_value_get_float(value);
    return TRUE;
}

/* What the beauty pass has to do. */
enum class BeautyWork {
    Copy,      /* the built-in program with nothing to change: a plain copy gives the same pixels */
    Passes,    /* the built-in program with something to do: its multi-pass form */
    OwnShader, /* another program (own fragment or vertex source, or a shader set): as it is */
};

// Separate bits, so their sum picks the program in combine_shaders: slimming plus smoothing is 1 +
// 4 = 5.
enum BeautyStep { STEP_SLIM = 1, STEP_WHITEN = 2, STEP_SMOOTH = 4 };

struct BeautyPlan {
    // The default leaves the current program as it is, which is right whenever beauty_shader did
    // not build it from the built-in source.
    BeautyWork work = BeautyWork::OwnShader;
    int steps = 0; /* BeautyStep bits */
};

/* The effect lock is held. */
static BeautyPlan beauty_plan(GstGlowfilter* self)
{
    BeautyPlan plan;
    GST_OBJECT_LOCK(self);
    gfloat sigma = 1.f, skin = 1.f;
    float_field(self->uniforms, "sigmaD", &sigma);
    float_field(self->uniforms, "skinalpha", &skin);
    // beauty_shader must have run before this in the same frame, as it decides builtin_shader when
    // it builds the program.
    if (self->builtin_shader) {
        // Slimming needs a face as well as a level, so with slim-face above 0 but no face in the
        // picture it costs nothing. The other two count from their uniforms: soften-skin 0 gives a
        // sigma of 1 and is no step.
        plan.steps = (self->slim_level > 0 && self->face_count > 0 ? STEP_SLIM : 0) | (skin > 1.f ? STEP_WHITEN : 0)
                     | (sigma > 1.f ? STEP_SMOOTH : 0);
        plan.work = plan.steps ? BeautyWork::Passes : BeautyWork::Copy;
    }
    GST_OBJECT_UNLOCK(self);
    return plan;
}

static void clear_multipass_shaders(GstGlowfilter* self)
{
    gst_clear_object(&self->figures_shader);
    gst_clear_object(&self->edge_shader);
    for (GstGLShader*& shader : self->combine_shaders) {
        gst_clear_object(&shader);
    }
}

/* The shaders of the built-in program's multi-pass form for these steps, built on first use and
 * kept; the full-size one, or null (and the one-pass program from then on) when one of them
 * cannot be built. */
static GstGLShader* multipass_shaders(GstGlowfilter* self, int steps)
{
    if (self->multipass_failed) {
        return nullptr;
    }
    // A reference to the array slot, so the assignment below stores the shader for later frames.
    GstGLShader*& combine = self->combine_shaders[steps & 7];
    if (!combine) {
        // The defines have to come before the source that tests them. Steps 6 yields WHITEN and
        // SMOOTH but not SLIM, so the program holds just the work this plan needs.
        const std::string source = std::string(GLOW_PRECISION) + (steps & STEP_SLIM ? "#define SLIM\n" : "")
                                   + (steps & STEP_WHITEN ? "#define WHITEN\n" : "")
                                   + (steps & STEP_SMOOTH ? "#define SMOOTH\n" : "") + beautyCombineSource();
        combine = build_shader(self, nullptr, source.c_str(), "Failed to create shader fragment stage", FALSE);
    }
    // Built even for slimming alone, which does not draw with it, so that a failure shows before
    // anything of the multi-pass form has been used.
    if (!self->figures_shader) {
        self->figures_shader = build_shader(self, nullptr, beautyNeighbourhoodSource(),
                                            "Failed to create shader fragment stage", FALSE);
    }
    if (!self->edge_shader) {
        self->edge_shader = build_shader(self, nullptr, beautyEdgeSource(), "Failed to create shader fragment stage",
                                         FALSE);
    }
    if (!combine || !self->figures_shader || !self->edge_shader) {
        // Drops the ones that did build too, as the multi-pass form is not tried again before the
        // next GL start.
        clear_multipass_shaders(self);
        self->multipass_failed = TRUE;
        GST_WARNING_OBJECT(self, "the beauty passes cannot be built; the one-pass program is used");
        return nullptr;
    }
    return combine;
}

constexpr int kToneSize = 1024;

/* Quarter-size targets for the neighbourhood figures of a width x height picture (the first
 * read back with nearest samples, the second with linear ones) and the smoothing's curves.
 * FALSE when they cannot be made. Leaves another framebuffer bound. */
static gboolean ensure_figures(GstGlowfilter* self, gint width, gint height)
{
    const GstGLFuncs* gl = GST_GL_BASE_FILTER(self)->context->gl_vtable;
    // Rounded up so that the last partial block keeps a pixel of its own: 640 gives 160, and 642
    // gives 161.
    const gint w = (width + 3) / 4, h = (height + 3) / 4;
    // The usual case on every frame after the first. The size fields are filled in only at the
    // very end, so they match only targets that were made completely.
    if (self->figures_tex[0] && self->figures_width == w && self->figures_height == h) {
        return TRUE;
    }
    // Removes targets of another size, or does nothing the first time. The tone curves are freed
    // and rebuilt with them.
    free_figures(self);
    if (!gl->GenFramebuffers || w <= 0 || h <= 0) {
        return FALSE;
    }
    gl->GenTextures(2, self->figures_tex);
    gl->GenFramebuffers(2, self->figures_fbo);
    gboolean complete = TRUE;
    for (int i = 0; i < 2; ++i) {
        const GLint sampling = i == 0 ? GL_NEAREST : GL_LINEAR;
        gl->BindTexture(GL_TEXTURE_2D, self->figures_tex[i]);
        gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, sampling);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, sampling);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->BindFramebuffer(GL_FRAMEBUFFER, self->figures_fbo[i]);
        gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, self->figures_tex[i], 0);
        complete = complete && gl->CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    /* Red: hard light five times over h = 1/2 + e, e from -1/4 to 1/4; green: cube root of 0..1. */
    std::vector<uint8_t> tone(kToneSize * 4, 255);
    for (int i = 0; i < kToneSize; ++i) {
        // i runs over h from 0.25 to 0.75. Each round pushes h away from 1/2: 0.25 goes to 0.125,
        // 0.03125, 0.00195 and on to practically 0, so the first entry is 0 and, by symmetry, the
        // last is 255.
        double h = 0.5 + (-0.25 + 0.5 * i / (kToneSize - 1));
        for (int k = 0; k < 5; ++k) {
            h = h <= 0.5 ? 2.0 * h * h : 1.0 - 2.0 * (1.0 - h) * (1.0 - h);
        }
        tone[size_t(i) * 4] = uint8_t(std::lround(std::clamp(h, 0.0, 1.0) * 255.0));
        // Entry 128 stands for 128 / 1023 = 0.125, whose cube root is 0.5, and is stored as 128.
        tone[size_t(i) * 4 + 1] = uint8_t(std::lround(std::cbrt(double(i) / (kToneSize - 1)) * 255.0));
    }
    gl->GenTextures(1, &self->tone_tex);
    gl->BindTexture(GL_TEXTURE_2D, self->tone_tex);
    gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kToneSize, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, tone.data());
    gl->PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    /* Nearest: the curves change by at most 2/255 from one entry to the next, and the
     * smoothing scales them down by 0.08 or more. */
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->BindTexture(GL_TEXTURE_2D, 0);
    // Checked only here, after all names exist, so that free_figures can remove everything
    // together.
    if (!complete) {
        GST_WARNING_OBJECT(self, "no %dx%d framebuffer for the beauty passes", w, h);
        free_figures(self);
        return FALSE;
    }
    self->figures_width = w;
    self->figures_height = h;
    return TRUE;
}

/* One quarter-size pass from source (unit 0) into framebuffer fbo; the steps of the program are
 * those of the full-size picture. */
static void figures_pass(GstGlowfilter* self, GstGLShader* shader, GLuint source, GLuint fbo)
{
    GstGLFilter* filter = GST_GL_FILTER(self);
    const GstGLFuncs* gl = GST_GL_BASE_FILTER(self)->context->gl_vtable;
    // Leaves its own framebuffer bound and the viewport at quarter size, so the caller has to
    // restore both before it draws the full-size picture.
    gl->BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl->Viewport(0, 0, self->figures_width, self->figures_height);
    gst_gl_shader_use(shader);
    gst_gl_shader_set_uniform_1i(shader, "tex", 0);
    gst_gl_shader_set_uniform_1f(shader, "width", gfloat(self->out_width.load()));
    gst_gl_shader_set_uniform_1f(shader, "height", gfloat(self->out_height.load()));
    filter->draw_attr_position_loc = gst_gl_shader_get_attribute_location(shader, "a_position");
    filter->draw_attr_texture_loc = gst_gl_shader_get_attribute_location(shader, "a_texcoord");
    gl->ActiveTexture(GL_TEXTURE0);
    gl->BindTexture(GL_TEXTURE_2D, source);
    gst_gl_filter_draw_fullscreen_quad(filter);
}

/* The built-in program as three passes; FALSE when they cannot run (nothing drawn then). Called
 * with the output's framebuffer bound and the input texture sampled nearest. */
static gboolean draw_multipass(GstGlowfilter* self, GstGLMemory* in_tex, int steps)
{
    GstGLFilter* filter = GST_GL_FILTER(self);
    const GstGLFuncs* gl = GST_GL_BASE_FILTER(self)->context->gl_vtable;
    const gint width = self->out_width.load(), height = self->out_height.load();
    GstGLShader* shader = multipass_shaders(self, steps);
    if (!shader) {
        return FALSE;
    }
    // Slimming alone reads no neighbourhood figures, so both small passes and their textures are
    // left out.
    const gboolean figures = (steps & (STEP_WHITEN | STEP_SMOOTH)) != 0;
    if (figures) {
        const gboolean made = ensure_figures(self, width, height);
        if (made) {
            // The order matters: the edge pass reads the texture the first pass has just written.
            // The full-size pass then reads only the second texture.
            figures_pass(self, self->figures_shader, gst_gl_memory_get_texture_id(in_tex), self->figures_fbo[0]);
            figures_pass(self, self->edge_shader, self->figures_tex[0], self->figures_fbo[1]);
        }
        // Done on failure too: the one-pass program that takes over draws into whatever
        // framebuffer and viewport are set.
        gl->BindFramebuffer(GL_FRAMEBUFFER, gst_gl_framebuffer_get_id(filter->fbo));
        gl->Viewport(0, 0, width, height);
        if (!made) {
            return FALSE;
        }
    }
    pass_setup(self, shader, gfloat(width), gfloat(height), TRUE);
    GST_OBJECT_LOCK(self);
    // Applied on every frame, as each combination of steps is a program with uniforms of its own.
    // It comes after pass_setup, which puts the shader in use, and before the computed values
    // below, so those win over fields of the same name.
    if (self->uniforms) {
        apply_uniforms(self, shader, self->uniforms);
    }
    gfloat sigma = 1.f, skin = 1.f;
    float_field(self->uniforms, "sigmaD", &sigma);
    float_field(self->uniforms, "skinalpha", &skin);
    GST_OBJECT_UNLOCK(self);
    /* What the program's steps take from the levels alone (see beautyCombineSource); without
     * smoothing of its own, the whitened picture is smoothed at level 2. */
    const gfloat x = (skin - 1.f) / 10.f;
    // The seventh power keeps low levels almost without effect: skin 7 gives x = 0.6 and a limit
    // of about 0.028, while the top value 11 gives 1. The clamp holds values written directly
    // through "uniforms" to the same range.
    const gfloat limit = std::clamp(x * x * x * x * x * x * x, 0.f, 1.f);
    // A sigma of 4.2 gives 0.02 * 3.2 = 0.064. Without the smoothing step the fixed 2 gives 0.02.
    gst_gl_shader_set_uniform_1f(shader, "smoothScale", 0.02f * ((steps & STEP_SMOOTH ? sigma : 2.f) - 1.f));
    gst_gl_shader_set_uniform_1f(shader, "whitenLimit", limit);
    gst_gl_shader_set_uniform_1f(shader, "whitenSkin", 0.02f * skin);
    gst_gl_shader_set_uniform_1f(shader, "whitenOther", 0.02f * limit * 10.f);
    // Texture units: the picture on 0, the figures on 1, the curves on 2. They must match the
    // ActiveTexture calls below.
    gst_gl_shader_set_uniform_1i(shader, "figures", 1);
    gst_gl_shader_set_uniform_1i(shader, "tone", 2);
    gl->ActiveTexture(GL_TEXTURE2);
    gl->BindTexture(GL_TEXTURE_2D, figures ? self->tone_tex : 0);
    gl->ActiveTexture(GL_TEXTURE1);
    gl->BindTexture(GL_TEXTURE_2D, figures ? self->figures_tex[1] : 0);
    gl->ActiveTexture(GL_TEXTURE0);
    gl->BindTexture(GL_TEXTURE_2D, gst_gl_memory_get_texture_id(in_tex));
    gst_gl_filter_draw_fullscreen_quad(filter);
    gl->ActiveTexture(GL_TEXTURE2);
    gl->BindTexture(GL_TEXTURE_2D, 0);
    gl->ActiveTexture(GL_TEXTURE1);
    gl->BindTexture(GL_TEXTURE_2D, 0);
    // Unit 0 has to be active on return, because beauty_callback goes on to bind the input texture
    // without choosing a unit.
    gl->ActiveTexture(GL_TEXTURE0);
    return TRUE;
}

static gboolean beauty_callback(GstGLFilter* filter, GstGLMemory* in_tex, gpointer data)
{
    GstGlowfilter* self = GST_GLOWFILTER(filter);
    // Fetched even when a copy or the multi-pass form is drawn in the end: this call settles
    // builtin_shader, which the plan needs, and the program is the fallback for both.
    GstGLShader* shader = beauty_shader(self);
    if (!shader) {
        return FALSE;
    }
    const GstGLFuncs* gl = GST_GL_BASE_FILTER(self)->context->gl_vtable;
    const BeautyPlan plan = beauty_plan(self);
    if (plan.work == BeautyWork::Copy) {
        /* Same pixels for a fraction of the cost: the software renderer runs every branch of
         * the beauty program whatever the uniforms say. */
        if (!self->copy_shader) {
            self->copy_shader = gst_gl_shader_new_default(GST_GL_BASE_FILTER(self)->context, nullptr);
        }
        // Swaps the reference held, so the single unref at the end fits either shader. If the copy
        // shader cannot be made, the beauty program is drawn instead.
        if (self->copy_shader) {
            gst_object_unref(shader);
            shader = static_cast<GstGLShader*>(gst_object_ref(self->copy_shader));
        }
    }
    gl->ActiveTexture(GL_TEXTURE0);
    gl->BindTexture(GL_TEXTURE_2D, gst_gl_memory_get_texture_id(in_tex));
    // Sampling belongs to the texture and not to the pass. It is set to nearest for the beauty
    // programs and put back to linear at the end, since the sticker and 3D passes are handed the
    // same input texture.
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    /* The built-in program's neighbourhoods read about seventy input pixels for every output
     * pixel; its multi-pass form takes them once per 4x4 block instead. */
    const gboolean drawn = plan.work == BeautyWork::Passes && draw_multipass(self, in_tex, plan.steps);
    // Reached for a copy, for an own shader, and when the multi-pass form could not run; in that
    // last case shader is still the complete one-pass program.
    if (!drawn) {
        pass_setup(self, shader, gfloat(self->out_width.load()), gfloat(self->out_height.load()), TRUE);
        gl->ActiveTexture(GL_TEXTURE0);
        gl->BindTexture(GL_TEXTURE_2D, gst_gl_memory_get_texture_id(in_tex));
        gst_gl_filter_draw_fullscreen_quad(filter);
    }
    gl->BindTexture(GL_TEXTURE_2D, gst_gl_memory_get_texture_id(in_tex));
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gst_object_unref(shader);
    return TRUE;
}

/* ---- stickers ------------------------------------------------------------------------ */

struct StickerDraw {
    GstGlowfilter* self;
    GstVexaEffect* effect;
    GLuint texture;
    int quads;
};

static gboolean ensure_sticker_textures(GstGlowfilter* self, GstVexaEffect& effect)
{
    // Empty pixels mean the upload has been done, so each sticker uploads once, on its first drawn
    // frame, and all its frames together.
    if (effect.pixels.empty()) {
        return TRUE;
    }
    const GstGLFuncs* gl = GST_GL_BASE_FILTER(self)->context->gl_vtable;
    for (size_t i = 0; i < effect.frames.size(); ++i) {
        StickerFrame& frame = effect.frames[i];
        gl->GenTextures(1, &frame.textureId);
        gl->BindTexture(GL_TEXTURE_2D, frame.textureId);
        gl->PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, effect.canvasWidth, effect.canvasHeight, 0, GL_RGBA,
                       GL_UNSIGNED_BYTE, effect.pixels[i].data());
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    gl->BindTexture(GL_TEXTURE_2D, 0);
    // The textures now hold the images. clear alone would keep the outer vector's storage, hence
    // the shrink; from here on the emptiness marks the sticker as uploaded.
    effect.pixels.clear();
    effect.pixels.shrink_to_fit();
    return TRUE;
}

static gboolean sticker_callback(GstGLFilter* filter, GstGLMemory*, gpointer data)
{
    auto* draw = static_cast<StickerDraw*>(data);
    GstGlowfilter* self = draw->self;
    GstGLShader* shader = sticker_shader(self);
    if (!shader) {
        return FALSE;
    }
    GstGLContext* context = GST_GL_BASE_FILTER(self)->context;
    const GstGLFuncs* gl = context->gl_vtable;
    pass_setup(self, shader, gfloat(draw->effect->canvasWidth), gfloat(draw->effect->canvasHeight), FALSE);
    gl->ActiveTexture(GL_TEXTURE0);
    gl->BindTexture(GL_TEXTURE_2D, draw->texture);

    // Made with the first sticker after GL start. The vertex array object is optional: where the
    // context has none, vao stays 0 and the attributes are set up without it.
    if (!self->vbo) {
        if (gl->GenVertexArrays) {
            gl->GenVertexArrays(1, &self->vao);
        }
        gl->GenBuffers(1, &self->vbo);
        gl->GenBuffers(1, &self->ebo);
    }
    // Bound before the element buffer, because that binding is recorded in the vertex array
    // object. For the same reason the object is unbound first below, so it does not lose its
    // element buffer.
    if (self->vao) {
        gl->BindVertexArray(self->vao);
    }
    gl->BindBuffer(GL_ARRAY_BUFFER, self->vbo);
    gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, self->ebo);
    if (!self->index_uploaded) {
        // Uploads the indices for as many quads as there can be faces, so later draws with any
        // number of quads need no new upload.
        gl->BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(self->state->quadIndices.size() * sizeof(uint16_t)),
                       self->state->quadIndices.data(), GL_STATIC_DRAW);
        self->index_uploaded = TRUE;
    }
    // Only the quads in use are sent, 80 bytes each: three faces make 240 bytes.
    gl->BufferData(GL_ARRAY_BUFFER, GLsizeiptr(draw->quads * 20 * sizeof(float)), self->state->quadVertices.data(),
                   GL_DYNAMIC_DRAW);
    const GLint position = filter->draw_attr_position_loc;
    const GLint texcoord = filter->draw_attr_texture_loc;
    if (position >= 0) {
        // The stride of 20 bytes is one vertex of five floats: position at byte 0, texture
        // coordinates at byte 12. A location below 0 means the program has no such attribute, and
        // the array is left out.
        gl->VertexAttribPointer(GLuint(position), 3, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(0));
        gl->EnableVertexAttribArray(GLuint(position));
    }
    if (texcoord >= 0) {
        gl->VertexAttribPointer(GLuint(texcoord), 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(12));
        gl->EnableVertexAttribArray(GLuint(texcoord));
    }
    // Six indices per quad, so three faces draw 18. The null pointer is an offset into the bound
    // element buffer.
    gl->DrawElements(GL_TRIANGLES, 6 * draw->quads, GL_UNSIGNED_SHORT, nullptr);
    if (self->vao) {
        gl->BindVertexArray(0);
    }
    gl->BindBuffer(GL_ARRAY_BUFFER, 0);
    gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (position >= 0) {
        gl->DisableVertexAttribArray(GLuint(position));
    }
    if (texcoord >= 0) {
        gl->DisableVertexAttribArray(GLuint(texcoord));
    }
    gst_object_unref(shader);
    return TRUE;
}

/* Effect lock held. */
static void sticker_pass(GstGlowfilter* self, GstGLMemory* in_tex, GstGLMemory* out_tex)
{
    GstGLFilter* filter = GST_GL_FILTER(self);
    const int W = self->out_width.load();
    const int H = self->out_height.load();
    // Never more than the buffers hold, so the face loop stays within facePoints, faceInfo and
    // quadVertices.
    const int faces = MIN(self->face_count, self->capacity);
    // Stickers are drawn in the order they were added, so later ones lie on top. The list cannot
    // change during the loop: removals are queued and the worker needs the effect lock to carry
    // them out.
    for (auto& holder : self->state->effects) {
        GstVexaEffect& effect = *holder;
        if (effect.finished) {
            continue;
        }
        const StickerStep step = stickerBeginFrame(effect, self->time, faces);
        for (int i = 0; i < step.completions; ++i) {
            // Handlers run on this thread under the effect lock. Writing "remove-effect" from one
            // is in keeping with the lock order, as it takes the object lock and then the command
            // lock.
            g_signal_emit(self, glowfilter_signals[SIGNAL_COMPLETE_EFFECT], 0, effect.id);
        }
        // Without a face, a face sticker leaves the round here: it is not drawn and
        // stickerEndFrame is not called for it.
        if (effect.kind == EFFECT_FACE && faces < 1) {
            continue;
        }
        if (step.draw) {
            ensure_sticker_textures(self, effect);
            int quads = 0;
            if (effect.kind == EFFECT_FACE) {
                for (int f = 0; f < faces; ++f) {
                    const StickerQuad q = stickerQuad(effect, W, H, &self->state->facePoints[size_t(f) * kLandmarkCount],
                                                      &self->state->faceInfo[size_t(f)], true);
                    // Quads are packed from the start of the buffer, one per face. The buffer is
                    // shared by all stickers, which works because each one is uploaded and drawn
                    // before the next fills it.
                    std::memcpy(&self->state->quadVertices[size_t(quads) * 20], q.v, sizeof q.v);
                    ++quads;
                }
            } else {
                // A sticker of the other kind is drawn once per frame, whatever the number of
                // faces.
                const StickerQuad q = stickerQuad(effect, W, H, self->state->facePoints.data(), nullptr, false);
                std::memcpy(self->state->quadVertices.data(), q.v, sizeof q.v);
                quads = 1;
            }
            StickerDraw draw{self, &effect, effect.frames[effect.currentFrame].textureId, quads};
            gst_gl_filter_render_to_target(filter, in_tex, out_tex, sticker_callback, &draw);
        }
        const int more = stickerEndFrame(effect);
        for (int i = 0; i < more; ++i) {
            g_signal_emit(self, glowfilter_signals[SIGNAL_COMPLETE_EFFECT], 0, effect.id);
        }
    }
}

/* ---- per frame ----------------------------------------------------------------------- */

static gboolean gst_glowfilter_filter(GstGLFilter* filter, GstBuffer* inbuf, GstBuffer* outbuf)
{
    GstGlowfilter* self = GST_GLOWFILTER(filter);
    // Read again for each buffer, so a changed output format takes effect without a new GL start.
    // These values and the time must be set before the textures are processed, as the passes below
    // work from them.
    self->out_width = GST_VIDEO_INFO_WIDTH(&filter->out_info);
    self->out_height = GST_VIDEO_INFO_HEIGHT(&filter->out_info);
    self->out_fps_n = GST_VIDEO_INFO_FPS_N(&filter->out_info);
    self->out_fps_d = GST_VIDEO_INFO_FPS_D(&filter->out_info);
    // Seconds as a double, from the best clock there is: a PTS of 1,500,000,000 ns gives 1.5. The
    // last resort is the monotonic clock in microseconds, which has a different zero point but
    // still moves forward.
    if (GST_BUFFER_PTS_IS_VALID(inbuf)) {
        self->time = double(GST_BUFFER_PTS(inbuf)) / 1e9;
    } else if (GST_BUFFER_DTS_IS_VALID(inbuf)) {
        self->time = double(GST_BUFFER_DTS(inbuf)) / 1e9;
    } else {
        self->time = double(g_get_monotonic_time()) / 1e6;
    }
    return gst_gl_filter_filter_texture(filter, inbuf, outbuf);
}

static gboolean gst_glowfilter_filter_texture(GstGLFilter* filter, GstGLMemory* in_tex, GstGLMemory* out_tex)
{
    GstGlowfilter* self = GST_GLOWFILTER(filter);
    const GstGLFuncs* gl = GST_GL_BASE_FILTER(self)->context->gl_vtable;
    GST_OBJECT_LOCK(self);
    // Turns a changed level or enable switch into an upload of the uniforms in this frame;
    // beauty_shader does the upload inside the first pass.
    if (self->beauty_changed) {
        self->new_uniforms = TRUE;
        self->beauty_changed = FALSE;
    }
    GST_OBJECT_UNLOCK(self);

    g_mutex_lock(&self->effect_lock);
    /* Stickers taken out by the worker: their textures are freed here, on the GL thread. */
    for (auto& effect : self->state->retired) {
        delete_sticker_textures(self, *effect);
    }
    // Only now are the stickers themselves destroyed: their texture names had to live until the
    // deletion above.
    self->state->retired.clear();
    const gboolean drawn = gst_gl_filter_render_to_target(filter, in_tex, out_tex, beauty_callback, nullptr);
    // Blending is on for stickers only. The beauty pass has to replace the picture, whereas a
    // sticker pixel of alpha 0.25 takes a quarter of its own colour and three quarters of what is
    // already there.
    if (!self->state->effects.empty()) {
        gl->Enable(GL_BLEND);
        gl->BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        sticker_pass(self, in_tex, out_tex);
        gl->Disable(GL_BLEND);
    }
    g_mutex_unlock(&self->effect_lock);

    // The lock is released for a moment between stickers and models, so the worker or a face write
    // may get in. That is why face count and list are read afresh here.
    g_mutex_lock(&self->effect_lock);
    if (!self->state->pass3d->effects.empty()) {
        Effect3DFrame frame;
        frame.filter = filter;
        frame.in_tex = in_tex;
        frame.out_tex = out_tex;
        frame.width = self->out_width.load();
        frame.height = self->out_height.load();
        frame.faceCount = MIN(self->face_count, self->capacity);
        // These point straight into the shared buffers, so they are valid only while the effect
        // lock is held, which covers the whole render call.
        frame.facePoints = self->state->facePoints.data();
        frame.faceInfo = self->state->faceInfo.data();
        GST_OBJECT_LOCK(self);
        frame.useBackground = self->use_custom_background;
        // Copied under the object lock, so the four components are not changed halfway through the
        // copy. Taking it inside the effect lock follows the lock order.
        std::memcpy(frame.background, self->background, sizeof frame.background);
        GST_OBJECT_UNLOCK(self);
        self->state->pass3d->render(frame);
    }
    g_mutex_unlock(&self->effect_lock);
    // Only the beauty pass decides the result; the sticker and 3D passes do not change it.
    return drawn;
}
