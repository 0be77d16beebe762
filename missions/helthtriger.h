// The health-kit pickup by touch. It sits on a trigger volume that follows the player, with an
// audio source: a body tagged "Usable" (a kit) entering it is switched off and gives the mission
// controller one more heal chance, the pickup clip plays on this object's source and the pickup
// label shows for 1.5 seconds of scaled time. Every other body is ignored.
#pragma once

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace engine {
struct AudioClip;
class Label;
class SceneObject;
}  // namespace engine

namespace missions {

class Helthtriger : public engine::SceneScript {
 public:
  static constexpr double kLabelSeconds = 1.5;  // scaled: a pause holds the label

  engine::Label* pickedhealth = nullptr;  // the pickup label
  const engine::AudioClip* pickupSound = nullptr;
  engine::SceneObject* handPointer = nullptr;  // held for the scene; nothing here uses it

  Helthtriger() = default;
  Helthtriger(const Helthtriger&) = default;
  ~Helthtriger() override = default;

  void OnTriggerEnter(engine::Collider& other) override;

  // Hides the pickup label. Each pickup schedules its own call and none is cancelled, so the
  // label goes 1.5 seconds after the first of several quick pickups.
  void HealthKitTxt();

 private:
  bool reportedNoMission_ = false;
  bool reportedNoSource_ = false;
  bool reportedNoLabel_ = false;
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<Helthtriger>& c);

}  // namespace missions
