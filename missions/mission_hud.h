// The mission's HUD and on-screen thumb controls, built in code when the mission starts so the
// scene files only name this script. At a glance: health as a bar and a number, the held
// weapon's magazine and reserve with a reload bar, a thin crosshair, a hit marker and a distinct
// kill marker, where damage came from, and the enemies left. The controls (move stick, look area,
// fire, reload, jump, use, switch) are widgets here, published to the input each frame with the
// scene's heal and pause buttons.
//
// Everything is anchored: the left and right groups keep their 16:9 shapes against their own
// screen edge on wider phones (RectTransform aspectFit), and stay out of the safe area's insets.
#pragma once

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene_script.h"
#include "foundation/player_settings.h"

namespace engine {
class Image;
class Label;
class RectTransform;
}  // namespace engine

namespace fps {
class Weapon;
}

namespace missions {

class MissionHud : public engine::SceneScript {
 public:
  static constexpr double kHitMarkerSeconds = 0.18;  // real time
  static constexpr double kKillMarkerSeconds = 0.7;
  static constexpr double kDamageSeconds = 1.2;
  static constexpr float kDamageRadius = 0.16f;  // of the screen's height, around the crosshair
  static constexpr double kNoticeSeconds = 1.8;  // real time
  // A hit of more than this many hit points flashes the screen's edge toward the shooter, more
  // strongly the harder it hit, for kEdgeFlashSeconds.
  static constexpr float kEdgeFlashAbove = 25.f;
  static constexpr double kEdgeFlashSeconds = 0.45;
  // Said when the switch finds no other weapon the player owns.
  static constexpr const char* kOneWeaponNotice = "No other weapon owned: buy more in the armoury";

  MissionHud() = default;
  MissionHud(const MissionHud&) = default;
  ~MissionHud() override;

  void Start() override;
  void Update() override;
  void OnDisable() override;

  // The widget named `name` of the HUD ("HealthFill", "AmmoText", "Fire", ...), for tests.
  engine::SceneObject* widget(const std::string& name) const;

 private:
  enum class Side { Left, Centre, Right, Screen };
  struct Widget {
    engine::SceneObject* object = nullptr;
    engine::RectTransform* rect = nullptr;
    Side side = Side::Screen;
    glm::vec4 base{0.f};  // x, y, width, height in its frame, before the safe area
    std::string control;  // the thumb control it draws, if any: sized, faded and movable
    float alpha = 1.f;    // its colour's own alpha, before the player's opacity
  };

  // What each part of the HUD was last drawn from. A frame redoes a part only when its values
  // differ (see `changed`), so a still HUD costs a few comparisons; a relayout redraws every part.
  // Something new on the HUD adds its values here and draws in the same way.
  struct LayoutShown {
    uint64_t settingsRead = 0;  // which reading of the settings (readCount_)
    int width = 0, height = 0;
    glm::vec4 safe{0.f};
    bool pauseShown = false;
    glm::vec4 pauseRect{0.f};
    bool operator==(const LayoutShown&) const = default;
  };
  struct HealthShown {
    float hitPoints = 0, maxHitPoints = 0;
    bool operator==(const HealthShown&) const = default;
  };
  struct WeaponShown {
    const fps::Weapon* weapon = nullptr;
    int32_t magazine = 0, spare = 0;
    bool reloading = false;
    float done = 0;
    bool operator==(const WeaponShown&) const = default;
  };
  struct MarkersShown {
    bool hit = false, kill = false;
    float alpha = 0, angle = 0;
    bool operator==(const MarkersShown&) const = default;
  };
  struct StickShown {
    bool held = false;
    glm::vec2 origin{0.f}, knob{0.f};
    bool operator==(const StickShown&) const = default;
  };
  template <class T>
  static bool changed(std::optional<T>& seen, const T& now) {
    if (seen && *seen == now) return false;
    seen = now;
    return true;
  }

  Widget& add(const std::string& name, Side side, glm::vec4 rect, glm::vec4 colour,
              const std::string& sprite = "", bool withImage = true);
  engine::Label& addLabel(const std::string& name, Side side, glm::vec4 rect,
                          const std::string& text, float fontSize, glm::vec4 colour);
  void build();
  void place(Widget& w, glm::vec4 rect);
  void layOut();
  // Reads the settings and measures the screen; lays the HUD out again when any of it changed.
  void applySettings();
  void mirrorSceneButtons();
  glm::vec4 arranged(const Widget& w, glm::vec4 rect) const;
  void showHealth();
  void showWeapon();
  void showCrosshair();
  void showMarkers();
  void showStick();
  void showSwitchNotice();
  void showEdgeFlash();
  void publishControls(bool playing);
  struct Spot {
    const char* name;
    glm::vec4 rect;
  };
  std::vector<Spot> spots_;      // publishControls' scratch, kept so a frame allocates nothing
  std::vector<Spot> published_;  // what it last wrote to the input
  Widget* find(const std::string& name);
  void findParts();  // the widgets each frame touches, looked up once after the build

  engine::SceneObject* root_ = nullptr;
  std::vector<Widget> widgets_;
  std::vector<engine::SceneObject*> controls_;  // the thumb controls' widgets
  bool controlsShown_ = true;
  engine::Label* healthText_ = nullptr;
  engine::Label* ammoText_ = nullptr;
  engine::Label* killText_ = nullptr;
  uint64_t seenHits_ = 0, seenKills_ = 0, seenDamage_ = 0;
  uint64_t seenRefusals_ = 0;  // of the weapon switch
  double noticeUntil_ = 0;
  uint64_t seenHeavyHits_ = 0;
  double edgeUntil_ = 0;
  float edgeStrength_ = 0.f;
  double hitUntil_ = 0, killUntil_ = 0, damageUntil_ = 0;
  glm::vec3 damageFrom_{0.f};
  float topLeftShift_ = 0.f;  // frame widths the top left row moves right for the pause button
  bool built_ = false;
  foundation::PlayerSettings settings_;  // as the HUD is laid out for
  // The settings as last read from the store, kept until it is written again.
  foundation::PlayerSettings read_;
  std::string readLayoutText_;
  const engine::SaveStore* readFrom_ = nullptr;
  std::optional<uint64_t> readWrites_;
  uint64_t readCount_ = 0;  // readings that found something new
  foundation::TouchLayout layout_;
  std::string layoutText_;
  bool sceneMirrored_ = false;  // the scene's pause and heal buttons moved to the other side

  std::optional<LayoutShown> layoutShown_;
  std::optional<HealthShown> healthShown_;
  std::optional<WeaponShown> weaponShown_;
  struct CrosshairShown {
    bool onEnemy = false;  // red
    bool shown = true;     // gone down the sights
    bool operator==(const CrosshairShown&) const = default;
  };
  std::optional<CrosshairShown> crosshairShown_;
  std::optional<MarkersShown> markersShown_;
  std::optional<StickShown> stickShown_;
  struct Parts {
    Widget* healthFill = nullptr;
    Widget* reloadBar = nullptr;
    Widget* reloadText = nullptr;
    Widget* killText = nullptr;
    std::array<Widget*, 4> hit{}, kill{};
    std::array<Widget*, 5> cross{};
    std::array<Widget*, 2> damage{};  // the mark and its tip
    Widget* stickBase = nullptr;
    Widget* stickKnob = nullptr;
    std::vector<Widget*> thumbs;  // as foundation::thumbButtons() lists them
    Widget* switchNotice = nullptr;
    std::array<Widget*, 4> edges{}, edgeRims{};  // top, right, bottom, left
  } parts_;
};

}  // namespace missions
