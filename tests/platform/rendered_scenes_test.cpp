// Every scene of the catalogue drawn by the real renderer in a window under Xvfb: no frame is
// blank, the crosshair and the enemies stand out from what is behind them, and the results panel
// shows its title once. The checks run in a child of this program started under xvfb-run (the
// window needs a display); with FPS_SHOTS_DIR set, the child also writes the screenshots of the
// docs (scripts/screenshots.sh).
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "app/driver.h"
#include "app/game.h"
#include "engine/engine.h"
#include "engine/mesh_shape.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "engine/ui.h"
#include "fps/enemy_agent.h"
#include "fps/player_controller.h"
#include "platform/gl_window.h"
#include "platform/png.h"
#include "platform/renderer.h"
#include "tests/platform/window_run.h"
#include "tests/support/allocation_count.h"
#include "tests/support/game_command.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kChild = "FPS_RENDER_CHILD";
// The checks that run again in a phone-wide window (the panel edges' only there).
constexpr const char* kPhoneWide =
    "RenderedScene.PanelEdges*:RenderedScene.OpaqueWidgets*:RenderedScene.TheFastWorld*:"
    "RenderedScene.EachShapeTakesOnlyTheLightsThatReachIt*:RenderedScene.TheWidgetsKeptPicture*:"
    "RenderedScene.AWidgetThatChanges*";

// ---- the parent: starts the checks under Xvfb --------------------------------------------------

TEST(RenderedScenes, PassTheirChecksInAWindowUnderXvfb) {
  if (std::getenv(kChild)) GTEST_SKIP() << "this is the child; it runs RenderedScene.*";
  if (!platform_test::onPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  if (test_support::gameEmulated()) GTEST_SKIP() << "the window is not tried under the emulator";
  std::string tmpl = (fs::temp_directory_path() / "fps-render-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  platform_test::Outcome r =
      platform_test::runBounded({"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", self,
                                 "--gtest_filter=RenderedScene.*:-RenderedScene.PanelEdges*"},
                                dir, std::chrono::seconds(480), {std::string(kChild) + "=1"});
  std::error_code ec;
  fs::remove_all(dir, ec);
  ASSERT_FALSE(r.timedOut) << r.err;
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("[  PASSED  ]"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("[  SKIPPED ]"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("[  FAILED  ]"), std::string::npos) << r.err;
}

// The phone's width: panel edges far right, where a 16-bit position would be off, the opaque
// widgets' short cut at its size, the night's lamps on the phone's tiles, which each take
// more pixels, the fast world programs against the full one, and the widgets' kept picture
// against drawing them straight and after each kind of change, at the phone's size.
TEST(RenderedScenes, PanelEdgesPassTheirCheckOnAPhoneWideWindow) {
  if (std::getenv(kChild)) GTEST_SKIP() << "this is the child";
  if (!platform_test::onPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  if (test_support::gameEmulated()) GTEST_SKIP() << "the window is not tried under the emulator";
  test_support::TempDir dir;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  platform_test::Outcome r =
      platform_test::runBounded({"xvfb-run", "-a", "-s", "-screen 0 2400x1200x24", self,
                                 std::string("--gtest_filter=") + kPhoneWide},
                                dir.path(), std::chrono::seconds(240),
                                {std::string(kChild) + "=1", "FPS_WINDOW_SIZE=2340x1080"});
  ASSERT_FALSE(r.timedOut) << r.err;
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("[  PASSED  ] 6 tests"), std::string::npos) << r.err;
}

// ---- the child: the checks
// -----------------------------------------------------------------------

struct Frame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  glm::vec3 at(size_t i) const {
    return glm::vec3(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]) / 255.f;
  }
  size_t pixels() const { return rgb.size() / 3; }
};

// A plain panel at a place given in the window's pixels (x, y, width, height).
void addPanel(engine::Scene& scene, glm::ivec2 px, const char* name, glm::vec4 at,
              glm::vec4 colour) {
  engine::SceneObject& o = scene.createObject(name);
  auto& r = o.addComponent<engine::RectTransform>();
  r.x = at.x / static_cast<float>(px.x);
  r.y = at.y / static_cast<float>(px.y);
  r.width = at.z / static_cast<float>(px.x);
  r.height = at.w / static_cast<float>(px.y);
  o.addComponent<engine::Image>().color = colour;
}

float luminance(glm::vec3 c) {
  return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

// What a thing adds to the frame: the pixels that change when it is hidden, and how far its
// clearest tenth moves in luminance and in colour (0..1). The rest are its soft edges and
// outline, which are meant to blend.
struct Difference {
  size_t pixels = 0;
  float luminance = 0, colour = 0;
};

Difference compare(const Frame& with, const Frame& without) {
  std::vector<float> lum, col;
  for (size_t i = 0; i < with.pixels(); ++i) {
    glm::vec3 a = with.at(i), b = without.at(i);
    float dc = glm::length(a - b) / std::sqrt(3.f);
    if (dc < 0.04f) continue;
    lum.push_back(std::abs(luminance(a) - luminance(b)));
    col.push_back(dc);
  }
  Difference d;
  d.pixels = lum.size();
  auto clearest = [](std::vector<float>& v) {
    if (v.empty()) return 0.f;
    auto at = v.begin() + static_cast<std::ptrdiff_t>(v.size() * 9 / 10);
    std::nth_element(v.begin(), at, v.end());
    return *at;
  };
  d.luminance = clearest(lum);
  d.colour = clearest(col);
  return d;
}

class RenderedScene : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv(kChild)) return;
    glm::ivec2 size{1280, 720};
    if (const char* s = std::getenv("FPS_WINDOW_SIZE")) std::sscanf(s, "%dx%d", &size.x, &size.y);
    std::string why;
    window_ = platform::GlWindow::open({"render test", size.x, size.y}, why).release();
    if (!window_) {
      why_ = "no window: " + why;
      return;
    }
    renderer_ = new platform::Renderer([](const std::string& line) { log_.push_back(line); });
    if (!renderer_->init()) why_ = "no renderer: " + (log_.empty() ? "" : log_.back());
  }
  static void TearDownTestSuite() {
    delete renderer_;
    delete window_;
    renderer_ = nullptr;
    window_ = nullptr;
  }
  void SetUp() override {
    if (!std::getenv(kChild)) GTEST_SKIP() << "runs under Xvfb, started by RenderedScenes";
    ASSERT_TRUE(window_ && renderer_) << why_;
  }

  // A fresh game on an in-memory store, at level 1 of the scene's mode, `frames` frames in.
  void start(const std::string& scene, int frames = 30) {
    driver_.reset();
    game_ = std::make_unique<app::Game>(app::GameOptions{1.0 / 60.0, ":memory:", "", 1});
    driver_ = std::make_unique<app::Driver>(game_->engine());
    const std::string mode = scene == "GamePlay 1" ? "1" : scene == "GamePlay 2" ? "2" : "0";
    for (const std::string& line : {"set Mode " + mode, std::string("set Level 1"), "load " + scene,
                                    "frames " + std::to_string(frames)})
      ASSERT_EQ(driver_->execute(line), "ok") << line;
  }
  std::string run(const std::string& line) { return driver_->execute(line).value_or(""); }

  Frame draw(float renderScale = 1.f) {
    glm::ivec2 px = window_->pixelSize();
    game_->engine().screen() = {px.x, px.y, renderScale};
    renderer_->render(game_->engine(), px);
    Frame f;
    f.width = px.x;
    f.height = px.y;
    f.rgb = renderer_->readPixels(px);
    window_->swap();
    return f;
  }

  void shoot(const Frame& f, const std::string& name) {
    const char* dir = std::getenv("FPS_SHOTS_DIR");
    if (!dir) return;
    std::string why;
    std::string path = (fs::path(dir) / (name + "-" + std::to_string(f.width) + "x" +
                                         std::to_string(f.height) + ".png"))
                           .string();
    EXPECT_TRUE(platform::writePng(path, f.rgb.data(), f.width, f.height, 3, why)) << why;
  }

  bool isMission() const {
    return !game_->engine().scene()->findAll<fps::PlayerController>().empty();
  }

  static platform::GlWindow* window_;
  static platform::Renderer* renderer_;
  static std::vector<std::string> log_;
  static std::string why_;
  std::unique_ptr<app::Game> game_;
  std::unique_ptr<app::Driver> driver_;
};

platform::GlWindow* RenderedScene::window_ = nullptr;
platform::Renderer* RenderedScene::renderer_ = nullptr;
std::vector<std::string> RenderedScene::log_;
std::string RenderedScene::why_;

TEST_F(RenderedScene, NoSceneOfTheCatalogueIsBlank) {
  app::Game probe(app::GameOptions{1.0 / 60.0, ":memory:", "", 1});
  const std::vector<std::string> scenes = probe.engine().sceneNames();
  ASSERT_FALSE(scenes.empty());
  for (const std::string& name : scenes) {
    SCOPED_TRACE(name);
    start(name);
    Frame f = draw();
    ASSERT_EQ(f.pixels(), static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
    // Spread of luminance, and enough colours that it is a picture, not a fill.
    double sum = 0, sq = 0;
    std::set<uint32_t> colours;
    for (size_t i = 0; i < f.pixels(); i += 7) {
      float l = luminance(f.at(i));
      sum += l;
      sq += l * l;
      colours.insert((f.rgb[i * 3] >> 3) << 10 | (f.rgb[i * 3 + 1] >> 3) << 5 |
                     f.rgb[i * 3 + 2] >> 3);
    }
    double n = static_cast<double>((f.pixels() + 6) / 7);
    double spread = std::sqrt(std::max(0.0, sq / n - (sum / n) * (sum / n)));
    EXPECT_GT(spread, 0.04) << "nearly one flat tone";
    EXPECT_GE(colours.size(), 24u) << "too few colours for a drawn screen";
    EXPECT_GT(renderer_->stats().widgets, 0) << "no widget drawn";
    std::string shot = name;
    std::replace(shot.begin(), shot.end(), ' ', '_');
    shoot(f, "scene-" + shot);
  }
  EXPECT_TRUE(log_.empty()) << log_.front();
}

// The crosshair and the enemies, each compared with the same frame drawn without them.
TEST_F(RenderedScene, TheCrosshairAndTheEnemiesStandOutInEveryMission) {
  for (const char* name : {"GamePlay", "GamePlay 1", "GamePlay 2"}) {
    SCOPED_TRACE(name);
    start(name, 90);
    ASSERT_TRUE(isMission());
    Frame full = draw();
    shoot(full, std::string("mission-") + (name[8] ? name + 9 : "0"));

    engine::Scene& scene = *game_->engine().scene();
    // The HUD's crosshair: four thin strokes and a dot ("Cross..."), not a box over the target.
    std::vector<engine::SceneObject*> strokes;
    scene.forEachObject([&](engine::SceneObject& o) {
      if (o.name().rfind("Cross", 0) == 0 && o.activeInHierarchy()) strokes.push_back(&o);
    });
    ASSERT_FALSE(strokes.empty()) << "no crosshair on the HUD";
    for (engine::SceneObject* o : strokes) o->setActive(false);
    Frame noReticle = draw();
    for (engine::SceneObject* o : strokes) o->setActive(true);
    Difference cross = compare(full, noReticle);
    EXPECT_GT(cross.pixels, 60u) << "the crosshair is too small to aim with";
    EXPECT_GT(cross.luminance, 0.33f) << "the crosshair does not stand out from the view";

    std::vector<fps::EnemyAgent*> enemies = scene.findAll<fps::EnemyAgent>();
    ASSERT_FALSE(enemies.empty());
    for (fps::EnemyAgent* e : enemies) e->object().setActive(false);
    Frame noEnemies = draw();
    Difference seen = compare(full, noEnemies);
    EXPECT_GT(seen.pixels, 200u) << "no enemy in view at the start";
    EXPECT_GT(seen.colour, 0.17f) << "the enemies melt into their background";
  }
}

// Each mode is told apart at a glance: their frames differ in colour overall, the sky of Night
// Ops is dark where Assault's is bright, and at night the lamps, the torch and the muzzle flash
// light the world (drawn again without them, it is darker).
TEST_F(RenderedScene, EachModeLooksItsOwnAndTheNightIsLitByItsLamps) {
  auto mean = [](const Frame& f, int fromRow, int toRow) {
    glm::dvec3 sum(0.0);
    size_t n = 0;
    for (int y = fromRow; y < toRow; ++y)
      for (int x = 0; x < f.width; x += 3) {
        sum += glm::dvec3(
            f.at(static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x)));
        ++n;
      }
    return glm::vec3(sum / static_cast<double>(std::max<size_t>(n, 1)));
  };
  // The sky's typical pixel: the middle luminance of a band under the HUD's top row, whatever
  // walls (lit at night) reach into it.
  auto skyOf = [](const Frame& f) {
    std::vector<float> l;
    for (int y = f.height / 8; y < f.height / 3; ++y)
      for (int x = 0; x < f.width; x += 3)
        l.push_back(luminance(
            f.at(static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x))));
    std::nth_element(l.begin(), l.begin() + static_cast<std::ptrdiff_t>(l.size() / 2), l.end());
    return l[l.size() / 2];
  };
  std::vector<glm::vec3> looks;
  std::vector<float> skies;
  for (const char* name : {"GamePlay", "GamePlay 1", "GamePlay 2"}) {
    start(name, 30);
    Frame f = draw();
    looks.push_back(mean(f, 0, f.height));
    skies.push_back(skyOf(f));
  }
  for (size_t i = 0; i < looks.size(); ++i)
    for (size_t j = i + 1; j < looks.size(); ++j)
      EXPECT_GT(glm::length(looks[i] - looks[j]), 0.08f) << "modes " << i << " and " << j;
  EXPECT_GT(skies[0], 0.35f) << "Assault is by day";
  EXPECT_LT(skies[1], 0.08f) << "Night Ops is at night";

  start("GamePlay 1", 30);
  ASSERT_EQ(run("key fire down"), "ok");
  ASSERT_EQ(run("frames 1"), "ok");
  Frame lit = draw();
  std::vector<engine::PointLight*> lights;
  game_->engine().scene()->forEachObject([&](engine::SceneObject& o) {
    for (engine::PointLight* l : o.getComponents<engine::PointLight>())
      if (l->enabled) lights.push_back(l);
  });
  EXPECT_GE(lights.size(), 3u) << "lamps, the torch and the flash";
  for (engine::PointLight* l : lights) l->enabled = false;
  Frame dark = draw();
  EXPECT_GT(luminance(mean(lit, 0, lit.height)), luminance(mean(dark, 0, dark.height)) + 0.03f);
  EXPECT_GT(compare(lit, dark).pixels, lit.pixels() / 10) << "the lights reach a tenth of the view";
  shoot(lit, "night-ops");
}

// A lamp whose reach lies wholly outside the view (behind the camera, far to a side) is left out
// of the frame's lights and the picture is the same to the pixel; one in front of the camera is
// taken.
TEST_F(RenderedScene, ALampOutOfViewIsLeftOutAndTheFrameIsTheSame) {
  start("GamePlay 1", 30);
  engine::Scene& scene = *game_->engine().scene();
  engine::Camera* camera = platform::viewingCamera(scene);
  ASSERT_NE(camera, nullptr);
  const glm::vec3 eye = camera->object().transform.position();
  const glm::vec3 ahead = camera->object().transform.forward();
  const glm::vec3 side = glm::normalize(glm::cross(ahead, glm::vec3(0, 1, 0)));
  Frame before = draw();
  const int taken = renderer_->stats().lights;
  ASSERT_GT(taken, 0) << "no lamp lights the night";
  auto lamp = [&](const char* name, glm::vec3 at) {
    engine::SceneObject& o = scene.createObject(name);
    o.transform.setLocalPosition(at);
    auto& l = o.addComponent<engine::PointLight>();
    l.color = glm::vec3(1.f, 0.9f, 0.7f);
    l.intensity = 2.f;
    l.range = 4.f;
    return &o;
  };
  engine::SceneObject* behind = lamp("Lamp behind", eye - ahead * 10.f);
  engine::SceneObject* aside = lamp("Lamp aside", eye + side * 60.f + ahead * 5.f);
  Frame out = draw();
  EXPECT_EQ(renderer_->stats().lights, taken);
  EXPECT_TRUE(out.rgb == before.rgb) << compare(before, out).pixels << " pixels changed";
  // With the scene's own lights out, the two left out still and one ahead taken.
  scene.forEachObject([&](engine::SceneObject& o) {
    if (&o == behind || &o == aside) return;
    for (engine::PointLight* l : o.getComponents<engine::PointLight>()) l->enabled = false;
  });
  Frame unlit = draw();
  EXPECT_EQ(renderer_->stats().lights, 0);
  lamp("Lamp ahead", eye + ahead * 3.f);
  Frame lit = draw();
  EXPECT_EQ(renderer_->stats().lights, 1);
  EXPECT_GT(compare(lit, unlit).pixels, 0u) << "the lamp ahead lights nothing";
}

// At half render scale the world is drawn smaller and stretched: the same view, softer, and the
// HUD drawn as at full scale.
TEST_F(RenderedScene, AHalfRenderScaleDrawsTheSameViewSofterAndTheHudSharp) {
  start("GamePlay", 30);
  ASSERT_TRUE(isMission());
  Frame full = draw();
  const int labels = renderer_->stats().widgets;
  Frame half = draw(0.5f);
  EXPECT_EQ(renderer_->stats().widgets, labels);
  ASSERT_EQ(half.pixels(), full.pixels());
  // Mostly alike (the same view), yet not the same picture.
  size_t near = 0, same = 0;
  for (size_t i = 0; i < full.pixels(); ++i) {
    int d = 0;
    for (int c = 0; c < 3; ++c)
      d = std::max(d, std::abs(int(full.rgb[i * 3 + c]) - int(half.rgb[i * 3 + c])));
    if (d <= 40) ++near;
    if (d == 0) ++same;
  }
  EXPECT_GT(near, full.pixels() * 8 / 10) << "not the same view";
  EXPECT_LT(same, full.pixels()) << "the render scale changed nothing";
}

size_t differingPixels(const Frame& a, const Frame& b) {
  size_t n = 0;
  for (size_t i = 0; i < std::min(a.rgb.size(), b.rgb.size()); i += 3)
    n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
  return n + (a.rgb.size() != b.rgb.size() ? 1 : 0);
}

// How many pixels of two same-sized pictures differ, and the largest difference of any channel.
struct PictureDifference {
  size_t pixels = 0;
  int worst = 0;
};
PictureDifference pictureDifference(const Frame& a, const Frame& b) {
  PictureDifference diff;
  for (size_t i = 0; i < std::min(a.rgb.size(), b.rgb.size()); i += 3) {
    int d = 0;
    for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(a.rgb[i + c] - b.rgb[i + c]));
    diff.pixels += d > 0;
    diff.worst = std::max(diff.worst, d);
  }
  return diff;
}

// A world drawn at full scale colours every pixel itself (the sky wherever no shape is): what the
// screen held before, here a loud magenta, never shows through.
TEST_F(RenderedScene, AWorldFrameColoursEveryPixelWhateverTheScreenHeldBefore) {
  for (const char* scene : {"GamePlay", "GamePlay 1", "Tutorial"}) {
    SCOPED_TRACE(scene);
    start(scene, 30);
    Frame clean = draw();
    glClearColor(1.f, 0.f, 1.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Full scale still, yet a render scale no frame before had: a world drawn afresh, not one
    // copied from a frame kept before.
    Frame over = draw(0.9995f);
    ASSERT_EQ(over.pixels(), clean.pixels());
    size_t magenta = 0;
    for (size_t i = 0; i < over.pixels(); ++i)
      magenta += over.rgb[i * 3] == 255 && over.rgb[i * 3 + 1] == 0 && over.rgb[i * 3 + 2] == 255;
    EXPECT_EQ(magenta, 0u);
    EXPECT_EQ(differingPixels(over, clean), 0u);
  }
}

// At night most shapes are drawn with only the lamps, torches and flash that reach them (the
// floor and the long walls by tiles of the screen, each with the lights that reach its part of
// them), and the picture is the one every shape lit by all of the frame's lights makes, to the
// pixel: also with lamps whose reach ends just at a shape or just short of it, and one inside a
// shape.
TEST_F(RenderedScene, EachShapeTakesOnlyTheLightsThatReachItAndThePictureIsTheSame) {
  start("GamePlay 1", 30);
  ASSERT_EQ(run("key fire down"), "ok");
  ASSERT_EQ(run("frames 1"), "ok");
  engine::Scene& scene = *game_->engine().scene();
  engine::Camera* camera = platform::viewingCamera(scene);
  ASSERT_NE(camera, nullptr);
  const glm::vec3 eye = camera->object().transform.position();
  const glm::vec3 ahead = camera->object().transform.forward();
  // Boxes ahead, each with a lamp over its top: 1 mm inside its range, at its range, 1 cm past it.
  const glm::vec3 side = glm::normalize(glm::cross(ahead, glm::vec3(0, 1, 0)));
  const float gaps[] = {-0.001f, 0.f, 0.01f};
  for (int n = 0; n < 3; ++n) {
    const glm::vec3 at = eye + ahead * 4.f + side * (static_cast<float>(n) - 1.f) * 1.2f;
    engine::SceneObject& box = scene.createObject("Probe box");
    box.transform.setLocalPosition(at);
    box.addComponent<engine::MeshShape>().size = glm::vec3(0.6f);
    engine::SceneObject& lamp = scene.createObject("Probe lamp");
    auto& l = lamp.addComponent<engine::PointLight>();
    l.color = glm::vec3(1.f, 0.5f, 0.2f);
    l.intensity = 3.f;
    l.range = 0.8f;
    lamp.transform.setLocalPosition(at + glm::vec3(0.f, 0.3f + l.range + gaps[n], 0.f));
  }
  engine::SceneObject& inside = scene.createObject("Lamp in a box");
  inside.transform.setLocalPosition(eye + ahead * 6.f);
  inside.addComponent<engine::MeshShape>().size = glm::vec3(0.5f, 2.f, 0.5f);
  auto& glow = inside.addComponent<engine::PointLight>();
  glow.intensity = 2.f;
  glow.range = 0.4f;

  const Frame own = draw();
  const platform::Renderer::Stats stats = renderer_->stats();
  renderer_->setEveryLightOnEveryShape(true);
  const Frame every = draw();
  renderer_->setEveryLightOnEveryShape(false);
  EXPECT_GE(stats.lights, 8) << "the night's lamps, torches and flash";
  EXPECT_GT(stats.fewerLights, stats.instances / 2) << "most shapes took every light";
  EXPECT_GT(stats.tileDraws, 0) << "the floor and the walls were not drawn by tiles";
  // Where five to eight lamps reach a tile, it loops over six or eight, not over twelve.
  EXPECT_GT(stats.tierDraws[static_cast<size_t>(platform::worldLightTier(6))] +
                stats.tierDraws[static_cast<size_t>(platform::worldLightTier(8))],
            0)
      << "no tile took the six- or eight-light program";
  // Shapes three lamps reach take the three-light program, so the picture below checks it too.
  EXPECT_GT(stats.tierDraws[static_cast<size_t>(platform::worldLightTier(3))], 0)
      << "no shape took the three-light program";
  EXPECT_EQ(renderer_->stats().fewerLights, 0);
  EXPECT_EQ(renderer_->stats().tileDraws, 0);
  EXPECT_EQ(differingPixels(own, every), 0u) << "a light was left off a shape it reaches";
}

// A phone may drop the GL context in the background: the renderer forgets its objects, the
// window makes a new context, the renderer builds everything again (programs, meshes, patterns,
// icons, label textures, the copy of a still frame), and the next frame is the one drawn before.
// The same after releasing them on purpose in a live context.
TEST_F(RenderedScene, AMissionFrameIsTheSameAfterTheContextIsMadeAgain) {
  start("GamePlay", 30);
  ASSERT_TRUE(isMission());
  const Frame before = draw();
  draw();
  const Frame fromCopy = draw();  // nothing moved: the copy of the still frame serves
  EXPECT_GT(renderer_->stats().reusedDraws, 0) << "a still frame is drawn again in full";
  EXPECT_EQ(differingPixels(fromCopy, before), 0u) << "the copy is not the frame";

  renderer_->abandonGl();
  EXPECT_FALSE(renderer_->hasGl());
  std::string why;
  ASSERT_TRUE(window_->remakeContext(why)) << why;
  ASSERT_TRUE(renderer_->restoreGl());
  const Frame after = draw();
  EXPECT_EQ(renderer_->stats().reusedDraws, 0) << "a copy from the lost context was used";
  EXPECT_EQ(differingPixels(after, before), 0u) << "the frame after a new context differs";
  EXPECT_GT(renderer_->stats().instances, 0);

  renderer_->releaseGl();
  EXPECT_FALSE(renderer_->hasGl());
  ASSERT_TRUE(renderer_->restoreGl());
  EXPECT_EQ(differingPixels(draw(), before), 0u) << "the frame after a release differs";

  draw();
  draw();
  renderer_->dropCaches();  // low on memory
  EXPECT_EQ(differingPixels(draw(), before), 0u) << "the frame after dropping caches differs";
  EXPECT_TRUE(log_.empty()) << log_.front();
}

// What changes after a still frame shows at once, in the world and in the widgets alike: the
// frame is the one a renderer without any copy draws.
TEST_F(RenderedScene, AFrameAfterAStillOneShowsWhatChanged) {
  start("GamePlay", 30);
  ASSERT_TRUE(isMission());
  engine::Scene& scene = *game_->engine().scene();
  std::vector<fps::EnemyAgent*> enemies = scene.findAll<fps::EnemyAgent>();
  ASSERT_FALSE(enemies.empty());
  std::vector<engine::SceneObject*> strokes;
  scene.forEachObject([&](engine::SceneObject& o) {
    if (o.name().rfind("Cross", 0) == 0 && o.activeInHierarchy()) strokes.push_back(&o);
  });
  ASSERT_FALSE(strokes.empty());
  auto fresh = [&] {
    renderer_->releaseGl();  // the copy goes with the rest
    EXPECT_TRUE(renderer_->restoreGl());
    return draw();
  };
  struct Change {
    const char* what;
    std::function<void(bool)> set;
  };
  const Change changes[] = {
      {"an enemy hidden", [&](bool on) { enemies.front()->object().setActive(!on); }},
      {"the crosshair hidden", [&](bool on) {
         for (engine::SceneObject* o : strokes) o->setActive(!on);
       }}};
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.set(true);
    const Frame expected = fresh();
    c.set(false);
    const Frame still = draw();
    draw();
    draw();
    c.set(true);
    const Frame changed = draw();
    EXPECT_GT(differingPixels(still, expected), 0u) << "the change shows nothing";
    EXPECT_EQ(differingPixels(changed, expected), 0u) << "the frame kept what was before";
    c.set(false);
  }
}

// Two equal panels, one near the left edge and one 2048 pixels to its right at the same
// fraction of a pixel: their edges shade alike. At 16-bit precision the right one's position
// has a step of 2 pixels, and its edges come out stair-stepped or shifted.
TEST_F(RenderedScene, PanelEdgesFarRightShadeAsNearTheLeft) {
  const glm::ivec2 px = window_->pixelSize();
  if (px.x < 2340) GTEST_SKIP() << "needs a window 2340 pixels wide, this one is " << px.x;
  start("MainMenu", 2);
  engine::Scene& scene = *game_->engine().scene();
  auto add = [&](const char* name, float x, float y, float w, float h, glm::vec4 colour) {
    addPanel(scene, px, name, {x, y, w, h}, colour);
  };
  add("Backdrop", 0, 0, static_cast<float>(px.x), static_cast<float>(px.y), {0.1f, 0.1f, 0.1f, 1});
  const float x = 60.3f, y = 400.7f, w = 190.f, h = 130.f;
  add("Near", x, y, w, h, {0.9f, 0.9f, 0.9f, 1});
  add("Far", x + 2048.f, y, w, h, {0.9f, 0.9f, 0.9f, 1});
  const Frame f = draw();
  // Every row through the panels, each pixel near their left and right edges.
  int worst = 0;
  size_t compared = 0;
  for (int row = 380; row < 560; ++row)
    for (float edge : {x, x + w})
      for (int dx = -24; dx <= 24; ++dx) {
        const int a = static_cast<int>(edge) + dx, b = a + 2048;
        const size_t at = (static_cast<size_t>(px.y - 1 - row) * static_cast<size_t>(px.x));
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst,
                           std::abs(int(f.rgb[(at + a) * 3 + c]) - int(f.rgb[(at + b) * 3 + c])));
        ++compared;
      }
  EXPECT_GT(compared, 1000u);
  EXPECT_LE(worst, 3) << "the far panel's edges differ from the near one's";
}

// Opaque fills (panels' solid insides) are drawn unblended, the part of a shadow an opaque face
// covers is left out, and a label only where its ink is: every screen with widgets, and panels
// and a wrapped label set at fractions of a pixel, opaque, see-through and overlapping, come out
// pixel for pixel as every draw blended in full.
TEST_F(RenderedScene, OpaqueWidgetsDrawnUnblendedOverLessGiveTheSamePicture) {
  const glm::ivec2 px = window_->pixelSize();
  struct Screen {
    const char* name;
    const char* scene;
    std::vector<std::string> lines;
    bool probes;  // extra panels over it
  };
  const Screen screens[] = {
      {"the main menu, with panels over it", "MainMenu", {}, true},
      {"the armoury", "MainMenu", {"click PlayButton", "seconds 0.6"}, false},
      {"the tutorial", "Tutorial", {}, false},
      {"a mission's HUD", "GamePlay", {}, false},
      {"the failure panel", "GamePlay", {"fps hurt 100000", "seconds 4"}, false},
  };
  int solid = 0;
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.name);
    start(s.scene, 5);
    for (const std::string& line : s.lines) ASSERT_EQ(run(line), "ok") << line;
    if (s.probes) {
      engine::Scene& scene = *game_->engine().scene();
      auto add = [&](float x, float y, float w, float h, glm::vec4 colour) {
        addPanel(scene, px, "Probe panel", {x, y, w, h}, colour);
      };
      add(100.3f, 150.6f, 420.4f, 260.2f, {0.8f, 0.3f, 0.2f, 1});   // opaque, with a shadow
      add(300.7f, 200.2f, 380.f, 300.5f, {0.2f, 0.6f, 0.9f, 1});    // over the first one
      add(560.5f, 120.5f, 300.f, 200.f, {0.9f, 0.9f, 0.2f, 0.8f});  // see-through, shadowed
      add(640.2f, 380.9f, 200.f, 90.3f, {1.5f, 0.2f, 0.2f, 1.2f});  // over-bright, still opaque
      add(900.5f, 420.5f, 30.f, 200.f, {0.3f, 0.9f, 0.3f, 1});      // too narrow to split
      // A short text wrapped wide, over the panels and past them: most of its box is clear.
      engine::SceneObject& o = scene.createObject("Probe label");
      auto& r = o.addComponent<engine::RectTransform>();
      r.x = 150.4f / static_cast<float>(px.x);
      r.y = 180.6f / static_cast<float>(px.y);
      r.width = 900.f / static_cast<float>(px.x);
      r.height = 120.f / static_cast<float>(px.y);
      auto& text = o.addComponent<engine::Label>();
      text.text = "Wrapped wide";
      text.fontSize = 40;
    }
    renderer_->setWidgetsAllBlended(true);
    const Frame blended = draw();
    const platform::Renderer::Stats blendedStats = renderer_->stats();
    renderer_->setWidgetsAllBlended(false);
    const Frame fast = draw();
    const platform::Renderer::Stats fastStats = renderer_->stats();
    EXPECT_GT(blendedStats.widgets, 0);
    EXPECT_EQ(blendedStats.solidDraws, 0);
    EXPECT_EQ(fastStats.reusedDraws, 0) << "the frame came from the copy of the one before";
    EXPECT_LE(fastStats.uiArea, blendedStats.uiArea) << "the fast frame covers more";
    solid += fastStats.solidDraws;
    if (s.probes) {
      EXPECT_GE(fastStats.solidDraws, 3) << "the opaque panels' insides were not drawn apart";
      EXPECT_LT(fastStats.uiArea, blendedStats.uiArea - 100000.0)
          << "the shadows under the opaque panels were drawn in full";
    }
    EXPECT_EQ(differingPixels(fast, blended), 0u);
  }
  EXPECT_GT(solid, 5) << "hardly any screen has an opaque panel drawn apart";
  EXPECT_TRUE(log_.empty()) << log_.front();
}

// The world's fast programs (a box face's sun, sky and pattern plane worked out at its corners,
// the plain layer without its texture read, the fog's offset interpolated) draw the picture of
// the full per-pixel program within a rounding: on every screen that shows the world, and on a
// scene of every pattern on boxes turned every way, spheres and capsules, by day and under lamps,
// no channel of any pixel is more than 2/255 off.
TEST_F(RenderedScene, TheFastWorldProgramsDrawTheFullProgramsPictureWithinARounding) {
  start("MainMenu", 1);
  auto probe = [&](const std::string& name, bool night) {
    std::string objects = R"({"name": "Eye", "position": [0, 2.2, -7], "rotation": [12, 0, 0],
        "components": [{"type": "Camera"})" +
                          std::string(night ? R"(, {"type": "Sky", "daylight": 0})" : "") +
                          "]},"
                          R"({"name": "Floor", "position": [0, -1, 4], "components": [
        {"type": "MeshShape", "size": [30, 1, 30], "pattern": "tiles"}]},
        {"name": "Back wall", "position": [0, 2, 9], "rotation": [0, 8, 0], "components": [
        {"type": "MeshShape", "size": [16, 6, 0.5], "pattern": "wood"}]})";
    const char* patterns[] = {"", "tiles", "concrete", "wood", "metal", "brick"};
    for (int i = 0; i < 6; ++i) {
      const std::string x = std::to_string(-5 + 2 * i), turn = std::to_string(15 + 17 * i);
      const std::string look =
          std::string(R"("color": [0.8, 0.6, 0.4], "pattern": ")") + patterns[i] + '"';
      objects += R"(, {"name": "Box )" + x + R"(", "position": [)" + x +
                 R"(, 0.6, 0], "rotation": [)" + turn + ", " + turn +
                 R"(, 0], "components": [{"type": "MeshShape", "size": [1.3, 1.3, 1.3], )" + look +
                 "}]}";
      objects += R"(, {"name": "Ball )" + x + R"(", "position": [)" + x +
                 R"(, 2.4, 1], "components": [
          {"type": "MeshShape", "shape": 1, "radius": 0.7, )" +
                 look + "}]}";
      objects += R"(, {"name": "Post )" + x + R"(", "position": [)" + x +
                 R"(, 0.5, 3], "rotation": [0, 0, )" + turn +
                 R"(], "components": [{"type": "MeshShape", "shape": 2, "radius": 0.35, )" + look +
                 "}]}";
    }
    if (night)
      for (int i = 0; i < 7; ++i)
        objects +=
            R"(, {"name": "Lamp )" + std::to_string(i) + R"(", "position": [)" +
            std::to_string(-6 + 2 * i) +
            R"(, 1.8, -0.8], "components": [{"type": "PointLight", "intensity": 2, "range": )" +
            std::to_string(2 + i % 3) + "}]}";
    game_->engine().registerScene(name, [name, objects](engine::Scene& s, std::string& why) {
      return engine::buildSceneFromText(
          R"({"scene": ")" + name + R"(", "objects": [)" + objects + "]}", name + ".json", s, why);
    });
  };
  probe("Patterns by day", false);
  probe("Patterns under lamps", true);
  struct Screen {
    const char* name;
    std::vector<std::string> lines;
  };
  const Screen screens[] = {
      {"the armoury", {"load MainMenu", "frames 5", "click PlayButton", "seconds 0.6"}},
      {"level 1", {"set Mode 0", "set Level 1", "load GamePlay", "frames 5"}},
      {"level 20", {"set Mode 0", "set Level 20", "load GamePlay", "frames 5"}},
      {"Night Ops", {"set Level 20", "load GamePlay 1", "frames 5"}},
      {"the tutorial", {"load Tutorial", "frames 5"}},
      {"the vehicle run",
       {"set Vehicle 1", "set Level 1", "load Game Play", "frames 1", "click objectiveokbutton",
        "car drive 1 0", "frames 5"}},
      {"every pattern by day", {"load Patterns by day", "frames 1"}},
      {"every pattern under lamps", {"load Patterns under lamps", "frames 1"}},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.name);
    for (const std::string& line : s.lines) ASSERT_EQ(run(line), "ok") << line;
    const Frame fast = draw();
    const platform::Renderer::Stats fastStats = renderer_->stats();
    renderer_->setReferenceShading(true);
    const Frame full = draw();
    const platform::Renderer::Stats fullStats = renderer_->stats();
    renderer_->setReferenceShading(false);
    EXPECT_GT(fastStats.fastDraws, 0) << "the fast programs drew nothing";
    EXPECT_EQ(fullStats.fastDraws, 0) << "the reference drew by the fast programs";
    EXPECT_GT(fastStats.instances, 5);
    ASSERT_EQ(fast.rgb.size(), full.rgb.size());
    const PictureDifference diff = pictureDifference(fast, full);
    std::printf("%s at %dx%d: %zu pixels differ, by at most %d/255\n", s.name, fast.width,
                fast.height, diff.pixels, diff.worst);
    EXPECT_LE(diff.worst, 2) << diff.pixels << " pixels differ";
  }
  EXPECT_TRUE(log_.empty()) << log_.front();
}

// The armoury is a screen of the menu scene, reached by Play.
TEST_F(RenderedScene, TheArmouryDrawsItsWeaponUnderItsButtons) {
  start("MainMenu");
  ASSERT_EQ(run("click PlayButton"), "ok");
  ASSERT_EQ(run("seconds 0.6"), "ok");
  ASSERT_EQ(run("active WeaponSelection.weaponSelectionPanel"), "true");
  Frame f = draw();
  EXPECT_GT(renderer_->stats().instances, 0) << "no weapon in the showroom";
  EXPECT_GT(renderer_->stats().widgets, 5) << "the armoury's buttons are missing";
  shoot(f, "scene-Armoury");
}

// The vehicle run's ghost is a see-through car: it shows (the frame changes where it stands), but
// far less than the same car drawn solid would.
TEST_F(RenderedScene, TheRunsGhostIsSeeThrough) {
  start("MainMenu", 1);
  // The white hatchback's ghost standing 20 m ahead on course 1 for a second.
  std::string ghost = "ghost 1 1 1000 11";
  for (int i = 0; i <= 10; ++i) ghost += ";0 60 2600 0";
  for (const std::string& line :
       {"sets RunGhost1 " + ghost, std::string("set Vehicle 2"), std::string("load Game Play"),
        std::string("frames 2"), std::string("click objectiveokbutton"), std::string("frames 2")})
    ASSERT_EQ(run(line), "ok") << line;
  engine::SceneObject* car = game_->engine().scene()->find("Ghosts/Car1");
  ASSERT_NE(car, nullptr);
  ASSERT_TRUE(car->activeSelf());
  const Frame seeThrough = draw();
  car->setActive(false);
  const Frame without = draw();
  car->setActive(true);
  std::vector<engine::SceneObject*> parts{car};
  while (!parts.empty()) {
    engine::SceneObject* o = parts.back();
    parts.pop_back();
    if (auto* m = o->getComponent<engine::MeshShape>()) m->opacity = 1.f;
    for (engine::SceneObject* c : o->children()) parts.push_back(c);
  }
  const Frame solid = draw();
  const Difference ghostly = compare(seeThrough, without);
  const Difference full = compare(solid, without);
  EXPECT_GT(ghostly.pixels, 500u) << "the ghost is not drawn";
  EXPECT_GT(full.colour, 0.2f);
  EXPECT_LT(ghostly.colour, full.colour * 0.75f);
  shoot(seeThrough, "scene-RunGhost");
}

TEST_F(RenderedScene, TheStoresNoticeIsDrawnOverEveryScreenUntilCleared) {
  start("MainMenu");
  const std::string text = "Progress will not be saved: the save file cannot be written.";
  renderer_->setNotice(text);
  draw();
  EXPECT_EQ(renderer_->labelDraws(text), 1);
  renderer_->setNotice("");
  draw();
  EXPECT_EQ(renderer_->labelDraws(text), 0);
}

TEST_F(RenderedScene, TheResultsPanelShowsItsTitleOnceAndStarsAsIcons) {
  start("GamePlay");
  if (std::getenv("FPS_SHOTS_DIR")) {
    // A close look for the docs: the first kill walks the player up to an enemy.
    run("fps kill ragdoll");
    run("frames 20");
    shoot(draw(), "close");
  }
  for (int i = 0; i < 40 && run("field EnemySpawnScript.enemyCount") != "0"; ++i)
    if (run("fps kill ragdoll") != "ok") {
      ASSERT_EQ(run("fps kill plain"), "ok");
    }
  ASSERT_EQ(run("field EnemySpawnScript.enemyCount"), "0");
  ASSERT_EQ(run("seconds 2.5"), "ok");
  ASSERT_EQ(run("gets GameOver"), "LevelComplete");
  Frame f = draw();
  shoot(f, "results");
  EXPECT_EQ(renderer_->labelDraws("Level Complete"), 1);
  EXPECT_EQ(renderer_->labelDraws("* * *"), 0) << "stars are icons, not text";
  // The stars are gold: many warm, bright pixels in the panel's upper half.
  size_t gold = 0;
  for (size_t i = 0; i < f.pixels(); ++i) {
    glm::vec3 c = f.at(i);
    if (c.r > 0.8f && c.g > 0.55f && c.b < 0.35f) ++gold;
  }
  EXPECT_GT(gold, 300u);

  start("GamePlay");
  ASSERT_EQ(run("fps hurt 100000"), "ok");
  ASSERT_EQ(run("seconds 4"), "ok");
  ASSERT_EQ(run("gets GameOver"), "LevelFailed");
  draw();
  EXPECT_EQ(renderer_->labelDraws("Level Failed"), 1);
}

// A shape in a named look is drawn as the look's colour and pattern given by hand, whatever its
// own colour says; a bare collider takes the look its name asks for.
TEST_F(RenderedScene, AShapeInANamedLookIsDrawnInThatLookAndABareColliderInItsNamesOne) {
  auto frameOf = [&](const std::string& name, const std::string& crate) {
    game_->engine().registerScene(name, [name, crate](engine::Scene& s, std::string& why) {
      return engine::buildSceneFromText(R"({"scene": ")" + name + R"(", "objects": [
            {"name": "Eye", "position": [0, 1, -4], "components": [{"type": "Camera"}]},
            {"name": "Crate", "position": [0, 1, 0], "components": [)" +
                                            crate + R"(]} ]})",
                                        name + ".json", s, why);
    });
    EXPECT_EQ(run("load " + name), "ok");
    EXPECT_EQ(run("frames 1"), "ok");
    return draw();
  };
  start("GamePlay", 1);
  const std::string box = R"("type": "MeshShape", "size": [2, 2, 2], )";
  Frame wallLook = frameOf("A", "{" + box + R"("look": "wall", "color": [0, 1, 0]})");
  Frame wallByHand = frameOf("B", "{" + box + R"("color": [0.7, 0.66, 0.6], "pattern": "brick"})");
  Frame green = frameOf("C", "{" + box + R"("color": [0, 1, 0]})");
  Frame bareCrate = frameOf("D", R"({"type": "Collider", "size": [2, 2, 2]})");
  Frame woodLook = frameOf("E", "{" + box + R"("look": "wood"})");
  EXPECT_TRUE(wallLook.rgb == wallByHand.rgb) << "the look is its colour and pattern";
  EXPECT_GT(compare(wallLook, green).pixels, wallLook.pixels() / 20) << "the look wins";
  EXPECT_TRUE(bareCrate.rgb == woodLook.rgb) << "a crate's collider is drawn in wood";
  EXPECT_GT(compare(woodLook, wallLook).pixels, woodLook.pixels() / 20);
}

// The widgets drawn once into a picture of their own and laid over the world give the picture of
// drawing every widget straight over it, within a rounding: on every screen of the game, no
// channel of any pixel is more than 2/255 off.
TEST_F(RenderedScene, TheWidgetsKeptPictureDrawsTheDirectPictureWithinARounding) {
  start("MainMenu", 1);
  struct Screen {
    const char* name;
    std::vector<std::string> lines;
  };
  const Screen screens[] = {
      {"the splash", {"load Splash", "frames 2"}},
      {"the main menu", {"load MainMenu", "frames 5"}},
      {"the armoury", {"load MainMenu", "frames 5", "click PlayButton", "seconds 0.6"}},
      {"level 1", {"set Mode 0", "set Level 1", "load GamePlay", "frames 5"}},
      {"level 20", {"set Mode 0", "set Level 20", "load GamePlay", "frames 5"}},
      {"Night Ops", {"set Level 20", "load GamePlay 1", "frames 5"}},
      {"the results",
       {"set Mode 0", "set Level 1", "load GamePlay", "frames 5", "fps kill ragdoll",
        "seconds 2.5"}},
      {"the failure panel",
       {"set Mode 0", "set Level 20", "load GamePlay", "frames 5", "fps hurt 100000", "seconds 4"}},
      {"the tutorial", {"load Tutorial", "frames 5"}},
      {"the vehicle run",
       {"set Vehicle 1", "set Level 1", "load Game Play", "frames 1", "click objectiveokbutton",
        "car drive 1 0", "frames 5"}},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.name);
    for (const std::string& line : s.lines) ASSERT_EQ(run(line), "ok") << line;
    const Frame kept = draw();
    const platform::Renderer::Stats keptStats = renderer_->stats();
    renderer_->setWidgetsDirect(true);
    const Frame direct = draw();
    renderer_->setWidgetsDirect(false);
    EXPECT_GT(keptStats.widgets, 0);
    EXPECT_GT(keptStats.redrawnArea, 0) << "the picture was not drawn for a new set of widgets";
    ASSERT_EQ(kept.rgb.size(), direct.rgb.size());
    const PictureDifference diff = pictureDifference(kept, direct);
    std::printf("%s at %dx%d: %zu pixels differ, by at most %d/255\n", s.name, kept.width,
                kept.height, diff.pixels, diff.worst);
    EXPECT_LE(diff.worst, 2) << diff.pixels << " pixels differ";
  }
  EXPECT_TRUE(log_.empty()) << log_.front();
}

// Whatever about a widget changes shows in the next frame, which is the frame a renderer drawing
// it afresh makes, to the pixel; only the changed widget's part of the kept picture is drawn
// again. Over a moving world and over a still one (the whole frame kept), and at a new size.
TEST_F(RenderedScene, AWidgetThatChangesShowsAtOnceAndOnlyItsPartIsDrawnAgain) {
  start("GamePlay", 30);
  ASSERT_TRUE(isMission());
  engine::Scene& scene = *game_->engine().scene();
  const glm::ivec2 px = window_->pixelSize();
  // Widgets of the HUD that show: a label, an image, a button.
  draw();
  engine::Label* label = nullptr;
  for (engine::Label* l : scene.findAll<engine::Label>())
    if (!label && l->object().activeInHierarchy() && !l->text.empty() &&
        renderer_->labelDraws(l->text) == 1)
      label = l;
  engine::Image* image = nullptr;
  for (engine::Image* i : scene.findAll<engine::Image>())
    if (!image && i->object().activeInHierarchy() && i->enabled &&
        !i->object().getComponent<engine::Button>() && i->color.a > 0.5f)
      image = i;
  engine::Button* button = nullptr;
  for (engine::Button* b : scene.findAll<engine::Button>())
    if (!button && b->object().activeInHierarchy() && b->interactable) button = b;
  ASSERT_TRUE(label && image && button);
  const std::string text = label->text;
  const glm::vec4 colour = image->color, labelColour = label->color;
  engine::RectTransform* rect = image->object().getComponent<engine::RectTransform>();
  ASSERT_NE(rect, nullptr);
  const float x = rect->x;
  auto fresh = [&] {
    renderer_->releaseGl();
    EXPECT_TRUE(renderer_->restoreGl());
    return draw();
  };
  struct Change {
    const char* what;
    std::function<void(bool)> set;
  };
  const Change changes[] = {
      {"a label's text", [&](bool on) { label->text = on ? text + "7" : text; }},
      {"a label's colour",
       [&](bool on) { label->color = on ? glm::vec4(1.f, 0.2f, 0.2f, 1.f) : labelColour; }},
      {"an image's colour",
       [&](bool on) { image->color = on ? glm::vec4(0.1f, 0.9f, 0.3f, colour.a) : colour; }},
      {"an image moved", [&](bool on) { rect->x = on ? x + 0.01f : x; }},
      {"an image hidden", [&](bool on) { image->object().setActive(!on); }},
      {"a button greyed", [&](bool on) { button->interactable = !on; }},
      {"a button held down", [&](bool on) { renderer_->setPressedButton(on ? button : nullptr); }},
  };
  // The enemies walk or stand still: the world moves under the widgets, or is the same.
  std::vector<fps::EnemyAgent*> enemies = scene.findAll<fps::EnemyAgent>();
  ASSERT_FALSE(enemies.empty());
  const glm::vec3 home = enemies.front()->transform().localPosition();
  for (bool still : {false, true}) {
    for (const Change& c : changes) {
      SCOPED_TRACE(std::string(c.what) + (still ? " over a still world" : " over a moving one"));
      c.set(true);
      const Frame expected = fresh();
      c.set(false);
      int step = 0;
      auto frame = [&] {
        if (!still)
          enemies.front()->transform().setLocalPosition(
              home + glm::vec3(0.01f * static_cast<float>(++step), 0.f, 0.f));
        return draw();
      };
      frame();
      frame();
      const Frame before = frame();
      EXPECT_EQ(renderer_->stats().redrawnArea, 0) << "an unchanged picture was drawn again";
      c.set(true);
      if (!still) enemies.front()->transform().setLocalPosition(home);
      const Frame changed = draw();
      const int redrawn = renderer_->stats().redrawnArea;
      EXPECT_GT(differingPixels(before, expected), 0u) << "the change shows nothing";
      EXPECT_EQ(differingPixels(changed, expected), 0u) << "the frame kept what was before";
      EXPECT_GT(redrawn, 0);
      EXPECT_LT(redrawn, px.x * px.y / 4) << "far more than the widget was drawn again";
      c.set(false);
      enemies.front()->transform().setLocalPosition(home);
    }
  }
  // A new size lays every widget out again.
  const glm::ivec2 small{px.x * 3 / 4, px.y * 3 / 4};
  const auto drawAt = [&](glm::ivec2 size) {
    game_->engine().screen() = {size.x, size.y, 1.f};
    renderer_->render(game_->engine(), size);
    Frame f;
    f.width = size.x;
    f.height = size.y;
    f.rgb = renderer_->readPixels(size);
    window_->swap();
    return f;
  };
  renderer_->releaseGl();
  ASSERT_TRUE(renderer_->restoreGl());
  const Frame smallFresh = drawAt(small);
  draw();
  draw();
  EXPECT_EQ(differingPixels(drawAt(small), smallFresh), 0u) << "the bigger size's picture shows";
  EXPECT_TRUE(log_.empty()) << log_.front();
}

// After a warm-up (the label textures, the lists and batches grown to the scene), drawing a frame
// allocates nothing: on the main menu and in a level-20 mission with its HUD, the game running
// between the frames.
TEST_F(RenderedScene, ADrawnFrameAllocatesNothingAfterItsWarmUp) {
  struct Case {
    const char* scene;
    int level;
  };
  for (const Case& c : {Case{"MainMenu", 1}, Case{"GamePlay", 20}}) {
    SCOPED_TRACE(c.scene);
    start("MainMenu", 1);
    ASSERT_EQ(run("set Level " + std::to_string(c.level)), "ok");
    ASSERT_EQ(run(std::string("load ") + c.scene), "ok");
    const glm::ivec2 px = window_->pixelSize();
    game_->engine().screen() = {px.x, px.y, 1.f};
    int64_t allocated = 0;
    for (int frame = 0; frame < 180; ++frame) {
      ASSERT_EQ(run("frames 1"), "ok");
      const int64_t before = test_support::allocationsOnThisThread();
      renderer_->render(game_->engine(), px);
      if (frame >= 60) allocated += test_support::allocationsOnThisThread() - before;
      window_->swap();
    }
    if (c.level == 20) {
      EXPECT_TRUE(isMission());
    }
    EXPECT_GT(renderer_->stats().widgets, 0);
    EXPECT_EQ(allocated, 0) << "allocations in 120 drawn frames";
  }
}

}  // namespace
