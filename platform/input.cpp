#include "platform/input.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"
#include "platform/lifecycle.h"
#include "platform/ui_hit.h"

namespace platform {

namespace {

constexpr int kMouseSource = -1;  // scancodes are never negative
constexpr int kMouseAimSource = -2;
constexpr int kKeyCount = static_cast<int>(engine::Key::Count);

}  // namespace

std::optional<engine::Key> keyForScancode(SDL_Scancode code) {
  using engine::Key;
  switch (code) {
    case SDL_SCANCODE_W:
    case SDL_SCANCODE_UP:
      return Key::Forward;
    case SDL_SCANCODE_S:
    case SDL_SCANCODE_DOWN:
      return Key::Backward;
    case SDL_SCANCODE_A:
    case SDL_SCANCODE_LEFT:
      return Key::Left;
    case SDL_SCANCODE_D:
    case SDL_SCANCODE_RIGHT:
      return Key::Right;
    case SDL_SCANCODE_SPACE:
      return Key::Jump;
    case SDL_SCANCODE_E:
      return Key::Use;
    case SDL_SCANCODE_R:
      return Key::Reload;
    case SDL_SCANCODE_F:
      return Key::Fire;
    case SDL_SCANCODE_Q:
      return Key::Switch;
    case SDL_SCANCODE_H:
      return Key::Heal;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
      return Key::Run;
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK:
      return Key::Escape;  // the Android back button
    default:
      return std::nullopt;
  }
}

// --- held keys ---------------------------------------------------------------------------------

void HeldKeys::press(int source, engine::Key key) {
  down_[source] = key;
  pressedThisFrame_.insert(source);
  releaseAtFrame_.erase(source);
}

void HeldKeys::release(int source) {
  if (!down_.count(source)) return;
  if (pressedThisFrame_.count(source))
    releaseAtFrame_.insert(source);
  else
    down_.erase(source);
}

void HeldKeys::forget(int source) {
  down_.erase(source);
  pressedThisFrame_.erase(source);
  releaseAtFrame_.erase(source);
}

void HeldKeys::releaseAll() {
  down_.clear();
  pressedThisFrame_.clear();
  releaseAtFrame_.clear();
}

void HeldKeys::beginFrame() {
  for (int s : releaseAtFrame_) down_.erase(s);
  releaseAtFrame_.clear();
  pressedThisFrame_.clear();
}

std::optional<engine::Key> HeldKeys::heldBy(int source) const {
  auto it = down_.find(source);
  if (it == down_.end()) return std::nullopt;
  return it->second;
}

bool HeldKeys::held(engine::Key key) const {
  for (const auto& [source, k] : down_)
    if (k == key) return true;
  return false;
}

void HeldKeys::applyTo(engine::Input& input) const {
  for (int k = 0; k < kKeyCount; ++k)
    input.setKey(static_cast<engine::Key>(k), held(static_cast<engine::Key>(k)));
}

// --- the router --------------------------------------------------------------------------------

InputRouter::InputRouter(engine::Engine& engine)
    : engine_(engine),
      controls_(engine.input(), keys_),
      pad_(engine, keys_),
      sceneSeen_(engine.sceneGeneration()),
      lifecycle_(engine, {[this] {
                            observeAppEvent(SDL_APP_WILLENTERBACKGROUND);
                            releaseEverything();
                            background_ = true;
                          },
                          [this] {
                            observeAppEvent(SDL_APP_DIDENTERFOREGROUND);
                            foreground_ = true;
                          },
                          [this] {
                            if (onDropCaches) onDropCaches();
                          }}) {
  pad_.press = [this](int source, engine::Key key) { press(source, key); };
  watch_.router = this;
  engine_.addSystem(&watch_);
}

InputRouter::~InputRouter() {
  engine_.removeSystem(&watch_);
}

void InputRouter::observeAppEvent(uint32_t type) {
  if (!observer_) return;
  SDL_Event e{};
  e.type = type;
  observer_->event(e);
}

void InputRouter::raiseAppEvents(std::initializer_list<uint32_t> types) {
  // Straight to the life cycle, where SDL's watch sends the phone's: no SDL event queue is needed
  // for it (the runner without a window starts none).
  for (uint32_t t : types) lifecycle_.raise(t);
}

void InputRouter::noticeScene() {
  // A new scene starts with nothing held: a finger or key still down from the last one would
  // otherwise fire or walk in a level it never touched.
  if (engine_.sceneGeneration() == sceneSeen_) return;
  sceneSeen_ = engine_.sceneGeneration();
  releaseEverything();
}

void InputRouter::beginFrame() {
  noticeScene();
  focusClick_ = false;
  keys_.beginFrame();
  keys_.applyTo(engine_.input());
  settleBackKey();
  engine_.input().look = glm::vec2(0.f);
  engine_.input().mouseLook = false;
  pad_.apply(engine_.time().unscaledDeltaTime);
}

void InputRouter::setGeometry(glm::ivec2 points, glm::ivec2 pixels) {
  if (observer_) observer_->geometry(points, pixels);
  if (points.x > 0 && points.y > 0 && pixels.x > 0 && pixels.y > 0) {
    scale_ = glm::vec2(pixels) / glm::vec2(points);
    pixelWidth_ = static_cast<float>(pixels.x);
    pixelHeight_ = static_cast<float>(pixels.y);
  }
}

glm::vec2 InputRouter::toPixels(float x, float y) const {
  // The centre of the pixel under the pointer.
  return {(x + 0.5f) * scale_.x, pixelHeight_ - (y + 0.5f) * scale_.y};
}

glm::vec2 InputRouter::fingerPixels(float x, float y) const {
  // SDL gives fingers as fractions of the window from its top left.
  float w = static_cast<float>(engine_.screen().width);
  float h = static_cast<float>(engine_.screen().height);
  return {std::clamp(x, 0.f, 1.f) * w, (1.f - std::clamp(y, 0.f, 1.f)) * h};
}

void InputRouter::setCaptured(bool captured) {
  if (captured == captured_) return;
  if (observer_) observer_->captured(captured);
  captured_ = captured;
  // A fire held through the mouse must not outlive the capture, and a drag must not start in one
  // mode and end in the other.
  keys_.release(kMouseSource);
  keys_.release(kMouseAimSource);
  keys_.applyTo(engine_.input());
  cancelFinger(kMouseFinger);
  mouseDown_ = false;
}

void InputRouter::setKey(int source, engine::Key key, bool down) {
  noticeScene();
  if (observer_) observer_->key(source, key, down);
  if (down)
    press(source, key);
  else
    keys_.forget(source);
  keys_.applyTo(engine_.input());
  settleBackKey();
}

void InputRouter::press(int source, engine::Key key) {
  bool wasHeld = keys_.held(key);
  keys_.press(source, key);
  keys_.applyTo(engine_.input());
  // The back key goes back when it is let go; what it goes back from is what was on top when it
  // went down. The game still sees it held meanwhile.
  if (key == engine::Key::Escape && !wasHeld) back_ = chooseBackAction(engine_);
  if (key == engine::Key::Heal && !wasHeld) pad_.heal();
}

void InputRouter::settleBackKey() {
  if (back_.kind == BackAction::Kind::Nothing || keys_.held(engine::Key::Escape)) return;
  BackAction action = std::exchange(back_, BackAction{});
  runBackAction(engine_, action);
}

void InputRouter::handle(const SDL_Event& e) {
  noticeScene();
  // The life cycle's events are told to the observer where the life cycle acts on them (its event
  // watch), which sees them also when they never reach this queue.
  if (observer_ && e.type != SDL_APP_WILLENTERBACKGROUND && e.type != SDL_APP_DIDENTERFOREGROUND)
    observer_->event(e);
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
      // On the desktop, leaving the window is the phone's going to the background.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        focused_ = false;
        goToBackground();
      }
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        foreground_ = true;
        focused_ = true;
        focusClick_ = true;  // a click that brought the window back comes with it
      }
      break;
    // The app's trips to the background are the life cycle's, seen as they are raised (its event
    // watch); their copies in the queue have been handled by then.
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key(e.key);
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
      if (e.type == SDL_CONTROLLERDEVICEREMOVED) pad_.releaseAll();
      if (onControllerDevice) onControllerDevice(e);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      pad_.button(e.cbutton);
      settleBackKey();  // B or Start let go
      break;
    case SDL_CONTROLLERAXISMOTION:
      pad_.axis(e.caxis);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // the mouse's own, handled as the mouse
      touchSeen_ = true;
      engine_.input().padInUse = false;  // the touch controls come back at the next touch
      glm::vec2 p = fingerPixels(e.tfinger.x, e.tfinger.y);
      int64_t id = static_cast<int64_t>(e.tfinger.fingerId);
      if (id < 0) id = -id - 2;  // keeps clear of the mouse's finger
      if (e.type == SDL_FINGERUP)
        fingerPlaces_.erase(id);
      else
        fingerPlaces_[id] = {e.tfinger.x, e.tfinger.y};
      if (e.type == SDL_FINGERDOWN)
        fingerDown(id, p, false);
      else if (e.type == SDL_FINGERMOTION)
        fingerMove(id, p);
      else
        fingerUp(id, p);
      break;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // a finger, seen as a finger already
      if (captured_) {
        engine_.input().mouseLook = true;
        engine_.input().look +=
            glm::vec2(static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel)) *
            lookDegreesPerPixel;
      } else {
        glm::vec2 p = toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        mouseLast_ = p;
        if (mouseDown_) fingerMove(kMouseFinger, p);
      }
      break;
    }
    case SDL_SENSORUPDATE:
      if (e.sensor.which == gyroSensor_)
        engine_.input().gyro = gyroTurn(e.sensor.data, orientation_, false);
      break;
    case SDL_CONTROLLERSENSORUPDATE:
      if (e.csensor.sensor == SDL_SENSOR_GYRO) {
        engine_.input().gyroPresent = true;
        engine_.input().gyro = gyroTurn(e.csensor.data, orientation_, true);
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // While captured the right button raises the sights, as long as it is held.
      if (e.button.button == SDL_BUTTON_RIGHT && e.button.which != SDL_TOUCH_MOUSEID && captured_) {
        if (e.type == SDL_MOUSEBUTTONDOWN)
          keys_.press(kMouseAimSource, engine::Key::Aim);
        else
          keys_.release(kMouseAimSource);
        keys_.applyTo(engine_.input());
        break;
      }
      if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) break;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      if (captured_) {
        // The click that gives the window (and so the mouse) back is no shot, nor is its release.
        if (down && (!focused_ || focusClick_)) {
          swallowClick_ = true;
          break;
        }
        if (!down && std::exchange(swallowClick_, false)) break;
        if (down)
          keys_.press(kMouseSource, engine::Key::Fire);
        else
          keys_.release(kMouseSource);
        keys_.applyTo(engine_.input());
        break;
      }
      swallowClick_ = false;
      glm::vec2 p = toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      mouseLast_ = p;
      mouseDown_ = down;
      if (down)
        fingerDown(kMouseFinger, p, true);
      else
        fingerUp(kMouseFinger, p);
      break;
    }
    default:
      break;
  }
}

void InputRouter::key(const SDL_KeyboardEvent& e) {
  if (e.repeat) return;
  int source = static_cast<int>(e.keysym.scancode);
  if (e.type == SDL_KEYDOWN && e.keysym.scancode == SDL_SCANCODE_TAB) {
    captureToggle_ = true;
    return;
  }
  std::optional<engine::Key> k = keyForScancode(e.keysym.scancode);
  if (!k) return;
  if (e.type == SDL_KEYDOWN) {
    press(source, *k);
    return;
  }
  keys_.release(source);
  keys_.applyTo(engine_.input());
  settleBackKey();
}

bool InputRouter::onAButton(const engine::Scene& scene, glm::vec2 p, glm::vec2 screen) const {
  for (engine::Button* b : scene.findAll<engine::Button>()) {
    auto* r = b->object().getComponent<engine::RectTransform>();
    if (b->enabled && r && pixelRect(*r, screen).contains(p) && !coverAt(scene, *b, p, screen))
      return true;
  }
  return false;
}

bool InputRouter::sameScene(uint64_t generation) const {
  return engine_.scene() && engine_.sceneGeneration() == generation;
}

void InputRouter::fingerDown(int64_t finger, glm::vec2 p, bool mouse) {
  // A finger that went down twice lost its lift somewhere: end the first touch quietly.
  cancelFinger(finger);
  engine::Scene* scene = engine_.scene();
  if (!scene) return;
  glm::vec2 screen(engine_.screen().width, engine_.screen().height);
  // The game's own buttons (pause, heal, the panels) take a touch before the controls do.
  UiFinger f;
  f.scene = engine_.sceneGeneration();
  f.pressed = buttonAt(*scene, p, screen);
  f.target = pointerTargetAt(*scene, p, screen);
  f.last = p;
  // A finger that lands on a button is that button's, greyed or not: it never turns the view or
  // walks from there.
  if (f.pressed || f.target || onAButton(*scene, p, screen)) {
    ui_[finger] = f;
    if (f.target) sendPointer(*f.target, engine::PointerPhase::Down, {p, glm::vec2(0.f)});
    return;
  }
  if (controls_.down(finger, p, screen, !mouse)) return;
  if (mouse) clickOnNothing_ = true;
}

void InputRouter::fingerMove(int64_t finger, glm::vec2 p) {
  if (controls_.holds(finger)) {
    controls_.move(finger, p);
    return;
  }
  auto it = ui_.find(finger);
  if (it == ui_.end()) return;
  UiFinger& f = it->second;
  glm::vec2 delta = p - f.last;
  f.last = p;
  if (f.target && sameScene(f.scene))
    sendPointer(*f.target, engine::PointerPhase::Drag, {p, delta});
}

void InputRouter::fingerUp(int64_t finger, glm::vec2 p) {
  if (controls_.holds(finger)) {
    controls_.up(finger);
    return;
  }
  auto it = ui_.find(finger);
  if (it == ui_.end()) return;
  UiFinger f = it->second;
  ui_.erase(it);
  // Whatever ran since the press may have switched the scene and freed these widgets.
  if (!sameScene(f.scene)) return;
  if (f.target) sendPointer(*f.target, engine::PointerPhase::Up, {p, p - f.last});
  // A press is a release over the button the finger went down on.
  if (!f.pressed || !sameScene(f.scene)) return;
  glm::vec2 screen(engine_.screen().width, engine_.screen().height);
  engine::Button* pressed = f.pressed;
  if (buttonAt(*engine_.scene(), p, screen) == pressed) engine_.dispatch([&] { pressed->click(); });
}

void InputRouter::cancelFinger(int64_t finger) {
  // Ends a touch without pressing the button it started on.
  if (auto it = ui_.find(finger); it != ui_.end()) {
    it->second.pressed = nullptr;
    fingerUp(finger, it->second.last);
  }
  controls_.up(finger);
}

void InputRouter::releaseEverything() {
  back_ = {};  // a back key let go by force goes nowhere
  controls_.releaseAll();
  pad_.releaseAll();
  keys_.releaseAll();
  keys_.applyTo(engine_.input());
  engine_.input().gyro = glm::vec2(0.f);  // a reading of the last scene turns nothing in this one
  std::vector<int64_t> fingers;
  for (const auto& [id, f] : ui_) fingers.push_back(id);
  for (int64_t id : fingers) cancelFinger(id);
  mouseDown_ = false;
}

void InputRouter::goToBackground() {
  releaseEverything();
  enterBackground(engine_);
  background_ = true;
}

}  // namespace platform
