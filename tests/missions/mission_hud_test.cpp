// The mission's HUD on the real mission scene: what each element shows, where the safe area
// puts it, which thumb controls are offered when, the back key on each screen, and the player's
// settings of the controls and the view.
#include "missions/mission_hud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/game.h"
#include "engine/engine.h"
#include "engine/save_store.h"
#include "engine/ui.h"
#include "fps/player_controller.h"
#include "fps/weapon.h"
#include "fps/weapon_set.h"
#include "missions/enemy_spawn_script.h"
#include "missions/level_manager_script.h"
#include "tests/support/driven_game.h"

namespace {

// The fixture starts each test on the real mission scene and drives it with text commands. A test
// changes something through a command or a direct write, runs a frame so that the HUD can react,
// and then reads widgets by name. A check made before that frame would still see the old picture.
class Hud : public ::testing::Test, protected test_support::DrivenGame {
 protected:
  // The level is stored before the scene loads, because the mission set-up reads it while the
  // scene starts. The two frames let the HUD draw itself before a test takes its first reading. A
  // fatal failure here keeps the test body from running, so the pointers are set whenever a body
  // runs.
  void SetUp() override {
    ASSERT_EQ(run("set Level 2"), "ok");
    ASSERT_EQ(run("load GamePlay"), "ok");
    ASSERT_EQ(run("frames 2"), "ok");
    hud = game.engine().scene()->findAll<missions::MissionHud>().at(0);
    player = fps::PlayerController::instance;
  }
  // The widget must exist and carry a RectTransform. The name is added to the failure because the
  // helper is called from many places.
  engine::RectTransform& rect(const std::string& name) {
    engine::SceneObject* o = hud->widget(name);
    EXPECT_NE(o, nullptr) << name;
    return *o->getComponent<engine::RectTransform>();
  }
  std::string text(const std::string& name) {
    return hud->widget(name)->getComponent<engine::Label>()->text;
  }
  // Asks for the state in the hierarchy, so a widget whose own switch is on still counts as hidden
  // when a parent is off.
  bool shown(const std::string& name) { return hud->widget(name)->activeInHierarchy(); }
  // Gives x, y, width and height in pixels, with y growing upwards. The screen size is read on
  // each call, so the result stays right in tests that change the screen part-way.
  glm::vec4 pixels(const std::string& name) {
    const engine::Screen& s = game.engine().screen();
    return rect(name).pixelRect({static_cast<float>(s.width), static_cast<float>(s.height)});
  }

  // Both pointers refer to objects of the scene SetUp loaded and are not owned here. The test that
  // goes on to load MainMenu reads only the input after that.
  missions::MissionHud* hud = nullptr;
  fps::PlayerController* player = nullptr;
};

// The number is rounded and the bar is not: 100 - 35.5 leaves 64.5, which reads "65" while the bar
// is 0.645 of its full width. The full width has to be measured before the hit.
TEST_F(Hud, HealthShowsAsABarAndANumber) {
  float full = rect("HealthFill").width;
  EXPECT_EQ(text("HealthText"), "100");
  ASSERT_EQ(run("fps hurt 35.5"), "ok");
  ASSERT_EQ(run("frames 1"), "ok");
  EXPECT_EQ(text("HealthText"), "65");
  EXPECT_NEAR(rect("HealthFill").width, full * 0.645f, 1e-4f);
}

TEST_F(Hud, TheMagazineReserveAndReloadAreShown) {
  fps::Weapon& w = *player->weaponSet()->held();
  EXPECT_EQ(text("AmmoText"),
            std::to_string(w.ammoInMagazine) + " / " + std::to_string(w.spareAmmo));
  EXPECT_FALSE(shown("ReloadingText"));
  // One round left makes the magazine short, so there is something to reload, without firing shots
  // first.
  w.ammoInMagazine = 1;
  w.startReload();
  ASSERT_EQ(run("frames 1"), "ok");
  EXPECT_TRUE(shown("ReloadingText"));
  EXPECT_TRUE(shown("ReloadBar"));
  // The extra 0.1 s carries the clock past the end of the reload, so stepping in whole frames
  // cannot stop just short of it.
  ASSERT_EQ(run("seconds " + std::to_string(w.reloadTime + 0.1f)), "ok");
  EXPECT_FALSE(shown("ReloadingText"));
  // Compares only what stands before the first space, so "30 / 90" would give "30". The reserve
  // has changed by now and is not checked.
  EXPECT_EQ(text("AmmoText").substr(0, text("AmmoText").find(' ')), std::to_string(w.magazine));
}

TEST_F(Hud, HitAndKillMarkersAreDistinctAndPass) {
  EXPECT_FALSE(shown("Hit0"));
  ASSERT_EQ(run("fps kill ragdoll"), "ok");
  ASSERT_EQ(run("frames 1"), "ok");
  EXPECT_TRUE(shown("Kill0"));
  EXPECT_TRUE(shown("KillText"));
  EXPECT_FALSE(shown("Hit0")) << "a kill shows its own marker, not the hit marker";
  // One second is longer than the markers last, so both the kill marker and its text must be gone
  // by then.
  ASSERT_EQ(run("seconds 1"), "ok");
  EXPECT_FALSE(shown("Kill0"));
  EXPECT_FALSE(shown("KillText"));
}

TEST_F(Hud, TheDamageMarkPointsTowardsTheAttacker) {
  struct Case {
    const char* from;
    // A plain function pointer is enough because the lambdas capture nothing. The offset is worked
    // out from the player when the case runs, so the cases hold whichever way the spawn point
    // faces.
    glm::vec3 (*where)(const fps::PlayerController&);
    float dx, dy;  // the expected side of the crosshair, -1, 0 or 1
  };
  const Case cases[] = {
      {"right", [](const fps::PlayerController& p) { return p.transform().right() * 5.f; }, 1, 0},
      {"ahead", [](const fps::PlayerController& p) { return p.transform().forward() * 5.f; }, 0, 1},
      {"behind", [](const fps::PlayerController& p) { return p.transform().forward() * -5.f; }, 0,
       -1},
  };
  const engine::Screen& s = game.engine().screen();
  glm::vec2 centre(s.width / 2.f, s.height / 2.f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    fps::HitInfo hit;
    hit.attackerPosition = player->transform().position() + c.where(*player);
    // One hit point per case leaves the player at 97 after three hits, well away from death, which
    // would take the HUD down.
    player->damage(1, hit);
    ASSERT_EQ(run("frames 1"), "ok");
    glm::vec4 r = pixels("DamageMark");
    // The rect gives a corner and a size, so the middle is the corner plus half the size.
    glm::vec2 at(r.x + r.z / 2, r.y + r.w / 2);
    EXPECT_GT(hud->widget("DamageMark")->getComponent<engine::Image>()->color.a, 0.5f);
    // Offsets within 50 pixels of the centre count as no side. An offset of 200 gives 1, -200
    // gives -1 and 12 gives 0, so a mark straight ahead need not sit on the centre to the pixel.
    auto side = [](float offset) { return offset > 50.f ? 1.f : offset < -50.f ? -1.f : 0.f; };
    EXPECT_EQ(side(at.x - centre.x), c.dx);
    EXPECT_EQ(side(at.y - centre.y), c.dy);
  }
  // The mark fades by its alpha, so the end of the fade is read from the colour and not from
  // whether the widget is active.
  ASSERT_EQ(run("seconds 1.5"), "ok");
  EXPECT_FLOAT_EQ(hud->widget("DamageMark")->getComponent<engine::Image>()->color.a, 0.f);
}

// A still HUD is not drawn again each frame: a widget touched from outside keeps what it was
// given until what that part shows changes. And each thing a part is drawn from does redraw it:
// the player's health, the scene's pause button the top row starts beside, the screen.
TEST_F(Hud, APartIsDrawnAgainOnlyWhenWhatItShowsChanges) {
  auto* healthText = hud->widget("HealthText")->getComponent<engine::Label>();
  // Writing the label directly plants a value the HUD would never produce. If it survives three
  // frames, nothing redrew the label, and when "90" replaces it after the hit, the change in
  // health did.
  healthText->text = "stale";
  ASSERT_EQ(run("frames 3"), "ok");
  EXPECT_EQ(healthText->text, "stale");
  ASSERT_EQ(run("fps hurt 10"), "ok");
  ASSERT_EQ(run("frames 1"), "ok");
  EXPECT_EQ(healthText->text, "90");

  auto* lm = game.engine().scene()->findAll<missions::LevelManagerScript>().at(0);
  ASSERT_NE(lm->pauseBtn, nullptr);
  float rowX = pixels("HealthBack").x;
  // The shift is in the rect's own units, not in pixels. A shift of 0.05 must move the health row
  // by more than 10 pixels.
  lm->pauseBtn->getComponent<engine::RectTransform>()->x += 0.05f;
  ASSERT_EQ(run("frames 1"), "ok");
  EXPECT_GT(pixels("HealthBack").x, rowX + 10.f) << "the row keeps clear of the moved button";

  // Both screens are 16:9, so the bar's width grows with the height: from 720 to 1080 is a factor
  // of 1.5.
  float fill = pixels("HealthFill").z;
  game.engine().screen() = {1920, 1080};
  ASSERT_EQ(run("frames 1"), "ok");
  EXPECT_NEAR(pixels("HealthFill").z, fill * 1080.f / 720.f, 1.f) << "the bar follows the screen";
}

TEST_F(Hud, GroupsKeepToTheirEdgesOnWideScreensAndOutOfTheSafeArea) {
  engine::Engine& e = game.engine();
  e.screen() = {2400, 1080};
  ASSERT_EQ(run("frames 1"), "ok");
  // At 2400 x 1080 the 16:9 frame is 1920 wide. The button's left edge lies at 0.82 of such a
  // frame, 345.6 pixels from its right edge, and taking off the button's width leaves the gap
  // checked below. The health row must start in the left fifth, before pixel 384.
  glm::vec4 fire = pixels("Fire"), health = pixels("HealthBack");
  // The fire button as far from the right edge as on a 1920-wide 16:9 screen.
  EXPECT_NEAR(2400 - (fire.x + fire.z), 1920 * (1 - 0.82f) - fire.z, 1.f);
  EXPECT_LT(health.x, 1920 * 0.2f);
  e.input().safeArea = {80, 60, 0, 0};  // a notch on the left, corners on the right
  // Each group moves in by the inset of its own side only: the fire button by the right one, 60,
  // and the health row by the left one, 80.
  ASSERT_EQ(run("frames 1"), "ok");
  EXPECT_NEAR(pixels("Fire").x, fire.x - 60, 1.f);
  EXPECT_NEAR(pixels("HealthBack").x, health.x + 80, 1.f);
  // A spot a script can name follows its widget.
  EXPECT_NEAR(e.input().touchControl("fire")->rect.x, fire.x - 60, 1.f);
}

TEST_F(Hud, ControlsAreOfferedOnlyWhileThePlayerPlays) {
  engine::Input& in = game.engine().input();
  // This first pass proves that the controls are there to begin with. Without it the null checks
  // after the pause would also pass if they had never been published.
  for (const char* name :
       {"stick", "look", "fire", "reload", "jump", "use", "switch", "heal", "pause"})
    EXPECT_NE(in.touchControl(name), nullptr) << name;
  ASSERT_EQ(run("click PauseButton"), "ok");
  ASSERT_EQ(run("frames 1"), "ok");
  EXPECT_EQ(in.touchControl("fire"), nullptr);
  EXPECT_EQ(in.touchControl("stick"), nullptr);
  EXPECT_FALSE(shown("Fire"));
  EXPECT_FALSE(shown("StickBase"));
  ASSERT_EQ(run("click ResumeButton"), "ok");
  ASSERT_EQ(run("frames 1"), "ok");
  EXPECT_NE(in.touchControl("fire"), nullptr);
  EXPECT_TRUE(shown("Fire"));
  // The player's death takes the controls away with the HUD, and the back key then does nothing.
  ASSERT_EQ(run("fps hurt 1000"), "ok");
  // The hit far exceeds the 100 hit points, and the wait gives the death time to take the HUD down
  // before the controls are looked up.
  ASSERT_EQ(run("seconds 1.5"), "ok");
  EXPECT_EQ(in.touchControl("fire"), nullptr);
  ASSERT_EQ(run("key escape down"), "ok");
  ASSERT_EQ(run("frames 1"), "ok");
  EXPECT_EQ(run("active LevelManagerScript.pausePanel"), "false");
  // Leaving the mission leaves no spots behind.
  ASSERT_EQ(run("load MainMenu"), "ok");
  EXPECT_TRUE(in.touchControls.empty());
}

// The spots are written only when they differ from what was last written: a list someone else
// emptied or added to is put right on the next frame, and a moved button's spot follows it.
TEST_F(Hud, TheSpotsFollowTheirButtonsAndARewrittenListIsPutRight) {
  engine::Input& in = game.engine().input();
  // This is a copy, not a reference, so it keeps the first list while the test empties and extends
  // the live one.
  const std::vector<engine::TouchControl> published = in.touchControls;
  ASSERT_NE(in.touchControl("heal"), nullptr);
  // The sizes are compared first, which keeps the index inside both lists. Names and rects must
  // then match in the same order.
  auto same = [&] {
    if (in.touchControls.size() != published.size()) return false;
    for (size_t i = 0; i < published.size(); ++i)
      if (in.touchControls[i].name != published[i].name ||
          in.touchControls[i].rect != published[i].rect)
        return false;
    return true;
  };
  in.touchControls.clear();
  ASSERT_EQ(run("frames 1"), "ok");
  EXPECT_TRUE(same()) << "emptied";
  // The stray entry has to disappear again and not just be tolerated, because the size is part of
  // the comparison.
  in.touchControls.push_back({"other", glm::vec4(0.f, 0.f, 10.f, 10.f)});
  ASSERT_EQ(run("frames 1"), "ok");
  EXPECT_TRUE(same()) << "added to";

  auto* lm = game.engine().scene()->findAll<missions::LevelManagerScript>().at(0);
  auto* r = lm->healButton->getComponent<engine::RectTransform>();
  ASSERT_NE(r, nullptr);
  // The heal spot follows the scene's own button, which the mission controller holds, so that
  // button is moved here and not a HUD widget.
  r->x += 0.1f;
  ASSERT_EQ(run("frames 1"), "ok");
  const engine::TouchControl* heal = in.touchControl("heal");
  ASSERT_NE(heal, nullptr);
  const engine::Screen& sc = game.engine().screen();
  // The rects can be compared exactly because the expected one comes from the same calculation on
  // the same transform and screen.
  EXPECT_EQ(heal->rect,
            r->pixelRect({static_cast<float>(sc.width), static_cast<float>(sc.height)}));
  for (const engine::TouchControl& c : published)
    if (c.name == "heal") {
      EXPECT_NE(heal->rect, c.rect) << "moved with its button";
    }
}

// The player's settings on the same mission: control size and opacity, the left-handed mirror, a
// dragged layout at every screen size, and reduce motion, each at once.
class HudSettings : public Hud {
 protected:
  engine::Engine& e() { return game.engine(); }
  glm::vec2 screen() { return {e().screen().width, e().screen().height}; }
  using Hud::pixels;
  // Measures objects that are reached by pointer, such as the scene's pause button. The using line
  // above keeps the lookup by name visible, which this overload would otherwise hide.
  glm::vec4 pixels(engine::SceneObject* o) {
    return o->getComponent<engine::RectTransform>()->pixelRect(screen());
  }
  glm::vec2 centre(const std::string& widget) {
    glm::vec4 r = pixels(widget);
    return {r.x + r.z / 2, r.y + r.w / 2};
  }
};

TEST_F(HudSettings, SizeAndOpacityScaleTheThumbControlsAtOnce) {
  // The size and alpha are taken at the default settings, since the checks below are ratios to
  // them: 150 gives 1.5 times the width and 50 gives half the alpha.
  glm::vec4 fire = pixels("Fire");
  float alpha = hud->widget("Fire")->getComponent<engine::Image>()->color.a;
  ok("set ControlSize 150");
  ok("set ControlOpacity 50");
  ok("frames 1");
  glm::vec4 big = pixels("Fire");
  EXPECT_NEAR(big.z, fire.z * 1.5f, 0.5f);
  EXPECT_NEAR(big.x + big.z / 2, fire.x + fire.z / 2, 0.5f) << "grown about its centre";
  EXPECT_NEAR(hud->widget("Fire")->getComponent<engine::Image>()->color.a, alpha * 0.5f, 1e-4f);
  EXPECT_NEAR(e().input().touchControl("fire")->rect.z, big.z, 0.5f) << "touches follow it";
  // The stick reaches as far as it is drawn.
  ok("touch down 1 0.2 0.6");
  EXPECT_NEAR(e().input().stick.radius, 0.11f * 720 * 1.5f, 0.5f);
}

TEST_F(HudSettings, AtTheSmallestSizeTheSmallButtonsStopAtAThumbAndKeepTheirCaptions) {
  const glm::vec4 fire = pixels("Fire");
  ok("set ControlSize 60");
  ok("frames 1");
  // 48 dp of a 6.5-inch 2340 x 1080 phone, on this 720-high screen.
  const float thumb = 48.f * std::hypot(2340.f, 1080.f) / 6.5f / 160.f * 720.f / 1080.f;
  EXPECT_NEAR(pixels("Fire").z, fire.z * 0.6f, 0.5f) << "the big one still shrinks";
  for (const char* name : {"Reload", "Switch", "Use", "Jump"}) {
    SCOPED_TRACE(name);
    glm::vec4 r = pixels(name);
    // The shorter side has to reach the thumb size, so a button that kept only its width or only
    // its height would fail.
    EXPECT_GE(std::min(r.z, r.w), thumb);
    EXPECT_NEAR(r.z, r.w, 0.5f) << "still square";
    EXPECT_NEAR(centre(std::string(name) + "Text").x, centre(name).x, 0.5f);
    EXPECT_NEAR(centre(std::string(name) + "Text").y, centre(name).y, 0.5f);
    EXPECT_GE(hud->widget(std::string(name) + "Text")->getComponent<engine::Label>()->fontSize,
              20.f * 0.99f);
  }
}

TEST_F(HudSettings, LeftHandedMirrorsTheWholeHudAndTheThumbAreas) {
  ok("set LeftHanded 1");
  ok("frames 1");
  const float half = screen().x / 2;
  EXPECT_LT(centre("Fire").x, half);
  EXPECT_GT(centre("HealthBack").x, half);
  EXPECT_LT(centre("AmmoText").x, half);
  auto* lm = missions::LevelManagerScript::instance;
  ASSERT_NE(lm, nullptr);
  glm::vec4 pause = pixels(lm->pauseBtn);
  EXPECT_GT(pause.x, half) << "the scene's pause button goes with the HUD";
  // In the mirror the row lies to the left of the pause button, so its right edge, x plus width,
  // must end before the button begins.
  EXPECT_LT(pixels("HealthBack").x + pixels("HealthBack").z, pause.x) << "beside it, not under";
  auto* spawn = missions::EnemySpawnScript::instance;
  ASSERT_TRUE(spawn && spawn->enemyCountText);
  EXPECT_LT(pixels(&spawn->enemyCountText->object()).x, half) << "nor under the enemies left";
  // The thumbs swap too: the right half walks, the left half looks.
  ok("touch down 1 0.8 0.6");
  // Touch positions run downwards, so going from 0.6 to 0.4 is a push up the screen and must come
  // out as a positive forward move.
  ok("touch move 1 0.8 0.4");
  ok("frames 1");
  EXPECT_GT(e().input().move.y, 0.5f);
  // The finger is lifted before the sides swap back, so no held touch is carried from one layout
  // into the other.
  ok("touch up 1 0.8 0.4");
  // And back, at once.
  ok("set LeftHanded 0");
  ok("frames 1");
  EXPECT_GT(centre("Fire").x, half);
  EXPECT_LT(pixels(lm->pauseBtn).x, half);
}

TEST_F(HudSettings, ADraggedLayoutHoldsAtEveryScreenSizeAndInTheMirror) {
  // The layout is written straight to the store, as a name and two fractions of the frame for each
  // control. The frames that follow must pick it up without loading the scene again.
  e().store().setString("TouchLayout", "fire 0.3 0.5;jump 0.6 0.2");
  for (glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(2340, 1080), glm::ivec2(1024, 768)}) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    e().screen() = {size.x, size.y};
    ok("frames 1");
    // The frame is the largest 16:9 width that fits, set against the right edge. At 2340 x 1080 it
    // is 1920 wide and starts at 420, so fire is centred at 420 + 576 = 996. At 1024 x 768 it
    // fills the width and starts at 0.
    float frameW = std::min<float>(size.x, size.y * 16.f / 9.f), frameX = size.x - frameW;
    EXPECT_NEAR(centre("Fire").x, frameX + 0.3f * frameW, 1.f);
    EXPECT_NEAR(centre("Fire").y, 0.5f * size.y, 1.f);
    EXPECT_NEAR(centre("Jump").x, frameX + 0.6f * frameW, 1.f);
    EXPECT_NEAR(centre("FireText").x, centre("Fire").x, 1.f) << "the caption goes with it";
  }
  ok("set LeftHanded 1");
  ok("frames 1");
  // The screen is still 1024 x 768 from the last pass of the loop. The mirror turns 0.3 into 0.7,
  // which puts the centre at 716.8.
  float frameW = std::min<float>(1024, 768 * 16.f / 9.f);
  EXPECT_NEAR(centre("Fire").x, 0.7f * frameW, 1.f);
}

TEST_F(HudSettings, ABadLayoutEntryIsSkippedAndTheRestHolds) {
  glm::vec2 reload = centre("Reload");
  // The entries are, in order: words in place of numbers, an empty entry, a name without a
  // position, a good one with a trailing space, and a position outside the frame. The last is
  // clamped and not dropped: 9 becomes the right edge and -4 the bottom.
  e().store().setString("TouchLayout", "fire x y;;reload;jump 0.6 0.2 ;use 9 -4");
  ok("frames 1");
  EXPECT_NEAR(centre("Reload").x, reload.x, 0.5f);
  const float frameW = 1280;
  EXPECT_NEAR(centre("Jump").x, 0.6f * frameW, 1.f);
  EXPECT_NEAR(centre("Use").x, frameW, 1.f) << "kept inside the frame";
  EXPECT_NEAR(centre("Use").y, 0.f, 1.f);
}

TEST_F(HudSettings, ReduceMotionKeepsTheWeaponInViewStillWhenItFires) {
  engine::SceneObject* view = player->weaponSet()->held()->object().findChild("ViewModel");
  ASSERT_NE(view, nullptr);
  // The pass with the setting off shows that firing does move the weapon. Without it, the
  // stillness of the first pass would prove nothing.
  for (int reduce : {1, 0}) {
    SCOPED_TRACE(reduce);
    ok("set ReduceMotion " + std::to_string(reduce));
    // The weapon gets a second to settle, because its position is taken as the rest position right
    // after.
    ok("seconds 1");
    glm::vec3 rest = view->transform.localPosition();
    ok("key fire down");
    ok("frames 2");
    ok("key fire up");
    float moved = glm::length(view->transform.localPosition() - rest);
    if (reduce)
      EXPECT_LT(moved, 1e-5f);
    else
      EXPECT_GT(moved, 1e-3f);
  }
}

}  // namespace

namespace {

// The set gives every weapon, but the switch offers only what the store says is owned.
TEST_F(Hud, TheSwitchOffersOnlyOwnedWeaponsAndSaysSoWhenThereIsNoOther) {
  // A frame follows both the press and the release, so the next tap is seen as a new press and not
  // as the key still held.
  auto tap = [this] {
    ASSERT_EQ(run("key switch down"), "ok");
    ASSERT_EQ(run("frames 1"), "ok");
    ASSERT_EQ(run("key switch up"), "ok");
    ASSERT_EQ(run("frames 1"), "ok");
  };
  ASSERT_EQ(run("fps weapon"), "1");
  EXPECT_FALSE(shown("SwitchNotice"));
  tap();
  EXPECT_EQ(run("fps weapon"), "1") << "a fresh store owns the first weapon only";
  EXPECT_TRUE(shown("SwitchNotice"));
  EXPECT_EQ(text("SwitchNotice"), missions::MissionHud::kOneWeaponNotice);
  ASSERT_EQ(run("seconds 2"), "ok");
  EXPECT_FALSE(shown("SwitchNotice")) << "said once, then gone";

  // Ownership is written to the store in the middle of the mission, and the next tap must already
  // honour it.
  ASSERT_EQ(run("set Weapon4 1"), "ok");
  ASSERT_EQ(run("set Weapon6 1"), "ok");
  // The switch goes round the owned weapons in order and wraps: from 1 to 4, to 6, back to 1 and
  // to 4 again. Weapons 2, 3 and 5 are passed over.
  for (const char* next : {"4", "6", "1", "4"}) {
    tap();
    EXPECT_EQ(run("fps weapon"), next);
  }
  EXPECT_FALSE(shown("SwitchNotice"));
}

}  // namespace

namespace {

// A hard hit flashes the screen's edge toward the shooter, more strongly the harder it hit.
TEST_F(Hud, AHardHitFlashesTheEdgeTowardTheShooter) {
  // The band and its rim at the very edge, together.
  auto alpha = [this](const std::string& edge) {
    return hud->widget(edge)->getComponent<engine::Image>()->color.a +
           hud->widget(edge + "Rim")->getComponent<engine::Image>()->color.a;
  };
  auto hitFrom = [this](glm::vec3 side, float amount) {
    // Health is refilled before each hit, because the hits of 30 and 90 alone add up to more than
    // the 100 the player has. A dead player would have no HUD to read.
    player->hitPoints = player->maxHitPoints;
    fps::HitInfo hit;
    hit.attackerPosition = player->transform().position() + side * 10.f;
    player->damage(amount, hit);
    ASSERT_EQ(run("frames 1"), "ok");
  };
  const glm::vec3 right = player->transform().right(), ahead = player->transform().forward();
  hitFrom(right, 20.f);
  for (const char* e : {"EdgeLeft", "EdgeRight", "EdgeTop", "EdgeBottom"})
    EXPECT_EQ(alpha(e), 0.f) << e << ": 25 hit points or less flash nothing";
  hitFrom(right, 30.f);
  float light = alpha("EdgeRight");
  EXPECT_GT(light, 0.f);
  EXPECT_EQ(alpha("EdgeLeft"), 0.f);
  // An attacker exactly to the right can still leave a tiny forward part through rounding, so the
  // top edge gets a tolerance where the opposite edge must be exactly 0.
  EXPECT_NEAR(alpha("EdgeTop"), 0.f, 0.01f);
  hitFrom(right, 90.f);
  EXPECT_GT(alpha("EdgeRight"), light) << "stronger with the damage";
  ASSERT_EQ(run("seconds 0.5"), "ok");
  EXPECT_EQ(alpha("EdgeRight"), 0.f) << "brief";
  hitFrom(-ahead, 40.f);
  EXPECT_GT(alpha("EdgeBottom"), 0.f) << "from behind";
  EXPECT_NEAR(alpha("EdgeTop"), 0.f, 0.01f);
  // The band lies over the screen's edge and must not catch the taps meant for controls beneath
  // it.
  EXPECT_FALSE(hud->widget("EdgeBottom")->getComponent<engine::Image>()->raycastTarget);
}

}  // namespace
