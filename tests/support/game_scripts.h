// Driver scripts more than one test plays: the way into a mission and the ways through it.
#pragma once

#include <string>

#include "tests/support/steps.h"

namespace test_support {

// "Mode" `mode`'s mission scene at "Level" `level`, loaded.
inline Steps startMission(const std::string& scene, int mode, int level) {
  return {
      {"set Mode " + std::to_string(mode)},
      {"set Level " + std::to_string(level)},
      {"load " + scene},
  };
}

// On level 2 (two deaths to count): both ragdolls killed, and the results panel up 2.2 s later.
inline Steps winLevelTwo() {
  return {
      {"fps kill ragdoll"},
      {"fps kill ragdoll"},
      {"seconds 2.2"},
  };
}

// The tutorial loaded, its one enemy killed, and its results panel up 1.6 s later.
inline Steps finishTutorial() {
  return {
      {"load Tutorial"},
      {"fps kill ragdoll"},
      {"seconds 1.6"},
  };
}

}  // namespace test_support
