#include "missions/helthtriger.h"

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/reflection.h"
#include "engine/ui.h"
#include "fps/effect_sound.h"
#include "missions/level_manager_script.h"

namespace missions {

void Helthtriger::OnTriggerEnter(engine::Collider& other) {
  engine::SceneObject& kit = other.object();
  if (!kit.compareTag("Usable")) return;
  // A kit is only worth taking where there is a mission to keep the heal chance; a replaced
  // scene's controller may linger until the engine frees it.
  LevelManagerScript* mission = LevelManagerScript::instance;
  if (!mission || &mission->scene() != &scene()) {
    if (!reportedNoMission_)
      engine().log().write("Helthtriger on " + object().path() +
                           ": no mission controller in the scene; kits are left lying");
    reportedNoMission_ = true;
    return;
  }
  kit.setActive(false);
  mission->addHealChance();
  if (auto* source = object().getComponent<engine::AudioSource>()) {
    // An effect like the others: the sound-effects switch silences it.
    if (fps::effectSoundsOn(object())) source->PlayOneShot(pickupSound);
  } else if (!reportedNoSource_) {
    reportedNoSource_ = true;
    engine().log().write("Helthtriger on " + object().path() +
                         " has no AudioSource; the pickup plays no sound");
  }
  if (pickedhealth) {
    pickedhealth->object().setActive(true);
  } else if (!reportedNoLabel_) {
    reportedNoLabel_ = true;
    engine().log().write("Helthtriger on " + object().path() +
                         " has no pickedhealth; no pickup label is shown");
  }
  Invoke("HealthKitTxt", kLabelSeconds);
}

void Helthtriger::HealthKitTxt() {
  if (pickedhealth) pickedhealth->object().setActive(false);
}

void reflect(engine::ClassBuilder<Helthtriger>& c) {
  c.field("pickedhealth", &Helthtriger::pickedhealth)
      .field("pickupSound", &Helthtriger::pickupSound)
      .field("handPointer", &Helthtriger::handPointer)
      .handler("HealthKitTxt", &Helthtriger::HealthKitTxt);
}

}  // namespace missions
