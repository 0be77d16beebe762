// The timed vehicle run's controller on a small run scene built here: the set-up (vehicle, start
// point, labels), the guards on "Vehicle" and "Level", the three endings and their handshakes,
// pause and the skip prompt, the vehicle reset, and restart / Menu waiting 2 s of game time.
#include "missions/game_play_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "app/game_registry.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/reflection.h"
#include "engine/ui.h"

namespace missions_test {
namespace {

using engine::SceneObject;
using ::testing::Contains;
using ::testing::HasSubstr;

// Tests write "Vehicle" and "Level" to the store first and call load() after, because the
// controller picks its car and course while the run starts. The object pointers belong to the
// built "Run" scene, so once a handler has loaded another scene the tests look only at the engine:
// scene name, store and time scale.
class VehicleRun : public ::testing::Test {
 protected:
  engine::Engine eng;
  missions::GamePlayScript* run = nullptr;
  std::vector<SceneObject*> cars;
  std::vector<SceneObject*> starts;  // first child of each spawn group
  SceneObject *pause = nullptr, *overlay = nullptr, *objective = nullptr, *controls = nullptr;
  engine::Label *timeLabel = nullptr, *pointsLabel = nullptr;
  bool controlsOnAtCreation = false;
  // The fraction tells dropping from rounding: 59.9 must show and save as 59, where rounding would
  // give 60.
  float allowance = 59.9f;

  void SetUp() override {
    app::registerGameTypes();
    // The scenes that the handlers leave for. One object and a true result are enough here, since
    // the tests tell them apart by name.
    for (const char* name : {"Game Over", "Game Play", "Main Menu"})
      eng.registerScene(name, [](engine::Scene& s, std::string&) {
        s.createObject("Arrived");
        return true;
      });
  }

  void load() {
    // The builder runs inside loadScene below. It empties both lists first, so building the scene
    // again would not leave pointers to the earlier objects in them.
    eng.registerScene("Run", [this](engine::Scene& s, std::string&) {
      cars.clear();
      starts.clear();
      SceneObject& vehicles = s.createObject("Vehicles");
      // The cars start switched off, so activeCars() == 1 shows that the controller switched on
      // one car and left the others alone.
      for (int i = 0; i < 6; ++i) {
        SceneObject& car = s.createObject("Car" + std::to_string(i + 1), &vehicles);
        car.setActive(false);
        car.addComponent<engine::Collider>();
        // With gravity on, the step in load() could already move the car, and the exact
        // comparisons with the start point would fail.
        car.addComponent<engine::RigidBody>().setUseGravity(false);
        cars.push_back(&car);
      }
      SceneObject& groups = s.createObject("Courses");
      // Each course has its own place, start depth and heading, so a wrong pick shows: level 2 is
      // k = 1, a start at (101, 2, 4) turned 60 degrees. "Finish" stays at the course's origin, so
      // taking the wrong child shows too.
      for (int k = 0; k < 3; ++k) {
        SceneObject& g = s.createObject("Course" + std::to_string(k + 1), &groups);
        g.transform.setLocalPosition({100.f * static_cast<float>(k), 0, 0});
        SceneObject& start = s.createObject("Start", &g);
        start.transform.setLocalPosition({1, 2, 3.f + static_cast<float>(k)});
        start.transform.setLocalRotation(
            glm::angleAxis(glm::radians(30.f * (k + 1)), glm::vec3(0, 1, 0)));
        s.createObject("Finish", &g);
        starts.push_back(&start);
      }
      SceneObject& canvas = s.createObject("Canvas");
      auto child = [&](const char* name, bool on) {
        SceneObject* o = &s.createObject(name, &canvas);
        o->setActive(on);
        return o;
      };
      pause = child("Pause", false);
      overlay = child("Loading", false);
      objective = child("Objective", true);
      controls = child("Controls", false);
      timeLabel = &child("Time", true)->addComponent<engine::Label>();
      pointsLabel = &child("Points", true)->addComponent<engine::Label>();
      SceneObject& c = s.createObject("GameController");
      c.addComponent<engine::AudioSource>();
      run = &c.addComponent<missions::GamePlayScript>();
      // These fields are filled after addComponent has returned, so the controller must not need
      // them before the builder is done.
      run->BicycleList = cars;
      run->loaderspawnobj = &groups;
      run->mytime = allowance;
      run->timeRemaning = timeLabel;
      run->scoress = 12;
      run->totalpoints = pointsLabel;
      run->pauseMenu = pause;
      run->Loading = overlay;
      run->ObjectiveDialog = objective;
      run->controllerButtonsPanel = controls;
      run->click = eng.audio().clip("click");
      return true;
    });
    ASSERT_TRUE(eng.loadScene("Run"));
    // Read before the first step. The panel was built switched off, so true means the controller
    // turned it on during loadScene, not in its first frame.
    controlsOnAtCreation = controls->activeSelf();
    eng.step();
  }

  std::string scene() const { return eng.scene()->name(); }
  int activeCars() const {
    int n = 0;
    for (SceneObject* c : cars) n += c->activeSelf();
    return n;
  }
  bool logged(const std::string& part) {
    for (const std::string& l : eng.log().lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(VehicleRun, SetUpPutsTheChosenVehicleOnTheLevelsStartAndShowsAllowanceAndPoints) {
  eng.store().setInt("Vehicle", 3);
  eng.store().setInt("Level", 2);
  load();
  EXPECT_TRUE(controlsOnAtCreation);
  // The stored numbers count from 1 and the lists from 0: vehicle 3 is cars[2], and level 2 is
  // starts[1].
  EXPECT_EQ(run->Loader, cars[2]);
  EXPECT_EQ(run->target, cars[2]);
  EXPECT_TRUE(cars[2]->activeSelf());
  EXPECT_EQ(activeCars(), 1);
  ASSERT_EQ(run->Spawnpoints.size(), 3u);
  EXPECT_EQ(cars[2]->transform.position(), starts[1]->transform.position());
  // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1 and its
  // size is compared.
  EXPECT_NEAR(std::abs(glm::dot(cars[2]->transform.rotation(), starts[1]->transform.rotation())),
              1.f, 1e-5f);
  EXPECT_EQ(timeLabel->text, " 59 Sec");
  EXPECT_EQ(pointsLabel->text, "/12");
  EXPECT_EQ(eng.app().sleepTimeout, -1);
  // The controller's own object goes where the vehicle is.
  EXPECT_EQ(run->transform().position(), cars[2]->transform.position());
}

// vehicle and level are the stored numbers, counted from 1; car and start are the expected list
// indices, counted from 0.
struct Guard {
  const char* name;
  int32_t vehicle, level;
  size_t car, start;
  const char* log;
};
class VehicleRunGuards : public VehicleRun, public ::testing::WithParamInterface<Guard> {};

// One number is bad in each row and the other is good, to show that the fallbacks are independent:
// vehicle -2 with level 3 gives the first car on the third start (0, 2), and vehicle 6 with level
// 4 gives the last car on the first start (5, 0).
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, VehicleRunGuards,
    ::testing::Values(Guard{"NoVehicleChosen", 0, 1, 0, 0, "\"Vehicle\" 0 is not one of 6"},
                      Guard{"VehicleBeyondTheList", 7, 1, 0, 0, "\"Vehicle\" 7 is not one of 6"},
                      Guard{"NegativeVehicle", -2, 3, 0, 2, "\"Vehicle\" -2"},
                      Guard{"LevelZero", 2, 0, 1, 0, "\"Level\" 0 is not one of 3"},
                      Guard{"LevelBeyondTheCourses", 6, 4, 5, 0, "\"Level\" 4 is not one of 3"}),
    [](const ::testing::TestParamInfo<Guard>& i) { return i.param.name; });

TEST_P(VehicleRunGuards, FallBackToTheFirstVehicleOrCourseWithALogLine) {
  const Guard& g = GetParam();
  eng.store().setInt("Vehicle", g.vehicle);
  eng.store().setInt("Level", g.level);
  load();
  EXPECT_EQ(run->Loader, cars[g.car]);
  EXPECT_EQ(activeCars(), 1);
  EXPECT_EQ(cars[g.car]->transform.position(), starts[g.start]->transform.position());
  EXPECT_TRUE(logged(g.log)) << g.log;
}

TEST_F(VehicleRun, AnEmptyVehicleListOrNoCoursesStartsWithoutACrash) {
  eng.store().setInt("Vehicle", 1);
  load();
  // The first Start has already chosen a car, so the second one, called by hand, must also clear
  // Loader. ResetCar1 and Menu then have to cope with a null vehicle.
  run->BicycleList.clear();
  run->loaderspawnobj = nullptr;
  run->Spawnpoints.clear();
  run->Start();  // a scene file without them
  EXPECT_EQ(run->Loader, nullptr);
  run->ResetCar1();
  run->Menu();
  EXPECT_TRUE(logged("has no vehicles in BicycleList"));
}

TEST_F(VehicleRun, FinishWritesTheHandshakeWithTheWholeSecondsAndLoadsGameOver) {
  load();
  run->LevelComplete();
  EXPECT_EQ(scene(), "Game Over");
  EXPECT_EQ(eng.store().getInt("Earning"), 150);
  EXPECT_EQ(eng.store().getInt("Time"), 59);
  EXPECT_EQ(eng.store().getString("GameOver"), "LevelComplete");
}

TEST_F(VehicleRun, TimeOverWritesNothingEarnedAndLoadsGameOver) {
  // Old values that differ from 0, so the zeros below prove that TimeOver writes both keys and
  // does not merely leave them unset.
  eng.store().setInt("Earning", 500);
  eng.store().setInt("Time", 40);
  load();
  run->TimeOver();
  EXPECT_EQ(scene(), "Game Over");
  EXPECT_EQ(eng.store().getInt("Earning"), 0);
  EXPECT_EQ(eng.store().getInt("Time"), 0);
  EXPECT_EQ(eng.store().getString("GameOver"), "TimeUp");
}

TEST_F(VehicleRun, SkipPromptFreezesAndYesSkipsLeavingTheEarningAlone) {
  eng.store().setInt("Earning", 500);
  eng.store().setInt("Time", 40);
  load();
  // Empties the list of played sounds, so a "click" found below comes from the skip button.
  eng.audio().takePlayed();
  run->skipLevelButtonClick();
  EXPECT_EQ(eng.time().timeScale, 0.f);
  EXPECT_THAT(eng.audio().takePlayed(), Contains("click"));
  run->skipLevelyesButton();
  EXPECT_EQ(scene(), "Game Over");
  EXPECT_EQ(eng.time().timeScale, 1.f);
  EXPECT_EQ(eng.store().getString("GameOver"), "LevelSkipped");
  EXPECT_EQ(eng.store().getInt("Earning"), 500);
  EXPECT_EQ(eng.store().getInt("Time"), 40);
}

TEST_F(VehicleRun, PauseResumeAndTheOtherPromptHandlers) {
  load();
  run->PauseButton();
  EXPECT_EQ(eng.time().timeScale, 0.f);
  EXPECT_TRUE(pause->activeSelf());
  run->resumeFunction();
  EXPECT_EQ(eng.time().timeScale, 1.f);
  EXPECT_FALSE(pause->activeSelf());
  run->PauseButton();
  run->skipLevelNoButton();
  EXPECT_EQ(eng.time().timeScale, 1.f);
  EXPECT_FALSE(pause->activeSelf());
  // Frozen by hand, because the prompt handler above has already set the clock running and the
  // next check would pass without any work done.
  eng.time().timeScale = 0.f;
  run->objectiveokbutton();
  EXPECT_EQ(eng.time().timeScale, 1.f);
  run->OkObjectiveDialog();
  EXPECT_FALSE(objective->activeSelf());
  EXPECT_EQ(scene(), "Run");
}

TEST_F(VehicleRun, ResetLiftsTheVehicleThreeUnitsWithoutTurningIt) {
  eng.store().setInt("Vehicle", 2);
  load();
  SceneObject* car = cars[1];
  car->transform.setPosition({5, 1, 7});
  // The tilted axis turns the car off the upright as well as sideways. If the reset straightened
  // it, the dot product below would drop to cos 40°, about 0.77.
  car->transform.setRotation(glm::angleAxis(glm::radians(80.f), glm::normalize(glm::vec3(1, 1, 0))));
  const glm::quat turned = car->transform.rotation();
  eng.step();  // the controller follows it
  run->ResetCar1();
  EXPECT_EQ(car->transform.position(), glm::vec3(5, 4, 7));
  EXPECT_NEAR(std::abs(glm::dot(car->transform.rotation(), turned)), 1.f, 1e-6f);
}

// The handler is called by its name through the registry, so one test body serves both; an empty
// string from invoke means that the call worked.
struct Leave {
  const char* handler;
  const char* scene;
};
class VehicleRunLeaving : public VehicleRun, public ::testing::WithParamInterface<Leave> {};

INSTANTIATE_TEST_SUITE_P(Handlers, VehicleRunLeaving,
                         ::testing::Values(Leave{"restart", "Game Play"}, Leave{"Menu", "Main Menu"}),
                         [](const ::testing::TestParamInfo<Leave>& i) { return i.param.handler; });

// The wait counts scaled time at 60 frames a second. 60 + 59 running frames are about 1.98 s,
// still short of the end, and two more pass 2 s with a frame to spare for rounding. The 300 frozen
// frames between them would be 5 s if they counted. The handler must also undo the freeze it
// starts from, or its own wait would not advance.
TEST_P(VehicleRunLeaving, WaitsTwoSecondsOfGameTimeAndHoldsWhileTheGameIsFrozen) {
  eng.store().setInt("Vehicle", 4);
  load();
  eng.time().timeScale = 0.f;  // left from the pause menu
  ASSERT_EQ(engine::Registry::get().invoke(*run, GetParam().handler), "");
  EXPECT_EQ(eng.time().timeScale, 1.f);
  EXPECT_TRUE(overlay->activeSelf());
  eng.runFrames(60);  // 1 s
  EXPECT_EQ(scene(), "Run");
  eng.time().timeScale = 0.f;  // paused during the wait
  eng.runFrames(300);
  EXPECT_EQ(scene(), "Run");
  eng.time().timeScale = 1.f;
  eng.runFrames(59);
  EXPECT_EQ(scene(), "Run");
  eng.runFrames(2);
  EXPECT_EQ(scene(), GetParam().scene);
}

// The wait before the scene change keeps the cars in place to be looked at. cars[0], the fallback
// choice, shows that the change is limited to the chosen car.
TEST_F(VehicleRun, MenuMakesTheChosenVehicleKinematic) {
  eng.store().setInt("Vehicle", 4);
  load();
  run->Menu();
  EXPECT_TRUE(cars[3]->getComponent<engine::RigidBody>()->isKinematic());
  EXPECT_FALSE(cars[0]->getComponent<engine::RigidBody>()->isKinematic());
}

// The fraction is cut toward zero, so -0.5 gives 0 and not -1. NaN gives 0 and huge values stop at
// the int32 limits, because a plain cast of such floats is undefined in C++.
TEST_F(VehicleRun, WholeSecondsDropTheFractionAndStayInRange) {
  EXPECT_EQ(missions::wholeSeconds(59.9f), 59);
  EXPECT_EQ(missions::wholeSeconds(-0.5f), 0);
  EXPECT_EQ(missions::wholeSeconds(std::nanf("")), 0);
  EXPECT_EQ(missions::wholeSeconds(1e20f), 2147483647);
  EXPECT_EQ(missions::wholeSeconds(-1e20f), -2147483647 - 1);
}

}  // namespace
}  // namespace missions_test
