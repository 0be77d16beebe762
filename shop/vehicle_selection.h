// The vehicle garage, the armoury's sister screen: browse the six vehicles, buy a locked one with
// the cash balance, and choose the one the timed vehicle run drives. Its Next and Back wait behind
// the overlay while its own bar fills one step a frame to 100; it plays its own click clips.
#pragma once

#include <cstdint>

#include "engine/reflection_fwd.h"
#include "shop/showroom.h"

namespace engine {
struct AudioClip;
class Slider;
}  // namespace engine

namespace shop {

class VehicleSelection : public Showroom {
 public:
  static constexpr ShowroomKind kKind{"Vehicle", false};
  static constexpr float kBarFull = 100.f;

  // The garage script of the current menu scene, set at creation.
  static VehicleSelection* instance;

  int32_t activeObjectIdx = 0;  // the vehicle shown; the scene's value when the garage is made
  engine::Slider* loadingbar = nullptr;
  bool check = false;  // a Next or Back wait runs: the refresh fills the bar
  const engine::AudioClip* click = nullptr;
  const engine::AudioClip* SettingsClick = nullptr;

  VehicleSelection() : Showroom(kKind) {}
  VehicleSelection(const VehicleSelection&) = default;
  ~VehicleSelection() override;

  void Awake() override;
  void Update() override;

  void NextBtnFun();
  void BackButtonFun();
  void playClickSound();
  void SettingsClickSound();

  engine::FrameRoutine waitforNext11();
  engine::FrameRoutine waitforback();

 protected:
  int32_t& index() override { return activeObjectIdx; }
  void playClick() override { playClickSound(); }
  void playArrowClick() override { SettingsClickSound(); }

 private:
  void playOwn(const engine::AudioClip* clip, const char* name);
  bool barFull() const;
  void setBar(float value);
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<VehicleSelection>& c);

}  // namespace shop
