// What the player sees of a shot: the held weapon in view (a model of boxes, one per weapon
// position, built in code), its recoil and muzzle flash, a mark where a shot lands and a flash on
// an enemy it hits. Owned by the weapon set; advanced in game time, so a paused game holds still.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace engine {
class MeshShape;
class SceneObject;
}  // namespace engine

namespace fps {

class Weapon;
struct ShotResult;

class WeaponEffects {
 public:
  static constexpr int kMarks = 24;  // the oldest impact mark is reused
  static constexpr double kFlashSeconds = 0.06;
  static constexpr double kHitFlashSeconds = 0.12;
  static constexpr float kRecoilKick = 0.05f;   // metres back per shot
  static constexpr float kRecoilReturn = 14.f;  // per second, exponential

  // Builds the view model under `weapon`'s object for weapon position `position` (0 is the
  // fallback). Idempotent.
  static void buildViewModel(Weapon& weapon, int32_t position);
  // Switches the view model under `weapon`'s object on or off (nothing when it has none).
  static void showViewModel(Weapon& weapon, bool shown);

  // The player asked for less motion: shots flash but no longer kick the weapon in view.
  bool reduceMotion = false;

  void shotFired(Weapon& weapon, const ShotResult& shot, double now);
  void update(double now, double dt);

 private:
  struct Mark {
    engine::SceneObject* object = nullptr;
    engine::MeshShape* shape = nullptr;
    double until = 0;  // 0 for a mark that stays
  };
  Mark& nextMark(engine::SceneObject& anchor);

  std::vector<Mark> marks_;
  size_t next_ = 0;
  Weapon* recoiling_ = nullptr;
  float recoil_ = 0.f;
  double flashUntil_ = 0;
  engine::MeshShape* flash_ = nullptr;
};

}  // namespace fps
