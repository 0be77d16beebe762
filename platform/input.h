// SDL events into the engine: keys into engine::Input, mouse motion into look degrees, fingers
// (and the mouse while it is not captured, as one more finger) into the widgets first and then
// into the on-screen touch controls, and the app's trips to the background into a pause.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "engine/engine.h"
#include "engine/services.h"
#include "platform/gyro.h"
#include "platform/lifecycle.h"
#include "platform/pad_input.h"
#include "platform/touch_controls.h"

namespace engine {
class Button;
class Engine;
class Scene;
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
  void forget(int source);  // lets go at once, even of a tap within this frame
  void releaseAll();
  void beginFrame();  // lets go of the taps kept down for the frame that saw them
  bool held(engine::Key key) const;
  std::optional<engine::Key> heldBy(int source) const;
  void applyTo(engine::Input& input) const;

 private:
  std::map<int, engine::Key> down_;
  std::set<int> pressedThisFrame_;
  std::set<int> releaseAtFrame_;
};

// Sees everything that enters the router, in the order it enters, before it is handled: what a
// recording of play keeps.
class InputObserver {
 public:
  virtual ~InputObserver() = default;
  virtual void event(const SDL_Event& e) = 0;
  virtual void key(int source, engine::Key key, bool down) = 0;
  virtual void captured(bool captured) = 0;
  virtual void geometry(glm::ivec2 windowPoints, glm::ivec2 drawablePixels) = 0;
};

class InputRouter {
 public:
  explicit InputRouter(engine::Engine& engine);
  ~InputRouter();
  // Raises app events (SDL_APP_*) as a phone does: the life cycle does each before this returns,
  // the way its SDL event watch does the phone's.
  void raiseAppEvents(std::initializer_list<uint32_t> types);
  InputRouter(const InputRouter&) = delete;
  InputRouter& operator=(const InputRouter&) = delete;

  float lookDegreesPerPixel = 0.15f;

  // Before polling a frame's events: the look input is per frame.
  void beginFrame();
  // The window's size in points (what mouse events use) and in pixels (what the widgets use).
  void setGeometry(glm::ivec2 windowPoints, glm::ivec2 drawablePixels);
  // While captured the mouse looks around and its left button fires; otherwise it works the UI.
  void setCaptured(bool captured);
  bool captured() const { return captured_; }

  void handle(const SDL_Event& event);

  // A key held through a source of the caller's (the driver's keys), as a physical key would be,
  // except that a release lets go at once: a script says when the next frame comes.
  void setKey(int source, engine::Key key, bool down);

  // The phone's gyroscope, whose readings turn the view; its readings come as SDL_SENSORUPDATE.
  void setGyroSensor(SDL_SensorID id) {
    gyroSensor_ = id;
    engine_.input().gyroPresent = true;
  }
  // How the screen is turned, for the gyroscope's axes.
  void setOrientation(SDL_DisplayOrientation o) { orientation_ = o; }

  // A game controller came or went: the window opens or closes it.
  std::function<void(const SDL_Event&)> onControllerDevice;
  PadInput& pad() { return pad_; }

  // One observer at most; null for none.
  void setObserver(InputObserver* observer) { observer_ = observer; }

  bool quitRequested() const { return quit_; }
  // The app's life cycle (platform/lifecycle.h), watched from this router's making.
  AppLifecycle& lifecycle() { return lifecycle_; }
  // Between did-enter-background and will-enter-foreground: nothing may be drawn.
  bool inBackground() const { return lifecycle_.inBackground(); }
  // Low memory: drops the caches the window can make again (on the game's thread, never while in
  // the background).
  std::function<void()> onDropCaches;
  // A finger has touched the screen: the player plays by touch, so the mouse is not captured.
  bool touchSeen() const { return touchSeen_; }
  // The app went to the background (the game is paused already) or came back, since the last call.
  bool takeBackground() { return std::exchange(background_, false); }
  bool takeForeground() { return std::exchange(foreground_, false); }
  // Tab was pressed since the last call: the player wants the mouse released or taken back.
  bool takeCaptureToggle() { return std::exchange(captureToggle_, false); }
  // The player clicked where no widget is.
  bool takeClickOnNothing() { return std::exchange(clickOnNothing_, false); }

  // A button a finger (or the mouse) is held down on, drawn pressed; null for none.
  const engine::Button* pressedButton() const {
    for (const auto& [id, f] : ui_)
      if (f.pressed && sameScene(f.scene)) return f.pressed;
    return nullptr;
  }

  // Where a finger that is down was last, as SDL gives it (fractions of the window from its top
  // left); none for a finger that is not down.
  std::optional<glm::vec2> fingerPlace(int64_t finger) const {
    auto it = fingerPlaces_.find(finger);
    if (it == fingerPlaces_.end()) return std::nullopt;
    return it->second;
  }

  // From window points (top-left origin) to widget pixels (bottom-left origin).
  glm::vec2 toPixels(float x, float y) const;

 private:
  void key(const SDL_KeyboardEvent& e);
  void press(int source, engine::Key key);
  glm::vec2 fingerPixels(float x, float y) const;
  void fingerDown(int64_t finger, glm::vec2 p, bool mouse);
  void fingerMove(int64_t finger, glm::vec2 p);
  void fingerUp(int64_t finger, glm::vec2 p);
  void cancelFinger(int64_t finger);
  void releaseEverything();
  void goToBackground();
  void settleBackKey();
  void noticeScene();
  bool sameScene(uint64_t generation) const;
  bool onAButton(const engine::Scene& scene, glm::vec2 p, glm::vec2 screen) const;

  // Lets go of everything as the engine replaces the scene, before the new one runs a frame.
  struct SceneWatch : engine::EngineSystem {
    InputRouter* router = nullptr;
    void step(double) override {}
    void sceneChanging() override { router->releaseEverything(); }
  };

  engine::Engine& engine_;
  SceneWatch watch_;
  InputObserver* observer_ = nullptr;
  void observeAppEvent(uint32_t type);
  HeldKeys keys_;
  TouchControls controls_;
  PadInput pad_;
  glm::vec2 scale_{1.f};
  float pixelWidth_ = 1280, pixelHeight_ = 720;
  bool captured_ = false;
  SDL_SensorID gyroSensor_ = -1;
  SDL_DisplayOrientation orientation_ = SDL_ORIENTATION_LANDSCAPE;
  bool quit_ = false;
  bool captureToggle_ = false;
  bool clickOnNothing_ = false;
  bool touchSeen_ = false;
  bool background_ = false;
  bool foreground_ = false;
  BackAction back_;  // chosen at the back key's press, done at its release
  bool focused_ = true;
  bool focusClick_ = false;    // the window came back in this frame's events
  bool swallowClick_ = false;  // the mouse press that brought the window back is held
  std::map<int64_t, glm::vec2> fingerPlaces_;
  uint64_t sceneSeen_ = 0;
  // A finger on the widgets: what it went down on, in the scene it went down in. Fingers on the
  // touch controls are the controls' own.
  struct UiFinger {
    uint64_t scene = 0;
    engine::Button* pressed = nullptr;
    engine::SceneObject* target = nullptr;
    glm::vec2 last{0.f};
  };
  std::map<int64_t, UiFinger> ui_;
  glm::vec2 mouseLast_{0.f};
  bool mouseDown_ = false;
  // Last: its watch goes first, before the state it works on.
  AppLifecycle lifecycle_;
};

// The finger that the mouse stands in for while it is not captured (SDL's finger ids are never
// negative).
constexpr int64_t kMouseFinger = -1;

}  // namespace platform
