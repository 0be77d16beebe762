// SDL game controllers as one more source of the game's input. In play: the left stick walks
// (runs when pushed to its rim or clicked), the right stick looks, the right trigger or shoulder
// fires, the left trigger aims down the sights, A jumps, B uses, X reloads, Y switches weapon, the
// left shoulder heals, Start is the back key (the pause panel). On a screen of buttons (a menu, a
// pause panel) the d-pad or the left stick moves the focus to the nearest button that way and A
// presses it; B and Start are the back key. While a pad plays, the touch controls hide
// (engine::Input::padInUse) until the next touch.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <string>

#include "engine/services.h"

namespace engine {
class Button;
class Engine;
class SceneObject;
}  // namespace engine

namespace platform {

class HeldKeys;

class PadInput {
 public:
  static constexpr float kDeadZone = 0.2f;               // of an axis' travel
  static constexpr float kRunBeyond = 0.95f;             // the left stick at its rim runs
  static constexpr float kLookDegreesPerSecond = 180.f;  // the right stick held at its rim
  static constexpr float kFocusPush = 0.6f;              // a stick pushed past this moves the focus

  PadInput(engine::Engine& engine, HeldKeys& keys) : engine_(engine), keys_(keys) {}

  void button(const SDL_ControllerButtonEvent& e);
  void axis(const SDL_ControllerAxisEvent& e);
  // Before a frame runs: the sticks' move and look for it, `seconds` long.
  void apply(double seconds);
  void releaseAll();

  // The button the focus rests on, when it is still one a press would reach.
  engine::Button* focused();

  // Presses the scene's heal button (its "heal" spot) where a thumb would: the left shoulder,
  // and the keyboard's heal key through the router.
  void heal();

  // Keeps the back key's edge (the pause panel) where the router handles it.
  std::function<void(int source, engine::Key key)> press;

 private:
  bool playing() const;
  void moveFocus(glm::vec2 dir);
  void setFocus(engine::Button* b);
  void pressFocused();
  void holdKey(int source, engine::Key key, bool down);

  engine::Engine& engine_;
  HeldKeys& keys_;
  glm::vec2 leftStick_{0.f}, rightStick_{0.f};
  bool stickPushed_ = false;  // the left stick moved the focus and has not come back yet
  bool runClick_ = false;
  bool triggerFire_ = false;
  bool triggerAim_ = false;
  bool moving_ = false;  // the pad set the move last, so it also clears it
  // The focus: a button of the scene of this generation, looked up again before every use.
  engine::Button* focus_ = nullptr;
  uint64_t focusScene_ = 0;
  glm::vec4 focusColour_{1.f};  // the focused button's own image colour, given back on leaving
};

// A pad's button by SDL's name ("a", "start", "dpup", ...), an axis likewise ("leftx",
// "righttrigger", ...); nullopt for a name SDL does not know.
std::optional<SDL_GameControllerButton> padButtonNamed(const std::string& name);
std::optional<SDL_GameControllerAxis> padAxisNamed(const std::string& name);

}  // namespace platform
