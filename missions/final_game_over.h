// The results panel of a mission scene. Switched on by the mission's end with the result
// handshake ("Earning", "GameOver") in the store; before its first frame it pays the earning into
// "TotalEarning", shows the outcome and, on a completion, opens the next level of the mode and may
// ask for a rating. Its buttons go on to the next level, replay the level or leave for the menu.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"
#include "missions/scene_references.h"

namespace engine {
class SceneObject;
class Slider;
}  // namespace engine

namespace missions {

class FinalGameOver : public engine::SceneScript {
 public:
  static constexpr int32_t kLastLevel = 20;
  static constexpr int32_t kRateUsEvery = 3;  // levels 3, 6, 9, ... may ask for a rating
  // The game's own page on the store, followed by the application identifier: a setting of the
  // scene, so a store other than the default one needs no code change.
  std::string storePage = "https://play.google.com/store/apps/details?id=";

  engine::SceneObject* LevelFailed = nullptr;    // failure view
  engine::SceneObject* levelComplete = nullptr;  // success view
  engine::SceneObject* loading = nullptr;        // the loading overlay
  engine::Slider* loadingbar = nullptr;          // 0..100
  engine::SceneObject* earningTxt = nullptr;     // carries the earning's Label
  engine::SceneObject* earningBar = nullptr;
  engine::SceneObject* rateUsdialog = nullptr;
  int32_t totalEarning = 0;                        // the cash after this settlement
  engine::SceneObject* totalEarningTxt = nullptr;  // static scene content
  engine::SceneObject* Stars = nullptr;            // its transform; static scene content

  FinalGameOver() = default;
  FinalGameOver(const FinalGameOver&) = default;
  ~FinalGameOver() override = default;

  // The settlement.
  void Start() override;

  // Button handlers.
  void Next();
  void Restart();
  void mainMenu();
  void Rateuslater();
  void Rateusnow();

  engine::FrameRoutine WaitMainMenu();

 private:
  void unlockAndAskForRating(int32_t mode);
  bool present(const void* ref, const char* name);
  void switchRef(engine::SceneObject* o, bool on, const char* name);
  template <class Play>
  void sound(Play play);

  SceneReferences refs_;  // references left empty, logged once each
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<FinalGameOver>& c);

}  // namespace missions
