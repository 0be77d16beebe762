// Physics on Bullet, through the components and the engine's frame loop: bodies, flags, ray
// casts, trigger entries, joining and leaving the world, the character controller and ragdolls.
#include "engine/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/physics_internal.h"  // Bullet's own ray test, to compare ties with
#include "engine/ray_shapes.h"
#include "engine/reflection.h"
#include "engine/scene.h"
#include "engine/scene_script.h"

namespace {

using engine::Collider;
using engine::RigidBody;
using engine::Scene;
using engine::SceneObject;

// glm::quat takes w first, so this is the unit quaternion: no turn. moveTo and instantiate get it
// where only the place matters.
const glm::quat kIdentity(1.f, 0.f, 0.f, 0.f);
// Stands for broken content or a broken calculation. It compares unequal to everything, itself
// included, so checks on results that might hold it use isfinite.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Writes "Self<Other" into a journal the test owns (a scene switch ends the probe itself).
class TriggerProbe : public engine::SceneScript {
 public:
  // Null until PhysicsTest::probe sets it, and OnTriggerEnter then writes nothing. The probe does
  // not own the vector, which must outlive the frames that can raise entries.
  std::vector<std::string>* journal = nullptr;
  // Colliders in the order they entered, kept for comparing addresses. They are not owned, and one
  // may be gone once its object is destroyed or the scene changes.
  std::vector<Collider*> entered;
  std::function<void(Collider&)> onEnter;
  // The entry is noted before onEnter runs. A hook that throws, destroys its own object or loads
  // another scene has therefore already left its line in the journal, which TriggerHookTest relies
  // on when it expects "Zone<A" in all its cases.
  void OnTriggerEnter(Collider& other) override {
    entered.push_back(&other);
    if (journal) journal->push_back(object().name() + "<" + other.object().name());
    if (onEnter) onEnter(other);
  }
};

// Runs from the constructor of each fixture, while the registry is shared by the whole process, so
// call_once keeps the probe type from being added again for the next test.
void registerProbe() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::registerPhysicsTypes();
    engine::Registry::get().add<TriggerProbe>("PhysicsTestTriggerProbe");
  });
}

// The position is local: under a parent at z = 10, {0, 0, 0} puts the box at z = 10 in the world.
// Size is the full edge length, so a unit box at z = 5 is entered at 4.5. Without a RigidBody the
// collider stays static; callers add one, or make it a trigger, through the returned reference.
SceneObject& box(Scene& s, const std::string& name, glm::vec3 pos, glm::vec3 size = glm::vec3(1.f),
                 SceneObject* parent = nullptr) {
  SceneObject& o = s.createObject(name, parent);
  o.transform.setLocalPosition(pos);
  o.addComponent<Collider>().setSize(size);
  return o;
}

// Covers -20 to 20 in x and z. With its top at 0.5, a unit crate rests with its centre at y = 1
// and a player with its feet at 0.5, the numbers many checks below use.
SceneObject& floorBox(Scene& s) {
  return box(s, "Floor", {0, 0, 0}, {40, 1, 40});
}  // top: 0.5

// The object's origin is at the feet: a capsule 2 high, centred 1 above the origin, covers y from
// feet to feet + 2. Standing on floorBox gives position y = 0.5, so tests that begin at 0.51 start
// with a gap of 1 cm rather than inside the floor.
SceneObject& player(Scene& s, glm::vec3 feet) {
  SceneObject& o = s.createObject("Player");
  o.transform.setLocalPosition(feet);
  auto& c = o.addComponent<Collider>();
  // setShape takes the kind as a plain integer, hence the cast. Other tests pass 0, 1 and 2
  // directly, and one passes a number that is no shape.
  c.setShape(static_cast<int32_t>(engine::ShapeKind::Capsule));
  c.setRadius(0.5f);
  c.setHeight(2.f);
  c.setCenter({0, 1, 0});
  o.addComponent<engine::CharacterController>();
  return o;
}

// Every test gets its own engine with physics as the system added to it. A test describes its
// scene in load, moves time on with eng.runFrames (60 frames to the second) and then asks the
// objects, the world or the log what happened.
class PhysicsTest : public ::testing::Test {
 protected:
  // The component types are registered before any scene is built, since the builders add them. The
  // body runs after the members are initialised, so phys is already constructed when its address
  // is handed to the engine.
  PhysicsTest() {
    registerProbe();
    eng.addSystem(&phys);
  }

  // The builder runs inside loadScene, so objects it stores through captured pointers are ready
  // when load returns. It may be called again in one test: "T" is then registered with the new
  // builder and loaded afresh, and pointers into the earlier scene must not be used any more.
  void load(const std::function<void(Scene&)>& build) {
    eng.registerScene("T", [build](Scene& s, std::string&) {
      build(s);
      return true;
    });
    // A failed ASSERT leaves only this function, not the test that called it; the failure is still
    // recorded.
    ASSERT_TRUE(eng.loadScene("T"));
  }
  // Looked up from the current scene on each call, because the physics world belongs to the scene.
  // A reference kept across a scene load would belong to the old one.
  engine::PhysicsWorld& world() { return eng.scene()->extension<engine::PhysicsWorld>(); }
  SceneObject* find(const std::string& path) { return eng.scene()->find(path); }

  // What a ray straight down at (x, z) hits first, or "" for nothing.
  std::string downAt(float x, float z, float* topY = nullptr) {
    // The ray runs from y = 50 to y = -50. Triggers are passed over: in LeaveWorldTest the crate
    // inside the zone is reported, though the zone's top is higher. On a miss topY keeps the value
    // the caller gave it.
    engine::RaycastHit hit;
    if (!world().raycast({x, 50, z}, {0, -1, 0}, 100, hit)) return "";
    if (topY) *topY = hit.point.y;
    return hit.object->name();
  }

  // Looks for part of a line in everything the engine has logged so far, not just since the last
  // call.
  bool logged(const std::string& part) {
    for (const std::string& l : eng.log().lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  // The journal is shared by the probes of a test, so its order is the order of the hooks across
  // objects, not just within one.
  TriggerProbe& probe(SceneObject& o, std::vector<std::string>& journal) {
    auto& p = o.addComponent<TriggerProbe>();
    p.journal = &journal;
    return p;
  }

  engine::Engine eng;
  // Built from eng, so it has to be declared after it: members are initialised in the order of
  // declaration.
  engine::PhysicsSystem phys{eng};
};

// --- bodies ------------------------------------------------------------------------------------

TEST_F(PhysicsTest, DynamicBoxFallsOntoTheFloorAndRests) {
  // Half a second of free fall covers about 1.2 m, from 5 to roughly 3.8, hence the limit of 4.
  // The remaining 4 m to rest take about 0.9 s in all, so after 180 frames the crate has had some
  // two seconds to settle and its speed must have died away.
  SceneObject* crate = nullptr;
  load([&](Scene& s) {
    floorBox(s);
    crate = &box(s, "Crate", {0, 5, 0});
    crate->addComponent<RigidBody>();
  });
  eng.runFrames(30);
  EXPECT_LT(crate->transform.position().y, 4.f);
  eng.runFrames(150);
  glm::vec3 p = crate->transform.position();
  EXPECT_NEAR(p.y, 1.f, 0.03f);  // floor top 0.5 plus half the crate
  EXPECT_NEAR(p.x, 0.f, 1e-3f);
  EXPECT_NEAR(p.z, 0.f, 1e-3f);
  EXPECT_LT(glm::length(crate->getComponent<RigidBody>()->velocity()), 0.05f);
}

// A stopped clock must keep the speed as well as the place, or the crate would start falling from
// rest when time runs again.
TEST_F(PhysicsTest, TimeScaleZeroFreezesBodiesUntilTimeRunsAgain) {
  SceneObject* crate = nullptr;
  load([&](Scene& s) {
    floorBox(s);
    crate = &box(s, "Crate", {0, 5, 0});
    crate->addComponent<RigidBody>();
  });
  eng.runFrames(20);
  auto& rb = *crate->getComponent<RigidBody>();
  glm::vec3 pos = crate->transform.position();
  glm::vec3 vel = rb.velocity();
  // Makes sure the crate is really falling before time stops: 20 frames of gravity give about
  // -3.3. A crate at rest would pass the checks below without proving anything.
  ASSERT_LT(vel.y, -1.f);

  eng.time().timeScale = 0.f;
  eng.runFrames(60);
  // Compared exactly, not within a tolerance: 60 frames of frozen time may not change the position
  // or the velocity by even a rounding step.
  EXPECT_EQ(crate->transform.position(), pos);
  EXPECT_EQ(rb.velocity(), vel);

  eng.time().timeScale = 1.f;
  eng.runFrames(2);
  EXPECT_LT(crate->transform.position().y, pos.y);
}

// The first four flags are what is set up and done to the body; falls and turns are what must come
// of it after half a second.
struct FlagCase {
  const char* name;
  bool kinematic, useGravity, freezeRotation, spun;
  bool falls, turns;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the same namespace
// as the type it prints. The other case structs below do the same.
void PrintTo(const FlagCase& c, std::ostream* os) {
  *os << c.name;
}

class BodyFlagsTest : public PhysicsTest, public ::testing::WithParamInterface<FlagCase> {};

// The impulse (0, 0, 0.5) acts at (0.5, 0.5, 0) from the centre. Their cross product is (0.25,
// -0.25, 0), so a free body turns about x and y while it also drifts along z. With the rotation
// frozen, the push may only move it. The impulse is given before the first step, so all 30 frames
// feel it.
TEST_P(BodyFlagsTest, FallsAndTurnsOnlyAsFlagged) {
  const FlagCase& c = GetParam();
  SceneObject* o = nullptr;
  load([&](Scene& s) {
    o = &box(s, "Body", {0, 10, 0});
    auto& rb = o->addComponent<RigidBody>();
    rb.setKinematic(c.kinematic);
    rb.setUseGravity(c.useGravity);
    rb.setFreezeRotation(c.freezeRotation);
  });
  // Off-centre: a free body turns about a radian in the half second.
  if (c.spun) o->getComponent<RigidBody>()->addImpulse({0, 0, 0.5f}, {0.5f, 10.5f, 0});
  eng.runFrames(30);
  glm::vec3 p = o->transform.position();
  // A falling body is about 1.2 m lower by now, at 8.8, so 9.9 separates falling from resting with
  // room for rounding on both sides.
  EXPECT_EQ(p.y < 9.9f, c.falls) << p.y;
  // The angle of the whole rotation, whichever axis it is about. 0.02 radians is far below the
  // radian of a spun body and above numeric noise.
  EXPECT_EQ(glm::angle(o->transform.rotation()) > 0.02f, c.turns);
  if (c.kinematic) {
    // Exact, because a kinematic body stays where code put it: the step may not write back even a
    // rounded copy of its place.
    EXPECT_EQ(p, glm::vec3(0, 10, 0));
  }
}

// The last argument names each case in the test listing, here and in the suites below. GoogleTest
// wants these names unique within the suite and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Physics, BodyFlagsTest,
    ::testing::Values(FlagCase{"Dynamic", false, true, false, false, true, false},
                      FlagCase{"KinematicIgnoresGravityAndImpulses", true, true, false, true, false,
                               false},
                      FlagCase{"WithoutGravity", false, false, false, false, false, false},
                      FlagCase{"Spun", false, true, false, true, true, true},
                      FlagCase{"SpunWithFrozenRotation", false, true, true, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- ray casts ---------------------------------------------------------------------------------

struct RayCase {
  // One ray from the origin and what it must report. The cases share one scene and differ in the
  // direction, the length and what is left out.
  const char* name;
  glm::vec3 direction;
  float maxDistance;
  const char* ignore;  // object path or nullptr
  bool hitTriggers;
  const char* expected;  // object name, nullptr for no hit
  // In world units whatever the length of direction. As the rays that hit run along +z from the
  // origin, it is also the z of the hit point.
  float distance;
};
void PrintTo(const RayCase& c, std::ostream* os) {
  *os << c.name;
}

class RaycastTest : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {};

// Along +z from the origin: the shooter's own gun (0.75), a trigger zone (2.5), a crate (4.5)
// and a wall under a parent (9.5).
TEST_P(RaycastTest, HitsTheNearestColliderThatCounts) {
  // Ignoring "Shooter" has to leave out its child Gun too, which the cases with the crate at 4.5
  // prove. The zone lies in front of the crate, so it shows whether triggers count.
  const RayCase& c = GetParam();
  load([&](Scene& s) {
    SceneObject& shooter = s.createObject("Shooter");
    box(s, "Gun", {0, 0, 1}, glm::vec3(0.5f), &shooter);
    box(s, "Zone", {0, 0, 3}).getComponent<Collider>()->setTrigger(true);
    box(s, "Crate", {0, 0, 5});
    SceneObject& group = s.createObject("Walls");
    group.transform.setLocalPosition({0, 0, 10});
    box(s, "Wall", {0, 0, 0}, {4, 4, 1}, &group);
  });
  engine::RaycastHit hit;
  // A value no hit can have, so a cast that reports a hit without filling in the distance fails
  // the check below.
  hit.distance = -1.f;
  // Right after loading, before any step: colliders are queryable as soon as they join.
  bool got = world().raycast({0, 0, 0}, c.direction, c.maxDistance, hit,
                             c.ignore ? find(c.ignore) : nullptr, c.hitTriggers);
  // An ASSERT, because what follows reads hit.object, which is usable only after a hit.
  ASSERT_EQ(got, c.expected != nullptr);
  if (!got) {
    // On a miss the collider is null, so a caller may test that instead of the returned bool.
    EXPECT_EQ(hit.collider, nullptr);
    return;
  }
  EXPECT_EQ(hit.object->name(), c.expected);
  EXPECT_EQ(hit.collider, hit.object->getComponent<Collider>());
  EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
  EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
  // The normal faces back against the ray: travelling along +z, it meets the box's -z side.
  EXPECT_NEAR(hit.normal.z, -1.f, 1e-3f);
}

// A zero or NaN direction and a negative distance answer "no hit", while an infinite distance is
// accepted. The direction (0, 0, 7) still gives 4.5, so distances are not counted in multiples of
// the given vector. StopsAtMaxDistance ends at 4, half a metre short of the crate.
INSTANTIATE_TEST_SUITE_P(
    Physics, RaycastTest,
    ::testing::Values(
        RayCase{"Nearest", {0, 0, 1}, 100, nullptr, false, "Gun", 0.75f},
        RayCase{"IgnoresTheShootersSubtree", {0, 0, 1}, 100, "Shooter", false, "Crate", 4.5f},
        RayCase{"IgnoresTheObjectItself", {0, 0, 1}, 100, "Shooter/Gun", false, "Crate", 4.5f},
        RayCase{"DirectionNeedNotBeNormalised", {0, 0, 7}, 100, "Shooter", false, "Crate", 4.5f},
        RayCase{"HitsTriggersWhenAsked", {0, 0, 1}, 100, "Shooter", true, "Zone", 2.5f},
        RayCase{
            "IgnoringAFartherObjectKeepsTheNearest", {0, 0, 1}, 100, "Crate", false, "Gun", 0.75f},
        RayCase{"InfiniteDistance",
                {0, 0, 1},
                std::numeric_limits<float>::infinity(),
                "Shooter",
                false,
                "Crate",
                4.5f},
        RayCase{"StopsAtMaxDistance", {0, 0, 1}, 4.f, "Shooter", false, nullptr, 0},
        RayCase{"ZeroDirection", {0, 0, 0}, 100, nullptr, false, nullptr, 0},
        RayCase{"NaNDirection", {kNaN, 0, 1}, 100, nullptr, false, nullptr, 0},
        RayCase{"NegativeDistance", {0, 0, 1}, -5.f, nullptr, false, nullptr, 0},
        RayCase{"Sideways", {1, 0, 0}, 100, nullptr, false, nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Ignoring reaches all depths. Head is entered at 1.75, Body at 2.5 and Hips at 2.9, and Body is a
// grandchild of Enemy, under Hips. Stopping at direct children would report Body; the right answer
// is the wall at 7.5.
TEST_F(PhysicsTest, RaycastSkipsEveryColliderUnderTheIgnoredObject) {
  load([&](Scene& s) {
    SceneObject& enemy = s.createObject("Enemy");
    box(s, "Head", {0, 0, 2}, glm::vec3(0.5f), &enemy);
    box(s, "Body", {0, 0, 0}, glm::vec3(1.f), &box(s, "Hips", {0, 0, 3}, glm::vec3(0.2f), &enemy));
    box(s, "Wall", {0, 0, 8});
  });
  engine::RaycastHit hit;
  ASSERT_TRUE(world().raycast({0, 0, 0}, {0, 0, 1}, 100, hit, find("Enemy")));
  EXPECT_EQ(hit.object->name(), "Wall");
}

// Many bodies along the ray, in both of the broadphase's trees (static ones and moving ones),
// made far ones first and near ones first: the nearest is the one hit, whatever the order the
// tree hands them out.
TEST_F(PhysicsTest, RaycastHitsTheNearestOfManyBodiesAlongTheRay) {
  // Body i stands at z = 4 + 3i, from 4 to 31, and is shifted sideways by at most 0.2 so that a
  // ray along the z axis still meets it. Odd ones are kinematic and even ones static, so
  // neighbours along the ray sit in different trees, and the shapes change with i too.
  load([&](Scene& s) {
    const int order[] = {7, 2, 9, 0, 5, 3, 8, 1, 6, 4};
    for (int i : order) {
      SceneObject& o = box(s, "B" + std::to_string(i), {0.1f * (i % 3), 0, 4.f + 3.f * i});
      auto& c = *o.getComponent<Collider>();
      c.setShape(i % 3);  // box, sphere, capsule
      if (i % 2) o.addComponent<RigidBody>().setKinematic(true);
    }
  });
  eng.runFrames(1);
  // Rays from both ends, from the middle outwards and from above. From z = 15 the neighbours are
  // B4 at 16 and B3 at 13, so a body behind the start must not count as near.
  struct Case {
    glm::vec3 from, dir;
    const char* first;
  };
  for (const Case& k : {Case{{0, 0, 0}, {0, 0, 1}, "B0"}, Case{{0, 0, 40}, {0, 0, -1}, "B9"},
                        Case{{0, 0, 15}, {0, 0, 1}, "B4"}, Case{{0, 0, 15}, {0, 0, -1}, "B3"},
                        Case{{0, 3, 19}, {0, -1, 0}, "B5"}}) {
    engine::RaycastHit hit;
    ASSERT_TRUE(world().raycast(k.from, k.dir, 100, hit)) << k.first;
    EXPECT_EQ(hit.object->name(), k.first);
  }
}

// A RayLookInto decides what a body counts as: as it is, left out, or moved deeper into it. A
// shell (entered at 8, left at 12) holds a core (entered at 10.75); a wall stands behind at 19.5.
// Each case runs with the shell in the static tree and the core in the moving one, and the other
// way round, so that either is met first.
TEST_F(PhysicsTest, RayLookIntoDecidesWhatEachBodyCounts) {
  struct Case {
    const char* name;
    float shellAt;  // where the shell's hit is moved to, < 0: left out, 0: as it is
    bool leaveCore;
    const char* expected;  // nullptr for no hit
    float distance;
  };
  const Case cases[] = {
      {"as they are", 0, false, "Shell", 8},
      {"moved, still in front of the core", 9, false, "Shell", 9},
      // The core is nearer than where the shell's hit went: the walk must not have left it out
      // for being beyond the shell's entry.
      {"moved behind the core", 12, false, "Core", 10.75f},
      {"shell left out", -1, false, "Core", 10.75f},
      {"both left out", -1, true, "Wall", 19.5f},
      {"moved beyond the ray", 120, true, "Wall", 19.5f},
  };
  // raycast calls look with a body's hit already filled in. Returning false leaves the body out;
  // returning true counts it with whatever hit now says, so an edited distance takes part in the
  // search for the nearest.
  struct LookInto final : engine::RayLookInto {
    float shellAt = 0;
    bool leaveCore = false;
    // Shows that raycast really asked. Without it the "as they are" case would pass even if the
    // object were never consulted.
    int looks = 0;
    bool look(engine::RaycastHit& hit) override {
      ++looks;
      if (hit.object->name() == "Core") return !leaveCore;
      if (hit.object->name() != "Shell") return true;
      if (shellAt < 0) return false;
      if (shellAt > 0) {
        // The ray starts at the origin and runs along +z, so point and distance must move by the
        // same amount: from 8 to 9, point.z grows by 1. The point goes first, because the shift is
        // worked out from the old distance.
        hit.point += glm::vec3(0, 0, shellAt - hit.distance);
        hit.distance = shellAt;
      }
      return true;
    }
  };
  for (bool coreMoves : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.name << (coreMoves ? ", core moving" : ", shell moving"));
      // The scene is built anew for each pair of placement and case, twelve times in all, so no
      // state passes from one ray to the next.
      load([&](Scene& s) {
        SceneObject& shell = box(s, "Shell", {0, 0, 10}, glm::vec3(4.f));
        SceneObject& core = box(s, "Core", {0, 0, 11}, glm::vec3(0.5f));
        (coreMoves ? core : shell).addComponent<RigidBody>().setKinematic(true);
        box(s, "Wall", {0, 0, 20});
      });
      eng.runFrames(1);
      LookInto lookInto;
      lookInto.shellAt = c.shellAt;
      lookInto.leaveCore = c.leaveCore;
      engine::RaycastHit hit;
      bool got = world().raycast({0, 0, 0}, {0, 0, 1}, 100, hit, nullptr, false, &lookInto);
      EXPECT_GT(lookInto.looks, 0);
      ASSERT_EQ(got, c.expected != nullptr);
      if (!got) continue;
      EXPECT_EQ(hit.object->name(), c.expected);
      EXPECT_EQ(hit.collider, hit.object->getComponent<Collider>());
      EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
      // The point is checked as well as the distance, so that a moved hit comes back as look left
      // it and not worked out again from the first entry.
      EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
    }
  }
}

// Bodies met at exactly the same distance (boxes standing in one another, in both of the
// broadphase's trees): the ray's hit is the one Bullet's own ray test gives.
TEST_F(PhysicsTest, RaycastTiesGoToTheBodyBulletsOwnRayTestGives) {
  // Twelve unit boxes stand in three places, four to a place, all with their front at z = 4.5. A
  // ray at x = 0.25 passes through the places at 0 and 0.5 and so meets eight boxes at one
  // distance. Odd ones are in the moving tree, so ties also arise between the trees.
  load([&](Scene& s) {
    for (int i = 0; i < 12; ++i) {
      SceneObject& o = box(s, "B" + std::to_string(i), {0.5f * (i % 3), 0, 5});
      if (i % 2) o.addComponent<RigidBody>().setKinematic(true);
    }
  });
  eng.runFrames(1);
  // The Bullet world behind the engine's own, reached through the internal header. Both tests thus
  // run over the same bodies in the same trees.
  btCollisionWorld& bullet = *world().impl().world;
  for (glm::vec3 from : {glm::vec3(0, 0, 0), glm::vec3(0.5f, 0, 0), glm::vec3(1, 0.2f, 0),
                         glm::vec3(0.25f, 0, 0), glm::vec3(0.75f, -0.3f, 10)}) {
    SCOPED_TRACE(testing::Message() << from.x << "," << from.y << "," << from.z);
    // The last start is at z = 10, beyond the boxes, and looks back; it meets their far sides at
    // 5.5.
    glm::vec3 dir(0, 0, from.z > 5 ? -1.f : 1.f);
    engine::RaycastHit hit;
    ASSERT_TRUE(world().raycast(from, dir, 100, hit));
    // Bullet's test takes two end points, so the ray is given the same length of 100 that raycast
    // gets.
    btVector3 a(from.x, from.y, from.z), b = a + btVector3(dir.x, dir.y, dir.z) * 100;
    btCollisionWorld::ClosestRayResultCallback own(a, b);
    bullet.rayTest(a, b, own);
    ASSERT_TRUE(own.hasHit());
    // A body's user pointer holds its Collider. The distance would say nothing here, since the
    // tied boxes share it; which collider wins is the whole question.
    EXPECT_EQ(hit.collider, static_cast<Collider*>(own.m_collisionObject->getUserPointer()));
  }
}

// Where a ray meets one body, on its own: the same closed forms the world's ray walk uses.
bool meetsAlone(const btCollisionObject& obj, glm::vec3 o, glm::vec3 d, float& t) {
  const btTransform& tr = obj.getWorldTransform();
  const btCollisionShape* shape = obj.getCollisionShape();
  glm::vec3 n(0.f);
  // Everything that is neither a box nor a sphere is read as a capsule by the static_cast in the
  // default branch, so this may only be called for scenes made of these three shapes.
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      // The ray is taken into the box's own frame, where the box is aligned with the axes. Turning
      // and shifting keep lengths, so the t found there holds in the world too.
      btVector3 lo = tr.invXform(btVector3(o.x, o.y, o.z));
      // A direction only turns and is not shifted, so it goes through the rotation alone; the
      // transpose of a rotation matrix is its inverse.
      btVector3 ld = tr.getBasis().transpose() * btVector3(d.x, d.y, d.z);
      // Bullet keeps a box's half extents reduced by its collision margin. This getter adds the
      // margin back, giving the full size the ray has to meet.
      btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
      float leave = 0.f;
      // An entry behind the start counts as no meeting, so the t >= 0 test also leaves out a box
      // that the ray starts inside.
      return engine::ray_shapes::box({lo.x(), lo.y(), lo.z()}, {ld.x(), ld.y(), ld.z()},
                                     {half.x(), half.y(), half.z()}, t, leave, n) &&
             t >= 0.f;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      const btVector3& c = tr.getOrigin();
      return engine::ray_shapes::sphere(o, d, {c.x(), c.y(), c.z()},
                                        static_cast<const btSphereShape*>(shape)->getRadius(), t);
    }
    default: {
      const auto* cap = static_cast<const btCapsuleShape*>(shape);
      btVector3 axis(0, 0, 0);
      // The half height reaches from the middle to the centre of an end cap, without the radius.
      // Together with the up axis it gives the capsule's inner segment, whose ends a and b are
      // then taken to the world.
      axis[cap->getUpAxis()] = cap->getHalfHeight();
      btVector3 a = tr * -axis, b = tr * axis;
      return engine::ray_shapes::capsule(o, d, {a.x(), a.y(), a.z()}, {b.x(), b.y(), b.z()},
                                         cap->getRadius(), t);
    }
  }
}

// A crowd of boxes, spheres and capsules, turned, some moving, a few standing in one another:
// every ray's hit is the nearest of all the bodies, each met on its own, along an axis (no slope
// on two axes), along a plane, or slanting, in either of the broadphase's trees.
TEST_F(PhysicsTest, RaycastFindsTheNearestOfEveryBodyInACrowd) {
  // A fixed seed, so that a failing ray comes up again with the same number on the next run.
  std::mt19937 rng(11);
  auto uniform = [&](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(rng);
  };
  load([&](Scene& s) {
    // Both live outside the loop because a twin reuses the values drawn for the body before it.
    glm::vec3 at(0.f), size(1.f);
    for (int i = 0; i < 160; ++i) {
      // Every eighth stands where the one before it does, with the same shape.
      bool twin = i % 8 == 7;
      if (!twin) {
        at = {uniform(-6, 6), uniform(-2, 2), uniform(-6, 6)};
        size = {uniform(0.2f, 1.5f), uniform(0.2f, 1.5f), uniform(0.2f, 1.5f)};
      }
      SceneObject& o = box(s, "B" + std::to_string(i), at, size);
      auto& c = *o.getComponent<Collider>();
      // A twin takes the shape of its predecessor as well: body 7 gets 6 % 3 = 0, a box like body
      // 6. As 7 % 3 is 1 it is also kinematic while 6 is static, so this pair ties across the two
      // trees.
      c.setShape(twin ? (i - 1) % 3 : i % 3);
      c.setRadius(0.4f);
      c.setHeight(1.5f);
      // The turn's axis comes from the position. Adding 0.1 keeps a body placed right at the
      // origin from asking for the direction of a zero vector.
      if (!twin && i % 5 == 0)
        o.transform.setLocalRotation(glm::angleAxis(uniform(0, 3), glm::normalize(at + 0.1f)));
      if (i % 3 == 1) o.addComponent<RigidBody>().setKinematic(true);
    }
  });
  eng.runFrames(1);
  // Bullet's list of all collision objects, static and moving. Walking through it gives an answer
  // that does not depend on the trees, which is what the tree walk is measured against.
  const btCollisionObjectArray& bodies = world().impl().world->getCollisionObjectArray();
  int hits = 0;
  for (int r = 0; r < 600; ++r) {
    // From outside the crowd, so that no ray starts inside a body.
    glm::vec3 aim(uniform(-6, 6), uniform(-2, 2), uniform(-6, 6)), dir(0.f);
    // Axis rays take turns through x, y and z and change sign every nine: r = 12 gives 12 / 3 % 3
    // = 1 and 12 / 9 % 2 = 1, the direction +y. The other two components are exactly zero, a case
    // a slope-based box test has to handle apart.
    if (r % 3 == 0) {
      dir[r / 3 % 3] = r / 9 % 2 ? 1.f : -1.f;
    } else if (r % 3 == 1) {
      dir = glm::vec3(uniform(-1, 1), 0, uniform(-1, 1));
    } else {
      dir = glm::vec3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
    }
    // A very short random vector has a poorly defined direction, so it is passed over.
    if (glm::length(dir) < 0.1f) continue;
    // A direction the walk keeps as it is (it scales by the largest part, then normalises), so
    // that both meet each body with the same numbers.
    auto own = [](glm::vec3 v) {
      return glm::normalize(v / std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}));
    };
    // Normalising an already normalised vector can still change its last bit. It is repeated until
    // nothing changes, at most eight times, and a direction that has not settled by then is
    // skipped. Without this the exact comparison of distances below could fail by rounding alone.
    for (int i = 0; i < 8 && own(dir) != dir; ++i) dir = own(dir);
    if (own(dir) != dir) continue;
    // The aim lies within about 8.7 of the origin and the crowd reaches to about 10, so backing
    // off by 20 puts the start outside, while a length of 100 still passes through the whole
    // crowd.
    glm::vec3 from = aim - dir * 20.f;
    SCOPED_TRACE(testing::Message() << "ray " << r);
    std::vector<std::pair<float, const Collider*>> met;
    for (int i = 0; i < bodies.size(); ++i) {
      float t = 0.f;
      // The same limit as the ray's length below; a body beyond it must count as not met on either
      // side.
      if (meetsAlone(*bodies[i], from, dir, t) && t <= 100.f)
        met.emplace_back(t, static_cast<const Collider*>(bodies[i]->getUserPointer()));
    }
    std::sort(met.begin(), met.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    engine::RaycastHit hit;
    // An ASSERT, because a difference here would make the reads of met[0] or of hit below
    // meaningless.
    ASSERT_EQ(world().raycast(from, dir, 100, hit), !met.empty());
    if (met.empty()) continue;
    ++hits;
    // Equal to the last bit, not just near: both sides use the same closed forms on the same
    // numbers, so any difference means the walk met the body in another way.
    EXPECT_EQ(hit.distance, met[0].first);
    bool nearest = false;
    // Twins can share the smallest distance, so any of the bodies at that distance is accepted.
    // Which of them should win is the matter of the ties test above.
    for (const auto& [t, c] : met) nearest |= t == met[0].first && c == hit.collider;
    EXPECT_TRUE(nearest) << hit.object->name() << " at " << hit.distance;
  }
  // Keeps the loop from passing on rays that miss everything: at least half of the 600 must have
  // met a body.
  EXPECT_GT(hits, 300);

  // Rays from inside the crowd, most of them from inside bodies (twins, bodies standing in one
  // another): a body a ray starts in is not met, whatever its shape and turn, and the hit is
  // still the nearest of the rest.
  int inside = 0, insideHits = 0;
  for (int r = 0; r < 600; ++r) {
    SCOPED_TRACE(testing::Message() << "ray from inside " << r);
    // Near a body's centre, so that most start inside it.
    const btVector3& centre = bodies[r % bodies.size()]->getWorldTransform().getOrigin();
    // Up to 0.3 away from the centre on each axis. That is inside most bodies but not inside the
    // thinnest boxes, whose half size can be 0.1, so starts just outside a body are covered as
    // well.
    glm::vec3 from = glm::vec3(centre.x(), centre.y(), centre.z()) +
                     glm::vec3(uniform(-0.3f, 0.3f), uniform(-0.3f, 0.3f), uniform(-0.3f, 0.3f));
    glm::vec3 dir(0.f);
    if (r % 3 == 0) {
      dir[r / 3 % 3] = r / 9 % 2 ? 1.f : -1.f;
    } else {
      // One third of the rays stay level, with y exactly 0, and one third slant on all three axes.
      dir = glm::vec3(uniform(-1, 1), r % 3 == 1 ? 0.f : uniform(-1, 1), uniform(-1, 1));
    }
    if (glm::length(dir) < 0.1f) continue;
    auto own = [](glm::vec3 v) {
      return glm::normalize(v / std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}));
    };
    for (int i = 0; i < 8 && own(dir) != dir; ++i) dir = own(dir);
    if (own(dir) != dir) continue;
    std::vector<std::pair<float, const Collider*>> met;
    bool startsIn = false;
    for (int i = 0; i < bodies.size(); ++i) {
      float t = 0.f;
      if (meetsAlone(*bodies[i], from, dir, t) && t <= 100.f)
        met.emplace_back(t, static_cast<const Collider*>(bodies[i]->getUserPointer()));
      else if (float back = 0.f; meetsAlone(*bodies[i], from - dir * 50.f, dir, t) && t < 50.f &&
                                 meetsAlone(*bodies[i], from + dir * 50.f, -dir, back) &&
                                 back < 50.f)
        startsIn = true;  // entered from either side before the start: it holds the start
    }
    inside += startsIn;
    std::sort(met.begin(), met.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    engine::RaycastHit hit;
    ASSERT_EQ(world().raycast(from, dir, 100, hit), !met.empty());
    if (met.empty()) continue;
    ++insideHits;
    EXPECT_EQ(hit.distance, met[0].first);
    bool nearest = false;
    for (const auto& [t, c] : met) nearest |= t == met[0].first && c == hit.collider;
    EXPECT_TRUE(nearest) << hit.object->name() << " at " << hit.distance;
  }
  // Guards against a crowd in which few rays start inside a body or few meet another one; without
  // these numbers the second half could pass without testing its subject.
  EXPECT_GT(inside, 300);
  EXPECT_GT(insideHits, 200);
}

// raycastReaches answers whether raycast's hit is under the target, stopping early when it can;
// every ray here is checked against raycast itself. The target stands at z = 10 with parts of
// its own in front of it; crates, a twin of one part (the same box in the same place) and thin
// screens just in front of and just behind a part stand in the lanes along +Z. Run with the
// target in the moving tree and the rest static, and the other way round.
TEST_F(PhysicsTest, RaycastReachesAnswersAsTheNearestHitDoes) {
  struct Case {
    const char* name;
    glm::vec3 from, dir;
    float maxDistance;
    const char* ignore;
    int reaches;  // what raycast's hit says (1 yes, 0 no, -1 a tie Bullet's order decides)
  };
  const Case cases[] = {
      {"a crate in front", {0, 0, 0}, {0, 0, 1}, 100, nullptr, 0},
      {"past the crate", {0, 0, 6}, {0, 0, 1}, 100, nullptr, 1},
      {"a part nearer than the target's own box", {2, 0, 0}, {0, 0, 1}, 100, nullptr, 1},
      {"a twin at the same distance as a part", {-2, 0, 0}, {0, 0, 1}, 100, nullptr, -1},
      {"the twin from behind", {-2, 0, 20}, {0, 0, -1}, 100, nullptr, -1},
      {"a screen half a millimetre in front", {4, 0, 0}, {0, 0, 1}, 100, nullptr, 0},
      {"a screen half a millimetre behind", {-4, 0, 0}, {0, 0, 1}, 100, nullptr, 1},
      {"the crate left out", {0, 0, 0}, {0, 0, 1}, 100, "Crate", 1},
      {"the target left out", {2, 0, 0}, {0, 0, 1}, 100, "Target", 0},
      {"short of the target", {2, 0, 0}, {0, 0, 1}, 7, nullptr, 0},
      {"off every lane", {7, 0, 0}, {0, 0, 1}, 100, nullptr, 0},
      {"slanting past the crate", {0, 0, 0}, {0.22f, 0, 1}, 100, nullptr, 1},
      {"from inside the crate", {0, 0, 5}, {0, 0, 1}, 100, nullptr, 1},
      // The slanted crate's box is entered at 4.29, before the part inside it (4.45), but its
      // face is met at 4.69, behind the part.
      {"a part inside a slanted crate's box", {-5.6f, 0, 0}, {0, 0, 1}, 100, nullptr, 1},
  };
  for (bool targetMoves : {false, true}) {
    load([&](Scene& s) {
      // The target's own box is entered at 9.5, but Near already at 7.5, so the answer cannot be
      // found from the target's own box alone. Child positions are relative to it: z = -2 becomes
      // 8 in the world.
      SceneObject& target = box(s, "Target", {0, 0, 10});
      box(s, "Near", {2, 0, -2}, glm::vec3(1.f), &target);     // world (2, 0, 8)
      box(s, "Twinned", {-2, 0, 0}, glm::vec3(1.f), &target);  // world (-2, 0, 10)
      box(s, "Screened", {4, 0, 0}, glm::vec3(1.f), &target);
      box(s, "Backed", {-4, 0, 0}, glm::vec3(1.f), &target);
      box(s, "InSlant", {-5.6f, 0, -5.45f}, glm::vec3(0.2f), &target);  // world (-5.6, 0, 4.55)
      // Exactly one of target and crate gets a kinematic body in each round, so the pair always
      // sits in different trees and each tree gets its turn at holding the target.
      if (targetMoves) target.addComponent<RigidBody>().setKinematic(true);
      SceneObject& crate = box(s, "Crate", {0, 0, 5});
      box(s, "Twin", {-2, 0, 10});
      box(s, "Slant", {-6, 0, 5})
          .transform.setLocalRotation(glm::angleAxis(glm::radians(45.f), glm::vec3(0, 1, 0)));
      // Thin screens standing into two parts, their fronts 0.5 mm before and after the parts'.
      box(s, "ScreenIn", {4, 0, 9.5045f}, {1, 1, 0.01f});
      box(s, "ScreenOut", {-4, 0, 9.5055f}, {1, 1, 0.01f});
      box(s, "Back", {0, 0, 30}, {40, 40, 1});
      if (!targetMoves) crate.addComponent<RigidBody>().setKinematic(true);
    });
    eng.runFrames(1);
    // Looked up after loading, because the reference in the builder ended with it and the second
    // round has a new scene.
    SceneObject& target = *find("Target");
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (targetMoves ? ", target moving" : ""));
      const SceneObject* ignore = c.ignore ? find(c.ignore) : nullptr;
      engine::RaycastHit nearest, hit;
      bool met = world().raycast(c.from, c.dir, c.maxDistance, nearest, ignore);
      // Under means the target itself or anything below it: a hit on its own box counts as
      // reaching it, as the case past the crate expects.
      bool under = met && engine::physics_detail::isUnder(*nearest.object, &target);
      // For the two twin cases the table leaves the outcome open. They are still checked, since
      // raycastReaches has to agree with whichever collider raycast chose.
      if (c.reaches >= 0) {
        EXPECT_EQ(under, c.reaches == 1)
            << "raycast's hit: " << (met ? nearest.object->name() : "none");
      }
      hit.distance = -1;
      ASSERT_EQ(world().raycastReaches(target, c.from, c.dir, c.maxDistance, hit, ignore), under);
      if (!under) {
        // When something else is nearer there is a body on the ray, yet none may be reported: a
        // false answer goes with a null collider even then.
        EXPECT_EQ(hit.collider, nullptr);
        continue;
      }
      // All five fields match without a tolerance, so a caller can use either function and get the
      // very same hit.
      EXPECT_EQ(hit.collider, nearest.collider);
      EXPECT_EQ(hit.object, nearest.object);
      EXPECT_EQ(hit.distance, nearest.distance);
      EXPECT_EQ(hit.point, nearest.point);
      EXPECT_EQ(hit.normal, nearest.normal);
    }
  }
}

// What raycastReaches keeps of the target between rays must follow the tree and the world: a
// part switched off, a part added, a crate moved under the target, the target's box moved.
TEST_F(PhysicsTest, RaycastReachesSeesTheTargetAsItIsNow) {
  load([&](Scene& s) {
    SceneObject& target = box(s, "Target", {0, 0, 10});
    box(s, "Near", {2, 0, -2}, glm::vec3(1.f), &target);
    box(s, "Crate", {0, 0, 5});
    box(s, "Slant", {-6, 0, 5})
        .transform.setLocalRotation(glm::angleAxis(glm::radians(45.f), glm::vec3(0, 1, 0)));
    box(s, "Back", {0, 0, 30}, {40, 40, 1});
  });
  eng.runFrames(1);
  SceneObject& target = *find("Target");
  // Asks both functions about the lane at x and fails if they differ. It returns what
  // raycastReaches said, so each call below can also state the expected answer.
  auto reaches = [&](float x) {
    engine::RaycastHit nearest, hit;
    bool under = world().raycast({x, 0, 0}, {0, 0, 1}, 100, nearest) &&
                 engine::physics_detail::isUnder(*nearest.object, &target);
    bool got = world().raycastReaches(target, {x, 0, 0}, {0, 0, 1}, 100, hit);
    EXPECT_EQ(got, under) << "at x " << x;
    return got;
  };
  // Asking once before each change gives anything kept between rays the chance to be out of date
  // afterwards. Lane 2 holds Near in front, lane 0 has the crate before the target.
  ASSERT_TRUE(reaches(2));
  ASSERT_FALSE(reaches(0));
  // No frame runs between the switch and the next ray, so the change has to be seen at once.
  // Without Near the ray at x = 2 goes on to Back.
  find("Target/Near")->getComponent<Collider>()->setSimulated(false);
  EXPECT_FALSE(reaches(2)) << "the part left the world";
  find("Target/Near")->getComponent<Collider>()->setSimulated(true);
  EXPECT_TRUE(reaches(2));
  // Nothing of the target stands in this lane yet, so the slanted crate is hit. The part added
  // next is entered at 4.45, before the crate's face at 4.69.
  ASSERT_FALSE(reaches(-5.6f));
  // Inside the slanted crate's box, in front of its face (see RaycastReachesAnswersAs...).
  box(*eng.scene(), "Added", {-5.6f, 0, -5.45f}, glm::vec3(0.2f), &target);
  EXPECT_TRUE(reaches(-5.6f)) << "a part added after the last ray";
  // Only the family tree changes here, with no frame in between. What belongs to the target must
  // follow the current parents, not those of the last ray.
  eng.scene()->reparent(*find("Crate"), &target);
  EXPECT_TRUE(reaches(0)) << "the crate is the target's now";
  // Everything under the target moves with it: Near goes from x = 2 to x = 8. Lane 2 is then empty
  // up to Back, while lane 6 now meets the target's own box.
  target.transform.setLocalPosition({6, 0, 10});
  eng.runFrames(1);
  EXPECT_TRUE(reaches(6)) << "the target's box moved";
  EXPECT_FALSE(reaches(2)) << "its part went with it";
}

// Four ways for code to move a collider. All end with the mover at z = 20, so one expected
// distance serves them all.
enum class MoveKind { Static, Kinematic, MovedParent, SyncWithoutStep };

class MovedByCodeTest : public PhysicsTest, public ::testing::WithParamInterface<MoveKind> {};

TEST_P(MovedByCodeTest, ColliderIsHitWhereItsObjectNowIs) {
  SceneObject* mover = nullptr;
  SceneObject* holder = nullptr;
  load([&](Scene& s) {
    holder = &s.createObject("Holder");
    mover = &box(s, "Mover", {0, 0, 10}, glm::vec3(1.f), holder);
    if (GetParam() == MoveKind::Kinematic) mover->addComponent<RigidBody>().setKinematic(true);
  });
  // The body has been at z = 10 for a frame before it is moved, so a place that was not brought up
  // to date would show as a hit at 9.5.
  eng.runFrames(1);
  if (GetParam() == MoveKind::MovedParent)
    holder->transform.setLocalPosition({0, 0, 10});
  else
    mover->transform.setLocalPosition({0, 0, 20});
  if (GetParam() == MoveKind::SyncWithoutStep)
    world().syncTransforms();
  else
    eng.runFrames(1);
  engine::RaycastHit hit;
  // MovedParent shifts the holder by 10 with the mover's local z of 10 unchanged, which makes 20.
  // SyncWithoutStep gets the same answer from syncTransforms alone, with no time passing.
  ASSERT_TRUE(world().raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
  EXPECT_NEAR(hit.distance, 19.5f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Physics, MovedByCodeTest,
                         ::testing::Values(MoveKind::Static, MoveKind::Kinematic,
                                           MoveKind::MovedParent, MoveKind::SyncWithoutStep));

// --- triggers ----------------------------------------------------------------------------------

enum class Visitor { Static, Kinematic, Dynamic, Character };

// Run with each kind of visitor, because static, kinematic and dynamic bodies and a character must
// raise entries in the same way.
class TriggerEntryTest : public PhysicsTest, public ::testing::WithParamInterface<Visitor> {};

// The visitor starts at x = 5, clear of the zone that reaches to 1, is put inside, taken out and
// put inside again. Both objects carry a probe writing to one journal, so the order of the two
// sides is checked along with the number.
TEST_P(TriggerEntryTest, RaisesOneEnterPerEntryOnBothSides) {
  std::vector<std::string> journal;
  SceneObject* visitor = nullptr;
  TriggerProbe* zoneProbe = nullptr;
  TriggerProbe* visitorProbe = nullptr;
  load([&](Scene& s) {
    SceneObject& zone = box(s, "Zone", {0, 0, 0}, glm::vec3(2.f));
    zone.getComponent<Collider>()->setTrigger(true);
    zoneProbe = &probe(zone, journal);
    if (GetParam() == Visitor::Character)
      visitor = &player(s, {5, 0, 0});
    else
      visitor = &box(s, "Visitor", {5, 0, 0}, glm::vec3(0.5f));
    visitorProbe = &probe(*visitor, journal);
    if (GetParam() == Visitor::Kinematic) visitor->addComponent<RigidBody>().setKinematic(true);
    // There is no floor in this scene, so without gravity the body stays level with the zone.
    if (GetParam() == Visitor::Dynamic) visitor->addComponent<RigidBody>().setUseGravity(false);
  });
  // A dynamic body is placed through its RigidBody, the others through their transform. The
  // character goes to y = -1 because its capsule is centred 1 above its feet, which brings the
  // middle of it to the middle of the zone.
  auto place = [&](float x) {
    if (GetParam() == Visitor::Dynamic)
      visitor->getComponent<RigidBody>()->moveTo({x, 0, 0}, kIdentity);
    else
      visitor->transform.setLocalPosition({x, GetParam() == Visitor::Character ? -1.f : 0.f, 0});
  };
  const std::string in = "Zone<" + visitor->name(), back = visitor->name() + "<Zone";

  eng.runFrames(2);
  EXPECT_TRUE(journal.empty());
  place(0);
  eng.runFrames(3);
  // One pair after three frames inside: staying in the zone raises nothing more. The trigger's
  // side is told before the visitor's.
  EXPECT_EQ(journal, (std::vector<std::string>{in, back}));
  ASSERT_EQ(zoneProbe->entered.size(), 1u);
  EXPECT_EQ(zoneProbe->entered[0], visitor->getComponent<Collider>());
  ASSERT_EQ(visitorProbe->entered.size(), 1u);
  EXPECT_EQ(visitorProbe->entered[0], find("Zone")->getComponent<Collider>());

  // The visitor must be outside for a frame before returning, or the second placing would be no
  // new entry.
  place(5);
  eng.runFrames(2);
  place(0);
  eng.runFrames(2);
  EXPECT_EQ(journal, (std::vector<std::string>{in, back, in, back}));
}

INSTANTIATE_TEST_SUITE_P(Physics, TriggerEntryTest,
                         ::testing::Values(Visitor::Static, Visitor::Kinematic, Visitor::Dynamic,
                                           Visitor::Character));

// What the zone's hook does to the world while entries of the same step are still waiting to be
// raised.
enum class HookAction { SwitchOffB, DestroyZone, Throw, LoadScene };

struct HookCase {
  const char* name;
  HookAction action;
  // The entries that must be raised, in order, given that A's pair comes before B's.
  std::vector<std::string> journal;
};
void PrintTo(const HookCase& c, std::ostream* os) {
  *os << c.name;
}

class TriggerHookTest : public PhysicsTest, public ::testing::WithParamInterface<HookCase> {};

// A and B enter the zone in the same step; the zone's hook for A changes the world.
TEST_P(TriggerHookTest, LaterEntriesSeeWhatEarlierHooksDid) {
  // An entry already found may be out of date when its turn comes, since an earlier hook can have
  // switched off or destroyed one of its sides. Entries have to be checked again just before they
  // are raised, which these cases prove by what is absent from the journal.
  const HookCase& c = GetParam();
  std::vector<std::string> journal;
  eng.registerScene("Other", [](Scene&, std::string&) { return true; });
  load([&](Scene& s) {
    SceneObject& zone = box(s, "Zone", {0, 0, 0}, glm::vec3(2.f));
    zone.getComponent<Collider>()->setTrigger(true);
    SceneObject& a = box(s, "A", {5, 0, 0}, glm::vec3(0.5f));
    SceneObject& b = box(s, "B", {5, 0, 2}, glm::vec3(0.5f));
    probe(a, journal);
    probe(b, journal);
    probe(zone, journal).onEnter = [&, c](Collider& other) {
      // The hook is called for B as well when B's entry survives; only A's entry may trigger the
      // action.
      if (other.object().name() != "A") return;
      switch (c.action) {
        case HookAction::SwitchOffB:
          b.setActive(false);
          break;
        case HookAction::DestroyZone:
          zone.scene().destroy(zone);
          break;
        case HookAction::Throw:
          throw std::runtime_error("hook broke");
        case HookAction::LoadScene:
          eng.loadScene("Other");
          break;
      }
    };
  });
  eng.runFrames(1);
  // Both are moved between the same two frames, so their entries belong to one step. They stand
  // 0.5 apart, both well inside a zone that reaches 1 to each side.
  find("A")->transform.setLocalPosition({0, 0, 0});
  find("B")->transform.setLocalPosition({0, 0, 0.5f});
  eng.runFrames(1);
  // Switching B off drops both of B's entries but keeps A's second one. Destroying the zone or
  // loading a scene drops all that is left, even "A<Zone" from the pair being raised. A throwing
  // hook costs nothing but itself.
  EXPECT_EQ(journal, c.journal);
  if (c.action == HookAction::Throw) {
    EXPECT_TRUE(logged("hook broke"));
  }
  if (c.action == HookAction::LoadScene) {
    // The switch asked for inside the hook has taken place by the end of that frame.
    EXPECT_EQ(eng.scene()->name(), "Other");
  }
  eng.runFrames(2);
  EXPECT_EQ(journal, c.journal) << "no entry is raised twice";
}

INSTANTIATE_TEST_SUITE_P(
    Physics, TriggerHookTest,
    ::testing::Values(HookCase{"SwitchOffB", HookAction::SwitchOffB, {"Zone<A", "A<Zone"}},
                      HookCase{"DestroyZone", HookAction::DestroyZone, {"Zone<A"}},
                      HookCase{
                          "Throw", HookAction::Throw, {"Zone<A", "A<Zone", "Zone<B", "B<Zone"}},
                      HookCase{"LoadScene", HookAction::LoadScene, {"Zone<A"}}),
    [](const auto& info) { return std::string(info.param.name); });

// With a trigger on both sides, each could report the pair to both and give four lines. Over three
// frames of overlap there must be one for each side.
TEST_F(PhysicsTest, TwoTriggersMeetingRaiseOneEntryEach) {
  std::vector<std::string> journal;
  load([&](Scene& s) {
    SceneObject& a = box(s, "A", {0, 0, 0});
    SceneObject& b = box(s, "B", {0, 0, 0.5f});
    a.getComponent<Collider>()->setTrigger(true);
    b.getComponent<Collider>()->setTrigger(true);
    probe(a, journal);
    probe(b, journal);
  });
  eng.runFrames(3);
  EXPECT_EQ(journal, (std::vector<std::string>{"A<B", "B<A"}));
}

// A trigger standing still measures again what its box reaches only when something changed:
// a ball beside its corner (within its bounding box, not touching it) enters when it grows,
// without moving, and again when the trigger is moved onto it.
TEST_F(PhysicsTest, StillTriggerNoticesAChangeWithoutAMove) {
  // The zone's corner is at (1, 1) and the ball's centre at (1.2, 1.2), 0.28 away: a radius of
  // 0.25 stays clear and 0.35 touches. The ball's bounding box begins at 0.95, inside the zone's,
  // so the two are a candidate pair from the start and no new box overlap announces the change.
  std::vector<std::string> journal;
  SceneObject* zone = nullptr;
  Collider* ball = nullptr;
  load([&](Scene& s) {
    zone = &box(s, "Zone", {0, 0, 0}, glm::vec3(2.f));
    zone->getComponent<Collider>()->setTrigger(true);
    probe(*zone, journal);
    SceneObject& b = box(s, "Ball", {1.2f, 1.2f, 0});
    ball = b.getComponent<Collider>();
    ball->setShape(static_cast<int32_t>(engine::ShapeKind::Sphere));
    ball->setRadius(0.25f);  // 0.28 from the corner
  });
  eng.runFrames(3);
  EXPECT_TRUE(journal.empty());
  ball->setRadius(0.35f);
  eng.runFrames(2);
  EXPECT_EQ(journal, (std::vector<std::string>{"Zone<Ball"}));
  // Shrinking it ends the contact, so the next touch counts as a new entry.
  ball->setRadius(0.25f);
  eng.runFrames(2);
  // The corner moves to (1.1, 1.1), now 0.14 from the centre and within the ball's 0.25, so the
  // same pair enters again.
  zone->transform.setLocalPosition({0.1f, 0.1f, 0});
  eng.runFrames(2);
  EXPECT_EQ(journal, (std::vector<std::string>{"Zone<Ball", "Zone<Ball"}));
}

// The reach box surrounds the player's capsule completely, so it would report its own carrier at
// once if that counted. Kit shows that the trigger is working and lets others in. The player needs
// no floor, since nothing calls move on its controller.
TEST_F(PhysicsTest, ColliderUnderTheTriggersOwnBodyDoesNotEnterIt) {
  std::vector<std::string> journal;
  load([&](Scene& s) {
    SceneObject& p = player(s, {0, 0, 0});
    SceneObject& reach = box(s, "Reach", {0, 1, 0}, glm::vec3(3.f), &p);
    reach.getComponent<Collider>()->setTrigger(true);
    probe(reach, journal);
    box(s, "Kit", {1, 1, 0}, glm::vec3(0.3f));
  });
  eng.runFrames(3);
  EXPECT_EQ(journal, (std::vector<std::string>{"Reach<Kit"}));
}

// --- joining and leaving -----------------------------------------------------------------------

enum class SwitchOff { Self, Parent, Destroy };

// Three ways for a body to leave the world: its own object switched off, a parent switched off, or
// the object destroyed.
class LeaveWorldTest : public PhysicsTest, public ::testing::WithParamInterface<SwitchOff> {};

TEST_P(LeaveWorldTest, SwitchedOffBodyIsNotHitNorEntersAndReturnsWhereItsObjectIs) {
  std::vector<std::string> journal;
  SceneObject* holder = nullptr;
  SceneObject* crate = nullptr;
  load([&](Scene& s) {
    floorBox(s);
    SceneObject& zone = box(s, "Zone", {0, 2, 0}, {3, 2, 3});  // y 1..3: the resting crate is in
    zone.getComponent<Collider>()->setTrigger(true);
    probe(zone, journal);
    holder = &s.createObject("Holder");
    crate = &box(s, "Crate", {0, 3, 0}, glm::vec3(1.f), holder);
    crate->addComponent<RigidBody>();
  });
  eng.runFrames(120);
  // One entry, although the crate falls, lands and rests inside the zone for two seconds.
  ASSERT_EQ(journal, (std::vector<std::string>{"Zone<Crate"}));
  ASSERT_EQ(downAt(0, 0), "Crate");

  switch (GetParam()) {
    case SwitchOff::Self:
      crate->setActive(false);
      break;
    case SwitchOff::Parent:
      holder->setActive(false);
      break;
    case SwitchOff::Destroy:
      eng.scene()->destroy(*crate);
      break;
  }
  // Checked with no frame in between: leaving the world and vanishing from ray casts happen at
  // once.
  EXPECT_FALSE(crate->getComponent<Collider>()->inWorld());
  EXPECT_EQ(downAt(0, 0), "Floor");
  // Moved while off: no entry, no hit.
  crate->transform.setPosition({5, 2, 0});
  eng.runFrames(5);
  EXPECT_EQ(downAt(5, 0), "Floor");
  // Back inside the zone while still off, which may not raise an entry either.
  crate->transform.setPosition({0, 2, 0});
  eng.runFrames(5);
  EXPECT_EQ(journal.size(), 1u);
  // A destroyed object does not come back, so the rest applies to the other two ways.
  if (GetParam() == SwitchOff::Destroy) return;

  if (GetParam() == SwitchOff::Self) crate->setActive(true);
  if (GetParam() == SwitchOff::Parent) holder->setActive(true);
  float top = 0;
  // Queryable again at once, before any step, and at the place its transform was given while off:
  // y = 2 plus half the crate.
  EXPECT_EQ(downAt(0, 0, &top), "Crate");
  EXPECT_NEAR(top, 2.5f, 1e-3f);  // where its object was put, not where the body had been
  eng.runFrames(1);
  // The crate left the zone when it left the world, so coming back inside it is a new entry.
  EXPECT_EQ(journal, (std::vector<std::string>{"Zone<Crate", "Zone<Crate"}));
  // It also falls again and comes to rest on the floor: the body is a live one, not just a
  // collider that rays can hit.
  eng.runFrames(120);
  EXPECT_NEAR(crate->transform.position().y, 1.f, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(Physics, LeaveWorldTest,
                         ::testing::Values(SwitchOff::Self, SwitchOff::Parent, SwitchOff::Destroy));

// A template is a pattern for instantiate and must stay out of the simulation, children and joints
// included. Each copy needs bodies of its own, joined to each other and not to the template's.
TEST_F(PhysicsTest, TemplatesNeverJoinAndCopiesHaveTheirOwnBodies) {
  SceneObject* tpl = nullptr;
  load([&](Scene& s) {
    floorBox(s);
    tpl = &s.createTemplate("Crate");
    tpl->addComponent<Collider>();
    tpl->addComponent<RigidBody>();
    SceneObject& lid = box(s, "Lid", {0, 0.6f, 0}, {1, 0.2f, 1}, tpl);
    lid.addComponent<RigidBody>();
    // Points at the template's root. In a copy this reference has to become the copy's own root,
    // which is checked through child(0) below.
    lid.addComponent<engine::Joint>().connectedBody = tpl;
  });
  eng.runFrames(1);
  SceneObject& a = eng.scene()->instantiate(*tpl, {0, 5, 0}, kIdentity);
  SceneObject& b = eng.scene()->instantiate(*tpl, {4, 5, 0}, kIdentity);
  Collider* tc = tpl->getComponent<Collider>();
  Collider* ac = a.getComponent<Collider>();
  Collider* bc = b.getComponent<Collider>();
  EXPECT_FALSE(tc->inWorld());
  // Not merely outside the world: no runtime state has been made for it at all.
  EXPECT_EQ(tc->runtime, nullptr);
  ASSERT_TRUE(ac->inWorld());
  ASSERT_TRUE(bc->inWorld());
  // Sharing it would make the two copies one body, falling together.
  EXPECT_NE(ac->runtime.get(), bc->runtime.get());
  EXPECT_EQ(a.child(0)->getComponent<engine::Joint>()->connectedBody, &a);

  eng.runFrames(150);
  EXPECT_NEAR(a.transform.position().y, 1.f, 0.05f);
  EXPECT_NEAR(b.transform.position().y, 1.f, 0.05f);
  EXPECT_NEAR(b.transform.position().x, 4.f, 0.05f);
  // Exactly where it was made: after 150 frames of gravity the template has not moved.
  EXPECT_EQ(tpl->transform.position(), glm::vec3(0.f));
  EXPECT_EQ(downAt(4, 0), "Lid");
  EXPECT_FALSE(tc->inWorld());
}

TEST_F(PhysicsTest, ChildBodyFallsWithItsOwnBodyUnderAFallingParent) {
  SceneObject* parent = nullptr;
  SceneObject* child = nullptr;
  load([&](Scene& s) {
    floorBox(s);
    parent = &s.createObject("Parent");
    parent->transform.setLocalPosition({0, 5, 0});
    parent->addComponent<RigidBody>();
    child = &box(s, "Child", {3, 0, 0}, glm::vec3(1.f), parent);
    child->addComponent<RigidBody>();
  });
  // The parent's collider joins after its child's: writing the parent must not drag the child.
  parent->addComponent<Collider>();
  // A third of a second lowers both by a little over half a metre. A child that fell by itself and
  // was also carried along by its parent would sink twice as far, and the comparison of the two
  // heights would show it.
  eng.runFrames(20);
  EXPECT_LT(parent->transform.position().y, 4.5f);
  EXPECT_NEAR(child->transform.position().y, parent->transform.position().y, 1e-3f);
  EXPECT_NEAR(child->transform.position().x, 3.f, 1e-3f);
}

// The handle has a collider but no body of its own. It overlaps the crate, so if it acted as a
// separate solid thing it would push the crate sideways, which the narrow limit on x would catch.
TEST_F(PhysicsTest, ColliderUnderADynamicBodyMovesWithItAndDoesNotPushIt) {
  SceneObject* crate = nullptr;
  load([&](Scene& s) {
    floorBox(s);
    crate = &box(s, "Crate", {0, 3, 0});
    crate->addComponent<RigidBody>();
    box(s, "Handle", {0.4f, 0, 0}, glm::vec3(0.5f), crate);  // half inside the crate
  });
  eng.runFrames(150);
  glm::vec3 p = crate->transform.position();
  EXPECT_NEAR(p.x, 0.f, 0.01f);
  EXPECT_NEAR(p.y, 1.f, 0.03f);
  // At x = 0.55 the crate has ended at 0.5 while the handle reaches to 0.65. Finding it there
  // shows that it came down with the crate.
  EXPECT_EQ(downAt(0.55f, 0), "Handle");
}

TEST_F(PhysicsTest, KinematicBodyMovedByCodePushesDynamicBodies) {
  SceneObject* crate = nullptr;
  SceneObject* paddle = nullptr;
  load([&](Scene& s) {
    floorBox(s);
    crate = &box(s, "Crate", {0, 1, 0});
    crate->addComponent<RigidBody>();
    paddle = &box(s, "Paddle", {-2, 1.1f, 0}, {1, 1, 4});
    paddle->addComponent<RigidBody>().setKinematic(true);
  });
  // Lets the crate settle first, so that any sideways motion afterwards comes from the paddle.
  eng.runFrames(30);
  // Sixty moves of 0.05 take the paddle from -2 to 1, at 3 m/s. Small moves keep it in contact;
  // one jump would put it past or into the crate.
  for (int i = 0; i < 60; ++i) {
    paddle->transform.setLocalPosition(paddle->transform.localPosition() + glm::vec3(0.05f, 0, 0));
    eng.runFrames(1);
  }
  // The crate's weight may not hold the paddle back: a kinematic body ends exactly where code put
  // it.
  EXPECT_NEAR(paddle->transform.position().x, 1.f, 1e-4f);
  EXPECT_GT(crate->transform.position().x, 1.9f);  // stays ahead of the paddle's face at 1.5
}

// --- character controller ----------------------------------------------------------------------

// Drives a controller as the player's script would: walk velocity plus gravity.
struct Walker {
  engine::CharacterController& cc;
  // Downward speed carried from frame to frame, as move takes distances and keeps no speed for the
  // caller.
  float vy = 0.f;
  void frame(engine::Engine& eng, glm::vec3 walk) {
    const float dt = 1.f / 60.f;
    // isGrounded is read before the new move, so it tells how the previous one ended. Resetting vy
    // here also keeps the fall speed from building up while standing, which would make the walker
    // drop at once when it leaves an edge.
    if (cc.isGrounded()) vy = -1.f;  // keeps it pressed onto the floor
    vy -= 9.81f * dt;
    // move takes the distance for this frame in metres, so the speeds are multiplied by dt.
    cc.move(glm::vec3(walk.x * dt, vy * dt, walk.z * dt));
    eng.runFrames(1);
  }
};

struct FallCase {
  const char* name;
  float startY;
  float startSpeed;
};
void PrintTo(const FallCase& c, std::ostream* os) {
  *os << c.name;
}

class CharacterFallTest : public PhysicsTest, public ::testing::WithParamInterface<FallCase> {};

// At -300 m/s the walker covers 5 m in a frame, five times the floor's thickness, so testing only
// the end of each move would carry it through. After landing it must also stay: one more second
// may neither sink it nor lose the ground.
TEST_P(CharacterFallTest, LandsAndStandsOnTheFloor) {
  SceneObject* p = nullptr;
  load([&](Scene& s) {
    floorBox(s);
    p = &player(s, {0, GetParam().startY, 0});
  });
  Walker w{*p->getComponent<engine::CharacterController>(), GetParam().startSpeed};
  w.frame(eng, {});
  // After one frame both walkers are still in the air, near 3 and near 15, so being grounded must
  // not be the starting answer.
  EXPECT_FALSE(w.cc.isGrounded());
  for (int i = 0; i < 120; ++i) w.frame(eng, {});
  EXPECT_TRUE(w.cc.isGrounded());
  EXPECT_NEAR(p->transform.position().y, 0.5f, 0.03f);
  for (int i = 0; i < 60; ++i) w.frame(eng, {});
  EXPECT_TRUE(w.cc.isGrounded());
  EXPECT_NEAR(p->transform.position().y, 0.5f, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(Physics, CharacterFallTest,
                         ::testing::Values(FallCase{"Gravity", 3.f, 0.f},
                                           FallCase{"FiveMetresAFrame", 20.f, -300.f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without the wall, 1.5 s at (6, 3) would lead to x = 9, z = 4.5. The wall's face at 2.5 less the
// radius of 0.5 stops x at 2, while z has to arrive as if nothing were in the way.
TEST_F(PhysicsTest, CharacterIsStoppedByAWallAndSlidesAlongIt) {
  SceneObject* p = nullptr;
  load([&](Scene& s) {
    floorBox(s);
    box(s, "Wall", {3, 2, 0}, {1, 4, 40});  // face at x = 2.5
    p = &player(s, {0, 0.51f, 0});
  });
  Walker w{*p->getComponent<engine::CharacterController>()};
  for (int i = 0; i < 90; ++i) w.frame(eng, {6, 0, 3});
  glm::vec3 pos = p->transform.position();
  EXPECT_LE(pos.x, 2.f + 0.02f);
  EXPECT_GT(pos.x, 1.9f);
  EXPECT_NEAR(pos.z, 4.5f, 0.2f);  // kept its sideways speed along the wall
  EXPECT_NEAR(pos.y, 0.5f, 0.03f);
  // Touching a wall must not replace the floor as what the walker stands on.
  EXPECT_TRUE(w.cc.isGrounded());
}

struct StepCase {
  const char* name;
  float height;
  bool climbs;
};
void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.name;
}

class CharacterStepTest : public PhysicsTest, public ::testing::WithParamInterface<StepCase> {};

// Walking at 3 m/s for 1.5 s is enough to get well onto the step, which covers x from 2 to 6.
// Blocked, the centre stops a radius before the face, at 1.5; climbing, the feet end at 0.5 + h,
// for the low step 0.7.
TEST_P(CharacterStepTest, ClimbsOnlyStepsWithinItsStepOffset) {
  const float h = GetParam().height;
  SceneObject* p = nullptr;
  load([&](Scene& s) {
    floorBox(s);
    box(s, "Step", {4, 0.5f + h / 2, 0}, {4, h, 40});  // near face at x = 2
    p = &player(s, {0, 0.51f, 0});
  });
  Walker w{*p->getComponent<engine::CharacterController>()};
  for (int i = 0; i < 90; ++i) w.frame(eng, {3, 0, 0});
  glm::vec3 pos = p->transform.position();
  if (GetParam().climbs) {
    EXPECT_GT(pos.x, 3.f);
    EXPECT_NEAR(pos.y, 0.5f + h, 0.03f);
  } else {
    EXPECT_LE(pos.x, 1.5f + 0.02f);
    EXPECT_NEAR(pos.y, 0.5f, 0.03f);
  }
  EXPECT_TRUE(w.cc.isGrounded());
}

INSTANTIATE_TEST_SUITE_P(Physics, CharacterStepTest,
                         ::testing::Values(StepCase{"LowStep", 0.2f, true},
                                           StepCase{"KneeHighBlock", 0.8f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// No walking is asked for, so getting out has to come from the controller noticing that it starts
// inside something. Three frames must be enough to bring it back from 2.3 to 2.
TEST_F(PhysicsTest, CharacterPushedIntoAWallIsPushedOutOfIt) {
  SceneObject* p = nullptr;
  load([&](Scene& s) {
    floorBox(s);
    box(s, "Wall", {3, 2, 0}, {1, 4, 40});
    p = &player(s, {2.3f, 0.51f, 0});  // the capsule reaches 0.3 into the wall
  });
  Walker w{*p->getComponent<engine::CharacterController>()};
  for (int i = 0; i < 3; ++i) w.frame(eng, {});
  EXPECT_LE(p->transform.position().x, 2.f + 0.02f);
  EXPECT_TRUE(w.cc.isGrounded());
}

// A character standing still tests again for what it starts inside when what its box reaches
// changes without moving: a ball above its shoulder (within its bounding box, not touching it)
// grows into it and it is pushed out.
TEST_F(PhysicsTest, StillCharacterIsPushedOutOfWhatGrowsIntoIt) {
  SceneObject* p = nullptr;
  Collider* ball = nullptr;
  load([&](Scene& s) {
    floorBox(s);
    p = &player(s, {0, 0.51f, 0});  // the capsule's upper sphere: centre (0, 2.01, 0), radius 0.5
    SceneObject& b = box(s, "Ball", {0.45f, 2.45f, 0});
    ball = b.getComponent<Collider>();
    ball->setShape(static_cast<int32_t>(engine::ShapeKind::Sphere));
    ball->setRadius(0.1f);  // 0.03 apart
  });
  Walker w{*p->getComponent<engine::CharacterController>()};
  for (int i = 0; i < 5; ++i) w.frame(eng, {});
  glm::vec3 before = p->transform.position();
  // The ball is near but not touching, so it may not push yet. This also shows that any later
  // shift comes from its growth.
  EXPECT_NEAR(before.x, 0.f, 1e-4f);
  // From 0.1 to 0.3 with the centre unmoved: the gap of 0.03 becomes an overlap of about 0.17.
  ball->setRadius(0.3f);
  for (int i = 0; i < 3; ++i) w.frame(eng, {});
  // The centre of the capsule's upper sphere, 1.5 above the feet. It must end at least the sum of
  // the radii, 0.5 + 0.3, from the ball's centre, less 2 cm of tolerance.
  glm::vec3 top = p->transform.position() + glm::vec3(0, 1.5f, 0);
  EXPECT_GT(glm::distance(top, glm::vec3(0.45f, 2.45f, 0)), 0.8f - 0.02f);
}

// A character standing still on a floor makes the same move every frame; it still falls when
// the floor under it changes in any way, moved, switched off or made smaller without moving.
TEST_F(PhysicsTest, StillCharacterFallsWhenItsFloorChanges) {
  // Three ways to lose a floor. An answer remembered from the last identical move must be dropped
  // for each, so a check on the floor's position alone would not do.
  enum class Change { Moved, SwitchedOff, Shrunk };
  for (Change change : {Change::Moved, Change::SwitchedOff, Change::Shrunk}) {
    SCOPED_TRACE(static_cast<int>(change));
    SceneObject* p = nullptr;
    SceneObject* floor = nullptr;
    load([&](Scene& s) {
      box(s, "Ground", {0, -10, 0}, {40, 1, 40});  // top: -9.5
      floor = &box(s, "Floor", {0, 0, 0}, {4, 1, 4});
      // The capsule covers x from 1.2 to 2.2. The shrunk floor ends at x = 1, so nothing is left
      // under it even though the floor did not move.
      p = &player(s, {1.7f, 0.51f, 0});  // near the floor's edge at x = 2
    });
    Walker w{*p->getComponent<engine::CharacterController>()};
    for (int i = 0; i < 10; ++i) w.frame(eng, {});
    ASSERT_TRUE(w.cc.isGrounded());
    float stood = p->transform.position().y;
    if (change == Change::Moved) {
      glm::vec3 p = floor->transform.localPosition();
      p.y = -3.f;
      floor->transform.setLocalPosition(p);
    }
    if (change == Change::SwitchedOff) floor->setActive(false);
    if (change == Change::Shrunk) floor->getComponent<Collider>()->setSize({2, 1, 2});
    for (int i = 0; i < 30; ++i) w.frame(eng, {});
    // In half a second, starting at 1 m/s downwards, it drops about 1.7 m. That is past the limit
    // of 1 m, and the lowered floor at -2.5 and the ground at -9.5 are still out of reach.
    EXPECT_LT(p->transform.position().y, stood - 1.f);
  }
}

// --- ragdolls ----------------------------------------------------------------------------------

class RagdollTest : public PhysicsTest, public ::testing::WithParamInterface<bool> {};

// Three bars in a row; each joint sits at the near end of its bar, the far end of the one before.
TEST_P(RagdollTest, JointedBodiesFallAndStayConnected) {
  // The loose round is the control: the same bars and the same push without joints must come
  // apart, or the jointed round would prove nothing.
  const bool jointed = GetParam();
  std::vector<SceneObject*> parts;
  load([&](Scene& s) {
    floorBox(s);
    const char* names[] = {"Hips", "Thigh", "Shin"};
    for (int i = 0; i < 3; ++i) {
      SceneObject& o = box(s, names[i], {static_cast<float>(i), 5, 0}, {1, 0.3f, 0.3f});
      // Shifts the box so that the object's origin is at the bar's near end and its far end at
      // local x = 1. That makes the origin the place of the joint to the bar before.
      o.getComponent<Collider>()->setCenter({0.5f, 0, 0});
      o.addComponent<RigidBody>();
      // parts.back() is still the previous bar here, as this one is added only afterwards. The
      // first bar has nothing to join.
      if (jointed && i > 0) o.addComponent<engine::Joint>().connectedBody = parts.back();
      parts.push_back(&o);
    }
  });
  eng.runFrames(1);
  // The push acts at the near end of the last bar, not at its middle, so it turns the bar as well
  // and pulls hard at the joint.
  parts[2]->getComponent<RigidBody>()->addImpulse({0, 3, 4}, parts[2]->transform.position());
  float widest = 0;
  for (int i = 0; i < 150; ++i) {
    eng.runFrames(1);
    for (int j = 1; j < 3; ++j) {
      // The far end of one bar and the near end of the next are the same point at the start, so
      // their distance is how far the joint has opened.
      glm::vec3 end = parts[j - 1]->transform.transformPoint({1, 0, 0});
      // The widest gap over all frames, so a joint that opens for a moment and closes again is
      // noticed too.
      widest = std::max(widest, glm::distance(end, parts[j]->transform.position()));
    }
  }
  EXPECT_LT(parts[0]->transform.position().y, 1.f);
  if (jointed)
    EXPECT_LT(widest, 0.1f);
  else
    EXPECT_GT(widest, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Physics, RagdollTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Jointed" : "Loose"; });

// --- bad content and bad calls -----------------------------------------------------------------

struct BadCase {
  // build adds the bad thing to the scene and act, which may be empty, does the bad thing before
  // each frame. logged is a part of the line that must appear.
  const char* name;
  std::function<void(Scene&)> build;
  std::function<void(engine::Engine&)> act;
  const char* logged;
};
// Keeps test listings readable: the case's name instead of its bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

class BadInputTest : public PhysicsTest, public ::testing::WithParamInterface<BadCase> {};

// Each case logs what is wrong, and a healthy crate next to it still falls.
TEST_P(BadInputTest, IsLoggedAndSkipped) {
  const BadCase& c = GetParam();
  SceneObject* sentinel = nullptr;
  load([&](Scene& s) {
    floorBox(s);
    // Stands at (10, 10), well away from the bad objects, so that it is affected only if the whole
    // world is.
    sentinel = &box(s, "Sentinel", {10, 5, 10});
    sentinel->addComponent<RigidBody>();
    // Runs last, so a case can find Floor and Sentinel by name.
    c.build(s);
  });
  for (int i = 0; i < 30; ++i) {
    // Repeated before each of the 30 frames, so a bad call must be survived again and again, not
    // just once.
    if (c.act) c.act(eng);
    eng.runFrames(1);
  }
  EXPECT_TRUE(logged(c.logged)) << c.logged;
  glm::vec3 p = sentinel->transform.position();
  // A NaN that spread through the solver would show here first. The limits below then ask that the
  // crate has fallen, to about 3.8, and has not gone through the floor.
  EXPECT_TRUE(std::isfinite(p.y));
  EXPECT_LT(p.y, 5.f);
  EXPECT_GT(p.y, 0.9f);
}

// A unit crate with a dynamic body, the usual victim for the cases below.
SceneObject& crateAt(Scene& s, const char* name, glm::vec3 pos) {
  SceneObject& o = box(s, name, pos);
  o.addComponent<RigidBody>();
  return o;
}

// Most expected messages begin with the object's name, so someone mending a scene can find the
// culprit. Where an object is bad from the start act is null; a case that breaks a running world
// builds good content first and spoils it in act.
INSTANTIATE_TEST_SUITE_P(
    Physics, BadInputTest,
    ::testing::Values(
        BadCase{"JointWithoutConnectedBody",
                [](Scene& s) {
                  crateAt(s, "Arm", {0, 5, 0}).addComponent<engine::Joint>();
                },
                nullptr, "Arm: Joint has no connectedBody"},
        BadCase{"JointToAStaticCollider",
                [](Scene& s) {
                  crateAt(s, "Arm", {0, 5, 0}).addComponent<engine::Joint>().connectedBody =
                      s.find("Floor");
                },
                nullptr, "connectedBody Floor has no active RigidBody"},
        BadCase{"JointToItself",
                [](Scene& s) {
                  SceneObject& o = crateAt(s, "Arm", {0, 5, 0});
                  o.addComponent<engine::Joint>().connectedBody = &o;
                },
                nullptr, "Arm: Joint is connected to its own object"},
        BadCase{"JointOnAnObjectWithoutBody",
                [](Scene& s) {
                  box(s, "Arm", {0, 5, 0}).addComponent<engine::Joint>().connectedBody =
                      s.find("Sentinel");
                },
                nullptr, "Arm: Joint has no active RigidBody"},
        BadCase{"RigidBodyWithoutCollider",
                [](Scene& s) { s.createObject("Ghost").addComponent<RigidBody>(); }, nullptr,
                "Ghost: RigidBody has no Collider"},
        BadCase{"NaNPositionOfABody",
                [](Scene& s) {
                  crateAt(s, "Lost", {kNaN, 5, 0});
                },
                nullptr, "Lost: non-finite position"},
        BadCase{"NaNPositionOfAStaticCollider",
                [](Scene& s) {
                  box(s, "Lost", {0, kNaN, 0});
                },
                nullptr, "Lost: non-finite position"},
        BadCase{"BodyMovedToNaNByCode",
                [](Scene& s) {
                  crateAt(s, "Lost", {0, 5, 0});
                },
                [](engine::Engine& e) {
                  e.scene()->find("Lost")->transform.setLocalPosition({0, kNaN, 0});
                },
                "Lost: non-finite position"},
        BadCase{"UnknownShape",
                [](Scene& s) {
                  box(s, "Odd", {0, 5, 0}).getComponent<Collider>()->setShape(7);
                },
                nullptr, "Odd: Collider has a bad shape"},
        BadCase{"NegativeSize",
                [](Scene& s) {
                  box(s, "Odd", {0, 5, 0}, {-1, 1, 1});
                },
                nullptr, "Odd: Collider has a bad shape"},
        BadCase{"ZeroMass",
                [](Scene& s) {
                  crateAt(s, "Light", {0, 5, 0}).getComponent<RigidBody>()->setMass(0);
                },
                nullptr, "Light: RigidBody mass 0 is not positive"},
        BadCase{"NaNImpulse",
                [](Scene& s) {
                  crateAt(s, "Hit", {0, 5, 0});
                },
                [](engine::Engine& e) {
                  e.scene()->find("Hit")->getComponent<RigidBody>()->addImpulse({kNaN, 0, 0},
                                                                                {0, 5, 0});
                },
                "Hit: addImpulse with a non-finite"},
        BadCase{
            "ControllerWithoutCollider",
            [](Scene& s) { s.createObject("Walker").addComponent<engine::CharacterController>(); },
            [](engine::Engine& e) {
              e.scene()->find("Walker")->getComponent<engine::CharacterController>()->move(
                  {0.1f, 0, 0});
            },
            "Walker: CharacterController has no Collider"},
        BadCase{"NaNFrameTime", [](Scene&) {}, [](engine::Engine& e) { e.advance(std::nan("")); },
                "not a valid frame time"},
        BadCase{"HugeFrameTime", [](Scene&) {}, [](engine::Engine& e) { e.advance(1e30); },
                "was clamped"}),
    [](const auto& info) { return std::string(info.param.name); });

// A bad position keeps the body out, but not for good: once the transform is finite it joins by
// itself and falls like any other, with nobody having to switch it off and on.
TEST_F(PhysicsTest, BodyAtANaNPlaceJoinsOnceMovedToAFiniteOne) {
  SceneObject* lost = nullptr;
  load([&](Scene& s) {
    floorBox(s);
    lost = &box(s, "Lost", {kNaN, 5, 0});
    lost->addComponent<RigidBody>();
  });
  eng.runFrames(3);
  EXPECT_FALSE(lost->getComponent<Collider>()->inWorld());
  lost->transform.setLocalPosition({0, 5, 0});
  eng.runFrames(150);
  EXPECT_TRUE(lost->getComponent<Collider>()->inWorld());
  EXPECT_NEAR(lost->transform.position().y, 1.f, 0.03f);
}

// The same collider is static, then kinematic, then dynamic, and has to change its kind in the
// running world each time. Only the last may fall, so the height stays exactly 5 until then.
TEST_F(PhysicsTest, BodyAddedAtRunTimeTurnsAStaticColliderIntoABody) {
  SceneObject* crate = nullptr;
  load([&](Scene& s) {
    floorBox(s);
    crate = &box(s, "Crate", {0, 5, 0});
  });
  eng.runFrames(10);
  EXPECT_EQ(crate->transform.position().y, 5.f);
  crate->addComponent<RigidBody>().setKinematic(true);
  eng.runFrames(10);
  EXPECT_EQ(crate->transform.position().y, 5.f);
  crate->getComponent<RigidBody>()->setKinematic(false);  // a ragdoll going limp
  eng.runFrames(150);
  EXPECT_NEAR(crate->transform.position().y, 1.f, 0.03f);
}

// --- registration ------------------------------------------------------------------------------

TEST(PhysicsTypes, RegisterOnceWithTheFieldsSceneFilesUse) {
  // Called twice on purpose: a repeated call must neither fail nor add the fields again, which the
  // comparison of sizes below would reveal.
  engine::registerPhysicsTypes();
  engine::registerPhysicsTypes();
  // These names are what scene files contain, so renaming or dropping one would break existing
  // content. Equal counts together with every name being found mean that there are no other
  // fields; a new one has to be added here as well.
  const std::vector<std::pair<std::string, std::vector<std::string>>> classes = {
      {"Collider", {"shape", "size", "radius", "height", "center", "isTrigger"}},
      {"RigidBody", {"mass", "isKinematic", "freezeRotation", "useGravity", "drag"}},
      {"Joint", {"connectedBody", "swingLimit", "twistLimit"}},
      {"CharacterController", {"stepOffset", "slopeLimit"}}};
  for (const auto& [name, fields] : classes) {
    const engine::ClassInfo* info = engine::Registry::get().find(name);
    // An ASSERT, because info is read right after it.
    ASSERT_NE(info, nullptr) << name;
    EXPECT_EQ(info->fields.size(), fields.size()) << name;
    for (const std::string& f : fields) EXPECT_NE(info->field(f), nullptr) << name << "." << f;
  }
}

}  // namespace
