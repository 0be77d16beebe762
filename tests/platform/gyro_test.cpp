// The gyroscope's axes as the screen sees them, whichever way round the phone is held, and its
// readings and the right mouse button entering through the input router.
#include "platform/gyro.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/input.h"

namespace {

TEST(Gyro, TheDevicesAxesTurnWithTheScreen) {
  // A turn about the device's +x, then about +y, each at 1 rad/s: what the screen does with it.
  struct Case {
    SDL_DisplayOrientation orientation;
    bool pad;
    glm::vec2 fromX, fromY;  // {right, up} turns of the view
  };
  const Case cases[] = {
      // Right side up: the device's x points up the screen, its y to the screen's left.
      {SDL_ORIENTATION_LANDSCAPE, false, {-1, 0}, {0, -1}},
      {SDL_ORIENTATION_UNKNOWN, false, {-1, 0}, {0, -1}},
      // Left side up: the other way round.
      {SDL_ORIENTATION_LANDSCAPE_FLIPPED, false, {1, 0}, {0, 1}},
      {SDL_ORIENTATION_PORTRAIT, false, {0, 1}, {-1, 0}},
      {SDL_ORIENTATION_PORTRAIT_FLIPPED, false, {0, -1}, {1, 0}},
      // A pad is held in front of the player whatever the screen does.
      {SDL_ORIENTATION_LANDSCAPE_FLIPPED, true, {0, 1}, {-1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " pad " << c.pad);
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    EXPECT_EQ(platform::gyroTurn(x, c.orientation, c.pad), c.fromX);
    EXPECT_EQ(platform::gyroTurn(y, c.orientation, c.pad), c.fromY);
  }
  const float bad[3] = {NAN, 1, 0};
  EXPECT_EQ(platform::gyroTurn(bad, SDL_ORIENTATION_LANDSCAPE, false), glm::vec2(0.f));
}

TEST(Gyro, OnlyTheOpenedGyroscopesReadingsAndAPadsGyroTurnTheView) {
  engine::Engine eng;
  platform::InputRouter in(eng);
  SDL_Event e{};
  e.type = SDL_SENSORUPDATE;
  e.sensor.which = 7;
  e.sensor.data[0] = -2.f;
  in.handle(e);
  EXPECT_EQ(eng.input().gyro, glm::vec2(0.f)) << "no gyroscope opened: some other sensor";
  EXPECT_FALSE(eng.input().gyroPresent);
  in.setGyroSensor(7);
  EXPECT_TRUE(eng.input().gyroPresent);
  in.handle(e);
  EXPECT_EQ(eng.input().gyro, glm::vec2(2.f, 0.f));
  in.setOrientation(SDL_ORIENTATION_LANDSCAPE_FLIPPED);
  in.handle(e);
  EXPECT_EQ(eng.input().gyro, glm::vec2(-2.f, 0.f));

  SDL_Event pad{};
  pad.type = SDL_CONTROLLERSENSORUPDATE;
  pad.csensor.sensor = SDL_SENSOR_ACCEL;
  pad.csensor.data[1] = 3.f;
  in.handle(pad);
  EXPECT_EQ(eng.input().gyro, glm::vec2(-2.f, 0.f)) << "an accelerometer turns nothing";
  pad.csensor.sensor = SDL_SENSOR_GYRO;
  in.handle(pad);
  EXPECT_EQ(eng.input().gyro, glm::vec2(-3.f, 0.f));
}

TEST(Gyro, TheRightMouseButtonRaisesTheSightsOnlyWhileTheMouseIsCaptured) {
  engine::Engine eng;
  platform::InputRouter in(eng);
  in.setGeometry({1000, 500}, {1000, 500});
  auto right = [](bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 500;
    e.button.y = 250;
    return e;
  };
  in.handle(right(true));
  EXPECT_FALSE(eng.input().getKey(engine::Key::Aim)) << "the desktop's pointer works the UI";
  in.handle(right(false));
  in.setCaptured(true);
  in.handle(right(true));
  EXPECT_TRUE(eng.input().getKey(engine::Key::Aim));
  in.beginFrame();
  in.handle(right(false));
  EXPECT_FALSE(eng.input().getKey(engine::Key::Aim));
  // Letting the mouse go lowers the sights.
  in.handle(right(true));
  in.beginFrame();
  in.setCaptured(false);
  EXPECT_FALSE(eng.input().getKey(engine::Key::Aim));
}

}  // namespace
