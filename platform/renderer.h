// The game's own renderer on OpenGL ES 3.0: the 3D world seen from the active camera with the
// highest depth (every MeshShape, and the colliders of objects that have none) in one pass of
// instanced draws, lit per pixel by a sun and the sky, fogged into a sky gradient, with contact
// shadows under bodies; then the widgets on top in scene order (panels, buttons with their icons,
// sliders, labels). A frame whose world and leading widgets are the same as the frame before's
// (a screen behind a dialog, a menu at rest) takes them from a copy of that frame instead of
// drawing them again. Needs the window's context current for every call, its destruction
// included, except abandonGl().
#pragma once

#include <GLES3/gl3.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui.h"
#include "platform/shaders.h"
#include "platform/text.h"

namespace engine {
class Button;
class Camera;
class Component;
class Engine;
class Image;
class Label;
class MeshShape;
class PointLight;
class Scene;
class SceneObject;
struct Sprite;
}  // namespace engine

namespace platform {

// The camera a frame is drawn from: the enabled camera on an active object with the highest
// depth (the first in scene order of equals); null for none.
engine::Camera* viewingCamera(const engine::Scene& scene);

// What a collider without a MeshShape is drawn in: picked from its object's names and tag, so that
// floors, walls, enemies and pickups of the existing scenes read apart.
glm::vec3 colliderColour(const engine::SceneObject& object);
// The surface pattern of such a collider ("tiles", "brick", ... or empty), by the same names.
const char* colliderPattern(const engine::SceneObject& object);

class Renderer {
 public:
  explicit Renderer(std::function<void(const std::string&)> report);
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  ~Renderer();

  // Builds the shaders, meshes, icons and font. False (told) when the shaders cannot be built:
  // render() then only clears the screen. A missing font only leaves the labels out.
  bool init(const std::string& fontPath = kDefaultFontPath);

  // The GL objects' life, for a context that goes away and comes back (a phone drops it in the
  // background). releaseGl() deletes every GL object this renderer owns, in the current context;
  // abandonGl() forgets them without a GL call, for a context that is already gone. Until
  // restoreGl() builds them again in the now current context, render() draws nothing and makes
  // no GL call. restoreGl() is false (told) as init() is.
  void releaseGl();
  void abandonGl();
  bool restoreGl();
  bool hasGl() const { return gl_ != GlState::None; }
  // Frees what is rebuilt on demand (the copy of a still frame, the label textures and font
  // sizes), e.g. when the system runs low on memory; the context must be current.
  void dropCaches();
  void render(engine::Engine& engine, glm::ivec2 pixels);
  // The button the pointer is held down on (drawn pressed), or null.
  void setPressedButton(const engine::Button* button) { pressed_ = button; }
  // A line for the player over every screen (e.g. that progress will not be saved); empty for
  // none.
  void setNotice(const std::string& text);
  // Every shape lit by all of the frame's lights, as one list, instead of only by those that
  // reach it: the same picture, slower; for tests that compare the two.
  void setEveryLightOnEveryShape(bool all) { everyLight_ = all; }
  // Every widget draw blended and in full (a label over its whole box, a shadow under an opaque
  // face), rather than opaque fills unblended over what is not drawn under them and labels only
  // where their ink is: the same picture, slower; for tests that compare the two.
  void setWidgetsAllBlended(bool all);
  // Every widget drawn straight over the world each frame, rather than kept in a picture of their
  // own into which only what changed is drawn again: within a rounding of the same picture; for
  // tests that compare the two.
  void setWidgetsDirect(bool direct);
  // The world's shapes drawn by the full per-pixel program rather than the faster ones that do
  // what is constant across a face or a plain shape once: within a rounding of the same picture;
  // for tests that compare the two.
  void setReferenceShading(bool reference) { referenceShading_ = reference; }
  // Waits until the frame is drawn (for timing it).
  void finish();
  // The frame drawn last (before the swap), RGB, top row first.
  std::vector<uint8_t> readPixels(glm::ivec2 pixels);

  // What the last frame drew, for tests and the benchmark.
  struct Stats {
    int instances = 0;    // shapes of the world in view
    int drawCalls = 0;    // of the world
    int widgets = 0;      // rectangles with something drawn
    int reusedDraws = 0;  // widget draws (with the world) taken from the frame before's picture
    int redrawnArea = 0;  // pixels of the widgets' kept picture drawn again
    int lights = 0;       // point lights that reach the view (as many as the world shader takes)
    int fewerLights = 0;  // shapes drawn with fewer lights than the frame's (those reaching them)
    int tileDraws = 0;    // draws of shapes that many lights reach, a tile of the screen each
    std::array<int, kWorldLightTiers> tierDraws{};  // the world's draws by light tier
    int fastDraws = 0;   // the world's draws by the fast programs (not the reference's)
    int solidDraws = 0;  // widget draws of opaque fills, drawn unblended
    double uiArea = 0;   // pixels the widget draws covered (one under two counts twice)
  };
  const Stats& stats() const { return stats_; }
  // How many times the last frame drew a label with this text.
  int labelDraws(std::string_view text) const;

 private:
  struct Instance {
    float model[16];
    float normal[9];
    float color[4];     // rgb, pattern number
    uint8_t lights[4];  // its own lights, in a picked tier: indices into the frame's
    uint16_t reaching;  // the frame's lights that reach it, a bit each
    float distance;     // from the eye to its centre: opaque shapes draw nearest first
    int tier;           // the light tier it is drawn in
  };
  struct Batch {
    GLuint vao = 0, vbo = 0, ibo = 0, instances = 0;
    GLsizei count = 0;
    size_t capacity = 0;   // instances the buffer holds
    size_t pointedAt = 0;  // the instance its attributes start at
    std::vector<Instance> items;
  };
  static constexpr uint32_t kNoLightSet = ~0u;
  struct WorldProgram {
    GLuint id = 0;
    GLint viewProj = -1, sun = -1, sunColor = -1, sky = -1, ground = -1, eye = -1, fog = -1,
          fogDensity = -1, lightPos = -1, lightColor = -1;
    // The frame's lights (bits) its list holds, for a tier fed one.
    uint32_t lightSet = kNoLightSet;
  };
  // A point light of this frame, in the world.
  struct Light {
    glm::vec3 position{0.f}, color{0.f};
    float range = 1, distance = 0;  // from the eye
    bool inView = true;             // its reach overlaps the view
  };
  static constexpr int kMaxLights =
      kWorldTierLights[kWorldLightTiers - 1];  // the most a shader takes
  // Shapes that more lights reach than a picked tier takes are drawn by tiles.
  static constexpr int kTiledTier = 4;
  static_assert(kWorldTierPicked[kTiledTier - 1] && !kWorldTierPicked[kTiledTier]);
  struct SkyProgram {
    GLuint id = 0;
    GLint inverseViewProj = -1, zenith = -1, horizon = -1, ground = -1;
  };
  struct UiProgram {
    GLuint id = 0;
    GLint proj = -1, color = -1, color2 = -1, tex = -1, rect = -1, radius = -1, softness = -1,
          border = -1, borderColor = -1, quad = -1, uv = -1;
  };
  // Health kits have a program of their own, so each mesh has a batch for each.
  // The *Ghost batches hold see-through shapes (a MeshShape's opacity below 1), drawn last.
  enum BatchKind {
    kBox,
    kSphere,
    kCylinder,
    kBoxKit,
    kSphereKit,
    kCylinderKit,
    kShadow,
    kBoxGhost,
    kSphereGhost,
    kCylinderGhost,
    kBatchKinds
  };
  // The world's programs in Program's order: the lit ones and the health kits' for each tier of
  // lights, the contact shadows', then the lit ones' faster kinds for each tier.
  static constexpr int kWorldPrograms = static_cast<int>(Program::Sky);
  static constexpr int kShadowProgram = static_cast<int>(Program::WorldShadow);
  static constexpr int kFastPrograms = static_cast<int>(Program::WorldBox);
  static_assert(kFastPrograms == kShadowProgram + 1);
  // The light tier a world program is of.
  static constexpr int programTier(int program) {
    return program == kShadowProgram  ? 0
           : program < kShadowProgram ? program % kWorldLightTiers
                                      : (program - kFastPrograms) % kWorldLightTiers;
  }
  static constexpr int kUiModes = 6;
  enum UiMode { kUiTexture, kUiPanel, kUiShadow, kUiIcon, kUiFlat, kUiLayer };
  // The rounded rectangle the next panel or shadow quad draws.
  struct UiShape {
    glm::vec4 rect{0.f};
    float radius = 0, softness = 0, border = 0;
    glm::vec4 color2{0.f}, borderColor{0.f};
  };
  // One widget draw, kept until the walk over the scene is done: a frame whose leading draws are
  // the frame before's can take them from its picture.
  struct UiDraw {
    uint64_t content = 0;  // what the texture holds: equal draws show the same
    GLuint texture = 0;
    int mode = 0;
    bool opaque = false;  // every pixel it covers takes its colour: drawn without blending
    glm::vec4 quad{0.f}, uv{0.f}, color{0.f};
    UiShape shape;
    bool operator==(const UiDraw& o) const {
      return content == o.content && mode == o.mode && opaque == o.opaque && quad == o.quad &&
             uv == o.uv && color == o.color && shape.rect == o.shape.rect &&
             shape.radius == o.shape.radius && shape.softness == o.shape.softness &&
             shape.border == o.shape.border && shape.color2 == o.shape.color2 &&
             shape.borderColor == o.shape.borderColor;
    }
  };
  enum class GlState { None, Built, Failed };

  bool createGl();
  bool buildPrograms();
  void findUniforms();
  void buildMeshes();
  void buildTextures();
  void forgetGl();

  // A colour and pattern number found once, when the world's objects were listed.
  struct ResolvedLook {
    glm::vec3 color{0.f};
    float pattern = 0;
    bool given = false;
  };
  // The drawn components of an object, listed when the scene's objects or components change
  // rather than found each frame.
  struct WorldPart {
    const engine::Component* component = nullptr;
    ResolvedLook look;  // a MeshShape's named look
  };
  struct WorldObject {
    const engine::SceneObject* object = nullptr;
    uint32_t first = 0;  // its meshes, then lights, then colliders in worldParts_
    uint32_t meshes = 0, lights = 0, colliders = 0;
    bool body = false;          // a RigidBody: it casts a contact shadow
    ResolvedLook colliderLook;  // what its collider is drawn in when it has no MeshShape
  };
  struct WorldList;
  static const WorldList& listWorld(engine::Scene& scene);
  // Gathers the world's shapes and light; false when the camera cannot see (a broken matrix).
  bool gatherWorld(engine::Scene& scene, const engine::Camera& camera, glm::ivec2 pixels);
  void addMesh(const engine::SceneObject& o, const engine::MeshShape& m, const ResolvedLook& look);
  void addLight(const engine::SceneObject& o, const engine::PointLight& l, glm::vec3 eyeForward);
  // The world in the order it must go: opaque shapes, the sky behind them, contact shadows,
  // see-through shapes.
  void drawWorld(glm::ivec2 pixels);
  void setWorldState();
  void setWorldUniforms();
  void drawOpaqueShapes();
  void drawSky();
  void drawShadows();
  void drawSeeThroughShapes();
  void clearForWorld(bool world, float renderScale);
  void drawWorldScaled(glm::ivec2 pixels, float renderScale);
  void addShape(int shape, const glm::mat4& model, glm::vec3 size, float radius, float height,
                glm::vec3 center, glm::vec3 color, float pattern);
  void addInstance(BatchKind kind, const glm::mat4& model, glm::vec3 color, float pattern);
  void addShadow(const engine::SceneObject& body);
  // Each shape's lights: those of the frame whose reach touches it, and the tier that takes them.
  void pickLights();
  bool reaches(const Light& light, const Instance& shape, BatchKind kind) const;
  // Uploads a batch's instances and draws them, each tier's by its program (programs[tier]);
  // with `plainPrograms`, the shapes of the plain layer by those.
  void flush(Batch& batch, const int* programs, const int* plainPrograms = nullptr);
  // Points the bound batch's instance attributes at one of its instances (unless they are).
  static void pointInstances(Batch& b, size_t first);
  // A run of shapes that many lights reach (a floor, a long wall) is drawn once for each tile of
  // the screen, each pixel in one, with only the lights that reach both: the pixels are those
  // of one draw, in the same order among the shapes.
  static constexpr int kTileColumns = 12, kTileRows = 6, kTiles = kTileColumns * kTileRows;
  void findTiles(glm::ivec2 pixels);
  // The frame's lights (bits) that reach the part of the shape inside a tile's view.
  // `seen`: whether any of it is inside (else it has no pixel there).
  uint32_t lightsInTile(const Instance& shape, BatchKind kind, size_t tile, bool& seen) const;
  // The batch's `run`-th run drawn by tiles, from tiled_.
  void drawTiles(Batch& b, size_t run, const int* programs, const int* plainPrograms);
  // Uses a world program of a tier; one fed a list of lights gets `lights` (bits of the frame's).
  void useWorldProgram(int program, int tier, uint32_t lights);
  // The shape given the lights in `reaching` (bits of the frame's): their tier and indices.
  static void giveLights(Instance& shape, uint32_t reaching);
  // The end of the run that starts at `from`: instances of one tier (one draw), or all of the
  // tiers drawn by tiles (one draw a tile and tier) when `tiled`; with `plainApart`, also all of
  // the plain layer or none (a tiled run splits them in each tile).
  static size_t runEnd(const Batch& batch, size_t from, bool plainApart, bool tiled);
  static bool isPlain(const Instance& i) {
    return i.color[3] == static_cast<float>(WorldPattern::Plain);
  }
  // The lit batch's programs by tier, for shapes with a pattern and for plain ones (null: the
  // same).
  struct LitPrograms {
    const int* patterned;
    const int* plain;
  };
  LitPrograms litPrograms(BatchKind kind) const;
  const UiProgram& useUi(int mode);

  // Walks the scene's widgets into draws_ (no GL call); runDraws() draws them.
  void recordUi(const engine::Scene& scene, glm::ivec2 pixels);
  void drawButton(const engine::Button& button, glm::vec4 rect, float scale);
  void drawImage(const engine::Image& image, glm::vec4 rect, glm::vec2 screen, float scale);
  // A rounded panel: its shadow, then a face from `top` to `bottom` colour with a thin border.
  void panel(glm::vec4 rect, float radius, glm::vec4 top, glm::vec4 bottom, float scale,
             float shadow, glm::vec4 border);
  void emblem(glm::vec4 rect, float scale);
  // True when the sprite is an icon (drawn, or told once as unknown). `outline`: the alpha of
  // its dark outline, 0 for none.
  bool icon(const engine::Sprite* sprite, glm::vec4 rect, glm::vec4 color, float outline);
  void iconAt(int index, glm::vec4 rect, glm::vec4 color, float outline);
  void quad(float x, float y, float w, float h, glm::vec4 color, GLuint texture = 0, int mode = 0,
            glm::vec4 uv = {0, 0, 1, 1}, uint64_t content = 0);
  // A rounded panel's face or shadow quad, its inside (where the edge's falloff is over) drawn
  // flat: the rounded-edge shader then runs only along the rim.
  // `hole`: where an opaque face drawn next covers the inside (width 0 for none), left out.
  void roundedQuad(glm::vec4 at, glm::vec4 color, int mode, glm::vec4 hole = glm::vec4(0.f));
  // The whole-pixel inside of shape_ that roundedQuad draws flat (width 0 when it draws none).
  glm::vec4 flatInside(glm::vec4 color, int mode) const;
  // A flat fill of `in` (on whole pixels) with the colours of shape_'s face or a shadow's.
  void flatPart(glm::vec4 in, glm::vec4 color, int mode);
  void pushDraw(const UiDraw& d);
  void runDraws(size_t from, size_t to);
  bool prepareFrameCopy(glm::ivec2 size);
  // The world, or its copy when it is the same, and the widgets' picture over it.
  void drawLayeredFrame(glm::ivec2 pixels, bool world, float renderScale);
  // The widgets' kept picture brought up to draws_: the parts where a draw changed are cleared
  // and drawn again. False when there is none to keep them in (drawn straight, then).
  bool updateLayer(glm::ivec2 size);
  bool prepareLayer(glm::ivec2 size);
  void markChanged(glm::vec4 quad);
  void findLayerSpans();
  void findIconInk(const std::vector<uint8_t>& atlas);
  // The kept picture laid over the frame where any widget is.
  void compositeLayer();
  void releaseLayer();
  void label(const engine::Label& l, glm::vec4 rect, float pixelHeight);
  void checkErrors();

  std::function<void(const std::string&)> report_;
  GlState gl_ = GlState::None;
  std::string fontPath_;
  bool errorTold_ = false;
  WorldProgram world_[kWorldPrograms];
  SkyProgram sky_;
  UiProgram ui_[kUiModes];
  int uiMode_ = -1;  // the program in use while the widgets draw
  glm::ivec2 uiPixels_{0};
  UiShape shape_;
  Batch batches_[kBatchKinds];
  bool seeThrough_ = false;  // the shapes added now go to the see-through batches
  float seeThroughOpacity_ = 1.f;
  GLuint skyVao_ = 0;
  GLuint quadVao_ = 0, white_ = 0, icons_ = 0, patterns_ = 0;
  // The world drawn smaller (the player's render scale), then stretched over the screen.
  GLuint sceneFbo_ = 0, sceneColour_ = 0, sceneDepth_ = 0;
  glm::ivec2 sceneSize_{0};
  bool prepareScaledWorld(glm::ivec2 size);
  bool scaleTold_ = false;
  // The world's light and view of the frame being drawn.
  struct WorldView {
    glm::mat4 viewProj{1.f};
    glm::vec3 eye{0.f}, zenith{0.f}, horizon{0.f}, groundHaze{0.f};
    float daylight = 1.f;  // 1 by day, down to 0 at night (a Sky on the camera)
  } view_;
  // What decides the world's picture (view, light, every shape), to tell an unchanged one.
  std::vector<float> worldKey_, lastWorldKey_;
  std::vector<UiDraw> draws_, lastDraws_;
  // A copy of a frame: the world and its first `copiedDraws_` widget draws, at copySize_.
  GLuint copyFbo_ = 0, copyColour_ = 0;
  glm::ivec2 copySize_{0};
  std::vector<float> copyWorldKey_;
  std::vector<UiDraw> copiedDraws_;
  bool copyValid_ = false;
  // Over a still world, the whole frame too: the world's copy and the widgets' picture as it
  // was at frameLayer_.
  GLuint frameFbo_ = 0, frameColour_ = 0;
  glm::ivec2 frameSize_{0};
  uint64_t frameLayer_ = 0;
  bool frameValid_ = false;
  bool prepareKeptFrame(glm::ivec2 size);
  // The widgets drawn into a picture of their own (premultiplied: clear where none is), kept
  // between frames with the draws it holds; the parts of the screen to draw again this frame
  // (whole pixels: x0, y0, x1, y1), and the rectangles of tiles the widgets cover.
  GLuint layerFbo_ = 0, layerColour_ = 0;
  glm::ivec2 layerSize_{0};
  bool layerValid_ = false;
  uint64_t layerSerial_ = 0, lastLayerSerial_ = 0;  // counts the picture's changes
  std::vector<UiDraw> layerDraws_;
  size_t layerLead_ = 0;  // its leading draws, drawn straight over the world instead
  std::vector<glm::ivec4> changed_;
  std::vector<uint8_t> layerTiles_;
  // Each icon's ink by a grid of its cell (bit grid * row + column, top row first), grown by a
  // part all round for the blur of its sampling: where a big icon is drawn, the parts of its
  // square with none are left out of the picture's composite.
  static constexpr int kIconInkGrid = 16;
  using IconInk = std::bitset<kIconInkGrid * kIconInkGrid>;
  std::vector<IconInk> iconInk_;
  std::vector<glm::ivec4> layerSpans_;
  const glm::ivec4* clip_ = nullptr;  // runDraws leaves out the draws outside it
  bool directWidgets_ = false;
  const engine::SceneObject* eye_ = nullptr;  // the camera's object: its own body is not drawn
  glm::vec3 eyePosition_{0.f};
  std::vector<Light> lights_;
  std::array<glm::vec4, 6> frustum_{};
  static std::array<glm::vec4, 6> frustumPlanes(const glm::mat4& viewProj);
  const engine::Button* pressed_ = nullptr;
  std::set<std::string> unknownIconsTold_;
  std::vector<const std::string*> labelsDrawn_;
  Stats stats_;
  bool everyLight_ = false;
  bool allBlended_ = false;
  bool referenceShading_ = false;
  uint32_t tiersUsed_ = 0;  // the light tiers this frame's shapes are drawn in, a bit each
  // The frame's lights as the programs take them (position and 1 / range², colour), then black.
  glm::vec4 lightPos_[kPickedLightSlots]{};
  glm::vec3 lightColor_[kPickedLightSlots]{};
  std::array<std::array<glm::vec4, 6>, kTiles> tilePlanes_{};  // its view: sides, near, far
  std::array<glm::ivec4, kTiles> tileScissor_{};  // x, y, width, height in the world's pixels
  std::vector<size_t> tileEnds_;  // where each tile's copies end in tiled_, run after run
  std::vector<Instance> tiled_;   // a batch's shapes drawn by tiles, each tile's copy in turn
  TextCache text_;
  engine::Label notice_;  // shown while its text is not empty
};

}  // namespace platform
