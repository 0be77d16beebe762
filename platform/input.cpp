#include "platform/input.h"

#include <utility>

#include "engine/engine.h"
#include "engine/ui.h"
#include "platform/ui_hit.h"

namespace platform {

namespace {

constexpr int kMouseSource = -1;  // scancodes are never negative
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

void InputRouter::beginFrame() {
  keys_.beginFrame();
  keys_.applyTo(engine_.input());
  engine_.input().look = glm::vec2(0.f);
}

void InputRouter::setGeometry(glm::ivec2 points, glm::ivec2 pixels) {
  if (points.x > 0 && points.y > 0 && pixels.x > 0 && pixels.y > 0) {
    scale_ = glm::vec2(pixels) / glm::vec2(points);
    pixelHeight_ = static_cast<float>(pixels.y);
  }
}

glm::vec2 InputRouter::toPixels(float x, float y) const {
  // The centre of the pixel under the pointer.
  return {(x + 0.5f) * scale_.x, pixelHeight_ - (y + 0.5f) * scale_.y};
}

void InputRouter::setCaptured(bool captured) {
  if (captured == captured_) return;
  captured_ = captured;
  // A fire held through the mouse must not outlive the capture, and a drag must not start in one
  // mode and end in the other.
  keys_.release(kMouseSource);
  keys_.applyTo(engine_.input());
  cancelPointer();
}

void InputRouter::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseEverything();
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      releaseEverything();
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key(e.key);
      break;
    case SDL_MOUSEMOTION: {
      if (captured_) {
        engine_.input().look +=
            glm::vec2(static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel)) *
            lookDegreesPerPixel;
      } else {
        glm::vec2 p = toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        pointerMove(p, p - last_);
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.button != SDL_BUTTON_LEFT) break;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      if (captured_) {
        if (down)
          keys_.press(kMouseSource, engine::Key::Fire);
        else
          keys_.release(kMouseSource);
        keys_.applyTo(engine_.input());
        break;
      }
      glm::vec2 p = toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      if (down)
        pointerDown(p);
      else
        pointerUp(p);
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
  if (e.type == SDL_KEYDOWN)
    keys_.press(source, *k);
  else
    keys_.release(source);
  keys_.applyTo(engine_.input());
}

bool InputRouter::samePointerScene() const {
  return engine_.scene() && engine_.sceneGeneration() == pointerScene_;
}

void InputRouter::pointerDown(glm::vec2 p) {
  last_ = p;
  engine::Scene* scene = engine_.scene();
  if (!scene) return;
  glm::vec2 screen(engine_.screen().width, engine_.screen().height);
  pointerDown_ = true;
  pointerScene_ = engine_.sceneGeneration();
  pressed_ = buttonAt(*scene, p, screen);
  target_ = pointerTargetAt(*scene, p, screen);
  if (!pressed_ && !target_) clickOnNothing_ = true;
  if (target_) sendPointer(*target_, engine::PointerPhase::Down, {p, glm::vec2(0.f)});
}

void InputRouter::pointerMove(glm::vec2 p, glm::vec2 delta) {
  last_ = p;
  if (!pointerDown_ || !target_ || !samePointerScene()) return;
  sendPointer(*target_, engine::PointerPhase::Drag, {p, delta});
}

void InputRouter::pointerUp(glm::vec2 p) {
  glm::vec2 delta = p - last_;
  last_ = p;
  if (!pointerDown_) return;
  pointerDown_ = false;
  // Whatever ran since the press may have switched the scene and freed these widgets.
  engine::SceneObject* target = std::exchange(target_, nullptr);
  engine::Button* pressed = std::exchange(pressed_, nullptr);
  if (target && samePointerScene()) sendPointer(*target, engine::PointerPhase::Up, {p, delta});
  // A press is a release over the button the pointer went down on.
  if (!pressed || !samePointerScene()) return;
  glm::vec2 screen(engine_.screen().width, engine_.screen().height);
  if (buttonAt(*engine_.scene(), p, screen) == pressed) engine_.dispatch([&] { pressed->click(); });
}

void InputRouter::cancelPointer() {
  if (!pointerDown_) return;
  // Ends a drag without pressing the button it started on.
  pressed_ = nullptr;
  pointerUp(last_);
}

void InputRouter::releaseEverything() {
  keys_.releaseAll();
  keys_.applyTo(engine_.input());
  cancelPointer();
}

}  // namespace platform
