// The garage tells the truth: what its cards say of each vehicle is what that car does in the
// run, and the car driven is the one shown. Over the real scenes: the garage's cards and models
// from "MainMenu", the cars from "Game Play".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "app/game.h"
#include "engine/engine.h"
#include "engine/mesh_shape.h"
#include "engine/physics.h"
#include "engine/physics_vehicle.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "missions/car_drive_script.h"
#include "missions/game_play_script.h"
#include "shop/vehicle_selection.h"

namespace {

using engine::SceneObject;

struct Card {
  std::string name;
  int price = 0;
  float topSpeed = 0;   // km/h
  float zeroTo100 = 0;  // s
  float grip = 0;       // of 10
};

// The first number in a label's text after `after`: "Top speed  140 km/h" reads 140, and
// "0-100  8.5 s" after "0-100" reads 8.5.
float numberIn(const engine::Label* l, const std::string& after = "") {
  if (!l || l->text.find(after) == std::string::npos) return NAN;
  const std::string t = l->text.substr(l->text.find(after) + after.size());
  size_t at = t.find_first_of("0123456789");
  return at == std::string::npos ? NAN : std::stof(t.substr(at));
}

const engine::Label* labelUnder(const SceneObject* o, const std::string& name) {
  for (const SceneObject* c : o ? o->children() : std::vector<SceneObject*>{})
    if (c->name() == name) return c->getComponent<engine::Label>();
  return nullptr;
}

class GarageCards : public ::testing::Test {
 protected:
  void SetUp() override {
    options.store = ":memory:";
    game = std::make_unique<app::Game>(options);
    ASSERT_TRUE(game->engine().loadScene("MainMenu"));
    game->engine().step();
    auto* garage = game->engine().scene()->find("VehicleSelectionScript");
    ASSERT_NE(garage, nullptr);
    auto* shop = garage->getComponent<shop::VehicleSelection>();
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->specs.size(), 6u);
    for (size_t i = 0; i < shop->specs.size(); ++i) {
      const SceneObject* specs = shop->specs[i];
      Card c;
      c.name = shop->itemList[i] ? shop->itemList[i]->name() : "?";
      c.price = shop->shownPrice.at(i);
      c.topSpeed = numberIn(labelUnder(specs, "Speed"));
      c.zeroTo100 = numberIn(labelUnder(specs, "Acceleration"), "0-100");
      c.grip = numberIn(labelUnder(specs, "Grip"));
      cards.push_back(c);
      models.push_back(shop->itemList[i]);
    }
  }

  app::GameOptions options;
  std::unique_ptr<app::Game> game;
  std::vector<Card> cards;
  std::vector<SceneObject*> models;  // the garage's, in the menu scene while it lives
};

TEST_F(GarageCards, EachStepUpInPriceIsFasterAndNoWorseOffTheLineOrInTheCorners) {
  ASSERT_EQ(cards.size(), 6u);
  std::vector<int> prices;
  for (const Card& c : cards) prices.push_back(c.price);
  EXPECT_EQ(prices, (std::vector<int>{0, 1500, 3000, 6000, 9000, 14000}));
  for (size_t i = 1; i < cards.size(); ++i) {
    SCOPED_TRACE(cards[i].name);
    EXPECT_GT(cards[i].topSpeed, cards[i - 1].topSpeed);
    EXPECT_LE(cards[i].zeroTo100, cards[i - 1].zeroTo100);
    EXPECT_GE(cards[i].grip, cards[i - 1].grip);
  }
}

// Every mesh under an object, as (path below it, shape, size, colour), so two models compare part
// by part.
struct Part {
  std::string path;
  int shape;
  glm::vec3 size;
  float radius;
  glm::vec3 colour;
  bool operator==(const Part&) const = default;
};

void partsOf(const SceneObject* o, const std::string& at, std::vector<Part>& out) {
  if (const auto* m = o->getComponent<engine::MeshShape>())
    out.push_back({at, static_cast<int>(m->shape), m->size, m->radius, glm::vec3(m->color)});
  for (const SceneObject* c : o->children()) partsOf(c, at + "/" + c->name(), out);
}

void PrintTo(const Part& p, std::ostream* os) {
  *os << p.path << " shape " << p.shape << " size " << p.size.x << "," << p.size.y << ","
      << p.size.z << " colour " << p.colour.r << "," << p.colour.g << "," << p.colour.b;
}

TEST_F(GarageCards, TheCarInTheRunAndOnItsTurntablesIsTheOneShownInTheGarage) {
  std::vector<std::vector<Part>> shown;
  for (const SceneObject* m : models) {
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->children().size(), 1u);  // the car, scaled down for the garage
    std::vector<Part> parts;
    partsOf(m->children()[0], "", parts);
    ASSERT_GE(parts.size(), 5u);
    shown.push_back(parts);
  }
  for (const char* scene : {"Game Play", "Game Over", "Main Menu"}) {
    SCOPED_TRACE(scene);
    ASSERT_TRUE(game->engine().loadScene(scene));
    const char* group = std::string(scene) == "Game Play" ? "Vehicles/Car" : "Showroom/Car";
    for (size_t i = 0; i < shown.size(); ++i) {
      SCOPED_TRACE(cards[i].name);
      const SceneObject* car = game->engine().scene()->find(group + std::to_string(i + 1));
      ASSERT_NE(car, nullptr);
      std::vector<Part> parts;
      partsOf(car, "", parts);
      EXPECT_EQ(parts, shown[i]);
    }
  }
}

// Vehicle `number` on open ground beside the courses, pointing along a clear kilometre, held at
// full throttle: the speed it tops out at, and the seconds it takes to 100 km/h.
struct Drive {
  float topSpeed = 0;          // km/h
  float zeroTo100 = INFINITY;  // s
};

Drive driveFlatOut(app::Game& game, int number) {
  engine::Engine& eng = game.engine();
  eng.store().setInt("Vehicle", number);
  eng.store().setInt("Level", 1);
  Drive d;
  if (!eng.loadScene("Game Play")) return d;
  eng.step();
  auto* run = missions::GamePlayScript::instance;
  auto* drive = missions::CarDriveScript::instance;
  if (!run || !drive || !run->target) return d;
  run->objectiveokbutton();
  run->mytime = 1000.f;  // the clock must not end the drive
  auto* body = run->target->getComponent<engine::RigidBody>();
  if (!body) return d;
  body->moveTo({-230.f, 1.2f, -150.f}, glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0)));
  eng.runFrames(60);  // settles on its wheels
  drive->heldThrottle = 1.f;
  const double dt = 1.0 / 60.0;
  for (int frame = 1; frame <= 60 * 30; ++frame) {
    eng.step();
    const float kmh = drive->vehicle->forwardSpeed() * 3.6f;
    d.topSpeed = std::max(d.topSpeed, kmh);
    if (kmh >= 100.f && !std::isfinite(d.zeroTo100)) d.zeroTo100 = static_cast<float>(frame * dt);
  }
  return d;
}

TEST_F(GarageCards, EachCarDrivenFlatOutOnAStraightReachesWhatItsCardSays) {
  for (size_t i = 0; i < cards.size(); ++i) {
    const Card& c = cards[i];
    SCOPED_TRACE(c.name);
    const Drive d = driveFlatOut(*game, static_cast<int>(i) + 1);
    EXPECT_NEAR(d.topSpeed, c.topSpeed, c.topSpeed * 0.1f);
    EXPECT_NEAR(d.zeroTo100, c.zeroTo100, c.zeroTo100 * 0.1f);
    std::printf("%s: top %.1f km/h (card %.0f), 0-100 %.2f s (card %.1f)\n", c.name.c_str(),
                d.topSpeed, c.topSpeed, d.zeroTo100, c.zeroTo100);
  }
}

}  // namespace
