// The engine's work follows what changed: cached world transforms made stale by a change (of the
// object or any parent), colliders re-synced to Bullet when their object or fields changed, the
// frame's scripts kept in a list that follows the tree, colliders kept out of the world on
// purpose, and ray casts meeting each shape where it is.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <mutex>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/physics_internal.h"  // a body's pose, to compare to the bit
#include "engine/reflection.h"
#include "engine/scene.h"
#include "engine/scene_script.h"

namespace {

using engine::Collider;
using engine::Scene;
using engine::SceneObject;

const glm::vec3 kUp(0, 1, 0);

void expectNear(const glm::vec3& a, const glm::vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class Counter : public engine::SceneScript {
 public:
  int updates = 0;
  void Update() override { ++updates; }
};
class Quiet : public engine::SceneScript {};

void registerTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::registerPhysicsTypes();
    engine::Registry::get().add<Counter>("ChangeTrackingCounter");
    engine::Registry::get().add<Quiet>("ChangeTrackingQuiet");
  });
}

class ChangeTracking : public ::testing::Test {
 protected:
  ChangeTracking() {
    registerTypes();
    eng.addSystem(&phys);
  }
  void load(const std::function<void(Scene&)>& build) {
    eng.registerScene("T", [build](Scene& s, std::string&) {
      build(s);
      return true;
    });
    ASSERT_TRUE(eng.loadScene("T"));
  }
  engine::PhysicsWorld& world() { return eng.scene()->extension<engine::PhysicsWorld>(); }
  // What a ray along +Z from (x, y, -20) meets, or "".
  std::string along(float x, float y, float* distance = nullptr) {
    engine::RaycastHit hit;
    if (!world().raycast({x, y, -20}, {0, 0, 1}, 100, hit)) return "";
    if (distance) *distance = hit.distance;
    return hit.object->name();
  }
  engine::Engine eng;
  engine::PhysicsSystem phys{eng};
};

TEST_F(ChangeTracking, WorldTransformFollowsEveryChangeAboveIt) {
  Scene s(eng, "Loose");
  SceneObject& grand = s.createObject("Grand");
  SceneObject& parent = s.createObject("Parent", &grand);
  SceneObject& child = s.createObject("Child", &parent);
  SceneObject& other = s.createObject("Other");
  child.transform.setLocalPosition({1, 0, 0});
  struct Case {
    const char* change;
    std::function<void()> apply;
    glm::vec3 expected;  // the child's world position after it
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, {1, 0, 0}},
      {"own position",
       [&] {
         child.transform.setLocalPosition({2, 0, 0});
       },
       {2, 0, 0}},
      {"parent position",
       [&] {
         parent.transform.setLocalPosition({0, 1, 0});
       },
       {2, 1, 0}},
      {"grandparent rotation",
       [&] { grand.transform.setLocalRotation(glm::angleAxis(glm::radians(90.f), kUp)); },
       {0, 1, -2}},
      {"parent scale", [&] { parent.transform.setLocalScale(glm::vec3(2.f)); }, {0, 1, -4}},
      {"reparented", [&] { s.reparent(child, &other); }, {2, 0, 0}},
      {"new parent moved",
       [&] {
         other.transform.setLocalPosition({0, 0, 5});
       },
       {2, 0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    uint64_t before = child.transform.poseVersion();
    glm::vec3 was = child.transform.position();
    c.apply();
    expectNear(child.transform.position(), c.expected);
    // The version moves exactly when the pose does.
    EXPECT_EQ(child.transform.poseVersion() != before, c.expected != was);
    EXPECT_EQ(child.transform.poseVersion(), child.transform.poseVersion());
  }
  // The scale has its own version: a move leaves it, a parent's scale changes it.
  uint64_t scale = child.transform.scaleVersion();
  other.transform.setLocalPosition({0, 0, 6});
  EXPECT_EQ(child.transform.scaleVersion(), scale);
  other.transform.setLocalScale(glm::vec3(3.f));
  EXPECT_NE(child.transform.scaleVersion(), scale);
}

// A write marks the written transform and its subtree stale, and a walk stops at a transform
// already stale; reads clean a chain from the top. Whatever order writes and reads at different
// depths come in, each world pose must be the product of the local ones above it.
TEST_F(ChangeTracking, WorldPoseIsItsChainsProductAfterAnyOrderOfWritesAndReads) {
  Scene s(eng, "Loose");
  SceneObject& a = s.createObject("A");
  SceneObject& b = s.createObject("B", &a);
  SceneObject& c = s.createObject("C", &b);
  SceneObject& d = s.createObject("D", &c);
  SceneObject& aside = s.createObject("Aside");
  aside.transform.setLocalPosition({0, 0, 9});
  SceneObject* chain[] = {&a, &b, &c, &d};
  auto expected = [](const SceneObject& o) {
    glm::mat4 m(1.f);
    for (const SceneObject* p = &o; p; p = p->parent()) {
      const engine::Transform& t = p->transform;
      m = glm::translate(glm::mat4(1.f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
          glm::scale(glm::mat4(1.f), t.localScale()) * m;
    }
    return glm::vec3(m[3]);
  };
  auto move = [&](int level, float x) {
    return [&, level, x] { chain[level]->transform.setLocalPosition({x, 1, 0}); };
  };
  auto turn = [&](int level) {
    return [&, level] {
      chain[level]->transform.setLocalRotation(glm::angleAxis(glm::radians(30.f), kUp) *
                                               chain[level]->transform.localRotation());
    };
  };
  struct Step {
    const char* what;
    std::function<void()> apply;
    int read;  // the level whose world position is checked after it (the others are not read)
  };
  const std::vector<Step> steps = {
      {"first read of the deepest", [] {}, 3},
      {"top moved, deepest read", move(0, 1), 3},
      {"middle moved, then top, middle read",
       [&] {
         move(2, 2)();
         move(0, 3)();
       },
       2},
      {"deepest, whose parent was read but not it", [] {}, 3},
      {"top turned, then deepest moved",
       [&] {
         turn(0)();
         move(3, 4)();
       },
       1},
      {"deepest after its parent read", [] {}, 3},
      {"same value written again", move(3, 4), 3},
      {"second level scaled, top read", [&] { b.transform.setLocalScale(glm::vec3(2.f)); }, 0},
      {"deepest after that", [] {}, 3},
      {"third level moved to the aside object", [&] { s.reparent(c, &aside); }, 3},
      {"the aside object turned",
       [&] {
         turn(0)();
         aside.transform.setLocalRotation(glm::angleAxis(glm::radians(90.f), kUp));
       },
       3},
      {"back under the second level, which then moved",
       [&] {
         s.reparent(c, &b);
         move(1, 5)();
       },
       3},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.apply();
    expectNear(chain[st.read]->transform.position(), expected(*chain[st.read]));
  }
  for (SceneObject* o : chain) expectNear(o->transform.position(), expected(*o));
}

// A move alone rebuilds only the offset of a cached pose; what it keeps must be, to the bit, what
// a transform built from nothing with the same values holds (replays depend on it).
TEST_F(ChangeTracking, AWorldPoseAfterMovesIsBitForBitAFreshOnes) {
  Scene s(eng, "Loose");
  SceneObject& parent = s.createObject("Parent");
  SceneObject& held = s.createObject("Held", &parent);
  SceneObject& walker = s.createObject("Walker");
  parent.transform.setLocalPosition({0.3f, -1.7f, 2.9f});
  parent.transform.setLocalRotation(glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3))));
  parent.transform.setLocalScale({1.3f, 0.7f, 2.1f});
  auto moveBoth = [&](glm::vec3 p) {
    return [&, p] {
      held.transform.setLocalPosition(p);
      walker.transform.setLocalPosition(p);
    };
  };
  auto turnBoth = [&](glm::quat q) {
    return [&, q] {
      held.transform.setLocalRotation(q);
      walker.transform.setLocalRotation(q);
    };
  };
  struct Step {
    const char* what;
    std::function<void()> apply;
  };
  const std::vector<Step> steps = {
      {"first build", [] {}},
      {"moved", moveBoth({1.1f, 0.2f, -3.3f})},
      {"moved again", moveBoth({1.2f, 0.2f, -3.1f})},
      {"turned", turnBoth(glm::angleAxis(0.4f, kUp))},
      {"moved after the turn", moveBoth({1.3f, 0.25f, -2.9f})},
      // Equal as floats, not as bits: the rotation must be rebuilt.
      {"rotation's zero made negative", turnBoth(glm::quat(1.f, -0.f, 0.f, 0.f))},
      {"moved", moveBoth({-4.f, 0.f, 7.f})},
      {"parent moved",
       [&] {
         parent.transform.setLocalPosition({5.f, 0.5f, -2.f});
       }},
      {"moved after the parent", moveBoth({-4.5f, 0.1f, 7.5f})},
      {"parent scaled",
       [&] {
         parent.transform.setLocalScale({0.9f, 1.9f, 1.1f});
       }},
      {"scaled",
       [&] {
         held.transform.setLocalScale({1.5f, 1.f, 1.f});
       }},
      {"moved after the scale", moveBoth({-4.6f, 0.1f, 7.7f})},
  };
  auto sameBits = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.apply();
    SceneObject& twinParent = s.createObject("TwinParent");
    SceneObject& twinHeld = s.createObject("TwinHeld", &twinParent);
    SceneObject& twinWalker = s.createObject("TwinWalker");
    for (auto [from, to] : {std::pair{&parent, &twinParent}, std::pair{&held, &twinHeld},
                            std::pair{&walker, &twinWalker}}) {
      to->transform.setLocalPosition(from->transform.localPosition());
      to->transform.setLocalRotation(from->transform.localRotation());
      to->transform.setLocalScale(from->transform.localScale());
    }
    for (auto [a, b] : {std::pair{&held, &twinHeld}, std::pair{&walker, &twinWalker}}) {
      SCOPED_TRACE(a->name());
      EXPECT_TRUE(sameBits(a->transform.localToWorld(), b->transform.localToWorld()));
      EXPECT_TRUE(sameBits(a->transform.rotation(), b->transform.rotation()));
    }
  }
}

// A moved body keeps the basis made from its last rotation while the rotation stays the same;
// whatever the moves and turns, its pose is to the bit the one made afresh from its object.
TEST_F(ChangeTracking, AMovedBodysPoseIsBitForBitTheOneMadeFromItsObject) {
  SceneObject* mover = nullptr;
  load([&](Scene& s) {
    mover = &s.createObject("Mover");
    mover->addComponent<engine::RigidBody>().setKinematic(true);
    mover->addComponent<Collider>().setCenter({0.f, 0.9f, 0.2f});
  });
  eng.runFrames(1);
  Collider& c = *mover->getComponent<Collider>();
  const glm::quat turned = glm::angleAxis(1.1f, kUp);
  struct Step {
    const char* what;
    glm::vec3 position;
    glm::quat rotation;
  };
  const std::vector<Step> steps = {
      {"moved", {1.f, 0.f, 0.f}, glm::quat(1.f, 0.f, 0.f, 0.f)},
      {"turned", {1.f, 0.f, 0.f}, turned},
      {"moved after the turn", {2.f, 0.f, 1.f}, turned},
      {"turned back", {2.f, 0.f, 1.f}, glm::quat(1.f, 0.f, 0.f, 0.f)},
      {"a rotation equal as floats, not as bits", {3.f, 0.f, 1.f}, glm::quat(1.f, 0.f, -0.f, 0.f)},
      {"turned the first way again", {3.f, 1.f, 1.f}, turned},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    mover->transform.setLocalPosition(st.position);
    mover->transform.setLocalRotation(st.rotation);
    eng.runFrames(1);
    btTransform want =
        engine::physics_detail::colliderPose(c, engine::physics_detail::BodyKind::Kinematic);
    const btTransform& got = c.runtime->body->getWorldTransform();
    // Bullet's vectors carry a fourth lane that is not part of the pose.
    auto same = [](const btVector3& a, const btVector3& b) {
      return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
    };
    for (int row = 0; row < 3; ++row) {
      EXPECT_TRUE(same(got.getBasis()[row], want.getBasis()[row])) << "basis row " << row;
    }
    EXPECT_TRUE(same(got.getOrigin(), want.getOrigin()));
  }
}

TEST_F(ChangeTracking, ColliderIsResyncedWhenItsObjectOrItsFieldsChange) {
  SceneObject* post = nullptr;
  SceneObject* holder = nullptr;
  load([&](Scene& s) {
    holder = &s.createObject("Holder");
    post = &s.createObject("Post", holder);
    post->addComponent<Collider>().setSize({1, 4, 1});
  });
  eng.runFrames(1);
  float d = 0;
  ASSERT_EQ(along(0, 1, &d), "Post");
  EXPECT_NEAR(d, 19.5f, 1e-3f);
  struct Case {
    const char* change;
    std::function<void()> apply;
    float x;         // where a ray now meets it
    float distance;  // and how far
  };
  Collider& c = *post->getComponent<Collider>();
  const std::vector<Case> cases = {
      {"parent moved",
       [&] {
         holder->transform.setLocalPosition({3, 0, 0});
       },
       3, 19.5f},
      {"size changed",
       [&] {
         c.setSize({1, 4, 3});
       },
       3, 18.5f},
      {"centre changed",
       [&] {
         c.setCenter({0, 0, 1});
       },
       3, 19.5f},
      {"parent scaled", [&] { holder->transform.setLocalScale(glm::vec3(2.f)); }, 3, 19.f},
      {"made a sphere",
       [&] {
         c.setShape(static_cast<int32_t>(engine::ShapeKind::Sphere));
         c.setRadius(1.f);  // 2 m scaled: met 1 m off its centre at 2 - sqrt(3)
       },
       3, 20.f + 2.f - 1.7320508f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.change);
    k.apply();
    eng.runFrames(1);
    ASSERT_EQ(along(k.x, 1, &d), "Post");
    EXPECT_NEAR(d, k.distance, 1e-3f);
  }
}

// The frame's sync visits only the colliders something changed: a write that bypassed the marks
// (a field set through the registry, a move of an ancestor after the pose was read, a copy)
// would leave Bullet's body where and as it was.
TEST_F(ChangeTracking, EveryWayAColliderChangesReachesBulletAtTheNextFrame) {
  SceneObject *grand = nullptr, *holder = nullptr, *post = nullptr, *shelf = nullptr;
  load([&](Scene& s) {
    grand = &s.createObject("Grand");
    holder = &s.createObject("Holder", grand);
    post = &s.createObject("Post", holder);
    post->addComponent<Collider>().setSize({1, 4, 1});
    shelf = &s.createObject("Shelf");
    shelf->transform.setLocalPosition({10, 0, 0});
  });
  eng.runFrames(1);
  ASSERT_EQ(along(0, 1), "Post");
  Collider& c = *post->getComponent<Collider>();
  const engine::ClassInfo& info = *engine::Registry::get().find("Collider");
  auto set = [&](const char* field, auto value) {
    info.field(field)->write(static_cast<void*>(static_cast<engine::Component*>(&c)),
                             [&](void* v) { *static_cast<decltype(value)*>(v) = value; });
  };
  struct Case {
    const char* change;
    std::function<void()> apply;
    glm::vec2 ray;    // x and y of the ray along +Z
    const char* hit;  // what it meets ("" for nothing)
    float distance;
  };
  // Each case starts where the one before left the post.
  const std::vector<Case> cases = {
      {"grandparent moved",
       [&] {
         grand->transform.setLocalPosition({2, 0, 0});
       },
       {2, 1},
       "Post",
       19.5f},
      {"grandparent moved after the post's pose was read",
       [&] {
         (void)post->transform.position();
         grand->transform.setLocalPosition({4, 0, 0});
       },
       {4, 1},
       "Post",
       19.5f},
      {"parent written twice, the pose read between",
       [&] {
         holder->transform.setLocalPosition({1, 0, 0});
         (void)post->transform.position();
         holder->transform.setLocalPosition({2, 0, 0});
       },
       {6, 1},
       "Post",
       19.5f},
      {"size through the registry",
       [&] { set("size", glm::vec3(1, 4, 3)); },
       {6, 1},
       "Post",
       18.5f},
      {"centre through the registry",
       [&] { set("center", glm::vec3(0, 0, 1)); },
       {6, 1},
       "Post",
       19.5f},
      {"re-parented", [&] { eng.scene()->reparent(*post, shelf); }, {10, 1}, "Post", 19.5f},
      {"switched off", [&] { post->setActive(false); }, {10, 1}, "", 0.f},
      {"moved while off, switched on",
       [&] {
         shelf->transform.setLocalPosition({12, 0, 0});
         post->setActive(true);
       },
       {12, 1},
       "Post",
       19.5f},
      {"made a sphere through the registry",
       [&] { set("shape", int32_t{1}); },
       {12, 0},
       "Post",
       20.5f},
      {"radius through the registry", [&] { set("radius", 1.5f); }, {12, 0}, "Post", 19.5f},
      {"made a trigger through the registry", [&] { set("isTrigger", true); }, {12, 0}, "", 0.f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.change);
    k.apply();
    eng.runFrames(1);
    float d = 0;
    ASSERT_EQ(along(k.ray.x, k.ray.y, &d), k.hit);
    if (*k.hit) EXPECT_NEAR(d, k.distance, 1e-3f);
  }
}

// A body's fields are read by its collider's sync too, and a copy's collider is its own.
TEST_F(ChangeTracking, ABodysFieldsAndACopysColliderReachBulletAtTheNextFrame) {
  SceneObject *crate = nullptr, *block = nullptr;
  load([&](Scene& s) {
    crate = &s.createObject("Crate");
    crate->transform.setLocalPosition({30, 5, 0});
    crate->addComponent<Collider>();
    crate->addComponent<engine::RigidBody>().setKinematic(true);
    block = &s.createObject("Block");
    block->transform.setLocalPosition({-10, 0, 0});
    block->addComponent<Collider>().setSize({1, 4, 3});
  });
  eng.runFrames(10);
  EXPECT_FLOAT_EQ(crate->transform.position().y, 5.f) << "kinematic: it hangs where it is";
  auto& body = *crate->getComponent<engine::RigidBody>();
  engine::Registry::get()
      .find("RigidBody")
      ->field("isKinematic")
      ->write(static_cast<void*>(static_cast<engine::Component*>(&body)),
              [](void* v) { *static_cast<bool*>(v) = false; });
  eng.runFrames(10);
  EXPECT_LT(crate->transform.position().y, 4.9f) << "a dynamic body now: it falls";

  SceneObject& copy = eng.scene()->instantiate(*block, {-20, 0, 0}, glm::quat(1, 0, 0, 0));
  eng.runFrames(1);
  float d = 0;
  ASSERT_EQ(along(-20, 1, &d), copy.name());
  EXPECT_NEAR(d, 18.5f, 1e-3f) << "the copy has the original's size";
  copy.getComponent<Collider>()->setSize({1, 4, 1});
  eng.runFrames(1);
  ASSERT_EQ(along(-20, 1, &d), copy.name());
  EXPECT_NEAR(d, 19.5f, 1e-3f);
  ASSERT_EQ(along(-10, 1, &d), "Block");
  EXPECT_NEAR(d, 18.5f, 1e-3f) << "the original keeps its own";
}

TEST_F(ChangeTracking, ColliderThatIsNotSimulatedKeepsItsShapeOutOfTheWorld) {
  SceneObject* a = nullptr;
  SceneObject* b = nullptr;
  load([&](Scene& s) {
    a = &s.createObject("A");
    a->addComponent<Collider>();
    a->addComponent<engine::RigidBody>().setKinematic(true);
    b = &s.createObject("B");
    b->transform.setLocalPosition({0, -1, 0});
    b->addComponent<Collider>();
    b->addComponent<engine::RigidBody>().setKinematic(true);
    engine::Registry::get().find("Joint");
    auto& j = static_cast<engine::Joint&>(
        b->addComponent(engine::Registry::get().find("Joint")->create()));
    j.connectedBody = a;
  });
  Collider& ca = *a->getComponent<Collider>();
  ca.setSimulated(false);
  eng.runFrames(2);
  EXPECT_FALSE(ca.inWorld());
  EXPECT_FALSE(ca.simulated());
  EXPECT_EQ(along(0, 0), "");
  for (const std::string& line : eng.log().lines())
    EXPECT_EQ(line.find("Joint"), std::string::npos) << "the joint waits quietly: " << line;
  // Back in: hit again, and the joint is built (a dynamic B now hangs from kinematic A).
  ca.setSimulated(true);
  b->getComponent<engine::RigidBody>()->setKinematic(false);
  EXPECT_TRUE(ca.inWorld());
  EXPECT_EQ(along(0, 0), "A");
  eng.runFrames(60);
  EXPECT_GT(b->transform.position().y, -2.f) << "held by the joint, not fallen away";
}

TEST_F(ChangeTracking, RaysMeetEachShapeWhereItIs) {
  struct Case {
    const char* name;
    engine::ShapeKind shape;
    glm::quat rotation;
    float x, y;      // the ray's offset
    float distance;  // -1: a miss
  };
  const glm::quat none(1, 0, 0, 0);
  const glm::quat turned = glm::angleAxis(glm::radians(45.f), kUp);
  const glm::quat lying = glm::angleAxis(glm::radians(90.f), glm::vec3(0, 0, 1));
  const Case cases[] = {
      {"box", engine::ShapeKind::Box, none, 0.4f, 0, 19.5f},
      {"box edge missed", engine::ShapeKind::Box, none, 0.6f, 0, -1},
      {"turned box", engine::ShapeKind::Box, turned, 0, 0, 20.f - 0.7071f},
      {"sphere", engine::ShapeKind::Sphere, none, 0, 0, 19.5f},
      {"sphere off centre", engine::ShapeKind::Sphere, none, 0.3f, 0, 20.f - 0.4f},
      {"sphere missed", engine::ShapeKind::Sphere, none, 0.3f, 0.45f, -1},
      {"capsule side", engine::ShapeKind::Capsule, none, 0, 0.8f, 19.5f},
      {"capsule cap", engine::ShapeKind::Capsule, none, 0, 1.2f, 20.f - 0.45826f},
      {"capsule above", engine::ShapeKind::Capsule, none, 0, 1.6f, -1},
      {"lying capsule", engine::ShapeKind::Capsule, lying, 0.8f, 0, 19.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load([&](Scene& s) {
      SceneObject& o = s.createObject("Shape");
      o.transform.setLocalRotation(c.rotation);
      Collider& col = o.addComponent<Collider>();
      col.setShape(static_cast<int32_t>(c.shape));
      col.setRadius(0.5f);
      col.setHeight(3.f);
    });
    float d = 0;
    std::string met = along(c.x, c.y, &d);
    if (c.distance < 0) {
      EXPECT_EQ(met, "");
      continue;
    }
    ASSERT_EQ(met, "Shape");
    EXPECT_NEAR(d, c.distance, 2e-3f);
  }
  // A ray that starts inside a shape does not meet it.
  engine::RaycastHit hit;
  EXPECT_FALSE(world().raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
}

TEST_F(ChangeTracking, FrameScriptsFollowTheTreeAndSkipClassesWithoutUpdate) {
  SceneObject* late = nullptr;
  Counter* first = nullptr;
  load([&](Scene& s) {
    first = &s.createObject("First").addComponent<Counter>();
    s.createObject("Silent").addComponent<Quiet>();
  });
  eng.runFrames(2);
  EXPECT_EQ(first->updates, 2);
  EXPECT_EQ(eng.scene()->updateScripts().size(), 1u) << "a class without Update is not listed";
  // Added while running: in the list from the frame after its start.
  late = &eng.scene()->createObject("Late");
  Counter& added = late->addComponent<Counter>();
  eng.runFrames(3);
  EXPECT_EQ(added.updates, 3);
  // Switched off: kept in the list but not run; back on, it runs again.
  late->setActive(false);
  eng.runFrames(2);
  EXPECT_EQ(added.updates, 3);
  late->setActive(true);
  eng.runFrames(1);
  EXPECT_EQ(added.updates, 4);
  EXPECT_EQ(first->updates, 8);
}

}  // namespace
