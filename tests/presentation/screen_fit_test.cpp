// The screen fit of a world sprite: the scale that makes it fill the main camera's view.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "presentation/multi_res_script.h"
#include "tests/presentation/presentation_world.h"

namespace presentation_test {
namespace {

using ::testing::HasSubstr;

// Lays out a background sprite before an orthographic camera, runs a frame and compares the
// background's scale with the fit. The fit happens once, so a test sets the screen size before
// build(). The scale starts at (3, 4, 5), which tells the outcomes apart: still (3, 4, 5) when
// nothing was done, (1, 1, 1) when the fit gave up, other values when it worked. The log is the
// second witness: empty after a fit, one line after a refusal.
class ScreenFit : public PresentationWorld {
 protected:
  engine::SceneObject* background = nullptr;
  engine::SpriteRenderer* renderer = nullptr;
  engine::Camera* camera = nullptr;

  // A sprite of 10 x 5 units (1000 x 500 px at 100 px a unit) before an orthographic camera.
  void build(bool withRenderer, bool withCamera = true, float spriteWidth = 1000) {
    load([&](engine::Scene& s) {
      if (withCamera) {
        camera = &addMainCamera(s, {0, 0, -10});
        camera->orthographic = true;
        camera->orthographicSize = 5;
      }
      background = &s.createObject("Background");
      background->transform.setLocalScale({3, 4, 5});
      if (withRenderer) {
        // The sprite is looked up by name in the engine, not made by the scene, so its sizes are
        // written anew in each build.
        engine::Sprite* sprite = eng.sprites().get("menu_background");
        sprite->width = spriteWidth;
        sprite->height = 500;
        sprite->pixelsPerUnit = 100;
        renderer = &background->addComponent<engine::SpriteRenderer>();
        renderer->sprite = sprite;
      }
      background->addComponent<presentation::MultiResScript>();
    });
  }
};

TEST_F(ScreenFit, FillsTheScreenInThirtyTwoBitFloatsWithAFlatZ) {
  eng.screen() = {1920, 1080};
  build(true);
  eng.runFrames(1);
  const glm::vec3 scale = background->transform.localScale();
  // The view is 17.78 x 10 units and the sprite 10 x 5. The exact value matters: it is one float
  // step above the float nearest to 16 / 9, so working in doubles and rounding at the end would
  // not match.
  EXPECT_EQ(scale.x, 1.7777779f);
  EXPECT_EQ(scale.y, 2.f);
  EXPECT_EQ(scale.z, 0.f);
  EXPECT_THAT(eng.log().lines(), ::testing::IsEmpty());
}

TEST_F(ScreenFit, IsDoneOnceAndNotRedoneForANewScreenSize) {
  eng.screen() = {1920, 1080};
  build(true);
  eng.runFrames(1);
  eng.screen() = {1080, 1920};
  eng.runFrames(3);
  // A second fit for 1080 x 1920 would have given 10 * 1080 / 1920 / 10 = 0.5625.
  EXPECT_EQ(background->transform.localScale().x, 1.7777779f);
}

TEST_F(ScreenFit, WithoutASpriteRendererTheScaleStays) {
  build(false);
  eng.runFrames(1);
  EXPECT_EQ(background->transform.localScale(), glm::vec3(3, 4, 5));
  EXPECT_THAT(eng.log().lines(), ::testing::IsEmpty());
}

// Content the fit cannot use leaves the sprite at its own size, with a line saying why.
TEST_F(ScreenFit, ContentItCannotUseLeavesTheSpriteUnscaledAndSaysWhy) {
  struct Case {
    const char* name;
    bool camera;
    float spriteWidth;
    engine::Screen screen;
    const char* says;
  };
  // A sprite width or screen height of zero would otherwise end up as a divisor in the scale.
  for (const Case& c : {Case{"no main camera", false, 1000, {1920, 1080}, "no main camera"},
                        Case{"empty sprite", true, 0, {1920, 1080}, "no size"},
                        Case{"screen of no height", true, 1000, {1920, 0}, "no size"}}) {
    SCOPED_TRACE(c.name);
    eng.log().take();
    eng.screen() = c.screen;
    build(true, c.camera, c.spriteWidth);
    eng.runFrames(1);
    // Not the (3, 4, 5) from build(): the scale is reset to 1 even though no fit follows.
    EXPECT_EQ(background->transform.localScale(), glm::vec3(1, 1, 1));
    EXPECT_THAT(eng.log().take(), ::testing::ElementsAre(HasSubstr(c.says)));
  }
}

}  // namespace
}  // namespace presentation_test
