// The physics world is locked while it steps: stepping it again from inside its own step (from a
// trigger hook, say) is a fault of the caller's. A debug build stops there; a release build skips
// the inner step, keeps running and says why once. Bodies may still come and go from the hooks.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>

#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/reflection.h"
#include "engine/scene.h"
#include "engine/scene_script.h"

namespace {

using engine::Collider;
using engine::Scene;
using engine::SceneObject;

class EnterHook : public engine::SceneScript {
 public:
  std::function<void(Collider&)> onEnter;
  int entered = 0;
  void OnTriggerEnter(Collider& other) override {
    ++entered;
    if (onEnter) onEnter(other);
  }
};

class PhysicsLock : public ::testing::Test {
 protected:
  PhysicsLock() {
    static std::once_flag once;
    std::call_once(once, [] {
      engine::registerPhysicsTypes();
      engine::Registry::get().add<EnterHook>("PhysicsLockTestEnterHook");
    });
    eng.addSystem(&phys);
    eng.registerScene("T", [this](Scene& s, std::string&) {
      // A crate falling into a trigger volume below it.
      SceneObject& volume = s.createObject("Volume");
      volume.transform.setLocalPosition({0, 0, 0});
      volume.addComponent<Collider>().setTrigger(true);
      hook = &volume.addComponent<EnterHook>();
      SceneObject& crate = s.createObject("Crate");
      crate.transform.setLocalPosition({0, 3, 0});
      crate.addComponent<Collider>().setSize(glm::vec3(0.5f));
      crate.addComponent<engine::RigidBody>();
      return true;
    });
  }
  engine::PhysicsWorld& world() { return eng.scene()->extension<engine::PhysicsWorld>(); }
  int logged(const std::string& part) {
    int n = 0;
    for (const std::string& l : eng.log().lines())
      if (l.find(part) != std::string::npos) ++n;
    return n;
  }
  // Falls until the crate has entered the volume (or a few seconds have gone).
  void fallIn() {
    for (int i = 0; i < 240 && hook->entered == 0; ++i) eng.runFrames(1);
  }

  engine::Engine eng;
  engine::PhysicsSystem phys{eng};
  EnterHook* hook = nullptr;
};

TEST_F(PhysicsLock, StepFromInsideItsOwnStepIsAFault) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(eng.loadScene("T"));
  hook->onEnter = [this](Collider&) { world().step(1.0 / 60.0); };
  // Debug builds stop in the hook; release builds carry on without the inner step.
  EXPECT_DEBUG_DEATH(fallIn(), "used from inside its own step");
#ifdef NDEBUG
  EXPECT_EQ(hook->entered, 1);
  EXPECT_EQ(logged("step asked for while the world steps"), 1);
  // Told once, however often it happens; the world keeps stepping.
  glm::vec3 before = eng.scene()->find("Crate")->transform.position();
  eng.runFrames(10);
  EXPECT_NE(eng.scene()->find("Crate")->transform.position(), before);
  EXPECT_EQ(logged("step asked for while the world steps"), 1);
#endif
}

TEST_F(PhysicsLock, HooksMayStillAddAndRemoveBodies) {
  ASSERT_TRUE(eng.loadScene("T"));
  hook->onEnter = [this](Collider& other) {
    other.object().setActive(false);  // the crate leaves the world
    SceneObject& spawned = eng.scene()->createObject("Spawned");
    spawned.transform.setLocalPosition({5, 5, 5});
    spawned.addComponent<Collider>();  // a new body joins it
  };
  fallIn();
  ASSERT_EQ(hook->entered, 1);
  eng.runFrames(2);
  EXPECT_EQ(logged("while the world steps"), 0);
  EXPECT_FALSE(eng.scene()->find("Crate")->getComponent<Collider>()->inWorld());
  EXPECT_TRUE(eng.scene()->find("Spawned")->getComponent<Collider>()->inWorld());
}

}  // namespace
