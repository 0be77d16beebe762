// The camera shake: how long a shake runs in scaled time, where the camera ends, and a frozen
// game.
#include "presentation/camera_shake.h"

#include <gtest/gtest.h>

#include "tests/presentation/presentation_world.h"

namespace presentation_test {
namespace {

// Steps the engine one frame at a time and compares the camera's local position with kRest, by
// exact equality wherever the camera should be at rest. The fixture's build() loads a scene with a
// main camera at kRest and the shake on a separate object, and leaves pointers to both in the
// fixture. A test calls build() before it touches them; a further build() moves them to the new
// scene's objects.
const glm::vec3 kRest{0.5f, 1.6f, -2.f};

class Shake : public PresentationWorld {
 protected:
  presentation::CameraShake* shake = nullptr;
  engine::SceneObject* cam = nullptr;

  void build(float duration, float slowDownAmount, bool shouldShake = true) {
    load([&](engine::Scene& s) {
      cam = &addMainCamera(s, kRest).object();
      shake = &s.createObject("Shaker").addComponent<presentation::CameraShake>();
      shake->power = 0.3f;
      shake->duration = duration;
      shake->slowDownAmount = slowDownAmount;
      shake->shouldShake = shouldShake;
    });
  }

  // Frames until the shake is over, at most `limit`.
  int framesShaking(int limit = 1000) {
    // The limit keeps a shake that never ends from hanging the test: the count comes back as 1000
    // and fails the upper bound in the duration test.
    int n = 0;
    while (shake->shouldShake && n < limit) {
      eng.step();
      ++n;
    }
    return n;
  }
};

TEST_F(Shake, RunsItsDurationOverTheSlowDownAndRestsExactlyWhereItStarted) {
  struct Case {
    float slowDown;
    double seconds;
  };
  // The duration is 0.5 in both cases and the slow-down divides it: 0.5 / 1 gives 0.5 s, 0.5 / 2
  // gives 0.25 s.
  for (const Case c : {Case{1, 0.5}, Case{2, 0.25}}) {
    SCOPED_TRACE(c.slowDown);
    build(0.5f, c.slowDown);
    EXPECT_EQ(presentation::CameraShake::instance, shake);
    eng.step();
    EXPECT_TRUE(shake->shouldShake);
    EXPECT_NE(cam->transform.localPosition(), kRest);
    EXPECT_LE(glm::distance(cam->transform.localPosition(), kRest), 0.3f + 1e-5f);
    // Frames of 1/60 s: the shake frames, then the one that ends it.
    const int frames = 1 + framesShaking();
    // Adding 0.5 rounds to the nearest frame: 30 for the first case, 15 for the second. The 1
    // added above is the step already taken.
    const int expected = static_cast<int>(c.seconds * 60 + 0.5);
    EXPECT_GE(frames, expected);
    EXPECT_LE(frames, expected + 2);
    EXPECT_EQ(cam->transform.localPosition(), kRest);
    EXPECT_EQ(shake->duration, 0.5f) << "ready for the next shake";
  }
}

TEST_F(Shake, StandsStillButKeepsJitteringWhileTheGameIsFrozen) {
  build(0.5f, 1);
  eng.time().timeScale = 0;
  glm::vec3 last = cam->transform.localPosition();
  // 120 frames are two real seconds, four times the duration, so a shake that counted unscaled
  // time would have ended.
  for (int i = 0; i < 120; ++i) {
    eng.step();
    EXPECT_NE(cam->transform.localPosition(), last);
    last = cam->transform.localPosition();
  }
  EXPECT_TRUE(shake->shouldShake);
  EXPECT_EQ(shake->duration, 0.5f);
  eng.time().timeScale = 1;
  // At least the full 30 frames are left, so the frozen frames used up none of the shake.
  EXPECT_GE(framesShaking(), 30);
}

TEST_F(Shake, ADurationOfZeroEndsInItsFirstFrameAtTheRestingPlace) {
  build(0, 1);
  eng.step();
  EXPECT_FALSE(shake->shouldShake);
  EXPECT_EQ(cam->transform.localPosition(), kRest);
}

TEST_F(Shake, WithoutShouldShakeTheCameraIsLeftAlone) {
  build(0.5f, 1, false);
  eng.runFrames(10);
  EXPECT_EQ(cam->transform.localPosition(), kRest);
  // The camera and its resting place are recorded at the start even when no shake is due.
  EXPECT_EQ(shake->cam, cam);
  EXPECT_EQ(shake->startPosition, kRest);
}

}  // namespace
}  // namespace presentation_test

namespace presentation_test {
namespace {

TEST_F(Shake, WithReduceMotionTheCameraRestsWhileTheShakesTimeRuns) {
  // Stored before build(), so the setting is already there when the component starts.
  eng.store().setInt("ReduceMotion", 1);
  build(0.5f, 1);
  int frames = 0;
  while (shake->shouldShake && frames < 1000) {
    eng.step();
    ++frames;
    EXPECT_EQ(cam->transform.localPosition(), kRest);
  }
  EXPECT_NEAR(frames, 30, 2) << "the shake's time is the same";
}

}  // namespace
}  // namespace presentation_test
