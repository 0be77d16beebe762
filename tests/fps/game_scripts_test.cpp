// The game scripts the rules drive: the sound board's operations by name, and the mission
// controller's operations the package's events call.
#include <gtest/gtest.h>

#include "engine/reflection.h"
#include "tests/fps/fps_world.h"

namespace fps_test {
namespace {

// Calls handlers of the sound board and the mission controller, by registered name or directly,
// and checks the clips the engine recorded as played, the log and the overlay's state. The fixture
// gives the board a different clip in each field it fills, so a handler that plays the wrong one
// shows up. takePlayed hands over the list and empties it, so a later check sees only newer
// sounds. The mission test uses the bare world fixture and loads its own scene.
class SoundBoard : public FpsWorld {
 protected:
  SceneObject* boardObject = nullptr;
  void SetUp() override {
    FpsWorld::SetUp();
    load([this](engine::Scene& s) {
      boardObject = &s.createObject("Sounds");
      boardObject->addComponent<engine::AudioSource>();
      board = &boardObject->addComponent<foundation::AudioScript>();
      board->headShotSound = eng.audio().clip("head");
      board->clickSound = eng.audio().clip("click");
      board->healPlayerSound = eng.audio().clip("heal");
      board->pickupHealthSound = eng.audio().clip("pickup");
      board->SettingsClick = eng.audio().clip("settings");
      board->levelCompleteClip = eng.audio().clip("complete");
      board->LevelFailedClip = eng.audio().clip("failed");
    });
  }
};

TEST_F(SoundBoard, EachOperationPlaysItsClipOnceByItsHandlerName) {
  const std::pair<const char*, const char*> ops[] = {
      {"PlayClickSound", "click"},         {"PlaySettingsClickSound", "settings"},
      {"PlayHeadShotSound", "head"},       {"PlayHealPlayerSound", "heal"},
      {"PlayPickupHealthSound", "pickup"}, {"PlayLevelCompleteSound", "complete"},
      {"playLevelFailedSound", "failed"},
  };
  for (auto [handler, clip] : ops) {
    SCOPED_TRACE(handler);
    EXPECT_EQ(engine::Registry::get().invoke(*board, handler), "");
    EXPECT_EQ(eng.audio().takePlayed(), std::vector<std::string>{clip});
  }
}

TEST_F(SoundBoard, PlaysOverlapAndAreSilentWhileTheBoardIsOff) {
  board->PlayClickSound();
  board->PlayClickSound();
  EXPECT_EQ(eng.audio().takePlayed(), (std::vector<std::string>{"click", "click"}));
  boardObject->setActive(false);
  board->PlayClickSound();
  EXPECT_TRUE(eng.audio().takePlayed().empty());
}

TEST_F(SoundBoard, BoardWithoutAnAudioSourceLogsAndGoesOn) {
  load([this](engine::Scene& s) {
    board = &s.createObject("Mute").addComponent<foundation::AudioScript>();
    board->clickSound = eng.audio().clip("click");
  });
  // Counted before the call, so the check below measures only what this one play adds: one log
  // line, and no sound.
  size_t lines = eng.log().lines().size();
  board->PlayClickSound();
  EXPECT_TRUE(eng.audio().played().empty());
  EXPECT_EQ(eng.log().lines().size(), lines + 1);
}

using MissionController = FpsWorld;

TEST_F(MissionController, HandlersTheEventsCallAreBoundByName) {
  load([this](engine::Scene& s) { addMission(s); });
  // addMission leaves the label off, so it is switched on first; otherwise the hide would pass
  // without doing anything.
  headShotText->setActive(true);
  EXPECT_EQ(engine::Registry::get().invoke(*mission, "HideHeadShotText"), "");
  EXPECT_FALSE(headShotText->activeSelf());
  EXPECT_EQ(engine::Registry::get().invoke(*mission, "LevelFailed"), "");
  EXPECT_TRUE(mission->levelFailedCalled);
  // back() is the newest line, so a handler that logged something else after this text would fail
  // the check.
  EXPECT_EQ(eng.log().lines().back(), "LevelFailed");
  mission->headShotText = nullptr;
  mission->HideHeadShotText();  // no label in the scene: nothing to switch
}

}  // namespace
}  // namespace fps_test
