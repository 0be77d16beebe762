// The package's events: hooks the game installs to run its own rules at fixed points of the
// package's calls. Each is raised inside the call that causes it (damage, heal, death, use, the
// weapon set's start), in the order documented at the raising function. An empty hook is skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>

namespace engine {
class SceneObject;
}

namespace fps {

class PlayerController;
class EnemyAgent;
class BodyPart;

// Who dealt a hit, for the damage paths of the player and the enemies.
struct HitInfo {
  bool fromPlayer = false;
  bool explosion = false;
  glm::vec3 attackerPosition{0.f};
};

struct Events {
  std::function<void(PlayerController&)> playerCreated;  // in its Awake, after `instance` is set
  std::function<void(PlayerController&)> playerStarted;  // in its Start, after "Tutorial" is read
  std::function<void(PlayerController&)> playerDamaged;  // after the damage is applied
  std::function<void(PlayerController&, bool fullAmount)> playerHealed;
  std::function<void(PlayerController&)> playerDied;  // after the package's own death handling
  std::function<void(EnemyAgent&, bool firstDeath)> enemyDiedRagdoll;
  std::function<void(EnemyAgent&)> enemyDiedPlain;
  std::function<void(EnemyAgent&, BodyPart&)> killingHeadShot;  // after the damage's death event
  std::function<void(PlayerController&, engine::SceneObject&)> used;
  // The weapon-order position the weapon set starts on; 1 when no hook is installed.
  std::function<int32_t()> weaponStartPosition;
  // Whether the switch control offers the weapon at this weapon-order position (the held one
  // aside, which it always may keep); every owned weapon when no hook is installed.
  std::function<bool(int32_t position)> weaponOffered;
};

// The one table of the process (the game installs its rules once, at registration).
Events& events();

}  // namespace fps
