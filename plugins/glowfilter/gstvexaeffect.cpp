/*
 * Turns an "effect-cfg" structure into a sticker record and works out where and when that sticker
 * is drawn. readEffectConfig fills a GstVexaEffect, loadStickerImage reads its picture, and
 * placeSticker then fits the record to the output size and frame rate. For an output frame,
 * stickerBeginFrame picks the animation frame, stickerQuad gives the corners and stickerEndFrame
 * moves the sticker on. All progress is kept in the record itself. placeSticker scales it in
 * place, so it is meant to run once, after the configuration is read.
 */
#include "gstvexaeffect.h"

#include "vexacrypto.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <cstring>

namespace glowfilter {

// The 68 points fill the first 544 bytes (68 * 8), the angle follows at 544 and the three
// rotations at 548 to 559. The rest of the record is not read. Values are copied with memcpy, so
// the record needs no particular alignment.
void readFaceRecord(const uint8_t* record, FACE_POINT* points, GstVexaFaceInfo* info)
{
    std::memcpy(points, record, sizeof(FACE_POINT) * kLandmarkCount);
    float angle = 0.f;
    float rotations[3] = {};
    std::memcpy(&angle, record + 544, sizeof angle);
    std::memcpy(rotations, record + 548, sizeof rotations);
    const double dx = double(points[16].x) - points[0].x;
    const double dy = double(points[16].y) - points[0].y;
    // Straight distance from point 0 to point 16, cut to whole pixels: dx 30 and dy 40 give 50.
    info->width = int32_t(std::sqrt(dx * dx + dy * dy));
    // The angle comes in degrees and is negated here, so an angle of 90 is stored as sine -1 and
    // cosine about 0. stickerQuad uses the pair as it stands.
    const double radians = -double(angle) * M_PI / 180.0;
    info->sin_angle = float(std::sin(radians));
    info->cos_angle = float(std::cos(radians));
    info->angle_x = rotations[0];
    info->angle_y = rotations[1];
    info->angle_z = rotations[2];
}

EffectOrigin parseOrigin(const char* text, int* landmark)
{
    *landmark = 0;
    if (!text) {
        return ORIGIN_TOP_LEFT;
    }
    static const struct {
        const char* name;
        EffectOrigin origin;
    } names[] = {
        {"top-left", ORIGIN_TOP_LEFT},           {"top-right", ORIGIN_TOP_RIGHT},
        {"bottom-left", ORIGIN_BOTTOM_LEFT},     {"bottom-right", ORIGIN_BOTTOM_RIGHT},
        {"bottom-center", ORIGIN_BOTTOM_CENTER}, {"top-center", ORIGIN_TOP_CENTER},
        {"center-center", ORIGIN_CENTER_CENTER},
    };
    for (const auto& entry : names) {
        if (std::strcmp(text, entry.name) == 0) {
            return entry.origin;
        }
    }
    // Only the prefix has to match, and strtol stops at the first character that is no digit:
    // "flm30" gives 30 and "flm12abc" gives 12.
    if (std::strncmp(text, "flm", 3) == 0) {
        char* end = nullptr;
        const long index = std::strtol(text + 3, &end, 10);
        // No number after the prefix: the text still counts as a landmark origin, with point 0.
        if (end == text + 3) {
            *landmark = 0;
        } else if (index < 0 || index >= kLandmarkCount) {
            *landmark = kLandmarkCount; // outside the face: no landmark
        } else {
            *landmark = int(index);
        }
        return ORIGIN_LANDMARK;
    }
    return ORIGIN_BOTTOM_RIGHT;
}

void anchorPixels(EffectOrigin origin, int landmark, int W, int H, const FACE_POINT* points, int* x, int* y)
{
    int ax = 0;
    int ay = 0;
    switch (origin) {
    case ORIGIN_LANDMARK:
        // Without points, or with the index 68 that parseOrigin stores for a bad number, the
        // anchor stays at 0, 0, the top left corner.
        if (points && landmark >= 0 && landmark < kLandmarkCount) {
            ax = points[landmark].x;
            ay = points[landmark].y;
        }
        break;
    case ORIGIN_TOP_LEFT: break;
    case ORIGIN_TOP_RIGHT: ax = W; break;
    case ORIGIN_BOTTOM_LEFT: ay = H; break;
    case ORIGIN_BOTTOM_RIGHT: ax = W; ay = H; break;
    case ORIGIN_BOTTOM_CENTER: ax = W / 2; ay = H; break;
    case ORIGIN_TOP_CENTER: ax = W / 2; break;
    case ORIGIN_CENTER_CENTER: ax = W / 2; ay = H / 2; break;
    }
    *x = ax;
    *y = ay;
}

void anchorNormalised(EffectOrigin origin, int landmark, int W, int H, const FACE_POINT* points, float* x, float* y)
{
    float ax = -1.f;
    float ay = -1.f;
    switch (origin) {
    case ORIGIN_LANDMARK:
        // An unusable landmark or an empty output leaves -1, -1, the top left corner, and the size
        // check keeps the division from meeting zero.
        if (points && landmark >= 0 && landmark < kLandmarkCount && W > 0 && H > 0) {
            // Maps 0..W to -1..1: x 480 in a width of 640 gives 2 * 480 / 640 - 1 = 0.5.
            ax = 2.f * float(points[landmark].x) / float(W) - 1.f;
            ay = 2.f * float(points[landmark].y) / float(H) - 1.f;
        }
        break;
    case ORIGIN_TOP_LEFT: break;
    case ORIGIN_TOP_RIGHT: ax = 1.f; break;
    case ORIGIN_BOTTOM_LEFT: ay = 1.f; break;
    case ORIGIN_BOTTOM_RIGHT: ax = 1.f; ay = 1.f; break;
    case ORIGIN_BOTTOM_CENTER: ax = 0.f; ay = 1.f; break;
    case ORIGIN_TOP_CENTER: ax = 0.f; break;
    case ORIGIN_CENTER_CENTER: ax = 0.f; ay = 0.f; break;
    }
    *x = ax;
    *y = ay;
}

GstVexaEffect::~GstVexaEffect()
{
    // The key is wiped before its memory goes back.
    if (!key.empty()) {
        // Written through a volatile pointer, because the compiler could otherwise drop stores to
        // memory that is about to be freed.
        volatile uint8_t* p = key.data();
        for (size_t i = 0; i < key.size(); ++i) {
            p[i] = 0;
        }
    }
}

namespace {

// A field of another type counts as absent, since gst_structure_get_int fails for it too. present
// lets the caller tell a missing field from one that holds the default.
int intField(const GstStructure* s, const char* name, int absent, bool* present = nullptr)
{
    int value = absent;
    const bool found = gst_structure_get_int(s, name, &value) == TRUE;
    if (present) {
        *present = found;
    }
    return found ? value : absent;
}

// Fits a product of ints into an int after a truncating division.
int scaled(int value, int numerator, int denominator)
{
    // The product is taken in 64 bits, since two ints can overflow 32: 100 scaled by 1280 / 720
    // gives 128000 / 720 = 177. The denominator must not be zero, which the callers check first.
    const int64_t r = int64_t(value) * numerator / denominator;
    return int(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, r)));
}

} // namespace

bool readDecryptKey(const GstStructure* s, std::vector<uint8_t>& key)
{
    const GValue* keyValue = gst_structure_get_value(s, "decrypt-key");
    if (!keyValue || !G_VALUE_HOLDS(keyValue, G_TYPE_VARIANT)) {
        return false;
    }
    GVariant* variant = g_value_get_variant(keyValue);
    if (!variant || !g_variant_is_of_type(variant, G_VARIANT_TYPE_BYTESTRING)) {
        return false;
    }
    // The bytes belong to the variant, which the structure owns, so they are copied into key and
    // nothing is released here.
    gsize length = 0;
    const auto* bytes = static_cast<const uint8_t*>(g_variant_get_fixed_array(variant, &length, 1));
    key.assign(bytes, bytes + length);
    return true;
}

void readEffectConfig(const GstStructure* s, GstVexaEffect& e)
{
    e.id = intField(s, "id", 0);
    const char* type = gst_structure_get_string(s, "type");
    // Only the exact text "face" makes a face sticker; a missing or different type gives a frame
    // sticker.
    e.kind = (type && std::strcmp(type, "face") == 0) ? EFFECT_FACE : EFFECT_FRAME;
    if (readDecryptKey(s, e.key)) {
        // A byte string carries its terminating zero: it is not part of the key.
        if (!e.key.empty() && e.key.back() == 0) {
            e.key.pop_back();
        }
        e.hasKey = true; // present, even empty: the file is enciphered
    }
    const char* file = gst_structure_get_string(s, "file");
    e.file = file ? file : "";
    gboolean repeat = FALSE;
    e.repeat = gst_structure_get_boolean(s, "repeat", &repeat) && repeat;
    e.refFaceWidth = intField(s, "flm0-16", 0);
    e.timeMs = intField(s, "time", 0);
    e.refWidth = intField(s, "ref-width", 0);
    e.refHeight = intField(s, "ref-height", 0);
    e.origin = parseOrigin(gst_structure_get_string(s, "position/origin"), &e.landmark);
    // The position is stored twice: placeSticker scales left and top in place, but computes the
    // movement from readLeft and readTop.
    e.left = e.readLeft = intField(s, "position/left", 0);
    e.top = e.readTop = intField(s, "position/top", 0);
    e.width = e.readWidth = intField(s, "position/width", 0);
    e.height = e.readHeight = intField(s, "position/height", 0);
    // The present flags matter because 0 is a usable range end: a missing range must not trigger a
    // random start.
    e.leftRange = intField(s, "position/left-range", 0, &e.leftRangePresent);
    e.topRange = intField(s, "position/top-range", 0, &e.topRangePresent);
    const char* animationOrigin = gst_structure_get_string(s, "animation/origin");
    e.movement = animationOrigin != nullptr;
    if (e.movement) {
        e.animationOrigin = parseOrigin(animationOrigin, &e.animationLandmark);
    }
    e.animationLeft = intField(s, "animation/left", 0, &e.animationLeftPresent);
    e.animationTop = intField(s, "animation/top", 0, &e.animationTopPresent);
}

namespace {
// 256 MiB. The limit also keeps the size within an int, which loadStickerImage needs when it hands
// the length to decryptVexaAes.
constexpr long kMaxStickerFile = 256l << 20;

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    // The pointer closes the file on each way out, early returns included.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
        return false;
    }
    const long size = std::ftell(file.get());
    // ftell reports failure as -1, so this one test refuses a failed call, an empty file and an
    // oversized one before memory is taken.
    if (size <= 0 || size > kMaxStickerFile || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        return false;
    }
    bytes.resize(size_t(size));
    return std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}
} // namespace

bool loadStickerImage(const GstVexaEffect& e, ApngImage& image, std::string* error)
{
    std::vector<uint8_t> bytes;
    if (e.file.empty() || !readWholeFile(e.file, bytes)) {
        if (error) {
            *error = "cannot read the image file";
        }
        return false;
    }
    // hasKey decides, not the length of the key: a key that is present but empty still goes
    // through the cipher.
    if (!e.hasKey) {
        return readApng(bytes.data(), bytes.size(), image, error);
    }
    // Deciphered in memory: the plain image never reaches the disk.
    void* cipher = nullptr;
    if (initVexaAesCrypto(&cipher, e.key.data(), int(e.key.size())) != 0) {
        if (error) {
            *error = "the key is refused";
        }
        return false;
    }
    unsigned char* plain = nullptr;
    int plainLength = 0;
    const int result = decryptVexaAes(cipher, bytes.data(), int(bytes.size()), &plain, &plainLength);
    // The cipher is released before the result is looked at, so the failure path does not have to
    // do it.
    unInitVexaAesCrypto(cipher);
    if (result != 0 || !plain) {
        if (error) {
            *error = "the image does not decipher";
        }
        return false;
    }
    const bool ok = readApng(plain, size_t(plainLength), image, error);
    // The plain bytes are zeroed before the buffer goes back, so nothing may read plain after
    // readApng has returned.
    std::memset(plain, 0, size_t(plainLength));
    freeVexaCrypto(plain);
    return ok;
}

int64_t framesForDuration(int timeMs, int fpsNum, int fpsDen)
{
    if (fpsDen == 0 || fpsNum <= 0 || timeMs <= 0) {
        return 0;
    }
    // Example: 2000 ms at 25/1 gives 50 frames, and 1000 ms at 30000/1001 gives 29.97, cut to 29.
    const float rate = float(fpsNum) / float(fpsDen);
    return int64_t(float(timeMs) * rate / 1000.f);
}

void placeSticker(GstVexaEffect& e, int W, int H, int fpsNum, int fpsDen, const FACE_POINT* firstFace,
                  unsigned (*randomValue)())
{
    // Movement, from the values as read.
    if (e.movement) {
        int ax = 0, ay = 0, bx = 0, by = 0;
        anchorPixels(e.origin, e.landmark, W, H, firstFace, &ax, &ay);
        // The animation names a landmark that does not exist: the way is then measured from the
        // sticker's own anchor instead of the top left corner.
        if (e.animationOrigin == ORIGIN_LANDMARK && e.animationLandmark >= kLandmarkCount) {
            bx = ax;
            by = ay;
        } else {
            anchorPixels(e.animationOrigin, e.animationLandmark, W, H, firstFace, &bx, &by);
        }
        const int targetX = bx + e.animationLeft;
        const int targetY = by + e.animationTop;
        const int64_t frames = framesForDuration(e.timeMs, fpsNum, fpsDen);
        // Without a duration there is nothing to spread the way over: the sticker stays put.
        if (frames <= 0 || (!e.animationLeftPresent && !e.animationTopPresent)) {
            e.movement = false;
        } else {
            // Pixels per output frame, cut towards zero: 100 pixels over 50 frames give 2, but 30
            // pixels over 50 frames give 0 and that axis stands still.
            e.speedX = e.animationLeftPresent ? int((int64_t(targetX) - (int64_t(e.readLeft) + ax)) / frames) : 0;
            e.speedY = e.animationTopPresent ? int((int64_t(targetY) - (int64_t(e.readTop) + ay)) / frames) : 0;
            int offsetX = 0;
            int offsetY = 0;
            // endX and endY are compared with left and top, which count from the origin's anchor,
            // so the anchor of an edge or centre origin is taken off. With bottom-right, W 640 and
            // targetX 600, endX is -40.
            switch (e.origin) {
            case ORIGIN_TOP_RIGHT:
            case ORIGIN_BOTTOM_RIGHT: offsetX = W; break;
            case ORIGIN_BOTTOM_CENTER:
            case ORIGIN_TOP_CENTER:
            case ORIGIN_CENTER_CENTER: offsetX = W / 2; break;
            default: break;
            }
            switch (e.origin) {
            case ORIGIN_BOTTOM_LEFT:
            case ORIGIN_BOTTOM_RIGHT:
            case ORIGIN_BOTTOM_CENTER: offsetY = H; break;
            case ORIGIN_CENTER_CENTER: offsetY = H / 2; break;
            default: break;
            }
            e.endX = targetX - offsetX;
            e.endY = targetY - offsetY;
        }
    }
    // Positions given for another frame size.
    if (e.refWidth != 0 && e.refHeight != 0) {
        e.left = scaled(e.left, W, e.refWidth);
        e.width = scaled(e.width, W, e.refWidth);
        e.leftRange = scaled(e.leftRange, W, e.refWidth);
        e.top = scaled(e.top, H, e.refHeight);
        e.height = scaled(e.height, H, e.refHeight);
        e.topRange = scaled(e.topRange, H, e.refHeight);
    }
    // Random start within the range (an empty range starts at its end).
    if (e.leftRangePresent && randomValue) {
        const int64_t span = std::llabs(int64_t(e.leftRange) - e.left);
        if (span > 0) {
            // The step runs from 0 to span - 1, so the range end itself is not reached: left 10
            // with range end 20 starts at 10 to 19. A span of zero is skipped because the
            // remainder would divide by it.
            const int64_t step = int64_t(randomValue() % uint64_t(span));
            e.left = int(e.leftRange > e.left ? e.left + step : e.left - step);
        }
    }
    if (e.topRangePresent && randomValue) {
        const int64_t span = std::llabs(int64_t(e.topRange) - e.top);
        if (span > 0) {
            const int64_t step = int64_t(randomValue() % uint64_t(span));
            e.top = int(e.topRange > e.top ? e.top + step : e.top - step);
        }
    }
    if (e.timeMs != 0) {
        // A frameLimit of 0 means no limit to stickerEndFrame, which is also the outcome when the
        // frame rate is unknown.
        e.frameLimit = framesForDuration(e.timeMs, fpsNum, fpsDen);
    }
}

StickerStep stickerBeginFrame(GstVexaEffect& e, double now, int faceCount)
{
    StickerStep step;
    if (e.finished || e.frames.empty()) {
        return step;
    }
    if (e.kind == EFFECT_FACE && faceCount < 1) {
        // A negative nextSwitch means the timer is not running. The current frame is kept, and its
        // full delay starts again once a face is back.
        e.nextSwitch = -1.0;
        return step;
    }
    if (e.nextSwitch < 0) {
        // The first call only starts the timer. With delays of 0.1, a start at 5.0 sets the switch
        // to 5.1, and a call at 5.12 shows frame 1 and sets 5.2.
        e.nextSwitch = now + e.frames[e.currentFrame].delay;
    } else if (now > e.nextSwitch) {
        ++e.currentFrame;
        if (e.currentFrame >= e.frames.size()) {
            if (!e.repeat) {
                e.finished = true;
                ++step.completions;
            }
            // Reset even when the sticker is finished, so currentFrame stays a valid index for
            // stickerQuad.
            e.currentFrame = 0;
        }
        // Counted from the planned switch, not from now, so lateness does not add up. One call
        // moves on by one frame at most, and a delay is made up over the following calls.
        e.nextSwitch += e.frames[e.currentFrame].delay;
    }
    // A sticker that has just played its last frame is not drawn again.
    step.draw = !e.finished;
    return step;
}

int stickerEndFrame(GstVexaEffect& e)
{
    int completions = 0;
    if (e.movement && (e.speedX != 0 || e.speedY != 0)) {
        if (e.speedX != 0) {
            e.left += e.speedX;
        }
        if (e.speedY != 0) {
            e.top += e.speedY;
        }
        // The end must be passed, not just reached: with speed 2 and endX 100, left 100 goes on
        // and 102 is past.
        const bool pastX = e.speedX > 0 ? e.left > e.endX : e.left < e.endX;
        const bool pastY = e.speedY > 0 ? e.top > e.endY : e.top < e.endY;
        bool passed = false;
        if (e.speedX != 0) {
            // When both axes move, both must be past their end; an axis with speed 0 has no say.
            passed = pastX && (e.speedY == 0 || pastY);
        } else {
            passed = pastY;
        }
        if (passed) {
            e.finished = true;
            ++completions;
        }
    }
    if (e.frameLimit != 0) {
        // Compared before counting: with a limit of 50 the first 50 calls see 0 to 49, and the
        // 51st finishes the sticker. If the movement ends on the same call, two completions are
        // returned.
        const int64_t before = e.framesDrawn++;
        if (before >= e.frameLimit) {
            e.finished = true;
            ++completions;
        }
    }
    return completions;
}

StickerQuad stickerQuad(GstVexaEffect& e, int W, int H, const FACE_POINT* points, const GstVexaFaceInfo* info,
                        bool turn)
{
    float ax = 0.f, ay = 0.f;
    anchorNormalised(e.origin, e.landmark, W, H, points, &ax, &ay);
    int left = e.left, top = e.top, width = e.width, height = e.height;
    if (e.origin == ORIGIN_LANDMARK && e.landmark < kLandmarkCount) {
        // Sizes are given for a face of the reference width; frame stickers keep them as given.
        if (turn && info && e.refFaceWidth > 0) {
            // Example: a width of 80 given for a face of 200 becomes 40 on a face that is 100
            // wide. The offsets shrink with it, so the sticker keeps its place on the face.
            left = scaled(left, info->width, e.refFaceWidth);
            top = scaled(top, info->width, e.refFaceWidth);
            width = scaled(width, info->width, e.refFaceWidth);
            height = scaled(height, info->width, e.refFaceWidth);
        }
        // Only a landmark origin sets the pivot; for other origins the turn below uses whatever
        // the record already holds.
        e.pivotX = ax;
        e.pivotY = ay;
    }
    // A size of 1 stands in for an empty output, to avoid dividing by zero.
    const float fw = float(W > 0 ? W : 1);
    const float fh = float(H > 0 ? H : 1);
    // The normalised output is 2 units wide, hence the factor: 64 pixels of 640 are 0.2.
    float x0 = 2.f * float(left) / fw + ax;
    float y0 = 2.f * float(top) / fh + ay;
    float x1 = 2.f * float(left + width) / fw + ax;
    float y1 = 2.f * float(top + height) / fh + ay;
    float s1 = 1.f, t1 = 1.f;
    if (!e.frames.empty() && e.canvasWidth > 0 && e.canvasHeight > 0) {
        const StickerFrame& f = e.frames[e.currentFrame];
        const float cw = float(e.canvasWidth), ch = float(e.canvasHeight);
        // The full canvas size is taken before the corners move. A frame at x 50, 100 wide, in a
        // canvas of 200 then covers the quad from one quarter to three quarters.
        const float qw = x1 - x0, qh = y1 - y0;
        x0 += float(f.x) / cw * qw;
        y0 += float(f.y) / ch * qh;
        x1 = x0 + qw * float(f.width) / cw;
        y1 = y0 + qh * float(f.height) / ch;
        // Texture coordinates stop at the frame's share of the canvas, which fits a canvas-sized
        // texture with the frame in its first corner.
        s1 = float(f.width) / cw;
        t1 = float(f.height) / ch;
    }
    // Corners in order: top left, top right, bottom right, bottom left, as y grows downwards.
    StickerQuad q = {{x0, y0, 0.f, 0.f, 0.f, x1, y0, 0.f, s1, 0.f, x1, y1, 0.f, s1, t1, x0, y1, 0.f, 0.f, t1}};
    if (turn && info) {
        const float s = info->sin_angle, c = info->cos_angle;
        for (int k = 0; k < 4; ++k) {
            // The corner is taken relative to the pivot, turned and put back. Both x and y are
            // read before either is overwritten.
            const float x = q.v[k * 5] - e.pivotX;
            const float y = q.v[k * 5 + 1] - e.pivotY;
            q.v[k * 5] = c * x - s * y + e.pivotX;
            q.v[k * 5 + 1] = s * x + c * y + e.pivotY;
        }
    }
    return q;
}

} // namespace glowfilter
