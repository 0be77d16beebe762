// The mode mapping for the loads back into a mission, shared by the mission controller and the
// results panel: "Mode" 0, 1 and 2 play "GamePlay", "GamePlay 1" and "GamePlay 2".
#pragma once

#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "engine/scene_object.h"

namespace missions {

inline constexpr const char* kMissionScenes[] = {"GamePlay", "GamePlay 1", "GamePlay 2"};

// Starts the owner's Wait0, Wait1 or Wait2 for "Mode" 0, 1 or 2. Any other value starts nothing
// and is logged; returns whether a load started.
template <class Owner>
bool startModeLoad(Owner& owner, int32_t mode) {
  switch (mode) {
    case 0:
      owner.StartRoutine(owner.Wait0());
      return true;
    case 1:
      owner.StartRoutine(owner.Wait1());
      return true;
    case 2:
      owner.StartRoutine(owner.Wait2());
      return true;
    default:
      owner.engine().log().write(owner.className() + " on " + owner.object().path() +
                                 ": \"Mode\" " + std::to_string(mode) +
                                 " is no mode; no mission is loaded");
      return false;
  }
}

}  // namespace missions
