/*
 * Draws textured 3D models over a video frame, placed and sized from face landmarks. Configuration
 * structures become effect records; render sets the GL state and runs one filter callback per
 * record, which builds the shader on first use, fetches the model from a cache and draws its
 * meshes for each face. Shader, failure flag and model cache belong to one GL context, so glStart
 * must run before drawing and glStop before the context goes. Colour accumulates from record to
 * record while depth is cleared for each, so list order decides which effect lies on top.
 */
#include "effect3dvertexshader.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "glowshaders.h"
#include "gstvexaobjmodel.h"

namespace glowfilter {

namespace {

// Full float precision in both stages, as the beauty programs have it (glowshaders.h): "mediump"
// lowered the skinning and the texture coordinates to 16-bit floats under Mesa.
const char* kVertexSource = R"(#ifdef GL_ES
precision highp float;
#endif
uniform mat4 M;
uniform mat4 V;
uniform bool HAS_BONES;
uniform mat4 BONES[253];
attribute vec3 vertexPosition_modelspace;
attribute vec2 vertexUV;
attribute vec3 vertexNormal_modelspace;
attribute vec4 boneIDs;
attribute vec4 boneWeights;
varying vec2 UV;
void main()
{
    mat4 skin = mat4(1.0);
    if (HAS_BONES) {
        skin = BONES[int(boneIDs[0])] * boneWeights[0] + BONES[int(boneIDs[1])] * boneWeights[1]
             + BONES[int(boneIDs[2])] * boneWeights[2] + BONES[int(boneIDs[3])] * boneWeights[3];
    }
    gl_Position = V * M * skin * vec4(vertexPosition_modelspace, 1.0);
    UV = vertexUV;
}
)";

// Unlit: the texture's colour and alpha go out unchanged, and the alpha drives the blending set up
// in render. UV must keep the name and type it has in the vertex source, or the program does not
// link.
const char* kFragmentSource = GLOW_PRECISION R"(varying vec2 UV;
uniform sampler2D myTextureSampler;
void main()
{
    gl_FragColor = texture2D(myTextureSampler, UV);
}
)";

// The order is a contract: drawEffect stores the locations under the same indexes and hands them
// to bind in that order. The names must match the attributes of kVertexSource.
const char* kAttributes[5] = {"vertexPosition_modelspace", "vertexUV", "vertexNormal_modelspace", "boneIDs",
                              "boneWeights"};

// Radians per degree, as glm::rotate takes radians: 90 becomes about 1.5708.
constexpr float kDegrees = 0.017453292f;

} // namespace

namespace {
// Gives 0 for a field that is absent or not stored as a double; an integer 1 also reads as 0,
// since GstStructure does not convert types here.
double doubleField(const GstStructure* s, const char* name)
{
    double value = 0.0;
    return gst_structure_get_double(s, name, &value) ? value : 0.0;
}
} // namespace

// Expects a fresh record: the has-flags are only ever raised here, and an absent id keeps its
// earlier value. An absent scale reads as 0, which shrinks the model to nothing.
void readEffect3DConfig(const GstStructure* s, GstVexaEffect3D& e)
{
    gst_structure_get_int(s, "id", &e.id);
    e.kind = 0;
    readDecryptKey(s, e.key);
    // The string belongs to the structure, so it is copied. The flag tells an absent field from an
    // empty one.
    if (const char* model = gst_structure_get_string(s, "model")) {
        e.model = model;
        e.hasModel = true;
    }
    if (const char* uvmap = gst_structure_get_string(s, "uvmap")) {
        e.uvmap = uvmap;
        e.hasUvmap = true;
    }
    e.origin = parseOrigin(gst_structure_get_string(s, "position/anchor"), &e.landmark);
    e.left = doubleField(s, "position/left");
    e.top = doubleField(s, "position/top");
    e.scaleWidth = doubleField(s, "position/scale-width");
    e.scaleHeight = doubleField(s, "position/scale-height");
    e.rotateX = doubleField(s, "position/rotate-x");
    e.rotateY = doubleField(s, "position/rotate-y");
    e.rotateZ = doubleField(s, "position/rotate-z");
    if (const char* animation = gst_structure_get_string(s, "animation")) {
        e.animation = animation;
        e.hasAnimation = true;
    }
}

// The result is in clip units shifted by 1, which drawEffect takes off again. A landmark at x 320
// in a frame 640 wide gives 1.0, the middle; the preset 1.8 ends up at 0.8, near the right edge.
void anchor3D(EffectOrigin origin, int landmark, int W, int H, const FACE_POINT* points, float* x, float* y)
{
    // These values stay for a landmark that cannot be used (no points, index out of range, empty
    // frame) and for an origin without a case; they equal the top right preset.
    float ax = 1.8f, ay = 0.4f;
    switch (origin) {
    case ORIGIN_LANDMARK:
        if (points && landmark >= 0 && landmark < kLandmarkCount && W > 0 && H > 0) {
            ax = 2.f * float(points[landmark].x) / float(W);
            ay = 2.f * float(points[landmark].y) / float(H);
        }
        break;
    case ORIGIN_TOP_LEFT: ax = 0.2f; ay = 0.4f; break;
    case ORIGIN_TOP_RIGHT: ax = 1.8f; ay = 0.4f; break;
    case ORIGIN_BOTTOM_LEFT: ax = 0.2f; ay = 1.6f; break;
    case ORIGIN_BOTTOM_RIGHT: ax = 1.8f; ay = 1.6f; break;
    case ORIGIN_BOTTOM_CENTER: ax = 1.0f; ay = 1.6f; break;
    case ORIGIN_TOP_CENTER: ax = 1.0f; ay = 0.4f; break;
    case ORIGIN_CENTER_CENTER: ax = 1.0f; ay = 1.0f; break;
    }
    *x = ax;
    *y = ay;
}

// Constructor and destructor are defined here because the header only forward-declares
// GstVexaObjModelQueue, and unique_ptr needs the complete type to delete it.
Effect3DPass::Effect3DPass() = default;
Effect3DPass::~Effect3DPass() = default;

void Effect3DPass::glStart()
{
    // A cache for every GL context: the one of an earlier context went with it.
    if (!models_) {
        models_ = std::make_unique<GstVexaObjModelQueue>();
    }
    // A build that failed in an earlier context gets a new attempt in this one.
    shaderFailed_ = false;
}

void Effect3DPass::glStop(const GstGLFuncs*)
{
    // The records go too, so after a restart nothing is drawn until the list is filled again.
    effects.clear();
    models_.reset(); // every model deletes its buffers and textures here, on the GL thread
    if (shader_) {
        gst_object_unref(shader_);
        shader_ = nullptr;
    }
    shaderFailed_ = false;
}

// Returns a reference that the caller owns, or null after posting an element error. Success leaves
// from the innermost branch; each failing step sets line and falls through to the shared reporting
// and cleanup below.
static GstGLShader* build3DShader(GstGLContext* context, GstElement* owner)
{
    // The sources carry no version line, so they are offered as valid for both GLES and desktop
    // compatibility GLSL.
    const GstGLSLProfile profile = static_cast<GstGLSLProfile>(GST_GLSL_PROFILE_ES | GST_GLSL_PROFILE_COMPATIBILITY);
    GError* error = nullptr;
    GstGLShader* shader = gst_gl_shader_new(context);
    GstGLSLStage* vertex = gst_glsl_stage_new_with_string(context, GL_VERTEX_SHADER, GST_GLSL_VERSION_NONE, profile,
                                                          kVertexSource);
    const char* line = nullptr;
    if (!vertex) {
        line = "Failed to create vertex shader stage";
        g_set_error(&error, GST_GLSL_ERROR, GST_GLSL_ERROR_COMPILE, "Failed to create shader vertex stage");
    } else if (!gst_gl_shader_compile_attach_stage(shader, vertex, &error)) {
        line = "Failed to compile vertex shader stage";
    } else {
        GstGLSLStage* fragment = gst_glsl_stage_new_with_string(context, GL_FRAGMENT_SHADER, GST_GLSL_VERSION_NONE,
                                                                profile, kFragmentSource);
        if (!fragment) {
            line = "Failed to compile fragment shader stage";
            g_set_error(&error, GST_GLSL_ERROR, GST_GLSL_ERROR_COMPILE, "Failed to create effect 3d shader stage");
        } else if (!gst_gl_shader_compile_attach_stage(shader, fragment, &error)) {
            line = "Failed to compile fragment shader stage";
        } else if (!gst_gl_shader_link(shader, &error)) {
            line = "Failed to link shader stage";
        } else {
            return shader;
        }
    }
    std::fprintf(stderr, "%s\n", line);
    GST_WARNING("error: %s", error ? error->message : "unknown");
    GST_ELEMENT_ERROR(owner, RESOURCE, NOT_FOUND, ("%s", error ? error->message : line), (nullptr));
    g_clear_error(&error);
    gst_object_unref(shader);
    return nullptr;
}

namespace {

// Borrowed pointers only: it lives on render's stack, which suffices because the filter runs the
// callback before the render call returns.
struct CallbackData {
    Effect3DPass* pass;
    const Effect3DFrame* frame;
    GstVexaEffect3D* effect;
};

// Replaces the target's whole colour, so it has to run before any effect is drawn.
gboolean backgroundCallback(GstGLFilter* filter, GstGLMemory*, gpointer data)
{
    const auto* frame = static_cast<const Effect3DFrame*>(data);
    const GstGLFuncs* gl = GST_GL_BASE_FILTER(filter)->context->gl_vtable;
    gl->ClearColor(frame->background[0], frame->background[1], frame->background[2], frame->background[3]);
    gl->Clear(GL_COLOR_BUFFER_BIT);
    return TRUE;
}

} // namespace

gboolean Effect3DPass::effectCallback(GstGLFilter* filter, GstGLMemory*, gpointer data)
{
    auto* d = static_cast<CallbackData*>(data);
    return d->pass->drawEffect(filter, *d->frame, *d->effect) ? TRUE : FALSE;
}

// Returns false only when there is no shader. A record with nothing to draw, or a model that did
// not load, counts as success.
bool Effect3DPass::drawEffect(GstGLFilter* filter, const Effect3DFrame& frame, GstVexaEffect3D& effect)
{
    GstGLContext* context = GST_GL_BASE_FILTER(filter)->context;
    const GstGLFuncs* gl = context->gl_vtable;
    if (!shader_) {
        if (shaderFailed_) {
            return false;
        }
        shader_ = build3DShader(context, GST_ELEMENT(filter));
        if (!shader_) {
            shaderFailed_ = true; // posted once; no new attempt on every frame
            return false;
        }
    }
    // An effect without a model or a default texture has nothing to draw.
    if (!effect.hasModel || !effect.hasUvmap || !models_) {
        return true;
    }
    // Depth starts afresh for each effect but is shared by its faces and meshes: a later effect
    // covers an earlier one whatever their depths, while within one effect the nearer surface
    // wins.
    gl->Clear(GL_DEPTH_BUFFER_BIT);
    gst_gl_shader_use(shader_);
    for (int i = 0; i < 5; ++i) {
        // An attribute the linked program does not use, such as the normal that the vertex source
        // never reads, may come back as -1.
        locations_[i] = gst_gl_shader_get_attribute_location(shader_, kAttributes[i]);
    }
    const char* animation = effect.hasAnimation ? effect.animation.c_str() : nullptr;
    // The lookup goes by model name alone, so records naming the same model can meet the same
    // object. That is why texture map, bone linker and rotation are set again on each draw.
    GstVexaObjModel* model = models_->findModel(effect.model);
    if (model) {
        model->setDefaultUvmap(effect.uvmap);
        model->setBoneLinker(animation);
    } else {
        model = models_->addModel(gl, effect.model.c_str(), effect.uvmap.c_str(), animation);
        if (!model) {
            return true; // tried again on the next frame
        }
    }
    const int W = frame.width, H = frame.height;
    std::vector<glm::mat4> bones;
    for (int i = 0; i < frame.faceCount; ++i) {
        // The landmarks of all faces lie in one array, kLandmarkCount per face: face 2 starts at 2
        // * kLandmarkCount. The array must cover faceCount faces, and faceInfo needs an entry for
        // each.
        const FACE_POINT* points = frame.facePoints + size_t(i) * kLandmarkCount;
        const GstVexaFaceInfo& info = frame.faceInfo[i];
        float ax = 0.f, ay = 0.f;
        anchor3D(effect.origin, effect.landmark, W, H, points, &ax, &ay);
        const float faceWidth = float(faceDistance(points[0], points[16]));
        const float faceHeight = float(faceDistance(points[8], points[24]));
        float sx = 0.f, sy = 0.f, rx = 0.f, ry = 0.f, rz = 0.f;
        // With a linked skeleton the size comes from the record alone and the view rotation stays
        // 0: scales 1 and 2 give sx 0.6 and sy 1.2, however large the face is.
        if (model->skeletonLinked()) {
            const float m = float(std::max(effect.scaleWidth, effect.scaleHeight));
            sx = m * 0.3f;
            sy = m * 0.6f;
        } else {
            // The face's share of the frame times the record's scale: a face 160 pixels wide in a
            // 640 frame with scale 2 gives 0.5. An empty frame gives 0 instead of dividing by
            // zero.
            sx = W > 0 ? faceWidth / float(W) * float(effect.scaleWidth) : 0.f;
            sy = H > 0 ? faceHeight / float(H) * float(effect.scaleHeight) : 0.f;
            rx = -info.angle_x * kDegrees;
            ry = -info.angle_y * kDegrees;
            rz = info.angle_z * kDegrees;
        }
        // The record's own rotation is passed on as configured, with no conversion to radians, and
        // kept apart from the head pose that goes into V.
        model->setRotationCorrection(float(effect.rotateX), float(effect.rotateY), float(effect.rotateZ));
        for (int m = 0; m < model->getMeshesSize(); ++m) {
            const glm::mat4 M = model->getNormalizationMatrix();
            // Vertices meet these steps in reverse: turned about z, y and x, then scaled, then
            // moved. Scaling after the turn keeps sx and sy along the screen's axes. An offset
            // counts in frame sizes: left 0.1 moves the model by 0.2 clip units, a tenth of the
            // width.
            glm::mat4 V = glm::translate(glm::mat4(1.f), glm::vec3(2.f * float(effect.left) + ax - 1.f,
                                                                   2.f * float(effect.top) + ay - 1.f, 0.f));
            V = glm::scale(V, glm::vec3(sx, sy, 1.f));
            V = glm::rotate(V, rx, glm::vec3(1, 0, 0));
            V = glm::rotate(V, ry, glm::vec3(0, 1, 0));
            V = glm::rotate(V, rz, glm::vec3(0, 0, 1));
            const bool skeleton = model->hasSkeleton();
            if (skeleton) {
                model->boneTransform(bones, points, info);
            }
            gst_gl_shader_set_uniform_matrix_4fv(shader_, "M", 1, FALSE, glm::value_ptr(M));
            gst_gl_shader_set_uniform_matrix_4fv(shader_, "V", 1, FALSE, glm::value_ptr(V));
            // Set for each mesh, as a uniform keeps its last value and a mesh without bones would
            // otherwise be skinned with the previous matrices.
            gst_gl_shader_set_uniform_1i(shader_, "HAS_BONES", skeleton ? 1 : 0);
            if (skeleton && !bones.empty()) {
                // Matrices past kMaxBones are not uploaded, as the shader's array has a fixed
                // size.
                const gint count = gint(std::min<size_t>(bones.size(), kMaxBones));
                gst_gl_shader_set_uniform_matrix_4fv(shader_, "BONES", count, FALSE, glm::value_ptr(bones[0]));
            }
            gst_gl_shader_set_uniform_1i(shader_, "myTextureSampler", 0);
            // bind selects the mesh that draw, which takes no index, then draws.
            model->bind(m, locations_[0], locations_[1], locations_[2], locations_[3], locations_[4]);
            model->draw();
        }
    }
    // Attribute arrays, vertex array and buffer bindings are context state; left set, they would
    // leak into later drawing that shares the context.
    for (int location : locations_) {
        if (location >= 0) {
            gl->DisableVertexAttribArray(GLuint(location));
        }
    }
    // The function pointer is null on contexts without vertex array objects, such as plain GLES 2.
    if (gl->BindVertexArray) {
        gl->BindVertexArray(0);
    }
    gl->BindBuffer(GL_ARRAY_BUFFER, 0);
    gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

void Effect3DPass::render(const Effect3DFrame& frame)
{
    GstGLContext* context = GST_GL_BASE_FILTER(frame.filter)->context;
    const GstGLFuncs* gl = context->gl_vtable;
    const bool desktop = (gst_gl_context_get_gl_api(context) & (GST_GL_API_OPENGL | GST_GL_API_OPENGL3)) != 0;
    gl->Enable(GL_BLEND);
    gl->BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl->Enable(GL_DEPTH_TEST);
    gl->DepthFunc(GL_LESS);
    gl->Enable(GL_CULL_FACE);
    gl->CullFace(GL_BACK);
    gl->FrontFace(GL_CW);
    // Geometry past the near or far plane is kept with its depth clamped instead of being cut off.
    // Core GLES has no such switch, hence the API test.
    if (desktop) {
        gl->Enable(GL_DEPTH_CLAMP);
    }
    if (frame.useBackground) {
        gst_gl_filter_render_to_target(frame.filter, frame.in_tex, frame.out_tex, backgroundCallback,
                                       const_cast<Effect3DFrame*>(&frame));
    }
    // Without faces only the background, if asked for, is drawn.
    if (frame.faceCount > 0) {
        for (auto& effect : effects) {
            CallbackData data{this, &frame, effect.get()};
            gst_gl_filter_render_to_target(frame.filter, frame.in_tex, frame.out_tex, effectCallback, &data);
        }
    }
    if (desktop) {
        gl->Disable(GL_DEPTH_CLAMP);
    }
    gl->Disable(GL_CULL_FACE);
    gl->Disable(GL_DEPTH_TEST);
    gl->Disable(GL_BLEND);
    // Counter-clockwise is GL's default winding, put back for whatever draws next in this context.
    gl->FrontFace(GL_CCW);
}

} // namespace glowfilter
