#include "platform/renderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/engine.h"
#include "engine/mesh_shape.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "platform/icons.h"
#include "platform/meshes.h"
#include "platform/shaders.h"
#include "platform/surface_patterns.h"

namespace platform {

namespace {

constexpr int kIconCell = 128;         // atlas pixels per icon: crisp on a 1080-pixel-high button
constexpr int kPatternSize = 256;      // texels per repeat of a surface pattern
constexpr uint64_t kIconsContent = 1;  // the icon atlas, in a widget draw's record (text: 2 up)

bool finite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

// Case-insensitive search without making lowered copies (this runs for every shape each frame).
bool contains(const std::string& text, const char* word) {
  size_t n = std::char_traits<char>::length(word);
  if (n > text.size()) return false;
  for (size_t i = 0; i + n <= text.size(); ++i) {
    size_t k = 0;
    while (k < n && std::tolower(static_cast<unsigned char>(text[i + k])) == word[k]) ++k;
    if (k == n) return true;
  }
  return false;
}

bool has(const std::string& text, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (contains(text, w)) return true;
  return false;
}

bool equalsNoCase(const std::string& a, const char* b) {
  return a.size() == std::char_traits<char>::length(b) && contains(a, b);
}

bool isEnemy(const engine::SceneObject& object) {
  for (const engine::SceneObject* o = &object; o; o = o->parent())
    if (has(o->name(), {"enemy"}) || equalsNoCase(o->tag, "enemy")) return true;
  return false;
}

bool activeAndLive(const engine::SceneObject& o) {
  return !o.destroyed() && o.activeInHierarchy();
}

// Colours a flat fill covers its pixels with whatever is under them (drawn unblended, the same).
bool opaqueFill(glm::vec4 top, glm::vec4 bottom) {
  return top.a >= 1.f && bottom.a >= 1.f &&
         std::isfinite(top.r + top.g + top.b + bottom.r + bottom.g + bottom.b);
}

// The greyed look of a button that cannot be pressed.
glm::vec4 greyed(glm::vec4 c) {
  float lum = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  glm::vec3 g = glm::mix(glm::vec3(c), glm::vec3(lum), 0.8f) * 0.62f;
  return {g, c.a * 0.75f};
}

glm::vec4 shade(glm::vec4 c, float k) {
  return {glm::clamp(glm::vec3(c) * k, 0.f, 1.f), c.a};
}

const glm::vec4 kPlainButton{0.16f, 0.45f, 0.85f, 1.f};  // a button without a sprite
const glm::vec4 kIconFace{0.1f, 0.12f, 0.16f, 0.72f};    // the face under an icon
const glm::vec4 kSliderTrack{0.08f, 0.09f, 0.12f, 0.85f};
const glm::vec4 kSliderFill{0.98f, 0.72f, 0.16f, 1.f};

// The world's light. The sky and fog colours come from the camera's background.
const glm::vec3 kSun = glm::normalize(glm::vec3(0.45f, 0.75f, -0.5f));
const glm::vec3 kSunColor{1.0f, 0.93f, 0.8f};
const glm::vec3 kMoonColor{0.1f, 0.13f, 0.22f};  // night's light, in the sun's place
constexpr float kFogDensity = 0.025f;            // the haze is half way at 40 m

}  // namespace

std::array<glm::vec4, 6> Renderer::frustumPlanes(const glm::mat4& m) {
  // Each plane from the rows of the view-projection: inside is a·x + b·y + c·z + d >= 0.
  const glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]),
      row1(m[0][1], m[1][1], m[2][1], m[3][1]), row2(m[0][2], m[1][2], m[2][2], m[3][2]),
      row3(m[0][3], m[1][3], m[2][3], m[3][3]);
  std::array<glm::vec4, 6> planes = {row3 + row0, row3 - row0, row3 + row1,
                                     row3 - row1, row3 + row2, row3 - row2};
  for (glm::vec4& p : planes) {
    float n = glm::length(glm::vec3(p));
    p = n > 0.f && std::isfinite(n) ? p / n : glm::vec4(0, 0, 0, 1);  // a broken plane keeps all
  }
  return planes;
}

engine::Camera* viewingCamera(const engine::Scene& scene) {
  engine::Camera* best = nullptr;
  scene.forEachObject([&best](engine::SceneObject& o) {
    if (!activeAndLive(o)) return;
    for (const auto& c : o.components())
      if (auto* cam = engine::componentAs<engine::Camera>(c.get()))
        if (cam->enabled && (!best || cam->depth > best->depth)) best = cam;
  });
  return best;
}

glm::vec3 colliderColour(const engine::SceneObject& object) {
  const std::string& name = object.name();
  auto look = [](const char* n) { return engine::namedLook(n)->color; };
  if (isEnemy(object)) return look(has(name, {"head"}) ? "enemy head" : "enemy");
  if (equalsNoCase(object.tag, "usable") || has(name, {"health", "kit", "pickup"}))
    return look("medkit");
  if (has(name, {"floor", "ground", "terrain"})) return look("floor");
  if (has(name, {"wall"})) return look("wall");
  if (has(name, {"cover", "crate", "box"})) return look("wood");
  if (has(name, {"barrel", "metal", "pipe"})) return look("metal");
  // Anything else: a muted colour of its own, the same every run.
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return {0.35f + 0.4f * static_cast<float>(h & 0xFF) / 255.f,
          0.35f + 0.4f * static_cast<float>((h >> 8) & 0xFF) / 255.f,
          0.35f + 0.4f * static_cast<float>((h >> 16) & 0xFF) / 255.f};
}

const char* colliderPattern(const engine::SceneObject& object) {
  const std::string& name = object.name();
  if (isEnemy(object)) return "";
  if (equalsNoCase(object.tag, "usable") || has(name, {"health", "kit"})) return "medkit";
  if (has(name, {"floor", "ground"})) return "tiles";
  if (has(name, {"terrain"})) return "concrete";
  if (has(name, {"wall"})) return "brick";
  if (has(name, {"cover", "crate", "box"})) return "wood";
  if (has(name, {"barrel", "metal", "pipe"})) return "metal";
  return "concrete";
}

Renderer::Renderer(std::function<void(const std::string&)> report)
    : report_(std::move(report)), text_(report_) {
  labelsDrawn_.reserve(256);
  tiled_.reserve(1024);
  tileEnds_.reserve(1024);
}

Renderer::~Renderer() {
  releaseGl();
}

bool Renderer::init(const std::string& fontPath) {
  fontPath_ = fontPath;
  text_.open(fontPath);
  return createGl();
}

void Renderer::releaseGl() {
  if (gl_ == GlState::None) return;
  for (Batch& b : batches_) {
    glDeleteVertexArrays(1, &b.vao);
    glDeleteBuffers(1, &b.vbo);
    glDeleteBuffers(1, &b.ibo);
    glDeleteBuffers(1, &b.instances);
  }
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteVertexArrays(1, &quadVao_);
  glDeleteTextures(1, &white_);
  glDeleteTextures(1, &icons_);
  glDeleteTextures(1, &patterns_);
  glDeleteFramebuffers(1, &sceneFbo_);
  glDeleteRenderbuffers(1, &sceneColour_);
  glDeleteRenderbuffers(1, &sceneDepth_);
  glDeleteFramebuffers(1, &copyFbo_);
  glDeleteRenderbuffers(1, &copyColour_);
  releaseLayer();
  for (const WorldProgram& p : world_)
    if (p.id) glDeleteProgram(p.id);
  for (const UiProgram& p : ui_)
    if (p.id) glDeleteProgram(p.id);
  if (sky_.id) glDeleteProgram(sky_.id);
  text_.releaseTextures();
  forgetGl();
}

void Renderer::dropCaches() {
  if (gl_ == GlState::None) return;
  glDeleteFramebuffers(1, &copyFbo_);
  glDeleteRenderbuffers(1, &copyColour_);
  copyFbo_ = copyColour_ = 0;
  copySize_ = glm::ivec2(0);
  copyValid_ = false;
  copiedDraws_.clear();
  releaseLayer();
  text_.clear();
}

void Renderer::abandonGl() {
  text_.abandonTextures();
  forgetGl();
}

void Renderer::forgetGl() {
  for (Batch& b : batches_) {
    b.vao = b.vbo = b.ibo = b.instances = 0;
    b.count = 0;
    b.capacity = 0;
    b.pointedAt = 0;
    b.items.clear();
  }
  skyVao_ = quadVao_ = white_ = icons_ = patterns_ = 0;
  sceneFbo_ = sceneColour_ = sceneDepth_ = 0;
  sceneSize_ = glm::ivec2(0);
  copyFbo_ = copyColour_ = 0;
  copySize_ = glm::ivec2(0);
  copyValid_ = false;
  copiedDraws_.clear();
  layerFbo_ = layerColour_ = frameFbo_ = frameColour_ = 0;
  layerSize_ = frameSize_ = glm::ivec2(0);
  layerValid_ = frameValid_ = false;
  layerDraws_.clear();
  layerLead_ = 0;
  layerSpans_.clear();
  lastDraws_.clear();
  lastWorldKey_.clear();
  for (WorldProgram& p : world_) p = {};
  for (UiProgram& p : ui_) p = {};
  sky_ = {};
  uiMode_ = -1;
  gl_ = GlState::None;
}

bool Renderer::restoreGl() {
  if (gl_ != GlState::None) return gl_ == GlState::Built;
  return createGl();
}

bool Renderer::createGl() {
  if (!buildPrograms()) return false;
  findUniforms();
  buildMeshes();
  buildTextures();
  gl_ = GlState::Built;
  checkErrors();
  return true;
}

bool Renderer::buildPrograms() {
  std::string error;
  bool built = true;
  static_assert(static_cast<int>(Program::World) == 0);
  for (int v = 0; v < kWorldPrograms && built; ++v)
    built = (world_[v].id = linkProgram(programSource(static_cast<Program>(v)), error));
  if (built) built = (sky_.id = linkProgram(programSource(Program::Sky), error));
  for (int m = 0; m < kUiModes && built; ++m)
    built = (ui_[m].id = linkProgram(
                 programSource(static_cast<Program>(int(Program::UiTexture) + m)), error));
  if (!built) {
    report_("cannot build the renderer's shaders (" + error + "); only the background is drawn");
    gl_ = GlState::Failed;
    return false;
  }
  return true;
}

void Renderer::findUniforms() {
  auto at = [](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
  for (WorldProgram& w : world_) {
    w.viewProj = at(w.id, "uViewProj");
    w.sun = at(w.id, "uSun");
    w.sunColor = at(w.id, "uSunColor");
    w.sky = at(w.id, "uSky");
    w.ground = at(w.id, "uGround");
    w.eye = at(w.id, "uEye");
    w.fog = at(w.id, "uFog");
    w.fogDensity = at(w.id, "uFogDensity");
    w.lightPos = at(w.id, "uLightPos");
    w.lightColor = at(w.id, "uLightColor");
  }
  sky_.inverseViewProj = at(sky_.id, "uInverseViewProj");
  sky_.zenith = at(sky_.id, "uZenith");
  sky_.horizon = at(sky_.id, "uHorizon");
  sky_.ground = at(sky_.id, "uGround");
  for (UiProgram& u : ui_) {
    u.proj = at(u.id, "uProj");
    u.color = at(u.id, "uColor");
    u.color2 = at(u.id, "uColor2");
    u.tex = at(u.id, "uTex");
    u.rect = at(u.id, "uRect");
    u.radius = at(u.id, "uRadius");
    u.softness = at(u.id, "uSoftness");
    u.border = at(u.id, "uBorder");
    u.borderColor = at(u.id, "uBorderColor");
    u.quad = at(u.id, "uQuad");
    u.uv = at(u.id, "uUv");
  }
}

void Renderer::buildMeshes() {
  auto upload = [](Batch& b, const MeshData& data) {
    glGenVertexArrays(1, &b.vao);
    glBindVertexArray(b.vao);
    glGenBuffers(1, &b.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(float)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &b.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    // One instance a shape: model matrix, normal matrix, colour and pattern, its lights.
    glGenBuffers(1, &b.instances);
    glBindBuffer(GL_ARRAY_BUFFER, b.instances);
    for (GLuint a = 2; a <= 10; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    b.pointedAt = 1;  // not yet
    pointInstances(b, 0);
    b.count = static_cast<GLsizei>(data.indices.size());
    b.items.reserve(256);
  };
  for (int kit : {0, kBoxKit - kBox}) {
    upload(batches_[kBox + kit], makeBox());
    // Spheres and capsules are mostly small on screen (limbs, heads, far barrels): a coarse
    // tessellation keeps their triangle count, which a software renderer pays per triangle, low.
    upload(batches_[kSphere + kit], makeSphere(8, 14));
    upload(batches_[kCylinder + kit], makeCylinder(14));
  }
  upload(batches_[kShadow], makeGroundQuad());
  upload(batches_[kBoxGhost], makeBox());
  upload(batches_[kSphereGhost], makeSphere(8, 14));
  upload(batches_[kCylinderGhost], makeCylinder(14));
  glGenVertexArrays(1, &skyVao_);

  // Quads and the sky take their corners from gl_VertexID: nothing to upload per draw, so no
  // draw ever waits for the one before it to finish reading a buffer.
  glGenVertexArrays(1, &quadVao_);
}

void Renderer::buildTextures() {
  auto sampling = [](GLenum target, GLint minify, GLint magnify, GLint wrap) {
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minify);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magnify);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
  };
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  sampling(GL_TEXTURE_2D, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE);

  std::vector<uint8_t> atlas = rasteriseIcons(kIconCell);
  findIconInk(atlas);
  glGenTextures(1, &icons_);
  glBindTexture(GL_TEXTURE_2D, icons_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, kIconColumns * kIconCell, iconRows() * kIconCell, 0, GL_RG,
               GL_UNSIGNED_BYTE, atlas.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glGenerateMipmap(GL_TEXTURE_2D);
  sampling(GL_TEXTURE_2D, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE);

  glGenTextures(1, &patterns_);
  glBindTexture(GL_TEXTURE_2D_ARRAY, patterns_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_R8, kPatternSize, kPatternSize, kSurfacePatternCount, 0,
               GL_RED, GL_UNSIGNED_BYTE, nullptr);
  for (int layer = 0; layer < kSurfacePatternCount; ++layer) {
    std::vector<uint8_t> texels = rasteriseSurfacePattern(layer, kPatternSize);
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer, kPatternSize, kPatternSize, 1, GL_RED,
                    GL_UNSIGNED_BYTE, texels.data());
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
  // What the pattern read gives on the plain layer, whose texels are all alike: its programs
  // take it instead of reading it.
  const float plainLevel = 2.f * static_cast<float>(rasteriseSurfacePattern(0, 4)[0]) / 255.f;
  // Nearest between mip levels: a third of the cost of blending two of them, and far floors
  // still fade to their average instead of shimmering.
  sampling(GL_TEXTURE_2D_ARRAY, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_REPEAT);
  for (const WorldProgram& w : world_) {
    glUseProgram(w.id);
    glUniform1i(glGetUniformLocation(w.id, "uPatterns"), 1);
    glUniform1fv(glGetUniformLocation(w.id, "uPatternMetres"), kSurfacePatternCount,
                 kSurfacePatternMetres);
    glUniform1f(glGetUniformLocation(w.id, "uPlainLevel"), plainLevel);
  }
}

void Renderer::render(engine::Engine& engine, glm::ivec2 pixels) {
  stats_ = {};
  labelsDrawn_.clear();
  if (pixels.x <= 0 || pixels.y <= 0) return;  // minimised
  if (gl_ == GlState::None) return;            // no context to draw with
  glViewport(0, 0, pixels.x, pixels.y);
  engine::Scene* scene = engine.scene();
  engine::Camera* camera = scene ? viewingCamera(*scene) : nullptr;
  glm::vec4 bg = camera ? camera->background : glm::vec4(0.05f, 0.05f, 0.06f, 1.f);
  glClearColor(bg.r, bg.g, bg.b, 1.f);
  glClearDepthf(1.f);
  if (gl_ != GlState::Built || !scene) {
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    checkErrors();
    return;
  }

  // What this frame shows, before anything is drawn.
  const float k = engine.screen().renderScale;
  const glm::ivec2 viewSize =
      std::isfinite(k) && k < 0.999f
          ? glm::max(glm::ivec2(glm::vec2(pixels) * k + 0.5f), glm::ivec2(1))
          : pixels;
  const bool world = camera && gatherWorld(*scene, *camera, viewSize);
  worldKey_.clear();
  worldKey_.insert(worldKey_.end(), {static_cast<float>(pixels.x), static_cast<float>(pixels.y),
                                     world ? k : 0.f, bg.r, bg.g, bg.b});
  if (world) {
    const float* v = glm::value_ptr(view_.viewProj);
    worldKey_.insert(worldKey_.end(), v, v + 16);
    for (const glm::vec3& c : {view_.eye, view_.zenith, view_.horizon, view_.groundHaze})
      worldKey_.insert(worldKey_.end(), {c.x, c.y, c.z});
    worldKey_.push_back(view_.daylight);
    worldKey_.push_back(referenceShading_ ? 1.f : 0.f);
    for (const Light& l : lights_)
      worldKey_.insert(worldKey_.end(), {l.position.x, l.position.y, l.position.z, l.range,
                                         l.color.r, l.color.g, l.color.b});
    for (const Batch& b : batches_)
      for (const Instance& i : b.items) {
        worldKey_.insert(worldKey_.end(), i.model, i.model + 16);
        worldKey_.insert(worldKey_.end(), i.color, i.color + 4);
      }
  }
  if (world) stats_.lights = static_cast<int>(std::min<size_t>(lights_.size(), kMaxLights));
  if (world)
    for (const Batch& b : batches_) {
      stats_.instances += static_cast<int>(b.items.size());
      const auto kind = static_cast<BatchKind>(&b - batches_);
      const bool plainApart = litPrograms(kind).plain != nullptr;
      const bool tiled = !everyLight_ && kind != kShadow;
      for (size_t n = 0; n < b.items.size(); n = runEnd(b, n, plainApart, tiled))
        ++stats_.drawCalls;
      for (const Instance& i : b.items)
        stats_.fewerLights +=
            &b != &batches_[kShadow] && kWorldTierLights[i.tier] < stats_.lights ? 1 : 0;
    }
  draws_.clear();
  recordUi(*scene, pixels);

  if (!directWidgets_ && updateLayer(pixels)) {
    glClearColor(bg.r, bg.g, bg.b, 1.f);
    drawLayeredFrame(pixels, world, k);
  } else {
    // The leading draws that are the same as the last frame's (none when the world changed), and
    // whether the copy of a frame holds them.
    const bool worldSame = worldKey_ == lastWorldKey_;
    size_t same = 0;
    while (worldSame && same < draws_.size() && same < lastDraws_.size() &&
           draws_[same] == lastDraws_[same])
      ++same;
    const bool copyHolds = copyValid_ && copySize_ == pixels && copyWorldKey_ == worldKey_ &&
                           copiedDraws_.size() >= same && copiedDraws_.size() <= draws_.size() &&
                           std::equal(copiedDraws_.begin(), copiedDraws_.end(), draws_.begin());
    if (copyHolds) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, copyFbo_);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glBlitFramebuffer(0, 0, pixels.x, pixels.y, 0, 0, pixels.x, pixels.y, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      stats_.reusedDraws = static_cast<int>(copiedDraws_.size()) + 1;
      runDraws(copiedDraws_.size(), draws_.size());
    } else {
      clearForWorld(world, k);
      if (world) drawWorldScaled(pixels, k);
      // Held still for a second frame: a copy of it up to where it changes serves the next ones.
      if (worldSame && prepareFrameCopy(pixels)) {
        runDraws(0, same);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFbo_);
        glBlitFramebuffer(0, 0, pixels.x, pixels.y, 0, 0, pixels.x, pixels.y, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        copyWorldKey_ = worldKey_;
        copiedDraws_.assign(draws_.begin(), draws_.begin() + static_cast<std::ptrdiff_t>(same));
        copyValid_ = true;
        frameValid_ = false;
        runDraws(same, draws_.size());
      } else {
        runDraws(0, draws_.size());
      }
    }
  }
  std::swap(worldKey_, lastWorldKey_);
  std::swap(draws_, lastDraws_);
  text_.endFrame();
  checkErrors();
}

void Renderer::clearForWorld(bool world, float k) {
  // A world drawn at full scale colours every pixel (the sky fills wherever no shape is), so
  // only the depth needs clearing; clearing the colour too would write the whole screen for
  // nothing.
  const bool fullScale = !(std::isfinite(k) && k < 0.999f);
  glDepthMask(GL_TRUE);
  glClear(world && fullScale ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Renderer::drawWorldScaled(glm::ivec2 pixels, float k) {
  // Below full scale the world is drawn into a smaller picture and stretched; the widgets stay
  // sharp at the screen's own size.
  const glm::ivec2 small = glm::max(glm::ivec2(glm::vec2(pixels) * k + 0.5f), glm::ivec2(1));
  if (std::isfinite(k) && k < 0.999f && prepareScaledWorld(small)) {
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    glViewport(0, 0, small.x, small.y);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The view was made for the screen's shape, which the smaller picture keeps.
    drawWorld(small);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, small.x, small.y, 0, 0, pixels.x, pixels.y, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, pixels.x, pixels.y);
  } else {
    drawWorld(pixels);
  }
}

namespace {

// A colour renderbuffer of `size` behind `fbo`, made on first use and remade at a new size;
// `made` is the size it holds, zero when the framebuffer could not be completed.
bool prepareColourTarget(GLuint& fbo, GLuint& colour, glm::ivec2& made, glm::ivec2 size) {
  if (!fbo) {
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &colour);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  made = complete ? size : glm::ivec2(0);
  return complete;
}

}  // namespace

bool Renderer::prepareFrameCopy(glm::ivec2 size) {
  if (copyFbo_ && size == copySize_) return true;
  copyValid_ = false;
  return prepareColourTarget(copyFbo_, copyColour_, copySize_, size);
}

namespace {

void blitFrame(GLuint from, GLuint to, glm::ivec2 size) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The widgets' picture is composited a tile at a time where any widget is. Each pixel laid over
// costs a read and a blend, so the tiles are small: the edges they add around the widgets stay
// thin, and the runs they join into stay few.
constexpr int kLayerTile = 8;

}  // namespace

void Renderer::drawLayeredFrame(glm::ivec2 pixels, bool world, float k) {
  // (A copy made while the widgets were drawn straight may hold some of them: not used here.)
  const bool stillWorld =
      copyValid_ && copySize_ == pixels && copyWorldKey_ == worldKey_ && copiedDraws_.empty();
  if (!stillWorld) {
    clearForWorld(world, k);
    if (world) drawWorldScaled(pixels, k);
    if (worldKey_ == lastWorldKey_ && prepareFrameCopy(pixels)) {
      blitFrame(0, copyFbo_, pixels);
      copyWorldKey_ = worldKey_;
      copiedDraws_.clear();
      copyValid_ = true;
      frameValid_ = false;
    }
    compositeLayer();
    return;
  }
  stats_.reusedDraws += 1;
  // Over a still world the whole frame is kept too: where only some widgets changed, the world
  // is put back and the widgets laid over it there alone.
  if (frameValid_ && frameSize_ == pixels &&
      (frameLayer_ == layerSerial_ || frameLayer_ == lastLayerSerial_)) {
    // The kept frame made up to date where the widgets changed, then shown.
    if (frameLayer_ != layerSerial_) {
      glEnable(GL_SCISSOR_TEST);
      for (const glm::ivec4& r : changed_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, copyFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frameFbo_);
        glScissor(r.x, r.y, r.z - r.x, r.w - r.y);
        glBlitFramebuffer(r.x, r.y, r.z, r.w, r.x, r.y, r.z, r.w, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
        compositeLayer();
      }
      glDisable(GL_SCISSOR_TEST);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    blitFrame(frameFbo_, 0, pixels);
    frameLayer_ = layerSerial_;
    return;
  }
  blitFrame(copyFbo_, 0, pixels);
  compositeLayer();
  if (prepareKeptFrame(pixels)) {
    blitFrame(0, frameFbo_, pixels);
    frameLayer_ = layerSerial_;
    frameValid_ = true;
  }
}

bool Renderer::prepareKeptFrame(glm::ivec2 size) {
  if (frameFbo_ && size == frameSize_) return true;
  frameValid_ = false;
  return prepareColourTarget(frameFbo_, frameColour_, frameSize_, size);
}

bool Renderer::prepareLayer(glm::ivec2 size) {
  if (layerFbo_ && size == layerSize_) return true;
  layerValid_ = false;
  if (!layerFbo_) {
    glGenFramebuffers(1, &layerFbo_);
    glGenTextures(1, &layerColour_);
  }
  glBindTexture(GL_TEXTURE_2D, layerColour_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Read texel for pixel: nothing between them is ever asked for.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, layerFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layerColour_, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  layerSize_ = complete ? size : glm::ivec2(0);
  const size_t tiles = static_cast<size_t>((size.x + kLayerTile - 1) / kLayerTile) *
                       static_cast<size_t>((size.y + kLayerTile - 1) / kLayerTile);
  layerTiles_.assign(complete ? tiles : 0, 0);
  return complete;
}

void Renderer::releaseLayer() {
  if (layerFbo_) glDeleteFramebuffers(1, &layerFbo_);
  if (layerColour_) glDeleteTextures(1, &layerColour_);
  if (frameFbo_) glDeleteFramebuffers(1, &frameFbo_);
  if (frameColour_) glDeleteRenderbuffers(1, &frameColour_);
  layerFbo_ = layerColour_ = frameFbo_ = frameColour_ = 0;
  frameSize_ = glm::ivec2(0);
  frameValid_ = false;
  layerSize_ = glm::ivec2(0);
  layerValid_ = false;
  layerDraws_.clear();
  layerLead_ = 0;
  layerSpans_.clear();
}

void Renderer::markChanged(glm::vec4 q) {
  // The whole pixels whose centres the quad can reach, on the screen.
  glm::ivec4 r{std::max(0, static_cast<int>(std::floor(q.x))),
               std::max(0, static_cast<int>(std::floor(q.y))),
               std::min(layerSize_.x, static_cast<int>(std::ceil(q.x + q.z))),
               std::min(layerSize_.y, static_cast<int>(std::ceil(q.y + q.w)))};
  if (r.x >= r.z || r.y >= r.w) return;
  // Overlapping parts are drawn again as one; a long list of them as one around them all.
  for (glm::ivec4& c : changed_)
    if (r.x < c.z && c.x < r.z && r.y < c.w && c.y < r.w) {
      c = {std::min(c.x, r.x), std::min(c.y, r.y), std::max(c.z, r.z), std::max(c.w, r.w)};
      return;
    }
  if (changed_.size() < 8) {
    changed_.push_back(r);
    return;
  }
  glm::ivec4& all = changed_.back();
  all = {std::min(all.x, r.x), std::min(all.y, r.y), std::max(all.z, r.z), std::max(all.w, r.w)};
}

bool Renderer::updateLayer(glm::ivec2 size) {
  lastLayerSerial_ = layerSerial_;
  if (!prepareLayer(size)) return false;
  changed_.clear();
  // Up to the last fill over the whole screen (a dialog's dimming), the widgets go straight over
  // the world: the picture would cover the screen for them, and each translucent layer it holds
  // is one more rounding away from drawing them straight.
  size_t lead = 0;
  for (size_t i = 0; i < draws_.size(); ++i) {
    const UiDraw& d = draws_[i];
    if (d.mode == kUiFlat && d.quad.x <= 0.f && d.quad.y <= 0.f &&
        d.quad.x + d.quad.z >= static_cast<float>(size.x) &&
        d.quad.y + d.quad.w >= static_cast<float>(size.y))
      lead = i + 1;
  }
  const size_t n = draws_.size(), m = layerDraws_.size();
  const bool sameLead =
      lead == layerLead_ && lead <= m &&
      std::equal(draws_.begin(), draws_.begin() + static_cast<std::ptrdiff_t>(lead),
                 layerDraws_.begin());
  if (layerValid_ && sameLead) {
    if (n == m) {
      for (size_t i = lead; i < n; ++i)
        if (!(draws_[i] == layerDraws_[i])) {
          markChanged(draws_[i].quad);
          markChanged(layerDraws_[i].quad);
        }
    } else {
      // Draws came or went: what differs between the common start and the common end.
      size_t head = lead, tail = 0;
      while (head < n && head < m && draws_[head] == layerDraws_[head]) ++head;
      while (tail < n - head && tail < m - head &&
             draws_[n - 1 - tail] == layerDraws_[m - 1 - tail])
        ++tail;
      for (size_t i = head; i < n - tail; ++i) markChanged(draws_[i].quad);
      for (size_t i = head; i < m - tail; ++i) markChanged(layerDraws_[i].quad);
    }
  } else {
    changed_.push_back({0, 0, size.x, size.y});
  }
  if (changed_.empty()) {
    stats_.reusedDraws += static_cast<int>(n - lead);
    return true;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, layerFbo_);
  glClearColor(0.f, 0.f, 0.f, 0.f);
  glEnable(GL_SCISSOR_TEST);
  for (const glm::ivec4& r : changed_) {
    glScissor(r.x, r.y, r.z - r.x, r.w - r.y);
    glClear(GL_COLOR_BUFFER_BIT);
    clip_ = &r;
    runDraws(lead, n);
    stats_.redrawnArea += (r.z - r.x) * (r.w - r.y);
  }
  clip_ = nullptr;
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  layerDraws_ = draws_;
  layerLead_ = lead;
  layerValid_ = true;
  ++layerSerial_;
  findLayerSpans();
  return true;
}

void Renderer::findIconInk(const std::vector<uint8_t>& atlas) {
  constexpr int kGrid = kIconInkGrid, kPart = kIconCell / kGrid;
  static_assert(kIconCell % kGrid == 0, "an icon's cell splits into whole parts");
  const int count = kIconColumns * iconRows();
  const size_t width = static_cast<size_t>(kIconColumns) * kIconCell;
  iconInk_.assign(static_cast<size_t>(count), IconInk{});
  for (int icon = 0; icon < count; ++icon) {
    IconInk ink{};
    for (int y = 0; y < kIconCell; ++y)
      for (int x = 0; x < kIconCell; ++x) {
        const size_t at = (static_cast<size_t>((icon / kIconColumns) * kIconCell + y) * width +
                           static_cast<size_t>((icon % kIconColumns) * kIconCell + x)) *
                          2;
        if (at + 1 < atlas.size() && (atlas[at] | atlas[at + 1]))
          ink.set(static_cast<size_t>((y / kPart) * kGrid + x / kPart));
      }
    IconInk grown{};
    for (int r = 0; r < kGrid; ++r)
      for (int c = 0; c < kGrid; ++c)
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc) {
            const int rr = r + dr, cc = c + dc;
            if (rr >= 0 && rr < kGrid && cc >= 0 && cc < kGrid &&
                ink.test(static_cast<size_t>(rr * kGrid + cc)))
              grown.set(static_cast<size_t>(r * kGrid + c));
          }
    iconInk_[static_cast<size_t>(icon)] = grown;
  }
}

void Renderer::findLayerSpans() {
  const int cols = (layerSize_.x + kLayerTile - 1) / kLayerTile;
  const int rows = (layerSize_.y + kLayerTile - 1) / kLayerTile;
  std::fill(layerTiles_.begin(), layerTiles_.end(), uint8_t{0});
  auto mark = [&](float left, float bottom, float right, float top) {
    const int x0 = std::max(0, static_cast<int>(std::floor(left)) / kLayerTile);
    const int y0 = std::max(0, static_cast<int>(std::floor(bottom)) / kLayerTile);
    const int x1 = std::min(cols - 1, static_cast<int>(std::ceil(right)) / kLayerTile);
    const int y1 = std::min(rows - 1, static_cast<int>(std::ceil(top)) / kLayerTile);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) layerTiles_[static_cast<size_t>(y * cols + x)] = 1;
  };
  const int icons = static_cast<int>(iconInk_.size());
  for (size_t i = layerLead_; i < layerDraws_.size(); ++i) {
    const UiDraw& d = layerDraws_[i];
    const glm::vec4& q = d.quad;
    // An icon drawn at half its atlas size or more (its sampling blurs less than the margin its
    // ink was grown by), whole and upright, by the parts of its square that have ink.
    const float cell = static_cast<float>(kIconColumns) * (d.uv.z - d.uv.x);
    const int column = static_cast<int>(std::lround(d.uv.x * static_cast<float>(kIconColumns)));
    const int row = static_cast<int>(std::lround(d.uv.y * static_cast<float>(iconRows())));
    const int icon = row * kIconColumns + column;
    if (d.mode == kUiIcon && d.texture == icons_ && std::abs(cell - 1.f) < 1e-3f &&
        std::abs(static_cast<float>(iconRows()) * (d.uv.w - d.uv.y) - 1.f) < 1e-3f && column >= 0 &&
        column < kIconColumns && icon >= 0 && icon < icons &&
        std::min(q.z, q.w) >= static_cast<float>(kIconCell) * 0.5f) {
      const IconInk& ink = iconInk_[static_cast<size_t>(icon)];
      constexpr int g = kIconInkGrid;
      constexpr float part = 1.f / static_cast<float>(g);
      for (int r = 0; r < g; ++r)
        for (int c = 0; c < g; ++c)
          if (ink.test(static_cast<size_t>(r * g + c)))
            // Row 0 is the icon's top, the quad's top edge is q.y + q.w.
            mark(q.x + q.z * static_cast<float>(c) * part,
                 q.y + q.w * static_cast<float>(g - 1 - r) * part,
                 q.x + q.z * static_cast<float>(c + 1) * part,
                 q.y + q.w * static_cast<float>(g - r) * part);
      continue;
    }
    mark(q.x, q.y, q.x + q.z, q.y + q.w);
  }
  // Each row's runs of covered tiles, a run grown upwards while the row above has the same.
  layerSpans_.clear();
  for (int y = 0; y < rows; ++y) {
    const size_t thisRow = layerSpans_.size();
    for (int x = 0; x < cols;) {
      if (!layerTiles_[static_cast<size_t>(y * cols + x)]) {
        ++x;
        continue;
      }
      int end = x;
      while (end < cols && layerTiles_[static_cast<size_t>(y * cols + end)]) ++end;
      const glm::ivec4 run{x * kLayerTile, y * kLayerTile, std::min(end * kLayerTile, layerSize_.x),
                           std::min((y + 1) * kLayerTile, layerSize_.y)};
      bool grown = false;
      for (size_t i = 0; i < thisRow && !grown; ++i)
        if (layerSpans_[i].x == run.x && layerSpans_[i].z == run.z && layerSpans_[i].w == run.y) {
          layerSpans_[i].w = run.w;
          grown = true;
        }
      if (!grown) layerSpans_.push_back(run);
      x = end;
    }
  }
}

void Renderer::compositeLayer() {
  runDraws(0, layerLead_);
  if (layerSpans_.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // The picture's colours are already weighted by their cover.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  const glm::mat4 proj =
      glm::ortho(0.f, static_cast<float>(uiPixels_.x), 0.f, static_cast<float>(uiPixels_.y));
  uiMode_ = -1;
  const UiProgram& p = useUi(kUiLayer);
  glUniformMatrix4fv(p.proj, 1, GL_FALSE, glm::value_ptr(proj));
  glUniform1i(p.tex, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, layerColour_);
  glBindVertexArray(quadVao_);
  for (const glm::ivec4& r : layerSpans_) {
    const glm::vec4 q(r.x, r.y, r.z - r.x, r.w - r.y);
    glUniform4fv(p.quad, 1, glm::value_ptr(q));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    stats_.uiArea += static_cast<double>(q.z) * q.w;
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

void Renderer::setWidgetsAllBlended(bool all) {
  if (all != allBlended_) layerValid_ = false;
  allBlended_ = all;
}

void Renderer::setWidgetsDirect(bool direct) {
  if (direct != directWidgets_) layerValid_ = false;
  directWidgets_ = direct;
}

bool Renderer::prepareScaledWorld(glm::ivec2 size) {
  if (sceneFbo_ && size == sceneSize_) return true;
  if (!sceneFbo_) {
    glGenFramebuffers(1, &sceneFbo_);
    glGenRenderbuffers(1, &sceneColour_);
    glGenRenderbuffers(1, &sceneDepth_);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, sceneColour_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColour_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  sceneSize_ = complete ? size : glm::ivec2(0);
  if (!complete && !scaleTold_) {
    scaleTold_ = true;
    report_("the world cannot be drawn at a lower render scale here; it is drawn at full size");
  }
  return complete;
}

void Renderer::finish() {
  glFinish();
}

// The scene's drawn components, kept with the scene (so it never outlives its objects) and listed
// again only when its objects or components change.
struct Renderer::WorldList : engine::SceneExtension {
  explicit WorldList(engine::Scene&) {}
  uint64_t structure = 0;  // the scene's structure version it was listed at
  std::vector<WorldObject> objects;
  std::vector<WorldPart> parts;
};

const Renderer::WorldList& Renderer::listWorld(engine::Scene& scene) {
  WorldList& list = scene.extension<WorldList>();
  if (list.structure == scene.structureVersion()) return list;
  list.structure = scene.structureVersion();
  list.objects.clear();
  list.parts.clear();
  std::vector<WorldPart>& parts = list.parts;
  scene.forEachObject([&](engine::SceneObject& o) {
    WorldObject w;
    w.object = &o;
    w.first = static_cast<uint32_t>(parts.size());
    // Meshes, then lights, then colliders, each in the object's order.
    for (const auto& c : o.components())
      if (const auto* m = engine::componentAs<engine::MeshShape>(c.get())) {
        WorldPart part{m, {}};
        if (const engine::Look* look = m->look.empty() ? nullptr : engine::namedLook(m->look))
          part.look = {look->color, static_cast<float>(patternNamed(std::string(look->pattern))),
                       true};
        parts.push_back(part);
        ++w.meshes;
      }
    for (const auto& c : o.components())
      if (const auto* l = engine::componentAs<engine::PointLight>(c.get())) {
        parts.push_back({l, {}});
        ++w.lights;
      }
    for (const auto& c : o.components()) {
      if (const auto* k = engine::componentAs<engine::Collider>(c.get())) {
        parts.push_back({k, {}});
        ++w.colliders;
      } else if (engine::componentAs<engine::RigidBody>(c.get())) {
        w.body = true;
      }
    }
    if (w.meshes + w.lights + w.colliders == 0) return;
    // What a collider without a MeshShape is drawn in, by its names, once.
    if (w.colliders && !w.meshes)
      w.colliderLook = {colliderColour(o), static_cast<float>(patternNamed(colliderPattern(o))),
                        true};
    list.objects.push_back(w);
  });
  return list;
}

void Renderer::addMesh(const engine::SceneObject& o, const engine::MeshShape& m,
                       const ResolvedLook& look) {
  if (!m.enabled || m.opacity <= 0.f) return;
  seeThrough_ = m.opacity < 1.f;
  if (seeThrough_) seeThroughOpacity_ = m.opacity;
  // A named look was resolved when the shape was listed; otherwise its own colour and pattern.
  addShape(m.shape, o.transform.localToWorld(), m.size, m.radius, m.height, m.center,
           look.given ? look.color : m.color,
           look.given ? look.pattern : static_cast<float>(patternNamed(m.pattern)));
  seeThrough_ = false;
}

void Renderer::addLight(const engine::SceneObject& o, const engine::PointLight& l,
                        glm::vec3 eyeForward) {
  glm::vec3 at = glm::vec3(o.transform.localToWorld() * glm::vec4(l.center, 1.f));
  // One wholly behind the camera lights nothing in view.
  bool behind = glm::dot(at - eyePosition_, eyeForward) < -l.range;
  // Nor does one whose reach lies wholly past a side of the view; it still counts among the
  // nearest (which are all the shader takes), so that leaving it out changes no pixel.
  bool outside = false;
  for (const glm::vec4& plane : frustum_)
    outside = outside || glm::dot(plane, glm::vec4(at, 1.f)) < -l.range;
  if (l.enabled && l.range > 0.f && std::isfinite(l.range) && l.intensity > 0.f && !behind)
    lights_.push_back(
        {at, l.color * l.intensity, l.range, glm::distance(at, eyePosition_), !outside});
}

bool Renderer::gatherWorld(engine::Scene& scene, const engine::Camera& camera, glm::ivec2 pixels) {
  const engine::SceneObject& eye = camera.object();
  eye_ = &eye;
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
  for (Batch& b : batches_) b.items.clear();
  if (!finite(viewProj)) return false;

  // The sky's colours from the camera's background: a deeper zenith, a hazy horizon that the
  // fog fades into, so far shapes sink into the sky instead of ending at a line. A Sky on the
  // camera gives the colour instead and, at night, keeps the sky dark and puts a faint moon in
  // the sun's place.
  const auto* skyOf = eye.getComponent<engine::Sky>();
  glm::vec3 bg = skyOf ? skyOf->color : glm::vec3(camera.background);
  const float day =
      skyOf && std::isfinite(skyOf->daylight) ? std::clamp(skyOf->daylight, 0.f, 1.f) : 1.f;
  glm::vec3 zenith = glm::mix(bg, glm::vec3(0.18f, 0.38f, 0.72f), 0.45f * day) * 0.95f;
  glm::vec3 horizon = glm::mix(bg, glm::vec3(0.86f, 0.88f, 0.9f), 0.6f * day);
  glm::vec3 groundHaze = glm::mix(horizon, glm::vec3(0.35f, 0.33f, 0.3f), 0.5f * day);

  lights_.clear();
  eyePosition_ = eyePos;
  frustum_ = frustumPlanes(viewProj);
  const WorldList& list = listWorld(scene);
  // One walk over the world's objects gathers every shape into its mesh's batch.
  const glm::vec3 eyeForward = eye.transform.forward();
  for (const WorldObject& w : list.objects) {
    const engine::SceneObject& o = *w.object;
    if (!activeAndLive(o)) continue;
    const WorldPart* part = list.parts.data() + w.first;
    for (const WorldPart* end = part + w.meshes; part != end; ++part)
      addMesh(o, *static_cast<const engine::MeshShape*>(part->component), part->look);
    for (const WorldPart* end = part + w.lights; part != end; ++part)
      addLight(o, *static_cast<const engine::PointLight*>(part->component), eyeForward);
    const engine::Collider* collider = nullptr;
    for (const WorldPart* end = part + w.colliders; part != end && !collider; ++part) {
      const auto* k = static_cast<const engine::Collider*>(part->component);
      if (k->enabled && k->visible && !k->isTrigger()) collider = k;
    }
    // The body the camera sits in (the player's capsule) would hide the whole view.
    bool around = false;
    for (const engine::SceneObject* p = eye_; p && !around; p = p->parent()) around = p == &o;
    if (collider && !w.meshes && !around)
      addShape(collider->shape(), o.transform.localToWorld(), collider->size(), collider->radius(),
               collider->height(), collider->center(), w.colliderLook.color,
               w.colliderLook.pattern);
    if (w.body && !around && (w.meshes || collider)) addShadow(o);
  }

  // A screen with no world (a menu) gets a plain backdrop, deep below and lighter above, instead
  // of a horizon over nothing.
  bool nothing = true;
  for (BatchKind k : {kBox, kSphere, kCylinder, kBoxKit, kSphereKit, kCylinderKit})
    nothing = nothing && batches_[k].items.empty();
  if (nothing) {
    groundHaze = bg * 0.45f;
    horizon = glm::mix(bg, zenith, 0.5f);
  }
  // The lights nearest the eye, as many as the shader takes, less those that reach no pixel of
  // the view.
  std::sort(lights_.begin(), lights_.end(),
            [](const Light& a, const Light& b) { return a.distance < b.distance; });
  if (lights_.size() > kMaxLights) lights_.resize(kMaxLights);
  lights_.erase(
      std::remove_if(lights_.begin(), lights_.end(), [](const Light& l) { return !l.inView; }),
      lights_.end());
  pickLights();
  view_ = {viewProj, eyePos, zenith, horizon, groundHaze, day};
  return true;
}

bool Renderer::reaches(const Light& light, const Instance& shape, BatchKind kind) const {
  // Each mesh's half-extents along its own axes (the unit box, sphere and cylinder): it lies in
  // that box, so a light farther from the box than its range lights none of it.
  static constexpr float kHalf[3][3] = {{0.5f, 0.5f, 0.5f}, {1.f, 1.f, 1.f}, {1.f, 0.5f, 1.f}};
  if (kind == kShadow) return false;
  const int mesh = kind < kShadow ? kind % 3 : kind - kBoxGhost;
  const float* m = shape.model;
  glm::vec3 axis[3], unit[3];
  float length[3];
  for (int j = 0; j < 3; ++j) {
    axis[j] = glm::vec3(m[j * 4], m[j * 4 + 1], m[j * 4 + 2]) * kHalf[mesh][j];
    length[j] = glm::length(axis[j]);
    if (!(length[j] > 0.f)) return true;  // nothing to go by
    unit[j] = axis[j] / length[j];
  }
  const glm::vec3 d = light.position - glm::vec3(m[12], m[13], m[14]);
  // A margin over the range: a pixel's position is interpolated, so it may lie a rounding
  // outside the shape. Inside the range the light is taken; it adds nothing where it ends.
  const float range = light.range * 1.001f + 1e-3f;
  bool square = true;
  for (int j = 0; j < 3; ++j) {
    const float extent = std::abs(glm::dot(axis[0], unit[j])) +
                         std::abs(glm::dot(axis[1], unit[j])) +
                         std::abs(glm::dot(axis[2], unit[j]));
    // Past the shape's slab along this axis by more than the range.
    if (std::abs(glm::dot(d, unit[j])) - extent >= range) return false;
    square = square && std::abs(glm::dot(unit[j], unit[(j + 1) % 3])) < 1e-4f;
  }
  if (!square) return true;  // a sheared shape: the slabs are all that is sure
  // A box of right angles: the distance to its nearest point.
  glm::vec3 off = d;
  for (int j = 0; j < 3; ++j)
    off -= unit[j] * std::clamp(glm::dot(d, unit[j]), -length[j], length[j]);
  return glm::dot(off, off) < range * range;
}

void Renderer::pickLights() {
  const int frameLights = static_cast<int>(std::min<size_t>(lights_.size(), kMaxLights));
  tiersUsed_ = 0;
  for (int k = 0; k < kBatchKinds; ++k) {
    Batch& b = batches_[k];
    for (Instance& i : b.items) {
      uint32_t reaching = 0;
      for (int l = 0; l < frameLights; ++l)
        if (reaches(lights_[static_cast<size_t>(l)], i, static_cast<BatchKind>(k)))
          reaching |= 1u << l;
      i.reaching = static_cast<uint16_t>(reaching);
      giveLights(i, reaching);
      if (everyLight_ && k != kShadow && frameLights > 0) i.tier = kWorldLightTiers - 1;
      tiersUsed_ |= 1u << i.tier;
    }
    // Nearest first, so that what is hidden behind it fails the depth test before it is shaded.
    // The order stays whatever the tiers: where two shapes meet at the same depth, the one drawn
    // first shows.
    // Where opaque plain shapes have programs of their own they go first (one draw for them and
    // one for the rest, not one each time the kind changes): they cost least a pixel, so they are
    // the ones better drawn over than hidden. See-through ones keep their order, which blending
    // shows. (A sort: a stable partition would allocate.)
    const bool plainFirst = k < kShadow && litPrograms(static_cast<BatchKind>(k)).plain != nullptr;
    std::sort(b.items.begin(), b.items.end(), [plainFirst](const Instance& x, const Instance& y) {
      if (plainFirst && isPlain(x) != isPlain(y)) return isPlain(x);
      return x.distance < y.distance;
    });
  }
  // The shapes of the tiled tiers are drawn by tiles, where they may take any.
  if (tiersUsed_ >> kTiledTier) tiersUsed_ = (1u << kWorldLightTiers) - 1;
}

void Renderer::giveLights(Instance& shape, uint32_t reaching) {
  static_assert(kMaxLights <= 16);
  int n = 0;
  uint8_t own[kMaxLights];
  for (int l = 0; l < kMaxLights; ++l)
    if (reaching & (1u << l)) own[n++] = static_cast<uint8_t>(l);
  shape.tier = worldLightTier(n);
  // In the frame's order, so the lights add up as they did in one list; the spare ones black.
  for (int s = 0; s < 4; ++s)
    shape.lights[s] = kWorldTierPicked[shape.tier] && s < n ? own[s] : kPickedLightSlots - 1;
}

void Renderer::findTiles(glm::ivec2 pixels) {
  const glm::mat4& m = view_.viewProj;
  const glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]),
      row1(m[0][1], m[1][1], m[2][1], m[3][1]), row3(m[0][3], m[1][3], m[2][3], m[3][3]);
  for (int ty = 0; ty < kTileRows; ++ty)
    for (int tx = 0; tx < kTileColumns; ++tx) {
      const int x0 = pixels.x * tx / kTileColumns, x1 = pixels.x * (tx + 1) / kTileColumns;
      const int y0 = pixels.y * ty / kTileRows, y1 = pixels.y * (ty + 1) / kTileRows;
      const size_t t = static_cast<size_t>(ty * kTileColumns + tx);
      tileScissor_[t] = {x0, y0, x1 - x0, y1 - y0};
      // The part of the view the tile shows, a pixel wider each way.
      auto ndc = [](int at, int size) {
        return 2.f * static_cast<float>(at) / static_cast<float>(std::max(size, 1)) - 1.f;
      };
      const float left = ndc(x0 - 1, pixels.x), right = ndc(x1 + 1, pixels.x),
                  bottom = ndc(y0 - 1, pixels.y), top = ndc(y1 + 1, pixels.y);
      std::array<glm::vec4, 4> sides = {row0 - left * row3, right * row3 - row0,
                                        row1 - bottom * row3, top * row3 - row1};
      for (glm::vec4& p : sides) {
        const float n = glm::length(glm::vec3(p));
        p = n > 0.f && std::isfinite(n) ? p / n : glm::vec4(0, 0, 0, 1);  // a broken one keeps all
      }
      tilePlanes_[t] = {sides[0], sides[1], sides[2], sides[3], frustum_[4], frustum_[5]};
      // And a millimetre more: a pixel's position is rounded.
      for (glm::vec4& p : tilePlanes_[t]) p.w += 1e-3f;
    }
}

uint32_t Renderer::lightsInTile(const Instance& shape, BatchKind kind, size_t tile,
                                bool& seen) const {
  // The shape's box cut by the tile's view, face by face; the lights that reach the box round
  // what is left (none when nothing is).
  static constexpr float kHalf[3][3] = {{0.5f, 0.5f, 0.5f}, {1.f, 1.f, 1.f}, {1.f, 0.5f, 1.f}};
  static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  const int mesh = kind < kShadow ? kind % 3 : kind - kBoxGhost;
  const float* m = shape.model;
  const glm::vec3 centre(m[12], m[13], m[14]);
  glm::vec3 axis[3];
  for (int j = 0; j < 3; ++j)
    axis[j] = glm::vec3(m[j * 4], m[j * 4 + 1], m[j * 4 + 2]) * kHalf[mesh][j];
  glm::vec3 corner[8];
  for (int c = 0; c < 8; ++c)
    corner[c] = centre + axis[0] * (c & 1 ? 1.f : -1.f) + axis[1] * (c & 2 ? 1.f : -1.f) +
                axis[2] * (c & 4 ? 1.f : -1.f);
  glm::vec3 lo(INFINITY), hi(-INFINITY);
  bool any = false;
  for (const auto& face : kFaces) {
    glm::vec3 poly[16], next[16];
    int n = 4;
    for (int k = 0; k < 4; ++k) poly[k] = corner[face[k]];
    for (const glm::vec4& plane : tilePlanes_[tile]) {
      int kept = 0;
      for (int k = 0; k < n && kept < 14; ++k) {
        const glm::vec3 a = poly[k], b = poly[(k + 1) % n];
        const float da = glm::dot(plane, glm::vec4(a, 1.f)),
                    db = glm::dot(plane, glm::vec4(b, 1.f));
        if (da >= 0.f) next[kept++] = a;
        if ((da >= 0.f) != (db >= 0.f)) next[kept++] = a + (b - a) * (da / (da - db));
      }
      n = kept;
      std::copy_n(next, n, poly);
      if (n == 0) break;
    }
    for (int k = 0; k < n; ++k) {
      lo = glm::min(lo, poly[k]);
      hi = glm::max(hi, poly[k]);
      any = true;
    }
  }
  seen = any;
  if (!any) return 0;
  uint32_t reach = 0;
  for (size_t l = 0; l < std::min<size_t>(lights_.size(), kMaxLights); ++l) {
    if (!(shape.reaching & (1u << l))) continue;
    const Light& light = lights_[l];
    // The same margin as for the whole shape, and a little more for the cut's rounding.
    const float range = light.range * 1.001f + 1e-2f;
    const glm::vec3 off = light.position - glm::clamp(light.position, lo, hi);
    if (glm::dot(off, off) < range * range) reach |= 1u << l;
  }
  return reach;
}

void Renderer::drawWorld(glm::ivec2 pixels) {
  setWorldState();
  setWorldUniforms();
  findTiles(pixels);
  drawOpaqueShapes();
  drawSky();
  drawShadows();
  drawSeeThroughShapes();
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glBindVertexArray(0);
}

void Renderer::setWorldState() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D_ARRAY, patterns_);
  glActiveTexture(GL_TEXTURE0);
}

void Renderer::setWorldUniforms() {
  const glm::vec3 zenith = view_.zenith, horizon = view_.horizon;
  const float day = view_.daylight;
  const glm::vec3 sky = glm::mix(zenith, horizon, 0.5f) * 0.85f;
  const glm::vec3 ground = glm::vec3(0.4f, 0.37f, 0.33f) * (0.2f + 0.8f * day);
  const glm::vec3 sunColor = glm::mix(kMoonColor, kSunColor * 0.7f, day);
  const int lightCount = static_cast<int>(std::min<size_t>(lights_.size(), kMaxLights));
  // The frame's lights, then black ones at the origin (no range), adding nothing: the spare
  // slots of a draw's list and the picked tiers' spare index.
  for (int i = 0; i < kPickedLightSlots; ++i) {
    const bool used = i < lightCount;
    const size_t at = static_cast<size_t>(used ? i : 0);
    lightPos_[i] =
        used ? glm::vec4(lights_[at].position, 1.f / (lights_[at].range * lights_[at].range))
             : glm::vec4(0.f);
    lightColor_[i] = used ? lights_[at].color : glm::vec3(0.f);
  }
  for (int p = 0; p < kWorldPrograms; ++p) {
    WorldProgram& w = world_[p];
    const int tier = programTier(p);
    if (p != kShadowProgram && !(tiersUsed_ & (1u << tier))) continue;  // no shape of its tier
    // The lit shapes are drawn by the full programs or the fast ones, not both.
    if (p >= kFastPrograms ? referenceShading_ : p < kWorldLightTiers && !referenceShading_)
      continue;
    glUseProgram(w.id);
    glUniformMatrix4fv(w.viewProj, 1, GL_FALSE, glm::value_ptr(view_.viewProj));
    glUniform3fv(w.sun, 1, glm::value_ptr(kSun));
    glUniform3fv(w.sunColor, 1, glm::value_ptr(sunColor));
    // The other tiers' lists are set by the draws that use them.
    if (kWorldTierPicked[tier]) {
      glUniform4fv(w.lightPos, kPickedLightSlots, glm::value_ptr(lightPos_[0]));
      glUniform3fv(w.lightColor, kPickedLightSlots, glm::value_ptr(lightColor_[0]));
    }
    w.lightSet = kNoLightSet;
    glUniform3fv(w.sky, 1, glm::value_ptr(sky));
    glUniform3fv(w.ground, 1, glm::value_ptr(ground));
    glUniform3fv(w.eye, 1, glm::value_ptr(view_.eye));
    glUniform3fv(w.fog, 1, glm::value_ptr(horizon));
    glUniform1f(w.fogDensity, kFogDensity);
  }
}

namespace {
// The world's programs by light tier: lit shapes', health kits', contact shadows' (unlit).
static_assert(kWorldLightTiers == 7);
constexpr int kLitPrograms[kWorldLightTiers] = {0, 1, 2, 3, 4, 5, 6};
constexpr int kKitPrograms[kWorldLightTiers] = {7, 8, 9, 10, 11, 12, 13};
constexpr int kShadowPrograms[kWorldLightTiers] = {14, 14, 14, 14, 14, 14, 14};
constexpr int kBoxPrograms[kWorldLightTiers] = {15, 16, 17, 18, 19, 20, 21};
constexpr int kBoxPlainPrograms[kWorldLightTiers] = {22, 23, 24, 25, 26, 27, 28};
constexpr int kRoundPrograms[kWorldLightTiers] = {29, 30, 31, 32, 33, 34, 35};
constexpr int kRoundPlainPrograms[kWorldLightTiers] = {36, 37, 38, 39, 40, 41, 42};
static_assert(kLitPrograms[6] == static_cast<int>(Program::WorldLights12));
static_assert(kKitPrograms[0] == static_cast<int>(Program::WorldMedkit));
static_assert(kShadowPrograms[0] == static_cast<int>(Program::WorldShadow));
static_assert(kBoxPrograms[0] == static_cast<int>(Program::WorldBox));
static_assert(kBoxPlainPrograms[0] == static_cast<int>(Program::WorldBoxPlain));
static_assert(kRoundPrograms[0] == static_cast<int>(Program::WorldRound));
static_assert(kRoundPlainPrograms[6] == static_cast<int>(Program::WorldRoundPlainLights12));
}  // namespace

Renderer::LitPrograms Renderer::litPrograms(BatchKind kind) const {
  if (kind == kShadow) return {kShadowPrograms, nullptr};
  if (kind == kBoxKit || kind == kSphereKit || kind == kCylinderKit) return {kKitPrograms, nullptr};
  if (referenceShading_) return {kLitPrograms, nullptr};
  if (kind == kBox || kind == kBoxGhost) return {kBoxPrograms, kBoxPlainPrograms};
  return {kRoundPrograms, kRoundPlainPrograms};
}

void Renderer::drawOpaqueShapes() {
  // Cylinders before spheres: a capsule's end spheres are whole, and the halves inside its
  // cylinder then fail the depth test instead of being shaded and drawn over.
  for (BatchKind k : {kBox, kCylinder, kSphere, kBoxKit, kCylinderKit, kSphereKit}) {
    const LitPrograms p = litPrograms(k);
    flush(batches_[k], p.patterned, p.plain);
  }
}

void Renderer::drawSky() {
  // The sky only where nothing was drawn: at the far plane, behind the depth test.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glUseProgram(sky_.id);
  glm::mat4 inverse = glm::inverse(view_.viewProj);
  glUniformMatrix4fv(sky_.inverseViewProj, 1, GL_FALSE, glm::value_ptr(inverse));
  glUniform3fv(sky_.zenith, 1, glm::value_ptr(view_.zenith));
  glUniform3fv(sky_.horizon, 1, glm::value_ptr(view_.horizon));
  glUniform3fv(sky_.ground, 1, glm::value_ptr(view_.groundHaze));
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, kSkyVertices);
}

void Renderer::drawShadows() {
  // Contact shadows last, blended over the ground they lie on.
  if (!batches_[kShadow].items.empty()) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.f, -4.f);
    flush(batches_[kShadow], kShadowPrograms);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_BLEND);
  }
}

void Renderer::drawSeeThroughShapes() {
  // See-through shapes over everything drawn, hidden by what stands in front of them; they leave
  // the depth alone so the world behind them shows.
  if (!batches_[kBoxGhost].items.empty() || !batches_[kSphereGhost].items.empty() ||
      !batches_[kCylinderGhost].items.empty()) {
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendColor(0.f, 0.f, 0.f, std::clamp(seeThroughOpacity_, 0.f, 1.f));
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    for (BatchKind k : {kBoxGhost, kSphereGhost, kCylinderGhost}) {
      const LitPrograms p = litPrograms(k);
      flush(batches_[k], p.patterned, p.plain);
    }
    glDisable(GL_BLEND);
  }
}

void Renderer::addShape(int shape, const glm::mat4& model, glm::vec3 size, float radius,
                        float height, glm::vec3 center, glm::vec3 color, float pattern) {
  glm::mat4 at = glm::translate(model, center);
  switch (static_cast<engine::ShapeKind>(shape)) {
    case engine::ShapeKind::Box:
      addInstance(kBox, glm::scale(at, size), color, pattern);
      break;
    case engine::ShapeKind::Sphere:
      addInstance(kSphere, glm::scale(at, glm::vec3(radius)), color, pattern);
      break;
    case engine::ShapeKind::Capsule: {
      float middle = std::max(height - 2 * radius, 0.f);
      if (middle > 0)
        addInstance(kCylinder, glm::scale(at, glm::vec3(radius, middle, radius)), color, pattern);
      for (float end : {-0.5f, 0.5f})
        addInstance(
            kSphere,
            glm::scale(glm::translate(at, glm::vec3(0, end * middle, 0)), glm::vec3(radius)), color,
            pattern);
      break;
    }
    default:
      break;  // an unknown kind draws nothing rather than something wrong
  }
}

void Renderer::addInstance(BatchKind kind, const glm::mat4& model, glm::vec3 color, float pattern) {
  if (!finite(model)) return;
  glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      if (!std::isfinite(normal[c][r])) return;  // a shape squashed flat
  if (seeThrough_ && kind <= kCylinder)
    kind = static_cast<BatchKind>(kind + (kBoxGhost - kBox));
  else if (kind != kShadow && pattern == static_cast<float>(WorldPattern::Medkit))
    kind = static_cast<BatchKind>(kind + (kBoxKit - kBox));
  // A shape wholly outside the view costs its vertices and nothing else: left out. Each mesh's
  // bounding sphere about its centre (the unit box's corners, the unit cylinder's rims).
  static constexpr float kMeshRadius[kBatchKinds] = {0.8661f, 1.f,     1.1181f, 0.8661f,
                                                     1.f,     1.1181f, 0.7072f};
  const float reach =
      kMeshRadius[kind] * std::sqrt(std::max({glm::dot(glm::vec3(model[0]), glm::vec3(model[0])),
                                              glm::dot(glm::vec3(model[1]), glm::vec3(model[1])),
                                              glm::dot(glm::vec3(model[2]), glm::vec3(model[2]))}));
  const glm::vec4 centre(glm::vec3(model[3]), 1.f);
  for (const glm::vec4& plane : frustum_)
    if (glm::dot(plane, centre) < -reach) return;
  Instance& i = batches_[kind].items.emplace_back();
  i.tier = 0;  // its lights are picked once the frame's are known
  std::copy_n(glm::value_ptr(model), 16, i.model);
  std::copy_n(glm::value_ptr(normal), 9, i.normal);
  i.color[0] = color.r;
  i.color[1] = color.g;
  i.color[2] = color.b;
  i.color[3] = pattern;
  i.distance = glm::distance(glm::vec3(model[3]), eyePosition_);
}

// A soft disc on the ground under a moving body. The ground is where the character stands: the
// first ancestor that is no body itself (a ragdoll's root), or the body's own feet.
void Renderer::addShadow(const engine::SceneObject& body) {
  const engine::SceneObject* root = &body;
  while (root->parent() && root->parent()->getComponent<engine::RigidBody>()) root = root->parent();
  if (root->parent()) root = root->parent();
  glm::vec3 at = body.transform.position();
  float ground = root != &body ? root->transform.position().y : at.y;
  float above = at.y - ground;
  if (!std::isfinite(above) || above < -0.5f || above > 3.f) return;
  const engine::Collider* c = body.getComponent<engine::Collider>();
  float size = 0.5f;
  if (c) {
    switch (static_cast<engine::ShapeKind>(c->shape())) {
      case engine::ShapeKind::Box:
        size = std::max(c->size().x, c->size().z) * 1.3f;
        break;
      case engine::ShapeKind::Sphere:
        size = c->radius() * 2.4f;
        break;
      default:
        size = std::max(c->radius() * 3.f, 0.3f);
        break;
    }
  }
  size = std::clamp(size * (1.f + 0.25f * std::max(above, 0.f)), 0.2f, 2.5f);
  float strength = std::clamp(0.75f - 0.12f * above, 0.3f, 0.75f);
  glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.f), glm::vec3(at.x, ground + 0.01f, at.z)),
                           glm::vec3(size, 1.f, size));
  addInstance(kShadow, m, glm::vec3(strength), static_cast<float>(WorldPattern::Shadow));
}

void Renderer::pointInstances(Batch& b, size_t first) {
  if (b.pointedAt == first) return;
  b.pointedAt = first;
  static constexpr GLsizei stride = sizeof(Instance);
  const size_t base = first * sizeof(Instance);
  auto at = [base](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(Instance, model) + c * 16));
  for (GLuint c = 0; c < 3; ++c)
    glVertexAttribPointer(6 + c, 3, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(Instance, normal) + c * 12));
  glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, color)));
  glVertexAttribIPointer(10, 4, GL_UNSIGNED_BYTE, stride, at(offsetof(Instance, lights)));
}

void Renderer::flush(Batch& b, const int* programs, const int* plainPrograms) {
  if (b.items.empty()) return;
  // The runs that take the most lights, once more for each tile with the tile's share of them,
  // after the batch's own instances in the buffer.
  const bool tiles = !everyLight_ && programs != kShadowPrograms;
  tiled_.clear();
  tileEnds_.clear();
  if (tiles)
    for (size_t from = 0, to = 0; from < b.items.size(); from = to) {
      to = runEnd(b, from, plainPrograms != nullptr, tiles);
      if (b.items[from].tier < kTiledTier) continue;
      // Each tile's copies of the shapes seen in it, in the run's order.
      for (size_t t = 0; t < kTiles; ++t) {
        for (size_t i = from; i < to; ++i) {
          bool seen = false;
          const uint32_t reach =
              lightsInTile(b.items[i], static_cast<BatchKind>(&b - batches_), t, seen);
          if (!seen) continue;
          Instance& copy = tiled_.emplace_back(b.items[i]);
          copy.reaching = static_cast<uint16_t>(reach);
          giveLights(copy, reach);
        }
        tileEnds_.push_back(tiled_.size());
      }
    }
  const size_t all = b.items.size() + tiled_.size();
  glBindVertexArray(b.vao);
  glBindBuffer(GL_ARRAY_BUFFER, b.instances);
  // The buffer only grows, so a steady scene uploads into the same storage every frame.
  if (all > b.capacity) {
    b.capacity = std::max(all, b.capacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.capacity * sizeof(Instance)), nullptr,
                 GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(b.items.size() * sizeof(Instance)),
                  b.items.data());
  if (!tiled_.empty())
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(b.items.size() * sizeof(Instance)),
                    static_cast<GLsizeiptr>(tiled_.size() * sizeof(Instance)), tiled_.data());
  // Each run of instances of one tier by its program; ES 3.0 has no base instance, so the
  // attributes are pointed at the run.
  size_t tiledRun = 0;
  for (size_t from = 0, to = 0; from < b.items.size(); from = to) {
    to = runEnd(b, from, plainPrograms != nullptr, tiles);
    const int tier = b.items[from].tier;
    if (tiles && tier >= kTiledTier) {
      drawTiles(b, tiledRun++, programs, plainPrograms);
      continue;
    }
    const int* by = plainPrograms && isPlain(b.items[from]) ? plainPrograms : programs;
    // Untiled, a list-fed tier takes every light of the frame.
    useWorldProgram(by[tier], tier, (1u << std::min<size_t>(lights_.size(), kMaxLights)) - 1);
    pointInstances(b, from);
    glDrawElementsInstanced(GL_TRIANGLES, b.count, GL_UNSIGNED_SHORT, nullptr,
                            static_cast<GLsizei>(to - from));
    ++stats_.tierDraws[static_cast<size_t>(tier)];
  }
}

void Renderer::drawTiles(Batch& b, size_t run, const int* programs, const int* plainPrograms) {
  glEnable(GL_SCISSOR_TEST);
  for (size_t t = 0; t < kTiles; ++t) {
    const size_t end = tileEnds_[run * kTiles + t];
    const size_t first = run * kTiles + t == 0 ? 0 : tileEnds_[run * kTiles + t - 1];
    const glm::ivec4& s = tileScissor_[t];
    if (first >= end || s.z <= 0 || s.w <= 0) continue;
    glScissor(s.x, s.y, s.z, s.w);
    // The tile's copies, a draw for each run of one tier among them (and of one list of lights,
    // for a tier fed one; of the plain layer or not, where that has its programs).
    for (size_t i = first, j = first; i < end; i = j) {
      const int tier = tiled_[i].tier;
      const bool listed = !kWorldTierPicked[tier] && kWorldTierLights[tier] > 0;
      const bool plain = plainPrograms && isPlain(tiled_[i]);
      j = i + 1;
      while (j < end && tiled_[j].tier == tier &&
             (!listed || tiled_[j].reaching == tiled_[i].reaching) &&
             (!plainPrograms || isPlain(tiled_[j]) == plain))
        ++j;
      useWorldProgram((plain ? plainPrograms : programs)[tier], tier, tiled_[i].reaching);
      pointInstances(b, b.items.size() + i);
      glDrawElementsInstanced(GL_TRIANGLES, b.count, GL_UNSIGNED_SHORT, nullptr,
                              static_cast<GLsizei>(j - i));
      ++stats_.drawCalls;
      ++stats_.tileDraws;
      ++stats_.tierDraws[static_cast<size_t>(tier)];
    }
  }
  --stats_.drawCalls;  // the run was counted as one
  glDisable(GL_SCISSOR_TEST);
}

void Renderer::useWorldProgram(int program, int tier, uint32_t lights) {
  WorldProgram& w = world_[program];
  glUseProgram(w.id);
  if (program >= kFastPrograms) ++stats_.fastDraws;
  const int taken = kWorldTierLights[tier];
  if (kWorldTierPicked[tier] || taken == 0 || w.lightSet == lights) return;
  // The draw's lights in the frame's order, so they add up as they would in the frame's whole
  // list (where the others add exactly nothing to these shapes); then black ones.
  glm::vec4 pos[kMaxLights];
  glm::vec3 color[kMaxLights];
  int n = 0;
  for (int l = 0; l < kMaxLights && n < taken; ++l)
    if (lights & (1u << l)) {
      pos[n] = lightPos_[l];
      color[n++] = lightColor_[l];
    }
  for (; n < taken; ++n) {
    pos[n] = lightPos_[kPickedLightSlots - 1];
    color[n] = lightColor_[kPickedLightSlots - 1];
  }
  glUniform4fv(w.lightPos, taken, glm::value_ptr(pos[0]));
  glUniform3fv(w.lightColor, taken, glm::value_ptr(color[0]));
  w.lightSet = lights;
}

size_t Renderer::runEnd(const Batch& b, size_t from, bool plainApart, bool tiled) {
  auto drawnAs = [](int tier) { return std::min(tier, kTiledTier); };
  const Instance& first = b.items[from];
  // Tiled runs take both kinds: each tile's draws are split by kind.
  const bool split = plainApart && !(tiled && first.tier >= kTiledTier);
  size_t to = from + 1;
  while (to < b.items.size() && drawnAs(b.items[to].tier) == drawnAs(first.tier) &&
         (!split || isPlain(b.items[to]) == isPlain(first)))
    ++to;
  return to;
}

void Renderer::recordUi(const engine::Scene& scene, glm::ivec2 pixels) {
  uiPixels_ = pixels;
  const glm::vec2 screen(static_cast<float>(pixels.x), static_cast<float>(pixels.y));
  // Sizes are set for a 720-pixel-high screen and grow with the window.
  const float scale = screen.y / 720.f;
  scene.forEachObject([&](engine::SceneObject& o) {
    if (!activeAndLive(o)) return;
    const engine::RectTransform* r = o.getComponent<engine::RectTransform>();
    if (!r || !r->enabled) return;
    glm::vec4 rect = r->pixelRect(screen);
    if (!std::isfinite(rect.x + rect.y + rect.z + rect.w) || rect.z <= 0 || rect.w <= 0) return;
    // A button is drawn as its own face: the object's Image would only hide its states.
    const engine::Button* button = nullptr;
    for (const auto& c : o.components())
      if (auto* b = engine::componentAs<engine::Button>(c.get()); b && b->enabled) {
        button = b;
        break;
      }
    bool drawn = false;
    if (button) {
      drawButton(*button, rect, scale);
      drawn = true;
    }
    for (const auto& c : o.components()) {
      if (auto* i = engine::componentAs<engine::Image>(c.get()); i && i->enabled && !button) {
        drawImage(*i, rect, screen, scale);
        drawn = true;
      } else if (auto* s = engine::componentAs<engine::Slider>(c.get()); s && s->enabled) {
        float span = s->maxValue - s->minValue;
        float k = span != 0 ? (s->value - s->minValue) / span : 0.f;
        k = std::isfinite(k) ? std::clamp(k, 0.f, 1.f) : 0.f;
        float radius = rect.w * 0.5f;
        panel(rect, radius, kSliderTrack, kSliderTrack, scale, 0.f, {1, 1, 1, 0.15f});
        float inset = std::max(2.f, rect.w * 0.18f);
        glm::vec4 fill{rect.x + inset, rect.y + inset, (rect.z - 2 * inset) * k,
                       rect.w - 2 * inset};
        if (fill.z > 1.f)
          panel(fill, fill.w * 0.5f, shade(kSliderFill, 1.1f), shade(kSliderFill, 0.8f), scale, 0.f,
                {0, 0, 0, 0});
        drawn = true;
      } else if (auto* l = engine::componentAs<engine::Label>(c.get()); l && l->enabled) {
        label(*l, rect, screen.y);
        drawn = true;
      }
    }
    if (drawn) ++stats_.widgets;
  });
  if (!notice_.text.empty()) {
    // Along the top edge, over everything: the one thing the player must read.
    glm::vec4 strip{0.f, 0.935f * screen.y, screen.x, 0.065f * screen.y};
    panel(strip, 0.f, {0.45f, 0.08f, 0.06f, 0.92f}, {0.3f, 0.05f, 0.04f, 0.92f}, scale, 0.f,
          {0, 0, 0, 0});
    label(notice_, strip, screen.y);
  }
}

void Renderer::runDraws(size_t from, size_t to) {
  if (from >= to) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glm::mat4 proj =
      glm::ortho(0.f, static_cast<float>(uiPixels_.x), 0.f, static_cast<float>(uiPixels_.y));
  for (const UiProgram& u : ui_) {
    glUseProgram(u.id);
    glUniformMatrix4fv(u.proj, 1, GL_FALSE, glm::value_ptr(proj));
    glUniform1i(u.tex, 0);
  }
  uiMode_ = -1;
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(quadVao_);
  bool blending = true;
  for (size_t n = from; n < to && n < draws_.size(); ++n) {
    const UiDraw& d = draws_[n];
    if (clip_ && !(d.quad.x < static_cast<float>(clip_->z) &&
                   d.quad.x + d.quad.z > static_cast<float>(clip_->x) &&
                   d.quad.y < static_cast<float>(clip_->w) &&
                   d.quad.y + d.quad.w > static_cast<float>(clip_->y)))
      continue;  // none of its pixels is being drawn again
    // An opaque fill's pixels are its colour either way; unblended, the dst is not read.
    if (d.opaque == blending) {
      blending = !d.opaque;
      if (blending)
        glEnable(GL_BLEND);
      else
        glDisable(GL_BLEND);
    }
    stats_.solidDraws += d.opaque ? 1 : 0;
    stats_.uiArea += static_cast<double>(d.quad.z) * d.quad.w;
    const UiProgram& p = useUi(d.mode);
    glUniform4fv(p.quad, 1, glm::value_ptr(d.quad));
    glUniform4fv(p.color, 1, glm::value_ptr(d.color));
    if (d.mode == kUiTexture || d.mode == kUiIcon) glUniform4fv(p.uv, 1, glm::value_ptr(d.uv));
    if (d.mode != kUiTexture) glUniform4fv(p.color2, 1, glm::value_ptr(d.shape.color2));
    if (d.mode == kUiPanel || d.mode == kUiShadow || d.mode == kUiFlat)
      glUniform4fv(p.rect, 1, glm::value_ptr(d.shape.rect));
    if (d.mode == kUiPanel || d.mode == kUiShadow) {
      glUniform1f(p.radius, d.shape.radius);
      glUniform1f(p.softness, d.shape.softness);
      glUniform1f(p.border, d.shape.border);
      glUniform4fv(p.borderColor, 1, glm::value_ptr(d.shape.borderColor));
    }
    if (d.mode == kUiTexture || d.mode == kUiIcon)
      glBindTexture(GL_TEXTURE_2D, d.texture ? d.texture : white_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

void Renderer::setNotice(const std::string& text) {
  notice_.text = text;
  notice_.fontSize = 22;
}

void Renderer::drawButton(const engine::Button& b, glm::vec4 rect, float scale) {
  // Neighbouring buttons keep a gap between them, so a row of them never reads as one bar.
  float inset = std::min(std::min(rect.z, rect.w) * 0.07f, 8.f * scale);
  rect += glm::vec4(inset, inset, -2 * inset, -2 * inset);
  bool isIcon =
      b.sprite && std::string_view(b.sprite->name).substr(0, kIconPrefix.size()) == kIconPrefix;
  glm::vec4 face = isIcon ? kIconFace : (b.sprite ? b.sprite->color : kPlainButton);
  bool down = b.interactable && pressed_ == &b;
  if (!b.interactable) face = greyed(face);
  if (down) {
    face = shade(face, 0.72f);
    rect.y -= 2.f * scale;  // pressed into the screen
  }
  float radius = std::min(rect.w * 0.3f, 18.f * scale);
  if (isIcon) radius = std::min(rect.z, rect.w) * 0.5f;  // icon buttons are round
  panel(rect, radius, shade(face, 1.15f), shade(face, 0.82f), scale, down ? 0.25f : 0.6f,
        {1, 1, 1, down ? 0.1f : 0.22f});
  if (isIcon) {
    glm::vec4 tint = b.sprite->color;
    if (!b.interactable) tint = greyed(tint);
    float side = std::min(rect.z, rect.w) * 0.62f;
    // On a wide button the icon leads at the left, clear of the label in the middle.
    float left = rect.z > rect.w * 1.5f ? rect.x + rect.w * 0.3f : rect.x + (rect.z - side) / 2;
    glm::vec4 square{left, rect.y + (rect.w - side) / 2, side, side};
    if (!icon(b.sprite, square, tint, 0.f)) return;
  }
}

void Renderer::drawImage(const engine::Image& image, glm::vec4 rect, glm::vec2 screen,
                         float scale) {
  glm::vec4 color = (image.sprite ? image.sprite->color : glm::vec4(1.f)) * image.color;
  if (color.a <= 0.f) return;
  const engine::Sprite* sprite = image.sprite;
  if (sprite && has(sprite->name, {"logo"})) {
    emblem(rect, scale);
    return;
  }
  bool isIcon =
      sprite && std::string_view(sprite->name).substr(0, kIconPrefix.size()) == kIconPrefix;
  if (isIcon || (image.preserveAspect && sprite && sprite->width > 0 && sprite->height > 0)) {
    float aspect = isIcon ? 1.f : sprite->width / sprite->height;
    float w = std::min(rect.z, rect.w * aspect), h = w / aspect;
    rect = {rect.x + (rect.z - w) / 2, rect.y + (rect.w - h) / 2, w, h};
  }
  // An icon on the HUD gets a dark outline: it must read over a bright sky and a dark wall alike.
  if (isIcon && icon(sprite, rect, color, 0.65f)) return;
  // Overlays that cover the screen stay flat; everything smaller is a panel.
  bool overlay = rect.z >= screen.x * 0.95f && rect.w >= screen.y * 0.95f;
  if (overlay || std::min(rect.z, rect.w) < 6.f * scale) {
    quad(rect.x, rect.y, rect.z, rect.w, color);
    return;
  }
  float radius = std::min(std::min(rect.z, rect.w) * 0.25f, 22.f * scale);
  bool translucent = color.a < 0.95f;
  glm::vec4 top =
      translucent ? glm::vec4(glm::vec3(color) * 0.9f + 0.06f, color.a) : shade(color, 1.08f);
  // A shadow under a faint panel would only muddy what shows through it.
  panel(rect, radius, top, shade(color, 0.86f), scale, color.a < 0.6f ? 0.f : 0.4f,
        {1, 1, 1, translucent ? 0.14f : 0.2f});
}

// The game's logo, made in code: a round badge with a gold rim and a crosshair, square whatever
// the rectangle it is given.
void Renderer::emblem(glm::vec4 rect, float scale) {
  float side = std::min(rect.z, rect.w);
  glm::vec4 badge{rect.x + (rect.z - side) / 2, rect.y + (rect.w - side) / 2, side, side};
  const glm::vec4 gold{1.f, 0.78f, 0.2f, 1.f};
  panel(badge, side / 2, {0.16f, 0.2f, 0.28f, 1.f}, {0.06f, 0.08f, 0.12f, 1.f}, scale, 0.7f,
        {0, 0, 0, 0});
  float rim = side * 0.035f;
  glm::vec4 inner = badge + glm::vec4(rim, rim, -2 * rim, -2 * rim);
  shape_ = {inner, inner.z / 2, 0.f, rim, {0.12f, 0.15f, 0.22f, 1.f}, gold};
  quad(inner.x, inner.y, inner.z, inner.w, {0.2f, 0.25f, 0.34f, 1.f}, 0, kUiPanel);
  float cross = side * 0.62f;
  glm::vec4 at{badge.x + (side - cross) / 2, badge.y + (side - cross) / 2, cross, cross};
  iconAt(iconIndex("crosshair"), at, gold, 0.f);
  glm::vec4 dot{badge.x + side * 0.44f, badge.y + side * 0.44f, side * 0.12f, side * 0.12f};
  panel(dot, dot.z / 2, {0.95f, 0.25f, 0.1f, 1.f}, {0.75f, 0.12f, 0.05f, 1.f}, scale, 0.f,
        {0, 0, 0, 0});
}

void Renderer::panel(glm::vec4 rect, float radius, glm::vec4 top, glm::vec4 bottom, float scale,
                     float shadow, glm::vec4 border) {
  radius = std::clamp(radius, 0.f, std::min(rect.z, rect.w) * 0.5f);
  const UiShape face{rect,   radius, 0.f, border.a > 0.f ? std::max(1.f, 1.5f * scale) : 0.f,
                     bottom, border};
  if (shadow > 0.f && top.a > 0.f) {
    // The shadow under an opaque face's solid inside would be painted over at once.
    shape_ = face;
    const glm::vec4 hole =
        !allBlended_ && opaqueFill(top, bottom) ? flatInside(top, kUiPanel) : glm::vec4(0.f);
    float soft = 14.f * scale, drop = 5.f * scale;
    glm::vec4 s{rect.x, rect.y - drop, rect.z, rect.w};
    shape_ = {s, radius, soft, 0.f, {}, {}};
    roundedQuad({s.x - soft, s.y - soft, s.z + soft * 2, s.w + soft * 2},
                {0, 0, 0, shadow * std::min(top.a, 1.f)}, kUiShadow, hole);
  }
  shape_ = face;
  roundedQuad(rect, top, kUiPanel);
}

bool Renderer::icon(const engine::Sprite* sprite, glm::vec4 rect, glm::vec4 color, float outline) {
  std::string_view name = std::string_view(sprite->name).substr(kIconPrefix.size());
  int index = iconIndex(name);
  if (index < 0) {
    if (unknownIconsTold_.insert(sprite->name).second)
      report_("no icon named \"" + std::string(name) + "\"; the sprite " + sprite->name +
              " is drawn plain");
    return false;
  }
  iconAt(index, rect, color, outline);
  return true;
}

void Renderer::iconAt(int index, glm::vec4 rect, glm::vec4 color, float outline) {
  if (index < 0) return;
  float cols = static_cast<float>(kIconColumns), rows = static_cast<float>(iconRows());
  glm::vec4 uv{static_cast<float>(index % kIconColumns) / cols,
               static_cast<float>(index / kIconColumns) / rows,
               static_cast<float>(index % kIconColumns + 1) / cols,
               static_cast<float>(index / kIconColumns + 1) / rows};
  shape_.color2 = {0.f, 0.f, 0.f, outline};
  quad(rect.x, rect.y, rect.z, rect.w, color, icons_, kUiIcon, uv);
}

const Renderer::UiProgram& Renderer::useUi(int mode) {
  mode = std::clamp(mode, 0, kUiModes - 1);
  if (mode != uiMode_) {
    glUseProgram(ui_[mode].id);
    uiMode_ = mode;
  }
  return ui_[mode];
}

void Renderer::quad(float x, float y, float w, float h, glm::vec4 color, GLuint texture, int mode,
                    glm::vec4 uv, uint64_t content) {
  if (color.a <= 0.f || w <= 0 || h <= 0) return;
  UiDraw d;
  d.mode = std::clamp(mode, 0, kUiModes - 1);
  d.quad = {x, y, w, h};
  d.color = color;
  if (d.mode == kUiTexture && !texture) {
    // A plain fill: the same colour without reading a texture.
    d.mode = kUiFlat;
    d.shape.rect = d.quad;
    d.shape.color2 = color;
    d.opaque = !allBlended_ && opaqueFill(color, color);
  } else if (d.mode == kUiTexture || d.mode == kUiIcon) {
    d.texture = texture;
    d.content = texture == icons_ ? kIconsContent : content;
    d.uv = uv;
    if (d.mode == kUiIcon) d.shape.color2 = shape_.color2;
  } else {
    d.shape = shape_;
  }
  pushDraw(d);
}

void Renderer::pushDraw(const UiDraw& d) {
  draws_.push_back(d);
}

glm::vec4 Renderer::flatInside(glm::vec4 color, int mode) const {
  if (!(color.a > 0.f)) return glm::vec4(0.f);
  // Where the rim's falloff is over: the rectangle's inside, clear of the corners' curves (the
  // distance to the edge there is at least the radius) and of the falloff (a shadow is solid
  // half its softness in, a face past its border and its half-pixel edge).
  const UiShape& s = shape_;
  const float keep = std::max(s.radius, mode == kUiShadow ? s.softness * 0.5f : s.border + 0.5f);
  // On whole pixels: no pixel centre lies on a seam, so none is drawn twice or left out.
  const float x0 = std::ceil(s.rect.x + keep), y0 = std::ceil(s.rect.y + keep),
              x1 = std::floor(s.rect.x + s.rect.z - keep),
              y1 = std::floor(s.rect.y + s.rect.w - keep);
  // Small ones are not worth the extra draws.
  if (!(x1 - x0 >= 24.f && y1 - y0 >= 24.f)) return glm::vec4(0.f);
  return {x0, y0, x1 - x0, y1 - y0};
}

void Renderer::flatPart(glm::vec4 in, glm::vec4 color, int mode) {
  if (!(in.z > 0.f && in.w > 0.f)) return;
  UiDraw d;
  d.mode = kUiFlat;
  d.quad = in;
  // The shadow's inside is its colour; the face's, the face's own gradient over its rectangle.
  d.color = color;
  d.shape.rect = shape_.rect;
  d.shape.color2 = mode == kUiShadow ? color : shape_.color2;
  d.opaque = !allBlended_ && mode == kUiPanel && opaqueFill(color, shape_.color2);
  pushDraw(d);
}

void Renderer::roundedQuad(glm::vec4 at, glm::vec4 color, int mode, glm::vec4 hole) {
  const glm::vec4 in = flatInside(color, mode);
  if (in.z <= 0.f) {
    quad(at.x, at.y, at.z, at.w, color, 0, mode);
    return;
  }
  // The rim as four strips around the inside: below, above, left, right.
  const float top = in.y + in.w, right = in.x + in.z;
  quad(at.x, at.y, at.z, in.y - at.y, color, 0, mode);
  quad(at.x, top, at.z, at.y + at.w - top, color, 0, mode);
  quad(at.x, in.y, in.x - at.x, in.w, color, 0, mode);
  quad(right, in.y, at.x + at.z - right, in.w, color, 0, mode);
  // The inside, less the hole (both on whole pixels): what is left of it below, above, then
  // beside the hole.
  const glm::vec2 h0 = glm::max(glm::vec2(in), glm::vec2(hole)),
                  h1 = glm::min(glm::vec2(right, top), glm::vec2(hole) + glm::vec2(hole.z, hole.w));
  if (hole.z <= 0.f || hole.w <= 0.f || h0.x >= h1.x || h0.y >= h1.y) {
    flatPart(in, color, mode);
    return;
  }
  flatPart({in.x, in.y, in.z, h0.y - in.y}, color, mode);
  flatPart({in.x, h1.y, in.z, top - h1.y}, color, mode);
  flatPart({in.x, h0.y, h0.x - in.x, h1.y - h0.y}, color, mode);
  flatPart({h1.x, h0.y, right - h1.x, h1.y - h0.y}, color, mode);
}

void Renderer::label(const engine::Label& l, glm::vec4 rect, float pixelHeight) {
  bool card = l.style == "card";
  bool title = card || l.style == "title" || (l.style != "body" && l.fontSize >= 44.f);
  float size = l.fontSize * pixelHeight / 720.f;
  if (!std::isfinite(size) || size < 1.f) return;
  const TextCache::Texture* t =
      text_.get(l.text, static_cast<int>(std::lround(size)), static_cast<int>(rect.z),
                title ? TextCache::Weight::Bold : TextCache::Weight::Regular);
  if (!t) return;
  labelsDrawn_.push_back(&l.text);
  float tw = static_cast<float>(t->width), th = static_cast<float>(t->height);
  float tx = std::round(rect.x + (rect.z - tw) / 2), ty = std::round(rect.y + (rect.w - th) / 2);
  if (card) {
    // A title card: a dark banner around the text with a gold rule under it.
    float padX = th * 0.8f, padY = th * 0.25f;
    glm::vec4 banner{tx - padX, ty - padY, tw + 2 * padX, th + 2 * padY};
    float s = pixelHeight / 720.f;
    panel(banner, banner.w * 0.22f, {0.12f, 0.15f, 0.22f, 0.92f}, {0.05f, 0.06f, 0.1f, 0.92f}, s,
          0.6f, {1, 1, 1, 0.12f});
    glm::vec4 rule{banner.x + banner.z * 0.2f, banner.y + padY * 0.35f, banner.z * 0.6f,
                   std::max(2.f, 3.f * s)};
    panel(rule, rule.w / 2, {1.f, 0.78f, 0.2f, 1.f}, {0.9f, 0.6f, 0.1f, 1.f}, s, 0.f, {0, 0, 0, 0});
  }
  // A shadow keeps white text readable on light images; one pixel for body text, a little more
  // for titles, never so far that it reads as a second copy.
  float off = title ? std::max(1.f, std::round(size / 28.f)) : 1.f;
  if (t->inkWidth <= 0 || t->inkHeight <= 0) return;  // nothing shows
  // Only the ink's part of the box (rows go top first, y up); or the whole box, the clear rest
  // read from the texture's clear edge.
  const float iw = static_cast<float>(t->inkWidth), ih = static_cast<float>(t->inkHeight);
  glm::vec4 at{tx + static_cast<float>(t->left),
               ty + static_cast<float>(t->height - t->top - t->inkHeight), iw, ih};
  glm::vec4 uv{0, 0, 1, 1};
  if (allBlended_) {
    at = {tx, ty, tw, th};
    uv = {-static_cast<float>(t->left) / iw, -static_cast<float>(t->top) / ih,
          static_cast<float>(t->width - t->left) / iw, static_cast<float>(t->height - t->top) / ih};
  }
  quad(at.x + off * 0.5f, at.y - off, at.z, at.w, {0, 0, 0, (title ? 0.6f : 0.45f) * l.color.a},
       t->id, kUiTexture, uv, t->serial);
  quad(at.x, at.y, at.z, at.w, l.color, t->id, kUiTexture, uv, t->serial);
}

int Renderer::labelDraws(std::string_view text) const {
  return static_cast<int>(std::count_if(labelsDrawn_.begin(), labelsDrawn_.end(),
                                        [&](const std::string* s) { return *s == text; }));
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
