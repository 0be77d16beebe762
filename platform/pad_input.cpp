/*
 * Controller events become held keys, stored stick positions or focus moves, and playing() decides
 * which meaning most buttons have. button() and axis() act at once on presses, triggers and focus
 * pushes, while apply() turns the stored sticks into movement and look before each frame. A
 * control holds its key under its own source number, and its release names that same number. The
 * focus is a remembered pointer that is matched against the buttons reachable now before it is
 * used.
 */
#include "platform/pad_input.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"
#include "platform/input.h"
#include "platform/ui_hit.h"

namespace platform {

namespace {

// Sources of the pad's held keys: clear of scancodes, the mouse, the driver and the fingers.
constexpr int kPadSource = -2000;
// Buttons take kPadSource minus their SDL number, so the triggers sit 100 lower to keep their
// sources apart from them.
constexpr int kTriggerSource = kPadSource - 100;
constexpr int kAimTriggerSource = kPadSource - 101;

const glm::vec4 kFocusTint{1.f, 0.78f, 0.25f, 1.f};

glm::vec2 screenOf(engine::Engine& e) {
  return {static_cast<float>(e.screen().width), static_cast<float>(e.screen().height)};
}

glm::vec2 centreOf(const engine::Button& b, glm::vec2 screen) {
  auto* r = b.object().getComponent<engine::RectTransform>();
  // Without a rectangle the centre is put just off the screen.
  if (!r) return glm::vec2(-1.f);
  glm::vec4 p = r->pixelRect(screen);
  return {p.x + p.z / 2, p.y + p.w / 2};
}

// The buttons a press would reach at their centres, in scene order.
std::vector<engine::Button*> pressable(engine::Engine& e) {
  std::vector<engine::Button*> out;
  const engine::Scene* scene = e.scene();
  if (!scene) return out;
  glm::vec2 screen = screenOf(e);
  for (engine::Button* b : scene->findAll<engine::Button>())
    if (b->enabled && b->interactable && b->object().activeInHierarchy() &&
        buttonAt(*scene, centreOf(*b, screen), screen) == b)
      out.push_back(b);
  return out;
}

glm::vec2 deadZoned(glm::vec2 v) {
  float length = glm::length(v);
  // This also keeps a zero vector away from the division below.
  if (!std::isfinite(length) || length < PadInput::kDeadZone) return glm::vec2(0.f);
  // The rest of the travel is stretched to start from 0 at the zone's edge, so the speed does not
  // jump there: a length of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. The cap holds diagonals longer than
  // 1 to full speed.
  float k = std::min(1.f, (length - PadInput::kDeadZone) / (1.f - PadInput::kDeadZone));
  return v / length * k;
}

}  // namespace

std::optional<SDL_GameControllerButton> padButtonNamed(const std::string& name) {
  SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
  if (b == SDL_CONTROLLER_BUTTON_INVALID) return std::nullopt;
  return b;
}

std::optional<SDL_GameControllerAxis> padAxisNamed(const std::string& name) {
  SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name.c_str());
  if (a == SDL_CONTROLLER_AXIS_INVALID) return std::nullopt;
  return a;
}

bool PadInput::playing() const {
  // The mission publishes its thumb controls only while its player plays; a pause that came
  // between frames (the back key's release) has stopped the time before they are taken away.
  return engine_.input().touchControl("look") != nullptr && engine_.time().timeScale > 0;
}

void PadInput::holdKey(int source, engine::Key key, bool down) {
  // With a callback set, presses go only there, but releases still go to keys_ directly. The
  // callback therefore has to hold the key under the source it is given, or the release will not
  // find it.
  if (down && press) {
    press(source, key);
    return;
  }
  if (down)
    keys_.press(source, key);
  else
    keys_.release(source);
  keys_.applyTo(engine_.input());
}

void PadInput::button(const SDL_ControllerButtonEvent& e) {
  engine_.input().padInUse = true;
  const int source = kPadSource - static_cast<int>(e.button);
  const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
  // Releases are handled before playing() is asked: a button pressed in play may come up on a
  // menu, and its key must still be let go.
  if (!down) {
    if (e.button == SDL_CONTROLLER_BUTTON_LEFTSTICK) runClick_ = false;
    keys_.release(source);
    keys_.applyTo(engine_.input());
    return;
  }
  using engine::Key;
  // Start and Back are taken before the split, so they give Escape both in play and on a screen of
  // buttons.
  switch (e.button) {
    case SDL_CONTROLLER_BUTTON_START:
    case SDL_CONTROLLER_BUTTON_BACK:
      holdKey(source, Key::Escape, true);
      return;
    default:
      break;
  }
  if (playing()) {
    switch (e.button) {
      case SDL_CONTROLLER_BUTTON_A:
        holdKey(source, Key::Jump, true);
        break;
      case SDL_CONTROLLER_BUTTON_B:
        holdKey(source, Key::Use, true);
        break;
      case SDL_CONTROLLER_BUTTON_X:
        holdKey(source, Key::Reload, true);
        break;
      case SDL_CONTROLLER_BUTTON_Y:
        holdKey(source, Key::Switch, true);
        break;
      case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        holdKey(source, Key::Fire, true);
        break;
      case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        // Only a flag: apply() reads it, and the release above clears it.
        runClick_ = true;
        break;
      case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        heal();
        break;
      default:
        break;
    }
    return;
  }
  switch (e.button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      moveFocus({0.f, 1.f});
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      moveFocus({0.f, -1.f});
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      moveFocus({-1.f, 0.f});
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      moveFocus({1.f, 0.f});
      break;
    case SDL_CONTROLLER_BUTTON_A:
      pressFocused();
      break;
    case SDL_CONTROLLER_BUTTON_B:
      holdKey(source, Key::Escape, true);
      break;
    default:
      break;
  }
}

void PadInput::axis(const SDL_ControllerAxisEvent& e) {
  // SDL's axis values go down to -32768, which would land just below -1 without the clamp.
  float v = std::clamp(static_cast<float>(e.value) / 32767.f, -1.f, 1.f);
  if (std::fabs(v) > kDeadZone) engine_.input().padInUse = true;
  switch (e.axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      leftStick_.x = v;
      break;
    case SDL_CONTROLLER_AXIS_LEFTY:
      leftStick_.y = -v;
      break;  // SDL's y grows downwards
    case SDL_CONTROLLER_AXIS_RIGHTX:
      rightStick_.x = v;
      break;
    case SDL_CONTROLLER_AXIS_RIGHTY:
      rightStick_.y = -v;
      break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
      bool fire = v > 0.5f;
      // Axis events keep coming while the trigger travels, so only crossing the halfway point
      // acts. The state is remembered outside play too: a trigger pulled on a menu and still held
      // when play starts does not fire until it is let go and pulled again.
      if (fire == triggerFire_) break;
      triggerFire_ = fire;
      holdKey(kTriggerSource, engine::Key::Fire, fire && playing());
      break;
    }
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: {
      bool aim = v > 0.5f;
      if (aim == triggerAim_) break;
      triggerAim_ = aim;
      // Outside play a pull takes the release path, so no aim key is held there.
      holdKey(kAimTriggerSource, engine::Key::Aim, aim && playing());
      break;
    }
    default:
      break;
  }
  if (e.axis != SDL_CONTROLLER_AXIS_LEFTX && e.axis != SDL_CONTROLLER_AXIS_LEFTY) return;
  // On a screen of buttons the left stick steps the focus once per push.
  float push = std::max(std::fabs(leftStick_.x), std::fabs(leftStick_.y));
  // The focus steps at 0.6 and is armed again only below 0.2, so a stick trembling around one
  // threshold cannot step twice. Arming comes before the playing() test, so it also happens during
  // play.
  if (push < kDeadZone) stickPushed_ = false;
  if (playing() || stickPushed_ || push < kFocusPush) return;
  stickPushed_ = true;
  // The longer axis wins, and a tie goes to the vertical one.
  if (std::fabs(leftStick_.x) > std::fabs(leftStick_.y))
    moveFocus({leftStick_.x > 0 ? 1.f : -1.f, 0.f});
  else
    moveFocus({0.f, leftStick_.y > 0 ? 1.f : -1.f});
}

void PadInput::apply(double seconds) {
  engine::Input& in = engine_.input();
  if (!playing()) {
    // Cleared once and only if the pad set it, which leaves movement from other sources alone.
    if (moving_) in.move = glm::vec2(0.f), in.run = false, moving_ = false;
    return;
  }
  glm::vec2 m = deadZoned(leftStick_);
  // A thumb on the touch stick walks by itself.
  if (!in.stick.held && (moving_ || m != glm::vec2(0.f))) {
    // When the stick comes back to the centre, moving_ lets this run one last time to write the
    // zero move; after that the pad stops touching it.
    in.move = m;
    // The rim is measured on the raw stick, because the dead zone's stretch would turn 0.95 into
    // 0.9375.
    in.run = m != glm::vec2(0.f) && (runClick_ || glm::length(leftStick_) >= kRunBeyond);
    moving_ = m != glm::vec2(0.f);
  }
  // A frame of 1/60 s at the rim adds 3 degrees of look. The upper limit keeps a long stall from
  // spinning the view by more than 45 degrees, and a time that is not finite adds nothing.
  double dt = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 0.25) : 0.0;
  in.look += deadZoned(rightStick_) * kLookDegreesPerSecond * static_cast<float>(dt);
}

// Forgets the pad's own state and the move it set; keys_ is not touched here.
void PadInput::releaseAll() {
  leftStick_ = rightStick_ = glm::vec2(0.f);
  runClick_ = triggerFire_ = triggerAim_ = stickPushed_ = false;
  if (moving_) {
    engine_.input().move = glm::vec2(0.f);
    engine_.input().run = false;
    moving_ = false;
  }
}

engine::Button* PadInput::focused() {
  // The old pointer may outlive its button, so it is only compared with live ones and not
  // followed. The generation is checked first because a button of a new scene could have the same
  // address.
  if (!focus_ || focusScene_ != engine_.sceneGeneration()) return nullptr;
  for (engine::Button* b : pressable(engine_))
    if (b == focus_) return b;
  return nullptr;
}

void PadInput::setFocus(engine::Button* b) {
  // The old focus gets its colour back, if it is still a button of this scene.
  if (focus_ && focusScene_ == engine_.sceneGeneration() && engine_.scene())
    for (engine::Button* live : engine_.scene()->findAll<engine::Button>())
      if (live == focus_)
        if (auto* image = live->object().getComponent<engine::Image>()) image->color = focusColour_;
  focus_ = b;
  focusScene_ = engine_.sceneGeneration();
  if (!b) return;
  if (auto* image = b->object().getComponent<engine::Image>()) {
    // Read after the old focus got its colour back, so focusing the same button again does not
    // tint it twice.
    focusColour_ = image->color;
    image->color = focusColour_ * kFocusTint;
  }
}

void PadInput::moveFocus(glm::vec2 dir) {
  std::vector<engine::Button*> buttons = pressable(engine_);
  if (buttons.empty()) return;
  glm::vec2 screen = screenOf(engine_);
  engine::Button* from = focused();
  if (!from) {
    // The first push lands on the screen's topmost button (the leftmost of a row).
    engine::Button* best = buttons.front();
    for (engine::Button* b : buttons) {
      glm::vec2 c = centreOf(*b, screen), bc = centreOf(*best, screen);
      // Up is the larger y here, and centres within one pixel of each other count as the same row.
      if (c.y > bc.y + 1.f || (std::fabs(c.y - bc.y) <= 1.f && c.x < bc.x)) best = b;
    }
    setFocus(best);
    return;
  }
  // The nearest button that way, straight ahead counting more than off to the side.
  glm::vec2 at = centreOf(*from, screen);
  engine::Button* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (engine::Button* b : buttons) {
    if (b == from) continue;
    glm::vec2 d = centreOf(*b, screen) - at;
    float along = glm::dot(d, dir);
    // Drops buttons that are level with the focus or behind it; if none remain, the focus stays
    // where it is.
    if (along <= 1.f) continue;
    float across = std::fabs(d.x * dir.y - d.y * dir.x);
    // Pushing right, a button 100 ahead and 40 to the side scores 180, so one 150 straight ahead
    // wins with 150.
    float score = along + 2.f * across;
    if (score < bestScore) bestScore = score, best = b;
  }
  if (best) setFocus(best);
}

void PadInput::pressFocused() {
  engine::Button* b = focused();
  if (!b) return;
  engine_.dispatch([&] { b->click(); });
}

void PadInput::heal() {
  const engine::TouchControl* spot = engine_.input().touchControl("heal");
  if (!spot || !engine_.scene()) return;
  // Found by position, as a touch there would be, so the focus plays no part and nothing happens
  // when no button is hit.
  engine::Button* b = buttonAt(*engine_.scene(), spot->centre(), screenOf(engine_));
  if (b) engine_.dispatch([&] { b->click(); });
}

}  // namespace platform
