#include "effect3dvertexshader.h"

#include <cstring>

namespace glowfilter {

class GstVexaObjModelQueue {};

namespace {
double doubleField(const GstStructure* s, const char* name)
{
    double value = 0.0;
    return gst_structure_get_double(s, name, &value) ? value : 0.0;
}
} // namespace

void readEffect3DConfig(const GstStructure* s, GstVexaEffect3D& e)
{
    gst_structure_get_int(s, "id", &e.id);
    e.kind = 0;
    const GValue* keyValue = gst_structure_get_value(s, "decrypt-key");
    if (keyValue && G_VALUE_HOLDS(keyValue, G_TYPE_VARIANT)) {
        GVariant* variant = g_value_get_variant(keyValue);
        if (variant && g_variant_is_of_type(variant, G_VARIANT_TYPE_BYTESTRING)) {
            gsize length = 0;
            const auto* bytes = static_cast<const uint8_t*>(g_variant_get_fixed_array(variant, &length, 1));
            e.key.assign(bytes, bytes + length);
        }
    }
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

void anchor3D(EffectOrigin origin, int landmark, int W, int H, const FACE_POINT* points, float* x, float* y)
{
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

Effect3DPass::Effect3DPass() = default;
Effect3DPass::~Effect3DPass() = default;

void Effect3DPass::glStart() {}

void Effect3DPass::glStop(const GstGLFuncs*)
{
    effects.clear();
    if (shader_) {
        gst_object_unref(shader_);
        shader_ = nullptr;
    }
}

void Effect3DPass::render(const Effect3DFrame&)
{
    static bool told = false;
    if (!told) {
        told = true;
        GST_WARNING("3D effects are not drawn yet");
    }
}

} // namespace glowfilter
