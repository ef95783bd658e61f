// Face stickers of the glowfilter element: the face records the engine hands in, the sticker
// record built from an "effect-cfg" structure, and the arithmetic of a sticker (anchors,
// scaling, random start, movement, animation timing, quad corners). Nothing here touches GL,
// so the arithmetic is tested on its own; the element uploads and draws.
#pragma once

#include <gst/gst.h>

#include "apngreader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace glowfilter {

constexpr int kLandmarkCount = 68;
constexpr size_t kFaceRecordSize = 576; // 68 points, angle, three head rotations, face box

struct FACE_POINT {
    int32_t x;
    int32_t y;
};

// Per-face values derived from a face record when it is copied.
struct GstVexaFaceInfo {
    int32_t width = 0;     // distance between points 0 and 16
    float sin_angle = 0.f; // sine and cosine of minus the in-plane angle
    float cos_angle = 1.f;
    float angle_x = 0.f; // head rotations, degrees, copied as they come
    float angle_y = 0.f;
    float angle_z = 0.f;
};

// Copies one 576-byte record into its 68 points and derived values.
void readFaceRecord(const uint8_t* record, FACE_POINT* points, GstVexaFaceInfo* info);

enum EffectOrigin {
    ORIGIN_LANDMARK = 0,
    ORIGIN_TOP_LEFT = 1,
    ORIGIN_TOP_RIGHT = 2,
    ORIGIN_BOTTOM_LEFT = 3,
    ORIGIN_BOTTOM_RIGHT = 4,
    ORIGIN_BOTTOM_CENTER = 5,
    ORIGIN_TOP_CENTER = 6,
    ORIGIN_CENTER_CENTER = 7,
};

// An origin text: "top-left" ... "center-center", "flm<index>" (a landmark), anything else
// bottom-right; null is top-left. A landmark index that is not 0 to 67 (negative numbers
// included) is stored as 68, which every anchor table treats as "no such landmark".
EffectOrigin parseOrigin(const char* text, int* landmark);

// Anchor of an origin in output pixels (sticker movement).
void anchorPixels(EffectOrigin origin, int landmark, int W, int H, const FACE_POINT* points, int* x, int* y);
// Anchor of an origin in normalised output coordinates, y -1 the top row (sticker drawing).
void anchorNormalised(EffectOrigin origin, int landmark, int W, int H, const FACE_POINT* points, float* x, float* y);

enum EffectType { EFFECT_FACE = 0, EFFECT_FRAME = 1 };

// One frame of a sticker as drawn: its rectangle in the canvas and its GL texture (made and
// deleted on the GL thread).
struct StickerFrame {
    int x = 0, y = 0, width = 0, height = 0;
    unsigned textureId = 0;
    double delay = 0.1;
};

struct GstVexaEffect {
    int id = 0;
    EffectType kind = EFFECT_FRAME;
    EffectOrigin origin = ORIGIN_TOP_LEFT;
    int landmark = 0;
    int refFaceWidth = 0; // "flm0-16"
    int refWidth = 0, refHeight = 0;
    bool repeat = false;
    std::string file;
    int timeMs = 0;
    // Position as read, before any scaling.
    int readLeft = 0, readTop = 0, readWidth = 0, readHeight = 0;
    bool movement = false;
    int speedX = 0, speedY = 0;
    EffectOrigin animationOrigin = ORIGIN_TOP_LEFT;
    int animationLeft = 0, animationTop = 0, animationLandmark = 0;
    bool animationLeftPresent = false, animationTopPresent = false;
    int endX = 0, endY = 0;
    bool hasKey = false;
    std::vector<uint8_t> key; // never logged
    int canvasWidth = 0, canvasHeight = 0;
    int left = 0, top = 0, width = 0, height = 0;
    bool leftRangePresent = false, topRangePresent = false;
    int leftRange = 0, topRange = 0;
    std::vector<StickerFrame> frames;
    std::vector<std::vector<uint8_t>> pixels; // RGBA canvases until the GL thread uploads them
    double nextSwitch = -1.0;
    size_t currentFrame = 0;
    int64_t framesDrawn = 0;
    int64_t frameLimit = 0;
    bool finished = false;
    float pivotX = 0.f, pivotY = 0.f;

    GstVexaEffect() = default;
    GstVexaEffect(const GstVexaEffect&) = delete;
    GstVexaEffect& operator=(const GstVexaEffect&) = delete;
    ~GstVexaEffect();
};

// Reads the fields of an "effect-cfg" structure (absent fields keep their defaults).
void readEffectConfig(const GstStructure* s, GstVexaEffect& effect);

// The bytes of a "decrypt-key" field (a byte-string variant, its terminating zero included) into
// key; false, with key untouched, when the structure has none.
bool readDecryptKey(const GstStructure* s, std::vector<uint8_t>& key);

// Reads the sticker's image file, deciphered with its key when it has one, into composed
// frames. False for a missing or unreadable file, a key the cipher refuses, a failed
// deciphering or an image that is not a well-formed (A)PNG within the reader's limits.
bool loadStickerImage(const GstVexaEffect& effect, ApngImage& image, std::string* error = nullptr);

// Frames of output that a duration takes at the output frame rate (truncated, single
// precision); 0 when the rate is unknown.
int64_t framesForDuration(int timeMs, int fpsNum, int fpsDen);

// The placement steps of adding a sticker, in order: movement (from the values as read, with
// the first face's landmarks), scaling to the output, random start, frame limit. randomValue
// stands for rand(). A movement that would take no frames is left off.
void placeSticker(GstVexaEffect& effect, int W, int H, int fpsNum, int fpsDen, const FACE_POINT* firstFace,
                  unsigned (*randomValue)());

// What one output frame does to a sticker's animation and movement.
struct StickerStep {
    bool draw = false;   // draw the current frame on this output frame
    int completions = 0; // complete-effect emissions due on this frame
};
// Timing before drawing: advances the animation; with no face for a face sticker, restarts the
// timer and draws nothing.
StickerStep stickerBeginFrame(GstVexaEffect& effect, double now, int faceCount);
// Movement and frame limit after drawing; returns the completions they cause.
int stickerEndFrame(GstVexaEffect& effect);

// The corners of one sticker quad: four vertices of (x, y, z, s, t).
struct StickerQuad {
    float v[20];
};
// faceWidth < 0: a frame sticker (no face scaling, no turning).
StickerQuad stickerQuad(GstVexaEffect& effect, int W, int H, const FACE_POINT* points, const GstVexaFaceInfo* info,
                        bool turn);

} // namespace glowfilter
