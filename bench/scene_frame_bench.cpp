// One frame of the game's own mission scene "GamePlay" at level 20, the HUD up, and of a
// 1,000-enemy variant of it (extra enemies of the scene's templates spread along the scene's own
// routes), against Bullet alone stepping the same bodies through the same moves: the bodies the
// mission's world holds, with their shapes and flags, replayed from a recording of the frames the
// mission ran. "Fighting": the player stands at the mission's spawn point among the enemies;
// "Patrolling": the player stands on a floor far away, out of every enemy's sight.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/physics_internal.h"
#include "engine/reflection.h"  // the mission world's Bullet bodies, for the baseline
#include "engine/scene.h"
#include "fps/enemy_agent.h"
#include "fps/patrol_route.h"
#include "fps/player_controller.h"

namespace {

// Every run measures the same frames from the same start (ten seconds of the game), so the
// figure does not drift with how many frames a loaded machine gets through; the baseline
// replays exactly those frames.
constexpr int kFrames = 600;
constexpr float kFarAway = 3000.f;

struct Mission {
  app::Game game{app::GameOptions{1.0 / 60.0, ":memory:", "", 1}};
  engine::Engine& eng = game.engine();

  Mission(int enemies, bool fighting) {
    eng.store().setInt("Mode", 0);
    eng.store().setInt("Level", 20);
    eng.loadScene("GamePlay");
    engine::Scene& s = *eng.scene();
    // More enemies of the scene's own templates, spread along the scene's own routes.
    std::vector<fps::PatrolRoute*> routes = s.findAll<fps::PatrolRoute>();
    std::vector<const engine::SceneObject*> templates;
    for (const char* name : {"EnemyRagdoll", "EnemyPlain"})
      if (const engine::SceneObject* t = s.findTemplate(name)) templates.push_back(t);
    int have = static_cast<int>(s.findAll<fps::EnemyAgent>().size());
    for (int i = have; i < enemies && !routes.empty() && !templates.empty(); ++i) {
      fps::PatrolRoute* route = routes[static_cast<size_t>(i) % routes.size()];
      size_t n = route->pointCount();
      if (n == 0) continue;
      // Somewhere along one of the route's legs, so the crowd does not start in one spot.
      size_t leg = static_cast<size_t>(i / static_cast<int>(routes.size())) % n;
      float along = static_cast<float>((i * 7) % 10) / 10.f;
      glm::vec3 at = glm::mix(route->point(leg), route->point((leg + 1) % n), along);
      engine::SceneObject& e = s.instantiate(*templates[static_cast<size_t>(i) % templates.size()],
                                             at, glm::quat(1, 0, 0, 0));
      e.getComponent<fps::EnemyAgent>()->patrolRoute = route;
    }
    fps::PlayerController* player = fps::PlayerController::instance;
    if (player) {
      player->hitPoints = player->maxHitPoints = 1e9f;  // it must outlive any run
      if (!fighting) {
        engine::SceneObject& floor = s.createObject("FarFloor");
        floor.transform.setLocalPosition({kFarAway, -0.5f, kFarAway});
        auto& c = static_cast<engine::Collider&>(
            floor.addComponent(engine::Registry::get().find("Collider")->create()));
        c.setSize({40, 1, 40});
        player->transform().setPosition({kFarAway, 1.f, kFarAway});
      }
    }
    eng.runFrames(60);  // past the starts and the first sightings
  }

  int enemies() { return static_cast<int>(eng.scene()->findAll<fps::EnemyAgent>().size()); }
  btDiscreteDynamicsWorld& world() {
    return *eng.scene()->extension<engine::PhysicsWorld>().impl().world;
  }
};

// The mission world's bodies in a world of their own, moved through the recorded poses.
class Replay {
 public:
  explicit Replay(Mission& m) {
    btDiscreteDynamicsWorld& source = m.world();
    world_.setGravity(source.getGravity());
    const btCollisionObjectArray& objects = source.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
      const btRigidBody* from = btRigidBody::upcast(objects[i]);
      if (!from) continue;
      // The mission's own shapes: they outlive this world, and only the step is measured.
      btRigidBody::btRigidBodyConstructionInfo info(
          from->getMass(), nullptr, const_cast<btCollisionShape*>(from->getCollisionShape()),
          from->getLocalInertia());
      info.m_startWorldTransform = from->getWorldTransform();
      auto body = std::make_unique<btRigidBody>(info);
      body->setCollisionFlags(from->getCollisionFlags());
      body->setActivationState(from->getActivationState());
      const btBroadphaseProxy* proxy = from->getBroadphaseHandle();
      world_.addRigidBody(body.get(), proxy->m_collisionFilterGroup, proxy->m_collisionFilterMask);
      sources_.push_back(from);
      bodies_.push_back(std::move(body));
    }
    // The mission runs on; what each body did in each frame is what the replay does.
    for (int f = 0; f < kFrames; ++f) {
      m.eng.step();
      std::vector<btTransform> poses;
      for (const btRigidBody* b : sources_) poses.push_back(b->getWorldTransform());
      frames_.push_back(std::move(poses));
    }
  }
  ~Replay() {
    for (auto& b : bodies_) world_.removeRigidBody(b.get());
  }

  void step() {
    const std::vector<btTransform>& poses = frames_[next_];
    next_ = (next_ + 1) % frames_.size();
    for (size_t i = 0; i < bodies_.size(); ++i)
      if (!bodies_[i]->isStaticObject()) bodies_[i]->setWorldTransform(poses[i]);
    world_.stepSimulation(1.f / 60.f, 10, 1.f / 60.f);
  }
  size_t bodies() const { return bodies_.size(); }

 private:
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
  std::vector<const btRigidBody*> sources_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  std::vector<std::vector<btTransform>> frames_;
  size_t next_ = 0;
};

void sceneFrame(benchmark::State& state, bool fighting) {
  Mission m(static_cast<int>(state.range(0)), fighting);
  for (auto _ : state) m.eng.step();
  state.counters["enemies"] = m.enemies();
}

void sceneBullet(benchmark::State& state, bool fighting) {
  Mission m(static_cast<int>(state.range(0)), fighting);
  Replay replay(m);
  for (auto _ : state) replay.step();
  state.counters["enemies"] = m.enemies();
  state.counters["bodies"] = static_cast<double>(replay.bodies());
}

void BM_GamePlayFighting(benchmark::State& state) {
  sceneFrame(state, true);
}
void BM_GamePlayPatrolling(benchmark::State& state) {
  sceneFrame(state, false);
}
// The baselines, beside each.
void BM_GamePlayFightingBulletAlone(benchmark::State& state) {
  sceneBullet(state, true);
}
void BM_GamePlayPatrollingBulletAlone(benchmark::State& state) {
  sceneBullet(state, false);
}

// The level's own enemies, with more of them up to 20 and to 1,000.
#define SCENE_BENCH(fn)            \
  BENCHMARK(fn)                    \
      ->Arg(20)                    \
      ->Arg(1000)                  \
      ->Iterations(kFrames)        \
      ->Repetitions(5)             \
      ->ReportAggregatesOnly(true) \
      ->Unit(benchmark::kMicrosecond)
SCENE_BENCH(BM_GamePlayFighting);
SCENE_BENCH(BM_GamePlayFightingBulletAlone);
SCENE_BENCH(BM_GamePlayPatrolling);
SCENE_BENCH(BM_GamePlayPatrollingBulletAlone);

}  // namespace
