// The player's own settings, each in the store under a key of ours. An unset key reads 0, so 0
// always means the default; a stored value out of range is brought back into it when read.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fps/haptic_feel.h"
#include "fps/player_controller.h"

namespace engine {
class SaveStore;
}

namespace foundation {

struct PlayerSettings {
  // Keys. The look keys are the ones the player controller reads at a mission's start.
  static constexpr const char* kSensitivityKey = fps::PlayerController::kSensitivityKey;
  static constexpr const char* kInvertKey = fps::PlayerController::kInvertKey;
  static constexpr const char* kControlSizeKey = "ControlSize";        // percent, 60..150
  static constexpr const char* kControlOpacityKey = "ControlOpacity";  // percent, 20..100
  static constexpr const char* kLeftHandedKey = "LeftHanded";          // 1 mirrors the HUD
  static constexpr const char* kReduceMotionKey = fps::PlayerController::kReduceMotionKey;
  static constexpr const char* kFrameCapKey = "FrameCap";        // 30, 60 or -1 (unlimited)
  static constexpr const char* kRenderScaleKey = "RenderScale";  // percent, 50..100
  static constexpr const char* kTouchLayoutKey = "TouchLayout";  // text, see TouchLayout
  static constexpr const char* kRunGhostOffKey = "RunGhostOff";  // 1 hides the vehicle run's ghost
  static constexpr const char* kVibrationKey = fps::kVibrationKey;  // -1 off, 1 light, 2 strong
  static constexpr const char* kGyroKey = fps::PlayerController::kGyroKey;  // 1 on, 2 aiming only
  static constexpr const char* kGyroSensitivityXKey = fps::PlayerController::kGyroSensitivityXKey;
  static constexpr const char* kGyroSensitivityYKey = fps::PlayerController::kGyroSensitivityYKey;
  static constexpr const char* kGyroInvertKey = fps::PlayerController::kGyroInvertKey;
  static constexpr const char* kAimAssistKey = fps::PlayerController::kAimAssistKey;  // -1 none
  static constexpr const char* kSimpleFireKey = fps::PlayerController::kSimpleFireKey;

  int32_t lookSensitivity = 100;  // percent
  bool invertLook = false;
  int32_t controlSize = 100;
  int32_t controlOpacity = 100;
  bool leftHanded = false;
  bool reduceMotion = false;
  int32_t frameCap = 60;  // frames a second, 0 for none
  int32_t renderScale = 100;
  bool runGhost = true;
  int32_t vibration = 1;                                   // 0 off, 1 light, 2 strong
  int32_t gyro = 0;                                        // 0 off, 1 on, 2 only down the sights
  int32_t gyroSensitivityX = 100, gyroSensitivityY = 100;  // percent
  bool gyroInvert = false;
  int32_t aimAssist = fps::PlayerController::kDefaultAimAssist;  // percent, 0 none
  bool simpleFire = false;

  static PlayerSettings read(const engine::SaveStore& store);
  bool operator==(const PlayerSettings&) const = default;
};

// Every key the game reads from the store, with the one kind it reads and writes it as. The
// progress import refuses a file that gives one of them the other kind, which the game would
// read as 0 or empty.
enum class KeyKind { Integer, Text };
struct GameKey {
  const char* name;
  KeyKind kind;
};
const std::vector<GameKey>& gameKeys();
// The kind of one of the game's keys; nothing for a key the game never reads.
std::optional<KeyKind> kindOfGameKey(std::string_view key);

// The cash balance "TotalEarning" as the game shows and spends it: a stored value below 0 (a
// hand-edited or damaged store) reads as 0, so it is never shown, charged or added to as a debt.
int32_t cashBalance(const engine::SaveStore& store);

// The thumb buttons of a mission that the player can move: name, widget, caption and default
// place {x, y, width, height} in the right-hand 16:9 frame.
struct ThumbButton {
  const char* name;
  const char* widget;
  const char* caption;
  glm::vec4 rect;
};
const std::vector<ThumbButton>& thumbButtons();
// A thumb button's width and height in its frame at the player's control size (1 is 100 %),
// never under a thumb's smallest target however small the player sets them.
glm::vec2 thumbButtonSize(glm::vec2 size, float controlScale);
// Its caption's fontSize at that control size, never under the smallest text.
float thumbCaptionSize(float buttonHeight, float controlScale);

// Where the player dragged the on-screen controls: each moved control's centre as fractions of
// its own 16:9 frame, which hugs its screen edge, so the layout holds on any screen. Kept as text,
// "name x y" entries joined by ";"; a malformed entry is skipped, never the whole layout.
class TouchLayout {
 public:
  static TouchLayout read(const engine::SaveStore& store);
  void write(engine::SaveStore& store) const;

  std::optional<glm::vec2> centre(const std::string& control) const;
  void set(const std::string& control, glm::vec2 centre);  // clamped inside the frame
  void reset() { centres_.clear(); }
  bool empty() const { return centres_.empty(); }

  std::string text() const;
  static TouchLayout parse(const std::string& text);

 private:
  std::map<std::string, glm::vec2> centres_;
};

}  // namespace foundation
