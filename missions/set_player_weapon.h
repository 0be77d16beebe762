// Marks the weapon chosen in the armoury in this run as owned, so that the player's weapon set
// starts on it. Runs at each activation and once more at the start, before the set chooses.
#pragma once

#include <vector>

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace engine {
class SceneObject;
}

namespace missions {

class SetPlayerWeapon : public engine::SceneScript {
 public:
  std::vector<engine::SceneObject*> weapons;  // the player's weapons, in armoury order

  void OnEnable() override;
  void Start() override;

 private:
  void setWeapon();
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<SetPlayerWeapon>& c);

}  // namespace missions
