/*
 * Each frame Update() brings the layout in line with the handedness setting, clears texts the
 * lesson has outgrown, and then points the arrow at the nearest living enemy. It reads the same
 * enemy counter as the tutorial's controller and keeps its own latch for the end. The bearing it
 * works out goes to arrowFor(), which needs no scene.
 */
#include "missions/tutorial_overlay.h"

#include <cmath>

#include "engine/of_scene.h"
#include "engine/reflection.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "foundation/player_settings.h"
#include "fps/enemy_agent.h"
#include "fps/player_controller.h"
#include "maths/portable_math.h"
#include "missions/enemy_spawn_script.h"

namespace missions {

// Arrow and words are rounded separately, so one diagonal arrow can go with two phrases: 30
// degrees gives arrow 1 and "Enemy ahead", 50 degrees gives arrow 1 and "Enemy to the right".
std::string TutorialOverlay::arrowFor(float bearing) {
  if (!std::isfinite(bearing)) bearing = 0.f;
  float b = std::fmod(bearing, 360.f);
  // fmod keeps the sign, so -90 becomes 270, which is the left.
  if (b < 0) b += 360.f;
  // Eight arrows, 45 degrees each, the first centred on straight ahead.
  static const char* const kArrows[] = {"\u2191", "\u2197", "\u2192", "\u2198",
                                        "\u2193", "\u2199", "\u2190", "\u2196"};
  // The remainder wraps the last half sector to the first: 340 gives floor(362.5 / 45) = 8, which
  // becomes arrow 0.
  int arrow = static_cast<int>(std::floor((b + 22.5f) / 45.f)) % 8;
  // Words by quarters: ahead within 45 degrees either side, behind likewise.
  int quarter = static_cast<int>(std::floor((b + 45.f) / 90.f)) % 4;
  static const char* const kWords[] = {"Enemy ahead", "Enemy to the right", "Enemy behind",
                                       "Enemy to the left"};
  return std::string(kArrows[arrow]) + " " + kWords[quarter];
}

void TutorialOverlay::Update() {
  // The setting is read every frame, as the HUD reads it.
  if (foundation::PlayerSettings::read(store()).leftHanded != isMirrored_) {
    isMirrored_ = !isMirrored_;
    for (engine::SceneObject* side : mirrored)
      if (side)
        side->visit([](engine::SceneObject& o) {
          if (auto* r = o.getComponent<engine::RectTransform>()) {
            // The flip undoes itself: x 0.1 with width 0.2 goes to 0.7 and back to 0.1. An object
            // reached twice in one pass would therefore not move.
            r->x = 1.f - r->x - r->width;
            if (r->aspectFit) r->anchorX = 1.f - r->anchorX;
          }
        });
  }
  // This must stay above the return on ended_, because the dialog opens after the kill.
  if (completionDialog && endText && completionDialog->activeInHierarchy())
    endText->setActive(false);
  EnemySpawnScript* counter = engine::ofScene<EnemySpawnScript>(scene());
  // The latch is never reset, so the count must be above 0 before the first Update().
  if (!ended_ && counter && counter->enemyCount <= 0) {
    ended_ = true;
    for (engine::SceneObject* hint : hints)
      if (hint) hint->setActive(false);
  }
  if (ended_ || !arrowText) return;

  // The nearest living enemy, seen from the player.
  fps::PlayerController* player = engine::ofScene<fps::PlayerController>(scene());
  if (!player) return;
  const glm::vec3 from = player->transform().position();
  const fps::EnemyAgent* nearest = nullptr;
  float best = 0.f;
  for (const fps::EnemyAgent* e : scene().findAll<fps::EnemyAgent>()) {
    if (e->isDead()) continue;
    float d = glm::distance(e->transform().position(), from);
    // The null test lets the first living enemy in, since best holds no real distance until then.
    if (!nearest || d < best) {
      nearest = e;
      best = d;
    }
  }
  if (!nearest) return;
  glm::vec3 to = nearest->transform().position() - from;
  glm::vec3 f = player->transform().forward(), r = player->transform().right();
  // Right goes first and forward second, so straight ahead is 0, right is 90 and left is -90.
  float bearing = glm::degrees(maths::atan2(glm::dot(to, r), glm::dot(to, f)));
  arrowText->text = arrowFor(bearing);
}

void reflect(engine::ClassBuilder<TutorialOverlay>& c) {
  c.field("hints", &TutorialOverlay::hints)
      .field("arrowText", &TutorialOverlay::arrowText)
      .field("endText", &TutorialOverlay::endText)
      .field("completionDialog", &TutorialOverlay::completionDialog)
      .field("mirrored", &TutorialOverlay::mirrored);
}

}  // namespace missions
