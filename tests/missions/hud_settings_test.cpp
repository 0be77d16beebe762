// The player's settings on the real mission's HUD: control size and opacity, the left-handed
// mirror, a dragged layout at every screen size, and reduce motion, each at once.
#include <gtest/gtest.h>

#include <string>

#include "app/driver.h"
#include "app/game.h"
#include "engine/engine.h"
#include "engine/save_store.h"
#include "engine/ui.h"
#include "fps/player_controller.h"
#include "fps/weapon.h"
#include "fps/weapon_set.h"
#include "missions/enemy_spawn_script.h"
#include "missions/level_manager_script.h"
#include "missions/mission_hud.h"

namespace {

// Settings go in as driver commands and show after the next frame, so tests measure, set, run a
// frame and measure again. The driver works on the game's engine, so game must stay declared
// before driver: members are built in that order and destroyed in reverse.
class HudSettings : public ::testing::Test {
 protected:
  static app::GameOptions options() {
    app::GameOptions o;
    o.store = ":memory:";
    return o;
  }
  void SetUp() override {
    ASSERT_EQ(run("set Level 2"), "ok");
    ASSERT_EQ(run("load GamePlay"), "ok");
    ASSERT_EQ(run("frames 2"), "ok");
    hud = e().scene()->findAll<missions::MissionHud>().at(0);
    player = fps::PlayerController::instance;
  }
  engine::Engine& e() { return game.engine(); }
  // A line that the driver gives no answer to comes back as "(nothing)", so ok() fails on it with
  // a readable value.
  std::string run(const std::string& line) { return driver.execute(line).value_or("(nothing)"); }
  void ok(const std::string& line) { ASSERT_EQ(run(line), "ok") << line; }
  glm::vec2 screen() { return {e().screen().width, e().screen().height}; }
  // The rectangle is x, y, width, height in pixels, which is why centre() adds half of z and w.
  glm::vec4 pixels(engine::SceneObject* o) {
    return o->getComponent<engine::RectTransform>()->pixelRect(screen());
  }
  glm::vec4 pixels(const std::string& widget) { return pixels(hud->widget(widget)); }
  glm::vec2 centre(const std::string& widget) {
    glm::vec4 r = pixels(widget);
    return {r.x + r.z / 2, r.y + r.w / 2};
  }

  app::Game game{options()};
  app::Driver driver{game.engine()};
  missions::MissionHud* hud = nullptr;
  fps::PlayerController* player = nullptr;
};

TEST_F(HudSettings, SizeAndOpacityScaleTheThumbControlsAtOnce) {
  glm::vec4 fire = pixels("Fire");
  float alpha = hud->widget("Fire")->getComponent<engine::Image>()->color.a;
  ok("set ControlSize 150");
  ok("set ControlOpacity 50");
  ok("frames 1");
  glm::vec4 big = pixels("Fire");
  EXPECT_NEAR(big.z, fire.z * 1.5f, 0.5f);
  // Growing from a corner would move the centre: a button 100 wide at x 200 has to become 150 wide
  // at x 175 to stay centred on 250.
  EXPECT_NEAR(big.x + big.z / 2, fire.x + fire.z / 2, 0.5f) << "grown about its centre";
  EXPECT_NEAR(hud->widget("Fire")->getComponent<engine::Image>()->color.a, alpha * 0.5f, 1e-4f);
  EXPECT_NEAR(e().input().touchControl("fire")->rect.z, big.z, 0.5f) << "touches follow it";
  // The stick reaches as far as it is drawn.
  ok("touch down 1 0.2 0.6");
  // The normal radius is 0.11 of the 720 pixel height, 79.2, and size 150 makes it 118.8. It is
  // read after a touch has landed in the stick's area.
  EXPECT_NEAR(e().input().stick.radius, 0.11f * 720 * 1.5f, 0.5f);
}

TEST_F(HudSettings, LeftHandedMirrorsTheWholeHudAndTheThumbAreas) {
  ok("set LeftHanded 1");
  ok("frames 1");
  const float half = screen().x / 2;
  EXPECT_LT(centre("Fire").x, half);
  EXPECT_GT(centre("HealthBack").x, half);
  EXPECT_LT(centre("AmmoText").x, half);
  auto* lm = missions::LevelManagerScript::instance;
  ASSERT_NE(lm, nullptr);
  glm::vec4 pause = pixels(lm->pauseBtn);
  EXPECT_GT(pause.x, half) << "the scene's pause button goes with the HUD";
  EXPECT_LT(pixels("HealthBack").x + pixels("HealthBack").z, pause.x) << "beside it, not under";
  auto* spawn = missions::EnemySpawnScript::instance;
  ASSERT_TRUE(spawn && spawn->enemyCountText);
  EXPECT_LT(pixels(&spawn->enemyCountText->object()).x, half) << "nor under the enemies left";
  // The thumbs swap too: the right half walks, the left half looks.
  ok("touch down 1 0.8 0.6");
  // Touch heights are fractions that grow downward, so going from 0.6 to 0.4 pushes the stick up
  // and gives a positive move.y.
  ok("touch move 1 0.8 0.4");
  ok("frames 1");
  EXPECT_GT(e().input().move.y, 0.5f);
  ok("touch up 1 0.8 0.4");
  // And back, at once.
  ok("set LeftHanded 0");
  ok("frames 1");
  EXPECT_GT(centre("Fire").x, half);
  EXPECT_LT(pixels(lm->pauseBtn).x, half);
}

TEST_F(HudSettings, ADraggedLayoutHoldsAtEveryScreenSizeAndInTheMirror) {
  e().store().setString("TouchLayout", "fire 0.3 0.5;jump 0.6 0.2");
  for (glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(2340, 1080), glm::ivec2(1024, 768)}) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    e().screen() = {size.x, size.y};
    ok("frames 1");
    // Positions are fractions of a frame at most 16:9 wide, set against the right edge of the
    // screen. At 2340x1080 the frame is 1920 wide and starts at 420, so "fire 0.3" lands at 420 +
    // 576 = 996. At 1024x768 the frame is the full width and starts at 0.
    float frameW = std::min<float>(size.x, size.y * 16.f / 9.f), frameX = size.x - frameW;
    EXPECT_NEAR(centre("Fire").x, frameX + 0.3f * frameW, 1.f);
    EXPECT_NEAR(centre("Fire").y, 0.5f * size.y, 1.f);
    EXPECT_NEAR(centre("Jump").x, frameX + 0.6f * frameW, 1.f);
    EXPECT_NEAR(centre("FireText").x, centre("Fire").x, 1.f) << "the caption goes with it";
  }
  ok("set LeftHanded 1");
  ok("frames 1");
  // The screen is still 1024x768 from the last pass. The mirror turns 0.3 into 0.7, so Fire is
  // expected at 716.8.
  float frameW = std::min<float>(1024, 768 * 16.f / 9.f);
  EXPECT_NEAR(centre("Fire").x, 0.7f * frameW, 1.f);
}

TEST_F(HudSettings, ABadLayoutEntryIsSkippedAndTheRestHolds) {
  glm::vec2 reload = centre("Reload");
  // The entries cover words for numbers, an empty entry, a name without a position, a good entry
  // with a trailing space, and a position out of range. The last is limited to 1 and 0, not
  // dropped, so the centre of "Use" sits on the frame's corner.
  e().store().setString("TouchLayout", "fire x y;;reload;jump 0.6 0.2 ;use 9 -4");
  ok("frames 1");
  EXPECT_NEAR(centre("Reload").x, reload.x, 0.5f);
  const float frameW = 1280;
  EXPECT_NEAR(centre("Jump").x, 0.6f * frameW, 1.f);
  EXPECT_NEAR(centre("Use").x, frameW, 1.f) << "kept inside the frame";
  EXPECT_NEAR(centre("Use").y, 0.f, 1.f);
}

TEST_F(HudSettings, ReduceMotionKeepsTheWeaponInViewStillWhenItFires) {
  engine::SceneObject* view = player->weaponSet()->held()->object().findChild("ViewModel");
  ASSERT_NE(view, nullptr);
  // The pass with the setting off is the control: it proves that firing does move the view model,
  // without which the still pass would mean nothing.
  for (int reduce : {1, 0}) {
    SCOPED_TRACE(reduce);
    ok("set ReduceMotion " + std::to_string(reduce));
    // A second without firing lets the weapon settle, so the rest position is taken afresh for
    // each pass and holds no movement left from the shot before.
    ok("seconds 1");
    glm::vec3 rest = view->transform.localPosition;
    ok("key fire down");
    ok("frames 2");
    // Released before measuring, so the next pass begins with a new press.
    ok("key fire up");
    float moved = glm::length(view->transform.localPosition - rest);
    if (reduce)
      EXPECT_LT(moved, 1e-5f);
    else
      EXPECT_GT(moved, 1e-3f);
  }
}

}  // namespace
