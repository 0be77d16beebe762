// The tutorial's overlay on the real "Tutorial" scene, as a player meets it: no text lands on
// another or on a button (the thumb controls included) while learning, at the kill, or in the
// completion dialog, on either hand; the hints go when the kill ends the lesson and "TARGET DOWN!"
// goes when the dialog opens; the arrow tells where the enemy is.
#include "missions/tutorial_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/game.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "tests/support/driven_game.h"

namespace {

struct Box {
  std::string what;
  glm::vec4 r;  // x, y, width, height in pixels
  bool overlaps(const Box& o) const {
    return r.x < o.r.x + o.r.z && o.r.x < r.x + r.z && r.y < o.r.y + o.r.w && o.r.y < r.y + r.w;
  }
  bool inside(const Box& o) const {
    return r.x >= o.r.x - 0.5f && r.y >= o.r.y - 0.5f && r.x + r.z <= o.r.x + o.r.z + 0.5f &&
           r.y + r.w <= o.r.y + o.r.w + 0.5f;
  }
};

size_t codePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

class TutorialOverlayScene : public ::testing::Test, protected test_support::DrivenGame {
 protected:
  void SetUp() override { ok("load Tutorial"); }
  engine::Scene& scene() { return *game.engine().scene(); }
  engine::SceneObject& object(const std::string& path) {
    engine::SceneObject* o = scene().find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
  std::string arrow() {
    return object("Canvas/TutorialControls/FollwSignImg/Text").getComponent<engine::Label>()->text;
  }

  // The texts on screen, each as the box its glyphs take (about 0.6 of the size a character,
  // one line unless the rectangle wraps it), and what can be pressed.
  void collect(glm::vec2 screen, std::vector<Box>& texts, std::vector<Box>& buttons) {
    scene().forEachObject([&](engine::SceneObject& o) {
      if (!o.activeInHierarchy()) return;
      const auto* rect = o.getComponent<engine::RectTransform>();
      if (!rect) return;
      glm::vec4 r = rect->pixelRect(screen);
      if (o.getComponent<engine::Button>()) buttons.push_back({o.path(), r});
      const auto* l = o.getComponent<engine::Label>();
      if (!l || l->text.empty() || l->color.a <= 0.f) return;
      float size = l->fontSize * screen.y / 720.f;
      float width = static_cast<float>(codePoints(l->text)) * size * 0.6f;
      float lines = std::ceil(width / std::max(r.z, 1.f));
      width = std::min(width, r.z);
      float height = size * 1.2f * lines;
      texts.push_back({o.path() + " \"" + l->text + "\"",
                       {r.x + (r.z - width) / 2, r.y + (r.w - height) / 2, width, height}});
    });
    for (const engine::TouchControl& c : game.engine().input().touchControls)
      if (c.name != "stick" && c.name != "look")
        buttons.push_back({"the " + c.name + " control", c.rect});
  }

  void expectNoCollisions(const std::string& when) {
    for (glm::vec2 screen : {glm::vec2(1280, 720), glm::vec2(2340, 1080)}) {
      game.engine().screen().width = static_cast<int>(screen.x);
      game.engine().screen().height = static_cast<int>(screen.y);
      ok("frames 1");
      SCOPED_TRACE(when + " at " + std::to_string(static_cast<int>(screen.x)));
      std::vector<Box> texts, buttons;
      collect(screen, texts, buttons);
      ASSERT_FALSE(texts.empty());
      for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j)
          EXPECT_FALSE(texts[i].overlaps(texts[j])) << texts[i].what << " on " << texts[j].what;
        // A caption lies within its own button.
        for (const Box& b : buttons)
          if (!texts[i].inside(b))
            EXPECT_FALSE(texts[i].overlaps(b)) << texts[i].what << " on " << b.what;
      }
    }
  }
};

TEST_F(TutorialOverlayScene, NoTextLandsOnAnotherOrOnAButtonFromTheLessonToTheDialog) {
  ok("frames 5");
  expectNoCollisions("learning");
  // Left-handed, the hints change sides with the controls.
  ok("set LeftHanded 1");
  ok("frames 1");
  expectNoCollisions("learning left-handed");
  EXPECT_GT(object("Canvas/TutorialControls/JoystickImg1").getComponent<engine::RectTransform>()->x,
            0.5f)
      << "the move hint is on the stick's side";
  ok("set LeftHanded 0");
  expectNoCollisions("learning");
  ok("fps kill ragdoll");
  ok("frames 2");
  expectNoCollisions("at the kill");
  ok("seconds 1.6");
  ASSERT_TRUE(object("Canvas/LevelCompleteDialogue").activeInHierarchy());
  expectNoCollisions("in the dialog");
}

TEST_F(TutorialOverlayScene, TheKillTakesTheHintsAndTheDialogTakesTheFinishWord) {
  ok("frames 5");
  const char* hints[] = {"Canvas/ObjectiveStrip", "Canvas/TutorialControls/TrackpadImg2",
                         "Canvas/TutorialControls/FollwSignImg"};
  for (const char* h : hints) EXPECT_TRUE(object(h).activeInHierarchy()) << h;
  ok("fps kill ragdoll");
  ok("frames 1");
  for (const char* h : hints) EXPECT_FALSE(object(h).activeInHierarchy()) << h;
  EXPECT_TRUE(object("Canvas/EndAnimsImg/Text").activeInHierarchy());
  ok("seconds 1.6");
  EXPECT_FALSE(object("Canvas/EndAnimsImg/Text").activeInHierarchy());
  EXPECT_TRUE(object("Canvas/EndAnimsImg").activeSelf()) << "the finish overlay stays, as ever";
}

TEST_F(TutorialOverlayScene, TheArrowTellsWhereTheEnemyIsAsThePlayerTurns) {
  ok("frames 2");
  ok("fps aim Enemies/Enemy1/Body");
  ok("frames 1");
  // Turned by the player, the enemy ends up where the arrow says (it walks, but slowly).
  struct Turn {
    float yaw;
    const char* says;
  };
  for (Turn t : {Turn{0, "\u2191 Enemy ahead"}, Turn{90, "\u2190 Enemy to the left"},
                 Turn{90, "\u2193 Enemy behind"}, Turn{90, "\u2192 Enemy to the right"}}) {
    ok("fps look " + std::to_string(t.yaw) + " 0");
    ok("frames 1");
    EXPECT_EQ(arrow(), t.says) << "after turning " << t.yaw;
  }
}

TEST(TutorialArrow, EachBearingGetsItsArrowAndItsWords) {
  struct Case {
    float bearing;
    const char* text;
  };
  for (Case c : {Case{0, "\u2191 Enemy ahead"}, Case{40, "\u2197 Enemy ahead"},
                 Case{50, "\u2197 Enemy to the right"}, Case{-150, "\u2199 Enemy behind"},
                 Case{-80, "\u2190 Enemy to the left"}, Case{359, "\u2191 Enemy ahead"},
                 Case{720 + 180, "\u2193 Enemy behind"}, Case{NAN, "\u2191 Enemy ahead"}})
    EXPECT_EQ(missions::TutorialOverlay::arrowFor(c.bearing), c.text) << c.bearing;
}

}  // namespace
