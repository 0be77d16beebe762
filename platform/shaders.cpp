#include "platform/shaders.h"

namespace platform {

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
out vec3 vNormal;
out vec3 vWorld;
out vec3 vLocal;
out vec3 vLocalNormal;
out vec3 vColor;
flat out int vPattern;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(aNormal0, aNormal1, aNormal2) * aNormal;
  vLocal = aPosition;
  vLocalNormal = aNormal;
  vColor = aColor.rgb;
  vPattern = int(aColor.a + 0.5);
  gl_Position = uViewProj * world;
}
)";

const char* const kWorldFragment = R"(#version 300 es
precision highp float;
in vec3 vNormal;
in vec3 vWorld;
in vec3 vLocal;
in vec3 vLocalNormal;
in vec3 vColor;
flat in int vPattern;
uniform vec3 uSun;
uniform vec3 uSunColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uEye;
uniform vec3 uFog;
uniform float uFogDensity;
out vec4 fragColor;

float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1, 0)), f.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), f.x), f.y);
}
// A line of `width` (in cells) at every whole cell, smoothed over a pixel.
float lines(vec2 uv, float width) {
  vec2 f = abs(fract(uv) - 0.5);
  vec2 w = fwidth(uv);
  vec2 k = smoothstep(vec2(0.5 - width) - w, vec2(0.5 - width), f);
  return max(k.x, k.y);
}

void main() {
  vec3 n = normalize(vNormal);
  if (vPattern == 7) {
    // A contact shadow: darkest at the centre, nothing at the rim.
    float r = length(vLocal.xz) * 2.0;
    float a = (1.0 - smoothstep(0.0, 1.0, r)) * vColor.r;
    fragColor = vec4(0.0, 0.0, 0.0, a);
    return;
  }
  vec3 an = abs(n);
  // The face's plane in world metres, so patterns run on across neighbouring shapes.
  vec2 uv = an.y > 0.6 ? vWorld.xz : (an.x > an.z ? vWorld.zy : vWorld.xy);
  // Patterns fade to their average where their detail gets smaller than a pixel.
  float detail = 1.0 - clamp((fwidth(uv.x) + fwidth(uv.y)) * 3.0 - 0.5, 0.0, 1.0);
  vec3 albedo = vColor;
  if (vPattern == 1) {  // tiles, half a metre
    vec2 t = uv * 2.0;
    float tone = 0.92 + 0.12 * hash(floor(t));
    float grout = lines(t, 0.04);
    albedo *= mix(1.0, mix(tone, 0.62, grout), detail);
  } else if (vPattern == 2) {  // concrete slabs of two metres, mottled
    float m = 0.6 * noise(uv * 3.0) + 0.4 * noise(uv * 11.0);
    float seam = lines(uv * 0.5, 0.008);
    albedo *= mix(1.0, (0.86 + 0.22 * m) * (1.0 - 0.35 * seam), detail);
  } else if (vPattern == 3) {  // wood planks with grain
    vec2 t = an.y > 0.6 ? uv : uv.yx;
    float plank = floor(t.y * 4.0);
    float grain = noise(vec2(t.x * 1.5, t.y * 40.0 + plank * 7.0));
    float tone = 0.82 + 0.2 * hash(vec2(plank, 3.0)) + 0.14 * grain;
    float gap = lines(vec2(0.5, t.y * 4.0), 0.05);
    albedo *= mix(1.0, tone * (1.0 - 0.55 * gap), detail);
  } else if (vPattern == 4) {  // metal panels, brushed, riveted
    float brushed = 0.94 + 0.1 * noise(vec2(uv.x * 60.0, uv.y * 2.0));
    float seam = lines(uv, 0.012);
    vec2 c = fract(uv) - 0.5;
    float rivet = 1.0 - smoothstep(0.025, 0.04, length(abs(c) - 0.42));
    albedo *= mix(1.0, brushed * (1.0 - 0.4 * seam) + 0.25 * rivet, detail);
  } else if (vPattern == 5) {  // brick, a quarter metre high
    vec2 t = vec2(uv.x * 2.0, uv.y * 4.0);
    t.x += 0.5 * mod(floor(t.y), 2.0);
    float tone = 0.85 + 0.2 * hash(floor(t)) + 0.08 * noise(uv * 9.0);
    float mortar = lines(t, 0.06);
    albedo = mix(albedo, mix(albedo * tone, vec3(0.72, 0.7, 0.66), mortar), detail);
  } else if (vPattern == 6) {  // health kit: white, a red cross on every face
    vec3 a = abs(vLocalNormal);
    vec2 f = a.y > 0.5 ? vLocal.xz : (a.x > 0.5 ? vLocal.zy : vLocal.xy);
    vec2 q = abs(f);
    float w = max(fwidth(f.x), fwidth(f.y));
    float bar = min(max(q.x - 0.11, q.y - 0.33), max(q.x - 0.33, q.y - 0.11));
    float cross = 1.0 - smoothstep(-w, w, bar);
    float rim = smoothstep(0.44 - w, 0.44 + w, max(q.x, q.y));
    albedo = mix(mix(vec3(0.93), vec3(0.86, 0.08, 0.08), cross), vec3(0.75), rim);
  }
  float sun = max(dot(n, uSun), 0.0);
  vec3 ambient = mix(uGround, uSky, 0.5 + 0.5 * n.y);
  // A little light around the silhouette, so dark shapes still read against the haze.
  vec3 toEye = normalize(uEye - vWorld);
  float rim = pow(1.0 - max(dot(n, toEye), 0.0), 3.0) * 0.25;
  vec3 c = albedo * (ambient + uSunColor * sun) + rim * uSky;
  float d = distance(vWorld, uEye);
  float fog = 1.0 - exp(-uFogDensity * d);
  fragColor = vec4(mix(c, uFog, fog), 1.0);
}
)";

const char* const kSkyVertex = R"(#version 300 es
uniform mat4 uInverseViewProj;
out vec3 vNear;
out vec3 vFar;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vec4 n = uInverseViewProj * vec4(p, -1.0, 1.0);
  vec4 f = uInverseViewProj * vec4(p, 1.0, 1.0);
  vNear = n.xyz / n.w;
  vFar = f.xyz / f.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 300 es
precision highp float;
in vec3 vNear;
in vec3 vFar;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSun;
out vec4 fragColor;
void main() {
  vec3 d = normalize(vFar - vNear);
  float up = d.y;
  vec3 c = up > 0.0 ? mix(uHorizon, uZenith, pow(up, 0.6)) : mix(uHorizon, uGround, min(-up * 4.0, 1.0));
  float s = max(dot(d, uSun), 0.0);
  c += vec3(1.0, 0.9, 0.7) * (pow(s, 400.0) * 1.5 + pow(s, 12.0) * 0.18);
  fragColor = vec4(c, 1.0);
}
)";

const char* const kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
uniform mat4 uProj;
out vec2 vUv;
out vec2 vPixel;
void main() {
  vUv = aUv;
  vPixel = aPosition;
  gl_Position = uProj * vec4(aPosition, 0.0, 1.0);
}
)";

// uMode 0: texture times colour; 1: a rounded rectangle (uRect, uRadius) filled with a vertical
// gradient from uColor (top) to uColor2 (bottom), with an inner top highlight; 2: the soft shadow
// of such a rectangle, blurred over uSoftness pixels; 3: an icon's coverage from the atlas.
const char* const kUiFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec2 vPixel;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform vec4 uColor2;
uniform vec4 uRect;
uniform float uRadius;
uniform float uSoftness;
uniform float uBorder;
uniform vec4 uBorderColor;
uniform int uMode;
out vec4 fragColor;
float box(vec2 p, vec2 extent, float r) {
  vec2 d = abs(p) - extent + vec2(r);
  return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0) - r;
}
void main() {
  if (uMode == 0) { fragColor = uColor * texture(uTex, vUv); return; }
  if (uMode == 3) { fragColor = vec4(uColor.rgb, uColor.a * texture(uTex, vUv).r); return; }
  vec2 extent = uRect.zw * 0.5;
  vec2 p = vPixel - (uRect.xy + extent);
  if (uMode == 2) {
    float d = box(p, extent, uRadius);
    fragColor = vec4(uColor.rgb, uColor.a * (1.0 - smoothstep(-uSoftness * 0.5, uSoftness, d)));
    return;
  }
  float d = box(p, extent, uRadius);
  float inside = clamp(0.5 - d, 0.0, 1.0);
  float t = clamp(0.5 - p.y / max(uRect.w, 1.0), 0.0, 1.0);  // 0 at the top
  vec4 c = mix(uColor, uColor2, t);
  if (uBorder > 0.0) c = mix(c, uBorderColor, clamp(d + uBorder + 0.5, 0.0, 1.0) * uBorderColor.a);
  fragColor = vec4(c.rgb, c.a * inside);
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

namespace {

GLuint compile(GLenum kind, const char* source, std::string& error) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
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

GLuint linkProgram(const char* vertex, const char* fragment, std::string& error) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertex, error);
  if (!vs) return 0;
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, error);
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
