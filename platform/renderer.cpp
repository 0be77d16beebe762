#include "platform/renderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <set>

#include "engine/engine.h"
#include "engine/mesh_shape.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "platform/meshes.h"

namespace platform {

namespace {

const char* const kWorldVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uMvp;
uniform mat4 uModel;
uniform mat3 uNormal;
out vec3 vNormal;
out vec3 vWorld;
void main() {
  vWorld = (uModel * vec4(aPosition, 1.0)).xyz;
  vNormal = uNormal * aNormal;
  gl_Position = uMvp * vec4(aPosition, 1.0);
}
)";

const char* const kWorldFragment = R"(#version 300 es
precision highp float;
in vec3 vNormal;
in vec3 vWorld;
uniform vec3 uColor;
uniform vec3 uLight;
uniform vec3 uEye;
uniform vec3 uFog;
uniform float uFogDensity;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  float sun = max(dot(n, uLight), 0.0);
  float sky = 0.5 + 0.5 * n.y;
  vec3 c = uColor * (0.28 + 0.17 * sky + 0.6 * sun);
  // A faint metre checker on floors and tops: without textures, distance and motion are hard to
  // read. It fades out where the cells get smaller than a pixel or two, which would shimmer.
  if (n.y > 0.7) {
    vec2 cell = floor(vWorld.xz);
    float k = mod(cell.x + cell.y, 2.0);
    float blur = clamp(max(fwidth(vWorld.x), fwidth(vWorld.z)) * 2.0, 0.0, 1.0);
    c *= 0.94 + 0.08 * mix(k, 0.5, blur);
  }
  float fog = 1.0 - exp(-uFogDensity * distance(vWorld, uEye));
  fragColor = vec4(mix(c, uFog, fog), 1.0);
}
)";

const char* const kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
uniform mat4 uProj;
out vec2 vUv;
void main() {
  vUv = aUv;
  gl_Position = uProj * vec4(aPosition, 0.0, 1.0);
}
)";

const char* const kUiFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor * texture(uTex, vUv); }
)";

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

GLuint link(const char* vertex, const char* fragment, std::string& error) {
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

bool finite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool has(const std::string& text, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (text.find(w) != std::string::npos) return true;
  return false;
}

// The greyed look of a button that cannot be pressed.
glm::vec4 greyed(glm::vec4 c) {
  float lum = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  glm::vec3 g = glm::mix(glm::vec3(c), glm::vec3(lum), 0.75f) * 0.7f;
  return {g, c.a * 0.6f};
}

const glm::vec4 kPlainButton{0.22f, 0.28f, 0.38f, 0.92f};  // a button without a sprite
const glm::vec4 kSliderTrack{0.12f, 0.13f, 0.16f, 0.85f};
const glm::vec4 kSliderFill{0.3f, 0.65f, 1.f, 1.f};

}  // namespace

engine::Camera* viewingCamera(const engine::Scene& scene) {
  engine::Camera* best = nullptr;
  for (engine::Camera* c : scene.findAll<engine::Camera>())
    if (c->enabled && (!best || c->depth > best->depth)) best = c;
  return best;
}

glm::vec3 colliderColour(const engine::SceneObject& object) {
  std::string name = lower(object.name());
  std::string tag = lower(object.tag);
  bool enemy = false;
  for (const engine::SceneObject* o = &object; o; o = o->parent())
    enemy = enemy || has(lower(o->name()), {"enemy"}) || lower(o->tag) == "enemy";
  if (enemy)
    return has(name, {"head"}) ? glm::vec3(0.85f, 0.62f, 0.5f) : glm::vec3(0.62f, 0.16f, 0.14f);
  if (tag == "usable" || has(name, {"health", "kit", "pickup"})) return {0.2f, 0.75f, 0.3f};
  if (has(name, {"floor", "ground", "terrain"})) return {0.42f, 0.45f, 0.4f};
  if (has(name, {"wall"})) return {0.72f, 0.66f, 0.55f};
  if (has(name, {"cover", "crate", "box", "barrel"})) return {0.55f, 0.4f, 0.24f};
  // Anything else: a muted colour of its own, the same every run.
  uint32_t h = 2166136261u;
  for (unsigned char c : object.name()) h = (h ^ c) * 16777619u;
  return {0.35f + 0.4f * static_cast<float>(h & 0xFF) / 255.f,
          0.35f + 0.4f * static_cast<float>((h >> 8) & 0xFF) / 255.f,
          0.35f + 0.4f * static_cast<float>((h >> 16) & 0xFF) / 255.f};
}

Renderer::Renderer(std::function<void(const std::string&)> report)
    : report_(std::move(report)), text_(report_) {}

Renderer::~Renderer() {
  for (Mesh* m : {&box_, &sphere_, &cylinder_}) {
    glDeleteVertexArrays(1, &m->vao);
    glDeleteBuffers(1, &m->vbo);
    glDeleteBuffers(1, &m->ibo);
  }
  glDeleteVertexArrays(1, &quadVao_);
  glDeleteBuffers(1, &quadVbo_);
  glDeleteTextures(1, &white_);
  if (world_.id) glDeleteProgram(world_.id);
  if (ui_.id) glDeleteProgram(ui_.id);
}

bool Renderer::init(const std::string& fontPath) {
  std::string error;
  world_.id = link(kWorldVertex, kWorldFragment, error);
  if (world_.id) ui_.id = link(kUiVertex, kUiFragment, error);
  if (!world_.id || !ui_.id) {
    report_("cannot build the renderer's shaders (" + error + "); only the background is drawn");
    return false;
  }
  world_.mvp = glGetUniformLocation(world_.id, "uMvp");
  world_.model = glGetUniformLocation(world_.id, "uModel");
  world_.normal = glGetUniformLocation(world_.id, "uNormal");
  world_.color = glGetUniformLocation(world_.id, "uColor");
  world_.light = glGetUniformLocation(world_.id, "uLight");
  world_.eye = glGetUniformLocation(world_.id, "uEye");
  world_.fog = glGetUniformLocation(world_.id, "uFog");
  world_.fogDensity = glGetUniformLocation(world_.id, "uFogDensity");
  ui_.proj = glGetUniformLocation(ui_.id, "uProj");
  ui_.color = glGetUniformLocation(ui_.id, "uColor");
  ui_.tex = glGetUniformLocation(ui_.id, "uTex");

  auto upload = [](Mesh& mesh, const MeshData& data) {
    glGenVertexArrays(1, &mesh.vao);
    glBindVertexArray(mesh.vao);
    glGenBuffers(1, &mesh.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(float)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &mesh.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    mesh.count = static_cast<GLsizei>(data.indices.size());
  };
  upload(box_, makeBox());
  upload(sphere_, makeSphere(12, 20));
  upload(cylinder_, makeCylinder(20));

  glGenVertexArrays(1, &quadVao_);
  glBindVertexArray(quadVao_);
  glGenBuffers(1, &quadVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  glBufferData(GL_ARRAY_BUFFER, 16 * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                        reinterpret_cast<const void*>(2 * sizeof(float)));
  glBindVertexArray(0);

  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  text_.open(fontPath);
  ready_ = true;
  checkErrors();
  return true;
}

void Renderer::render(engine::Engine& engine, glm::ivec2 pixels) {
  if (pixels.x <= 0 || pixels.y <= 0) return;  // minimised
  glViewport(0, 0, pixels.x, pixels.y);
  const engine::Scene* scene = engine.scene();
  engine::Camera* camera = scene ? viewingCamera(*scene) : nullptr;
  glm::vec4 bg = camera ? camera->background : glm::vec4(0.05f, 0.05f, 0.06f, 1.f);
  glClearColor(bg.r, bg.g, bg.b, 1.f);
  glClearDepthf(1.f);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (ready_ && scene) {
    if (camera) drawWorld(*scene, *camera, pixels);
    drawUi(*scene, pixels);
    text_.endFrame();
  }
  checkErrors();
}

void Renderer::drawWorld(const engine::Scene& scene, const engine::Camera& camera,
                         glm::ivec2 pixels) {
  const engine::SceneObject& eye = camera.object();
  float aspect = static_cast<float>(pixels.x) / static_cast<float>(pixels.y);
  float nearClip = std::max(camera.nearClip, 0.001f);
  float farClip = std::max(camera.farClip, nearClip * 2.f);
  glm::mat4 proj;
  if (camera.orthographic) {
    float s = std::max(camera.orthographicSize, 0.001f);
    proj = glm::ortho(-s * aspect, s * aspect, -s, s, nearClip, farClip);
  } else {
    float fov = std::clamp(camera.fieldOfView, 1.f, 179.f);
    proj = glm::perspective(glm::radians(fov), aspect, nearClip, farClip);
  }
  // Our cameras look along +Z; GL's look along -Z. The flip also turns the winding, hence the
  // clockwise front faces below.
  glm::vec3 eyePos = eye.transform.position();
  glm::mat4 cameraToWorld =
      glm::translate(glm::mat4(1.f), eyePos) * glm::mat4_cast(eye.transform.rotation());
  glm::mat4 view = glm::scale(glm::mat4(1.f), glm::vec3(1, 1, -1)) * glm::inverse(cameraToWorld);
  glm::mat4 viewProj = proj * view;

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  glUseProgram(world_.id);
  glm::vec3 light = glm::normalize(glm::vec3(0.4f, 0.8f, -0.45f));
  glUniform3fv(world_.light, 1, glm::value_ptr(light));
  glUniform3fv(world_.eye, 1, glm::value_ptr(eyePos));
  glUniform3f(world_.fog, camera.background.r, camera.background.g, camera.background.b);
  glUniform1f(world_.fogDensity, 0.012f);

  for (engine::MeshShape* m : scene.findAll<engine::MeshShape>()) {
    if (!m->enabled) continue;
    drawShape(m->shape, m->object().transform.localToWorld(), m->size, m->radius, m->height,
              m->center, m->color, viewProj);
  }
  // The body the camera sits in (the player's capsule) would hide the whole view.
  std::set<const engine::SceneObject*> around;
  for (const engine::SceneObject* o = &eye; o; o = o->parent()) around.insert(o);
  for (engine::Collider* c : scene.findAll<engine::Collider>()) {
    const engine::SceneObject& o = c->object();
    if (!c->enabled || !c->visible || c->isTrigger || around.count(&o) ||
        o.getComponent<engine::MeshShape>())
      continue;
    drawShape(c->shape, o.transform.localToWorld(), c->size, c->radius, c->height, c->center,
              colliderColour(o), viewProj);
  }
  glBindVertexArray(0);
}

void Renderer::drawShape(int shape, const glm::mat4& model, glm::vec3 size, float radius,
                         float height, glm::vec3 center, glm::vec3 color,
                         const glm::mat4& viewProj) {
  glm::mat4 at = glm::translate(model, center);
  switch (static_cast<engine::ShapeKind>(shape)) {
    case engine::ShapeKind::Box:
      drawMesh(box_, glm::scale(at, size), color, viewProj);
      break;
    case engine::ShapeKind::Sphere:
      drawMesh(sphere_, glm::scale(at, glm::vec3(radius)), color, viewProj);
      break;
    case engine::ShapeKind::Capsule: {
      float middle = std::max(height - 2 * radius, 0.f);
      if (middle > 0)
        drawMesh(cylinder_, glm::scale(at, glm::vec3(radius, middle, radius)), color, viewProj);
      for (float end : {-0.5f, 0.5f})
        drawMesh(sphere_,
                 glm::scale(glm::translate(at, glm::vec3(0, end * middle, 0)), glm::vec3(radius)),
                 color, viewProj);
      break;
    }
    default:
      break;  // an unknown kind draws nothing rather than something wrong
  }
}

void Renderer::drawMesh(const Mesh& mesh, const glm::mat4& model, glm::vec3 color,
                        const glm::mat4& viewProj) {
  if (!finite(model)) return;
  glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
  glm::mat4 mvp = viewProj * model;
  glUniformMatrix4fv(world_.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
  glUniformMatrix4fv(world_.model, 1, GL_FALSE, glm::value_ptr(model));
  glUniformMatrix3fv(world_.normal, 1, GL_FALSE, glm::value_ptr(normal));
  glUniform3fv(world_.color, 1, glm::value_ptr(color));
  glBindVertexArray(mesh.vao);
  glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_SHORT, nullptr);
}

void Renderer::drawUi(const engine::Scene& scene, glm::ivec2 pixels) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(ui_.id);
  glm::mat4 proj = glm::ortho(0.f, static_cast<float>(pixels.x), 0.f, static_cast<float>(pixels.y));
  glUniformMatrix4fv(ui_.proj, 1, GL_FALSE, glm::value_ptr(proj));
  glUniform1i(ui_.tex, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(quadVao_);

  float W = static_cast<float>(pixels.x), H = static_cast<float>(pixels.y);
  for (engine::RectTransform* r : scene.findAll<engine::RectTransform>()) {
    glm::vec4 rect = r->pixelRect({W, H});
    float x = rect.x, y = rect.y, w = rect.z, h = rect.w;
    if (!std::isfinite(x + y + w + h) || w <= 0 || h <= 0) continue;
    const engine::SceneObject& o = r->object();
    // A button is drawn as its own image: the object's Image would only hide its grey look.
    auto buttons = o.getComponents<engine::Button>();
    bool hasButton = false;
    for (engine::Button* b : buttons) {
      if (!b->enabled) continue;
      hasButton = true;
      glm::vec4 c = b->sprite ? b->sprite->color : kPlainButton;
      quad(x, y, w, h, b->interactable ? c : greyed(c));
    }
    if (!hasButton)
      for (engine::Image* i : o.getComponents<engine::Image>())
        if (i->enabled)
          quad(x, y, w, h, (i->sprite ? i->sprite->color : glm::vec4(1.f)) * i->color);
    for (engine::Slider* s : o.getComponents<engine::Slider>()) {
      if (!s->enabled) continue;
      float span = s->maxValue - s->minValue;
      float k = span != 0 ? (s->value - s->minValue) / span : 0.f;
      k = std::isfinite(k) ? std::clamp(k, 0.f, 1.f) : 0.f;
      quad(x, y, w, h, kSliderTrack);
      float inset = std::min(w, h) * 0.15f;
      quad(x + inset, y + inset, (w - 2 * inset) * k, h - 2 * inset, kSliderFill);
    }
    for (engine::Label* l : o.getComponents<engine::Label>())
      if (l->enabled) label(l->text, l->fontSize, l->color, x, y, w, h, H);
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

void Renderer::quad(float x, float y, float w, float h, glm::vec4 color, GLuint texture) {
  if (color.a <= 0.f || w <= 0 || h <= 0) return;
  // Texture rows go top first: the top edge takes v = 0.
  const float v[16] = {x, y, 0, 1, x + w, y, 1, 1, x, y + h, 0, 0, x + w, y + h, 1, 0};
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof v, v);
  glBindTexture(GL_TEXTURE_2D, texture ? texture : white_);
  glUniform4fv(ui_.color, 1, glm::value_ptr(color));
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void Renderer::label(const std::string& text, float fontSize, glm::vec4 color, float x, float y,
                     float w, float h, float pixelHeight) {
  // Sizes are set for a 720-pixel-high screen and grow with the window.
  float size = fontSize * pixelHeight / 720.f;
  if (!std::isfinite(size) || size < 1.f) return;
  const TextCache::Texture* t =
      text_.get(text, static_cast<int>(std::lround(size)), static_cast<int>(w));
  if (!t) return;
  float tw = static_cast<float>(t->width), th = static_cast<float>(t->height);
  float tx = std::round(x + (w - tw) / 2), ty = std::round(y + (h - th) / 2);
  // A soft shadow keeps white text readable on light images.
  float off = std::max(1.f, std::round(size / 18.f));
  quad(tx + off, ty - off, tw, th, {0, 0, 0, 0.55f * color.a}, t->id);
  quad(tx, ty, tw, th, color, t->id);
}

std::vector<uint8_t> Renderer::readPixels(glm::ivec2 pixels) {
  if (pixels.x <= 0 || pixels.y <= 0) return {};
  size_t w = static_cast<size_t>(pixels.x), h = static_cast<size_t>(pixels.y);
  std::vector<uint8_t> rgba(w * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, pixels.x, pixels.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  checkErrors();
  // GL's rows go bottom first.
  std::vector<uint8_t> rgb(w * h * 3);
  for (size_t row = 0; row < h; ++row)
    for (size_t col = 0; col < w; ++col)
      for (size_t c = 0; c < 3; ++c)
        rgb[(row * w + col) * 3 + c] = rgba[((h - 1 - row) * w + col) * 4 + c];
  return rgb;
}

void Renderer::checkErrors() {
  GLenum e = glGetError();
  if (e == GL_NO_ERROR) return;
  for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
  }
  if (errorTold_) return;
  errorTold_ = true;
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", e);
  report_(std::string("OpenGL error ") + code + " while drawing; further ones are not told");
}

}  // namespace platform
