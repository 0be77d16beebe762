// The sound board's registration and the source it plays on.
#include "foundation/audio_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "foundation/registration.h"

namespace {

using foundation::AudioScript;

TEST(SoundBoard, LastBoardCreatedTakesOverAndPlaysOnTheSourceItHasAtTheCall) {
  foundation::registerFoundationTypes();
  engine::Engine eng;
  engine::SceneObject* second = nullptr;
  AudioScript* first = nullptr;
  eng.registerScene("Menu", [&](engine::Scene& s, std::string&) {
    first = &s.createObject("Board").addComponent<AudioScript>();
    second = &s.createObject("Board 2");
    second->addComponent<AudioScript>().clickSound = eng.audio().clip("click");
    return true;
  });
  ASSERT_TRUE(eng.loadScene("Menu"));
  ASSERT_NE(AudioScript::instance, first);
  ASSERT_EQ(&AudioScript::instance->object(), second);
  // The source is added after the board: the board finds it when it plays.
  second->addComponent<engine::AudioSource>();
  AudioScript::instance->PlayClickSound();
  EXPECT_EQ(eng.audio().takePlayed(), std::vector<std::string>{"click"});
}

}  // namespace
