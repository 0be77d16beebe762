// The five behaviours as a menu scene file would place them: a fitted background, an armoury
// camera orbiting under drags, a turning showroom, a shake at the start and a jingle with a
// dialog. The file loads cleanly and each behaviour does its part.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/scene_file.h"
#include "presentation/camera_shake.h"
#include "presentation/mouse_orbit_script.h"
#include "tests/presentation/presentation_world.h"

namespace presentation_test {
namespace {

// Loads this scene text through the scene file builder and follows its behaviours to their visible
// effects. The expected numbers in the test come from the values here, so a change to a size,
// speed or duration has to be carried over to the checks. One scene serves the whole test in
// sequence: start, a drag, half a second of frames, then the dialog. The log and the played sounds
// are emptied along the way, so a check sees only its own step.
const char* const kMenu = R"({
  "scene": "Menu",
  "sprites": { "menu_bg": { "width": 1000, "height": 500, "pixelsPerUnit": 100 } },
  "objects": [
    { "name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
      "components": [ { "type": "Camera", "orthographic": true, "orthographicSize": 5 },
                      { "type": "CameraShake", "power": 0.1, "duration": 0.2,
                        "shouldShake": true } ] },
    { "name": "Background",
      "components": [ { "type": "SpriteRenderer", "sprite": "menu_bg" },
                      { "type": "MultiResScript" } ] },
    { "name": "Showroom", "components": [ { "type": "RotateCamera", "speed": 30 } ] },
    { "name": "Weapon", "position": [0, 1, 0] },
    { "name": "ArmouryCamera", "position": [0, 1, -4],
      "components": [ { "type": "MouseOrbitScript", "target": "Weapon", "distance": 4,
                        "xSpeed": 100, "ySpeed": 100, "yMinLimit": -10, "yMaxLimit": 60 } ] },
    { "name": "Sounds",
      "components": [ { "type": "AudioSource" },
                      { "type": "AudioScript", "levelCompleteClip": "jingle" } ] },
    { "name": "Canvas", "components": [ { "type": "RectTransform" } ],
      "children": [
        { "name": "DragArea",
          "components": [ { "type": "RectTransform", "x": 0.3, "width": 0.7 },
                          { "type": "EventTrigger" } ] },
        { "name": "Dialog", "active": false,
          "components": [ { "type": "RectTransform" },
                          { "type": "InvokeEventsOnActivation",
                            "onActivateEvent": [ { "target": "Sounds", "script": "AudioScript",
                                                   "handler": "PlayLevelCompleteSound" } ] } ] }
      ] }
  ]
})";

TEST_F(PresentationWorld, AMenuSceneFileUsesAllFiveBehaviours) {
  eng.screen() = {1920, 1080};
  // Frozen before loading, so that the time scale of 1 checked below can only come from the
  // scene's own start.
  eng.time().timeScale = 0;
  eng.registerScene("Menu", [](engine::Scene& s, std::string& error) {
    return engine::buildSceneFromText(kMenu, "menu.json", s, error);
  });
  ASSERT_TRUE(eng.loadScene("Menu"));
  eng.step();
  engine::Scene& s = *eng.scene();
  EXPECT_THAT(eng.log().take(), ::testing::IsEmpty());
  EXPECT_EQ(eng.time().timeScale, 1.f) << "the orbit camera unfreezes the menu";
  // The camera sees 2 * 5 = 10 units in height and 10 * 1920 / 1080 = 17.78 in width. The sprite
  // is 10 x 5 units, so the scale is 1.78 by 2.
  EXPECT_EQ(s.find("Background")->transform.localScale(), glm::vec3(1.7777779f, 2.f, 0.f));
  EXPECT_TRUE(presentation::CameraShake::instance->shouldShake);

  engine::SceneObject& area = *s.find("Canvas/DragArea");
  engine::sendPointer(area, engine::PointerPhase::Down, {{1000, 500}, {0, 0}});
  engine::sendPointer(area, engine::PointerPhase::Drag, {{1108, 500}, {108, 0}});
  // The frame runs while the drag is still on; the release that follows ends it.
  eng.step();
  engine::sendPointer(area, engine::PointerPhase::Up, {{1108, 500}, {0, 0}});
  EXPECT_THAT(eng.log().take(), ::testing::ElementsAre("Drag"));
  auto* orbit = s.find("ArmouryCamera")->getComponent<presentation::MouseOrbitScript>();
  // 108 pixels are a tenth of the 1080 high screen and count as 1, so the turn is 1 * 100 * 0.02 =
  // 2 degrees from a start at 0.
  EXPECT_NEAR(orbit->x, 2.f, 1e-4f);

  const glm::quat before = s.find("Showroom")->transform.localRotation();
  // Half a second: longer than the shake's 0.2 s, and enough for the showroom to turn 30 * 0.5 =
  // 15 degrees.
  eng.runFrames(30);
  EXPECT_FALSE(presentation::CameraShake::instance->shouldShake);
  EXPECT_NE(s.find("Showroom")->transform.localRotation(), before);

  eng.audio().takePlayed();
  // Activation runs the dialog's bound list, which calls PlayLevelCompleteSound on the Sounds
  // object, which plays its levelCompleteClip.
  eng.runHooks([&] { s.find("Canvas/Dialog")->setActive(true); });
  EXPECT_THAT(eng.audio().takePlayed(), ::testing::ElementsAre("jingle"));
}

}  // namespace
}  // namespace presentation_test
