// A living ragdoll enemy is one body in the physics world; shots meeting it are looked through to
// the part they cross, and its parts' bodies and joints join the world only at its death. Sight
// is looked at every few frames, within range and angle.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "fps/hit_scan.h"
#include "tests/fps/fps_world.h"

namespace fps_test {
namespace {

class LivingBody : public FpsWorld {
 protected:
  EnemyParts enemy;
  SceneObject* arm = nullptr;
  SceneObject* wall = nullptr;

  // The player at the origin looking along +Z; the enemy 6 m ahead (facing the player) with a
  // body, a head and an arm sticking out to its side (world -X); a wall behind it.
  void build() {
    load([this](engine::Scene& s) {
      addGround(s);
      addPlayer(s);
      addMission(s);
      enemy = addEnemy(s, {0, 0, 6});
      SceneObject& root = enemy.agent->object();
      arm = &s.createObject("Arm", &root);
      arm->transform.setLocalPosition({0.7f, 1.3f, 0});
      auto& c = addCollider(*arm);
      c.setShape(static_cast<int32_t>(engine::ShapeKind::Capsule));
      c.setRadius(0.08f);
      c.setHeight(0.6f);
      arm->transform.setLocalRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0, 0, 1)));
      arm->addComponent<engine::RigidBody>().setMass(4);
      addPhysics<engine::Joint>(*arm, "Joint").connectedBody = &enemy.body->object();
      auto& part = arm->addComponent<fps::BodyPart>();
      part.kind = static_cast<int32_t>(fps::BodyPartKind::Limb);
      part.damageMultiplier = 0.5f;
      wall = &addBox(s, "Wall", {0, 1.5f, 9}, {6, 3, 0.2f});
    });
    eng.runFrames(1);
  }
  engine::Collider* colliderOf(SceneObject& o) { return o.getComponent<engine::Collider>(); }
  fps::ShotResult shootAt(glm::vec3 point) {
    player->aimAt(point);
    return gun->shoot(*player);
  }
};

TEST_F(LivingBody, IsOneBodyInTheWorldUntilItDies) {
  build();
  engine::Collider* living = enemy.agent->livingBody();
  ASSERT_NE(living, nullptr);
  EXPECT_EQ(&living->object(), &enemy.agent->object());
  EXPECT_TRUE(living->inWorld());
  EXPECT_FALSE(living->visible) << "the parts are what is drawn";
  for (fps::BodyPart* p : enemy.agent->bodyParts()) {
    EXPECT_FALSE(colliderOf(p->object())->inWorld()) << p->object().name();
    EXPECT_TRUE(colliderOf(p->object())->visible) << p->object().name();
  }
  eng.log().take();
  eng.runFrames(30);
  for (const std::string& line : eng.log().lines())
    EXPECT_EQ(line.find("Joint"), std::string::npos) << "a waiting joint is no fault: " << line;

  enemy.agent->applyDamage(500, fps::HitInfo{}, enemy.body);
  EXPECT_EQ(enemy.agent->livingBody(), nullptr);
  EXPECT_FALSE(living->inWorld());
  for (fps::BodyPart* p : enemy.agent->bodyParts()) {
    EXPECT_TRUE(colliderOf(p->object())->inWorld()) << p->object().name();
    EXPECT_FALSE(p->object().getComponent<engine::RigidBody>()->isKinematic());
  }
  // The joints hold the ragdoll together as it falls.
  eng.runFrames(90);
  glm::vec3 body = enemy.body->transform().position();
  EXPECT_LT(enemy.head->transform().position().y, 1.8f - 0.3f);
  EXPECT_LT(glm::distance(enemy.head->transform().position(), body), 1.2f);
  EXPECT_LT(glm::distance(arm->transform.position(), body), 1.4f);
}

TEST_F(LivingBody, ShotsAreLookedThroughToThePartTheyCross) {
  struct Case {
    const char* aim;
    glm::vec3 point;
    const char* part;  // "" for the wall behind
  };
  const Case cases[] = {
      {"head", {0, 1.8f, 6}, "Head"},
      {"body", {0, 1.0f, 6}, "Body"},
      {"arm", {-0.8f, 1.3f, 6}, "Arm"},
      // Inside the enemy's one box, beside its head and above its arm: on to the wall.
      {"gap beside the head", {-0.5f, 1.8f, 6}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aim);
    build();
    fps::ShotResult shot = shootAt(c.point);
    ASSERT_TRUE(shot.hit);
    if (std::string(c.part).empty()) {
      // The world's own ray meets the enemy's box there: only the look through lets it pass.
      engine::RaycastHit raw;
      auto& world = eng.scene()->extension<engine::PhysicsWorld>();
      ASSERT_TRUE(
          world.raycast(player->aimOrigin(), player->aimDirection(), 100, raw, &player->object()));
      EXPECT_EQ(raw.object, &enemy.agent->object());
      EXPECT_EQ(shot.object, wall);
      EXPECT_EQ(shot.enemy, nullptr);
      EXPECT_FLOAT_EQ(enemy.agent->hitPoints, 100);
      continue;
    }
    ASSERT_NE(shot.part, nullptr);
    EXPECT_EQ(shot.part->object().name(), c.part);
    EXPECT_EQ(shot.object, &shot.part->object());
    EXPECT_EQ(shot.enemy, enemy.agent);
    EXPECT_LT(enemy.agent->hitPoints, 100);
  }
}

TEST_F(LivingBody, KillingShotPushesThePartItHit) {
  build();
  gun->damage = 500;
  fps::ShotResult shot = shootAt({0, 1.8f, 6});
  ASSERT_EQ(shot.part, enemy.head);
  EXPECT_TRUE(enemy.agent->ragdollActive());
  eng.runFrames(10);
  EXPECT_GT(enemy.head->transform().position().z, 6.02f) << "knocked back along the shot";
}

// Each part's shape is kept in world space between rays; whatever moves or reshapes a part after
// a ray has looked at it must still be seen by the next ray, exactly where a fresh look puts it.
TEST_F(LivingBody, PartsAreHitWhereTheyAreNowAfterTheyChange) {
  const glm::vec3 ahead(0, 0, 1);
  // The arm lies along world X at x -1.0..-0.4, y 1.3, z 6 (radius 0.08).
  const glm::vec3 armBefore(-0.8f, 1.3f, 0);
  struct Case {
    const char* change;
    std::function<void()> apply;
    glm::vec3 armNow;  // a ray from here along +Z meets the arm now and not before
    bool stillAtBefore;
  };
  const Case cases[] = {
      {"arm moved down",
       [this] {
         glm::vec3 p = arm->transform.localPosition();
         p.y = 1.0f;
         arm->transform.setLocalPosition(p);
       },
       {-0.8f, 1.0f, 0},
       false},
      {"arm stood upright",
       [this] { arm->transform.setLocalRotation(glm::quat(1, 0, 0, 0)); },
       {-0.7f, 1.55f, 0},
       false},
      {"arm scaled up",
       [this] { arm->transform.setLocalScale(glm::vec3(4.f)); },
       {-0.8f, 1.55f, 0},
       true},
      {"arm's collider thickened",
       [this] { colliderOf(*arm)->setRadius(0.3f); },
       {-0.8f, 1.55f, 0},
       true},
      {"arm's collider moved off its centre",
       [this] {
         colliderOf(*arm)->setCenter({0.5f, 0, 0});
       },
       {-0.8f, 1.8f, 0},
       false},
      {"whole enemy walked aside",
       [this] {
         engine::Transform& t = enemy.agent->object().transform;
         t.setLocalPosition({2.f, t.localPosition().y, t.localPosition().z});
       },
       {1.2f, 1.3f, 0},
       false},
      {"whole enemy put under an object standing aside",
       [this] {
         engine::Scene& s = *eng.scene();
         SceneObject& holder = s.createObject("Holder");
         holder.transform.setLocalPosition({2.f, 0, 0});
         s.reparent(enemy.agent->object(), &holder);
       },
       {1.2f, 1.3f, 0},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    build();
    engine::RaycastHit hit;
    ASSERT_TRUE(enemy.agent->locateHit(armBefore, ahead, hit));  // the arm as it was, kept
    ASSERT_EQ(hit.object, arm);
    ASSERT_FALSE(enemy.agent->locateHit(c.armNow, ahead, hit) && hit.object == arm);

    c.apply();
    ASSERT_TRUE(enemy.agent->locateHit(c.armNow, ahead, hit));
    EXPECT_EQ(hit.object, arm);
    float fresh = 0.f;
    glm::vec3 normal(0.f);
    ASSERT_TRUE(fps::rayHitsShape(*colliderOf(*arm), c.armNow, ahead, fresh, normal));
    EXPECT_EQ(hit.distance, fresh) << "the same answer as a look at the part itself";
    EXPECT_EQ(hit.normal, normal);
    bool before = enemy.agent->locateHit(armBefore, ahead, hit) && hit.object == arm;
    EXPECT_EQ(before, c.stillAtBefore);
  }
}

// Rays look into living enemies: through the gaps between their parts, on past a crowd, to the
// part or the wall behind, and a crowd of eight stops them.
class LookInto : public FpsWorld {
 protected:
  std::vector<EnemyParts> crowd;
  SceneObject* wall = nullptr;

  struct Box {
    const char* name;
    glm::vec3 centre, size;
  };
  // Enemies (blind, facing -Z) at `feet`; a wall across +Z at z = 20, and `boxes`. No player:
  // rays are cast from anywhere.
  void build(const std::vector<glm::vec3>& feet, const std::vector<Box>& boxes = {}) {
    load([&](engine::Scene& s) {
      addGround(s);
      crowd.clear();
      for (size_t i = 0; i < feet.size(); ++i)
        crowd.push_back(addEnemy(s, feet[i], true, nullptr, "Enemy" + std::to_string(i)));
      wall = &addBox(s, "Wall", {0, 1.5f, 20}, {40, 3, 0.2f});
      for (const Box& b : boxes) addBox(s, b.name, b.centre, b.size);
    });
    eng.runFrames(1);
  }
  engine::PhysicsWorld& world() { return eng.scene()->extension<engine::PhysicsWorld>(); }
};

TEST_F(LookInto, RaysGoBetweenThePartsOfEnemiesToWhatIsBehind) {
  const glm::vec3 ahead(0, 0, 1);
  // `count` enemies in a row along +Z from z = `first`, `apart` metres apart.
  auto row = [](int count, float first, float apart) {
    std::vector<glm::vec3> feet;
    for (int i = 0; i < count; ++i) feet.push_back({0, 0, first + apart * static_cast<float>(i)});
    return feet;
  };
  // Twenty enemies standing inside each other's boxes, each a millimetre further along +Z and
  // nearer the line x = 0: a ray along it at head height enters every box before it meets a
  // head, and meets the last one's head first (at 5.819), deepest in its box.
  auto pile = [] {
    std::vector<glm::vec3> feet;
    for (int i = 0; i < 20; ++i) {
      float depth = 0.2f - 0.004f * static_cast<float>(19 - i);  // head's front to its centre
      feet.push_back(
          {std::sqrt(std::max(0.f, 0.04f - depth * depth)), 0, 6 + 0.001f * static_cast<float>(i)});
    }
    return feet;
  };
  struct Case {
    const char* name;
    std::vector<glm::vec3> enemies;
    glm::vec3 origin, dir;
    float maxDistance;
    const char* expected;  // the hit object's path, "" for none
    std::vector<Box> boxes = {};
    float distance = -1;  // where it is hit, when the case says
  };
  // The enemies' parts: a body box x in [-0.3, 0.3], y in [0.4, 1.6], z within 0.2 of the feet,
  // and a head of radius 0.2 at y = 1.8; the enemy's box holds them with 0.02 to spare. At
  // x = 0.25, y = 1.95 a ray passes beside the head, inside the enemy's box.
  const Case cases[] = {
      {"head on", {{0, 0, 6}}, {0, 1.8f, 0}, ahead, 100, "Enemy0/Head"},
      {"through a crowd's gaps to the head behind",
       {{0, 0, 6}, {0, 0, 8}, {0, 0, 10}, {0.25f, 0, 12}},
       {0.25f, 1.95f, 0},
       ahead,
       100,
       "Enemy3/Head"},
      // What stands inside an enemy's box is hit where the ray meets it.
      {"gap, then a wall inside the enemy's box",
       {{0, 0, 6}},
       {0.25f, 1.95f, 0},
       ahead,
       100,
       "Screen",
       {{"Screen", {0, 1.5f, 6.15f}, {4, 3, 0.04f}}},
       6.13f},
      {"a wall inside the enemy's box, in front of its body",
       {{0, 0, 6}},
       {0, 1.f, 0},
       ahead,
       100,
       "Screen",
       {{"Screen", {0, 1.5f, 5.785f}, {4, 3, 0.006f}}},
       5.782f},
      // Enemy0's box reaches x = 0.32, past its body (0.3); Enemy1's body starts at x = 0.1.
      {"gap, then a neighbour standing inside the enemy's box",
       {{0, 0, 6}, {0.4f, 0, 6.1f}},
       {0.31f, 1.5f, 0},
       ahead,
       100,
       "Enemy1/Body",
       {},
       5.9f},
      {"through a crowd's gaps to the wall",
       {{0, 0, 6}, {0, 0, 8}, {0, 0, 10}, {0, 0, 12}, {0, 0, 14}},
       {0.25f, 1.95f, 0},
       ahead,
       100,
       "Wall"},
      // A crowd stops a ray once it has gone between the parts of eight enemies.
      {"between seven to the wall", row(7, 4, 1.5f), {0.25f, 1.95f, 0}, ahead, 100, "Wall"},
      {"between eight: stopped", row(8, 4, 1.5f), {0.25f, 1.95f, 0}, ahead, 100, ""},
      {"between forty: stopped", row(40, 2, 0.4f), {0.25f, 1.95f, 0}, ahead, 100, ""},
      // More enemies than one ray keeps aside to look into after its walk, either way along.
      {"a crowd of forty, the nearest",
       row(40, 2, 0.4f),
       {0, 1, 0},
       ahead,
       100,
       "Enemy0/Body",
       {},
       1.8f},
      {"a pile of twenty, the nearest part in the last box",
       pile(),
       {0, 1.8f, 0},
       ahead,
       100,
       "Enemy19/Head",
       {},
       5.819f},
      {"a crowd of forty from behind, the nearest",
       row(40, 2, 0.4f),
       {0, 1, 19},
       {0, 0, -1},
       100,
       "Enemy39/Body",
       {},
       1.2f},
      {"along the body's side face", {{0, 0, 6}}, {0.3f, 1.f, 0}, ahead, 100, "Enemy0/Body"},
      {"grazing the box's edge", {{0, 0, 6}}, {0.32f, 1.f, 0}, ahead, 100, "Wall"},
      {"from the side through two",
       {{0, 0, 6}, {2, 0, 6}},
       {-5, 1.f, 6},
       {1, 0, 0},
       100,
       "Enemy0/Body"},
      {"short of the part", {{0, 0, 6}}, {0, 1.f, 0}, ahead, 5.79f, ""},
      {"gap, then short of the wall", {{0, 0, 6}}, {0.25f, 1.95f, 0}, ahead, 19, ""},
      {"up into the sky", {{0, 0, 6}}, {0, 1.f, 0}, {0, 1, 0}, 100, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.enemies, c.boxes);
    engine::RaycastHit hit;
    bool met = fps::hitScan(world(), c.origin, c.dir, c.maxDistance, hit, nullptr);
    ASSERT_EQ(met, *c.expected != 0);
    if (!met) continue;
    EXPECT_EQ(hit.object->path(), c.expected);
    EXPECT_EQ(hit.collider, hit.object->getComponent<engine::Collider>());
    EXPECT_NEAR(glm::dot(hit.point - c.origin, c.dir), hit.distance, 1e-4f);
    if (c.distance >= 0) {
      EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    }
  }
}

// hitScanReaches gives hitScan's answer to "is the hit under this object", stopping early when
// something else is met first; every ray is checked against hitScan's full walk.
TEST_F(LookInto, ReachesAnswersAsTheFullWalkDoes) {
  const glm::vec3 ahead(0, 0, 1);
  auto row = [](int count, float first, float apart) {
    std::vector<glm::vec3> feet;
    for (int i = 0; i < count; ++i) feet.push_back({0, 0, first + apart * static_cast<float>(i)});
    return feet;
  };
  struct Case {
    const char* name;
    std::vector<glm::vec3> enemies;
    std::vector<Box> boxes;
    const char* target;
    glm::vec3 origin, dir;
    float maxDistance;
    int reaches;  // hitScan's answer (1 yes, 0 no, -1 a tie the walk's order decides)
  };
  const Case cases[] = {
      {"through a crowd's gaps to the enemy behind",
       {{0, 0, 6}, {0, 0, 8}, {0.25f, 0, 10}},
       {},
       "Enemy2",
       {0.25f, 1.95f, 0},
       ahead,
       100,
       1},
      {"an enemy's body in front of the one looked for",
       {{0, 0, 6}, {0, 0, 8}},
       {},
       "Enemy1",
       {0, 1.f, 0},
       ahead,
       100,
       0},
      {"through a crowd's gaps to the wall",
       row(5, 6, 2),
       {},
       "Wall",
       {0.25f, 1.95f, 0},
       ahead,
       100,
       1},
      {"between seven to the wall", row(7, 4, 1.5f), {}, "Wall", {0.25f, 1.95f, 0}, ahead, 100, 1},
      {"between eight: stopped short of the wall",
       row(8, 4, 1.5f),
       {},
       "Wall",
       {0.25f, 1.95f, 0},
       ahead,
       100,
       0},
      {"a crate behind a wall",
       {},
       {{"Crate", {0, 1, 22}, {1, 1, 1}}},
       "Crate",
       {0, 1, 0},
       ahead,
       100,
       0},
      {"a crate inside an enemy's box, before its body",
       {{0, 0, 6}},
       {{"Screen", {0, 1.5f, 5.785f}, {4, 3, 0.006f}}},
       "Screen",
       {0, 1.f, 0},
       ahead,
       100,
       1},
      {"grazing a head to the enemy behind",
       {{0, 0, 6}, {0.2005f, 0, 8}},
       {},
       "Enemy1",
       {0.2005f, 1.8f, 0},
       ahead,
       100,
       1},
      {"two enemies in one place",
       {{0, 0, 6}, {0, 0, 6}},
       {},
       "Enemy1",
       {0, 1.8f, 0},
       ahead,
       100,
       -1},
      {"out of reach", {{0, 0, 6}}, {}, "Enemy0", {0, 1.f, 0}, ahead, 5.79f, 0},
      {"looking away", {{0, 0, 6}}, {}, "Enemy0", {0, 1.f, 0}, -ahead, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.enemies, c.boxes);
    SceneObject* target = eng.scene()->find(c.target);
    ASSERT_NE(target, nullptr);
    engine::RaycastHit hit;
    bool met = fps::hitScan(world(), c.origin, c.dir, c.maxDistance, hit, nullptr);
    bool under = false;
    for (const SceneObject* o = met ? hit.object : nullptr; o && !under; o = o->parent())
      under = o == target;
    if (c.reaches >= 0) {
      EXPECT_EQ(under, c.reaches == 1) << (met ? hit.object->path() : "no hit");
    }
    EXPECT_EQ(fps::hitScanReaches(world(), c.origin, c.dir, c.maxDistance, *target, nullptr),
              under);
  }
}

// The crowd's rule walked over everything the ray meets, with nothing left out early: the
// nearest part or body that counts, unless the ray went between the parts of eight enemies
// before it.
struct FullWalk final : engine::RayLookInto {
  glm::vec3 origin{0.f}, dir{0.f};
  float reach = 0.f;
  std::vector<float> gaps;
  bool look(engine::RaycastHit& h) override {
    auto* enemy = h.object->getComponent<fps::EnemyAgent>();
    if (!enemy || enemy->livingBody() != h.collider) return true;
    float entry = h.distance;
    if (enemy->locateHit(origin, dir, h)) return h.distance <= reach;
    gaps.push_back(entry);
    return false;
  }
  static bool cast(engine::PhysicsWorld& world, glm::vec3 origin, glm::vec3 direction,
                   float maxDistance, engine::RaycastHit& hit, size_t& gaps) {
    FullWalk walk;
    walk.origin = origin;
    walk.dir = direction / glm::length(direction);  // as hitScan makes it
    walk.reach = maxDistance;
    bool met = world.raycast(origin, walk.dir, maxDistance, hit, nullptr, false, &walk);
    std::sort(walk.gaps.begin(), walk.gaps.end());
    gaps = walk.gaps.size();
    if (walk.gaps.size() >= 8 && (!met || walk.gaps[7] < hit.distance)) return false;
    return met;
  }
};

// A thick crowd, turned every way, pairs of enemies standing in one place, crates among them:
// hitScan and hitScanReaches give the full walk's answers to the bit, whether a ray goes
// between many enemies or few.
TEST_F(LookInto, AThickCrowdAnswersAsTheFullWalkDoes) {
  std::mt19937 rng(5);
  auto uniform = [&](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(rng);
  };
  std::vector<glm::vec3> feet;
  for (int i = 0; i < 70; ++i)
    feet.push_back(i % 10 == 9 ? feet.back() : glm::vec3(uniform(-1, 1), 0, uniform(2, 18)));
  build(feet, {{"CrateA", {1, 1, 6}, {0.6f, 2, 0.6f}}, {"CrateB", {-2, 0.5f, 9}, {1, 1, 1}}});
  for (size_t i = 0; i < crowd.size(); i += 3)
    crowd[i].agent->object().transform.setLocalRotation(
        glm::angleAxis(uniform(0, 6.28f), glm::vec3(0, 1, 0)));
  eng.runFrames(1);
  int crowded = 0, reached = 0;
  for (int r = 0; r < 500; ++r) {
    SCOPED_TRACE(testing::Message() << "ray " << r);
    glm::vec3 from(uniform(-1.5f, 1.5f), uniform(0.3f, 2.2f), uniform(-1, 1));
    glm::vec3 to(uniform(-1.5f, 1.5f), uniform(0.2f, 2.2f), 22);
    // Most level with the tops of the heads, where a ray passes beside head after head.
    if (r % 3 != 0) from.y = to.y = uniform(1.96f, 2.01f);
    // Every fifth ray from an enemy's own eye, as sight looks; the rest from in front.
    if (r % 5 == 0)
      from = crowd[static_cast<size_t>(r) % crowd.size()].head->transform().position();
    glm::vec3 dir = glm::normalize(to - from);
    float maxDistance = r % 7 == 0 ? glm::length(to - from) * 0.5f : 40.f;
    engine::RaycastHit full, hit;
    size_t gaps = 0;
    bool met = FullWalk::cast(world(), from, dir, maxDistance, full, gaps);
    crowded += gaps >= 8;
    ASSERT_EQ(fps::hitScan(world(), from, dir, maxDistance, hit, nullptr), met);
    if (met) {
      EXPECT_EQ(hit.object, full.object);
      EXPECT_EQ(hit.distance, full.distance);
      EXPECT_EQ(hit.normal, full.normal);
    }
    // Whether it reaches one enemy, the topmost object of what it hit, the wall.
    const SceneObject* hitRoot = met ? full.object : wall;
    while (hitRoot->parent()) hitRoot = hitRoot->parent();
    const SceneObject* targets[] = {
        &crowd[static_cast<size_t>(r * 7) % crowd.size()].agent->object(), hitRoot, wall};
    for (const SceneObject* target : targets) {
      bool under = false;
      for (const SceneObject* o = met ? full.object : nullptr; o && !under; o = o->parent())
        under = o == target;
      reached += under;
      EXPECT_EQ(fps::hitScanReaches(world(), from, dir, maxDistance, *target, nullptr), under)
          << target->path();
    }
  }
  // Many rays went between the parts of eight enemies or more, many reached what they looked for.
  EXPECT_GT(crowded, 50);
  EXPECT_GT(reached, 100);
}

// A part moved after a ray kept its shape: the next ray sees it where it is, with the early
// answer as with the full walk.
TEST_F(LookInto, ReachesSeesAPartWhereItIsNow) {
  build({{0, 0, 6}, {0, 0, 8}});
  SceneObject& front = crowd[0].agent->object();
  SceneObject& behind = crowd[1].agent->object();
  const glm::vec3 from(0, 1.8f, 0), ahead(0, 0, 1);
  EXPECT_FALSE(fps::hitScanReaches(world(), from, ahead, 100, behind, nullptr));
  // The front enemy's head moved aside: the ray goes beside it to the head behind.
  crowd[0].head->transform().setLocalPosition({0.6f, 1.8f, 0});
  engine::RaycastHit hit;
  ASSERT_TRUE(fps::hitScan(world(), from, ahead, 100, hit, nullptr));
  EXPECT_EQ(hit.object, &crowd[1].head->object());
  EXPECT_TRUE(fps::hitScanReaches(world(), from, ahead, 100, behind, nullptr));
  EXPECT_FALSE(fps::hitScanReaches(world(), from, ahead, 100, front, nullptr));
}

class Sight : public FpsWorld {
 protected:
  std::vector<EnemyParts> enemies;
  void build(int count, float sightAngle = 360) {
    load([=, this](engine::Scene& s) {
      addGround(s);
      addPlayer(s);
      enemies.clear();
      for (int i = 0; i < count; ++i) {
        EnemyParts e = addEnemy(s, {2.f * static_cast<float>(i) - 4.f, 0, 10}, true, nullptr,
                                "Enemy" + std::to_string(i));
        e.agent->sightAngle = sightAngle;
        enemies.push_back(e);
      }
    });
    eng.runFrames(1);
  }
};

TEST_F(Sight, EveryEnemyNoticesThePlayerWithinAFewFramesOfItComingIntoRange) {
  build(5);  // blind: sight range 0
  eng.runFrames(3);
  for (EnemyParts& e : enemies) e.agent->sightRange = 25;
  std::vector<int> noticed(enemies.size(), -1);
  for (int frame = 1; frame <= 20; ++frame) {
    eng.runFrames(1);
    for (size_t i = 0; i < enemies.size(); ++i)
      if (noticed[i] < 0 && enemies[i].agent->state() == fps::EnemyState::Attack)
        noticed[i] = frame;
  }
  for (size_t i = 0; i < enemies.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(noticed[i], 1);
    EXPECT_LE(noticed[i], static_cast<int>(fps::EnemyAgent::kSightEveryFrames));
  }
  // Staggered: they do not all look in the same frame.
  EXPECT_NE(*std::min_element(noticed.begin(), noticed.end()),
            *std::max_element(noticed.begin(), noticed.end()));
}

TEST_F(Sight, AngleLimitsWhatAnEnemySees) {
  struct Case {
    float angle;
    float facingDegrees;  // 180 faces the player (the enemies stand at +Z)
    bool sees;
  };
  for (Case c : {Case{360, 0, true}, Case{90, 180, true}, Case{90, 0, false}}) {
    SCOPED_TRACE(testing::Message() << c.angle << " facing " << c.facingDegrees);
    build(1, c.angle);
    fps::EnemyAgent& e = *enemies[0].agent;
    e.transform().setLocalRotation(
        glm::angleAxis(glm::radians(c.facingDegrees), glm::vec3(0, 1, 0)));
    e.sightRange = 25;
    EXPECT_EQ(e.canSee(*player), c.sees);
  }
}

}  // namespace
}  // namespace fps_test
