/*
 * Shows the player's settings as rows with arrows and edits the layout of the thumb buttons, with
 * the store holding the lasting values. Step() finds a row by its key, works out the next value
 * from what PlayerSettings reads, writes it and calls show(), which refills the labels from the
 * store. The layout editor works on layout_, loaded by LayoutButton(): a drag changes it and moves
 * the handles, and the end of the drag or a reset writes it out.
 */
#include "frontend/settings_screen.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/event_trigger.h"
#include "engine/reflection.h"
#include "engine/ui.h"

namespace frontend {

namespace {

using foundation::PlayerSettings;

// An OffSwitch shows ON while its key is unset: the key stores 1 for off.
// A Level is 0 off (stored -1), 1 light, 2 strong; a Gyro mode 0 off, 1 on, 2 only down the
// sights; an Assist is a percent whose 0 (stored -1) is off.
enum class Kind { Percent, Switch, OffSwitch, FrameCap, Level, GyroMode, Assist };
// Step() uses lo, hi and step for Percent and Assist rows. The other kinds follow their own rule
// there, so raising a Level's hi would not add a state.
struct Row {
  const char* key;
  Kind kind;
  int32_t lo, hi, step;
};
// The order ties each row to its label in valueTexts, so a row put in the middle shifts the labels
// after it. A new row also needs its branch in valueOf().
const Row kRows[] = {
    {PlayerSettings::kSensitivityKey, Kind::Percent, 10, 300, 10},
    {PlayerSettings::kInvertKey, Kind::Switch, 0, 1, 1},
    {PlayerSettings::kControlSizeKey, Kind::Percent, 60, 150, 10},
    {PlayerSettings::kControlOpacityKey, Kind::Percent, 20, 100, 10},
    {PlayerSettings::kLeftHandedKey, Kind::Switch, 0, 1, 1},
    {PlayerSettings::kReduceMotionKey, Kind::Switch, 0, 1, 1},
    {PlayerSettings::kFrameCapKey, Kind::FrameCap, 0, 0, 0},
    {PlayerSettings::kRenderScaleKey, Kind::Percent, 50, 100, 10},
    {PlayerSettings::kRunGhostOffKey, Kind::OffSwitch, 0, 1, 1},
    {PlayerSettings::kVibrationKey, Kind::Level, 0, 2, 1},
    {PlayerSettings::kGyroKey, Kind::GyroMode, 0, 2, 1},
    {PlayerSettings::kGyroSensitivityXKey, Kind::Percent, 10, 400, 10},
    {PlayerSettings::kGyroSensitivityYKey, Kind::Percent, 10, 400, 10},
    {PlayerSettings::kGyroInvertKey, Kind::Switch, 0, 1, 1},
    {PlayerSettings::kAimAssistKey, Kind::Assist, 0, 100, 10},
    {PlayerSettings::kSimpleFireKey, Kind::Switch, 0, 1, 1},
};

// The rows that only a phone or pad with a gyroscope shows.
bool gyroRow(const std::string& key) {
  // Searching backwards from position 0 can match at the very start alone, which makes this a
  // starts-with test.
  return key.rfind("Gyro", 0) == 0;
}
// The frame caps in the order the arrows go through them; 0 is unlimited (stored as -1).
constexpr int32_t kFrameCaps[] = {30, 60, 0};

// A row's value as the settings read it (defaults and ranges applied).
int32_t valueOf(const PlayerSettings& s, const Row& row) {
  // As a std::string the key is compared by its characters; two plain char pointers would be
  // compared by address.
  const std::string key = row.key;
  if (key == PlayerSettings::kSensitivityKey) return s.lookSensitivity;
  if (key == PlayerSettings::kInvertKey) return s.invertLook;
  if (key == PlayerSettings::kControlSizeKey) return s.controlSize;
  if (key == PlayerSettings::kControlOpacityKey) return s.controlOpacity;
  if (key == PlayerSettings::kLeftHandedKey) return s.leftHanded;
  if (key == PlayerSettings::kReduceMotionKey) return s.reduceMotion;
  if (key == PlayerSettings::kFrameCapKey) return s.frameCap;
  if (key == PlayerSettings::kRunGhostOffKey) return s.runGhost;
  if (key == PlayerSettings::kVibrationKey) return s.vibration;
  if (key == PlayerSettings::kGyroKey) return s.gyro;
  if (key == PlayerSettings::kGyroSensitivityXKey) return s.gyroSensitivityX;
  if (key == PlayerSettings::kGyroSensitivityYKey) return s.gyroSensitivityY;
  if (key == PlayerSettings::kGyroInvertKey) return s.gyroInvert;
  if (key == PlayerSettings::kAimAssistKey) return s.aimAssist;
  if (key == PlayerSettings::kSimpleFireKey) return s.simpleFire;
  // The render scale has no test of its own, so a row without a branch above would show this
  // value.
  return s.renderScale;
}

std::string textOf(const Row& row, int32_t v) {
  switch (row.kind) {
    case Kind::Switch:
    case Kind::OffSwitch:
      return v ? "ON" : "OFF";
    case Kind::FrameCap:
      return v == 0 ? "UNLIMITED" : std::to_string(v) + " FPS";
    case Kind::Level:
      return v == 0 ? "OFF" : v == 1 ? "LIGHT" : "STRONG";
    case Kind::GyroMode:
      return v == 0 ? "OFF" : v == 1 ? "ON" : "AIMING";
    case Kind::Assist:
      // Other Assist values go on to the percent text: 0 reads "OFF", 40 reads "40 %".
      if (v == 0) return "OFF";
      break;
    case Kind::Percent:
      break;
  }
  return std::to_string(v) + " %";
}

}  // namespace

// Built from kRows on the first call and then kept, so the reference stays valid for later
// callers.
const std::vector<std::string>& SettingsScreen::rowKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    for (const Row& r : kRows) k.emplace_back(r.key);
    return k;
  }();
  return keys;
}

void SettingsScreen::Start() {
  buildHandles();
  show();
}

// Labels are matched to rows by index. A missing label skips its own row, including the hiding of
// a gyro row, which works through the label's parent.
void SettingsScreen::show() {
  PlayerSettings s = PlayerSettings::read(store());
  for (size_t i = 0; i < std::size(kRows); ++i) {
    engine::Label* label = i < valueTexts.size() ? valueTexts[i] : nullptr;
    if (!present(label, "valueTexts entry")) continue;
    label->text = textOf(kRows[i], valueOf(s, kRows[i]));
    // No gyroscope, no gyro settings: its rows stay out of the way.
    if (gyroRow(kRows[i].key) && label->object().parent())
      if (label->object().parent()->activeSelf() != engine().input().gyroPresent)
        label->object().parent()->setActive(engine().input().gyroPresent);
  }
}

void SettingsScreen::PageButton() {
  clickSound();
  // The page is told from whether aimRows is active, with no flag beside it. Without aimRows the
  // button leads to the general page.
  bool toAim = aimRows && !aimRows->activeSelf();
  switchRef(generalRows, !toAim, "generalRows");
  switchRef(aimRows, toAim, "aimRows");
  // The caption names the page the button leads to, not the one on view.
  if (pageCaption) pageCaption->text = toAim ? "GENERAL" : "AIM & FEEL";
  show();
}

void SettingsScreen::OpenButton() {
  clickSound();
  switchRef(settingsDialogue, false, "settingsDialogue");
  // The layout editor is closed too, so the screen opens on its rows even if the editor was left
  // open.
  switchRef(layoutPanel, false, "layoutPanel");
  switchRef(settingsPanel, true, "settingsPanel");
  show();
}

// Nothing is saved here, because Step() and the layout editor have already written their changes.
void SettingsScreen::BackButton() {
  clickSound();
  switchRef(settingsPanel, false, "settingsPanel");
  switchRef(settingsDialogue, true, "settingsDialogue");
}

void SettingsScreen::Step(const std::string& keyAndWay) {
  // Without a space the whole text becomes the key and the way stays empty, which the check below
  // refuses. Text after the sign is refused as well.
  size_t space = keyAndWay.find(' ');
  std::string key = keyAndWay.substr(0, space);
  std::string way = space == std::string::npos ? "" : keyAndWay.substr(space + 1);
  const Row* row = nullptr;
  for (const Row& r : kRows)
    if (key == r.key) row = &r;
  if (!row || (way != "+" && way != "-")) {
    engine().log().write("SettingsScreen: no setting step \"" + keyAndWay +
                         "\" (a key of the screen's rows, then + or -)");
    return;
  }
  settingsClickSound();
  int dir = way == "+" ? 1 : -1;
  // The step starts from the value as read, so an unset key moves on from its default and not from
  // a raw 0.
  int32_t now = valueOf(PlayerSettings::read(store()), *row);
  int32_t next = now;
  switch (row->kind) {
    // A switch has two states, so both arrows flip it.
    case Kind::Switch:
      next = now ? 0 : 1;
      break;
    case Kind::OffSwitch:
      // The shown state and the stored one are opposites, so writing the shown state flips the
      // row: shown ON, now is 1, and the stored 1 means off.
      store().setInt(row->key, now ? 1 : 0);
      show();
      return;
    // Adding 3 keeps the remainder from going negative: "-" at 0 gives (0 - 1 + 3) % 3 = 2, and
    // "+" at 2 gives 6 % 3 = 0. A GyroMode stores its 0 as it is.
    case Kind::Level:
    case Kind::GyroMode: {
      // Round and round; a Level's off is -1, since 0 is the unset default.
      next = (now + dir + 3) % 3;
      store().setInt(row->key, row->kind == Kind::Level && next == 0 ? -1 : next);
      show();
      return;
    }
    // The ends hold instead of wrapping: "-" at 10 gives 0, stored as -1, and a further "-" stays
    // there.
    case Kind::Assist:
      next = std::clamp(now + dir * row->step, row->lo, row->hi);
      store().setInt(row->key, next == 0 ? -1 : next);
      show();
      return;
    case Kind::FrameCap: {
      // 30 and 60 as they are; unlimited is -1, since 0 is the unset default.
      size_t at = 0;
      while (at < std::size(kFrameCaps) && kFrameCaps[at] != now) ++at;
      int n = static_cast<int>(std::size(kFrameCaps));
      // A cap that is not in the list leaves at equal to n, and the remainder makes it count as
      // the first entry, 30. From 60, "+" goes to index 2, unlimited; from 30, "-" wraps to the
      // same entry.
      next = kFrameCaps[(static_cast<int>(at % n) + dir + n) % n];
      store().setInt(row->key, next == 0 ? -1 : next);
      show();
      return;
    }
    // With a range ending at 300, "+" at 295 gives 300, while "+" at 320 stays at 320, where a
    // plain clamp would drop it to 300. "-" at 320 gives 310.
    case Kind::Percent:
      // A stored value beyond the arrows' range (set before) is never moved the wrong way.
      next = dir > 0 ? std::max(now, std::min(now + row->step, row->hi))
                     : std::min(now, std::max(now - row->step, row->lo));
      break;
  }
  // Switch and Percent rows arrive here; the other kinds have written their value and returned.
  store().setInt(row->key, next);
  show();
}

// --- the layout editor -------------------------------------------------------------------------

void SettingsScreen::LayoutButton() {
  clickSound();
  // Loaded afresh and placed before the panel shows, so a change of hand or control size made in
  // the rows is already in the picture.
  layout_ = foundation::TouchLayout::read(store());
  placeHandles();
  switchRef(layoutPanel, true, "layoutPanel");
}

// The end of a drag and a reset have already written the layout, so closing has nothing to save.
void SettingsScreen::LayoutDoneButton() {
  clickSound();
  switchRef(layoutPanel, false, "layoutPanel");
}

void SettingsScreen::ResetLayoutButton() {
  clickSound();
  // A button with no centre in layout_ is placed by its own rect in placeHandles().
  layout_.reset();
  layout_.write(store());
  placeHandles();
}

// Makes one handle per thumb button, once: a filled handles_ ends a second call. The copy
// constructor leaves handles_ out, so a copied script builds its own. Index i must mean the same
// button in handles_ and thumbButtons(), as placeHandles() and dragHandle() rely on it.
void SettingsScreen::buildHandles() {
  if (!present(layoutPanel, "layoutPanel") || !handles_.empty()) return;
  const auto& buttons = foundation::thumbButtons();
  for (size_t i = 0; i < buttons.size(); ++i) {
    const foundation::ThumbButton& b = buttons[i];
    // In the right-hand 16:9 frame, as the mission lays them out.
    engine::SceneObject& o = scene().createObject(std::string("Handle") + b.widget, layoutPanel);
    auto& rect = o.addComponent<engine::RectTransform>();
    rect.aspectFit = true;
    rect.anchorX = 1.f;
    auto& image = o.addComponent<engine::Image>();
    image.color = {1.f, 1.f, 1.f, 0.35f};
    image.sprite = engine().sprites().get(std::string("icon.") + b.name);
    // The caption has to be the handle's first child, since placeHandles() finds it with child(0).
    engine::SceneObject& text = scene().createObject("Text", &o);
    auto& textRect = text.addComponent<engine::RectTransform>();
    textRect.aspectFit = true;
    textRect.anchorX = 1.f;
    auto& caption = text.addComponent<engine::Label>();
    caption.text = b.caption;
    caption.fontSize = foundation::thumbCaptionSize(b.rect.w, 1.f);
    // Dragging changes layout_ in memory; the store is written once, when the drag ends.
    auto& drag = o.addComponent<engine::EventTrigger>();
    drag.addListener(engine::TriggerEvent::Drag,
                     [this, i](const engine::PointerEvent& e) { dragHandle(i, e.delta); });
    drag.addListener(engine::TriggerEvent::EndDrag,
                     [this](const engine::PointerEvent&) { layout_.write(store()); });
    // The size kept is the unscaled one. placeHandles() applies the control size to it afresh, so
    // repeated calls do not compound the scale.
    handles_.push_back({&rect, {b.rect.z, b.rect.w}});
  }
  placeHandles();
}

// Works out the rects from layout_, the settings and the unscaled sizes, not from where the
// handles stand, so it can be called after any change.
void SettingsScreen::placeHandles() {
  // The left-handed see their controls mirrored, as the mission will show them; the layout is
  // kept unmirrored.
  const PlayerSettings settings = PlayerSettings::read(store());
  const bool mirrored = settings.leftHanded;
  // At the player's control size too, as the mission will draw them.
  const float k = static_cast<float>(settings.controlSize) / 100.f;
  const auto& buttons = foundation::thumbButtons();
  for (size_t i = 0; i < handles_.size() && i < buttons.size(); ++i) {
    const foundation::ThumbButton& b = buttons[i];
    // The fallback is the middle of the button's rect: x 0.8 and width 0.1 give 0.85, which
    // mirrors to 0.15. The size is then laid around that centre, so scaling does not shift the
    // button.
    glm::vec2 c = layout_.centre(b.name).value_or(
        glm::vec2(b.rect.x + b.rect.z / 2, b.rect.y + b.rect.w / 2));
    Handle& h = handles_[i];
    if (mirrored) c.x = 1.f - c.x;
    h.rect->anchorX = mirrored ? 0.f : 1.f;
    glm::vec2 size = foundation::thumbButtonSize(h.size, k);
    h.rect->x = c.x - size.x / 2;
    h.rect->y = c.y - size.y / 2;
    h.rect->width = size.x;
    h.rect->height = size.y;
    // The caption gets the same anchor and numbers as its handle, not an offset from it, so both
    // must be updated together.
    if (engine::SceneObject* text = h.rect->object().child(0))
      if (auto* r = text->getComponent<engine::RectTransform>()) {
        r->anchorX = h.rect->anchorX;
        r->x = h.rect->x;
        r->y = h.rect->y;
        r->width = size.x;
        r->height = size.y;
      }
  }
}

void SettingsScreen::dragHandle(size_t i, glm::vec2 delta) {
  const auto& buttons = foundation::thumbButtons();
  if (i >= handles_.size() || i >= buttons.size()) return;
  // From pixels to fractions of the 16:9 frame the handle sits in.
  const engine::Screen& sc = engine().screen();
  // The lower bound of 1 keeps the divisions below from a zero size. On a 2400 by 1080 screen the
  // frame is 1920 wide, so a drag of 192 pixels is 0.1.
  float H = static_cast<float>(std::max(sc.height, 1));
  float frameW = std::min(static_cast<float>(std::max(sc.width, 1)), H * (16.f / 9.f));
  const Handle& h = handles_[i];
  glm::vec2 c(h.rect->x + h.rect->width / 2 + delta.x / frameW,
              h.rect->y + h.rect->height / 2 + delta.y / H);
  // The handle stands where the player sees it, so a left-handed centre is turned back before it
  // is kept: 0.15 becomes 0.85.
  if (PlayerSettings::read(store()).leftHanded) c.x = 1.f - c.x;
  // A centre that is not a finite number is dropped before it can reach layout_ and, from there,
  // the store.
  if (!std::isfinite(c.x) || !std::isfinite(c.y)) return;
  layout_.set(buttons[i].name, c);
  // The handle moves by way of layout_, so it shows what the end of the drag will write.
  placeHandles();
}

// handles_ and layout_ are not registered, as they are filled at run time and not by a scene.
void reflect(engine::ClassBuilder<SettingsScreen>& c) {
  c.field("settingsPanel", &SettingsScreen::settingsPanel)
      .field("settingsDialogue", &SettingsScreen::settingsDialogue)
      .field("layoutPanel", &SettingsScreen::layoutPanel)
      .field("valueTexts", &SettingsScreen::valueTexts)
      .field("generalRows", &SettingsScreen::generalRows)
      .field("aimRows", &SettingsScreen::aimRows)
      .field("pageCaption", &SettingsScreen::pageCaption)
      .handler("PageButton", &SettingsScreen::PageButton)
      .handler("OpenButton", &SettingsScreen::OpenButton)
      .handler("BackButton", &SettingsScreen::BackButton)
      .handler("Step", &SettingsScreen::Step)
      .handler("LayoutButton", &SettingsScreen::LayoutButton)
      .handler("LayoutDoneButton", &SettingsScreen::LayoutDoneButton)
      .handler("ResetLayoutButton", &SettingsScreen::ResetLayoutButton);
}

}  // namespace frontend
