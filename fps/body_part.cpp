/*
 * Links a hit location to its enemy and plays its head-shot sound. Enemy and audio source are
 * searched for at each call, not cached. EnemyAgent::applyDamage asks countHeadShot first and
 * plays the sound only on true.
 */
#include "fps/body_part.h"

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene_object.h"
#include "fps/effect_sound.h"
#include "fps/enemy_agent.h"

namespace fps {

EnemyAgent* BodyPart::agent() const {
  return object().getComponentInParent<EnemyAgent>();
}

bool BodyPart::countHeadShot() {
  if (rt_.headShotCounted) return false;
  rt_.headShotCounted = true;
  return true;
}

void BodyPart::playHeadShotSound() {
  // Leaves before the source lookup, so with effects switched off a missing source is not logged.
  if (!headShotSound || !effectSoundsOn(object())) return;
  auto* source = object().getComponentInParent<engine::AudioSource>();
  if (!source) {
    engine().log().write("BodyPart " + object().path() +
                         " has a head-shot sound but no AudioSource on it or its enemy");
    return;
  }
  source->PlayOneShot(headShotSound);
}

void reflect(engine::ClassBuilder<BodyPart>& c) {
  c.field("kind", &BodyPart::kind)
      .field("damageMultiplier", &BodyPart::damageMultiplier)
      .field("headShotSound", &BodyPart::headShotSound);
}

}  // namespace fps
