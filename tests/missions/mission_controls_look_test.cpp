// What the mission scenes show of their own controls: the heal button with its icon, caption and
// count, the hand that points at it on level 1, and a pause panel with a title and icons over a
// dimmed game, in each of the three modes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/driver.h"
#include "app/game.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "fps/player_controller.h"
#include "fps/weapon.h"
#include "fps/weapon_set.h"
#include "tests/support/driven_game.h"

namespace {

class MissionControls : public ::testing::TestWithParam<const char*>,
                        protected test_support::DrivenGame {
 protected:
  engine::SceneObject& at(const std::string& path) {
    engine::SceneObject* o = game.engine().scene()->find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
  std::string sprite(const std::string& path) {
    auto* image = at(path).getComponent<engine::Image>();
    return image && image->sprite ? image->sprite->name : "none";
  }
  std::string text(const std::string& path) {
    auto* label = at(path).getComponent<engine::Label>();
    return label ? label->text : "none";
  }
};

TEST_P(MissionControls, TheHealButtonShowsItsIconCaptionAndCountAndTheHandPointsAtIt) {
  ok("set Level 1");
  ok(std::string("load ") + GetParam());
  ok("frames 2");
  const std::string heal = "Canvas/PlayerButtons/HealButton";
  EXPECT_EQ(sprite(heal), "icon.heal");
  EXPECT_EQ(text(heal + "/Caption"), "HEAL");
  EXPECT_EQ(text(heal + "/HealChanceText"), run("field LevelManagerScript.healChances"));
  ok("fps hurt 30");
  ok("frames 1");
  EXPECT_EQ(run("active LevelManagerScript.handpointer"), "true");
  EXPECT_EQ(sprite("Canvas/HandPointer"), "icon.hand");
  // The hand sits right above the button, pointing down at it.
  const engine::Screen& s = game.engine().screen();
  glm::vec2 screen(s.width, s.height);
  glm::vec4 b = at(heal).getComponent<engine::RectTransform>()->pixelRect(screen);
  glm::vec4 h = at("Canvas/HandPointer").getComponent<engine::RectTransform>()->pixelRect(screen);
  EXPECT_GE(h.y, b.y + b.w - 1.f);
  EXPECT_LT(h.y, b.y + b.w + 0.05f * screen.y);
  EXPECT_GT(h.x + h.z, b.x);
  EXPECT_LT(h.x, b.x + b.z);
}

TEST_P(MissionControls, ThePausePanelHasATitleAndIconsOverADimmedGame) {
  ok("set Level 1");  // a heal left: the heal button is pressable until the panel covers it
  ok(std::string("load ") + GetParam());
  ok("frames 2");
  ok("click PauseButton");
  ok("frames 1");
  EXPECT_EQ(text("Canvas/PausePanel/Title"), "Paused");
  EXPECT_EQ(sprite("Canvas/PausePanel/Resume"), "icon.resume");
  EXPECT_EQ(sprite("Canvas/PausePanel/Restart"), "icon.restart");
  EXPECT_EQ(sprite("Canvas/PausePanel/Menu"), "icon.home");
  // Nothing of the game below takes a press while it is up: the heal button is covered.
  EXPECT_THAT(run("click HealPlayer"), ::testing::HasSubstr("is covered by Canvas/PausePanel"));
}

INSTANTIATE_TEST_SUITE_P(Modes, MissionControls,
                         ::testing::Values("GamePlay", "GamePlay 1", "GamePlay 2"),
                         [](const auto& info) {
                           std::string n = info.param;
                           return n == "GamePlay" ? std::string("Mode0")
                                                  : "Mode" + n.substr(n.size() - 1);
                         });

}  // namespace

namespace {

// The wide view of the finish shows the fight without the gun in the middle of the screen.
class WideViewFinish : public MissionControls {};

TEST_P(WideViewFinish, HidesTheWeaponInView) {
  ok("set Level 1");
  ok("set Tutorial 1");
  ok(std::string("load ") + GetParam());
  ok("frames 2");
  fps::WeaponSet* set = fps::PlayerController::instance->weaponSet();
  ASSERT_NE(set, nullptr);
  auto viewModel = [&] { return set->held()->object().findChild("ViewModel"); };
  ASSERT_NE(viewModel(), nullptr);
  EXPECT_TRUE(viewModel()->activeInHierarchy());
  for (int i = 0; i < 50 && run("fps kill ragdoll") == "ok";) ++i;
  ok("frames 1");
  EXPECT_EQ(run("field Camera.fieldOfView").substr(0, 2), "90");
  EXPECT_FALSE(viewModel()->activeInHierarchy());
}

INSTANTIATE_TEST_SUITE_P(Scenes, WideViewFinish, ::testing::Values("GamePlay", "Tutorial"));

}  // namespace
