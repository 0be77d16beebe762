#include "missions/mission_hud.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/engine.h"
#include "engine/of_scene.h"
#include "engine/ui.h"
#include "fps/player_controller.h"
#include "fps/weapon.h"
#include "fps/weapon_set.h"
#include "maths/portable_math.h"
#include "missions/enemy_spawn_script.h"
#include "missions/level_manager_script.h"
#include "missions/tutorial_game_script.h"

namespace missions {

namespace {

constexpr float kAspect = engine::RectTransform::kReferenceAspect;
// A square of `h` of the frame's height, as a width in a 16:9 frame.
constexpr float sq(float h) {
  return h / kAspect;
}

const glm::vec4 kControl{1.f, 1.f, 1.f, 0.22f};
const glm::vec4 kControlText{1.f, 1.f, 1.f, 0.85f};
const glm::vec4 kShade{0.f, 0.f, 0.f, 0.45f};
const glm::vec4 kWhite{1.f};
const glm::vec4 kEnemyRed{1.f, 0.25f, 0.2f, 1.f};
const glm::vec4 kKillRed{1.f, 0.1f, 0.05f, 1.f};

constexpr float kTopLeftX = 0.14f;  // where the health row starts, beside the pause button
constexpr float kStickRestX = 0.16f, kStickRestY = 0.27f;  // left frame, the stick's centre

glm::vec4 pixelRectOf(const engine::SceneObject* o, glm::vec2 screen) {
  auto* r = o ? o->getComponent<engine::RectTransform>() : nullptr;
  return r ? r->pixelRect(screen) : glm::vec4(0.f);
}

}  // namespace

MissionHud::~MissionHud() {
  // A scene without controls must not keep this one's spots.
  if (built_) engine().input().touchControls.clear();
}

void MissionHud::OnDisable() {
  engine().input().touchControls.clear();
  published_.clear();
  engine().input().stick = {};
}

engine::SceneObject* MissionHud::widget(const std::string& name) const {
  for (const Widget& w : widgets_)
    if (w.object->name() == name) return w.object;
  return nullptr;
}

MissionHud::Widget* MissionHud::find(const std::string& name) {
  for (Widget& w : widgets_)
    if (w.object->name() == name) return &w;
  return nullptr;
}

MissionHud::Widget& MissionHud::add(const std::string& name, Side side, glm::vec4 rect,
                                    glm::vec4 colour, const std::string& sprite, bool withImage) {
  engine::SceneObject& o = scene().createObject(name, root_);
  Widget w;
  w.object = &o;
  w.side = side;
  w.base = rect;
  w.rect = &o.addComponent<engine::RectTransform>();
  w.rect->aspectFit = side != Side::Screen;
  w.alpha = colour.a;
  // A label's widget draws only its text.
  if (withImage) {
    auto& image = o.addComponent<engine::Image>();
    image.color = colour;
    if (!sprite.empty()) image.sprite = engine().sprites().get(sprite);
  }
  widgets_.push_back(w);
  place(widgets_.back(), rect);
  return widgets_.back();
}

engine::Label& MissionHud::addLabel(const std::string& name, Side side, glm::vec4 rect,
                                    const std::string& text, float fontSize, glm::vec4 colour) {
  Widget& w = add(name, side, rect, glm::vec4(0.f), "", false);
  auto& label = w.object->addComponent<engine::Label>();
  label.text = text;
  label.fontSize = fontSize;
  label.color = colour;
  widgets_.back().alpha = colour.a;
  return label;
}

void MissionHud::Start() {
  build();
}

void MissionHud::build() {
  if (built_) return;
  built_ = true;
  spots_.reserve(foundation::thumbButtons().size() + 4);
  published_.reserve(spots_.capacity());
  // Under the player controls (a mission's or the tutorial's), so the HUD goes with them when
  // the mission ends, and under the scene's buttons and panels, which draw (and take touches)
  // above it.
  engine::SceneObject* parent = nullptr;
  if (LevelManagerScript* lm = engine::ofScene<LevelManagerScript>(scene()))
    parent = lm->playerControlCanvas;
  else if (TutorialGameScript* tutorial = engine::ofScene<TutorialGameScript>(scene()))
    parent = tutorial->playerControlCanvas;
  root_ = &scene().createObject("Hud", parent ? parent : &object());
  root_->addComponent<engine::RectTransform>();

  // What these widgets replace: the box reticle and the picture of a stick; the title would sit
  // over the health bar. The enemies left stay on the counter's own label.
  for (const char* old : {"Canvas/Reticle", "Canvas/PlayerControls/Joystick", "Canvas/Title"})
    if (engine::SceneObject* o = scene().find(old)) o->setActive(false);

  // Health, top left beside the pause button.
  add("HealthBack", Side::Left, {kTopLeftX, 0.915f, 0.25f, 0.04f}, kShade);
  add("HealthFill", Side::Left, {kTopLeftX + 0.005f, 0.922f, 0.24f, 0.026f},
      {0.3f, 0.85f, 0.35f, 0.95f});
  healthText_ = &addLabel("HealthText", Side::Left, {kTopLeftX + 0.255f, 0.9f, 0.08f, 0.07f}, "100",
                          30, kWhite);

  // The held weapon, top right under the enemies left: magazine / reserve, a bar while reloading.
  ammoText_ = &addLabel("AmmoText", Side::Right, {0.78f, 0.81f, 0.2f, 0.07f}, "0 / 0", 34, kWhite);
  add("ReloadBar", Side::Right, {0.79f, 0.8f, 0.18f, 0.012f}, {1.f, 0.8f, 0.2f, 0.9f});
  // Not "ReloadText": that is the reload button's caption.
  addLabel("ReloadingText", Side::Right, {0.78f, 0.75f, 0.2f, 0.045f}, "RELOADING", 22,
           {1.f, 0.8f, 0.2f, 1.f});

  // A thin crosshair of four strokes and a dot, in pixels of a 720-high frame.
  const float px = 1.f / 720.f, pw = px / kAspect;
  const float gap = 7.f, len = 12.f, thick = 2.f;
  add("CrossLeft", Side::Centre,
      {0.5f - (gap + len) * pw, 0.5f - thick / 2 * px, len * pw, thick * px}, kWhite);
  add("CrossRight", Side::Centre, {0.5f + gap * pw, 0.5f - thick / 2 * px, len * pw, thick * px},
      kWhite);
  add("CrossDown", Side::Centre,
      {0.5f - thick / 2 * pw, 0.5f - (gap + len) * px, thick * pw, len * px}, kWhite);
  add("CrossUp", Side::Centre, {0.5f - thick / 2 * pw, 0.5f + gap * px, thick * pw, len * px},
      kWhite);
  add("CrossDot", Side::Centre,
      {0.5f - thick / 2 * pw, 0.5f - thick / 2 * px, thick * pw, thick * px}, kWhite);

  // Hit marker: four small corners; the kill marker: bigger, red, with a word.
  for (int i = 0; i < 4; ++i) {
    float sx = (i & 1) ? 1.f : -1.f, sy = (i & 2) ? 1.f : -1.f;
    float h = 5.f, k = 8.f;
    add("Hit" + std::to_string(i), Side::Centre,
        {0.5f + sx * 11.f * pw - h / 2 * pw, 0.5f + sy * 11.f * px - h / 2 * px, h * pw, h * px},
        kWhite);
    add("Kill" + std::to_string(i), Side::Centre,
        {0.5f + sx * 16.f * pw - k / 2 * pw, 0.5f + sy * 16.f * px - k / 2 * px, k * pw, k * px},
        kKillRed);
  }
  killText_ =
      &addLabel("KillText", Side::Centre, {0.4f, 0.4f, 0.2f, 0.05f}, "ELIMINATED", 24, kKillRed);
  // What a press of the switch that found nothing to switch to says, once per press.
  addLabel("SwitchNotice", Side::Centre, {0.25f, 0.3f, 0.5f, 0.06f}, kOneWeaponNotice, 26,
           {1.f, 0.85f, 0.3f, 1.f});
  // A hard hit: the screen's edges toward the shooter flash red, in two bands that fade inwards.
  // Each band is a screen-sized overlay that mostly lies off the screen, so it draws flat (no
  // panel's rounded corners or shadow), and it lets touches through.
  for (float depth : {0.12f, 0.05f})
    for (const auto& [name, rect] :
         {std::pair{"EdgeLeft", glm::vec4{depth - 1.f, 0.f, 1.f, 1.f}},
          std::pair{"EdgeRight", glm::vec4{1.f - depth, 0.f, 1.f, 1.f}},
          std::pair{"EdgeTop", glm::vec4{0.f, 1.f - depth, 1.f, 1.f}},
          std::pair{"EdgeBottom", glm::vec4{0.f, depth - 1.f, 1.f, 1.f}}}) {
      Widget& w = add(std::string(name) + (depth < 0.1f ? "Rim" : ""), Side::Screen, rect,
                      {0.9f, 0.05f, 0.03f, 0.f});
      w.object->getComponent<engine::Image>()->raycastTarget = false;
    }
  // Where the last hit came from: a mark on a ring around the crosshair.
  add("DamageMark", Side::Centre, {0.5f, 0.5f, sq(0.035f), 0.035f}, {1.f, 0.15f, 0.1f, 0.f});
  add("DamageMarkTip", Side::Centre, {0.5f, 0.5f, sq(0.02f), 0.02f}, {1.f, 0.15f, 0.1f, 0.f});

  // The thumb controls: a stick where the left thumb lands, and the held buttons on the right.
  add("StickBase", Side::Left, {kStickRestX - sq(0.22f) / 2, kStickRestY - 0.11f, sq(0.22f), 0.22f},
      kControl, "icon.stick");
  add("StickKnob", Side::Left, {kStickRestX - sq(0.1f) / 2, kStickRestY - 0.05f, sq(0.1f), 0.1f},
      {1.f, 1.f, 1.f, 0.45f}, "icon.knob");
  for (const foundation::ThumbButton& c : foundation::thumbButtons()) {
    add(c.widget, Side::Right, c.rect, kControl, std::string("icon.") + c.name).control = c.name;
    addLabel(std::string(c.widget) + "Text", Side::Right, c.rect, c.caption,
             foundation::thumbCaptionSize(c.rect.w, 1.f), kControlText);
    find(std::string(c.widget) + "Text")->control = c.name;
    controls_.push_back(find(c.widget)->object);
    controls_.push_back(find(std::string(c.widget) + "Text")->object);
  }
  for (const char* stick : {"StickBase", "StickKnob"}) {
    find(stick)->control = "stick";
    controls_.push_back(find(stick)->object);
  }
  // Hidden until there is something to show.
  for (const char* hidden : {"ReloadBar", "ReloadingText", "KillText", "SwitchNotice", "Hit0",
                             "Hit1", "Hit2", "Hit3", "Kill0", "Kill1", "Kill2", "Kill3"})
    if (Widget* w = find(hidden)) w->object->setActive(false);

  // Hits taken before the HUD existed point nowhere.
  fps::PlayerController* player = engine::ofScene<fps::PlayerController>(scene());
  if (player) seenDamage_ = seenHeavyHits_ = player->hitsTaken();
  if (player && player->weaponSet()) seenRefusals_ = player->weaponSet()->switchesRefused();
  findParts();
}

void MissionHud::findParts() {
  parts_.healthFill = find("HealthFill");
  parts_.reloadBar = find("ReloadBar");
  parts_.reloadText = find("ReloadingText");
  parts_.killText = find("KillText");
  for (int i = 0; i < 4; ++i) {
    parts_.hit[i] = find("Hit" + std::to_string(i));
    parts_.kill[i] = find("Kill" + std::to_string(i));
  }
  const char* cross[] = {"CrossLeft", "CrossRight", "CrossUp", "CrossDown", "CrossDot"};
  for (size_t i = 0; i < parts_.cross.size(); ++i) parts_.cross[i] = find(cross[i]);
  parts_.damage = {find("DamageMark"), find("DamageMarkTip")};
  parts_.stickBase = find("StickBase");
  parts_.stickKnob = find("StickKnob");
  for (const foundation::ThumbButton& c : foundation::thumbButtons())
    parts_.thumbs.push_back(find(c.widget));
  parts_.switchNotice = find("SwitchNotice");
  const char* edges[] = {"EdgeTop", "EdgeRight", "EdgeBottom", "EdgeLeft"};
  for (size_t i = 0; i < parts_.edges.size(); ++i) {
    parts_.edges[i] = find(edges[i]);
    parts_.edgeRims[i] = find(std::string(edges[i]) + "Rim");
  }
}

glm::vec4 MissionHud::arranged(const Widget& w, glm::vec4 rect) const {
  // The player's size about the control's centre, which the player may have dragged elsewhere;
  // a button never shrinks under a thumb.
  float k = static_cast<float>(settings_.controlSize) / 100.f;
  glm::vec2 c(rect.x + rect.z / 2, rect.y + rect.w / 2);
  if (w.control != "stick")
    if (std::optional<glm::vec2> moved = layout_.centre(w.control)) c = *moved;
  glm::vec2 size = w.control == "stick" ? glm::vec2(rect.z, rect.w) * k
                                        : foundation::thumbButtonSize({rect.z, rect.w}, k);
  return {c.x - size.x / 2, c.y - size.y / 2, size.x, size.y};
}

void MissionHud::place(Widget& w, glm::vec4 rect) {
  Side side = w.side;
  if (side == Side::Left && rect.y > 0.85f) rect.x += topLeftShift_;
  // Left-handed, the whole HUD is mirrored: each group hugs the other edge.
  if (settings_.leftHanded) {
    rect.x = 1.f - rect.x - rect.z;
    side = side == Side::Left ? Side::Right : side == Side::Right ? Side::Left : side;
  }
  w.rect->anchorX = side == Side::Left ? 0.f : side == Side::Right ? 1.f : 0.5f;
  // The safe area, as fractions of the frame the widget sits in.
  const engine::Screen& s = engine().screen();
  const engine::SafeArea& safe = engine().input().safeArea;
  float W = static_cast<float>(std::max(s.width, 1)), H = static_cast<float>(std::max(s.height, 1));
  float frameW = side == Side::Screen ? W : std::min(W, H * kAspect);
  if (side == Side::Left) rect.x += safe.left / frameW;
  if (side == Side::Right) rect.x -= safe.right / frameW;
  if (rect.y + rect.w > 0.75f) rect.y -= safe.top / H;
  if (rect.y < 0.25f) rect.y += safe.bottom / H;
  w.rect->x = rect.x;
  w.rect->y = rect.y;
  w.rect->width = rect.z;
  w.rect->height = rect.w;
}

void MissionHud::layOut() {
  // The top left row starts after the scene's pause button, wherever that sits on this screen.
  topLeftShift_ = 0.f;
  const engine::Screen& s = engine().screen();
  float H = static_cast<float>(std::max(s.height, 1));
  float frameW = std::min(static_cast<float>(std::max(s.width, 1)), H * kAspect);
  if (layoutShown_ && layoutShown_->pauseShown) {
    float W = static_cast<float>(s.width);
    glm::vec4 r = layoutShown_->pauseRect;
    // Mirrored, the button and the row sit at the top right: measured from that edge.
    float reach = settings_.leftHanded ? W - r.x : r.x + r.z;
    topLeftShift_ = std::max(0.f, reach / frameW + 0.015f - kTopLeftX);
  }
  for (Widget& w : widgets_)
    if (w.object->name() != "StickBase" && w.object->name() != "StickKnob" &&
        w.object->name().rfind("DamageMark", 0) != 0 && w.object->name() != "HealthFill")
      place(w, w.control.empty() ? w.base : arranged(w, w.base));
}

void MissionHud::applySettings() {
  // Read again whenever the store was written, so a change shows at once.
  engine::SaveStore& st = store();
  std::optional<uint64_t> writes = st.writes();
  if (!writes || readFrom_ != &st || readWrites_ != writes || readCount_ == 0) {
    readFrom_ = &st;
    readWrites_ = writes;
    foundation::PlayerSettings now = foundation::PlayerSettings::read(st);
    std::string layoutText = st.getString(foundation::PlayerSettings::kTouchLayoutKey);
    if (readCount_ == 0 || now != read_ || layoutText != readLayoutText_) {
      read_ = now;
      readLayoutText_ = std::move(layoutText);
      ++readCount_;
    }
  }
  const foundation::PlayerSettings& now = read_;
  // The scene's buttons go to the player's side first: the row beside the pause button follows.
  if (now.leftHanded != sceneMirrored_) mirrorSceneButtons();
  LayoutShown shown;
  shown.settingsRead = readCount_;
  const engine::Screen& s = engine().screen();
  shown.width = s.width;
  shown.height = s.height;
  const engine::SafeArea& safe = engine().input().safeArea;
  shown.safe = {safe.left, safe.right, safe.top, safe.bottom};
  if (LevelManagerScript* lm = engine::ofScene<LevelManagerScript>(scene()))
    if (lm->pauseBtn && lm->pauseBtn->activeInHierarchy()) {
      shown.pauseShown = true;
      shown.pauseRect =
          pixelRectOf(lm->pauseBtn, {static_cast<float>(s.width), static_cast<float>(s.height)});
    }
  engine().input().controlScale = static_cast<float>(now.controlSize) / 100.f;
  if (!changed(layoutShown_, shown)) return;

  if (readLayoutText_ != layoutText_) {
    layoutText_ = readLayoutText_;
    layout_ = foundation::TouchLayout::parse(layoutText_);
  }
  settings_ = now;
  float opacity = static_cast<float>(now.controlOpacity) / 100.f;
  for (Widget& w : widgets_) {
    if (w.control.empty()) continue;
    if (auto* image = w.object->getComponent<engine::Image>()) image->color.a = w.alpha * opacity;
    if (auto* label = w.object->getComponent<engine::Label>()) {
      label->color.a = w.alpha * opacity;
      label->fontSize = foundation::thumbCaptionSize(w.base.w, engine().input().controlScale);
    }
  }
  layOut();
  // Every part sits where the layout puts it: each is drawn again.
  healthShown_.reset();
  weaponShown_.reset();
  markersShown_.reset();
  stickShown_.reset();
}

void MissionHud::mirrorSceneButtons() {
  // The scene's own pause and heal buttons, the hint pointing at the heal button and the
  // enemies-left counter go to the other side with the rest of the HUD.
  sceneMirrored_ = !sceneMirrored_;
  LevelManagerScript* lm = engine::ofScene<LevelManagerScript>(scene());
  EnemySpawnScript* spawn = engine::ofScene<EnemySpawnScript>(scene());
  engine::SceneObject* counter =
      spawn && spawn->enemyCountText ? &spawn->enemyCountText->object() : nullptr;
  for (engine::SceneObject* button : {lm ? lm->pauseBtn : nullptr, lm ? lm->healButton : nullptr,
                                      lm ? lm->handpointer : nullptr, counter}) {
    if (!button) continue;
    button->visit([](engine::SceneObject& o) {
      if (auto* r = o.getComponent<engine::RectTransform>()) {
        r->x = 1.f - r->x - r->width;
        if (r->aspectFit) r->anchorX = 1.f - r->anchorX;
      }
    });
  }
}

void MissionHud::Update() {
  if (!built_) return;
  applySettings();
  fps::PlayerController* player = engine::ofScene<fps::PlayerController>(scene());
  bool shown = root_->activeInHierarchy();
  bool playing = shown && player && !player->isDead() && engine().time().timeScale > 0;
  publishControls(playing);
  // Paused or ended, the thumbs' controls go: only the game's buttons answer then. While a pad
  // plays they are hidden too, until the next touch.
  bool showControls = playing && !engine().input().padInUse;
  if (showControls != controlsShown_) {
    controlsShown_ = showControls;
    for (engine::SceneObject* o : controls_) o->setActive(showControls);
  }
  // With simple firing the weapon fires by itself: no fire button, and the thumb that would have
  // pressed it looks instead.
  for (const char* fire : {"Fire", "FireText"})
    if (Widget* w = find(fire);
        w && w->object->activeSelf() != (showControls && !settings_.simpleFire))
      w->object->setActive(showControls && !settings_.simpleFire);
  if (!shown) return;
  showHealth();
  showWeapon();
  showCrosshair();
  showMarkers();
  showStick();
  showSwitchNotice();
  showEdgeFlash();
}

void MissionHud::showEdgeFlash() {
  fps::PlayerController* p = engine::ofScene<fps::PlayerController>(scene());
  double now = engine().time().realTime;
  if (p && p->hitsTaken() != seenHeavyHits_) {
    seenHeavyHits_ = p->hitsTaken();
    float dmg = p->lastDamage();
    if (std::isfinite(dmg) && dmg > kEdgeFlashAbove) {
      edgeUntil_ = now + kEdgeFlashSeconds;
      // From a faint flash just above the threshold to a strong one at four times it.
      edgeStrength_ =
          0.35f + 0.5f * std::clamp((dmg - kEdgeFlashAbove) / (3 * kEdgeFlashAbove), 0.f, 1.f);
    }
  }
  // Up the screen is ahead: each edge flashes by how much the shooter lies its way.
  float fade = 0.f, angle = 0.f;
  if (p && now < edgeUntil_) {
    fade = static_cast<float>((edgeUntil_ - now) / kEdgeFlashSeconds);
    glm::vec3 to = p->lastAttackerPosition() - p->transform().position();
    angle =
        maths::atan2(glm::dot(to, p->transform().right()), glm::dot(to, p->transform().forward()));
    if (!std::isfinite(angle)) angle = 0.f;
  }
  const float toward[] = {maths::cos(angle), maths::sin(angle), -maths::cos(angle),
                          -maths::sin(angle)};  // top, right, bottom, left
  for (size_t i = 0; i < parts_.edges.size(); ++i) {
    float a = edgeStrength_ * fade * std::max(0.f, toward[i]) * 0.5f;
    parts_.edges[i]->object->getComponent<engine::Image>()->color.a = a;
    parts_.edgeRims[i]->object->getComponent<engine::Image>()->color.a = a;
  }
}

void MissionHud::showSwitchNotice() {
  fps::PlayerController* p = engine::ofScene<fps::PlayerController>(scene());
  fps::WeaponSet* set = p ? p->weaponSet() : nullptr;
  double now = engine().time().realTime;
  if (set && set->switchesRefused() != seenRefusals_) {
    seenRefusals_ = set->switchesRefused();
    noticeUntil_ = now + kNoticeSeconds;
  }
  parts_.switchNotice->object->setActive(now < noticeUntil_);
}

void MissionHud::showHealth() {
  fps::PlayerController* p = engine::ofScene<fps::PlayerController>(scene());
  if (!p || !changed(healthShown_, HealthShown{p->hitPoints, p->maxHitPoints})) return;
  float max = p->maxHitPoints > 0 ? p->maxHitPoints : 100.f;
  float k = std::isfinite(p->hitPoints / max) ? std::clamp(p->hitPoints / max, 0.f, 1.f) : 0.f;
  Widget* fill = parts_.healthFill;
  place(*fill, {fill->base.x, fill->base.y, fill->base.z * k, fill->base.w});
  // Green, through yellow, to red as the player weakens.
  auto* image = fill->object->getComponent<engine::Image>();
  image->color = k > 0.5f ? glm::vec4(0.3f + (1.f - k) * 1.2f, 0.85f, 0.35f, 0.95f)
                          : glm::vec4(0.95f, 0.2f + k * 1.2f, 0.2f, 0.95f);
  // Within what an int holds, whatever a scene file put there.
  float hp = std::isfinite(p->hitPoints) ? std::clamp(p->hitPoints, 0.f, 1e9f) : 0.f;
  healthText_->text = std::to_string(static_cast<int32_t>(std::ceil(hp)));
}

void MissionHud::showWeapon() {
  fps::PlayerController* p = engine::ofScene<fps::PlayerController>(scene());
  fps::Weapon* w = p && p->weaponSet() ? p->weaponSet()->held() : nullptr;
  WeaponShown now;
  if (w) {
    now = {w, w->ammoInMagazine, w->spareAmmo, w->reloading(), 0.f};
    if (now.reloading) {
      float total = std::max(w->reloadTime, 1e-3f);
      now.done = std::clamp(1.f - w->reloadSecondsLeft() / total, 0.f, 1.f);
    }
  }
  if (!changed(weaponShown_, now)) return;
  if (!w) {
    ammoText_->text = "";
    return;
  }
  ammoText_->text = std::to_string(w->ammoInMagazine) + " / " + std::to_string(w->spareAmmo);
  ammoText_->color = w->ammoInMagazine == 0 ? kEnemyRed : kWhite;
  Widget* bar = parts_.reloadBar;
  bar->object->setActive(now.reloading);
  parts_.reloadText->object->setActive(now.reloading);
  if (now.reloading) place(*bar, {bar->base.x, bar->base.y, bar->base.z * now.done, bar->base.w});
}

void MissionHud::showCrosshair() {
  fps::PlayerController* p = engine::ofScene<fps::PlayerController>(scene());
  bool onEnemy = p && p->reticleOnEnemy();
  // Down the sights the weapon's own sight aims: the crosshair goes.
  bool shown = !(p && p->aiming());
  if (!changed(crosshairShown_, CrosshairShown{onEnemy, shown})) return;
  glm::vec4 c = onEnemy ? kEnemyRed : kWhite;
  for (Widget* w : parts_.cross) {
    if (w->object->activeSelf() != shown) w->object->setActive(shown);
    w->object->getComponent<engine::Image>()->color = c;
  }
}

void MissionHud::showMarkers() {
  double now = engine().time().realTime;
  fps::PlayerController* p = engine::ofScene<fps::PlayerController>(scene());
  fps::Weapon* w = p && p->weaponSet() ? p->weaponSet()->held() : nullptr;
  if (w) {
    // Counters of the held weapon: after a switch they start from where it left them.
    if (w->enemyHits() != seenHits_) {
      if (w->enemyHits() > seenHits_) hitUntil_ = now + kHitMarkerSeconds;
      seenHits_ = w->enemyHits();
    }
    if (w->kills() != seenKills_) {
      if (w->kills() > seenKills_) killUntil_ = now + kKillMarkerSeconds;
      seenKills_ = w->kills();
    }
  }
  if (p && p->hitsTaken() != seenDamage_) {
    seenDamage_ = p->hitsTaken();
    damageUntil_ = now + kDamageSeconds;
    damageFrom_ = p->lastAttackerPosition();
  }
  bool kill = now < killUntil_, hit = now < hitUntil_ && !kill;
  // The damage mark: on a ring around the crosshair, towards the attacker (up is ahead).
  float alpha = 0.f, angle = 0.f;
  if (p && now < damageUntil_) {
    alpha = static_cast<float>((damageUntil_ - now) / kDamageSeconds);
    glm::vec3 to = damageFrom_ - p->transform().position();
    glm::vec3 f = p->transform().forward(), r = p->transform().right();
    angle = maths::atan2(glm::dot(to, r), glm::dot(to, f));
    if (!std::isfinite(angle)) angle = 0.f;
  }
  if (!changed(markersShown_, MarkersShown{hit, kill, alpha, angle})) return;
  for (int i = 0; i < 4; ++i) {
    parts_.hit[i]->object->setActive(hit);
    parts_.kill[i]->object->setActive(kill);
  }
  parts_.killText->object->setActive(kill);
  for (size_t i = 0; i < parts_.damage.size(); ++i) {
    Widget* m = parts_.damage[i];
    float radius = kDamageRadius * (i == 1 ? 1.3f : 1.f);
    float cx = 0.5f + maths::sin(angle) * radius / kAspect, cy = 0.5f + maths::cos(angle) * radius;
    place(*m, {cx - m->base.z / 2, cy - m->base.w / 2, m->base.z, m->base.w});
    m->object->getComponent<engine::Image>()->color = {1.f, 0.15f, 0.1f, 0.85f * alpha};
  }
}

void MissionHud::showStick() {
  const engine::TouchStick& s = engine().input().stick;
  if (!changed(stickShown_, StickShown{s.held, s.origin, s.knob})) return;
  Widget* base = parts_.stickBase;
  Widget* knob = parts_.stickKnob;
  glm::vec2 centre(kStickRestX, kStickRestY), at = centre;
  glm::vec4 b = arranged(*base, base->base), k = arranged(*knob, knob->base);
  place(*base, {centre.x - b.z / 2, centre.y - b.w / 2, b.z, b.w});
  place(*knob, {at.x - k.z / 2, at.y - k.w / 2, k.z, k.w});
  if (s.held) {
    // From pixels back to the fractions of the frame the stick sits in (place chose its edge),
    // so that it sits exactly under the thumb, whatever the safe area did to its rest place.
    const engine::Screen& sc = engine().screen();
    float W = static_cast<float>(std::max(sc.width, 1)),
          H = static_cast<float>(std::max(sc.height, 1));
    float frameW = std::min(W, H * kAspect);
    float frameX = (W - frameW) * base->rect->anchorX;
    centre = {(s.origin.x - frameX) / frameW, s.origin.y / H};
    at = {(s.knob.x - frameX) / frameW, s.knob.y / H};
    base->rect->x = centre.x - b.z / 2;
    knob->rect->x = at.x - k.z / 2;
    base->rect->y = centre.y - b.w / 2;
    knob->rect->y = at.y - k.w / 2;
  }
  float alpha = (s.held ? 0.35f : 0.18f) * static_cast<float>(settings_.controlOpacity) / 100.f;
  base->object->getComponent<engine::Image>()->color = {1.f, 1.f, 1.f, alpha};
}

void MissionHud::publishControls(bool playing) {
  // What the spots should be now, without strings; the input's list is rewritten only when it
  // differs (by name and rect), so a frame where nothing moved writes nothing.
  std::vector<Spot>& want = spots_;
  want.clear();
  const engine::Screen& sc = engine().screen();
  glm::vec2 screen(static_cast<float>(sc.width), static_cast<float>(sc.height));
  // The scene's own buttons, so a script can name them; they take a touch before the controls.
  if (LevelManagerScript* lm = engine::ofScene<LevelManagerScript>(scene())) {
    if (lm->healButton && lm->healButton->activeInHierarchy())
      want.push_back({"heal", pixelRectOf(lm->healButton, screen)});
    if (lm->pauseBtn && lm->pauseBtn->activeInHierarchy())
      want.push_back({"pause", pixelRectOf(lm->pauseBtn, screen)});
  }
  if (playing) {
    const std::vector<foundation::ThumbButton>& thumbs = foundation::thumbButtons();
    for (size_t i = 0; i < thumbs.size() && i < parts_.thumbs.size(); ++i)
      if (Widget* w = parts_.thumbs[i];
          w && !(settings_.simpleFire && std::strcmp(thumbs[i].name, "fire") == 0))
        want.push_back({thumbs[i].name, w->rect->pixelRect(screen)});
    // The stick floats anywhere on the lower left; the look area is the whole right half (the
    // other way round for the left-handed).
    float stickX = settings_.leftHanded ? screen.x * 0.5f : 0.f;
    want.push_back({"stick", {stickX, 0.f, screen.x * 0.5f, screen.y * 0.8f}});
    want.push_back({"look", {screen.x * 0.5f - stickX, 0.f, screen.x * 0.5f, screen.y}});
  }

  // The HUD owns the input's list while it lives: it is left as it is when it still holds what
  // was last written (names are compared as the pointers they were written from) and nobody
  // emptied or grew it since.
  std::vector<engine::TouchControl>& spots = engine().input().touchControls;
  bool same = spots.size() == published_.size() && want.size() == published_.size();
  for (size_t i = 0; same && i < want.size(); ++i)
    same = want[i].name == published_[i].name && want[i].rect == published_[i].rect;
  if (same) return;
  spots.clear();
  for (const Spot& s : want) spots.push_back({s.name, s.rect});
  std::swap(spots_, published_);
}

}  // namespace missions
