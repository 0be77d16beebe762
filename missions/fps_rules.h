// The game's rules inside the first-person package's events: the pain overlay, the failed
// mission, the enemy counter and the head-shot label, health kits by use, and the weapon the
// player starts with.
#pragma once

namespace missions {

// Installs the rules into fps::events(), replacing whatever hooks were there. Called by
// registerMissionTypes(); tests call it again after replacing hooks.
void installFpsRules();

// In a scene without a mission controller (the tutorial) a dead player gets the scene again
// after this many seconds of real time.
inline constexpr double kRestartAfterDeathSeconds = 1.0;

}  // namespace missions
