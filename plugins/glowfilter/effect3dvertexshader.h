// The 3D pass of the glowfilter element: 3D effect records read from "effect-3d-cfg", the
// built-in 3D shader, and the drawing of every effect's model on every face (anchor, size by
// the face, head pose, bones). Runs on the GL thread with the element's effect lock held.
#pragma once

#include <gst/gl/gl.h>
#include <gst/gl/gstglfuncs.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "gstvexaeffect.h"

namespace glowfilter {

class GstVexaObjModelQueue;

struct GstVexaEffect3D {
    int id = 0;
    int kind = 0; // always the face kind
    std::vector<uint8_t> key;
    bool hasModel = false, hasUvmap = false;
    std::string model, uvmap;
    EffectOrigin origin = ORIGIN_TOP_LEFT;
    int landmark = 0;
    double left = 0, top = 0, scaleWidth = 0, scaleHeight = 0, rotateX = 0, rotateY = 0, rotateZ = 0;
    bool hasAnimation = false;
    std::string animation; // bone-linker JSON
};

void readEffect3DConfig(const GstStructure* s, GstVexaEffect3D& effect);

// Anchor of the 3D pass (range 0 to 2, y 0 the top row) for one face.
void anchor3D(EffectOrigin origin, int landmark, int W, int H, const FACE_POINT* points, float* x, float* y);

struct Effect3DFrame {
    GstGLFilter* filter = nullptr;
    GstGLMemory* in_tex = nullptr;
    GstGLMemory* out_tex = nullptr;
    int width = 0, height = 0;
    int faceCount = 0;
    const FACE_POINT* facePoints = nullptr;
    const GstVexaFaceInfo* faceInfo = nullptr;
    bool useBackground = false;
    float background[4] = {0, 0, 0, 1};
};

class Effect3DPass {
public:
    Effect3DPass();
    ~Effect3DPass();
    std::list<std::unique_ptr<GstVexaEffect3D>> effects; // effect lock

    // GL start: a model cache for the new context.
    void glStart();
    // GL stop: the shader, the effects and every model with its GL objects go.
    void glStop(const GstGLFuncs* gl);
    // Draws every effect on every face (and the background colour first when asked).
    void render(const Effect3DFrame& frame);

private:
    static gboolean effectCallback(GstGLFilter* filter, GstGLMemory* in_tex, gpointer data);
    bool drawEffect(GstGLFilter* filter, const Effect3DFrame& frame, GstVexaEffect3D& effect);

    GstGLShader* shader_ = nullptr;
    bool shaderFailed_ = false;
    std::unique_ptr<GstVexaObjModelQueue> models_;
    GLint locations_[5] = {-1, -1, -1, -1, -1};
};

} // namespace glowfilter
