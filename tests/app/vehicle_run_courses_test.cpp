// Every course of "Game Play" can be finished within its allowance: a simple driver steers each
// vehicle kind along the course's road through `car drive`, as a test script would, and must reach
// the finish gate before the clock runs out. Catches a course made impassable or too long.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/game.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "frontend/level_selection.h"
#include "missions/run_menu_script.h"
#include "missions/run_result_script.h"

namespace {

using engine::SceneObject;

struct Course {
  int level;
  int vehicle;
};

void PrintTo(const Course& c, std::ostream* os) {
  *os << "course " << c.level << ", vehicle " << c.vehicle;
}

// The road's corners in driving order, then the finish: where each stretch's centre line meets
// the next one's.
std::vector<glm::vec2> waypoints(const SceneObject& course) {
  std::vector<const SceneObject*> roads;
  const SceneObject* finish = nullptr;
  for (const SceneObject* c : course.children()) {
    if (c->name().rfind("Road", 0) == 0) roads.push_back(c);
    if (c->name() == "Finish") finish = c;
  }
  std::vector<glm::vec2> out;
  for (size_t i = 0; i + 1 < roads.size(); ++i) {
    const auto* a = roads[i]->getComponent<engine::Collider>();
    glm::vec3 pa = roads[i]->transform.position(), pb = roads[i + 1]->transform.position();
    bool alongZ = a->size().z > a->size().x;
    out.push_back(alongZ ? glm::vec2(pa.x, pb.z) : glm::vec2(pb.x, pa.z));
  }
  if (finish) out.emplace_back(finish->transform.position().x, finish->transform.position().z);
  return out;
}

std::vector<float> numbers(const std::string& state) {
  std::istringstream in(state);
  std::vector<float> out;
  for (std::string w; in >> w;) try {
      out.push_back(std::stof(w));
    } catch (...) {
    }
  return out;  // speed, x, y, z, time, heading
}

class EveryCourse : public ::testing::TestWithParam<Course> {};

INSTANTIATE_TEST_SUITE_P(Runs, EveryCourse,
                         ::testing::Values(Course{1, 5}, Course{2, 5}, Course{3, 5}, Course{4, 5},
                                           Course{2, 6}, Course{4, 3}),
                         [](const ::testing::TestParamInfo<Course>& i) {
                           return "Course" + std::to_string(i.param.level) + "Vehicle" +
                                  std::to_string(i.param.vehicle);
                         });

TEST_P(EveryCourse, IsFinishedWithinTheAllowance) {
  app::GameOptions options;
  options.store = ":memory:";
  app::Game game(options);
  app::Driver driver(game.engine());
  const Course& c = GetParam();
  for (const std::string& line :
       {"set Vehicle " + std::to_string(c.vehicle), "set Level " + std::to_string(c.level),
        std::string("load Game Play"), std::string("frames 1"),
        std::string("click objectiveokbutton")})
    ASSERT_EQ(driver.execute(line), "ok") << line;
  SceneObject* course = game.engine().scene()->find("Courses/Course" + std::to_string(c.level));
  ASSERT_NE(course, nullptr);
  const std::vector<glm::vec2> path = waypoints(*course);
  ASSERT_FALSE(path.empty());

  size_t next = 0;
  float heading = 0.f;
  glm::vec2 last{NAN, NAN};
  int stuck = 0, backing = 0;  // steps standing still; steps left to back off a rail
  for (int step = 0; step < 2000 && game.engine().scene()->name() == "Game Play"; ++step) {
    std::vector<float> s = numbers(*driver.execute("car state"));
    ASSERT_EQ(s.size(), 6u);
    glm::vec2 at(s[1], s[3]);
    // The way it goes is its heading only while it rolls forwards.
    if (std::isfinite(last.x) && glm::distance(at, last) > 0.01f && s[0] > 0.5f)
      heading = std::atan2(at.x - last.x, at.y - last.y);
    last = at;
    if (next + 1 < path.size() && glm::distance(at, path[next]) < 12.f) ++next;
    glm::vec2 to = path[next] - at;
    float err = std::remainder(std::atan2(to.x, to.y) - heading, 2.f * glm::pi<float>());
    float steer = std::clamp(err * 3.f, -1.f, 1.f);
    // Slows for a corner and while pointing off the road's line, as a driver would.
    const bool corner = next + 1 < path.size() && glm::length(to) < 35.f;
    const float wanted = corner || std::abs(err) > 0.35f ? 9.f : 40.f;
    float throttle = s[0] < wanted ? 1.f : -1.f;
    // Against a rail: back off it with the wheel the other way, then go on.
    stuck = std::abs(s[0]) < 0.5f ? stuck + 1 : 0;
    if (stuck > 20) backing = 30;
    if (backing > 0) {
      --backing;
      throttle = -1.f;
      steer = -steer;
    }
    std::ostringstream cmd;
    cmd << "car drive " << throttle << " " << steer;
    ASSERT_EQ(driver.execute(cmd.str()), "ok");
    ASSERT_EQ(driver.execute("frames 3"), "ok");
  }
  EXPECT_EQ(driver.execute("scene"), "Game Over");
  EXPECT_EQ(driver.execute("gets GameOver"), "LevelComplete")
      << "last at " << last.x << " " << last.y << ", heading for waypoint " << next << " of "
      << path.size() << " at " << path[next].x << " " << path[next].y;
  EXPECT_GT(std::stoi(*driver.execute("get Time")), 5);  // with room to spare
}

// The game's TIME TRIAL screen, the run's own menu and its results all know every course of
// "Game Play", and no more.
TEST(RunCourses, EveryScreenOffersEveryCourseOfTheRun) {
  app::GameOptions options;
  options.store = ":memory:";
  app::Game game(options);
  engine::Engine& eng = game.engine();
  ASSERT_TRUE(eng.loadScene("Game Play"));
  const SceneObject* courses = eng.scene()->find("Courses");
  ASSERT_NE(courses, nullptr);
  const size_t count = courses->children().size();
  EXPECT_EQ(count, 4u);
  ASSERT_TRUE(eng.loadScene("MainMenu"));
  const SceneObject* o = eng.scene()->find("RunLevelSelectionScript");
  ASSERT_NE(o, nullptr);
  const auto* trial = o->getComponent<frontend::RunLevelSelection>();
  ASSERT_NE(trial, nullptr);
  EXPECT_EQ(trial->levelButton.size(), count);
  for (const engine::Button* b : trial->levelButton) EXPECT_NE(b, nullptr);
  ASSERT_TRUE(eng.loadScene("Main Menu"));
  o = eng.scene()->find("Menu");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->getComponent<missions::RunMenuScript>()->courseCount, static_cast<int32_t>(count));
  ASSERT_TRUE(eng.loadScene("Game Over"));
  o = eng.scene()->find("Result");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->getComponent<missions::RunResultScript>()->courseCount, static_cast<int32_t>(count));
}

// A car driven flat out straight into a course's first corner stops at the rail across the corner;
// it never leaves the course for the open ground beyond, where no finish could be reached.
class StraightIntoTheCorner : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Courses, StraightIntoTheCorner, ::testing::Values(2, 3, 4),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return "Course" + std::to_string(i.param);
                         });

TEST_P(StraightIntoTheCorner, StopsAtTheRail) {
  app::GameOptions options;
  options.store = ":memory:";
  app::Game game(options);
  app::Driver driver(game.engine());
  for (const std::string& line :
       {std::string("set Vehicle 6"), "set Level " + std::to_string(GetParam()),
        std::string("load Game Play"), std::string("frames 1"),
        std::string("click objectiveokbutton"), std::string("car drive 1 0")})
    ASSERT_EQ(driver.execute(line), "ok") << line;
  SceneObject* road =
      game.engine().scene()->find("Courses/Course" + std::to_string(GetParam()) + "/Road1");
  ASSERT_NE(road, nullptr);
  const float end =
      road->transform.position().z + road->getComponent<engine::Collider>()->size().z / 2;
  ASSERT_EQ(driver.execute("seconds 10"), "ok");
  std::vector<float> s = numbers(*driver.execute("car state"));
  ASSERT_EQ(s.size(), 6u);
  EXPECT_LT(s[3], end + 1.f);
}

}  // namespace
