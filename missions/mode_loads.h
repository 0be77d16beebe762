// The mode mapping for the loads back into a mission, shared by the mission controller and the
// results panel: "Mode" 0, 1 and 2 play "GamePlay", "GamePlay 1" and "GamePlay 2".
#pragma once

#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "engine/scene_object.h"
#include "foundation/loading_routine.h"

namespace missions {

inline constexpr const char* kMissionScenes[] = {"GamePlay", "GamePlay 1", "GamePlay 2"};

// Starts loading the mission of "Mode" 0, 1 or 2 behind the owner's loading bar (its
// `loadingbar` field, read as the load goes). Any other value starts nothing and is logged;
// returns whether a load started.
template <class Owner>
bool startModeLoad(Owner& owner, int32_t mode) {
  if (mode < 0 || mode > 2) {
    owner.engine().log().write(owner.className() + " on " + owner.object().path() + ": \"Mode\" " +
                               std::to_string(mode) + " is no mode; no mission is loaded");
    return false;
  }
  owner.StartRoutine(foundation::LoadingRoutine(
      owner.engine(), kMissionScenes[mode], &owner.loadingbar, foundation::LoadingVariant::Plain));
  return true;
}

}  // namespace missions
