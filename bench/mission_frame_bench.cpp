// One mission frame (scripts, the first-person package, physics) with N enemies of the game's
// own ragdoll template on a grid of square patrol routes, against Bullet alone stepping the same
// bodies. "Fighting": the player stands among them; "Patrolling": the player is far away.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_registry.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/reflection.h"
#include "engine/scene_file.h"
#include "fps/enemy_agent.h"
#include "fps/patrol_route.h"
#include "fps/player_controller.h"

namespace {

constexpr float kSpacing = 3.f;  // metres between the routes of the grid
constexpr float kRouteSide = 2.f;

// The game's enemy templates, read from the mission scene file.
const nlohmann::json& enemyTemplates() {
  // A function-local static, so the file is read and parsed on the first call alone. An unreadable
  // file gives empty text, on which the parse throws.
  static const nlohmann::json templates = [] {
    std::ifstream in(std::string(FPS_SCENES_DIR) + "/game_play.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str()).at("templates");
  }();
  return templates;
}

// Looks the class up by name in the registry, so registerGameTypes must have run before the first
// call; the cast relies on that name standing for engine::Collider.
engine::Collider& addCollider(engine::SceneObject& o) {
  return static_cast<engine::Collider&>(
      o.addComponent(engine::Registry::get().find("Collider")->create()));
}

struct Mission {
  engine::Engine eng;
  // Built from eng, so it has to stay declared after it.
  engine::PhysicsSystem physics{eng};

  Mission(int enemies, bool fighting) {
    app::registerGameTypes();
    eng.addSystem(&physics);
    // A fixed seed, so repeated runs draw from the same random sequence.
    eng.random().seed(1);
    eng.registerScene("Bench", [=](engine::Scene& s, std::string& error) {
      nlohmann::json doc = {{"scene", "Bench"},
                            {"objects", nlohmann::json::array()},
                            {"templates", enemyTemplates()}};
      if (!engine::buildScene(doc, "bench", s, error)) return false;
      engine::SceneObject& ground = s.createObject("Ground");
      // The ground is 1 thick, so a centre at -0.5 puts its top at y = 0; the player's 1.8 capsule
      // centred at 0.9 then just touches it.
      ground.transform.setLocalPosition({0, -0.5f, 0});
      addCollider(ground).setSize({2000, 1, 2000});

      engine::SceneObject& player = s.createObject("Player");
      // For 1000 enemies the grid is 32 wide and its routes span about -47 to 48, so 900 is far
      // outside it yet still on the ground, which reaches 1000.
      player.transform.setLocalPosition(fighting ? glm::vec3(0, 0.9f, 0)
                                                 : glm::vec3(900, 0.9f, 900));
      auto& capsule = addCollider(player);
      capsule.setShape(static_cast<int32_t>(engine::ShapeKind::Capsule));
      capsule.setRadius(0.4f);
      capsule.setHeight(1.8f);
      player.addComponent<engine::CharacterController>();
      auto& pc = player.addComponent<fps::PlayerController>();
      pc.hitPoints = pc.maxHitPoints = 1e9f;  // it must outlive any run
      s.createObject("Camera", &player).transform.setLocalPosition({0, 0.7f, 0});
      return true;
    });
    eng.loadScene("Bench");
    engine::Scene& s = *eng.scene();
    const engine::SceneObject* enemy = s.findTemplate("EnemyRagdoll");
    // The smallest square that holds them all: 10 enemies give 4 columns, 1000 give 32. The last
    // row may be partly filled.
    int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(enemies))));
    for (int i = 0; i < enemies; ++i) {
      // The grid is centred on the origin, leaving the player's own cell free.
      glm::vec3 corner((static_cast<float>(i % side) - side / 2.f) * kSpacing + 1.f, 0,
                       (static_cast<float>(i / side) - side / 2.f) * kSpacing + 1.f);
      engine::SceneObject& r = s.createObject("Route" + std::to_string(i));
      auto& route = r.addComponent<fps::PatrolRoute>();
      // The four points are children of the route object, made in order around the square. Their
      // positions include the corner, as the route object itself is not moved.
      for (glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(kRouteSide, 0, 0),
                          glm::vec3(kRouteSide, 0, kRouteSide), glm::vec3(0, 0, kRouteSide)})
        s.createObject("P", &r).transform.setLocalPosition(corner + p);
      engine::SceneObject& e = s.instantiate(*enemy, corner, glm::quat(1, 0, 0, 0));
      e.getComponent<fps::EnemyAgent>()->patrolRoute = &route;
    }
    eng.runFrames(30);  // past the starts and the first sightings
  }
};

void missionFrame(benchmark::State& state, bool fighting) {
  // Built before the timed loop, so loading the scene and the warm-up frames stay out of the
  // measurement.
  Mission m(static_cast<int>(state.range(0)), fighting);
  for (auto _ : state) m.eng.step();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MissionFrameFighting(benchmark::State& state) {
  missionFrame(state, true);
}
void BM_MissionFramePatrolling(benchmark::State& state) {
  missionFrame(state, false);
}
BENCHMARK(BM_MissionFrameFighting)->Arg(10)->Arg(20)->Arg(100)->Arg(1000)
    ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MissionFramePatrolling)->Arg(10)->Arg(20)->Arg(100)->Arg(1000)
    ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The baseline: Bullet alone, a ground, the player's capsule and one kinematic body per enemy
// (range(1) bodies each) walking the same square routes, stepped at the game's fixed step.
void BM_BulletAlone(benchmark::State& state) {
  const int enemies = static_cast<int>(state.range(0));
  const int perEnemy = static_cast<int>(state.range(1));
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, -9.81f, 0));
  // Declared after the world and before the bodies: locals are destroyed in reverse, so the bodies
  // go first, then the shapes they point to, then the world.
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  // Takes ownership of the shape. The mass of 0 makes Bullet mark the body static, and
  // setCollisionFlags replaces that mark, which is how the kinematic ones come about. Those must
  // not fall asleep, since the loop moves them every step.
  auto add = [&](btCollisionShape* shape, const btVector3& at, int flags) {
    shapes.emplace_back(shape);
    btRigidBody::btRigidBodyConstructionInfo info(0.f, nullptr, shape);
    info.m_startWorldTransform.setOrigin(at);
    bodies.push_back(std::make_unique<btRigidBody>(info));
    bodies.back()->setCollisionFlags(flags);
    if (flags & btCollisionObject::CF_KINEMATIC_OBJECT)
      bodies.back()->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(bodies.back().get());
  };
  // Bullet takes half extents, so this is the same 2000 by 1 by 2000 ground as in Mission.
  add(new btBoxShape(btVector3(1000, 0.5f, 1000)), btVector3(0, -0.5f, 0),
      btCollisionObject::CF_STATIC_OBJECT);
  // Bullet's capsule height leaves out the round caps: 1.0 + 2 * 0.4 gives the 1.8 of the
  // mission's player.
  add(new btCapsuleShape(0.4f, 1.0f), btVector3(0, 0.9f, 0),
      btCollisionObject::CF_KINEMATIC_OBJECT);
  int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(enemies))));
  std::vector<btVector3> corners;
  for (int i = 0; i < enemies; ++i) {
    btVector3 c((static_cast<float>(i % side) - side / 2.f) * kSpacing + 1.f, 0,
                (static_cast<float>(i / side) - side / 2.f) * kSpacing + 1.f);
    // The corner is stored once per body, so corners[i] belongs to bodies[i + 2], after the ground
    // and the player. The height is shared out: six bodies are 0.3 tall each, a single one 1.8.
    for (int k = 0; k < perEnemy; ++k) {
      corners.push_back(c);
      add(new btBoxShape(btVector3(0.3f, 0.9f / perEnemy, 0.3f)), c,
          btCollisionObject::CF_KINEMATIC_OBJECT);
    }
  }
  float t = 0;
  for (auto _ : state) {
    t += 1.f / 60.f;
    // The offset runs along x from 0 up to 2 and starts over: t = 1 gives 1.5, t = 1.5 gives 0.25.
    // The 0.9 lifts a full-height box to stand on the ground.
    btVector3 walk(std::fmod(t * 1.5f, kRouteSide), 0.9f, 0);
    for (size_t i = 0; i < corners.size(); ++i) {
      btTransform tr;
      tr.setIdentity();
      tr.setOrigin(corners[i] + walk);
      bodies[i + 2]->setWorldTransform(tr);
    }
    // The elapsed time equals the fixed step, so each call makes one substep and the limit of 10
    // is never reached.
    world.stepSimulation(1.f / 60.f, 10, 1.f / 60.f);
  }
  // The world holds plain pointers and outlives the bodies, so they must leave it before they are
  // destroyed.
  for (auto& b : bodies) world.removeRigidBody(b.get());
  // Counted per enemy, not per body, so one and six bodies an enemy compare directly.
  state.SetItemsProcessed(state.iterations() * enemies);
}
BENCHMARK(BM_BulletAlone)->Args({20, 1})->Args({1000, 1})->Args({1000, 6})
    ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
