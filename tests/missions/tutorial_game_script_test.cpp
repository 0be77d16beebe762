// The tutorial controller on a small tutorial built here: the start (marker, payment, counter,
// overlay, sound switches), the finish after the first enemy death, pause, and the four ways out.
#include "missions/tutorial_game_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/fps/fps_world.h"

namespace missions_test {
namespace {

using engine::SceneObject;
using missions::TutorialGameScript;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Builds a small tutorial scene, lets the controller start in it, then drives it by killing
// enemies or calling its button handlers and reads the result from object switches, the time
// scale, the log and the store. The order matters: keys the start should see go into the store
// before loadTutorial(), and the store keeps its values from one load to the next within a test. A
// load or a Restart runs the scene builder again, which points the members at the new objects, so
// a pointer copied before it must not be used after it.
class Tutorial : public fps_test::FpsWorld {
 protected:
  TutorialGameScript* tutorial = nullptr;
  SceneObject* overlay = nullptr;
  SceneObject* play = nullptr;
  SceneObject* joystick = nullptr;
  SceneObject* dialog = nullptr;
  SceneObject* endAnims = nullptr;
  SceneObject* controls = nullptr;
  SceneObject* pause = nullptr;
  SceneObject* loadingOverlay = nullptr;
  SceneObject* earning = nullptr;
  SceneObject* jingle = nullptr;
  SceneObject* music = nullptr;
  SceneObject* effects = nullptr;
  engine::Camera* camera = nullptr;
  fps_test::EnemyParts first, second;
  // Counts runs of the scene builder; a Restart ends in a scene of the same name, so only this
  // number shows that it was really loaded again.
  int builds = 0;
  std::vector<std::string> arrivals;

  void SetUp() override {
    FpsWorld::SetUp();
    // The menu is registered as a scene that only notes its arrival, which gives the ways out
    // somewhere to go.
    eng.registerScene("MainMenu", [this](engine::Scene& s, std::string&) {
      arrivals.push_back("MainMenu");
      s.createObject("Arrived");
      return true;
    });
  }
  void TearDown() override {
    // The finish leaves the scale at 0.3 or 0, so it is set back before the base class takes the
    // world down.
    eng.time().timeScale = 1;
    FpsWorld::TearDown();
  }

  // Two ragdoll enemies, a counter that starts far from 1, and every reference of the controller.
  void loadTutorial(bool withReferences = true) {
    load(
        [this, withReferences](engine::Scene& s) {
          ++builds;
          addGround(s);
          addPlayer(s);
          camera = player->object().findChild("Camera")->getComponent<engine::Camera>();
          addBoard(s);
          // The clip's name is what the tests look for among the played sounds to tell that a
          // button clicked.
          board->clickSound = eng.audio().clip("board-click");
          counter = &s.createObject("Counter").addComponent<missions::EnemySpawnScript>();
          counter->enemyCount = 7;
          first = addEnemy(s, {0, 0, 6}, true, nullptr, "First");
          second = addEnemy(s, {3, 0, 6}, true, nullptr, "Second");
          SceneObject& c = s.createObject("Controller");
          tutorial = &c.addComponent<TutorialGameScript>();
          // Enemies, counter and board exist by now, but the controller's references stay unset
          // and so do the members for the interface objects; a test that loads this way must not
          // touch those members or call earningText().
          if (!withReferences) return;
          // Several objects begin in the opposite state to the one the start should give them,
          // such as the overlay off and the pause panel on, so a start that did nothing would be
          // noticed.
          auto make = [&s](const char* name, bool on) {
            SceneObject& o = s.createObject(name);
            o.setActive(on);
            return &o;
          };
          overlay = make("Overlay", false);
          play = make("Play", true);
          joystick = make("Joystick", true);
          dialog = make("Dialog", false);
          endAnims = make("EndAnims", true);
          controls = make("Controls", true);
          pause = make("Pause", true);
          loadingOverlay = make("Loading", false);
          earning = make("Earning", true);
          earning->addComponent<engine::Label>();
          jingle = make("Jingle", false);
          music = make("Music", false);
          effects = make("Effects", false);
          auto& bar = s.createObject("Bar", loadingOverlay).addComponent<engine::Slider>();
          bar.maxValue = 100;
          tutorial->tutorialPlayerControls = overlay;
          tutorial->playButton = play;
          tutorial->joystickImg1 = joystick;
          tutorial->levelCompleteDialogue = dialog;
          tutorial->endAnimsImg = endAnims;
          tutorial->playerControlCanvas = controls;
          tutorial->playerCamera = camera;
          tutorial->pausePanel = pause;
          tutorial->loadingbar = &bar;
          tutorial->loading = loadingOverlay;
          tutorial->earningTxt = earning;
          tutorial->levelCompleteClip = jingle;
          tutorial->backgroundMusic = music;
          tutorial->soundEffects = effects;
        },
        "Tutorial");
    eng.runFrames(1);
  }

  // The damage goes through the agent inside a dispatch, and the counter has already dropped when
  // this returns; the finish is looked for only after a further frame.
  void kill(fps_test::EnemyParts& e) {
    eng.dispatch([&] { e.agent->applyDamage(1000, fps::HitInfo{}); });
  }
  std::string earningText() const { return earning->getComponent<engine::Label>()->text; }
  std::string stored(const char* key) { return eng.store().getString(key); }
  int32_t number(const char* key) { return eng.store().getInt(key); }
};

TEST_F(Tutorial, TheStartMarksItUndoneSetsTheCounterToOneAndPutsUpTheOverlay) {
  // Stored as done beforehand, so the 0 read below can only have been written by the start.
  eng.store().setInt("Tutorial", 1);
  eng.store().setInt("Earning", 500);
  loadTutorial();
  EXPECT_EQ(number("Tutorial"), 0);
  EXPECT_EQ(counter->enemyCount, 1);
  EXPECT_EQ(earningText(), " $ 500") << "the stored earning, whoever wrote it";
  EXPECT_TRUE(overlay->activeSelf());
  EXPECT_FALSE(play->activeSelf());
  EXPECT_FALSE(pause->activeSelf());
  EXPECT_FALSE(endAnims->activeSelf());
  EXPECT_TRUE(controls->activeSelf());
  EXPECT_FALSE(tutorial->levelcomplete);
  EXPECT_EQ(eng.time().timeScale, 1.f);
  EXPECT_THAT(eng.log().take(), ::testing::Each(::testing::Not(HasSubstr("TutorialGameScript"))));
}

TEST_F(Tutorial, MusicAndEffectsFollowTheSavedSwitches) {
  struct Case {
    int32_t music, effects;
  };
  // A stored 0 means the sound is on and 1 means it is off, so each object's switch is the reverse
  // of its key.
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{0, 1}, Case{1, 1}}) {
    SCOPED_TRACE(std::to_string(c.music) + " " + std::to_string(c.effects));
    eng.store().setInt("Music", c.music);
    eng.store().setInt("SoundEffects", c.effects);
    loadTutorial();
    EXPECT_EQ(music->activeSelf(), c.music == 0);
    EXPECT_EQ(effects->activeSelf(), c.effects == 0);
    EXPECT_EQ(tutorial->musicPrefs, c.music);
    EXPECT_EQ(tutorial->soundEffectsPrefs, c.effects);
  }
}

// The start pays only the tutorial earning still owed: a mission's earning, which its results
// panel has paid already, is not paid a second time by entering the tutorial.
TEST_F(Tutorial, TheStartPaysTheTutorialEarningStillOwedAndNothingElse) {
  // The last case would add 150 to a total only 10 below this limit; the sum must stop at the
  // limit instead of wrapping to a negative balance.
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* name;
    int32_t total, earning, owed;
    int32_t totalAfter;
  };
  // Only the owed amount counts: 100 with 150 owed becomes 250, while an Earning of 500 with
  // nothing owed leaves 100 as it was.
  for (const Case c : {Case{"a finished tutorial", 100, 150, 150, 250},
                       Case{"a paid mission", 100, 500, 0, 100}, Case{"a fresh store", 0, 0, 0, 0},
                       Case{"a balance at the limit", kMax - 10, 150, 150, kMax}}) {
    SCOPED_TRACE(c.name);
    eng.store().setInt("TotalEarning", c.total);
    eng.store().setInt("Earning", c.earning);
    eng.store().setInt(TutorialGameScript::kUnpaidKey, c.owed);
    loadTutorial();
    EXPECT_EQ(number("TotalEarning"), c.totalAfter);
    EXPECT_EQ(tutorial->totalEarning, c.totalAfter);
    // Clearing the owed amount is what keeps a later start from paying it again.
    EXPECT_EQ(number(TutorialGameScript::kUnpaidKey), 0);
    EXPECT_EQ(number("Earning"), c.earning) << "the handshake is left as it is";
  }
}

TEST_F(Tutorial, TheFirstEnemyDeathFinishesInSlowMotionAndTheDialogComesInRealTime) {
  eng.store().setInt("Earning", 500);
  loadTutorial();
  kill(first);
  EXPECT_EQ(counter->enemyCount, 0);
  eng.step();
  EXPECT_EQ(camera->fieldOfView, 90.f);
  EXPECT_EQ(eng.time().timeScale, 0.3f);
  EXPECT_FALSE(controls->activeSelf());
  EXPECT_FALSE(joystick->activeSelf());
  EXPECT_TRUE(endAnims->activeSelf());
  EXPECT_TRUE(tutorial->levelcomplete);

  // 1.5 s of real time at 60 frames a second, whatever the slow motion.
  eng.runFrames(88);
  EXPECT_FALSE(dialog->activeSelf());
  // The earlier Earning stands until the dialog opens; the finish's results are not stored at the
  // kill.
  EXPECT_EQ(number("Earning"), 500);
  eng.runFrames(2);
  EXPECT_TRUE(dialog->activeSelf());
  EXPECT_TRUE(jingle->activeSelf());
  EXPECT_FALSE(controls->activeSelf());
  EXPECT_EQ(number("Earning"), 150);
  EXPECT_EQ(stored("GameOver"), "LevelComplete");
  EXPECT_EQ(eng.time().timeScale, 0.f);
  EXPECT_EQ(number(TutorialGameScript::kUnpaidKey), 150);
  EXPECT_EQ(number("TotalEarning"), 0) << "paid at the next start, not now";
  EXPECT_EQ(earningText(), " $ 150") << "the dialog shows what this run earned";
}

TEST_F(Tutorial, TheFinishStartsOnceHoweverManyEnemiesDie) {
  loadTutorial();
  kill(first);
  eng.step();
  // A mark for the checks below: a second finish would widen the view to 90 again.
  camera->fieldOfView = 60;
  kill(second);
  // The second death takes the counter past zero, which must not count as another finish.
  EXPECT_EQ(counter->enemyCount, -1);
  eng.runFrames(3);
  EXPECT_EQ(camera->fieldOfView, 60.f);
  EXPECT_EQ(eng.time().timeScale, 0.3f);
  eng.runFrames(90);
  EXPECT_EQ(eng.time().timeScale, 0.f);
}

TEST_F(Tutorial, APauseDuringTheSlowMotionDoesNotHoldTheDialogBack) {
  loadTutorial();
  // Drops whatever was played so far, so that the click is the only sound left to find.
  eng.audio().takePlayed();
  kill(first);
  eng.step();
  eng.dispatch([&] { tutorial->PauseButton(); });
  EXPECT_EQ(eng.time().timeScale, 0.f);
  EXPECT_TRUE(pause->activeSelf());
  EXPECT_THAT(eng.audio().takePlayed(), ElementsAre("board-click"));
  // The time scale is 0 for this whole stretch, so a wait on game time would never end.
  eng.runFrames(90);
  EXPECT_TRUE(dialog->activeSelf());
  EXPECT_TRUE(pause->activeSelf());
  EXPECT_EQ(eng.time().timeScale, 0.f);
  eng.dispatch([&] { tutorial->ResumeButton(); });
  EXPECT_FALSE(pause->activeSelf());
  // Resume sets full speed outright; it brings back neither the 0.3 of the slow motion nor the 0
  // of the dialog.
  EXPECT_EQ(eng.time().timeScale, 1.f);
}

// Each way out from a frozen game: the time scale back to 1 with a click, the overlays it hides,
// the scene it reaches, and whether the tutorial counts as done.
TEST_F(Tutorial, EveryWayOutUnfreezesClicksAndReachesItsScene) {
  struct Case {
    const char* handler;
    const char* scene;
    bool loadingOn, overlayOff, pauseOff;
    int32_t tutorialKey;
  };
  // Only Next marks the tutorial as done, and it leaves the overlay and the pause panel showing;
  // MenuforPause is the one that does not put up the loading overlay.
  for (const Case c : {Case{"MenuforPause", "MainMenu", false, true, true, 0},
                       Case{"mainMenu", "MainMenu", true, true, true, 0},
                       Case{"Restart", "Tutorial", true, true, true, 0},
                       Case{"Next", "MainMenu", true, false, false, 1}}) {
    SCOPED_TRACE(c.handler);
    loadTutorial();
    // Taken after the load, so that only a build caused by the handler makes a difference.
    const int buildsBefore = builds;
    arrivals.clear();
    // Freezes the game and shows the pause panel, which gives each handler something to undo.
    eng.dispatch([&] { tutorial->PauseButton(); });
    eng.audio().takePlayed();
    eng.dispatch([&] {
      // The handler is called by its name through the registry, and an empty answer means it ran.
      // The checks share its dispatch so that they see the old scene's objects before the next
      // scene replaces them.
      EXPECT_EQ(engine::Registry::get().invoke(*tutorial, c.handler), "");
      EXPECT_EQ(eng.time().timeScale, 1.f);
      EXPECT_EQ(loadingOverlay->activeSelf(), c.loadingOn);
      EXPECT_EQ(overlay->activeSelf(), !c.overlayOff);
      EXPECT_EQ(pause->activeSelf(), !c.pauseOff);
      EXPECT_EQ(number("Tutorial"), c.tutorialKey);
    });
    EXPECT_THAT(eng.audio().takePlayed(), Contains("board-click"));
    eng.runFrames(90);  // loads of a few frames, and the closing wait of 1 s
    EXPECT_EQ(eng.scene()->name(), c.scene);
    // The tutorial's own builder does not write to arrivals, so a Restart is told by the build
    // count and the other ways by the menu's note.
    if (std::string(c.scene) == "Tutorial")
      EXPECT_EQ(builds, buildsBefore + 1);
    else
      EXPECT_THAT(arrivals, ElementsAre(c.scene));
  }
}

TEST_F(Tutorial, RestartAfterTheFinishPaysTheEarningOnceAndKeepsItUndone) {
  eng.store().setInt("TotalEarning", 40);
  loadTutorial();
  kill(first);
  // Long enough for the 1.5 s wait, so the 150 is stored and owed before the restart.
  eng.runFrames(92);
  ASSERT_EQ(number("Earning"), 150);
  eng.dispatch([&] { tutorial->Restart(); });
  eng.runFrames(10);
  ASSERT_EQ(eng.scene()->name(), "Tutorial");
  // The new start adds the owed 150 to the 40 already there.
  EXPECT_EQ(number("TotalEarning"), 190);
  // Paying does not clear Earning, so the label still shows the last run's amount.
  EXPECT_EQ(earningText(), " $ 150");
  EXPECT_EQ(number("Tutorial"), 0);
  // Entering again without a new finish pays nothing more.
  eng.dispatch([&] { tutorial->Restart(); });
  eng.runFrames(10);
  EXPECT_EQ(number("TotalEarning"), 190);
}

TEST_F(Tutorial, AnEmptySceneFileIsReportedOnceAndTheFinishStillRuns) {
  loadTutorial(false);
  kill(first);
  // Past the 1.5 s wait, so the finish must get through to its stored results and the freeze with
  // none of its objects there.
  eng.runFrames(95);
  EXPECT_EQ(number("Earning"), 150);
  EXPECT_EQ(stored("GameOver"), "LevelComplete");
  EXPECT_EQ(eng.time().timeScale, 0.f);
  std::vector<std::string> lines = eng.log().take();
  EXPECT_THAT(lines, Contains(HasSubstr("has no endAnimsImg")));
  EXPECT_THAT(lines, Contains(HasSubstr("has no playerCamera")));
  // The lines are counted, not just searched for, because a reference reported a second time
  // should fail the test.
  const auto reports = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("has no playerControlCanvas") != std::string::npos;
  });
  EXPECT_EQ(reports, 1);
}

}  // namespace
}  // namespace missions_test
