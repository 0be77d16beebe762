// The enemy counter: the Enemy scripts it gathers at its start and the label it keeps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/game_registry.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "missions/enemy.h"
#include "missions/enemy_spawn_script.h"

namespace missions_test {
namespace {

using engine::SceneObject;

class EnemyCounter : public ::testing::Test {
 protected:
  engine::Engine eng;
  missions::EnemySpawnScript* counter = nullptr;
  engine::Label* label = nullptr;
  missions::Enemy* standing = nullptr;
  missions::Enemy* nested = nullptr;

  // Two active Enemy markers (one deep in a hierarchy), one on an inactive object, one in a
  // template, and a boss marker alone.
  void load(bool withLabel = true) {
    app::registerGameTypes();
    eng.registerScene("C", [this, withLabel](engine::Scene& s, std::string&) {
      counter = &s.createObject("Counter").addComponent<missions::EnemySpawnScript>();
      if (withLabel) {
        label = &s.createObject("Label").addComponent<engine::Label>();
        counter->enemyCountText = label;
      }
      standing = &s.createObject("Standing").addComponent<missions::Enemy>();
      SceneObject& group = s.createObject("Group");
      nested =
          &s.createObject("Inner", &s.createObject("Mid", &group)).addComponent<missions::Enemy>();
      SceneObject& off = s.createObject("Off");
      off.addComponent<missions::Enemy>();
      off.setActive(false);
      s.createTemplate("Template").addComponent<missions::Enemy>();
      s.createObject("Boss").addComponent<missions::BossEnemy>();
      return true;
    });
    ASSERT_TRUE(eng.loadScene("C"));
  }
};

TEST_F(EnemyCounter, GathersTheActiveEnemiesOnceAtItsStart) {
  load();
  EXPECT_THAT(counter->enemies, ::testing::ElementsAre(standing, nested));
  // An enemy switched on later is not gathered again.
  eng.runHooks([&] { eng.scene()->find("Off")->setActive(true); });
  eng.runFrames(1);
  EXPECT_EQ(counter->enemies.size(), 2u);
}

TEST_F(EnemyCounter, TheLabelShowsTheCountEveryFrame) {
  load();
  for (int32_t n : {3, 0, -2, std::numeric_limits<int32_t>::min()}) {
    counter->enemyCount = n;
    eng.runFrames(1);
    EXPECT_EQ(label->text, "Enemies Left: " + std::to_string(n));
  }
}

TEST_F(EnemyCounter, WithoutALabelTheCountIsOnlyKept) {
  load(false);
  eng.runFrames(3);
  std::vector<std::string> log = eng.log().take();
  EXPECT_THAT(log, ::testing::ElementsAre(::testing::HasSubstr("has no enemyCountText")));
}

}  // namespace
}  // namespace missions_test
