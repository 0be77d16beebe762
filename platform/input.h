// SDL events into the engine: keys into engine::Input, mouse motion into look degrees, and the
// pointer into the widgets (button presses, pointer events).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "engine/services.h"

namespace engine {
class Button;
class Engine;
class SceneObject;
}  // namespace engine

namespace platform {

// The game key a physical key stands for (by position, so WASD works on any layout).
std::optional<engine::Key> keyForScancode(SDL_Scancode code);

// Game keys held through several sources (W and Up are both Forward; F and the left mouse button
// both fire): a key is held while any of its sources is. A source pressed and released within one
// frame stays held until the next frame starts, so that a quick tap is never missed by scripts
// that look at the keys once a frame.
class HeldKeys {
 public:
  void press(int source, engine::Key key);
  void release(int source);
  void releaseAll();
  void beginFrame();  // lets go of the taps kept down for the frame that saw them
  bool held(engine::Key key) const;
  void applyTo(engine::Input& input) const;

 private:
  std::map<int, engine::Key> down_;
  std::set<int> pressedThisFrame_;
  std::set<int> releaseAtFrame_;
};

class InputRouter {
 public:
  explicit InputRouter(engine::Engine& engine) : engine_(engine) {}

  float lookDegreesPerPixel = 0.15f;

  // Before polling a frame's events: the look input is per frame.
  void beginFrame();
  // The window's size in points (what mouse events use) and in pixels (what the widgets use).
  void setGeometry(glm::ivec2 windowPoints, glm::ivec2 drawablePixels);
  // While captured the mouse looks around and its left button fires; otherwise it works the UI.
  void setCaptured(bool captured);
  bool captured() const { return captured_; }

  void handle(const SDL_Event& event);

  bool quitRequested() const { return quit_; }
  // Tab was pressed since the last call: the player wants the mouse released or taken back.
  bool takeCaptureToggle() { return std::exchange(captureToggle_, false); }
  // The player clicked where no widget is.
  bool takeClickOnNothing() { return std::exchange(clickOnNothing_, false); }

  // The button the pointer is held down on (drawn pressed), or null.
  const engine::Button* pressedButton() const {
    return pointerDown_ && samePointerScene() ? pressed_ : nullptr;
  }

  // From window points (top-left origin) to widget pixels (bottom-left origin).
  glm::vec2 toPixels(float x, float y) const;

 private:
  void key(const SDL_KeyboardEvent& e);
  void pointerDown(glm::vec2 p);
  void pointerMove(glm::vec2 p, glm::vec2 delta);
  void pointerUp(glm::vec2 p);
  void cancelPointer();
  void releaseEverything();
  bool samePointerScene() const;

  engine::Engine& engine_;
  HeldKeys keys_;
  glm::vec2 scale_{1.f};
  float pixelHeight_ = 720;
  bool captured_ = false;
  bool quit_ = false;
  bool captureToggle_ = false;
  bool clickOnNothing_ = false;
  // The widgets the pointer went down on, in the scene it went down in.
  bool pointerDown_ = false;
  uint64_t pointerScene_ = 0;
  engine::Button* pressed_ = nullptr;
  engine::SceneObject* target_ = nullptr;
  glm::vec2 last_{0.f};
};

}  // namespace platform
