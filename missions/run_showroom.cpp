/*
 * Shows one vehicle of the list and turns this object about the vertical each frame.
 */
#include "missions/run_showroom.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "maths/portable_rotation.h"

namespace missions {

void RunShowroom::Start() {
  const int32_t v = store().getInt("Vehicle");
  const size_t shown =
      v >= 1 && static_cast<size_t>(v) <= vehicles.size() ? static_cast<size_t>(v) - 1 : 0;
  for (size_t i = 0; i < vehicles.size(); ++i)
    if (vehicles[i]) vehicles[i]->setActive(i == shown);
}

void RunShowroom::Update() {
  // Each frame builds on the last rotation, so a single NaN step would stay in it.
  if (!std::isfinite(turnSpeed)) return;
  // Unscaled time keeps it turning while timeScale is 0.
  const float step = glm::radians(turnSpeed) * static_cast<float>(time().unscaledDeltaTime);
  // Normalizing stops rounding errors from piling up.
  transform().setLocalRotation(
      glm::normalize(maths::angleAxis(step, glm::vec3(0, 1, 0)) * transform().localRotation()));
}

void reflect(engine::ClassBuilder<RunShowroom>& c) {
  c.field("vehicles", &RunShowroom::vehicles).field("turnSpeed", &RunShowroom::turnSpeed);
}

}  // namespace missions
