// Built-in GLSL sources of the glowfilter element: the beauty pass (slimming warp, skin
// smoothing, whitening) and the sticker pass. Written in GLSL 100; GStreamer adapts them to
// the context's GLSL version when they are compiled.
#pragma once

#include <string>

namespace glowfilter {

// Pieces shared by the one-pass beauty program and the multi-pass form of the same program.
//
// Full float precision where the fragment stage has it. The sources are GLSL ES 1.00, and Mesa
// takes "mediump" at its word: it lowers the arithmetic to 16-bit floats, which the software
// renderer (llvmpipe) has no instructions for, so every step became a conversion to 32 bits,
// the step and a conversion back (the beauty pass cost about twice its CPU time), and the
// picture carried 16-bit rounding (about 1/2000 at full scale) where desktop GPUs compute in 32
// bits.
#define GLOW_PRECISION                                                                         \
    "#ifdef GL_ES\n"                                                                           \
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n"                              \
    "#else\nprecision mediump float;\n#endif\n"                                                \
    "#endif\n"

// The input picture and its size in pixels, which every beauty program reads.
inline const char* sizedInputSource()
{
    return R"(varying vec2 v_texcoord;
uniform sampler2D tex;
uniform float width;
uniform float height;
)";
}

inline const char* beautyUniformsSource()
{
    static const std::string source = std::string(sizedInputSource()) + R"(uniform float sigmaD;
uniform float skinalpha;
uniform vec2 leftContourPoints[8];
uniform vec2 rightContourPoints[8];
uniform float deltaArray[8];
uniform int arraySize;
)";
    return source.c_str();
}

inline const char* warpSource()
{
    return R"(
vec2 warp(vec2 p, vec2 a, vec2 b, float d)
{
    float k = height / width;
    vec2 pp = vec2(p.x, p.y * k + 0.5 - 0.5 * k);
    vec2 aa = vec2(a.x, a.y * k + 0.5 - 0.5 * k);
    float r = distance(pp, aa);
    float radius = 0.025;
    if (r < radius && length(b - a) > 0.0) {
        float u = radius * radius - r * r;
        float w = u / (u + (r - d) * (r - d));
        w = w * w;
        p = p - w * d * normalize(b - a);
    }
    return p;
}

vec2 slimmed(vec2 p)
{
    for (int i = 0; i < 8; i++) {
        if (i >= arraySize) {
            break;
        }
        p = warp(p, leftContourPoints[i], rightContourPoints[i], deltaArray[i]);
        p = warp(p, rightContourPoints[i], leftContourPoints[i], deltaArray[i]);
    }
    return p;
}
)";
}

inline const char* skinSource()
{
    return R"(
bool isSkin(vec4 c)
{
    // r > 50, g > 40, b > 20, max - min > 10, r - g > 10, r > g, r > b (in 255ths): with r above g
    // and b, max - min is at least r - g, so the spread and r > g follow from r - g > 10 (and the
    // software renderer's min and max cost several steps each).
    bool warm = c.r > 50.0 / 255.0 && c.g > 40.0 / 255.0 && c.b > 20.0 / 255.0 && c.r - c.g > 10.0 / 255.0
                && c.r > c.b;
    bool light = c.r > 220.0 / 255.0 && c.g > 210.0 / 255.0 && c.b > 170.0 / 255.0
                 && abs(c.r - c.g) <= 15.0 / 255.0 && c.r > c.b && c.g > c.b;
    return warm || light;
}
)";
}

// The smoothing's neighbourhood without its centre: 24 green taps up to 10 pixels away, weights
// adding up to 40 (the centre's 22 make the 62 of the mean).
inline const char* ringSource()
{
    return R"(
float greenAt(vec2 p, vec2 step, float dx, float dy)
{
    return texture2D(tex, p + step * vec2(dx, dy)).g;
}

// The ring without its four diagonal taps 4 pixels out (weight 2 each).
float ringOuter(vec2 p, vec2 s)
{
    float sum = greenAt(p, s, 0.0, -10.0) + greenAt(p, s, 0.0, 10.0) + greenAt(p, s, -10.0, 0.0) + greenAt(p, s, 10.0, 0.0);
    sum += greenAt(p, s, 5.0, -8.0) + greenAt(p, s, 5.0, 8.0) + greenAt(p, s, -5.0, 8.0) + greenAt(p, s, -5.0, -8.0);
    sum += greenAt(p, s, 8.0, -5.0) + greenAt(p, s, 8.0, 5.0) + greenAt(p, s, -8.0, 5.0) + greenAt(p, s, -8.0, -5.0);
    sum += 2.0 * (greenAt(p, s, 0.0, -6.0) + greenAt(p, s, 0.0, 6.0) + greenAt(p, s, 6.0, 0.0) + greenAt(p, s, -6.0, 0.0));
    sum += 3.0 * (greenAt(p, s, -2.0, -2.0) + greenAt(p, s, -2.0, 2.0) + greenAt(p, s, 2.0, -2.0) + greenAt(p, s, 2.0, 2.0));
    return sum;
}

float ringSum(vec2 p, vec2 s)
{
    return ringOuter(p, s)
           + 2.0 * (greenAt(p, s, -4.0, -4.0) + greenAt(p, s, -4.0, 4.0) + greenAt(p, s, 4.0, -4.0) + greenAt(p, s, 4.0, 4.0));
}
)";
}

inline const char* weightedSource()
{
    return R"(
vec4 weighted3x3(vec2 p, vec2 s)
{
    vec4 sum = vec4(0.0);
    sum += 0.0750 * texture2D(tex, p + s * vec2(-1.0, -1.0));
    sum += 0.1238 * texture2D(tex, p + s * vec2(0.0, -1.0));
    sum += 0.0750 * texture2D(tex, p + s * vec2(1.0, -1.0));
    sum += 0.1238 * texture2D(tex, p + s * vec2(-1.0, 0.0));
    sum += 0.2042 * texture2D(tex, p);
    sum += 0.1238 * texture2D(tex, p + s * vec2(1.0, 0.0));
    sum += 0.0751 * texture2D(tex, p + s * vec2(-1.0, 1.0));
    sum += 0.1238 * texture2D(tex, p + s * vec2(0.0, 1.0));
    sum += 0.0751 * texture2D(tex, p + s * vec2(1.0, 1.0));
    return sum;
}

vec4 highpass(vec2 p)
{
    vec2 s = vec2(1.0 / width, 1.0 / height);
    vec4 h = texture2D(tex, p) - weighted3x3(p, s);
    return vec4(h.rgb, 0.0);
}

float greyAround(vec2 p, vec2 s)
{
    return dot(weighted3x3(p, 4.0 * s).rgb, vec3(0.2126, 0.7152, 0.0722));
}
)";
}

// Smoothing from the mean green around the pixel, as the one-pass program computes it.
inline const char* smoothSource()
{
    return R"(
float hardLight(float h)
{
    return h <= 0.5 ? 2.0 * h * h : 1.0 - 2.0 * (1.0 - h) * (1.0 - h);
}

vec4 smoothWith(vec4 centre, float mean, float level)
{
    float h = centre.g - mean + 0.5;
    for (int i = 0; i < 5; i++) {
        h = hardLight(h);
    }
    float y = dot(centre.rgb, vec3(0.299, 0.587, 0.114));
    vec3 result = centre.rgb + (centre.rgb - vec3(h)) * pow(max(y, 0.0), 0.333333) * 0.02 * (level - 1.0);
    return vec4(result, 1.0);
}
)";
}

// Whitening from the grey around the pixel and the weight of its distance to the nearest skin
// edge.
inline const char* whitenSource()
{
    return R"(
vec4 whitenWith(vec4 c0, float strength, float grey, float w)
{
    // Limits by choice rather than clamp: the software renderer's min and max cost more.
    float x = (strength - 1.0) / 10.0;
    float f = x * x * x * x * x * x * x;
    f = f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
    bool skin = isSkin(c0);
    float a = skin ? 0.02 * grey * strength : 0.02 * grey * f * 10.0;
    float wf = w + f; // w is 0..1
    float n = skin ? (wf > 1.0 ? 1.0 : wf) : 1.0;
    vec3 c1 = c0.rgb * (1.0 - a) + a;
    return vec4(n * c1 + (1.0 - n) * c0.rgb, c0.a);
}
)";
}

// Weight of the distance to the nearest sample, 20 pixels apart on a 5x5 grid, whose skin test
// differs from the centre's; skinAt is given by the program that includes this.
inline const char* edgeSource()
{
    return R"(
float edgeWeight(vec2 p, vec2 s, bool centreSkin)
{
    float nearest = 3.0;
    for (int i = -2; i <= 2; i++) {
        for (int j = -2; j <= 2; j++) {
            if (nearest <= 1.0) {
                break;
            }
            vec2 offset = vec2(float(i), float(j));
            if (skinAt(p + offset * 20.0 * s) != centreSkin) {
                nearest = min(nearest, length(offset));
            }
        }
    }
    float distanceToEdge = min(nearest * 35.355339, 100.0);
    if (distanceToEdge < 1.0) {
        distanceToEdge = 0.0;
    }
    return distanceToEdge / 100.0;
}
)";
}

// The beauty program in one pass: slimming warp, skin smoothing, whitening, high-pass, every
// neighbourhood read from the input for every pixel (about seventy texture reads a pixel).
inline const char* beautyFragmentSource()
{
    static const std::string source = std::string(GLOW_PRECISION) + beautyUniformsSource() + warpSource() + skinSource()
                                      + ringSource() + weightedSource() + smoothSource() + whitenSource() + R"(
bool skinAt(vec2 q)
{
    return isSkin(texture2D(tex, q));
}
)" + edgeSource() + R"(
void main()
{
    vec2 p = slimmed(v_texcoord);
    vec2 s = vec2(1.0 / width, 1.0 / height);
    vec4 o = texture2D(tex, p);
    vec4 c = o;
    float mean = (22.0 * o.g + ringSum(p, s)) / 62.0;
    if (skinalpha > 1.0) {
        if (sigmaD > 1.0) {
            c = smoothWith(o, mean, sigmaD);
            if (!isSkin(c)) {
                c = 0.15 * c + 0.85 * o;
            }
        }
        c = whitenWith(c, skinalpha, greyAround(p, s), edgeWeight(p, s, isSkin(o)));
        if (sigmaD <= 1.0) {
            c = smoothWith(c, mean, 2.0);
        }
        c = c + 2.0 * highpass(p);
    } else if (sigmaD > 1.0) {
        c = smoothWith(o, mean, sigmaD) + 2.0 * highpass(p);
    }
    gl_FragColor = o.a < 1.0 ? o : c;
}
)";
    return source.c_str();
}

// The same program in three passes. The neighbourhood figures change slowly across the picture
// (their taps lie 2 to 40 pixels from the centre), so they are taken once per 4x4 block, on a
// picture of a quarter of the width and height, and read back at full size with linear
// filtering; only the high-pass and the tone curves run for every pixel.
//
// Pass 1, quarter size, from the input picture: skin test of the block's sample (r), grey around
// it (g), the smoothing's neighbourhood mean without the centre (b). The sample itself and the
// four diagonal taps 4 pixels out belong to both the grey's 3x3 and the ring: each is read once
// (29 reads instead of 34; same sums).
inline const char* beautyNeighbourhoodSource()
{
    static const std::string source
        = std::string(GLOW_PRECISION) + sizedInputSource() + skinSource() + ringSource() + R"(
void main()
{
    vec2 p = v_texcoord;
    vec2 s = vec2(1.0 / width, 1.0 / height);
    vec4 centre = texture2D(tex, p);
    vec4 ul = texture2D(tex, p + s * vec2(-4.0, -4.0));
    vec4 ur = texture2D(tex, p + s * vec2(4.0, -4.0));
    vec4 dl = texture2D(tex, p + s * vec2(-4.0, 4.0));
    vec4 dr = texture2D(tex, p + s * vec2(4.0, 4.0));
    vec3 around = 0.0750 * (ul.rgb + ur.rgb) + 0.0751 * (dl.rgb + dr.rgb) + 0.2042 * centre.rgb;
    around += 0.1238 * (texture2D(tex, p + s * vec2(0.0, -4.0)).rgb + texture2D(tex, p + s * vec2(-4.0, 0.0)).rgb
                        + texture2D(tex, p + s * vec2(4.0, 0.0)).rgb + texture2D(tex, p + s * vec2(0.0, 4.0)).rgb);
    float grey = dot(around, vec3(0.2126, 0.7152, 0.0722));
    float ring = ringOuter(p, s) + 2.0 * (ul.g + dl.g + ur.g + dr.g);
    gl_FragColor = vec4(isSkin(centre) ? 1.0 : 0.0, grey, ring / 40.0, 1.0);
}
)";
    return source.c_str();
}

// Pass 2, quarter size, from pass 1 (nearest samples): the edge weight of whitening (r); grey
// and mean passed on. The edge weight is that of edgeWeight without its loop: the nearest
// sample of the 5x5 grid whose skin test differs from the centre's lies at 1, sqrt 2, 2, sqrt 5
// or sqrt 8 grid units (3 when there is none; the centre never differs from itself). Pass 1
// stores the skin test as exactly 0 or 1, so a group of k samples at one distance holds one
// that differs from the centre when its sum is not k times the centre's value: plain sums,
// where a chain of "or" over texture reads became branches around each read.
inline const char* beautyEdgeSource()
{
    static const std::string source = std::string(GLOW_PRECISION) + sizedInputSource() + R"(
float skinAt(vec2 p, vec2 s, float i, float j)
{
    return texture2D(tex, p + vec2(i, j) * 20.0 * s).r;
}

void main()
{
    vec2 p = v_texcoord;
    vec2 s = vec2(1.0 / width, 1.0 / height);
    vec4 n = texture2D(tex, p);
    float c = n.r > 0.5 ? 1.0 : 0.0;
    float s1 = skinAt(p, s, 1.0, 0.0) + skinAt(p, s, -1.0, 0.0) + skinAt(p, s, 0.0, 1.0) + skinAt(p, s, 0.0, -1.0);
    float s2 = skinAt(p, s, 1.0, 1.0) + skinAt(p, s, -1.0, 1.0) + skinAt(p, s, 1.0, -1.0) + skinAt(p, s, -1.0, -1.0);
    float s3 = skinAt(p, s, 2.0, 0.0) + skinAt(p, s, -2.0, 0.0) + skinAt(p, s, 0.0, 2.0) + skinAt(p, s, 0.0, -2.0);
    float s4 = skinAt(p, s, 1.0, 2.0) + skinAt(p, s, -1.0, 2.0) + skinAt(p, s, 1.0, -2.0) + skinAt(p, s, -1.0, -2.0)
               + skinAt(p, s, 2.0, 1.0) + skinAt(p, s, -2.0, 1.0) + skinAt(p, s, 2.0, -1.0) + skinAt(p, s, -2.0, -1.0);
    float s5 = skinAt(p, s, 2.0, 2.0) + skinAt(p, s, -2.0, 2.0) + skinAt(p, s, 2.0, -2.0) + skinAt(p, s, -2.0, -2.0);
    bool d1 = abs(s1 - 4.0 * c) > 0.5;
    bool d2 = abs(s2 - 4.0 * c) > 0.5;
    bool d3 = abs(s3 - 4.0 * c) > 0.5;
    bool d4 = abs(s4 - 8.0 * c) > 0.5;
    bool d5 = abs(s5 - 4.0 * c) > 0.5;
    float nearest = d1 ? 1.0 : (d2 ? sqrt(2.0) : (d3 ? 2.0 : (d4 ? sqrt(5.0) : (d5 ? sqrt(8.0) : 3.0))));
    float distanceToEdge = min(nearest * 35.355339, 100.0);
    gl_FragColor = vec4(distanceToEdge / 100.0, n.g, n.b, 1.0);
}
)";
    return source.c_str();
}

// Pass 3, full size: the input (unit 0, nearest) with the figures of pass 2 (unit 1, linear).
// The software renderer runs every branch of a program whatever its uniforms say, so the steps
// that are on are chosen when the program is built: "#define SLIM" (the face contour warp),
// "#define WHITEN" (skinalpha above 1), "#define SMOOTH" (sigmaD above 1); with neither of the
// last two the figures are not read and the pixel is only moved by the warp.
//
// The per-pixel steps are those of the one-pass program, written with fewer operations (the
// software renderer's cost is its arithmetic and texture reads, spread evenly over the steps):
// - the smoothing's two curves come from the table "tone" (unit 2, nearest, 1024 x 1): red,
//   five times hard light of h = 1/2 + e for e from -1/4 to 1/4 (beyond that it is 0 or 1 to
//   within 1/20000); green, the cube root of 0..1;
// - what depends only on the levels is worked out once per frame: "smoothScale" is
//   0.02 (level - 1) of the smoothing, "whitenLimit" f = ((skinalpha - 1) / 10)^7 within 0..1,
//   "whitenSkin" 0.02 skinalpha and "whitenOther" 0.2 f;
// - whitening n c1 + (1 - n) c0 with c1 = c0 (1 - a) + a is c0 + n a (1 - c0);
// - the pixel's alpha: where the input's is below 1 the input comes out, elsewhere the program
//   gives 1, so the steps work on red, green and blue.
inline const char* beautyCombineSource()
{
    static const std::string source = beautyUniformsSource() + std::string(R"(uniform sampler2D figures;
uniform sampler2D tone;
uniform float smoothScale;
uniform float whitenLimit;
uniform float whitenSkin;
uniform float whitenOther;
)") + warpSource() + R"(
// The skin test of the one-pass program, its conditions grouped: red above blue, blue above
// 20 and green above 40 hold for both of its kinds of skin.
bool skinColour(vec3 c)
{
    float d = c.r - c.g;
    bool warm = c.r > 50.0 / 255.0 && d > 10.0 / 255.0;
    bool light = c.r > 220.0 / 255.0 && c.g > 210.0 / 255.0 && c.b > 170.0 / 255.0 && abs(d) <= 15.0 / 255.0
                 && c.g > c.b;
    return c.r > c.b && c.b > 20.0 / 255.0 && c.g > 40.0 / 255.0 && (warm || light);
}

vec3 smoothed(vec3 centre, float mean, float scale)
{
    // Positions beyond the table read its ends (clamped to the edge).
    float e = centre.g - mean;
    float h = texture2D(tone, vec2((e + 0.25) * 2.0 * (1023.0 / 1024.0) + 0.5 / 1024.0, 0.5)).r;
    float y = dot(centre, vec3(0.299, 0.587, 0.114));
    float root = texture2D(tone, vec2(y * (1023.0 / 1024.0) + 0.5 / 1024.0, 0.5)).g;
    return centre + (centre - vec3(h)) * (root * scale);
}

vec3 whitened(vec3 c, float grey, float w)
{
    float wf = w + whitenLimit; // w is 0..1
    float t = skinColour(c) ? (wf > 1.0 ? 1.0 : wf) * whitenSkin * grey : whitenOther * grey;
    return c + t * (1.0 - c);
}

// Twice the high-pass: twice the centre minus the 3x3 weighted sum. The neighbours' positions
// are built from the four shifted coordinates, and taps of one weight summed before they are
// weighed (fewer steps than a vector offset and a multiply-add for each tap).
vec3 highpass2(vec2 p, vec3 centre)
{
    float left = p.x - 1.0 / width, right = p.x + 1.0 / width;
    float up = p.y - 1.0 / height, down = p.y + 1.0 / height;
    vec3 top = texture2D(tex, vec2(left, up)).rgb + texture2D(tex, vec2(right, up)).rgb;
    vec3 bottom = texture2D(tex, vec2(left, down)).rgb + texture2D(tex, vec2(right, down)).rgb;
    vec3 sides = texture2D(tex, vec2(p.x, up)).rgb + texture2D(tex, vec2(left, p.y)).rgb
                 + texture2D(tex, vec2(right, p.y)).rgb + texture2D(tex, vec2(p.x, down)).rgb;
    return (2.0 - 2.0 * 0.2042) * centre - 0.1500 * top - 0.1502 * bottom - 0.2476 * sides;
}

void main()
{
#ifdef SLIM
    vec2 p = slimmed(v_texcoord);
#else
    vec2 p = v_texcoord;
#endif
    vec4 o = texture2D(tex, p);
#if defined(WHITEN) || defined(SMOOTH)
    vec4 n = texture2D(figures, p);
    float mean = (22.0 / 62.0) * o.g + (40.0 / 62.0) * n.b;
#ifdef WHITEN
#ifdef SMOOTH
    vec3 c = smoothed(o.rgb, mean, smoothScale);
    c = skinColour(c) ? c : 0.15 * c + 0.85 * o.rgb;
    c = whitened(c, n.g, n.r);
#else
    vec3 c = smoothed(whitened(o.rgb, n.g, n.r), mean, smoothScale);
#endif
#else
    vec3 c = smoothed(o.rgb, mean, smoothScale);
#endif
    c += highpass2(p, o.rgb);
    gl_FragColor = o.a < 1.0 ? o : vec4(c, 1.0);
#else
    gl_FragColor = o;
#endif
}
)";
    return source.c_str();
}

inline const char* stickerFragmentSource()
{
    return GLOW_PRECISION R"(varying vec2 v_texcoord;
uniform sampler2D tex;
void main()
{
    gl_FragColor = texture2D(tex, v_texcoord);
}
)";
}

} // namespace glowfilter
