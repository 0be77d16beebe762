// The results panel: the settlement before its first frame (payment, earning label, outcome view,
// sound and freeze, unlock counter, rate-us dialog) and its buttons (next level, replay, main
// menu, rating now or later), on a small mission scene built here.
#include "missions/final_game_over.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/game.h"
#include "app/game_registry.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "foundation/audio_script.h"

namespace missions_test {
namespace {

using engine::SceneObject;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The scenes the panel can leave for. SetUp registers a stub under each name, so a test sees which
// one was loaded without building a real mission.
const char* const kTargets[] = {"GamePlay", "GamePlay 1", "GamePlay 2", "MainMenu"};

// One engine serves a whole test, so the store survives a second loadPanel() and later panels see
// what earlier ones saved. The usual order is loadPanel(), store values, endMission() or
// complete(), then call() for a button and runLoad() for the scene change.
class ResultsPanel : public ::testing::Test {
 protected:
  // The pointers below refer to objects of the scene loaded last; loadPanel() replaces them, and
  // without references it sets just the panel and its object.
  engine::Engine eng;
  missions::FinalGameOver* panel = nullptr;
  SceneObject* panelObject = nullptr;
  SceneObject *failedView = nullptr, *completeView = nullptr, *overlay = nullptr;
  SceneObject *earningObject = nullptr, *strip = nullptr, *rateDialog = nullptr;
  engine::Label* earningLabel = nullptr;
  engine::Slider* bar = nullptr;
  // Names of the stub scenes in the order they were built. loadPanel() does not clear it, so a
  // test that loads several times clears it itself; otherwise runLoad() would return at once on
  // the old entry.
  std::vector<std::string> arrivals;

  void SetUp() override {
    app::registerGameTypes();
    for (const char* name : kTargets)
      eng.registerScene(name, [this, name](engine::Scene& s, std::string&) {
        arrivals.push_back(name);
        s.createObject("Arrived");
        return true;
      });
  }

  // The panel's object with every reference, switched off as in a mission; `withRefs` false leaves
  // every reference and the sound board out.
  void loadPanel(bool withRefs = true) {
    eng.registerScene("T", [this, withRefs](engine::Scene& s, std::string&) {
      if (withRefs) {
        SceneObject& sounds = s.createObject("Sounds");
        sounds.addComponent<engine::AudioSource>();
        auto& board = sounds.addComponent<foundation::AudioScript>();
        board.levelCompleteClip = eng.audio().clip("complete");
        board.LevelFailedClip = eng.audio().clip("failed");
        board.clickSound = eng.audio().clip("click");
      }
      panelObject = &s.createObject("GameOver");
      // Switched off before the component is added, so the settlement waits until endMission()
      // switches the object on.
      panelObject->setActive(false);
      panel = &panelObject->addComponent<missions::FinalGameOver>();
      if (!withRefs) return true;
      // The views start switched off, so one found active later was switched on by the panel.
      auto child = [&](const char* name) {
        SceneObject* o = &s.createObject(name, panelObject);
        o->setActive(false);
        return o;
      };
      panel->LevelFailed = failedView = child("Failed");
      panel->levelComplete = completeView = child("Complete");
      panel->earningBar = strip = child("Strip");
      panel->rateUsdialog = rateDialog = child("RateUs");
      panel->loading = overlay = child("Loading");
      bar = &s.createObject("Bar", overlay).addComponent<engine::Slider>();
      bar->maxValue = 100;
      panel->loadingbar = bar;
      earningObject = &s.createObject("Earning", panelObject);
      earningLabel = &earningObject->addComponent<engine::Label>();
      panel->earningTxt = earningObject;
      return true;
    });
    ASSERT_TRUE(eng.loadScene("T"));
    eng.step();
    // Drops the log and the sounds of loading, so what a test takes afterwards comes from the
    // mission's end.
    eng.log().take();
    eng.audio().takePlayed();
  }

  // The mission's end: the handshake, then the panel on in the same step, frozen as the flow does.
  void endMission(const std::string& outcome, int32_t earning, float timeScale = 0.f) {
    // The outcome is written after the panel is switched on, though within the same dispatch. A
    // panel that read it while being switched on would get the previous value; the step that
    // follows is where the settlement has to find it.
    eng.dispatch([&] {
      eng.store().setInt("Earning", earning);
      panelObject->setActive(true);
      // The default 0 is the flow's own freeze. Tests that pass 1 can tell whether the panel
      // freezes time itself.
      eng.time().timeScale = timeScale;
      eng.store().setString("GameOver", outcome);
    });
    eng.step();
  }

  // Modes count from 0 but their counters from 1, so mode 1 uses UnlockedLevel2. The earning is
  // fixed at 500. The mode must be below kMax, since mode + 1 would overflow.
  void complete(int32_t mode, int32_t level, int32_t counter) {
    eng.store().setInt("Mode", mode);
    eng.store().setInt("Level", level);
    eng.store().setInt("UnlockedLevel" + std::to_string(mode + 1), counter);
    endMission("LevelComplete", 500);
  }

  // Runs the handler itself inside a dispatch, not through a button, so these tests say nothing
  // about the bindings; the ScenePanel tests click the real buttons.
  void call(void (missions::FinalGameOver::*handler)()) {
    missions::FinalGameOver* p = panel;
    eng.dispatch([p, handler] { (p->*handler)(); });
  }
  // Steps until a scene of kTargets has arrived or `frames` have passed.
  void runLoad(int frames = 120) {
    // Stops at the first arrival, so a test that expects a scene does not depend on how long the
    // load takes. Tests that expect none pass a smaller limit and run it out.
    for (int i = 0; i < frames && arrivals.empty(); ++i) eng.step();
  }
};

// --- settlement --------------------------------------------------------------------------------

TEST_F(ResultsPanel, ACompletionPaysShowsTheSuccessViewFreezesAndPlaysTheCompleteSound) {
  loadPanel();
  eng.store().setInt("TotalEarning", 120);
  // Level 4 is not a third level and lies below the counter of 7, so neither the rating dialog nor
  // an unlock gets in the way: 120 + 500 gives 620.
  complete(0, 4, 7);
  EXPECT_EQ(eng.store().getInt("TotalEarning"), 620);
  EXPECT_EQ(panel->totalEarning, 620);
  EXPECT_EQ(earningLabel->text, " $ 500");
  EXPECT_TRUE(strip->activeSelf());
  EXPECT_TRUE(completeView->activeSelf());
  EXPECT_FALSE(failedView->activeSelf());
  EXPECT_FALSE(rateDialog->activeSelf());
  EXPECT_FLOAT_EQ(eng.time().timeScale, 0.f);
  EXPECT_THAT(eng.audio().takePlayed(), ElementsAre("complete"));
  EXPECT_THAT(eng.log().take(), IsEmpty());
}

TEST_F(ResultsPanel, AFailurePaysZeroShowsTheFailureViewAndLeavesTheCounterAndDialogAlone) {
  loadPanel();
  eng.store().setInt("TotalEarning", 120);
  eng.store().setInt("Mode", 0);
  eng.store().setInt("Level", 3);
  // Level 3 equals the counter and divides by 3, so a completion would raise the counter and ask
  // for a rating; both staying put is due to the failure.
  eng.store().setInt("UnlockedLevel1", 3);
  // Time runs at 1 here, so the 0 checked below is the panel's own freeze.
  endMission("LevelFailed", 0, 1.f);
  EXPECT_EQ(eng.store().getInt("TotalEarning"), 120);
  EXPECT_EQ(earningLabel->text, " $ 0");
  EXPECT_TRUE(strip->activeSelf());
  EXPECT_TRUE(failedView->activeSelf());
  EXPECT_FALSE(completeView->activeSelf());
  EXPECT_FALSE(rateDialog->activeSelf());
  EXPECT_EQ(eng.store().getInt("UnlockedLevel1"), 3);
  EXPECT_FLOAT_EQ(eng.time().timeScale, 0.f);
  EXPECT_THAT(eng.audio().takePlayed(), ElementsAre("failed"));
}

TEST_F(ResultsPanel, OtherOutcomesArePaidAndLabelledButShowNothingAndDoNotFreeze) {
  // The outcome is matched exactly: a different case or a trailing space makes it another outcome.
  // The earning is still added, 10 + 150 = 160.
  for (const char* outcome : {"TimeUp", "LevelSkipped", "", "levelcomplete", "LevelComplete "}) {
    SCOPED_TRACE(outcome);
    arrivals.clear();
    loadPanel();
    eng.store().setInt("TotalEarning", 10);
    eng.store().setInt("Level", 3);
    eng.store().setInt("UnlockedLevel1", 3);
    endMission(outcome, 150, 1.f);
    EXPECT_EQ(eng.store().getInt("TotalEarning"), 160);
    EXPECT_EQ(earningLabel->text, " $ 150");
    EXPECT_FALSE(strip->activeSelf());
    EXPECT_FALSE(failedView->activeSelf());
    EXPECT_FALSE(completeView->activeSelf());
    EXPECT_FALSE(rateDialog->activeSelf());
    EXPECT_EQ(eng.store().getInt("UnlockedLevel1"), 3);
    EXPECT_FLOAT_EQ(eng.time().timeScale, 1.f);
    EXPECT_THAT(eng.audio().takePlayed(), IsEmpty());
  }
}

TEST_F(ResultsPanel, TheEarningIsPaidOncePerPanelEvenWhenItIsSwitchedOnAgain) {
  loadPanel();
  eng.store().setInt("TotalEarning", 1000);
  complete(0, 1, 5);
  // Two separate dispatches, so the object really goes off and comes on again between them. A
  // second payment would give 2000.
  eng.dispatch([&] { panelObject->setActive(false); });
  eng.dispatch([&] { panelObject->setActive(true); });
  eng.runFrames(3);
  EXPECT_EQ(eng.store().getInt("TotalEarning"), 1500);
}

TEST_F(ResultsPanel, TheCashTotalSticksAtTheIntegerLimitsInsteadOfOverflowing) {
  // The balance is first raised to 0 if negative, then the earning is added and the sum held
  // within 0..kMax. So kMin + 5 with -10 becomes 0 - 10 and ends at 0, -50 with 20 ends at 20, and
  // kMax - 100 with 500 ends at kMax.
  struct Case {
    int32_t total, earning, expected;
  };
  // A stored balance below 0 (a damaged or hand-edited store) counts as 0, as does a sum below 0.
  for (const Case& c : {Case{kMax - 100, 500, kMax}, Case{kMax, 1, kMax}, Case{kMin + 5, -10, 0},
                        Case{-50, 20, 20}, Case{kMin, 500, 500}, Case{100, -300, 0}}) {
    SCOPED_TRACE(std::to_string(c.total) + " + " + std::to_string(c.earning));
    loadPanel();
    eng.store().setInt("TotalEarning", c.total);
    // A failure pays the earning too but leaves the unlock counters alone, so the total is the one
    // thing that varies here.
    endMission("LevelFailed", c.earning);
    EXPECT_EQ(eng.store().getInt("TotalEarning"), c.expected);
    // The label shows the earning as it was given, even when the total was limited: -10 reads as "
    // $ -10".
    EXPECT_EQ(earningLabel->text, " $ " + std::to_string(c.earning));
  }
}

// --- unlock and rate-us ------------------------------------------------------------------------

TEST_F(ResultsPanel, OnlyCompletingTheHighestOpenLevelRaisesThatModesCounter) {
  struct Case {
    int32_t mode, level, counter, expected;
  };
  // The counter rises when the level equals it: level 5 with 5 gives 6, while level 3 with 6
  // stays. Completing level 20 still gives 21, one past the last level, and a counter at kMax
  // stays there instead of overflowing.
  for (const Case& c : {Case{1, 5, 5, 6}, Case{1, 3, 6, 6}, Case{0, 1, 1, 2}, Case{2, 20, 20, 21},
                        Case{2, 19, 20, 20}, Case{0, kMax, kMax, kMax}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " level " + std::to_string(c.level));
    loadPanel();
    // The store carries over from the previous case, so all three counters are cleared first;
    // complete() then sets the one for its mode.
    for (int m = 1; m <= 3; ++m) eng.store().setInt("UnlockedLevel" + std::to_string(m), 0);
    complete(c.mode, c.level, c.counter);
    for (int m = 0; m < 3; ++m)
      EXPECT_EQ(eng.store().getInt("UnlockedLevel" + std::to_string(m + 1)),
                m == c.mode ? c.expected : 0);
    EXPECT_TRUE(completeView->activeSelf());
  }
}

// Each counter equals the level played, so raising any of them by mistake would show as 4. The
// values are stored directly because complete() would compute mode + 1, which overflows for kMax.
TEST_F(ResultsPanel, AModeOutsideTheTableUnlocksNothingButStillShowsTheSuccessView) {
  for (int32_t mode : {3, -1, kMax}) {
    SCOPED_TRACE(mode);
    loadPanel();
    eng.store().setInt("Mode", mode);
    eng.store().setInt("Level", 3);
    for (int m = 1; m <= 3; ++m) eng.store().setInt("UnlockedLevel" + std::to_string(m), 3);
    endMission("LevelComplete", 500);
    for (int m = 1; m <= 3; ++m)
      EXPECT_EQ(eng.store().getInt("UnlockedLevel" + std::to_string(m)), 3);
    EXPECT_FALSE(rateDialog->activeSelf());
    EXPECT_TRUE(completeView->activeSelf());
  }
}

TEST_F(ResultsPanel, EveryThirdLevelAsksForARatingUntilThePlayerHasRated) {
  struct Case {
    int32_t level, rated;
    bool asks;
  };
  // 0, 21 and -3 divide by 3 but are no level: nothing was played, so nothing is asked.
  for (const Case& c : {Case{3, 0, true}, Case{6, 0, true}, Case{18, 0, true}, Case{0, 0, false},
                        Case{21, 0, false}, Case{-3, 0, false}, Case{4, 0, false},
                        Case{20, 0, false}, Case{9, 1, false}}) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " rated " + std::to_string(c.rated));
    loadPanel();
    eng.store().setInt("RateUs", c.rated);
    // Two keys that differ in case alone: RateUs records that the player has rated, and Rateus is
    // set to 1 when the dialog has been shown.
    eng.store().setInt("Rateus", 0);
    // The counter of 1 matches none of these levels, so no unlock happens beside the question.
    complete(1, c.level, 1);
    EXPECT_EQ(rateDialog->activeSelf(), c.asks);
    EXPECT_EQ(eng.store().getInt("Rateus"), c.asks ? 1 : 0);
    EXPECT_EQ(eng.store().getInt("RateUs"), c.rated) << "only the player's answer rates";
  }
}

// The answer closes the dialog, stores RateUs = 1 and opens the store page for the application's
// own identifier, with time still frozen under the results.
TEST_F(ResultsPanel, RatingNowOpensTheStorePageAndTheDialogNeverReturns) {
  loadPanel();
  eng.store().setInt("RateUs", 0);
  complete(0, 3, 3);
  ASSERT_TRUE(rateDialog->activeSelf());
  call(&missions::FinalGameOver::Rateusnow);
  EXPECT_FALSE(rateDialog->activeSelf());
  EXPECT_EQ(eng.store().getInt("RateUs"), 1);
  EXPECT_THAT(eng.app().openedUrls,
              ElementsAre("https://play.google.com/store/apps/details?id=" + eng.app().identifier));
  EXPECT_FLOAT_EQ(eng.time().timeScale, 0.f) << "the rate-us answers leave the freeze";
  EXPECT_THAT(eng.audio().takePlayed(), ElementsAre("complete")) << "no click";

  // A new panel on the same store: level 6 would ask, and the stored RateUs is what keeps the
  // dialog closed.
  loadPanel();
  complete(0, 6, 6);
  EXPECT_FALSE(rateDialog->activeSelf());
}

// Answering later stores no rating. The Rateus mark left by the first question does not stop the
// next one, so level 6 asks again.
TEST_F(ResultsPanel, RatingLaterClosesTheDialogAndItAsksAgainAtTheNextThirdLevel) {
  loadPanel();
  complete(0, 3, 3);
  call(&missions::FinalGameOver::Rateuslater);
  EXPECT_FALSE(rateDialog->activeSelf());
  EXPECT_EQ(eng.store().getInt("RateUs"), 0);
  EXPECT_THAT(eng.app().openedUrls, IsEmpty());
  EXPECT_FLOAT_EQ(eng.time().timeScale, 0.f);

  loadPanel();
  complete(0, 6, 6);
  EXPECT_TRUE(rateDialog->activeSelf());
}

// --- the way out -------------------------------------------------------------------------------

TEST_F(ResultsPanel, NextRaisesTheLevelAndLoadsTheModesMissionScene) {
  struct Case {
    int32_t mode;
    const char* scene;
  };
  // The table pairs each mode with its mission scene; the first has no number in its name, so mode
  // 1 leads to "GamePlay 1" and not to "GamePlay".
  for (const Case& c : {Case{0, "GamePlay"}, Case{1, "GamePlay 1"}, Case{2, "GamePlay 2"}}) {
    SCOPED_TRACE(c.scene);
    arrivals.clear();
    loadPanel();
    complete(c.mode, 7, 7);
    call(&missions::FinalGameOver::Next);
    // Checked before any further step: the handler itself restores the time scale, shows the
    // overlay and stores level 8, and the scene follows during runLoad().
    EXPECT_FLOAT_EQ(eng.time().timeScale, 1.f);
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_EQ(eng.store().getInt("Level"), 8);
    runLoad();
    EXPECT_THAT(arrivals, ElementsAre(c.scene));
    EXPECT_THAT(eng.audio().takePlayed(), ElementsAre("complete")) << "no click";
  }
}

// Level 20 is the last, so there is nothing to go to: the stored level stays, no overlay appears
// and the results remain on screen. The time scale is restored all the same.
TEST_F(ResultsPanel, NextAfterTheLastLevelOnlyRestoresTheTimeScale) {
  loadPanel();
  complete(0, 20, 20);
  call(&missions::FinalGameOver::Next);
  EXPECT_FLOAT_EQ(eng.time().timeScale, 1.f);
  EXPECT_FALSE(overlay->activeSelf());
  EXPECT_EQ(eng.store().getInt("Level"), 20);
  runLoad(30);
  EXPECT_THAT(arrivals, IsEmpty());
  EXPECT_TRUE(panelObject->activeSelf());
}

// Mode 5 has no scene, so the level must not be raised for a load that will not happen. The single
// log entry also shows that settling a failure in such a mode logs nothing.
TEST_F(ResultsPanel, NextWithNoModeOnlyRestoresTheTimeScaleAndLogsIt) {
  loadPanel();
  eng.store().setInt("Mode", 5);
  eng.store().setInt("Level", 4);
  endMission("LevelFailed", 0);
  call(&missions::FinalGameOver::Next);
  EXPECT_FLOAT_EQ(eng.time().timeScale, 1.f);
  EXPECT_FALSE(overlay->activeSelf());
  EXPECT_EQ(eng.store().getInt("Level"), 4);
  EXPECT_THAT(eng.log().take(), ElementsAre(HasSubstr("is no mode")));
  runLoad(30);
  EXPECT_THAT(arrivals, IsEmpty());
}

// Restart leaves the stored level as it is; the reloaded scene finds 9 there again.
TEST_F(ResultsPanel, RestartReloadsTheSameLevelOfTheMode) {
  loadPanel();
  eng.store().setInt("Mode", 1);
  eng.store().setInt("Level", 9);
  endMission("LevelFailed", 0);
  call(&missions::FinalGameOver::Restart);
  EXPECT_FLOAT_EQ(eng.time().timeScale, 1.f);
  EXPECT_TRUE(overlay->activeSelf());
  runLoad();
  EXPECT_THAT(arrivals, ElementsAre("GamePlay 1"));
  EXPECT_EQ(eng.store().getInt("Level"), 9);
}

// Unlike Next, Restart shows the overlay even when the mode has no scene to load.
TEST_F(ResultsPanel, RestartWithNoModeShowsTheOverlayAndLoadsNothing) {
  loadPanel();
  eng.store().setInt("Mode", -2);
  endMission("LevelFailed", 0);
  call(&missions::FinalGameOver::Restart);
  EXPECT_TRUE(overlay->activeSelf());
  EXPECT_FLOAT_EQ(eng.time().timeScale, 1.f);
  runLoad(30);
  EXPECT_THAT(arrivals, IsEmpty());
}

// The wait before the menu runs in scaled time, so at time scale 0 it would not end and runLoad()
// would use up its 120 steps without an arrival.
TEST_F(ResultsPanel, MainMenuUnfreezesSoItsClosingWaitCanEndAndLoadsTheMenu) {
  loadPanel();
  complete(2, 2, 5);
  call(&missions::FinalGameOver::mainMenu);
  EXPECT_FLOAT_EQ(eng.time().timeScale, 1.f);
  EXPECT_TRUE(overlay->activeSelf());
  runLoad();
  EXPECT_THAT(arrivals, ElementsAre("MainMenu"));
}

// --- missing references ------------------------------------------------------------------------

TEST_F(ResultsPanel, AnEmptyPanelStillSettlesAndLeavesLoggingEachMissingReferenceOnce) {
  // Leaves out the sound board as well as the panel's references. Payment, unlock and freeze must
  // not depend on any of them: 1 + 500 gives 501 and the counter goes from 3 to 4.
  loadPanel(false);
  eng.store().setInt("TotalEarning", 1);
  complete(0, 3, 3);
  EXPECT_EQ(eng.store().getInt("TotalEarning"), 501);
  EXPECT_EQ(eng.store().getInt("UnlockedLevel1"), 4);
  EXPECT_FLOAT_EQ(eng.time().timeScale, 0.f);
  // take() empties the log, so the exact match further down sees just what the buttons add.
  const std::vector<std::string> first = eng.log().take();
  EXPECT_THAT(first, ::testing::Contains(HasSubstr("has no earningTxt")));
  EXPECT_THAT(first, ::testing::Contains(HasSubstr("has no sound board")));
  EXPECT_THAT(first, ::testing::Contains(HasSubstr("has no levelComplete")));

  // Both answers would close the dialog, which is missing; its absence was logged when level 3
  // tried to show it, so nothing more is logged. The rating is stored regardless.
  call(&missions::FinalGameOver::Rateuslater);
  call(&missions::FinalGameOver::Rateusnow);
  EXPECT_EQ(eng.store().getInt("RateUs"), 1);
  call(&missions::FinalGameOver::Restart);
  // The dialog was reported by the settlement already; only the overlay and the bar are new.
  EXPECT_THAT(eng.log().take(),
              ElementsAre(HasSubstr("has no loading;"), HasSubstr("no loading bar")));
  runLoad();
  EXPECT_THAT(arrivals, ElementsAre("GamePlay")) << "no loading bar only skips its writes";
}

TEST_F(ResultsPanel, AnEarningLabelObjectWithoutALabelIsLoggedAndSkipped) {
  loadPanel();
  // Any object without a Label serves here. The swap works after loading because the panel is
  // still switched off and has not settled yet.
  panel->earningTxt = rateDialog;
  complete(0, 1, 1);
  EXPECT_THAT(eng.log().take(), ElementsAre(HasSubstr("a Label on earningTxt")));
  EXPECT_TRUE(completeView->activeSelf());
}

// --- the real scenes: the panel is wired and its buttons are bound
// --------------------------------

class ScenePanel : public ::testing::TestWithParam<const char*> {
 protected:
  // An in-memory store starts empty for each Game, so no test sees another's progress or touches a
  // saved one.
  app::GameOptions options() {
    app::GameOptions o;
    o.store = ":memory:";
    return o;
  }
  // Gives the mode as text, ready to be put into a driver command; any name other than the first
  // two counts as mode 2.
  static std::string modeOf(const std::string& scene) {
    return scene == "GamePlay" ? "0" : scene == "GamePlay 1" ? "1" : "2";
  }
  // Plays level 3 of the scene's mode to its end with every enemy killed.
  void completeLevelThree(app::Driver& d, const std::string& scene) {
    // The store is filled before the scene loads, so the mission starts with these values. The
    // counter's number is the mode plus one: for "GamePlay 2" the command is "set UnlockedLevel3
    // 3". The helper returns void because the ASSERT macros need that.
    for (const std::string& line :
         {"set Mode " + modeOf(scene), std::string("set Level 3"),
          "set UnlockedLevel" + std::to_string(std::stoi(modeOf(scene)) + 1) + " 3",
          std::string("set TotalEarning 40"), "load " + scene})
      ASSERT_EQ(d.execute(line), "ok") << line;
    // Level 3 ends after three counted kills in each of the scenes; the 2.1 seconds then give the
    // mission time to bring up the results.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(d.execute("fps kill ragdoll"), "ok");
    ASSERT_EQ(d.execute("frames 1"), "ok");
    ASSERT_EQ(d.execute("seconds 2.1"), "ok");
  }
};

INSTANTIATE_TEST_SUITE_P(Missions, ScenePanel,
                         ::testing::Values("GamePlay", "GamePlay 1", "GamePlay 2"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // A test name may hold letters, digits and underscores, so "GamePlay 1"
                           // becomes "GamePlay_1".
                           std::string n = info.param;
                           std::replace(n.begin(), n.end(), ' ', '_');
                           return n;
                         });

TEST_P(ScenePanel, ACompletedMissionIsSettledAndRatingNowClosesTheDialog) {
  const std::string scene = GetParam();
  app::Game game(options());
  app::Driver d(game.engine());
  completeLevelThree(d, scene);
  // 40 + 500 from the mission itself, not from a value placed by the test; the counter likewise
  // goes from 3 to 4, and level 3 brings up the rating dialog.
  EXPECT_EQ(d.execute("get TotalEarning"), "540");
  EXPECT_EQ(d.execute("get UnlockedLevel" + std::to_string(std::stoi(modeOf(scene)) + 1)), "4");
  EXPECT_EQ(d.execute("field FinalGameOver.earningTxt"), " $ 500");
  EXPECT_EQ(d.execute("active FinalGameOver.levelComplete"), "true");
  EXPECT_EQ(d.execute("active FinalGameOver.LevelFailed"), "false");
  EXPECT_EQ(d.execute("active FinalGameOver.earningBar"), "true");
  EXPECT_EQ(d.execute("active FinalGameOver.rateUsdialog"), "true");
  EXPECT_EQ(d.execute("timescale"), "0");
  // A click goes through the scene's own button, so it fails if the button is not bound to the
  // handler.
  EXPECT_EQ(d.execute("click Rateusnow"), "ok");
  EXPECT_EQ(d.execute("active FinalGameOver.rateUsdialog"), "false");
  EXPECT_EQ(d.execute("get RateUs"), "1");
  // An empty log means that the panel reported no missing reference, so the scene's wiring is
  // complete for this path.
  EXPECT_EQ(d.execute("log"), "none");
}

TEST_P(ScenePanel, RestartAndMenuLeaveThroughTheLoadingOverlay) {
  const std::string scene = GetParam();
  {
    // The block gives each way out a fresh game. The game must be declared before the driver,
    // which works on its engine.
    app::Game game(options());
    app::Driver d(game.engine());
    completeLevelThree(d, scene);
    // The rating dialog covers the panel's buttons, so it has to be answered before Restart can be
    // clicked.
    EXPECT_EQ(d.execute("click Rateuslater"), "ok");
    EXPECT_EQ(d.execute("click Restart"), "ok");
    EXPECT_EQ(d.execute("timescale"), "1");
    EXPECT_EQ(d.execute("active FinalGameOver.loading"), "true");
    EXPECT_EQ(d.execute("frames 10"), "ok");
    EXPECT_EQ(d.execute("scene"), scene);
    EXPECT_EQ(d.execute("get Level"), "3");
  }
  {
    app::Game game(options());
    app::Driver d(game.engine());
    completeLevelThree(d, scene);
    // The rate-us dialog sits over the panel's buttons until it is answered.
    EXPECT_THAT(d.execute("click mainMenu").value_or(""),
                HasSubstr("is covered by Canvas/GameOver/RateUsDialog"));
    EXPECT_EQ(d.execute("click Rateuslater"), "ok");
    EXPECT_EQ(d.execute("click mainMenu"), "ok");
    // The way to the menu includes a closing wait, so it gets 90 frames where the restart above
    // needs no more than 10.
    EXPECT_EQ(d.execute("frames 90"), "ok");
    EXPECT_EQ(d.execute("scene"), "MainMenu");
  }
}

}  // namespace
}  // namespace missions_test
