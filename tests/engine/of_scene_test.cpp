// The lookup of a script's static registration, and the engine the scripts run in.
#include "engine/of_scene.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/scene_script.h"

namespace {

using engine::Engine;
using engine::Scene;

// Registers itself in a static pointer on Awake, which is what the lookups under test start from.
// The destructor clears the pointer only if it still names this object, so an older instance freed
// after a newer one's Awake does not wipe the newer registration.
struct Registered : engine::SceneScript {
  static Registered* instance;
  ~Registered() override {
    if (instance == this) instance = nullptr;
  }
  void Awake() override { instance = this; }
};
Registered* Registered::instance = nullptr;

TEST(OfScene, FindsTheRegistrationOnlyInItsOwnSceneAndWhileItsObjectLives) {
  Engine eng;
  eng.registerScene("A", [](Scene& s, std::string&) {
    s.createObject("Holder").addComponent<Registered>();
    return true;
  });
  eng.registerScene("B", [](Scene&, std::string&) { return true; });
  EXPECT_EQ(engine::ofRunningScene<Registered>(), nullptr);  // no scene yet
  ASSERT_TRUE(eng.loadScene("A"));
  Scene& a = *eng.scene();
  Registered* r = Registered::instance;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(engine::ofScene<Registered>(a), r);
  EXPECT_EQ(engine::ofRunningScene<Registered>(), r);
  // The cast selects the overload taking a pointer, which accepts a null scene.
  EXPECT_EQ(engine::ofScene<Registered>(static_cast<const Scene*>(nullptr)), nullptr);

  // Destroyed but not yet freed: the pointer is still there, the lookup no longer gives it.
  a.destroy(r->object());
  ASSERT_EQ(Registered::instance, r);
  EXPECT_EQ(engine::ofScene<Registered>(a), nullptr);
  EXPECT_EQ(engine::ofRunningScene<Registered>(), nullptr);

  // Loading the same scene again builds a new holder, whose Awake registers afresh.
  ASSERT_TRUE(eng.loadScene("A"));
  Registered* again = Registered::instance;
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(engine::ofScene<Registered>(*eng.scene()), again);
  ASSERT_TRUE(eng.loadScene("B"));
  EXPECT_EQ(engine::ofScene<Registered>(*eng.scene()), nullptr);
  EXPECT_EQ(engine::ofRunningScene<Registered>(), nullptr);
}

TEST(OfScene, ARegistrationFromAnotherEnginesSceneIsNotTheRunningOnes) {
  Engine first;
  first.registerScene("A", [](Scene& s, std::string&) {
    s.createObject("Holder").addComponent<Registered>();
    return true;
  });
  ASSERT_TRUE(first.loadScene("A"));
  // Constructing it makes it the current engine, so it must come after first has loaded.
  // ofRunningScene then finds no scene, while ofScene, given first's scene explicitly, still gives
  // the live registration.
  Engine second;  // the one scripts run in now, without a scene
  EXPECT_EQ(engine::ofRunningScene<Registered>(), nullptr);
  EXPECT_EQ(engine::ofScene<Registered>(*first.scene()), Registered::instance);
}

TEST(EngineCurrent, IsTheLastEngineMadeAndStopsLoudlyWithoutOne) {
  // Holds only while no other Engine is alive in the process, so tests must not leave one behind.
  EXPECT_EQ(Engine::currentOrNull(), nullptr);
  // The death check runs its statement in a child process, so this test carries on afterwards.
  EXPECT_DEATH(Engine::current(), "no engine is running");
  {
    Engine outer;
    {
      Engine inner;
      EXPECT_EQ(&Engine::current(), &inner);
    }
    // Destroying the inner engine hands the role back to the one made before it.
    EXPECT_EQ(&Engine::current(), &outer);
  }
  EXPECT_EQ(Engine::currentOrNull(), nullptr);
}

}  // namespace
