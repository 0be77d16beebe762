// The mission flow of the mission controller: the slow-motion finish and the completion step, the
// failure after the player's death, the heal button with its hint, pause and resume, and the way
// out (same level, next level, main menu) — on a small mission built here, and on the real scene
// files through their bound buttons, driven as a player would: the whole flow from the last kill
// to the next level, a death and its restart, Next pressed again under the loading overlay, and
// a level without a row.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <source_location>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/game.h"
#include "foundation/audio_script.h"
#include "missions/levels_data.h"
#include "tests/fps/fps_world.h"
#include "tests/support/driven_game.h"
#include "tests/support/game_scripts.h"
#include "tests/support/steps.h"

namespace missions_test {
namespace {

using engine::SceneObject;
using test_support::above;
using test_support::any;
using test_support::contains;
using test_support::startMission;
using test_support::Steps;
using test_support::winLevelTwo;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// What the store and the game looked like when the results panel's object was switched on, and
// when its first frame came.
struct Seen {
  int32_t earning = 0;
  std::string gameOver;
  // No run sets a time scale of -1, so a record that was not filled in cannot pass for the 0, 0.2
  // or 1 the tests expect.
  float timeScale = -1;
  bool completeDialog = false, failedDialog = false;
};

// A spy on the results panel's object. The engine calls OnEnable as the object is switched on and
// Start at its first frame, so the two lists show what the mission had already written at each
// moment. The records go into vectors of the fixture and not of the script, so they can be read
// whatever becomes of the scene.
class ResultsProbe : public engine::SceneScript {
 public:
  // All three pointers are followed without a check, so they must be set before the object is
  // switched on.
  std::vector<Seen>* enabled = nullptr;
  std::vector<Seen>* started = nullptr;
  missions::LevelManagerScript* mission = nullptr;
  void OnEnable() override { enabled->push_back(look()); }
  void Start() override { started->push_back(look()); }

 private:
  Seen look() const {
    // The values are matched to the fields of Seen by position: a field added or moved there has
    // to be added or moved here too.
    return {store().getInt("Earning"), store().getString("GameOver"), time().timeScale,
            mission->levelCompleteDialogue->activeSelf(),
            mission->levelFailedDialogue->activeSelf()};
  }
};

// Marks which scene was loaded and the time scale it found.
struct Arrival {
  std::string scene;
  float timeScale = -1;
};

// The scenes the flow can leave for. SetUp registers a stub under each name, so a load can finish
// without the real scene files.
const char* const kTargets[] = {"GamePlay", "GamePlay 1", "GamePlay 2", "MainMenu"};

// The fixture builds one small mission with loadFlow, then presses its handlers with call and
// moves time with seconds. The object pointers refer to the scene built last, so a test that
// leaves this scene goes on with arrivals and the engine's own state afterwards.
class MissionFlow : public fps_test::FpsWorld {
 protected:
  SceneObject* controls = nullptr;
  SceneObject* buttons = nullptr;
  SceneObject* heal = nullptr;
  SceneObject* pause = nullptr;
  SceneObject* pauseButton = nullptr;
  SceneObject* endAnims = nullptr;
  SceneObject* hint = nullptr;
  SceneObject* help = nullptr;
  SceneObject* complete = nullptr;
  SceneObject* failed = nullptr;
  SceneObject* gameOver = nullptr;
  SceneObject* loadingOverlay = nullptr;
  engine::Slider* bar = nullptr;
  engine::Label* chancesLabel = nullptr;
  engine::Camera* camera = nullptr;
  // Loading again does not empty these lists, so a test that counts entries loads once or clears
  // the list itself.
  std::vector<Seen> enabled, started;
  std::vector<Arrival> arrivals;

  void SetUp() override {
    FpsWorld::SetUp();
    // Level 2 keeps the heal hint out of the tests, as it belongs to level 1; the heal tests store
    // 1 themselves before they load.
    eng.store().setInt("Level", 2);
    // Markers the flow does not write itself: "before" is neither "LevelComplete" nor
    // "LevelFailed", and 7 is neither the pay of 500 nor the 0 of a failure. Finding them again
    // proves that nothing was stored.
    eng.store().setString("GameOver", "before");
    eng.store().setInt("Earning", 7);
    for (const char* name : kTargets)
      eng.registerScene(name, [this, name](engine::Scene& s, std::string&) {
        // The time scale is noted while the scene is being built, so it is the one the leaving
        // handler passed on. Next, for instance, arrives here with 0.
        arrivals.push_back({name, eng.time().timeScale});
        s.createObject("Arrived");
        return true;
      });
  }

  // A mission with every reference of the flow; each level's counter starts at `toKill` and no
  // enemies are made, so the tests decide when the counter runs out.
  void loadFlow(int32_t toKill = 2) {
    load([this, toKill](engine::Scene& s) {
      addGround(s);
      addPlayer(s);
      addMission(s, 99);
      camera = player->object().findChild("Camera")->getComponent<engine::Camera>();
      mission->fpsPlayer = &player->object();
      for (int i = 0; i < missions::LevelManagerScript::kSpawnPointCount; ++i)
        mission->spawnPoints.push_back(&s.createObject("Spawn" + std::to_string(i)));
      // All spawn points share one position, so the player's place does not depend on which of
      // them the mission takes.
      for (auto*& p : mission->spawnPoints) p->transform.setLocalPosition({0, 0.9f, 0});
      missions::LevelsData row;
      row.enemiesCount = toKill;
      // The same row for levels 1 to kLastLevel, so whichever of them a test stores, the counter
      // starts at toKill. Level 0, negative levels and 21 stay without a row.
      mission->levels.assign(missions::LevelManagerScript::kLastLevel, row);
      mission->backgroundMusic = &s.createObject("Music");
      mission->soundEffects = &s.createObject("Effects");
      controls = &s.createObject("Controls");
      buttons = &s.createObject("Buttons");
      heal = &s.createObject("Heal", buttons);
      heal->addComponent<engine::Button>();
      chancesLabel = &s.createObject("Chances", heal).addComponent<engine::Label>();
      pause = &s.createObject("Pause");
      pauseButton = &s.createObject("PauseBtn");
      pauseButton->addComponent<engine::Button>();
      endAnims = &s.createObject("EndAnims");
      hint = &s.createObject("Hint");
      // Off at the start, so a hint that is on later was switched on by the mission or by the test
      // itself.
      hint->setActive(false);
      help = &s.createObject("Help");
      complete = &s.createObject("Complete");
      complete->setActive(false);
      failed = &s.createObject("Failed");
      failed->setActive(false);
      gameOver = &s.createObject("GameOver");
      // Switched off before the probe is added: OnEnable then waits until the mission shows the
      // results, and by that time the probe's pointers are set. On an active object it could run
      // with them still null.
      gameOver->setActive(false);
      auto& probe = gameOver->addComponent<ResultsProbe>();
      probe.enabled = &enabled;
      probe.started = &started;
      probe.mission = mission;
      loadingOverlay = &s.createObject("Loading");
      loadingOverlay->setActive(false);
      bar = &s.createObject("Bar", loadingOverlay).addComponent<engine::Slider>();
      bar->maxValue = 100;

      mission->playerControlCanvas = controls;
      mission->playerButtonsControls = buttons;
      mission->healButton = heal;
      mission->healChanceText = chancesLabel;
      mission->pausePanel = pause;
      mission->pauseBtn = pauseButton;
      mission->endAnimsImg = endAnims;
      mission->handpointer = hint;
      mission->HelpDialogue = help;
      mission->levelCompleteDialogue = complete;
      mission->levelFailedDialogue = failed;
      mission->gameOverScript = gameOver;
      mission->loading = loadingOverlay;
      mission->loadingbar = bar;
      mission->playerCamera = camera;
      // The clip names are what played() gives back, so the tests compare against "click" and
      // "heal".
      board->clickSound = eng.audio().clip("click");
      board->healPlayerSound = eng.audio().clip("heal");
    });
    // Drops what the set-up logged. A line that a test finds afterwards came from its own steps.
    eng.log().take();
  }

  // Runs whole frames of 1/60 s of real time, so 0.5 gives 30 steps and 2.1 gives 126. The 1e-9
  // absorbs the rounding of the summed steps; without it a sum that ends a hair below s would add
  // one frame too many.
  void seconds(double s) {
    for (double t = 0; t + 1e-9 < s; t += 1.0 / 60.0) eng.step();
  }
  // Runs a handler inside the engine's dispatch, as the death in the tests below is run. The tests
  // check the results straight after this call without a step, so what a handler changes itself
  // has to be there when it returns.
  void call(void (missions::LevelManagerScript::*handler)()) {
    missions::LevelManagerScript* m = mission;
    eng.dispatch([m, handler] { (m->*handler)(); });
  }
  // The counter runs out; the frame step sees it in the next frame.
  void lastEnemyDies() {
    // Sets the counter directly, as no enemies exist in this scene. The step after it is needed
    // because the mission looks at the counter in its frame update.
    counter->enemyCount = 0;
    eng.step();
  }
  bool interactable() const { return heal->getComponent<engine::Button>()->interactable; }
  // Taking empties the list, so each call reports just the sounds since the one before.
  std::vector<std::string> played() { return eng.audio().takePlayed(); }
};

// --- the end of a mission ----------------------------------------------------------------------

TEST_F(MissionFlow, TheLastEnemyStartsTheSlowMotionAndTwoRealSecondsLaterTheMissionIsComplete) {
  loadFlow();
  eng.step();
  // The values before the finish, so that the 90 and 0.2 below are known to be changes made by it.
  EXPECT_FLOAT_EQ(camera->fieldOfView, 60.f);
  EXPECT_FLOAT_EQ(eng.time().timeScale, 1.f);

  lastEnemyDies();
  EXPECT_FLOAT_EQ(camera->fieldOfView, 90.f);
  EXPECT_FLOAT_EQ(eng.time().timeScale, 0.2f);
  EXPECT_FALSE(controls->activeSelf());
  EXPECT_TRUE(endAnims->activeSelf());
  // The flag is set as the slow motion starts, two seconds before the result is stored: it marks
  // the finish as begun, not as paid.
  EXPECT_TRUE(mission->levelcomplete);
  EXPECT_FALSE(complete->activeSelf());
  EXPECT_FALSE(gameOver->activeSelf());

  // The slow motion does not stretch the wait: it is counted in real time.
  seconds(1.9);
  EXPECT_FALSE(gameOver->activeSelf());
  EXPECT_EQ(eng.store().getInt("Earning"), 7);
  EXPECT_EQ(eng.store().getString("GameOver"), "before");

  // 1.9 + 0.2 = 2.1 s, just past the wait of 2 s. A wait counted in game time would need 2 / 0.2 =
  // 10 real seconds, and the panel would still be off here.
  seconds(0.2);
  EXPECT_TRUE(complete->activeSelf());
  EXPECT_TRUE(gameOver->activeSelf());
  EXPECT_FALSE(failed->activeSelf());
  EXPECT_FALSE(controls->activeSelf());
  EXPECT_FLOAT_EQ(eng.time().timeScale, 0.f);
  // The pay replaces the stored value and is not added to it, or this would read 507.
  EXPECT_EQ(eng.store().getInt("Earning"), 500);
  EXPECT_EQ(eng.store().getString("GameOver"), "LevelComplete");
  // Switched on after "Earning" and before the freeze and "GameOver"; started after all of it.
  ASSERT_EQ(enabled.size(), 1u);
  EXPECT_EQ(enabled[0].earning, 500);
  EXPECT_EQ(enabled[0].gameOver, "before");
  // Still the slow motion: a script on the panel that reads the time scale in OnEnable does not
  // see the freeze yet.
  EXPECT_FLOAT_EQ(enabled[0].timeScale, 0.2f);
  EXPECT_TRUE(enabled[0].completeDialog);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].earning, 500);
  EXPECT_EQ(started[0].gameOver, "LevelComplete");
  EXPECT_FLOAT_EQ(started[0].timeScale, 0.f);
  // With every reference of the flow set, a whole finish logs nothing.
  EXPECT_THAT(eng.log().take(), ::testing::IsEmpty());
}

// Once the results show there is nothing left to pause: a resume would unfreeze the game behind
// them, and a later death would write over the stored result.
TEST_F(MissionFlow, TheEndOfAMissionTakesThePauseAway) {
  struct Case {
    const char* name;
    bool dies;
  };
  // Both ways to end a mission share the checks: a completion after 2 s and a failure after 1 s.
  for (const Case& c : {Case{"completion", false}, Case{"failure", true}}) {
    SCOPED_TRACE(c.name);
    loadFlow();
    eng.step();
    if (c.dies)
      call(&missions::LevelManagerScript::LevelFailed);
    else
      lastEnemyDies();
    // Still there during the finish: a pause then is allowed.
    EXPECT_TRUE(pauseButton->activeSelf());
    // Pausing in the middle of the finish opens the panel, so the check below can tell that the
    // end of the mission closes it again.
    call(&missions::LevelManagerScript::PauseButton);
    ASSERT_TRUE(pause->activeSelf());
    // Long enough for the longer of the two waits, which run on although the pause has set the
    // time scale to 0.
    seconds(2.1);
    ASSERT_TRUE(gameOver->activeSelf());
    EXPECT_FALSE(pauseButton->activeSelf());
    EXPECT_FALSE(pause->activeSelf()) << "the pause panel and its resume go with it";
    EXPECT_FLOAT_EQ(eng.time().timeScale, 0.f);
  }
}

// A "Level" without a row (a fresh store's 0, 21, a negative one) is no mission: its first frame
// must not finish it and pay, it goes back to the menu.
TEST_F(MissionFlow, ALevelWithoutARowPaysNothingAndGoesBackToTheMenu) {
  for (int32_t level : {0, 21, -3}) {
    SCOPED_TRACE("level " + std::to_string(level));
    // Stored before the load, because the mission has to find the bad level when it starts.
    eng.store().setInt("Level", level);
    // Each round expects exactly one arrival, so the one of the round before has to go.
    arrivals.clear();
    // With no enemies to kill and the counter at 0, a mission with a valid level would finish in
    // its first frame. This is the case in which a missing check of the row would pay 500.
    loadFlow(0);
    counter->enemyCount = 0;
    eng.step();
    EXPECT_FALSE(mission->levelcomplete);
    EXPECT_TRUE(loadingOverlay->activeSelf());
    EXPECT_FALSE(controls->activeSelf());
    EXPECT_THAT(eng.log().take(),
                ::testing::Contains(HasSubstr("level " + std::to_string(level) + " has no row")));
    // The load takes some frames. The loop stops at the arrival, and the limit of 30 turns a load
    // that does not come into a failed check instead of an endless wait.
    for (int i = 0; i < 30 && arrivals.empty(); ++i) eng.step();
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(arrivals[0].scene, "MainMenu");
    EXPECT_FLOAT_EQ(arrivals[0].timeScale, 1.f);
    // The markers from SetUp are untouched: neither a completion nor a failure has written its
    // result.
    EXPECT_EQ(eng.store().getInt("Earning"), 7);
    EXPECT_EQ(eng.store().getString("GameOver"), "before");
  }
}

TEST_F(MissionFlow, ACounterBelowZeroFinishesOnceAndTheLabelShowsIt) {
  loadFlow();
  engine::Label& countLabel = eng.scene()->createObject("Count").addComponent<engine::Label>();
  counter->enemyCountText = &countLabel;
  // The counter jumps from 2 past zero. A test for exactly 0 would miss this and the mission would
  // not end, so anything at or below zero has to count as finished.
  counter->enemyCount = -3;
  eng.step();
  ASSERT_FLOAT_EQ(eng.time().timeScale, 0.2f);
  // Undo what the finish did: a second finish would do it again.
  camera->fieldOfView = 60;
  eng.time().timeScale = 1;
  controls->setActive(true);
  // A new value below zero, so that a finish triggered by a change of the counter would show up as
  // well.
  counter->enemyCount = -4;
  seconds(0.5);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 60.f);
  EXPECT_FLOAT_EQ(eng.time().timeScale, 1.f);
  EXPECT_TRUE(controls->activeSelf());
  // The label follows the counter after the finish too, and shows a negative number as it is.
  EXPECT_EQ(countLabel.text, "Enemies Left: -4");
  // Together with the 0.5 s above this is 2.5 s, past the wait of 2 s. The first finish still
  // completes, although the test has undone its slow motion, and the panel comes on once.
  seconds(2);
  EXPECT_EQ(enabled.size(), 1u);
  EXPECT_EQ(started.size(), 1u);
}

TEST_F(MissionFlow, ThePlayersDeathFailsTheMissionOneRealSecondLater) {
  loadFlow();
  eng.step();
  // Goes through the player's own damage and not through LevelFailed, so it also covers the way
  // from the player's death to the mission.
  eng.dispatch([&] { player->damage(500, fps::HitInfo{}); });
  EXPECT_FALSE(controls->activeSelf());
  EXPECT_TRUE(endAnims->activeSelf());
  EXPECT_FLOAT_EQ(eng.time().timeScale, 1.f) << "dying leaves the time scale alone";
  EXPECT_THAT(eng.log().take(), ElementsAre("LevelFailed"));

  // 0.9 s and then 0.2 s lie on either side of the failure's wait of 1 s.
  seconds(0.9);
  EXPECT_FALSE(gameOver->activeSelf());
  seconds(0.2);
  EXPECT_TRUE(failed->activeSelf());
  EXPECT_FALSE(complete->activeSelf());
  EXPECT_TRUE(gameOver->activeSelf());
  EXPECT_FLOAT_EQ(eng.time().timeScale, 0.f);
  // A failure overwrites the earlier earning with 0; the 7 from SetUp does not survive it.
  EXPECT_EQ(eng.store().getInt("Earning"), 0);
  EXPECT_EQ(eng.store().getString("GameOver"), "LevelFailed");
  ASSERT_EQ(enabled.size(), 1u);
  EXPECT_EQ(enabled[0].earning, 0);
  // The same order as on completion: "Earning", then the panel, then the freeze and "GameOver". A
  // panel script that needs the result has to read it in Start.
  EXPECT_EQ(enabled[0].gameOver, "before");
  EXPECT_FLOAT_EQ(enabled[0].timeScale, 1.f);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].gameOver, "LevelFailed");
  EXPECT_FLOAT_EQ(started[0].timeScale, 0.f);
}

// Dying during the finish: each routine writes when its own wait ends; the panel starts once, on
// the first handshake, and the later step writes over it.
TEST_F(MissionFlow, DyingDuringTheFinishFailsFirstAndCompletesLater) {
  loadFlow();
  lastEnemyDies();
  // The death comes 0.5 s into the finish, so the failure is due at 0.5 + 1 = 1.5 s and the
  // completion at 2 s. The checks at 1.6 s and 2.1 s fall after the one and after the other.
  seconds(0.5);
  eng.dispatch([&] { mission->LevelFailed(); });
  seconds(1.1);
  EXPECT_EQ(eng.store().getString("GameOver"), "LevelFailed");
  EXPECT_TRUE(failed->activeSelf());
  EXPECT_FALSE(complete->activeSelf());
  seconds(0.5);
  EXPECT_EQ(eng.store().getString("GameOver"), "LevelComplete");
  EXPECT_EQ(eng.store().getInt("Earning"), 500);
  // The completion does not take back what the failure switched on, so both dialogues are on at
  // the end.
  EXPECT_TRUE(failed->activeSelf());
  EXPECT_TRUE(complete->activeSelf());
  EXPECT_FLOAT_EQ(eng.time().timeScale, 0.f);
  // The panel was already on when the completion came, so it does not start again; a script that
  // read the result in Start keeps "LevelFailed" while the store says "LevelComplete".
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].gameOver, "LevelFailed");
}

TEST_F(MissionFlow, PauseDuringTheFinishStillEndsItInRealTime) {
  loadFlow();
  lastEnemyDies();
  call(&missions::LevelManagerScript::PauseButton);
  EXPECT_FLOAT_EQ(eng.time().timeScale, 0.f);
  EXPECT_TRUE(pause->activeSelf());
  EXPECT_THAT(played(), ElementsAre("click"));
  // The whole wait passes at time scale 0. In game time it would not move at all.
  seconds(2.1);
  EXPECT_TRUE(gameOver->activeSelf());
  EXPECT_FLOAT_EQ(eng.time().timeScale, 0.f);
  EXPECT_EQ(eng.store().getString("GameOver"), "LevelComplete");
}

TEST_F(MissionFlow, AResumeDuringTheFinishGoesBackToFullSpeedAndTheControls) {
  loadFlow();
  lastEnemyDies();
  call(&missions::LevelManagerScript::PauseButton);
  // One second paused and 1.1 s resumed make 2.1 s, so the wait runs through both time scales
  // without starting over.
  seconds(1);
  call(&missions::LevelManagerScript::ResumeButton);
  EXPECT_FLOAT_EQ(eng.time().timeScale, 1.f) << "not back to the slow motion";
  EXPECT_TRUE(controls->activeSelf());
  EXPECT_FALSE(pause->activeSelf());
  EXPECT_THAT(played(), ElementsAre("click", "click"));
  seconds(1.1);
  EXPECT_FLOAT_EQ(eng.time().timeScale, 0.f);
  // The resume had brought the controls back, so the completion has to switch them off a second
  // time.
  EXPECT_FALSE(controls->activeSelf());
  EXPECT_EQ(eng.store().getString("GameOver"), "LevelComplete");
}

TEST_F(MissionFlow, ThePauseLeavesTheControlsAndHelpOkClosesTheHelp) {
  loadFlow();
  call(&missions::LevelManagerScript::PauseButton);
  // A pause leaves the control canvas on, unlike Restart and Menu, which switch it off.
  EXPECT_TRUE(controls->activeSelf());
  call(&missions::LevelManagerScript::ResumeButton);
  call(&missions::LevelManagerScript::HelpOKButton);
  EXPECT_FALSE(help->activeSelf());
  EXPECT_THAT(played(), ElementsAre("click", "click", "click"));
}

// --- heals -------------------------------------------------------------------------------------

TEST_F(MissionFlow, TheHealButtonTakesOnlyBetweenFiveAndEightyHitPoints) {
  struct Case {
    float hp;
    float after;
    bool healed;
  };
  // Both limits are excluded: 5 and 80 are refused, 5.5 and 79 are taken. A heal adds 50 and stops
  // at 100: 30 becomes 80, 5.5 becomes 55.5, and 79 becomes 100 instead of 129.
  const Case cases[] = {{79, 100, true}, {80, 80, false}, {5, 5, false}, {5.5f, 55.5f, true},
                        {30, 80, true},  {95, 95, false}, {4, 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("hit points " + std::to_string(c.hp));
    eng.store().setInt("Level", 1);
    // A fresh mission for each case, so there is one heal chance again and isHandpointer is false.
    loadFlow();
    hint->setActive(true);
    player->hitPoints = c.hp;
    call(&missions::LevelManagerScript::HealPlayer);
    EXPECT_FLOAT_EQ(player->hitPoints, c.after);
    // A refused press does not cost the chance, and it makes no sound either.
    EXPECT_EQ(mission->healChances, c.healed ? 0 : 1);
    EXPECT_EQ(played(), c.healed ? std::vector<std::string>{"heal"} : std::vector<std::string>{});
    // Every press dismisses the hint for good.
    EXPECT_FALSE(hint->activeSelf());
    EXPECT_TRUE(mission->isHandpointer);
  }
}

TEST_F(MissionFlow, OnLevelOneTheHintShowsAtEightyAndStaysUntilThePress) {
  eng.store().setInt("Level", 1);
  loadFlow();
  // 81 and 80 are the two sides of the hint's limit. At 80 the hint already shows while the heal
  // is still refused, as the heal needs less than 80.
  player->hitPoints = 81;
  eng.step();
  EXPECT_FALSE(hint->activeSelf());
  player->hitPoints = 80;
  eng.step();
  EXPECT_TRUE(hint->activeSelf());
  hint->setActive(false);  // something else hides it: it comes back
  eng.step();
  EXPECT_TRUE(hint->activeSelf());

  call(&missions::LevelManagerScript::HealPlayer);  // refused at 80
  EXPECT_FLOAT_EQ(player->hitPoints, 80.f);
  // 40 would bring the hint back if the refused press had not set isHandpointer. Half a second
  // gives the frame update 30 chances to do so.
  player->hitPoints = 40;
  seconds(0.5);
  EXPECT_FALSE(hint->activeSelf());
}

TEST_F(MissionFlow, TheHintBelongsToLevelOneOnly) {
  eng.store().setInt("Level", 2);
  loadFlow();
  // Low enough to show the hint on level 1, so the level alone keeps it off here.
  player->hitPoints = 20;
  seconds(0.5);
  EXPECT_FALSE(hint->activeSelf());
}

TEST_F(MissionFlow, TheHealButtonWorksOnlyWithAHealChanceAndTheLabelCountsThem) {
  loadFlow();
  // The values go down and up again: after 0 and -1 the button has to come back on at 2, so its
  // state is worked out from the count and not latched.
  for (int32_t chances : {1, 0, -1, 2, 0, 5}) {
    SCOPED_TRACE(chances);
    mission->healChances = chances;
    eng.step();
    EXPECT_EQ(interactable(), chances >= 1);
    EXPECT_EQ(chancesLabel->text, std::to_string(chances));
  }
}

TEST_F(MissionFlow, AHealSpendsTheLastChanceAndTheButtonGoesOff) {
  eng.store().setInt("Level", 1);
  loadFlow();
  eng.step();
  ASSERT_TRUE(interactable());
  player->hitPoints = 50;
  call(&missions::LevelManagerScript::HealPlayer);
  // The handler changes the count; the button and its label follow in the frame update, so they
  // need this step.
  eng.step();
  EXPECT_EQ(mission->healChances, 0);
  EXPECT_FALSE(interactable());
  EXPECT_EQ(chancesLabel->text, "0");
}

TEST_F(MissionFlow, TheLabelAndTheButtonStayCurrentWhileTheGameIsFrozen) {
  loadFlow();
  lastEnemyDies();
  seconds(2.1);
  ASSERT_FLOAT_EQ(eng.time().timeScale, 0.f);
  // Changed after the freeze: the frame update still runs at time scale 0, and this part of it
  // must not depend on game time passing.
  mission->healChances = 3;
  eng.step();
  EXPECT_EQ(chancesLabel->text, "3");
  EXPECT_TRUE(interactable());
}

// --- leaving -------------------------------------------------------------------------------------

struct Leave {
  const char* name;
  void (missions::LevelManagerScript::*handler)();
  // Chooses the scene: 0, 1 and 2 stand for "GamePlay", "GamePlay 1" and "GamePlay 2". Any other
  // number has no scene, so Restart and Next load nothing, while Menu does not depend on it.
  int32_t mode;
  int32_t level;
  const char* scene;  // loaded afterwards; "" for none
  int32_t levelAfter;
  float timeScaleAfter;  // right after the handler, the game having been frozen
  // Whether the handler itself plays the click: Restart and Menu do, Next does not.
  bool click;
};

// GoogleTest finds this overload by its name and prints the case's name with a failure instead of
// the bytes of the struct.
void PrintTo(const Leave& c, std::ostream* os) {
  *os << c.name;
}

class Leaving : public MissionFlow, public ::testing::WithParamInterface<Leave> {};

TEST_P(Leaving, LoadsTheRightSceneWithTheRightTimeScale) {
  const Leave& c = GetParam();
  eng.store().setInt("Mode", c.mode);
  loadFlow();
  // Stored after the set-up: the handlers read it at the press, and a level beyond the table
  // (25) would otherwise send the mission back to the menu before Next's own guard is reached.
  eng.store().setInt("Level", c.level);
  // Freezes the game first, so the time scale after the handler tells whether it unfreezes:
  // Restart and Menu set 1, Next leaves 0.
  call(&missions::LevelManagerScript::PauseButton);
  // Throws away the click of the pause, so that the check below hears the handler alone.
  played();
  call(c.handler);
  const bool leaves = *c.scene != '\0';
  EXPECT_FLOAT_EQ(eng.time().timeScale, c.timeScaleAfter);
  EXPECT_EQ(eng.store().getInt("Level"), c.levelAfter);
  EXPECT_EQ(played(), c.click ? std::vector<std::string>{"click"} : std::vector<std::string>{});
  // Restart and Menu show the overlay even when the mode has no scene; Next shows it when it
  // really leaves.
  EXPECT_EQ(loadingOverlay->activeSelf(),
            leaves || c.handler != &missions::LevelManagerScript::Next);
  seconds(2);
  if (leaves) {
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(arrivals[0].scene, c.scene);
    // The load does not touch the time scale. After Next the new scene arrives frozen, so the next
    // mission has to set 1 itself, which the tests on the real scenes check.
    EXPECT_FLOAT_EQ(arrivals[0].timeScale, c.timeScaleAfter);
    EXPECT_EQ(eng.scene()->name(), c.scene);
  } else {
    EXPECT_TRUE(arrivals.empty());
    // "T" is the name of the scene the fixture built: the mission is still the current one.
    EXPECT_EQ(eng.scene()->name(), "T");
  }
}

using LM = missions::LevelManagerScript;
// Next goes from 19 to 20 but not beyond, so 20 and 25 stay as they are. With a mode that has no
// scene the level stays at 4 too: Next must not raise "Level" without a load to follow. The names
// become part of the test names, so they have to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Handlers, Leaving,
    ::testing::Values(Leave{"Restart0", &LM::RestartBtn, 0, 4, "GamePlay", 4, 1, true},
                      Leave{"Restart1", &LM::RestartBtn, 1, 4, "GamePlay 1", 4, 1, true},
                      Leave{"Restart2", &LM::RestartBtn, 2, 20, "GamePlay 2", 20, 1, true},
                      Leave{"RestartMode7", &LM::RestartBtn, 7, 4, "", 4, 1, true},
                      Leave{"Menu", &LM::Menu, 0, 4, "MainMenu", 4, 1, true},
                      Leave{"MenuMode7", &LM::Menu, 7, 4, "MainMenu", 4, 1, true},
                      Leave{"Next0", &LM::Next, 0, 4, "GamePlay", 5, 0, false},
                      Leave{"Next1", &LM::Next, 1, 19, "GamePlay 1", 20, 0, false},
                      Leave{"Next2", &LM::Next, 2, 1, "GamePlay 2", 2, 0, false},
                      Leave{"NextAtTwenty", &LM::Next, 0, 20, "", 20, 0, false},
                      Leave{"NextAboveTwenty", &LM::Next, 1, 25, "", 25, 0, false},
                      Leave{"NextMode7", &LM::Next, 7, 4, "", 4, 0, false},
                      Leave{"NextModeMinus1", &LM::Next, -1, 4, "", 4, 0, false}),
    [](const ::testing::TestParamInfo<Leave>& info) { return std::string(info.param.name); });

TEST_F(MissionFlow, RestartSwitchesTheControlsAndThePauseOff) {
  loadFlow();
  call(&missions::LevelManagerScript::PauseButton);
  call(&missions::LevelManagerScript::RestartBtn);
  EXPECT_FALSE(controls->activeSelf());
  EXPECT_FALSE(pause->activeSelf());
  EXPECT_TRUE(loadingOverlay->activeSelf());
  // The press starts the load, and the bar is filled from a frame update, so it needs one step
  // before it can show anything.
  eng.step();
  EXPECT_GT(bar->value, 0.f) << "the loading bar follows the load";
}

TEST_F(MissionFlow, ANoModeIsLoggedAndNothingLoads) {
  eng.store().setInt("Mode", 7);
  loadFlow();
  // Two handlers, one line each: both have to report the bad mode, and neither may log anything
  // more.
  call(&missions::LevelManagerScript::Next);
  call(&missions::LevelManagerScript::RestartBtn);
  std::vector<std::string> log = eng.log().take();
  ASSERT_EQ(log.size(), 2u);
  for (const std::string& line : log) EXPECT_THAT(line, HasSubstr("\"Mode\" 7 is no mode"));
}

// --- a scene that leaves references out
// ------------------------------------------------------------

TEST(MissionFlowAlone, EveryMissingReferenceIsLoggedOnceAndItsStepLeftOut) {
  // The engine is set up by hand here without the fixture, so the game's script types have to be
  // registered before a scene uses them.
  app::registerGameTypes();
  engine::Engine eng;
  // Level 1, so that the code of the heal hint runs as well and has to notice the missing
  // handpointer.
  eng.store().setInt("Level", 1);
  missions::LevelManagerScript* mission = nullptr;
  missions::EnemySpawnScript* counter = nullptr;
  eng.registerScene("M", [&](engine::Scene& s, std::string&) {
    mission = &s.createObject("Mission").addComponent<missions::LevelManagerScript>();
    counter = &s.createObject("Counter").addComponent<missions::EnemySpawnScript>();
    missions::LevelsData row;
    row.enemiesCount = 1;
    // One row is enough to make level 1 a valid mission; without it the mission would go to the
    // menu instead of finishing.
    mission->levels = {row};
    return true;
  });
  ASSERT_TRUE(eng.loadScene("M"));
  // The finish starts with the first step below, after all the handlers have run.
  counter->enemyCount = 0;
  using LM = missions::LevelManagerScript;
  // Every handler is pressed once with almost nothing set, so a reference used without a check
  // would crash here.
  for (auto handler : {&LM::HealPlayer, &LM::PauseButton, &LM::ResumeButton, &LM::HelpOKButton,
                       &LM::RestartBtn, &LM::Menu, &LM::Next, &LM::LevelFailed})
    eng.dispatch([&] { (mission->*handler)(); });
  // 200 frames are about 3.3 s, past the failure's 1 s and the completion's 2 s, so both end steps
  // run without their dialogues.
  for (int i = 0; i < 200; ++i) eng.step();
  EXPECT_TRUE(mission->levelcomplete);
  EXPECT_EQ(eng.store().getString("GameOver"), "LevelComplete");
  std::vector<std::string> log = eng.log().take();
  for (const char* name : {"healChanceText", "handpointer", "playerCamera", "HelpDialogue",
                           "levelCompleteDialogue", "levelFailedDialogue", "gameOverScript",
                           "loading", "sound board", "player (PlayerController)"}) {
    SCOPED_TRACE(name);
    // Exactly one line for each name, although the frame update meets some of the gaps 200 times
    // and several handlers share others: a report in every frame would flood the log.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [&](const std::string& l) {
                              return l.find(std::string("has no ") + name) != std::string::npos;
                            }),
              1);
  }
}

// --- the real scenes: every button of the flow is bound and does its part ------------------------

// The game in process on its real scenes, driven one command at a time.
class SceneButtons : public ::testing::TestWithParam<const char*>,
                     protected test_support::DrivenGame {
 protected:
  // The default argument is evaluated at the place of the call, so a failed step is reported at
  // the test that called drive and not inside this helper.
  void drive(const Steps& steps, std::source_location at = std::source_location::current()) {
    test_support::driveSteps(
        steps, [this](const std::string& c) { return run(c); }, at);
  }
  std::string scene() const { return GetParam(); }
  // The "Mode" that belongs to the scene. It has to agree with the scene the handlers choose for a
  // mode, or Restart and Next would lead to a different scene than the one under test.
  int mode() const {
    const std::string s = GetParam();
    return s == "GamePlay" ? 0 : s == "GamePlay 1" ? 1 : 2;
  }
};

INSTANTIATE_TEST_SUITE_P(Missions, SceneButtons,
                         ::testing::Values("GamePlay", "GamePlay 1", "GamePlay 2"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string n = info.param;
                           // GoogleTest does not take spaces in test names: "GamePlay 1" becomes
                           // "GamePlay_1".
                           std::replace(n.begin(), n.end(), ' ', '_');
                           return n;
                         });

TEST_P(SceneButtons, PauseResumeHealAndRestart) {
  // The player is unhurt, so the heal is refused, yet the press sets isHandpointer. That flag is
  // the proof of the restart: the scene's name is the same before and after, but a fresh mission
  // has it false again. Restart is pressed from the pause, so it also has to bring the time scale
  // back from 0 to 1.
  drive(startMission(scene(), mode(), 1) +
        Steps{
            {"frames 1"},
            {"field LevelManagerScript.healChanceText.text", "1"},
            {"click PauseButton"},
            {"timescale", "0"},
            {"active LevelManagerScript.pausePanel", "true"},
            {"click ResumeButton"},
            {"timescale", "1"},
            {"active LevelManagerScript.pausePanel", "false"},
            {"click HealPlayer"},
            {"field LevelManagerScript.isHandpointer", "true"},
            {"click PauseButton"},
            {"click RestartBtn"},
            {"active LevelManagerScript.loading", "true"},
            {"frames 10"},
            {"scene", scene()},
            {"timescale", "1"},
            {"field LevelManagerScript.isHandpointer", "false", "a fresh mission"},
            {"get Level", "1"},
            {"log", "none"},
        });
}

// The last kill starts the slow motion; 2 s later the results show, paid and frozen, and Next
// plays the next level at full speed.
TEST_P(SceneButtons, TheLastKillCompletesTheMissionAndNextPlaysTheNextLevel) {
  // Two kills empty the counter of level 2, and the frame after them lets the mission see it. Next
  // raises the level from 2 to 3, and levelPrefs shows that the new mission has read it. Next
  // itself leaves the game frozen, so the last check is about the new mission's own start.
  drive(startMission(scene(), mode(), 2) +
        Steps{
            {"fps kill ragdoll"},
            {"fps kill ragdoll"},
            {"frames 1"},
            {"timescale", "0.2"},
            {"field LevelManagerScript.playerCamera.fieldOfView", "90"},
            {"active LevelManagerScript.playerControlCanvas", "false"},
            {"active LevelManagerScript.gameOverScript", "false"},
            {"seconds 2.1"},
            {"get Earning", "500"},
            {"gets GameOver", "LevelComplete"},
            {"timescale", "0"},
            {"active LevelManagerScript.levelCompleteDialogue", "true"},
            {"active LevelManagerScript.gameOverScript", "true"},
            {"click Next"},
            {"get Level", "3"},
            {"frames 10"},
            {"scene", scene()},
            {"field LevelManagerScript.levelPrefs", "3"},
            {"log", "none"},
            {"timescale", "1", "the next level must not start frozen"},
        });
}

TEST_P(SceneButtons, DeathFailsTheMissionAndRestartPlaysItAgain) {
  // The 9 is a marker: still there 0.9 s after the death, and 0 at 1.1 s, so the failure writes at
  // 1 s and not at the moment of death. Restart keeps the level at 4.
  drive(Steps{
      {"set Mode " + std::to_string(mode())},
      {"set Level 4"},
      {"set Earning 9"},
      {"load " + scene()},
      {"fps hurt 500"},
      {"log", "LevelFailed"},
      {"seconds 0.9", any()},
      {"get Earning", "9"},
      {"seconds 0.2", any()},
      {"get Earning", "0"},
      {"gets GameOver", "LevelFailed"},
      {"timescale", "0"},
      {"active LevelManagerScript.levelFailedDialogue", "true"},
      {"active LevelManagerScript.levelCompleteDialogue", "false"},
      // The pause went with the end of the mission; the results panel's own Restart plays
      // it again.
      {"click PauseButton", "error: the button bound to PauseButton (Canvas/PauseBtn) is inactive"},
      {"click Restart"},
      {"timescale", "1"},
      {"frames 10", any()},
      {"scene", scene()},
      {"get Level", "4"},
      {"fps hp", above(0), "a living player again"},
  });
}

// Presses on a results panel under its loading overlay: the overlay takes them, so Next raises
// "Level" once however often it is pressed, and a second load asked for by code is refused.
TEST_P(SceneButtons, NextPressedAgainDuringItsLoadRaisesTheLevelOnce) {
  const std::string covered =
      "error: the button bound to Next (Canvas/GameOver/LevelComplete/Next) is covered by "
      "Canvas/Loading";
  // The second click is refused at once and again a frame later, so the overlay covers the panel
  // from the press on. The call by code does not go through a button and gets past the overlay;
  // there the load already running stops it. The level is read during the load and after it, and
  // is 3 both times, not 4.
  drive(startMission(scene(), mode(), 2) + winLevelTwo() +
        Steps{
            {"active LevelManagerScript.pauseBtn", "false",
             "the pause button goes with the end of the mission"},
            {"click PauseButton",
             "error: the button bound to PauseButton (Canvas/PauseBtn) is inactive"},
            {"click Next"},
            {"click Next", covered},
            {"frames 1", any()},
            {"click Next", covered},
            {"log", "none"},
            {"call FinalGameOver.Restart"},
            {"log",
             "Scene '" + scene() + "' couldn't be loaded: '" + scene() + "' is loading already"},
            {"get Level", "3"},
            {"frames 10", any()},
            {"scene", scene()},
            {"get Level", "3"},
            {"field LevelManagerScript.levelPrefs", "3"},
        });
}

// "Weapon" 4 left from an earlier run while the armoury's index is 0: the set gives every weapon
// first, so the player holds position 1, the armoury's weapon 0.
TEST_P(SceneButtons, ASavedWeaponOfAnEarlierRunStillStartsOnTheArmourysWeapon) {
  // The saved values are stored before the load, so that the scene finds them at its start. The
  // check of weapon 4 shows that it was there to be picked, so starting on position 1 is a choice
  // and not a lack of other weapons.
  drive(Steps{{"set Weapon 4"}, {"set Level 2"}, {"load " + scene()}} +
        Steps{
            {"fps weapon", "1"},
            {"field WeaponSet.weapons[4].owned", "true", "every weapon of the set is given"},
        });
}

// A "Level" without a row is no mission: nothing is played, paid, unlocked or asked, and the
// player is back at the menu.
TEST_P(SceneButtons, ALevelWithoutARowPaysNothingAndGoesBackToTheMenu) {
  for (int level : {0, 21, -1}) {
    SCOPED_TRACE("Level " + std::to_string(level));
    // Three seconds leave time for the way to the menu. The number in the "UnlockedLevel" key
    // counts from 1 while the mode counts from 0, so mode 0 is looked up as "UnlockedLevel1".
    drive(startMission(scene(), mode(), level) +
          Steps{
              {"frames 1", any()},
              {"log", contains("level " + std::to_string(level) + " has no row")},
              {"active LevelManagerScript.loading", "true"},
              {"seconds 3", any()},
              {"scene", "MainMenu"},
              {"get TotalEarning", "0"},
              {"get Earning", "0"},
              {"gets GameOver", ""},
              {"get UnlockedLevel" + std::to_string(mode() + 1), "0"},
              {"get Rateus", "0"},
              {"timescale", "1"},
          });
  }
}

TEST_P(SceneButtons, TheMenuButtonLeavesForTheMainMenu) {
  // The menu is reached from the pause: the time scale is back at 1 right after the press, before
  // the load is through, so the main menu does not start frozen.
  drive(startMission(scene(), mode(), 2) +
        Steps{
            {"click PauseButton"},
            {"click Menu"},
            {"timescale", "1"},
            {"active LevelManagerScript.playerControlCanvas", "false"},
            {"frames 10"},
            {"scene", "MainMenu"},
        });
}

}  // namespace
}  // namespace missions_test
