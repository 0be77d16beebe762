/*
 * Counts down directly in the controller's mytime through a reference, so the controller and this
 * clock share one value.
 */
#include "missions/run_countdown.h"

#include <cmath>
#include <string>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/ui.h"
#include "missions/game_play_script.h"

namespace missions {

void RunCountdown::Update() {
  if (over_) return;
  if (!gamePlay) {
    if (!warned_) engine().log().write("RunCountdown on " + object().path() + " has no gamePlay");
    warned_ = true;
    return;
  }
  if (gamePlay->leaving()) return;
  float& left = gamePlay->mytime;
  // Infinity would never run down; any non-finite value becomes zero and ends the run this frame.
  if (!std::isfinite(left)) left = 0.f;
  left -= static_cast<float>(time().deltaTime);
  if (left <= 0.f) left = 0.f;
  if (timeLeftText) {
    timeLeftText->text = " " + std::to_string(wholeSeconds(left)) + " Sec";
    timeLeftText->color = left < warnBelow ? glm::vec4(1.f, 0.35f, 0.3f, 1.f) : glm::vec4(1.f);
  }
  // Comes after the label is drawn, so the last frame shows the clamped zero before TimeOver.
  if (left > 0.f) return;
  over_ = true;
  gamePlay->TimeOver();
}

void reflect(engine::ClassBuilder<RunCountdown>& c) {
  c.field("gamePlay", &RunCountdown::gamePlay)
      .field("timeLeftText", &RunCountdown::timeLeftText)
      .field("warnBelow", &RunCountdown::warnBelow);
}

}  // namespace missions
