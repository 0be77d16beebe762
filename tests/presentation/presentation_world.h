// A bare scene for the presentation behaviours: an engine with the game's types and a scene
// built by each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/game_registry.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace presentation_test {

class PresentationWorld : public ::testing::Test {
 protected:
  engine::Engine eng;

  void SetUp() override { app::registerGameTypes(); }
  void TearDown() override { eng.time().timeScale = 1; }

  void load(const std::function<void(engine::Scene&)>& fill, const std::string& name = "T") {
    eng.registerScene(name, [fill](engine::Scene& s, std::string&) {
      fill(s);
      return true;
    });
    ASSERT_TRUE(eng.loadScene(name));
  }

  // A camera tagged as the scene's main camera.
  static engine::Camera& addMainCamera(engine::Scene& s, glm::vec3 at = glm::vec3(0.f)) {
    engine::SceneObject& o = s.createObject("Main Camera");
    o.tag = "MainCamera";
    o.transform.setLocalPosition(at);
    return o.addComponent<engine::Camera>();
  }
};

}  // namespace presentation_test
