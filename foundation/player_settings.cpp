/*
 * Turns the integers and texts of the save store into checked settings, and describes the thumb
 * buttons that a layout may move. PlayerSettings::read maps each stored number to a usable value,
 * with 0 giving the default. TouchLayout goes from text to a map of centres and back, and both
 * parsing and dragging pass through set, which filters what enters the map. The key table names
 * the kind of each key, so a new key has to be added there as well as where it is read.
 */
#include "foundation/player_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/save_store.h"
#include "engine/ui.h"

namespace foundation {

namespace {

// Takes 0 as unset and clamps the rest: with 60..150, a stored 200 gives 150, while 10 or -5 gives
// 60.
int32_t percent(const engine::SaveStore& store, const std::string& key, int32_t lo, int32_t hi) {
  int32_t v = store.getInt(key);
  return v == 0 ? 100 : std::clamp(v, lo, hi);
}

// Only the movable buttons' names are kept, so a damaged text cannot grow the layout.
bool movable(const std::string& name) {
  const std::vector<ThumbButton>& buttons = thumbButtons();
  return std::any_of(buttons.begin(), buttons.end(),
                     [&](const ThumbButton& b) { return name == b.name; });
}

}  // namespace

// Built at the first call and shared afterwards. Names are compared exactly, so "RateUs" and
// "Rateus" are two separate keys.
const std::vector<GameKey>& gameKeys() {
  using P = PlayerSettings;
  constexpr KeyKind I = KeyKind::Integer;
  constexpr KeyKind T = KeyKind::Text;
  static const std::vector<GameKey> keys = {
      // Saved game state.
      {"Music", I},
      {"SoundEffects", I},
      {"Mode", I},
      {"Level", I},
      {"UnlockedLevel1", I},
      {"UnlockedLevel2", I},
      {"UnlockedLevel3", I},
      {"Tutorial", I},
      {"TotalEarning", I},
      {"Earning", I},
      {"GameOver", T},
      {"Weapon1", I},
      {"Weapon2", I},
      {"Weapon3", I},
      {"Weapon4", I},
      {"Weapon5", I},
      {"Weapon6", I},
      {"Vehicle1", I},
      {"Vehicle2", I},
      {"Vehicle3", I},
      {"Vehicle4", I},
      {"Vehicle5", I},
      {"Vehicle6", I},
      {"Weapon", I},
      {"Vehicle", I},
      {"RateUs", I},
      {"Rateus", I},
      {"Time", I},
      {"texture", I},
      {"unlockleveladd1", I},
      {"unlockleveladd2", I},
      {"unlockleveladd3", I},
      {"1", T},
      // The tutorial's reward not yet added to the balance.
      {"TutorialEarning", I},
      // The player's settings.
      {P::kSensitivityKey, I},
      {P::kInvertKey, I},
      {P::kControlSizeKey, I},
      {P::kControlOpacityKey, I},
      {P::kLeftHandedKey, I},
      {P::kReduceMotionKey, I},
      {P::kFrameCapKey, I},
      {P::kRenderScaleKey, I},
      {P::kTouchLayoutKey, T},
      {P::kRunGhostOffKey, I},
      {P::kVibrationKey, I},
      {P::kGyroKey, I},
      {P::kGyroSensitivityXKey, I},
      {P::kGyroSensitivityYKey, I},
      {P::kGyroInvertKey, I},
      {P::kAimAssistKey, I},
      {P::kSimpleFireKey, I},
      // The vehicle run's best path of each course.
      {"RunGhost1", T},
      {"RunGhost2", T},
      {"RunGhost3", T},
      {"RunGhost4", T},
  };
  return keys;
}

std::optional<KeyKind> kindOfGameKey(std::string_view key) {
  for (const GameKey& k : gameKeys())
    if (key == k.name) return k.kind;
  return std::nullopt;
}

int32_t cashBalance(const engine::SaveStore& store) {
  // A stored -250 gives 0 and 300 stays 300; the store itself is not corrected here.
  return std::max(store.getInt("TotalEarning"), 0);
}

const std::vector<ThumbButton>& thumbButtons() {
  // Squares on screen: a height h is h * 9 / 16 of the frame's width.
  constexpr float k = 9.f / 16.f;
  static const std::vector<ThumbButton> buttons = {
      {"fire", "Fire", "FIRE", {0.82f, 0.14f, 0.27f * k, 0.27f}},
      {"reload", "Reload", "R", {0.745f, 0.05f, 0.13f * k, 0.13f}},
      {"switch", "Switch", "SWAP", {0.745f, 0.22f, 0.13f * k, 0.13f}},
      {"use", "Use", "USE", {0.8f, 0.47f, 0.13f * k, 0.13f}},
      {"jump", "Jump", "JUMP", {0.89f, 0.47f, 0.13f * k, 0.13f}},
      {"aim", "Aim", "AIM", {0.575f, 0.47f, 0.17f * k, 0.17f}},
  };
  return buttons;
}

glm::vec2 thumbButtonSize(glm::vec2 size, float controlScale) {
  // Squares stay squares: both sides grow by the same factor to reach the floor.
  float k = std::isfinite(controlScale) && controlScale > 0.f ? controlScale : 1.f;
  // The floor is tested on the scaled height, and k is then replaced so that the height lands
  // exactly on it. A height of 0 skips the test, which would otherwise divide by zero.
  if (size.y > 0.f && size.y * k < engine::kMinTargetOfHeight)
    k = engine::kMinTargetOfHeight / size.y;
  return size * k;
}

float thumbCaptionSize(float buttonHeight, float controlScale) {
  // A scale that is NaN, infinite, zero or negative counts as 1, as in thumbButtonSize.
  float k = std::isfinite(controlScale) && controlScale > 0.f ? controlScale : 1.f;
  // Of the default buttons only "fire", 0.27 high, passes 0.2 and starts from 30; the others start
  // from 20. At scale 1.5 that makes 45 and 30 before the floor is applied.
  return std::max(engine::kMinFontSize, (buttonHeight > 0.2f ? 30.f : 20.f) * k);
}

PlayerSettings PlayerSettings::read(const engine::SaveStore& store) {
  PlayerSettings s;
  s.lookSensitivity = percent(store, kSensitivityKey, fps::PlayerController::kMinSensitivity,
                              fps::PlayerController::kMaxSensitivity);
  s.invertLook = store.getInt(kInvertKey) == 1;
  s.controlSize = percent(store, kControlSizeKey, 60, 150);
  s.controlOpacity = percent(store, kControlOpacityKey, 20, 100);
  s.leftHanded = store.getInt(kLeftHandedKey) == 1;
  s.reduceMotion = store.getInt(kReduceMotionKey) == 1;
  int32_t cap = store.getInt(kFrameCapKey);
  // A negative value means no cap and becomes 0, 30 stays 30, and anything else, such as 0 or 45,
  // becomes 60.
  s.frameCap = cap < 0 ? 0 : cap == 30 ? 30 : 60;
  s.renderScale = percent(store, kRenderScaleKey, 50, 100);
  // The key stores the "off" state, so that an unset 0 leaves the ghost shown.
  s.runGhost = store.getInt(kRunGhostOffKey) != 1;
  int32_t vibration = store.getInt(kVibrationKey);
  // Negative is off and 2 is strong; every other value, the unset 0 and a stray 7 included, is
  // light.
  s.vibration = vibration < 0 ? 0 : vibration == 2 ? 2 : 1;
  int32_t gyro = store.getInt(kGyroKey);
  s.gyro = gyro == 1 || gyro == 2 ? gyro : 0;
  // Too long for a string's own buffer: made once, as the mission's HUD reads these every frame.
  static const std::string gyroX = kGyroSensitivityXKey, gyroY = kGyroSensitivityYKey;
  s.gyroSensitivityX = percent(store, gyroX, fps::PlayerController::kMinGyroSensitivity,
                               fps::PlayerController::kMaxGyroSensitivity);
  s.gyroSensitivityY = percent(store, gyroY, fps::PlayerController::kMinGyroSensitivity,
                               fps::PlayerController::kMaxGyroSensitivity);
  s.gyroInvert = store.getInt(kGyroInvertKey) == 1;
  int32_t assist = store.getInt(kAimAssistKey);
  // Stored and returned values differ here: -1 in the store becomes 0 (none), a stored 0 becomes
  // the default, and 250 becomes 100.
  s.aimAssist = assist < 0    ? 0
                : assist == 0 ? fps::PlayerController::kDefaultAimAssist
                              : std::min(assist, 100);
  s.simpleFire = store.getInt(kSimpleFireKey) == 1;
  return s;
}

TouchLayout TouchLayout::read(const engine::SaveStore& store) {
  return parse(store.getString(PlayerSettings::kTouchLayoutKey));
}

void TouchLayout::write(engine::SaveStore& store) const {
  store.setString(PlayerSettings::kTouchLayoutKey, text());
}

std::optional<glm::vec2> TouchLayout::centre(const std::string& control) const {
  auto it = centres_.find(control);
  if (it == centres_.end()) return std::nullopt;
  return it->second;
}

void TouchLayout::set(const std::string& control, glm::vec2 c) {
  // Tested before the clamp, which would turn an infinite coordinate into an edge and so into a
  // believable place. A refused call leaves an earlier centre as it was.
  if (!movable(control) || !std::isfinite(c.x) || !std::isfinite(c.y)) return;
  centres_[control] = glm::clamp(c, glm::vec2(0.f), glm::vec2(1.f));
}

// The map is ordered by name, so equal layouts give equal text, such as "aim 0.5000 0.2500;fire
// 0.8000 0.3000". An empty layout gives an empty string.
std::string TouchLayout::text() const {
  std::string out;
  char buf[96];
  for (const auto& [name, c] : centres_) {
    std::snprintf(buf, sizeof buf, "%s %.4f %.4f", name.c_str(), c.x, c.y);
    if (!out.empty()) out += ';';
    out += buf;
  }
  return out;
}

TouchLayout TouchLayout::parse(const std::string& text) {
  TouchLayout layout;
  std::istringstream in(text);
  for (std::string entry; std::getline(in, entry, ';');) {
    std::istringstream e(entry);
    // The classic locale reads a point as the decimal mark, whatever global locale the new stream
    // took over.
    e.imbue(std::locale::classic());
    std::string name;
    float x = NAN, y = NAN;
    // An entry with fewer than two numbers fails here and is skipped, and set then drops unknown
    // names. When a name occurs twice, the later valid entry wins.
    if (e >> name >> x >> y) layout.set(name, {x, y});
  }
  return layout;
}

}  // namespace foundation
