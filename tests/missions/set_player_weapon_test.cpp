// The weapon setting: the armoury's weapon of this run, when it is the saved "Weapon", is marked
// owned before the player's weapon set chooses what the player holds.
#include "missions/set_player_weapon.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/game.h"
#include "tests/fps/fps_world.h"

namespace missions_test {
namespace {

using engine::SceneObject;
using ::testing::HasSubstr;

constexpr int32_t kNoEntry = -1;

// A player whose weapon set holds a fallback at position 0 and the armoury's six weapons at 1 to
// 6; only armoury weapon 0 is owned in the scene. SetPlayerWeapon sits on the camera, the weapons'
// holder.
class WeaponSetting : public fps_test::FpsWorld {
 protected:
  std::vector<fps::Weapon*> armoury;
  missions::SetPlayerWeapon* setting = nullptr;
  SceneObject* holder = nullptr;

  void loadWith(int32_t savedWeapon, int32_t activeIdx,
                const std::function<void(std::vector<SceneObject*>&)>& tweak = {}) {
    eng.store().setInt("Weapon", savedWeapon);
    shop::WeaponSelection::activeObjectIdx = activeIdx;
    load([this, tweak](engine::Scene& s) {
      addGround(s);
      addPlayer(s);
      holder = gun->object().parent();
      armoury = {gun};
      for (int i = 1; i < 6; ++i) {
        SceneObject& w = s.createObject("Armoury" + std::to_string(i), holder);
        armoury.push_back(&w.addComponent<fps::Weapon>());
      }
      fps::Weapon* fallback = weaponSet->weapons[0];
      weaponSet->weapons = {fallback};
      std::vector<SceneObject*> entries;
      for (fps::Weapon* w : armoury) {
        weaponSet->weapons.push_back(w);
        entries.push_back(&w->object());
      }
      if (tweak) tweak(entries);
      setting = &holder->addComponent<missions::SetPlayerWeapon>();
      setting->weapons = entries;
    });
  }

  std::vector<bool> owned() const {
    std::vector<bool> out;
    for (fps::Weapon* w : armoury) out.push_back(w->owned);
    return out;
  }
  // The weapon set gives every weapon at its start, which hides what the setting marked; so the
  // flags are cleared and the setting runs again at a fresh activation of its object.
  std::vector<bool> markedAtActivation() {
    for (fps::Weapon* w : armoury) w->owned = false;
    eng.runHooks([&] {
      holder->setActive(false);
      holder->setActive(true);
    });
    return owned();
  }
  static std::vector<bool> ownedOnly(int32_t entry) {
    std::vector<bool> out(6, false);
    if (entry >= 0) out[static_cast<size_t>(entry)] = true;
    return out;
  }
};

TEST_F(WeaponSetting, MarksTheArmourysWeaponWhenItIsTheSavedOne) {
  struct Case {
    int32_t weapon, activeIdx;
    int32_t marked;  // entry marked owned, or kNoEntry
    int32_t held;    // weapon-order position the player starts on
  };
  const Case cases[] = {
      {3, 2, 2, 3},         // left the armoury with Next on index 2
      {6, 5, 5, 6},         // the last weapon
      {1, 0, 0, 1},         // the first, already owned
      {4, 0, kNoEntry, 1},  // a saved weapon from an earlier run: nothing to mark
      {0, 0, kNoEntry, 1},  // a fresh store
      {2, 3, kNoEntry, 4},  // index 3 shown but index 1 saved: the set gave position 4 anyway
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("Weapon " + std::to_string(c.weapon) + ", index " + std::to_string(c.activeIdx));
    loadWith(c.weapon, c.activeIdx);
    EXPECT_EQ(weaponSet->heldPosition(), c.held);
    EXPECT_EQ(owned(), std::vector<bool>(6, true)) << "the set gives every weapon";
    EXPECT_EQ(markedAtActivation(), ownedOnly(c.marked));
    EXPECT_THAT(eng.log().take(), ::testing::IsEmpty());
  }
}

TEST_F(WeaponSetting, RunsAgainEachTimeItsObjectIsSwitchedOn) {
  loadWith(0, 0);
  ASSERT_EQ(markedAtActivation(), ownedOnly(kNoEntry));
  eng.store().setInt("Weapon", 5);
  shop::WeaponSelection::activeObjectIdx = 4;
  EXPECT_EQ(markedAtActivation(), ownedOnly(4));
}

TEST_F(WeaponSetting, AnEntryThatIsNotThereIsLoggedAndNothingIsMarked) {
  struct Case {
    const char* name;
    int32_t weapon, activeIdx;
    std::function<void(std::vector<SceneObject*>&)> tweak;
    const char* logged;
  };
  const Case cases[] = {
      {"a short list", 6, 5, [](std::vector<SceneObject*>& e) { e.resize(3); },
       "no entry 5 in its 3 weapons"},
      {"an empty list", 1, 0, [](std::vector<SceneObject*>& e) { e.clear(); },
       "no entry 0 in its 0 weapons"},
      {"a negative index", 0, -1, {}, "no entry -1 in its 6 weapons"},
      {"an entry of none", 3, 2, [](std::vector<SceneObject*>& e) { e[2] = nullptr; },
       "entry 2 carries no Weapon"},
      {"an entry without a weapon", 3, 2,
       [](std::vector<SceneObject*>& e) { e[2] = e[2]->parent(); }, "entry 2 carries no Weapon"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loadWith(c.weapon, c.activeIdx, c.tweak);
    std::vector<std::string> log = eng.log().take();
    // Once at the activation and once at the start.
    EXPECT_THAT(log, ::testing::Contains(HasSubstr(c.logged)).Times(2));
    EXPECT_EQ(markedAtActivation(), ownedOnly(kNoEntry));
    eng.log().take();
  }
}

TEST_F(WeaponSetting, TheLargestIndexIsComparedWithoutOverflow) {
  loadWith(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(markedAtActivation(), ownedOnly(kNoEntry));
  for (const std::string& line : eng.log().take())
    EXPECT_THAT(line, ::testing::Not(HasSubstr("SetPlayerWeapon")));
}

// Over the real mission scene: the weapon chosen in the armoury is the one the player holds.
TEST(WeaponSettingInTheArena, ThePlayerStartsOnTheArmourysChoice) {
  test_support::FreshScriptStatics fresh;
  struct Case {
    int32_t weapon, activeIdx;
    const char* held;
  };
  for (const Case c : {Case{3, 2, "3"}, Case{4, 0, "1"}, Case{6, 5, "6"}}) {
    SCOPED_TRACE("Weapon " + std::to_string(c.weapon));
    app::GameOptions options;
    options.store = ":memory:";
    app::Game game(options);
    app::Driver driver(game.engine());
    shop::WeaponSelection::activeObjectIdx = c.activeIdx;
    ASSERT_EQ(driver.execute("set Weapon " + std::to_string(c.weapon)), "ok");
    ASSERT_EQ(driver.execute("set Level 2"), "ok");
    ASSERT_EQ(driver.execute("load GamePlay"), "ok");
    EXPECT_EQ(driver.execute("fps weapon"), c.held);
    EXPECT_EQ(driver.execute("field SetPlayerWeapon.weapons"), "6");
    EXPECT_EQ(driver.execute("log"), "none");
  }
}

}  // namespace
}  // namespace missions_test
