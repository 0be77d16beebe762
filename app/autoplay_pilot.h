// The autoplay's hands in a mission: each frame it sets the input a player would give, through
// the first-person package's own path (engine::Input keys, the look input, Fire held) and the
// heal button, never around movement, aim or damage.
//
// Simple steering: fight the nearest living enemy in line of sight from where the player stands
// (turn toward it, fire while the aim rests on it); with none in sight walk toward the nearest
// living one, sliding along what blocks the way; when hurt with no heal chance left, fetch a
// health kit (walk onto it, tap Use on it), and take any kit near the way; press the heal button
// when hurt and a heal chance exists.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <set>
#include <vector>

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine
namespace fps {
class EnemyAgent;
class PlayerController;
}  // namespace fps

namespace app {

class Driver;

class MissionPilot {
 public:
  MissionPilot(engine::Engine& engine, Driver& driver);

  // Sets the input for the coming frame (nothing held when there is no living player).
  void steer();
  // Lets go of every key and the look, e.g. when the mission ends.
  void release();

  static constexpr float kHealAt = 60.f;  // hit points at or below which the player heals

 private:
  struct Sight {
    fps::EnemyAgent* enemy = nullptr;
    glm::vec3 point{0.f};
    float distance = 0.f;
    bool inSight = false;
  };

  void newMission();
  Sight chooseTarget(fps::PlayerController& p) const;
  engine::SceneObject* chooseKit(const glm::vec3& from) const;
  // Aims at the enemy and holds Fire while the aim rests on a living one.
  void fireAt(fps::PlayerController& p, const Sight& target);
  // Turns toward `point` as fast as a thumb would; returns the angle left over (degrees).
  float turnToward(fps::PlayerController& p, const glm::vec3& point);
  // Walks toward `goal` until `stopAt` metres from it, strafing around what blocks the way.
  void walkToward(fps::PlayerController& p, const glm::vec3& goal, float stopAt);
  bool blockedAlong(fps::PlayerController& p, float yawDegrees, float length) const;
  void useKit(fps::PlayerController& p, engine::SceneObject& kit);

  engine::Engine& engine_;
  Driver& driver_;
  uint64_t generation_ = 0;  // the scene the state below belongs to
  std::vector<engine::SceneObject*> kits_;
  std::set<engine::SceneObject*> unreachableKits_;
  engine::SceneObject* kit_ = nullptr;  // the kit walked to, and since when
  double kitSince_ = 0;  // real seconds of the engine
  int strafe_ = 1;       // +1 right, -1 left
  double strafeUntil_ = 0;
  glm::vec3 lastPosition_{0.f};
  double lastPositionTime_ = 0;
  bool wantedToMove_ = false;
  bool useHeld_ = false;  // Use went down last frame: let it up (a tap)
};

}  // namespace app
