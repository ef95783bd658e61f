// Built-in GLSL sources of the glowfilter element: the beauty pass (slimming warp, skin
// smoothing, whitening) and the sticker pass. Written in GLSL 100; GStreamer adapts them to
// the context's GLSL version when they are compiled.
#pragma once

namespace glowfilter {

inline const char* beautyFragmentSource()
{
    return R"(#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texcoord;
uniform sampler2D tex;
uniform float width;
uniform float height;
uniform float sigmaD;
uniform float skinalpha;
uniform vec2 leftContourPoints[8];
uniform vec2 rightContourPoints[8];
uniform float deltaArray[8];
uniform int arraySize;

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

bool isSkin(vec4 c)
{
    float mx = max(c.r, max(c.g, c.b));
    float mn = min(c.r, min(c.g, c.b));
    if (c.r > 50.0 / 255.0 && c.g > 40.0 / 255.0 && c.b > 20.0 / 255.0 && mx - mn > 10.0 / 255.0
        && c.r - c.g > 10.0 / 255.0 && c.r > c.g && c.r > c.b) {
        return true;
    }
    if (c.r > 220.0 / 255.0 && c.g > 210.0 / 255.0 && c.b > 170.0 / 255.0 && abs(c.r - c.g) <= 15.0 / 255.0
        && c.r > c.b && c.g > c.b) {
        return true;
    }
    return false;
}

float hardLight(float h)
{
    return h <= 0.5 ? 2.0 * h * h : 1.0 - 2.0 * (1.0 - h) * (1.0 - h);
}

float greenAt(vec2 p, vec2 step, float dx, float dy)
{
    return texture2D(tex, p + step * vec2(dx, dy)).g;
}

vec4 smoothAt(vec2 p, vec4 centre, float level)
{
    vec2 s = vec2(1.0 / width, 1.0 / height);
    float sum = texture2D(tex, p).g * 22.0;
    sum += greenAt(p, s, 0.0, -10.0) + greenAt(p, s, 0.0, 10.0) + greenAt(p, s, -10.0, 0.0) + greenAt(p, s, 10.0, 0.0);
    sum += greenAt(p, s, 5.0, -8.0) + greenAt(p, s, 5.0, 8.0) + greenAt(p, s, -5.0, 8.0) + greenAt(p, s, -5.0, -8.0);
    sum += greenAt(p, s, 8.0, -5.0) + greenAt(p, s, 8.0, 5.0) + greenAt(p, s, -8.0, 5.0) + greenAt(p, s, -8.0, -5.0);
    sum += 2.0 * (greenAt(p, s, 0.0, -6.0) + greenAt(p, s, 0.0, 6.0) + greenAt(p, s, 6.0, 0.0) + greenAt(p, s, -6.0, 0.0));
    sum += 2.0 * (greenAt(p, s, -4.0, -4.0) + greenAt(p, s, -4.0, 4.0) + greenAt(p, s, 4.0, -4.0) + greenAt(p, s, 4.0, 4.0));
    sum += 3.0 * (greenAt(p, s, -2.0, -2.0) + greenAt(p, s, -2.0, 2.0) + greenAt(p, s, 2.0, -2.0) + greenAt(p, s, 2.0, 2.0));
    float mean = sum / 62.0;
    float h = centre.g - mean + 0.5;
    for (int i = 0; i < 5; i++) {
        h = hardLight(h);
    }
    float y = dot(centre.rgb, vec3(0.299, 0.587, 0.114));
    vec3 result = centre.rgb + (centre.rgb - vec3(h)) * pow(max(y, 0.0), 0.333333) * 0.02 * (level - 1.0);
    return vec4(result, 1.0);
}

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

vec4 whiten(vec4 c0, float strength, vec2 p)
{
    vec2 s = vec2(1.0 / width, 1.0 / height);
    vec3 lum = vec3(0.2126, 0.7152, 0.0722);
    float grey = dot(weighted3x3(p, 4.0 * s).rgb, lum);
    float f = clamp(pow((strength - 1.0) / 10.0, 7.0), 0.0, 1.0);
    bool centreSkin = isSkin(texture2D(tex, p));
    float nearest = 3.0;
    for (int i = -2; i <= 2; i++) {
        for (int j = -2; j <= 2; j++) {
            if (nearest <= 1.0) {
                break;
            }
            vec2 offset = vec2(float(i), float(j));
            if (isSkin(texture2D(tex, p + offset * 20.0 * s)) != centreSkin) {
                nearest = min(nearest, length(offset));
            }
        }
    }
    float distanceToEdge = min(nearest * 35.355339, 100.0);
    if (distanceToEdge < 1.0) {
        distanceToEdge = 0.0;
    }
    float w = distanceToEdge / 100.0;
    vec3 result;
    if (!isSkin(c0)) {
        float a = 0.02 * grey * f * 10.0;
        result = c0.rgb * (1.0 - a) + a;
    } else {
        float a = 0.02 * grey * strength;
        vec3 c1 = c0.rgb * (1.0 - a) + a;
        float n = clamp(w + f, 0.0, 1.0);
        result = n * c1 + (1.0 - n) * c0.rgb;
    }
    return vec4(result, c0.a);
}

void main()
{
    vec2 p = v_texcoord;
    for (int i = 0; i < 8; i++) {
        if (i >= arraySize) {
            break;
        }
        p = warp(p, leftContourPoints[i], rightContourPoints[i], deltaArray[i]);
        p = warp(p, rightContourPoints[i], leftContourPoints[i], deltaArray[i]);
    }
    vec4 o = texture2D(tex, p);
    vec4 c = o;
    if (skinalpha > 1.0) {
        if (sigmaD > 1.0) {
            c = smoothAt(p, o, sigmaD);
            if (!isSkin(c)) {
                c = 0.15 * c + 0.85 * o;
            }
        }
        c = whiten(c, skinalpha, p);
        if (sigmaD <= 1.0) {
            c = smoothAt(p, c, 2.0);
        }
        c = c + 2.0 * highpass(p);
    } else if (sigmaD > 1.0) {
        c = smoothAt(p, o, sigmaD) + 2.0 * highpass(p);
    }
    gl_FragColor = o.a < 1.0 ? o : c;
}
)";
}

inline const char* stickerFragmentSource()
{
    return R"(#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texcoord;
uniform sampler2D tex;
void main()
{
    gl_FragColor = texture2D(tex, v_texcoord);
}
)";
}

} // namespace glowfilter
