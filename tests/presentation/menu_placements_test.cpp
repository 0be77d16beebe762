// The behaviours where the front end's scenes place them: the splash backdrop fitted to every
// screen shape, and the main menu's opening jolt that ends with its camera back at rest.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <glm/glm.hpp>

#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "presentation/camera_shake.h"
#include "tests/support/menu_scene.h"

namespace {

struct ScreenSize {
  int width, height;
};

void PrintTo(const ScreenSize& s, std::ostream* os) {
  *os << s.width << "x" << s.height;
}

class SplashBackdrop : public menu_test::MenuScene,
                       public ::testing::WithParamInterface<ScreenSize> {};

TEST_P(SplashBackdrop, FillsExactlyWhatTheCameraSees) {
  eng().screen() = {GetParam().width, GetParam().height};
  load("Splash");
  engine::Scene& s = *eng().scene();
  engine::Camera* camera = engine::mainCamera(s);
  ASSERT_NE(camera, nullptr);
  ASSERT_TRUE(camera->orthographic);
  engine::SceneObject* back = s.find("Background");
  ASSERT_NE(back, nullptr);
  const engine::SpriteRenderer* renderer = back->getComponent<engine::SpriteRenderer>();
  ASSERT_TRUE(renderer && renderer->sprite);

  const glm::vec2 seen(2 * camera->orthographicSize * static_cast<float>(GetParam().width) /
                           static_cast<float>(GetParam().height),
                       2 * camera->orthographicSize);
  const glm::vec2 covered =
      renderer->sprite->boundsSize() * glm::vec2(back->transform.localScale());
  EXPECT_NEAR(covered.x, seen.x, 1e-4f);
  EXPECT_NEAR(covered.y, seen.y, 1e-4f);
  EXPECT_EQ(back->transform.localScale().z, 0.f);
  // Square to the camera and within its depth range, so nothing of it is cut off.
  const glm::vec3 ahead = back->transform.position() - camera->object().transform.position();
  EXPECT_EQ(glm::vec2(ahead), glm::vec2(0.f));
  EXPECT_GT(ahead.z, camera->nearClip);
  EXPECT_LT(ahead.z, camera->farClip);
}

INSTANTIATE_TEST_SUITE_P(Screens, SplashBackdrop,
                         ::testing::Values(ScreenSize{1280, 720}, ScreenSize{2340, 1080},
                                           ScreenSize{1080, 2340}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

class MenuJolt : public menu_test::MenuScene {};

TEST_F(MenuJolt, ShakesTheMenuCameraAsTheMenuOpensAndLeavesItAtRest) {
  load();
  engine::SceneObject* cam = eng().scene()->find("MenuCamera");
  ASSERT_NE(cam, nullptr);
  ASSERT_EQ(engine::mainCamera(*eng().scene()), cam->getComponent<engine::Camera>());
  presentation::CameraShake* shake = presentation::CameraShake::instance;
  ASSERT_NE(shake, nullptr);
  ASSERT_EQ(&shake->object(), cam);
  const glm::vec3 rest = shake->startPosition;
  const float length = shake->initialDuration;
  ASSERT_GT(length, 0.f);

  bool moved = false;
  int frames = 0;
  while (shake->shouldShake && frames < 600) {
    ok("frames 1");
    ++frames;
    moved = moved || cam->transform.localPosition() != rest;
    EXPECT_LE(glm::distance(cam->transform.localPosition(), rest), shake->power + 1e-5f);
  }
  EXPECT_TRUE(moved);
  // The menu runs in real time: the jolt lasts its configured time, in whole frames.
  EXPECT_NEAR(frames / 60.f, length, 2 / 60.f);
  EXPECT_EQ(cam->transform.localPosition(), rest);
  ok("seconds 1");
  EXPECT_EQ(cam->transform.localPosition(), rest) << "one jolt only";
}

}  // namespace
