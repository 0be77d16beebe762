// Copies made by Scene::instantiate (the mission's enemies come from templates) and the static
// `instance` registrations, which must never outlive their scene.
#include <gtest/gtest.h>

#include "tests/fps/fps_world.h"

namespace fps_test {
namespace {

// Checks that objects made by Scene::instantiate own their parts and state, and that the static
// instance pointers are null once their scene is replaced. The fixture loads a mission of five
// enemies with a template and a living original that share one route. copyOf makes a copy inside a
// dispatch and collects its agent, body and head, which the tests then damage while watching the
// counter and the flags. The last test uses a bare engine with two scenes of its own.
class Copies : public FpsWorld {
 protected:
  EnemyParts original;
  SceneObject* enemyTemplate = nullptr;
  fps::PatrolRoute* route = nullptr;

  void SetUp() override {
    FpsWorld::SetUp();
    load([this](engine::Scene& s) {
      addGround(s);
      addPlayer(s);
      addMission(s, 5);
      route = &addRoute(s, {{0, 0, 8}, {2, 0, 8}});
      EnemyParts t = addEnemy(s, {0, 0, 0}, true, route, "EnemyTemplate", true);
      enemyTemplate = &t.agent->object();
      original = addEnemy(s, {-4, 0, 8}, true, route, "Original");
    });
    eng.runFrames(1);
  }
  EnemyParts copyOf(const SceneObject& source, glm::vec3 at) {
    SceneObject* made = nullptr;
    // The handler has run by the time dispatch returns, so made is set before it is used below.
    // The quaternion takes w first, which makes this the identity rotation.
    eng.dispatch([&] { made = &eng.scene()->instantiate(source, at, glm::quat(1, 0, 0, 0)); });
    EnemyParts e;
    e.agent = made->getComponent<fps::EnemyAgent>();
    // Found by name under the copy itself, so a test never gets hold of the source's parts by
    // mistake.
    e.body = made->findChild("Body")->getComponent<fps::BodyPart>();
    e.head = made->findChild("Head")->getComponent<fps::BodyPart>();
    return e;
  }
};

TEST_F(Copies, EnemyCopiesAreWholeAndIndependent) {
  EnemyParts one = copyOf(*enemyTemplate, {0, 0, 8});
  EnemyParts two = copyOf(*enemyTemplate, {3, 0, 8});
  eng.runFrames(1);
  for (const EnemyParts* e : {&one, &two}) {
    EXPECT_EQ(e->agent->patrolRoute, route);  // outside the template: kept
    EXPECT_EQ(e->head->agent(), e->agent);
    auto* joint = e->head->object().getComponent<engine::Joint>();
    EXPECT_EQ(joint->connectedBody, &e->body->object());  // inside: the copy's own
    EXPECT_EQ(e->agent->ragdollBodies().size(), 2u);
  }
  one.agent->applyDamage(500, playerHitFrom(*one.head, 5), one.head);
  EXPECT_TRUE(one.agent->ragdollActive());
  // The second copy must not notice the first one's death; a part or flag shared between them
  // would show up here.
  EXPECT_FALSE(two.agent->isDead());
  EXPECT_FALSE(two.head->headShotCounted());
  // The mission starts at 5 and one death makes 4; making copies does not change the count.
  EXPECT_EQ(counter->enemyCount, 4);
}

TEST_F(Copies, CopyOfAKilledEnemyStartsAfresh) {
  original.agent->applyDamage(500, playerHitFrom(*original.head, 5), original.head);
  ASSERT_TRUE(original.head->headShotCounted());
  // Hit points are an ordinary field and are copied as they stand, so without this the copy would
  // begin with the killed enemy's value.
  original.agent->hitPoints = 100;  // the copy gets the fields, not the death
  EnemyParts copy = copyOf(original.agent->object(), {0, 0, 8});
  EXPECT_FALSE(copy.agent->isDead());
  EXPECT_FALSE(copy.agent->ragdollActive());
  EXPECT_FALSE(copy.head->headShotCounted());
  copy.agent->applyDamage(500, playerHitFrom(*copy.head, 5), copy.head);
  EXPECT_TRUE(copy.head->headShotCounted());
  EXPECT_EQ(counter->enemyCount, 3);  // both deaths counted once each
}

TEST_F(Copies, PlayerCopyAimsAndShootsWithItsOwnParts) {
  SceneObject* made = nullptr;
  eng.dispatch([&] {
    made = &eng.scene()->instantiate(player->object(), {0, 0.9f, 4}, {1, 0, 0, 0});
  });
  eng.runFrames(1);
  auto* copy = made->getComponent<fps::PlayerController>();
  EXPECT_EQ(fps::PlayerController::instance, copy);  // the last one created
  // The camera must hang under the copy, and the weapon under that camera; a pointer still aimed
  // at the first player's tree fails one of these.
  EXPECT_EQ(copy->cameraObject()->parent(), made);
  ASSERT_NE(copy->weaponSet(), nullptr);
  EXPECT_EQ(copy->weaponSet()->weapons[1]->object().parent(), copy->cameraObject());
  EXPECT_EQ(copy->weaponSet()->heldPosition(), 1);
}

TEST(GameInstances, RegistrationsEndWithTheirScene) {
  // This test does not use the FpsWorld fixture, so it registers the types itself before a scene
  // adds them.
  app::registerGameTypes();
  engine::Engine eng;
  eng.registerScene("Full", [](engine::Scene& s, std::string&) {
    s.createObject("P").addComponent<fps::PlayerController>();
    s.createObject("M").addComponent<missions::LevelManagerScript>();
    s.createObject("C").addComponent<missions::EnemySpawnScript>();
    s.createObject("A").addComponent<foundation::AudioScript>();
    return true;
  });
  eng.registerScene("Empty", [](engine::Scene&, std::string&) { return true; });
  struct Registered {
    const char* name;
    // A function rather than a stored pointer, because instance has to be read afresh after each
    // of the two loads. The lambdas name the base class as their return type so that four
    // unrelated pointer types fit one table.
    std::function<const engine::Component*()> instance;
  };
  const Registered all[] = {
      {"PlayerController",
       []() -> const engine::Component* { return fps::PlayerController::instance; }},
      {"LevelManagerScript",
       []() -> const engine::Component* { return missions::LevelManagerScript::instance; }},
      {"EnemySpawnScript",
       []() -> const engine::Component* { return missions::EnemySpawnScript::instance; }},
      {"AudioScript",
       []() -> const engine::Component* { return foundation::AudioScript::instance; }},
  };
  ASSERT_TRUE(eng.loadScene("Full"));
  for (const Registered& r : all) {
    SCOPED_TRACE(r.name);
    // Stops here on null, since the next line calls through the pointer.
    ASSERT_NE(r.instance(), nullptr);
    EXPECT_EQ(r.instance()->className(), r.name);
  }
  ASSERT_TRUE(eng.loadScene("Empty"));
  // The objects of the first scene are gone by now, so a pointer that was not cleared would
  // dangle.
  for (const Registered& r : all) EXPECT_EQ(r.instance(), nullptr) << r.name;
}

}  // namespace
}  // namespace fps_test
