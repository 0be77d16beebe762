// The mission arenas and the tutorial room, played over the real binary through the driver: the
// scenes load cleanly, the enemies patrol and fire, and kills, kits and the player's death run the
// game's rules. Plus two checks in process: every scene file of the catalogue loads, and a killed
// enemy falls as one ragdoll.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/game.h"
#include "app/game_registry.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/scene_file.h"
#include "fps/body_part.h"
#include "fps/enemy_agent.h"
#include "fps/patrol_route.h"
#include "tests/support/steps.h"

namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::IsEmpty;

using test_support::allOf;
using test_support::Answers;
using test_support::any;
using test_support::atMost;
using test_support::below;
using test_support::contains;
using test_support::Expect;
using test_support::hasWord;
using test_support::inspectedBy;
using test_support::lacks;
using test_support::playSteps;
using test_support::readFile;
using test_support::satisfies;
using test_support::splitOn;
using test_support::Steps;
using test_support::wordCount;
using test_support::wordsOf;

// --- reading answers ------------------------------------------------------------------------

struct Sighting {
  std::string route;
  glm::vec3 at{0.f};
};

// "0@(-8.0,0.0,15.0) 1@(...)", the answer of `fps enemies`.
std::vector<Sighting> sightings(const std::string& answer) {
  std::vector<Sighting> out;
  if (answer == "none") return out;
  for (const std::string& item : splitOn(answer, ' ')) {
    Sighting s;
    size_t atSign = item.find("@(");
    if (atSign == std::string::npos || item.back() != ')') {
      ADD_FAILURE() << "not a sighting: " << item;
      continue;
    }
    s.route = item.substr(0, atSign);
    std::vector<std::string> xyz = splitOn(item.substr(atSign + 2, item.size() - atSign - 3), ',');
    if (xyz.size() != 3) {
      ADD_FAILURE() << "not a position: " << item;
      continue;
    }
    s.at = {std::stof(xyz[0]), std::stof(xyz[1]), std::stof(xyz[2])};
    out.push_back(s);
  }
  return out;
}

std::string routesOf(const std::vector<Sighting>& s) {
  std::string out;
  for (const Sighting& x : s) out += (out.empty() ? "" : " ") + x.route;
  return out;
}

// --- the scene files ------------------------------------------------------------------------

nlohmann::json sceneFile(const std::string& file) {
  return nlohmann::json::parse(readFile(fs::path(FPS_SCENES_DIR) / file));
}

glm::vec3 positionOf(const nlohmann::json& o) {
  if (!o.contains("position")) return glm::vec3(0.f);
  const auto& p = o["position"];
  return {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
}

bool hasComponent(const nlohmann::json& o, const std::string& type) {
  if (!o.contains("components")) return false;
  for (const auto& c : o["components"])
    if (c.value("type", "") == type) return true;
  return false;
}

// The patrol routes of a scene file in scene order (the order `fps enemies` numbers them), as
// world points. The arenas place routes without rotation or scale, so offsets add up.
void collectRoutes(const nlohmann::json& o, glm::vec3 offset,
                   std::vector<std::vector<glm::vec3>>& out) {
  glm::vec3 here = offset + positionOf(o);
  if (hasComponent(o, "PatrolRoute")) {
    out.emplace_back();
    for (const auto& c : o.value("children", nlohmann::json::array()))
      out.back().push_back(here + positionOf(c));
  }
  for (const auto& c : o.value("children", nlohmann::json::array())) collectRoutes(c, here, out);
}

std::vector<std::vector<glm::vec3>> routesIn(const std::string& file) {
  std::vector<std::vector<glm::vec3>> out;
  const nlohmann::json doc = sceneFile(file);
  for (const auto& o : doc["objects"]) collectRoutes(o, glm::vec3(0.f), out);
  return out;
}

// Distance from `p` to the closed loop through `points`, on the ground plane.
float distanceToLoop(glm::vec3 p, const std::vector<glm::vec3>& points) {
  auto flat = [](glm::vec3 v) { return glm::vec2(v.x, v.z); };
  float best = 1e9f;
  for (size_t i = 0; i < points.size(); ++i) {
    glm::vec2 a = flat(points[i]), b = flat(points[(i + 1) % points.size()]), q = flat(p);
    glm::vec2 ab = b - a;
    float len2 = glm::dot(ab, ab);
    float t = len2 > 0 ? std::clamp(glm::dot(q - a, ab) / len2, 0.f, 1.f) : 0.f;
    best = std::min(best, glm::distance(q, a + ab * t));
  }
  return best;
}

// --- the scenes -------------------------------------------------------------------------------

struct Arena {
  std::string scene;
  std::string file;
  int routes;
  int enemies;      // made on routes 0, 1, ... at the start of `level`
  int level;        // the "Level" to play; 0 leaves it unset
  int sentryRoute;  // the route of the plain sentry who guards its post, or -1
};

// Level 2 of every mode makes three ragdoll enemies on routes 0 to 2 and counts two deaths. A
// plain sentry stands at its post on the last route, which the set-up never fills.
const Arena kMissions[] = {
    {"GamePlay", "game_play.json", 9, 3, 2, 8},
    {"GamePlay 1", "game_play_1.json", 9, 3, 2, 8},
    {"GamePlay 2", "game_play_2.json", 9, 3, 2, 8},
};
const Arena kTutorial = {"Tutorial", "tutorial.json", 1, 1, 0, -1};

// The sightings of an arena's patrolling enemies, the sentry left out.
std::vector<Sighting> patrolling(const std::vector<Sighting>& all, const Arena& a) {
  std::vector<Sighting> out;
  for (const Sighting& s : all)
    if (s.route != std::to_string(a.sentryRoute)) out.push_back(s);
  return out;
}

// The commands that choose the arena's level before it is loaded.
Steps chooseLevel(const Arena& a) {
  if (!a.level) return {};
  return {{"set Level " + std::to_string(a.level)}};
}

// The arena entered at its level, as most tests start.
Steps enterArena(const Arena& a) {
  return chooseLevel(a) + Steps{{"load " + a.scene, test_support::any()}};
}

void PrintTo(const Arena& a, std::ostream* os) {
  *os << a.scene;
}

std::string arenaName(const ::testing::TestParamInfo<Arena>& info) {
  std::string n = info.param.scene;
  std::replace(n.begin(), n.end(), ' ', '_');
  return n;
}

class EveryArena : public ::testing::TestWithParam<Arena> {};
class MissionArena : public ::testing::TestWithParam<Arena> {};

INSTANTIATE_TEST_SUITE_P(Scenes, EveryArena,
                         ::testing::Values(kMissions[0], kMissions[1], kMissions[2], kTutorial),
                         arenaName);
INSTANTIATE_TEST_SUITE_P(Missions, MissionArena, ::testing::ValuesIn(kMissions), arenaName);

TEST_P(EveryArena, LoadsWithoutAComplaintAndArmsThePlayer) {
  const Arena& a = GetParam();
  const auto r = playSteps(chooseLevel(a) + Steps{
                                                {"load " + a.scene},
                                                {"scene", a.scene},
                                                {"frames 2"},
                                                {"log", "none"},
                                                // Full health, holding the armoury's first weapon
                                                // (owned), all seven weapons in the set.
                                                {"fps hp", "100"},
                                                {"fps weapon", "1"},
                                                {"field WeaponSet.weapons", "7"},
                                            });
  EXPECT_EQ(r.err, "");  // no scene file refused
}

TEST_P(EveryArena, EnemiesStartOnTheirRoutesAndWalkAlongThem) {
  const Arena& a = GetParam();
  std::vector<std::vector<glm::vec3>> routes = routesIn(a.file);
  ASSERT_EQ(routes.size(), static_cast<size_t>(a.routes));
  std::string expected;
  for (int i = 0; i < a.enemies; ++i) expected += (i ? " " : "") + std::to_string(i);
  // The sentry stands where the scene put it, on its post; the others patrol routes 0, 1, ...
  auto onTheirRoutes = [&](const std::string& answer) {
    std::vector<Sighting> all = sightings(answer), moving = patrolling(all, a);
    if (a.sentryRoute >= 0) {
      ASSERT_EQ(all.size(), moving.size() + 1);
      const glm::vec3 post = routes[static_cast<size_t>(a.sentryRoute)][0];
      for (const Sighting& s : all) {
        if (s.route == std::to_string(a.sentryRoute)) {
          EXPECT_LT(glm::distance(s.at, post), 0.11f);
        }
      }
    }
    ASSERT_EQ(routesOf(moving), expected);
  };
  playSteps(enterArena(a) +
            Steps{
                {"fps enemies", inspectedBy([&](const std::string& answer, const Answers&) {
                   onTheirRoutes(answer);
                   // Standing on the start points.
                   std::vector<Sighting> before = patrolling(sightings(answer), a);
                   for (size_t i = 0; i < before.size() && i < routes.size(); ++i)
                     EXPECT_LT(glm::distance(before[i].at, routes[i][0]), 0.11f)
                         << "route " << before[i].route;
                 })},
                {"seconds 3", any()},
                {"fps enemies", inspectedBy([&](const std::string& answer, const Answers& earlier) {
                   onTheirRoutes(answer);
                   // Somewhere further along the loop, feet on the floor.
                   std::vector<Sighting> before =
                       patrolling(sightings(earlier.to("fps enemies").value_or("")), a);
                   std::vector<Sighting> after = patrolling(sightings(answer), a);
                   ASSERT_EQ(before.size(), after.size());
                   for (size_t i = 0; i < after.size() && i < routes.size(); ++i) {
                     SCOPED_TRACE("route " + after[i].route);
                     ASSERT_GE(routes[i].size(), 3u);
                     EXPECT_GT(glm::distance(after[i].at, before[i].at), 0.5f);
                     EXPECT_LT(distanceToLoop(after[i].at, routes[i]), 0.11f);
                     EXPECT_FLOAT_EQ(after[i].at.y, 0.f);
                   }
                 })},
            });
}

TEST_P(MissionArena, KillsCountOnlyRagdollsAndAHeadShotShowsItsLabel) {
  const Arena& a = GetParam();
  playSteps(enterArena(a) +
            Steps{
                {"field EnemySpawnScript.enemyCount", "2"},
                {"fps kill plain"},
                {"field EnemySpawnScript.enemyCount", "2", "a plain death is not counted"},
                {"active LevelManagerScript.headShotText", "false"},
                {"fps kill headshot"},
                {"field EnemySpawnScript.enemyCount", "1"},
                {"active LevelManagerScript.headShotText", "true"},
                // The part's own clip and the sound board's.
                {"sounds", allOf({hasWord("headshot"), hasWord("enemy_headshot")})},
                {"fps kill ragdoll"},
                {"field EnemySpawnScript.enemyCount", "0", "one less per ragdoll, exactly"},
                {"active LevelManagerScript.headShotText", "false",
                 "a ragdoll death takes the head-shot label away"},
                // The sentry and two of the three ragdolls are down: one patroller is left.
                {"fps enemies", inspectedBy([&](const std::string& answer, const Answers&) {
                   std::vector<Sighting> left = sightings(answer);
                   ASSERT_EQ(left.size(), 1u);
                   EXPECT_NE(left[0].route, std::to_string(a.sentryRoute));
                 })},
                {"seconds 3", any()},
                // Three bodies on the floor, two of them ragdolls, and the physics had nothing
                // to say.
                {"log", "none"},
            });
}

TEST_P(MissionArena, HealthKitsNearTheStartAreTakenByUse) {
  const Arena& a = GetParam();
  playSteps(
      enterArena(a) +
      Steps{
          // Two kits lie near the start, three more further in (corners, behind cover).
          {"tree HealthKits", wordCount(5)},
          {"fps use"},
          {"field LevelManagerScript.healChances", "1"},
          // The kit taken is gone; the others stay.
          {"tree HealthKits", inspectedBy([](const std::string& answer, const Answers& earlier) {
             std::vector<std::string> kits = wordsOf(earlier.to("tree HealthKits").value_or(""));
             std::vector<std::string> left = wordsOf(answer);
             ASSERT_EQ(left.size(), 4u);
             for (const std::string& kit : left) EXPECT_THAT(kits, Contains(kit));
           })},
          {"sounds", hasWord("pickup")},
          {"fps use"},
          {"field LevelManagerScript.healChances", "2"},
          // The nearest first: the two by the start are the ones taken.
          {"tree HealthKits", "HealthKits/HealthKit3 HealthKits/HealthKit4 HealthKits/HealthKit5"},
          {"fps use"},
          {"fps use"},
          {"fps use"},
          {"field LevelManagerScript.healChances", "5"},
          {"fps kits", "none"},
          {"fps use", "error: nothing Usable in the scene"},
      });
}

// Walking onto kits: the volume that follows the player takes them, one heal chance each, the
// pickup clip on the volume's own source each time, and the label goes 1.5 s after the first.
TEST_P(MissionArena, TwoKitsWalkedOntoASecondApartGiveTwoChancesAndOneLabelTime) {
  const Arena& a = GetParam();
  playSteps(enterArena(a) +
            Steps{
                {"field LevelManagerScript.healChances", "0"},
                {"sounds", any()},
                {"fps goto HealthKits/HealthKit1"},
                {"frames 1", any()},
                {"field LevelManagerScript.healChances", "1"},
                {"field LevelManagerScript.healChanceText", "1",
                 "the heal-chance label counts it in the same frame"},
                {"sounds", "kit_collect"},
                {"active Helthtriger.pickedhealth", "true"},
                {"fps kits",
                 "HealthKits/HealthKit2 HealthKits/HealthKit3 HealthKits/HealthKit4 "
                 "HealthKits/HealthKit5"},
                {"seconds 1", any()},
                {"fps goto HealthKits/HealthKit2"},
                {"frames 1", any()},
                {"field LevelManagerScript.healChances", "2"},
                {"sounds", "kit_collect"},
                {"seconds 0.45", any()},
                {"active Helthtriger.pickedhealth", "true", "1.47 s after the first pickup"},
                {"frames 3", any()},
                {"active Helthtriger.pickedhealth", "false",
                 "1.52 s after the first pickup, though 0.5 s after the second"},
                {"seconds 2", any()},
                {"active Helthtriger.pickedhealth", "false"},
                {"field LevelManagerScript.healChances", "2"},
                {"fps goto Nowhere", "error: no object Nowhere"},
            });
}

// With the effects switched off a kit still counts and shows its label, but makes no sound.
TEST_P(MissionArena, AKitTakenWithEffectsOffIsSilent) {
  const Arena& a = GetParam();
  playSteps(chooseLevel(a) + Steps{
                                 {"set SoundEffects 1"},
                                 {"load " + a.scene, any()},
                                 {"sounds", any()},
                                 {"fps goto HealthKits/HealthKit1"},
                                 {"frames 1", any()},
                                 {"field LevelManagerScript.healChances", "1"},
                                 {"active Helthtriger.pickedhealth", "true"},
                                 {"sounds", "none"},
                             });
}

// The label's 1.5 s are game time: a pause just after a pickup holds it on screen.
TEST_P(MissionArena, APauseHoldsThePickupLabelUntilTheGameRunsAgain) {
  const Arena& a = GetParam();
  playSteps(enterArena(a) + Steps{
                                {"fps goto HealthKits/HealthKit1"},
                                {"frames 1", any()},
                                {"click PauseButton"},
                                {"seconds 3", any()},
                                {"active Helthtriger.pickedhealth", "true"},
                                {"click ResumeButton"},
                                {"seconds 1.4", any()},
                                {"active Helthtriger.pickedhealth", "true"},
                                {"seconds 0.2", any()},
                                {"active Helthtriger.pickedhealth", "false"},
                            });
}

TEST_P(MissionArena, ABodyThatIsNoKitChangesNothing) {
  const Arena& a = GetParam();
  // The volume touches the floor from the start, and the pillar it is walked against (the
  // dressing's first pillar stands in the open on every map).
  playSteps(enterArena(a) + Steps{
                                {"frames 2", any()},
                                {"fps goto Dressing/Pillar1", "ok",
                                 "stopped by the pillar's own body, at arm's length"},
                                {"frames 2", any()},
                                {"field LevelManagerScript.healChances", "0"},
                                {"sounds", "none"},
                                {"active Helthtriger.pickedhealth", "false"},
                                {"fps kits", wordCount(5)},
                                {"tree Dressing", hasWord("Dressing/Pillar1")},
                            });
}

TEST_P(MissionArena, AKitUsedPlaysTheBoardsPickupSoundAndShowsNoLabel) {
  const Arena& a = GetParam();
  playSteps(enterArena(a) +
            Steps{
                {"sounds", any()},
                {"fps use"},
                {"frames 2", any()},
                {"sounds", "pickup", "the sound board's, not the touch volume's clip"},
                {"active Helthtriger.pickedhealth", "false"},
                {"field LevelManagerScript.healChances", "1"},
            });
}

TEST_P(MissionArena, PainShowsAtLowHealthAndDeathFailsTheMission) {
  const Arena& a = GetParam();
  playSteps(enterArena(a) + Steps{
                                {"log", any()},
                                {"active LevelManagerScript.painFade", "false"},
                                {"fps hurt 70", any()},
                                {"active LevelManagerScript.painFade", "false",
                                 "30 hit points left is not yet pain"},
                                {"fps hurt 10", any()},
                                {"active LevelManagerScript.painFade", "true"},
                                {"fps hp", "20"},
                                {"log", "none", "alive, nothing failed"},
                                {"fps hurt 30"},
                                {"fps hp", atMost(0)},
                                {"log", "LevelFailed"},
                                {"fps hurt 5", "error: the player is dead"},
                                {"seconds 2", any()},
                                // A mission waits for its results; only the tutorial starts
                                // again by itself.
                                {"scene", a.scene},
                            });
}

TEST_P(MissionArena, APatrolComesIntoViewAndFiresTheSameWayEveryRun) {
  const Arena& a = GetParam();
  const Steps steps = enterArena(a) + Steps{
                                          {"fps hp", "100"},
                                          {"seconds 10", any()},
                                          {"fps hp", below(100)},
                                          {"sounds", hasWord("enemy_fire")},
                                      };
  const auto r = playSteps(steps);
  EXPECT_EQ(playSteps(steps).out, r.out);  // the seed fixes every shot's spread
}

// The level table of the scene file, row by row, against what the set-up makes of each level.
TEST_P(MissionArena, EveryLevelOfTheTableSetsUpItsRow) {
  const Arena& a = GetParam();
  const nlohmann::json doc = sceneFile(a.file);
  nlohmann::json levels;
  for (const auto& o : doc["objects"])
    if (o["name"] == "GameController")
      for (const auto& c : o["components"])
        if (c["type"] == "LevelManagerScript") levels = c["levels"];
  ASSERT_EQ(levels.size(), 20u);
  Steps steps;
  for (int level = 1; level <= 20; ++level) {
    const nlohmann::json& row = levels[static_cast<size_t>(level - 1)];
    const int total = row["totalNoOfEnemies"].get<int>(), count = row["enemiesCount"].get<int>();
    SCOPED_TRACE("level " + std::to_string(level));
    EXPECT_GE(count, 1);
    EXPECT_LE(count, total);
    ASSERT_LE(total, a.routes - 1) << "every enemy needs a route of its own, the post aside";
    std::string routes;
    for (int j = 0; j < total; ++j) routes += (j ? " " : "") + std::to_string(j);
    const std::string why = "level " + std::to_string(level);
    steps = steps + Steps{
                        {"set Level " + std::to_string(level), any()},
                        {"load " + a.scene, any()},
                        {"field EnemySpawnScript.enemyCount", std::to_string(count), why},
                        {"fps enemies",
                         satisfies("the patrols on routes " + Expect::quoted(routes),
                                   [&a, routes](const std::string& answer) {
                                     return routesOf(patrolling(sightings(answer), a)) == routes;
                                   }),
                         why},
                        {"field LevelManagerScript.healChances", level == 1 ? "1" : "0", why},
                        {"log", "none", why},
                    };
  }
  playSteps(steps);
}

TEST_P(MissionArena, MusicAndEffectsFollowTheSavedSwitches) {
  const Arena& a = GetParam();
  struct Switches {
    const char* music;
    const char* effects;
    const char* musicOn;
    const char* effectsOn;
  };
  Steps steps = chooseLevel(a);
  for (const Switches& s : {Switches{"0", "0", "true", "true"}, Switches{"1", "0", "false", "true"},
                            Switches{"0", "1", "true", "false"}})
    steps = steps + Steps{
                        {std::string("set Music ") + s.music},
                        {std::string("set SoundEffects ") + s.effects},
                        {"load " + a.scene},
                        {"active LevelManagerScript.backgroundMusic", s.musicOn},
                        {"active LevelManagerScript.soundEffects", s.effectsOn},
                    };
  playSteps(steps);
}

TEST(TutorialArena, TheRoomStartsAgainAfterThePlayerDies) {
  playSteps({
      {"load Tutorial", any()},
      {"log", any()},
      {"fps hurt 200"},
      {"fps hp", "-100"},
      {"seconds 2", any()},
      {"scene", "Tutorial"},
      {"fps hp", "100", "a fresh player"},
      {"fps enemies",
       satisfies("one enemy",
                 [](const std::string& answer) { return sightings(answer).size() == 1; })},
      {"log", allOf({contains("the scene starts again"), lacks("LevelFailed")})},
  });
}

// --- in process ---------------------------------------------------------------------------------

// A ragdoll that explodes, sinks through the floor or comes apart still prints "ok" over the
// driver, so the bodies are looked at directly.
TEST(ArenaRagdoll, AKilledEnemyFallsInOnePieceOntoTheFloor) {
  for (const Arena& a : kMissions) {
    SCOPED_TRACE(a.scene);
    app::GameOptions options;
    options.store = ":memory:";
    app::Game game(options);
    app::Driver driver(game.engine());
    ASSERT_EQ(driver.execute("set Level " + std::to_string(a.level)), "ok");
    ASSERT_EQ(driver.execute("load " + a.scene), "ok");
    ASSERT_EQ(driver.execute("fps kill ragdoll"), "ok");
    fps::EnemyAgent* dead = nullptr;
    for (fps::EnemyAgent* e : game.engine().scene()->findAll<fps::EnemyAgent>())
      if (e->ragdollActive()) dead = e;
    ASSERT_NE(dead, nullptr);
    std::vector<fps::BodyPart*> parts = dead->bodyParts();
    ASSERT_GT(parts.size(), 2u);
    glm::vec3 fellAt = dead->transform().position();

    ASSERT_EQ(driver.execute("seconds 4"), "ok");
    fps::BodyPart* body = nullptr;
    for (fps::BodyPart* p : parts)
      if (p->kind == static_cast<int32_t>(fps::BodyPartKind::Body)) body = p;
    ASSERT_NE(body, nullptr);
    glm::vec3 torso = body->transform().position();
    glm::vec2 drift(torso.x - fellAt.x, torso.z - fellAt.z);
    EXPECT_LT(glm::length(drift), 2.5f) << "the torso was thrown across the arena";
    for (fps::BodyPart* p : parts) {
      SCOPED_TRACE(p->object().name());
      auto* rb = p->object().getComponent<engine::RigidBody>();
      ASSERT_NE(rb, nullptr);
      EXPECT_FALSE(rb->isKinematic());
      glm::vec3 at = p->transform().position();
      EXPECT_GT(at.y, -0.05f) << "under the floor";
      EXPECT_LT(at.y, 1.f) << "still standing";
      EXPECT_LT(glm::distance(at, torso), 1.2f) << "came off its joint";
      EXPECT_LT(glm::length(rb->velocity()), 0.5f) << "still moving";
    }
    EXPECT_EQ(driver.execute("log"), "none");
  }
}

// The mission set-up makes its enemies from these; a copy must be a whole enemy by itself.
TEST(ArenaTemplates, CopiesOfTheEnemyTemplatesPatrolAndDieTheirOwnWay) {
  for (const Arena& a : kMissions) {
    SCOPED_TRACE(a.scene);
    app::GameOptions options;
    options.store = ":memory:";
    app::Game game(options);
    app::Driver driver(game.engine());
    ASSERT_EQ(driver.execute("set Level " + std::to_string(a.level)), "ok");
    ASSERT_EQ(driver.execute("load " + a.scene), "ok");
    engine::Scene& scene = *game.engine().scene();
    std::vector<fps::PatrolRoute*> routes = scene.findAll<fps::PatrolRoute>();
    ASSERT_FALSE(routes.empty());
    fps::PatrolRoute* route = routes[0];

    struct Case {
      const char* name;
      bool ragdoll;
    };
    for (const Case c : {Case{"EnemyRagdoll", true}, Case{"EnemyPlain", false}}) {
      SCOPED_TRACE(c.name);
      const engine::SceneObject* original = scene.findTemplate(c.name);
      ASSERT_NE(original, nullptr);
      fps::EnemyAgent* agent = nullptr;
      game.engine().dispatch([&] {
        engine::SceneObject& copy =
            scene.instantiate(*original, route->point(0), glm::quat(1, 0, 0, 0));
        agent = copy.getComponent<fps::EnemyAgent>();
        if (agent) agent->patrolRoute = route;
      });
      ASSERT_NE(agent, nullptr);
      EXPECT_EQ(agent->ragdollBodies().size() > 1, c.ragdoll);
      for (fps::BodyPart* part : agent->bodyParts()) {
        if (auto* joint = part->object().getComponent<engine::Joint>()) {
          ASSERT_NE(joint->connectedBody, nullptr);
          EXPECT_EQ(joint->connectedBody->parent(), &agent->object()) << "joined to the template";
        }
      }
      glm::vec3 start = agent->transform().position();
      ASSERT_EQ(driver.execute("seconds 1"), "ok");
      EXPECT_GT(glm::distance(agent->transform().position(), start), 0.5f);
      EXPECT_LT(distanceToLoop(agent->transform().position(), {route->point(0), route->point(1)}),
                0.05f);
      game.engine().dispatch([&] { agent->applyDamage(agent->hitPoints, fps::HitInfo{}); });
      EXPECT_TRUE(agent->isDead());
      EXPECT_EQ(agent->ragdollActive(), c.ragdoll);
      ASSERT_EQ(driver.execute("seconds 1"), "ok");
    }
    EXPECT_EQ(driver.execute("log"), "none");
  }
}

// --- the game's catalogue ----------------------------------------------------------------------

TEST(SceneFileCatalogueTest, EverySceneOfTheGameIsAFileThatLoads) {
  app::registerGameTypes();
  engine::Engine engine;
  std::vector<std::string> messages = engine::registerSceneFiles(engine, FPS_SCENES_DIR);
  EXPECT_THAT(messages, IsEmpty());
  const std::vector<std::string> catalogue = {"Splash",     "MainMenu",   "GamePlay",
                                              "GamePlay 1", "GamePlay 2", "Tutorial",
                                              "Game Play",  "Game Over",  "Main Menu"};
  EXPECT_THAT(engine.sceneNames(), ::testing::UnorderedElementsAreArray(catalogue));
  // A mission scene needs a level to set up; the level selection always writes one first.
  engine.store().setInt("Level", 1);
  // The vehicle run needs a vehicle; the garage's Next always writes one first.
  engine.store().setInt("Vehicle", 1);
  for (const std::string& name : catalogue) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(engine.hasScene(name));
    engine.log().take();
    EXPECT_TRUE(engine.loadScene(name));
    ASSERT_NE(engine.scene(), nullptr);
    EXPECT_EQ(engine.scene()->name(), name);
    EXPECT_THAT(engine.log().take(), IsEmpty());
    engine.runFrames(2);
    EXPECT_EQ(engine.scene()->name(), name);
  }
}

// The game itself starts from its catalogue of scenes, reading each file at its first load: the
// same catalogue, and every scene of it loads from there.
TEST(SceneFileCatalogueTest, TheGameKnowsEverySceneByNameAndLoadsEachFromItsFile) {
  app::Game game(app::GameOptions{1.0 / 60.0, ":memory:", "", 1});
  engine::Engine& engine = game.engine();
  EXPECT_THAT(game.refusedSceneFiles(), IsEmpty());
  EXPECT_THAT(engine.sceneNames(), ::testing::UnorderedElementsAre(
                                       "Splash", "MainMenu", "GamePlay", "GamePlay 1", "GamePlay 2",
                                       "Tutorial", "Game Play", "Game Over", "Main Menu"));
  engine.store().setInt("Level", 1);
  engine.store().setInt("Vehicle", 1);
  for (int round = 0; round < 2; ++round)  // the second time from the kept parse
    for (const std::string& name : engine.sceneNames()) {
      SCOPED_TRACE(name);
      engine.log().take();
      EXPECT_TRUE(engine.loadScene(name));
      ASSERT_NE(engine.scene(), nullptr);
      EXPECT_EQ(engine.scene()->name(), name);
      EXPECT_THAT(engine.log().take(), IsEmpty());
    }
}

}  // namespace
