// The armoury's and the garage's cameras on the real menu scene: a finger dragged over the shown
// item (the driver's `touch`, through the window's input path) turns the camera around it, and
// the arrows beside it still take presses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "presentation/mouse_orbit_script.h"
#include "tests/support/menu_scene.h"

namespace {

struct Room {
  const char* name;
  const char* open;    // the main menu's button
  const char* script;  // the screen's script class
  const char* camera;  // the orbiting camera's object
  const char* panel;
  const char* names;   // the script's list of name labels
};

void PrintTo(const Room& r, std::ostream* os) {
  *os << r.name;
}

const Room kRooms[] = {
    {"Armoury", "PlayButton", "WeaponSelection", "WeaponCamera", "Canvas/WeaponSelectionPanel",
     "Weapons"},
    {"Garage", "GarageButton", "VehicleSelection", "GarageCamera", "Canvas/VehicleSelectionPanel",
     "vehicles"},
};

class ShowroomOrbit : public menu_test::MenuScene, public ::testing::WithParamInterface<Room> {
 protected:
  void SetUp() override {
    load();
    ok(std::string("click ") + GetParam().open);
    ok("seconds 0.5");
    ASSERT_TRUE(active(std::string(GetParam().script) + "#1." + GetParam().names + "[0]"));
    engine::SceneObject* cam = eng().scene()->find(GetParam().camera);
    ASSERT_TRUE(cam && cam->activeInHierarchy());
    orbit = cam->getComponent<presentation::MouseOrbitScript>();
    ASSERT_NE(orbit, nullptr);
    ASSERT_NE(orbit->target, nullptr);
    forget();
  }

  // A finger down at `from`, moved to `to` one step a frame over `frames` frames, then up,
  // through the driver's `touch` (the path of SDL's finger events). Points are fractions of the
  // screen from its bottom-left corner, as widget rectangles are; the same point twice is a tap.
  // "ok" when every command was.
  std::string drag(glm::vec2 from, glm::vec2 to, int frames) {
    auto at = [](glm::vec2 p) {
      std::ostringstream c;
      c << p.x << " " << 1.f - p.y;  // touches count from the top
      return c.str();
    };
    std::vector<std::string> commands = {"touch down 7 " + at(from)};
    for (int i = 1; i <= frames; ++i) {
      glm::vec2 p = from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames));
      if (to != from) commands.push_back("touch move 7 " + at(p));
      commands.push_back("frames 1");
    }
    commands.push_back("touch up 7 " + at(to));
    for (const std::string& c : commands) {
      std::string answer = run(c);
      if (answer != "ok") return c + ": " + answer;
    }
    return "ok";
  }
  // The centre of a widget of the panel, in fractions of the screen.
  glm::vec2 centreOf(const std::string& child) {
    engine::SceneObject* o = eng().scene()->find(std::string(GetParam().panel) + "/" + child);
    EXPECT_NE(o, nullptr) << child;
    if (!o) return glm::vec2(0.f);
    const glm::vec2 screen(eng().screen().width, eng().screen().height);
    const glm::vec4 r = o->getComponent<engine::RectTransform>()->pixelRect(screen);
    return glm::vec2(r.x + r.z / 2, r.y + r.w / 2) / screen;
  }
  bool showing(int k) {
    return active(std::string(GetParam().script) + "#1." + GetParam().names + "[" +
                  std::to_string(k) + "]");
  }
  glm::vec3 cameraPosition() { return orbit->transform().position(); }

  presentation::MouseOrbitScript* orbit = nullptr;
};

TEST_P(ShowroomOrbit, ADragOverTheShownItemTurnsTheCameraAroundIt) {
  const glm::vec2 centre = centreOf("DragArea");
  const glm::vec3 pivot = orbit->target->transform.position();
  const glm::vec3 before = cameraPosition();
  const float x0 = orbit->x, y0 = orbit->y;
  // A quarter of the screen's width to the right and a twentieth down, over 10 frames.
  ASSERT_EQ(drag(centre - glm::vec2(0.125f, 0.f), centre + glm::vec2(0.125f, -0.05f), 10), "ok");
  EXPECT_EQ(run("log"), "Drag | Drag | Drag | Drag | Drag | Drag | Drag | Drag | Drag | Drag");

  const float w = static_cast<float>(eng().screen().width);
  const float h = static_cast<float>(eng().screen().height);
  const float units = presentation::MouseOrbitScript::kMovementUnitsPerScreenHeight / h;
  const float f = presentation::MouseOrbitScript::kDragFactor;
  EXPECT_NEAR(orbit->x - x0, 0.25f * w * units * orbit->xSpeed * f, 0.5f);
  // Dragged down the screen: the camera rises over the item.
  EXPECT_NEAR(orbit->y - y0, 0.05f * h * units * orbit->ySpeed * f, 0.5f);
  EXPECT_FALSE(orbit->isDrag) << "the finger is up";

  // Settled: on its orbit, as far from the item as before, looking at it from the new side.
  ok("seconds 3");
  const glm::vec3 after = cameraPosition();
  EXPECT_NEAR(glm::distance(after, pivot), orbit->distance, 1e-3f);
  EXPECT_NEAR(glm::distance(before, pivot), orbit->distance, 1e-3f);
  EXPECT_GT(glm::distance(after, before), 0.2f);
  const glm::vec3 forward = orbit->transform().rotation() * glm::vec3(0, 0, 1);
  EXPECT_NEAR(glm::dot(forward, glm::normalize(pivot - after)), 1.f, 1e-4f);
  EXPECT_GT(after.y, before.y);
  // Still the first item: the drag pressed nothing.
  EXPECT_TRUE(showing(0));
  EXPECT_EQ(run("sounds"), "none");
}

TEST_P(ShowroomOrbit, TheArrowsBesideTheDragAreaStillTakePresses) {
  const float x0 = orbit->x;
  // A tap in the window's pointer path: down and up on the arrow.
  const glm::vec2 right = centreOf("RightButton");
  ASSERT_EQ(drag(right, right, 1), "ok");
  ok("frames 1");
  EXPECT_TRUE(showing(1));
  const glm::vec2 left = centreOf("LeftButton");
  ASSERT_EQ(drag(left, left, 1), "ok");
  ok("frames 1");
  EXPECT_TRUE(showing(0));
  EXPECT_EQ(orbit->x, x0) << "a press on a button turns nothing";
  // A tap on the drag area itself presses nothing and turns nothing.
  const glm::vec2 area = centreOf("DragArea");
  ASSERT_EQ(drag(area, area, 1), "ok");
  ok("frames 1");
  EXPECT_TRUE(showing(0));
  EXPECT_EQ(orbit->x, x0);
  EXPECT_THAT(run("log"), ::testing::Not(::testing::HasSubstr("Drag")));
}

INSTANTIATE_TEST_SUITE_P(Rooms, ShowroomOrbit, ::testing::ValuesIn(kRooms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
