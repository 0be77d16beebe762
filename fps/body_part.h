// A hit location of an enemy: a part of its body with its own collider, rigid body (kinematic
// while the enemy lives) and joint to its parent part, so that the parts become a ragdoll.
#pragma once

#include <cstdint>

#include "engine/component.h"
#include "engine/reflection_fwd.h"
#include "fps/fresh_on_copy.h"

namespace engine {
struct AudioClip;
}

namespace fps {

class EnemyAgent;

enum class BodyPartKind : int32_t { Body = 0, Head = 1, Limb = 2 };

class BodyPart : public engine::Component {
 public:
  int32_t kind = 0;  // a BodyPartKind
  float damageMultiplier = 1.f;
  // Only the head carries one. It marks the part where a kill counts as a head shot, and plays
  // on the part's (or its enemy's) audio source when that happens.
  const engine::AudioClip* headShotSound = nullptr;

  // The enemy this part belongs to (the nearest EnemyAgent at or above it), or nullptr.
  EnemyAgent* agent() const;
  bool headShotCounted() const { return rt_.headShotCounted; }
  // Marks the part's one killing head shot; false when it had counted one before.
  bool countHeadShot();
  // Plays headShotSound; logs when there is no audio source to play it on.
  void playHeadShotSound();

 private:
  struct Runtime {
    bool headShotCounted = false;
  };
  FreshOnCopy<Runtime> rt_;
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<BodyPart>& c);

}  // namespace fps
