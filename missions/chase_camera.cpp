#include "missions/chase_camera.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "maths/portable_rotation.h"
#include "missions/game_play_script.h"

namespace missions {

void ChaseCamera::Update() {
  if (!gamePlay || !gamePlay->target) return;
  const engine::Transform& car = gamePlay->target->transform;
  glm::vec3 forward = car.forward();
  forward.y = 0.f;
  // A car on its nose or roof has no heading of its own: keep the last one.
  if (glm::dot(forward, forward) > 1e-4f) heading_ = glm::normalize(forward);
  const glm::vec3 focus = car.position() + glm::vec3(0.f, lookHeight, 0.f);
  const glm::vec3 wanted = car.position() - heading_ * distance + glm::vec3(0.f, height, 0.f);
  glm::vec3 at = wanted;
  if (placed_) {
    const float k =
        1.f - maths::exp(-std::max(0.f, stiffness) * static_cast<float>(time().unscaledDeltaTime));
    at = glm::mix(transform().position(), wanted, k);
  }
  placed_ = true;
  if (!std::isfinite(at.x + at.y + at.z)) return;
  transform().setPosition(at);
  glm::vec3 look = focus - at;
  if (glm::dot(look, look) < 1e-6f) return;
  // Our cameras look along +Z; glm's look-at builds a -Z one.
  transform().setRotation(glm::quatLookAt(-glm::normalize(look), glm::vec3(0.f, 1.f, 0.f)));
}

void reflect(engine::ClassBuilder<ChaseCamera>& c) {
  c.field("gamePlay", &ChaseCamera::gamePlay)
      .field("distance", &ChaseCamera::distance)
      .field("height", &ChaseCamera::height)
      .field("lookHeight", &ChaseCamera::lookHeight)
      .field("stiffness", &ChaseCamera::stiffness);
}

}  // namespace missions
