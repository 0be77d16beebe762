#include "platform/shaders.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace platform {

// PICKED (with LIGHTS 1 or 4): the shape's own lights, chosen on the CPU as those whose reach
// touches it, come as indices into the frame's lights (aLights; the last slot is black) and go to
// the pixels as flat values, so the fragment loops over only those.
const char* const kWorldVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec3 aNormal0;
layout(location = 7) in vec3 aNormal1;
layout(location = 8) in vec3 aNormal2;
layout(location = 9) in vec4 aColor;
uniform mat4 uViewProj;
uniform float uPatternMetres[6];
#if defined(PICKED)
layout(location = 10) in uvec4 aLights;
uniform vec4 uLightPos[PICKED_SLOTS];
uniform vec3 uLightColor[PICKED_SLOTS];
flat out vec4 vLightPos[LIGHTS];
flat out vec3 vLightColor[LIGHTS];
#endif
out vec3 vNormal;
out vec3 vWorld;
out vec3 vLocal;
flat out vec3 vColor;
flat out float vLayer;
flat out float vPerMetre;
#if defined(FAST)
// The eye's offset in fog units: linear across a triangle, so the pixels only interpolate it.
uniform vec3 uEye;
uniform float uFogDensity;
out vec3 vFogAt;
#endif
#if defined(PLAIN)
uniform float uPlainLevel;
#endif
#if defined(FLAT)
// A box's face has one normal: its sun and sky, and the plane its pattern lies in, are worked
// out at its corners (all the same) instead of at every pixel.
uniform vec3 uSun;
uniform vec3 uSunColor;
uniform vec3 uSky;
uniform vec3 uGround;
flat out vec3 vShade;
#if LIGHTS > 0
flat out vec3 vFaceNormal;
#endif
#if !defined(PLAIN)
out vec2 vUv;
#endif
#endif
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(aNormal0, aNormal1, aNormal2) * aNormal;
  vLocal = aPosition;
  vColor = aColor.rgb;
  int layer = clamp(int(aColor.a + 0.5), 0, 5);
  vLayer = float(layer);
  vPerMetre = 1.0 / uPatternMetres[layer];
#if defined(PICKED)
  for (int i = 0; i < LIGHTS; ++i) {
    int k = min(int(aLights[i]), PICKED_SLOTS - 1);
    vLightPos[i] = uLightPos[k];
    vLightColor[i] = uLightColor[k];
  }
#endif
#if defined(FAST)
  vFogAt = (vWorld - uEye) * uFogDensity;
#endif
#if defined(PLAIN)
  // Every texel of the plain layer is the same: its level comes with the colour.
  vColor = aColor.rgb * uPlainLevel;
#endif
#if defined(FLAT)
  vec3 n = normalize(vNormal);
  vShade = mix(uGround, uSky, 0.5 + 0.5 * n.y) + uSunColor * max(dot(n, uSun), 0.0);
#if LIGHTS > 0
  vFaceNormal = n;
#endif
#if !defined(PLAIN)
  vec3 an = abs(n);
  vec2 uv = an.y > 0.6 ? vWorld.xz : (an.x > an.z ? vWorld.zy : vWorld.xy);
  uv = (layer == 3 && an.y <= 0.6) ? uv.yx : uv;
  vUv = uv * vPerMetre;
#endif
#endif
  gl_Position = uViewProj * world;
}
)";

// One source, three kinds of program, the first two for each count of lights: LIT (every shape,
// its pattern read from the texture array; layer 0 is plain), MEDKIT (a white box with a red cross
// on each face) and SHADOW (a soft dark disc). FAST draws LIT's picture with less work a pixel:
// with FLAT (boxes, whose faces are flat) the face's sun, sky and pattern plane come from its
// corners, with PLAIN (layer 0) there is no texture to read; the full LIT stays as the reference
// the renderer's tests compare it with.
// Separate programs, not branches: a software renderer runs every branch of a shader for every
// pixel.
const char* const kWorldFragment = R"(
precision highp float;
in vec3 vNormal;
in vec3 vWorld;
in vec3 vLocal;
flat in vec3 vColor;
flat in float vLayer;
flat in float vPerMetre;
#if defined(FAST)
in vec3 vFogAt;
#endif
#if defined(FLAT)
flat in vec3 vShade;
#if LIGHTS > 0
flat in vec3 vFaceNormal;
#endif
#if !defined(PLAIN)
in vec2 vUv;
#endif
#endif
uniform vec3 uSun;
uniform vec3 uSunColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uEye;
uniform vec3 uFog;
uniform float uFogDensity;
// Point lights (lamps, a torch, a muzzle flash): position and 1 / range² in w, colour. LIGHTS is
// fixed in each program (0, 1, 3, 4, 6, 8 or 12) and each shape is drawn by the smallest that holds the
// lights reaching it, the spare ones black: a software renderer runs a loop's every iteration and
// every branch for every pixel, so a loop cut short by a uniform count costs as much as the full
// twelve. With PICKED the shape's own lights come from the vertex shader; without, the draw's.
#if LIGHTS > 0 && defined(PICKED)
flat in vec4 vLightPos[LIGHTS];
flat in vec3 vLightColor[LIGHTS];
#define LIGHT_POS(i) vLightPos[i]
#define LIGHT_COLOR(i) vLightColor[i]
#elif LIGHTS > 0
uniform vec4 uLightPos[LIGHTS];
uniform vec3 uLightColor[LIGHTS];
#define LIGHT_POS(i) uLightPos[i]
#define LIGHT_COLOR(i) uLightColor[i]
#endif
uniform mediump sampler2DArray uPatterns;
out vec4 fragColor;

// The point lights' share, added to c.
vec3 lamps(vec3 c, vec3 albedo, vec3 n) {
#if LIGHTS > 0
  for (int i = 0; i < LIGHTS; ++i) {
    vec3 d = LIGHT_POS(i).xyz - vWorld;
    float d2 = dot(d, d);
    // Exactly 0 from the range out: a light that does not reach a shape adds nothing to it.
    float fall = max(1.0 - d2 * LIGHT_POS(i).w, 0.0);
    // A little of it wraps round, so a lamp's own shade glows too.
    float facing = max(dot(n, d * inversesqrt(max(d2, 1e-4))), 0.0) * 0.8 + 0.2;
    c += albedo * LIGHT_COLOR(i) * (fall * fall * facing);
  }
#endif
  return c;
}

#if defined(FAST)
// The point lights' light falling on a pixel, before its albedo: the albedo multiplies the sum
// once instead of every light.
vec3 lampLight(vec3 n) {
  vec3 sum = vec3(0.0);
#if LIGHTS > 0
  for (int i = 0; i < LIGHTS; ++i) {
    vec3 d = LIGHT_POS(i).xyz - vWorld;
    float d2 = dot(d, d);
    float fall = max(1.0 - d2 * LIGHT_POS(i).w, 0.0);
    // The cosine as dot(n, d) / |d|: one multiply, not one for each of d's components.
    float facing = max(dot(n, d) * inversesqrt(max(d2, 1e-4)), 0.0) * 0.8 + 0.2;
    sum += LIGHT_COLOR(i) * (fall * fall * facing);
  }
#endif
  return sum;
}
#endif

vec4 lit(vec3 albedo, vec3 n) {
  float sun = max(dot(n, uSun), 0.0);
  vec3 ambient = mix(uGround, uSky, 0.5 + 0.5 * n.y);
  vec3 c = lamps(albedo * (ambient + uSunColor * sun), albedo, n);
  // Haze that thickens with distance, d² / (d² + r²) with r = 1 / uFogDensity: close to
  // 1 - exp(-d / r) where it shows, without the exponential and the square root per pixel.
  vec3 toEye = vWorld - uEye;
  float d2 = dot(toEye, toEye) * uFogDensity * uFogDensity;
  float fog = d2 / (d2 + 1.0);
  return vec4(mix(c, uFog, fog), 1.0);
}

void main() {
#if defined(FAST)
  // The same picture as the full program below (within a rounding), with what is constant
  // across a face or a shape's plain layer done before the pixels.
#if !defined(FLAT)
  vec3 n = normalize(vNormal);
#elif LIGHTS > 0
  vec3 n = vFaceNormal;
#else
  vec3 n = vec3(0.0);
#endif
#if defined(PLAIN)
  vec3 albedo = vColor;
#elif defined(FLAT)
  vec3 albedo = vColor * (2.0 * texture(uPatterns, vec3(vUv, vLayer)).r);
#else
  vec3 an = abs(n);
  vec2 uv = an.y > 0.6 ? vWorld.xz : (an.x > an.z ? vWorld.zy : vWorld.xy);
  uv = (vLayer == 3.0 && an.y <= 0.6) ? uv.yx : uv;
  vec3 albedo = vColor * (2.0 * texture(uPatterns, vec3(uv * vPerMetre, vLayer)).r);
#endif
#if defined(FLAT)
  vec3 c = albedo * vShade;
#else
  vec3 c = albedo * (mix(uGround, uSky, 0.5 + 0.5 * n.y) + uSunColor * max(dot(n, uSun), 0.0));
#endif
#if LIGHTS > 0
  c += albedo * lampLight(n);
#endif
  float d2 = dot(vFogAt, vFogAt);
  fragColor = vec4(mix(c, uFog, d2 / (d2 + 1.0)), 1.0);
#elif defined(SHADOW)
  float r = length(vLocal.xz) * 2.0;
  fragColor = vec4(0.0, 0.0, 0.0, (1.0 - smoothstep(0.0, 1.0, r)) * vColor.r);
#elif defined(MEDKIT)
  // On the unit box the face is the axis at its extreme.
  vec3 a = abs(vLocal);
  vec2 f = a.y >= max(a.x, a.z) ? vLocal.xz : (a.x >= a.z ? vLocal.zy : vLocal.xy);
  vec2 q = abs(f);
  float w = max(fwidth(f.x), fwidth(f.y));
  float bar = min(max(q.x - 0.11, q.y - 0.33), max(q.x - 0.33, q.y - 0.11));
  float cross = 1.0 - smoothstep(-w, w, bar);
  float rim = smoothstep(0.44 - w, 0.44 + w, max(q.x, q.y));
  vec3 albedo = mix(mix(vec3(0.93), vec3(0.86, 0.08, 0.08), cross), vec3(0.75), rim);
  fragColor = lit(albedo, normalize(vNormal));
#else
  vec3 n = normalize(vNormal);
  vec3 an = abs(n);
  // The face's plane in world metres, so patterns run on across neighbouring shapes; planks
  // (layer 3) lie level on walls.
  vec2 uv = an.y > 0.6 ? vWorld.xz : (an.x > an.z ? vWorld.zy : vWorld.xy);
  uv = (vLayer == 3.0 && an.y <= 0.6) ? uv.yx : uv;
  float k = 2.0 * texture(uPatterns, vec3(uv * vPerMetre, vLayer)).r;
  fragColor = lit(vColor * k, n);
#endif
}
)";

// The sky is a grid of cells over the screen, coloured at their corners: the gradient changes
// slowly enough that the pixels only interpolate, which costs next to nothing.
const char* const kSkyVertex = R"(#version 300 es
uniform mat4 uInverseViewProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec3 vColor;
const int kCells = 12;
void main() {
  int cell = gl_VertexID / 6, corner = gl_VertexID % 6;
  int cx = cell % kCells, cy = cell / kCells;
  // Two triangles a cell: corners (0,0) (1,0) (0,1) and (0,1) (1,0) (1,1).
  int dx = (corner == 1 || corner == 4 || corner == 5) ? 1 : 0;
  int dy = (corner == 2 || corner == 3 || corner == 5) ? 1 : 0;
  vec2 p = vec2(float(cx + dx), float(cy + dy)) / float(kCells) * 2.0 - 1.0;
  vec4 n = uInverseViewProj * vec4(p, -1.0, 1.0);
  vec4 f = uInverseViewProj * vec4(p, 1.0, 1.0);
  vec3 d = normalize(f.xyz / f.w - n.xyz / n.w);
  float up = d.y;
  vColor = up > 0.0 ? mix(uHorizon, uZenith, sqrt(up)) : mix(uHorizon, uGround, min(-up * 4.0, 1.0));
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 300 es
precision mediump float;
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// A quad from four vertices without attributes: uQuad is x, y, width, height in pixels, uUv the
// texture's left, top, right and bottom.
const char* const kUiVertex = R"(#version 300 es
uniform mat4 uProj;
uniform vec4 uQuad;
uniform vec4 uUv;
out vec2 vUv;
out vec2 vPixel;
void main() {
  vec2 k = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  vPixel = uQuad.xy + k * uQuad.zw;
  vUv = vec2(mix(uUv.x, uUv.z, k.x), mix(uUv.w, uUv.y, k.y));
  gl_Position = uProj * vec4(vPixel, 0.0, 1.0);
}
)";

// One source, five programs (MODE 0-4), for the reason the world's are apart:
// 0: texture times colour; 1: a rounded rectangle (uRect, uRadius) filled with a vertical gradient
// from uColor (top) to uColor2 (bottom) inside a border; 2: the soft shadow of such a rectangle,
// blurred over uSoftness pixels; 3: an icon from the atlas, tinted, over its outline in uColor2;
// 4: the same gradient as 1 without the rounded edge (the inside of a panel, a flat fill);
// 5: the widgets' kept picture, texel for pixel (no coordinates made or filtered).
// Pixel positions, rectangles and texture coordinates are highp: at 16-bit mediump a position
// above 2048 has a step of 2 pixels, which would stair-step every edge on the right of a wide
// screen. Colours stay mediump.
const char* const kUiFragment = R"(
precision mediump float;
in highp vec2 vUv;
in highp vec2 vPixel;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform vec4 uColor2;
uniform highp vec4 uRect;
uniform highp float uRadius;
uniform highp float uSoftness;
uniform float uBorder;
uniform vec4 uBorderColor;
out vec4 fragColor;
highp float box(highp vec2 p, highp vec2 extent, highp float r) {
  highp vec2 d = abs(p) - extent + vec2(r);
  return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0) - r;
}
// 0 at the rectangle's top, 1 at its bottom.
float down(highp float y) { return clamp((uRect.y + uRect.w - y) / max(uRect.w, 1.0), 0.0, 1.0); }
void main() {
#if MODE == 0
  fragColor = uColor * texture(uTex, vUv);
#elif MODE == 5
  fragColor = texelFetch(uTex, ivec2(gl_FragCoord.xy), 0);
#elif MODE == 3
  // The icon over its outline (uColor2, none when its alpha is 0).
  vec2 k = texture(uTex, vUv).rg;
  float o = k.g * uColor2.a * (1.0 - k.r);
  float a = k.r + o;
  vec3 c = (uColor.rgb * k.r + uColor2.rgb * o) / max(a, 0.001);
  fragColor = vec4(c, uColor.a * a);
#elif MODE == 4
  fragColor = mix(uColor, uColor2, down(vPixel.y));
#else
  highp vec2 extent = uRect.zw * 0.5;
  highp vec2 p = vPixel - (uRect.xy + extent);
  highp float d = box(p, extent, uRadius);
#if MODE == 2
  fragColor = vec4(uColor.rgb, uColor.a * (1.0 - smoothstep(-uSoftness * 0.5, uSoftness, d)));
#else
  float inside = clamp(0.5 - d, 0.0, 1.0);
  vec4 c = mix(uColor, uColor2, down(vPixel.y));
  c = mix(c, uBorderColor, clamp(d + uBorder + 0.5, 0.0, 1.0) * uBorderColor.a);
  fragColor = vec4(c.rgb, c.a * inside);
#endif
#endif
}
)";

WorldPattern patternNamed(const std::string& name) {
  if (name.empty()) return WorldPattern::Plain;
  if (name == "tiles") return WorldPattern::Tiles;
  if (name == "concrete") return WorldPattern::Concrete;
  if (name == "wood") return WorldPattern::Wood;
  if (name == "metal") return WorldPattern::Metal;
  if (name == "brick") return WorldPattern::Brick;
  if (name == "medkit") return WorldPattern::Medkit;
  return WorldPattern::Plain;
}

int worldLightTier(int lights) {
  for (int t = 0; t < kWorldLightTiers; ++t)
    if (lights <= kWorldTierLights[t]) return t;
  return kWorldLightTiers - 1;
}

std::string assembleShader(const char* source, const char* defines) {
  std::string text;
  const char* body = source;
  if (std::strncmp(source, "#version", 8) == 0) {
    const char* end = std::strchr(source, '\n');
    body = end ? end + 1 : source + std::strlen(source);
    text.assign(source, body);
    if (!end) text += '\n';
  } else {
    text = "#version 300 es\n";
  }
  if (defines) text += defines;
  text += body;
  return text;
}

const ProgramSource& programSource(Program program) {
#define PICKED_LIGHTS(n) "#define PICKED\n#define PICKED_SLOTS 13\n#define LIGHTS " #n "\n"
  static_assert(kPickedLightSlots == 13);
  // The fast programs' stages take the same defines: the vertex stage does part of their work.
#define FAST_TIER(name, defines) \
  { name, kWorldVertex, kWorldFragment, defines, defines }
#define FAST_TIERS(name, kind)                                                                    \
  FAST_TIER(name, kind "#define LIGHTS 0\n"), FAST_TIER(name "-lights-1", kind PICKED_LIGHTS(1)), \
      FAST_TIER(name "-lights-3", kind PICKED_LIGHTS(3)),                                         \
      FAST_TIER(name "-lights-4", kind PICKED_LIGHTS(4)),                                         \
      FAST_TIER(name "-lights-6", kind "#define LIGHTS 6\n"),                                     \
      FAST_TIER(name "-lights-8", kind "#define LIGHTS 8\n"),                                     \
      FAST_TIER(name "-lights-12", kind "#define LIGHTS 12\n")
  static const ProgramSource kPrograms[] = {
      {"world", kWorldVertex, kWorldFragment, "#define LIGHTS 0\n"},
      {"world-lights-1", kWorldVertex, kWorldFragment, PICKED_LIGHTS(1), PICKED_LIGHTS(1)},
      {"world-lights-3", kWorldVertex, kWorldFragment, PICKED_LIGHTS(3), PICKED_LIGHTS(3)},
      {"world-lights-4", kWorldVertex, kWorldFragment, PICKED_LIGHTS(4), PICKED_LIGHTS(4)},
      {"world-lights-6", kWorldVertex, kWorldFragment, "#define LIGHTS 6\n"},
      {"world-lights-8", kWorldVertex, kWorldFragment, "#define LIGHTS 8\n"},
      {"world-lights-12", kWorldVertex, kWorldFragment, "#define LIGHTS 12\n"},
      {"world-medkit", kWorldVertex, kWorldFragment, "#define MEDKIT\n#define LIGHTS 0\n"},
      {"world-medkit-lights-1", kWorldVertex, kWorldFragment, "#define MEDKIT\n" PICKED_LIGHTS(1),
       PICKED_LIGHTS(1)},
      {"world-medkit-lights-3", kWorldVertex, kWorldFragment, "#define MEDKIT\n" PICKED_LIGHTS(3),
       PICKED_LIGHTS(3)},
      {"world-medkit-lights-4", kWorldVertex, kWorldFragment, "#define MEDKIT\n" PICKED_LIGHTS(4),
       PICKED_LIGHTS(4)},
      {"world-medkit-lights-6", kWorldVertex, kWorldFragment, "#define MEDKIT\n#define LIGHTS 6\n"},
      {"world-medkit-lights-8", kWorldVertex, kWorldFragment, "#define MEDKIT\n#define LIGHTS 8\n"},
      {"world-medkit-lights-12", kWorldVertex, kWorldFragment,
       "#define MEDKIT\n#define LIGHTS 12\n"},
      {"world-shadow", kWorldVertex, kWorldFragment, "#define SHADOW\n#define LIGHTS 0\n"},
      FAST_TIERS("world-box", "#define FAST\n#define FLAT\n"),
      FAST_TIERS("world-box-plain", "#define FAST\n#define FLAT\n#define PLAIN\n"),
      FAST_TIERS("world-round", "#define FAST\n"),
      FAST_TIERS("world-round-plain", "#define FAST\n#define PLAIN\n"),
      {"sky", kSkyVertex, kSkyFragment, nullptr},
      {"ui-texture", kUiVertex, kUiFragment, "#define MODE 0\n"},
      {"ui-panel", kUiVertex, kUiFragment, "#define MODE 1\n"},
      {"ui-shadow", kUiVertex, kUiFragment, "#define MODE 2\n"},
      {"ui-icon", kUiVertex, kUiFragment, "#define MODE 3\n"},
      {"ui-flat", kUiVertex, kUiFragment, "#define MODE 4\n"},
      {"ui-layer", kUiVertex, kUiFragment, "#define MODE 5\n"},
  };
#undef FAST_TIERS
#undef FAST_TIER
#undef PICKED_LIGHTS
  static_assert(std::size(kPrograms) == static_cast<size_t>(Program::Count));
  return kPrograms[std::clamp(static_cast<int>(program), 0, static_cast<int>(Program::Count) - 1)];
}

namespace {

GLuint compile(GLenum kind, const char* source, const char* defines, std::string& error) {
  GLuint s = glCreateShader(kind);
  const std::string text = assembleShader(source, defines);
  const char* parts[1] = {text.c_str()};
  glShaderSource(s, 1, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GLuint linkProgram(const char* vertex, const char* fragment, std::string& error,
                   const char* defines, const char* vertexDefines) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertex, vertexDefines, error);
  if (!vs) return 0;
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, defines, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("shader program: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace platform
