// A small first-person scene for the package's tests: ground, a player with a camera and a gun,
// enemies with body parts, and the game's mission scripts (controller, counter, sound board).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/game_registry.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/reflection.h"
#include "engine/ui.h"
#include "foundation/audio_script.h"
#include "fps/body_part.h"
#include "fps/enemy_agent.h"
#include "fps/events.h"
#include "fps/patrol_route.h"
#include "fps/player_controller.h"
#include "fps/weapon.h"
#include "fps/weapon_set.h"
#include "missions/enemy_spawn_script.h"
#include "missions/fps_rules.h"
#include "missions/level_manager_script.h"
#include "shop/weapon_selection.h"
#include "tests/support/script_statics.h"

namespace fps_test {

using engine::SceneObject;

// Writes "<name> on" / "<name> off" into a shared trace when its object switches.
class SwitchProbe : public engine::SceneScript {
 public:
  std::string name;
  std::vector<std::string>* trace = nullptr;
  void OnEnable() override {
    if (trace) trace->push_back(name + " on");
  }
  void OnDisable() override {
    if (trace) trace->push_back(name + " off");
  }
};

struct EnemyParts {
  fps::EnemyAgent* agent = nullptr;
  fps::BodyPart* body = nullptr;
  fps::BodyPart* head = nullptr;
};

// Collider and Joint are made through their registry entries: their Bullet state is complete
// only inside the physics room, so their constructors cannot be used from here.
template <class T>
T& addPhysics(SceneObject& o, const char* className) {
  const engine::ClassInfo* info = engine::Registry::get().find(className);
  return static_cast<T&>(o.addComponent(info->create()));
}
inline engine::Collider& addCollider(SceneObject& o) {
  return addPhysics<engine::Collider>(o, "Collider");
}

class FpsWorld : public ::testing::Test {
 protected:
  test_support::FreshScriptStatics fresh;  // first: made before the engine, ended after it
  engine::Engine eng;
  engine::PhysicsSystem physics{eng};

  fps::PlayerController* player = nullptr;
  fps::WeaponSet* weaponSet = nullptr;
  fps::Weapon* gun = nullptr;
  missions::LevelManagerScript* mission = nullptr;
  missions::EnemySpawnScript* counter = nullptr;
  foundation::AudioScript* board = nullptr;
  SceneObject* painFade = nullptr;
  SceneObject* headShotText = nullptr;
  std::vector<std::string> trace;

  void SetUp() override {
    app::registerGameTypes();
    savedEvents_ = fps::events();
    missions::installFpsRules();
    eng.addSystem(&physics);
  }
  void TearDown() override { fps::events() = savedEvents_; }

  // Builds the scene "T" with `fill` and loads it; the pointers above are set by the helpers.
  void load(const std::function<void(engine::Scene&)>& fill, const std::string& name = "T") {
    eng.registerScene(name, [this, fill](engine::Scene& s, std::string&) {
      player = nullptr;
      weaponSet = nullptr;
      gun = nullptr;
      mission = nullptr;
      counter = nullptr;
      board = nullptr;
      fill(s);
      return true;
    });
    ASSERT_TRUE(eng.loadScene(name));
    eng.audio().takePlayed();
    trace.clear();
  }

  static SceneObject& addBox(engine::Scene& s, const std::string& name, glm::vec3 pos,
                             glm::vec3 size) {
    SceneObject& o = s.createObject(name);
    o.transform.setLocalPosition(pos);
    auto& c = addCollider(o);
    c.setShape(static_cast<int32_t>(engine::ShapeKind::Box));
    c.setSize(size);
    return o;
  }
  static SceneObject& addGround(engine::Scene& s) {
    return addBox(s, "Ground", {0, -0.5f, 0}, {200, 1, 200});
  }

  // The player stands at `feet`, facing +Z, with a camera 1.6 m above its feet and a gun
  // (damage 50, owned) at weapon-order position 1 behind the fallback at 0.
  fps::PlayerController& addPlayer(engine::Scene& s, glm::vec3 feet = {0, 0, 0}) {
    SceneObject& o = s.createObject("Player");
    o.transform.setLocalPosition(feet + glm::vec3(0, 0.9f, 0));  // the capsule's centre
    auto& c = addCollider(o);
    c.setShape(static_cast<int32_t>(engine::ShapeKind::Capsule));
    c.setRadius(0.4f);
    c.setHeight(1.8f);
    o.addComponent<engine::CharacterController>();
    player = &o.addComponent<fps::PlayerController>();
    SceneObject& cam = s.createObject("Camera", &o);
    cam.transform.setLocalPosition({0, 0.7f, 0});
    cam.addComponent<engine::Camera>();
    SceneObject& fallback = s.createObject("Knife", &cam);
    auto& knife = fallback.addComponent<fps::Weapon>();
    knife.damage = 10;
    knife.range = 2;
    SceneObject& g = s.createObject("Gun", &cam);
    gun = &g.addComponent<fps::Weapon>();
    gun->damage = 50;
    gun->owned = true;
    weaponSet = &o.addComponent<fps::WeaponSet>();
    weaponSet->weapons = {&knife, gun};
    return *player;
  }

  // An enemy at `feet` facing -Z, blind: a body box and a head sphere (the head carries the
  // head-shot sound), both with rigid bodies when `ragdoll`, else only the body has one.
  EnemyParts addEnemy(engine::Scene& s, glm::vec3 feet, bool ragdoll = true,
                      fps::PatrolRoute* route = nullptr, const std::string& name = "Enemy",
                      bool asTemplate = false) {
    EnemyParts e;
    SceneObject& root = asTemplate ? s.createTemplate(name) : s.createObject(name);
    root.transform.setLocalPosition(feet);
    root.transform.setLocalRotation(glm::angleAxis(glm::radians(180.f), glm::vec3(0, 1, 0)));
    e.agent = &root.addComponent<fps::EnemyAgent>();
    e.agent->patrolRoute = route;
    e.agent->sightRange = 0;  // blind unless a test wants it to look
    root.addComponent<engine::AudioSource>();

    SceneObject& body = s.createObject("Body", &root);
    body.transform.setLocalPosition({0, 1.f, 0});
    auto& bc = addCollider(body);
    bc.setShape(static_cast<int32_t>(engine::ShapeKind::Box));
    bc.setSize({0.6f, 1.2f, 0.4f});
    auto& bb = body.addComponent<engine::RigidBody>();
    bb.setKinematic(true);
    bb.setMass(30);
    e.body = &body.addComponent<fps::BodyPart>();

    SceneObject& head = s.createObject("Head", &root);
    head.transform.setLocalPosition({0, 1.8f, 0});
    auto& hc = addCollider(head);
    hc.setShape(static_cast<int32_t>(engine::ShapeKind::Sphere));
    hc.setRadius(0.2f);
    if (ragdoll) {
      auto& hb = head.addComponent<engine::RigidBody>();
      hb.setKinematic(true);
      hb.setMass(5);
      addPhysics<engine::Joint>(head, "Joint").connectedBody = &body;
    }
    e.head = &head.addComponent<fps::BodyPart>();
    e.head->kind = static_cast<int32_t>(fps::BodyPartKind::Head);
    e.head->damageMultiplier = 4;
    e.head->headShotSound = eng.audio().clip("part-headshot");
    return e;
  }

  fps::PatrolRoute& addRoute(engine::Scene& s, const std::vector<glm::vec3>& points,
                             const std::string& name = "Route") {
    SceneObject& r = s.createObject(name);
    auto& route = r.addComponent<fps::PatrolRoute>();
    for (size_t i = 0; i < points.size(); ++i)
      s.createObject("P" + std::to_string(i), &r).transform.setLocalPosition(points[i]);
    return route;
  }

  // The mission controller with its overlays (both off), the counter and the sound board.
  void addMission(engine::Scene& s, int32_t enemyCount = 3) {
    SceneObject& m = s.createObject("Mission");
    mission = &m.addComponent<missions::LevelManagerScript>();
    painFade = &s.createObject("PainFade", &m);
    headShotText = &s.createObject("HeadShotText", &m);
    painFade->setActive(false);
    headShotText->setActive(false);
    mission->painFade = painFade;
    mission->headShotText = headShotText;
    addProbe(*painFade, "pain");
    addProbe(*headShotText, "label");
    SceneObject& c = s.createObject("Counter");
    counter = &c.addComponent<missions::EnemySpawnScript>();
    counter->enemyCount = enemyCount;
    addBoard(s);
  }

  void addBoard(engine::Scene& s) {
    SceneObject& b = s.createObject("Sounds");
    b.addComponent<engine::AudioSource>();
    board = &b.addComponent<foundation::AudioScript>();
    board->headShotSound = eng.audio().clip("board-headshot");
    board->pickupHealthSound = eng.audio().clip("board-pickup");
  }

  void addProbe(SceneObject& o, const std::string& name) {
    auto& p = o.addComponent<SwitchProbe>();
    p.name = name;
    p.trace = &trace;
  }

  // Records the package's events into `trace`, then runs the installed rule.
  void recordEvents() {
    fps::Events& ev = fps::events();
    auto ragdoll = ev.enemyDiedRagdoll;
    ev.enemyDiedRagdoll = [this, ragdoll](fps::EnemyAgent& e, bool first) {
      trace.push_back(first ? "ragdoll death" : "ragdoll corpse hit");
      if (ragdoll) ragdoll(e, first);
    };
    auto plain = ev.enemyDiedPlain;
    ev.enemyDiedPlain = [this, plain](fps::EnemyAgent& e) {
      trace.push_back("plain death");
      if (plain) plain(e);
    };
    auto head = ev.killingHeadShot;
    ev.killingHeadShot = [this, head](fps::EnemyAgent& e, fps::BodyPart& p) {
      trace.push_back("head shot");
      if (head) head(e, p);
    };
    auto damaged = ev.playerDamaged;
    ev.playerDamaged = [this, damaged](fps::PlayerController& p) {
      trace.push_back("player damaged");
      if (damaged) damaged(p);
    };
    auto died = ev.playerDied;
    ev.playerDied = [this, died](fps::PlayerController& p) {
      trace.push_back("player died");
      if (died) died(p);
    };
    auto healed = ev.playerHealed;
    ev.playerHealed = [this, healed](fps::PlayerController& p, bool full) {
      trace.push_back(full ? "healed in full" : "healed to max");
      if (healed) healed(p, full);
    };
    auto used = ev.used;
    ev.used = [this, used](fps::PlayerController& p, engine::SceneObject& o) {
      trace.push_back("used " + o.name());
      if (used) used(p, o);
    };
  }

  // A hit from the player standing `distance` units from `part` along +X.
  static fps::HitInfo playerHitFrom(const fps::BodyPart& part, float distance) {
    fps::HitInfo h;
    h.fromPlayer = true;
    h.attackerPosition = part.transform().position() + glm::vec3(distance, 0, 0);
    return h;
  }

  int count(const std::string& clip) {
    int n = 0;
    for (const std::string& c : eng.audio().played()) n += c == clip ? 1 : 0;
    return n;
  }

 private:
  fps::Events savedEvents_;
};

}  // namespace fps_test
