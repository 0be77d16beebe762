// The autoplay's road through the menu: a small stand-in menu scene whose buttons are bound to
// the handler names of the real screens (Play, the armoury's arrows, Next and dialogs, the mode
// buttons, LoadLevel), played in process with the game's own mission scenes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>

#include "app/autoplay.h"
#include "app/game.h"
#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene_object.h"
#include "engine/scene_script.h"
#include "missions/mode_loads.h"
#include "shop/weapon_selection.h"
#include "tests/support/run_game.h"

namespace {

using nlohmann::json;

// Each screen does only what the road relies on, at once.
struct RoadMainMenu : engine::SceneScript {
  engine::SceneObject* armoury = nullptr;
  void PlayButton() { armoury->setActive(true); }
};

// The weapon index counts from 0 and lives in a static of shop::WeaponSelection, while the store
// counts from 1, so index 1 is "Weapon2". Next has to be pressed again after a purchase, because
// UnlockYesFun closes its dialog without moving on to the modes.
struct RoadArmoury : engine::SceneScript {
  int32_t price = 0;  // of every locked weapon
  engine::SceneObject* unlockDialog = nullptr;
  engine::SceneObject* cashDialog = nullptr;
  engine::SceneObject* modes = nullptr;
  // Store key of the weapon on show: it reads 1 once the weapon is owned and 0 while it is locked.
  std::string key() const {
    return "Weapon" + std::to_string(shop::WeaponSelection::activeObjectIdx + 1);
  }
  // Gives the first weapon away, so that Next at index 0 finds an owned weapon even in a fresh
  // store.
  void OnEnable() override { engine().store().setInt("Weapon1", 1); }
  // The static index outlives the scene, so a newly loaded menu has to put it back to the first
  // weapon.
  void Start() override { shop::WeaponSelection::activeObjectIdx = 0; }
  void RightFun() { ++shop::WeaponSelection::activeObjectIdx; }
  void LeftFun() { --shop::WeaponSelection::activeObjectIdx; }
  // Three ways out: a locked weapon opens the unlock dialog if the balance reaches the price
  // (equal is enough) and the cash dialog if not, and both keep the armoury open; an owned weapon
  // is stored as the choice and leads on to the modes.
  void NextBtnFun() {
    engine::SaveStore& s = engine().store();
    if (s.getInt(key()) == 0) {
      (s.getInt("TotalEarning") >= price ? unlockDialog : cashDialog)->setActive(true);
      return;
    }
    s.setInt("Weapon", shop::WeaponSelection::activeObjectIdx + 1);
    object().setActive(false);
    modes->setActive(true);
  }
  // Does not check the balance again, since NextBtnFun opens this dialog when the price is
  // reached: 1500 less 1000 leaves 500.
  void UnlockYesFun() {
    engine::SaveStore& s = engine().store();
    s.setInt("TotalEarning", s.getInt("TotalEarning") - price);
    // Must use the index Next was pressed at; the next press then finds the weapon owned and takes
    // the way to the modes.
    s.setInt(key(), 1);
    unlockDialog->setActive(false);
  }
  void CashOKBtnFun() { cashDialog->setActive(false); }
};

struct RoadModes : engine::SceneScript {
  engine::SceneObject* levels = nullptr;
  void choose(int mode) {
    // Stored before the levels are shown, because RoadLevels::OnEnable picks its counter by the
    // mode.
    engine().store().setInt("Mode", mode);
    object().setActive(false);
    levels->setActive(true);
  }
  void Mode1Button() { choose(0); }
  void Mode2Button() { choose(1); }
  void Mode3Button() { choose(2); }
};

struct RoadLevels : engine::SceneScript {
  void OnEnable() override {  // a fresh counter opens level 1
    engine::SaveStore& s = engine().store();
    // Modes count from 0 and their counters from 1: mode 1 reads "UnlockedLevel2", the one
    // playRoad sets to 5, which is therefore left as it is.
    std::string key = "UnlockedLevel" + std::to_string(s.getInt("Mode") + 1);
    if (s.getInt(key) == 0) s.setInt(key, 1);
  }
  // The level comes as text from the button's "arg". std::stoi throws on anything that is not a
  // number, and menuScene passes "1" to "20".
  void LoadLevel(const std::string& level) {
    engine().store().setInt("Level", std::stoi(level));
    engine().loadScene(missions::kMissionScenes[engine().store().getInt("Mode")]);
  }
};

// Both tests come through here in one process, so the flag keeps the types from being added twice.
// The strings have to match those menuScene writes, as the scene finds types, fields and handlers
// by them.
void registerRoadTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::Registry& r = engine::Registry::get();
    r.add<RoadMainMenu>("RoadMainMenu")
        .field("armoury", &RoadMainMenu::armoury)
        .handler("PlayButton", &RoadMainMenu::PlayButton);
    r.add<RoadArmoury>("RoadArmoury")
        .field("price", &RoadArmoury::price)
        .field("unlockDialog", &RoadArmoury::unlockDialog)
        .field("cashDialog", &RoadArmoury::cashDialog)
        .field("modes", &RoadArmoury::modes)
        .handler("RightFun", &RoadArmoury::RightFun)
        .handler("LeftFun", &RoadArmoury::LeftFun)
        .handler("NextBtnFun", &RoadArmoury::NextBtnFun)
        .handler("UnlockYesFun", &RoadArmoury::UnlockYesFun)
        .handler("CashOKBtnFun", &RoadArmoury::CashOKBtnFun);
    r.add<RoadModes>("RoadModes")
        .field("levels", &RoadModes::levels)
        .handler("Mode1Button", &RoadModes::Mode1Button)
        .handler("Mode2Button", &RoadModes::Mode2Button)
        .handler("Mode3Button", &RoadModes::Mode3Button);
    r.add<RoadLevels>("RoadLevels").handler("LoadLevel", &RoadLevels::LoadLevel);
  });
}

// One object with a Button whose click calls `handler` of the component `script` on the object
// `target`.
json button(const std::string& name, const std::string& target, const std::string& script,
            const std::string& handler, const std::string& arg = "") {
  json click = {{"target", target}, {"script", script}, {"handler", handler}};
  // Handlers without a parameter get no "arg" key at all; of the buttons here, those of the levels
  // carry one.
  if (!arg.empty()) click["arg"] = arg;
  return {{"name", name},
          {"components", json::array({{{"type", "Button"}, {"onClick", json::array({click})}}})}};
}

// Main alone starts active; the other screens and both dialogs wait for a handler to switch them
// on. Nested objects are named by path, such as "Armoury/Unlock".
json menuScene(int32_t price) {
  json levels = json::array();
  for (int i = 1; i <= 20; ++i)
    levels.push_back(button("Level" + std::to_string(i), "Levels", "RoadLevels", "LoadLevel",
                            std::to_string(i)));
  json modes = json::array();
  for (int m = 1; m <= 3; ++m) {
    // Serves as both the button's name and its handler: m = 2 gives "Mode2Button", which chooses
    // mode 1.
    std::string handler = "Mode" + std::to_string(m) + "Button";
    modes.push_back(button(handler, "Modes", "RoadModes", handler));
  }
  return {
      {"scene", "MainMenu"},
      {"objects",
       json::array(
           {{{"name", "Main"},
             {"components", json::array({{{"type", "RoadMainMenu"}, {"armoury", "Armoury"}}})},
             {"children", json::array({button("Play", "Main", "RoadMainMenu", "PlayButton")})}},
            {{"name", "Armoury"},
             {"active", false},
             {"components", json::array({{{"type", "RoadArmoury"},
                                          {"price", price},
                                          {"unlockDialog", "Armoury/Unlock"},
                                          {"cashDialog", "Armoury/Cash"},
                                          {"modes", "Modes"}}})},
             {"children",
              json::array(
                  {button("Right", "Armoury", "RoadArmoury", "RightFun"),
                   button("Left", "Armoury", "RoadArmoury", "LeftFun"),
                   button("Next", "Armoury", "RoadArmoury", "NextBtnFun"),
                   {{"name", "Unlock"},
                    {"active", false},
                    {"children",
                     json::array({button("Yes", "Armoury", "RoadArmoury", "UnlockYesFun")})}},
                   {{"name", "Cash"},
                    {"active", false},
                    {"children",
                     json::array({button("OK", "Armoury", "RoadArmoury", "CashOKBtnFun")})}}})}},
            {{"name", "Modes"},
             {"active", false},
             {"components", json::array({{{"type", "RoadModes"}, {"levels", "Levels"}}})},
             {"children", modes}},
            {{"name", "Levels"},
             {"active", false},
             {"components", json::array({{{"type", "RoadLevels"}}})},
             {"children", levels}}})}};
}

struct Road {
  std::string out, err;
  // Stays -1 if the start scene does not load, so the tests' check for 0 fails.
  int code = -1;
  int32_t weapon = 0, balance = 0, owned = 0;
  int32_t shown = 0;  // the armoury's weapon index at the end
};

// Plays `missions` missions from the stand-in menu with the armoury's price `price`, level 5
// of mode 1 open.
Road playRoad(int missions, int32_t price) {
  namespace fs = std::filesystem;
  // Has to come before the menu is loaded, since its scene names these types.
  registerRoadTypes();
  test_support::TempDir dir;
  const fs::path scenes = dir.path() / "scenes";
  fs::copy(FPS_SCENES_DIR, scenes);
  // Replaces the real menu in the copied folder. The temporary stream closes at the end of the
  // statement, so the file is complete before the game opens it.
  std::ofstream(scenes / "main_menu.json") << menuScene(price).dump(1);

  app::GameOptions options;
  options.store = ":memory:";
  options.scenesDir = scenes.string();
  app::Game game(options);
  std::ostringstream out, err;
  Road r;
  EXPECT_TRUE(game.refusedSceneFiles().empty()) << game.refusedSceneFiles().front();
  if (game.loadStartScene("MainMenu", err)) return r;
  // The counter of mode 1, opened up to level 5, so a mission started there shows whether the
  // autoplay picks the highest open level and not the first.
  game.engine().store().setInt("UnlockedLevel2", 5);
  app::AutoplaySettings settings;
  settings.missions = missions;
  r.code = app::runAutoplay(game, settings, out, err);
  r.out = out.str();
  r.err = err.str();
  // The store is in memory and goes with the game, so what the tests need is copied out here.
  engine::SaveStore& store = game.engine().store();
  r.weapon = store.getInt("Weapon");
  r.balance = store.getInt("TotalEarning");
  r.owned = store.getInt("Weapon2");
  // The index is static: leave it as a fresh start has it for the tests after this one.
  r.shown = std::exchange(shop::WeaponSelection::activeObjectIdx, 0);
  return r;
}

TEST(AutoplayMenuRoad, WalksTheMenuBuysTheNextWeaponWhenTheBalanceReachesItAndRotatesModes) {
  // Four missions, because the purchase and the change of mode need a second visit to the menu
  // after the first three.
  Road r = playRoad(4, 1000);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_THAT(r.err, ::testing::Not(::testing::HasSubstr("menu road is not there")));
  // Three missions of mode 0 on the first visit (nothing to buy with 0), then the menu again:
  // 1500 buys weapon 1 for 1000, and mode 1 goes on at its highest open level.
  EXPECT_THAT(r.out, ::testing::HasSubstr("mission 1: mode 0 level 1 completed"));
  // Three missions at 500 each make 1500, and completing level 3 opens level 4.
  EXPECT_THAT(r.out, ::testing::HasSubstr("mission 3: mode 0 level 3 completed, earning 500, "
                                          "balance 1500, unlocked 4"));
  // Stops after the level, as the outcome of this mission does not matter here.
  EXPECT_THAT(r.out, ::testing::HasSubstr("mission 4: mode 1 level 5 "));
  EXPECT_THAT(r.err, ::testing::HasSubstr("bought weapon 1 for 1000"));
  EXPECT_EQ(r.owned, 1);
  // The log counts this weapon as 1, from 0, while the store holds the same one as 2.
  EXPECT_EQ(r.weapon, 2) << "the missions go on with the weapon bought";
  EXPECT_EQ(r.shown, 1);
}

// The same road with a price that 1500 cannot reach: the modes still rotate, but the missions go
// on with the first weapon.
TEST(AutoplayMenuRoad, ABalanceBelowThePriceLeavesWithTheWeaponOwned) {
  Road r = playRoad(4, 100000);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_THAT(r.err, ::testing::Not(::testing::HasSubstr("menu road is not there")));
  EXPECT_THAT(r.err, ::testing::Not(::testing::HasSubstr("bought")));
  EXPECT_THAT(r.out, ::testing::HasSubstr("mission 4: mode 1 level 5 "));
  // "Weapon2" is written by a purchase alone, so without one it reads as 0.
  EXPECT_EQ(r.owned, 0);
  EXPECT_EQ(r.weapon, 1);
}

}  // namespace
