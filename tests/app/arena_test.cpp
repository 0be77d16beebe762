// The mission arenas and the tutorial room, played over the real binary through the driver: the
// scenes load cleanly, the enemies patrol and fire, and kills, kits and the player's death run the
// game's rules. Plus two checks in process: every scene file of the catalogue loads, and a killed
// enemy falls as one ragdoll.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "app/game_binary.h"
#include "app/game_registry.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/scene_file.h"
#include "fps/body_part.h"
#include "fps/enemy_agent.h"
#include "fps/patrol_route.h"

namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using app_test::play;
using app_test::Played;
using app_test::readFile;
using app_test::splitOn;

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
std::string chooseLevel(const Arena& a) {
  return a.level ? "set Level " + std::to_string(a.level) + "\n" : "";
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
  Played r = play("load " + a.scene + "\nscene\nframes 2\nlog\nfps hp\nfps weapon\n" +
                      "field WeaponSet.weapons\n",
                  chooseLevel(a));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");  // no scene file refused
  // Full health, holding the armoury's first weapon (owned), all seven weapons in the set.
  EXPECT_THAT(r.lines, ::testing::ElementsAre("ok", a.scene, "ok", "none", "100", "1", "7"));
}

TEST_P(EveryArena, EnemiesStartOnTheirRoutesAndWalkAlongThem) {
  const Arena& a = GetParam();
  std::vector<std::vector<glm::vec3>> routes = routesIn(a.file);
  ASSERT_EQ(routes.size(), static_cast<size_t>(a.routes));
  Played r = play("load " + a.scene + "\nfps enemies\nseconds 3\nfps enemies\n", chooseLevel(a));
  ASSERT_EQ(r.lines.size(), 4u) << r.out << r.err;
  std::vector<Sighting> allBefore = sightings(r.lines[1]), allAfter = sightings(r.lines[3]);
  std::vector<Sighting> before = patrolling(allBefore, a), after = patrolling(allAfter, a);
  if (a.sentryRoute >= 0) {
    // The sentry stands where the scene put it, on its post.
    ASSERT_EQ(allBefore.size(), before.size() + 1) << r.lines[1];
    ASSERT_EQ(allAfter.size(), after.size() + 1) << r.lines[3];
    const glm::vec3 post = routes[static_cast<size_t>(a.sentryRoute)][0];
    for (const std::vector<Sighting>* all : {&allBefore, &allAfter})
      for (const Sighting& s : *all) {
        if (s.route != std::to_string(a.sentryRoute)) continue;
        EXPECT_LT(glm::distance(s.at, post), 0.11f);
      }
  }
  std::string expected;
  for (int i = 0; i < a.enemies; ++i) expected += (i ? " " : "") + std::to_string(i);
  ASSERT_EQ(routesOf(before), expected);
  ASSERT_EQ(routesOf(after), expected);
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE("route " + before[i].route);
    const std::vector<glm::vec3>& route = routes[i];
    ASSERT_GE(route.size(), 3u);
    // Standing on the start point, then somewhere further along the loop, feet on the floor.
    EXPECT_LT(glm::distance(before[i].at, route[0]), 0.11f);
    EXPECT_GT(glm::distance(after[i].at, before[i].at), 0.5f);
    EXPECT_LT(distanceToLoop(after[i].at, route), 0.11f);
    EXPECT_FLOAT_EQ(after[i].at.y, 0.f);
  }
}

TEST_P(MissionArena, KillsCountOnlyRagdollsAndAHeadShotShowsItsLabel) {
  const Arena& a = GetParam();
  Played r = play("load " + a.scene +
                      "\n"
                      "field EnemySpawnScript.enemyCount\n"       // 1
                      "fps kill plain\n"                          // 2
                      "field EnemySpawnScript.enemyCount\n"       // 3
                      "active LevelManagerScript.headShotText\n"  // 4
                      "fps kill headshot\n"                       // 5
                      "field EnemySpawnScript.enemyCount\n"       // 6
                      "active LevelManagerScript.headShotText\n"  // 7
                      "sounds\n"                                  // 8
                      "fps kill ragdoll\n"                        // 9
                      "field EnemySpawnScript.enemyCount\n"       // 10
                      "active LevelManagerScript.headShotText\n"  // 11
                      "fps enemies\n"                             // 12
                      "seconds 3\n"                               // 13
                      "log\n",                                    // 14
                  chooseLevel(a));
  ASSERT_EQ(r.lines.size(), 15u) << r.out << r.err;
  EXPECT_EQ(r.lines[1], "2");
  EXPECT_EQ(r.lines[2], "ok");
  EXPECT_EQ(r.lines[3], "2") << "a plain death is not counted";
  EXPECT_EQ(r.lines[4], "false");
  EXPECT_EQ(r.lines[5], "ok");
  EXPECT_EQ(r.lines[6], "1");
  EXPECT_EQ(r.lines[7], "true");
  // The part's own clip and the sound board's.
  std::vector<std::string> sounds = splitOn(r.lines[8], ' ');
  EXPECT_THAT(sounds, Contains("headshot"));
  EXPECT_THAT(sounds, Contains("enemy_headshot"));
  EXPECT_EQ(r.lines[9], "ok");
  EXPECT_EQ(r.lines[10], "0") << "one less per ragdoll, exactly";
  EXPECT_EQ(r.lines[11], "false") << "a ragdoll death takes the head-shot label away";
  // The sentry and two of the three ragdolls are down: one patroller is left.
  std::vector<Sighting> left = sightings(r.lines[12]);
  ASSERT_EQ(left.size(), 1u) << r.lines[12];
  EXPECT_NE(left[0].route, std::to_string(a.sentryRoute));
  // Three bodies on the floor, two of them ragdolls, and the physics had nothing to say.
  EXPECT_EQ(r.lines[14], "none");
}

TEST_P(MissionArena, HealthKitsNearTheStartAreTakenByUse) {
  const Arena& a = GetParam();
  Played r = play("load " + a.scene +
                      "\n"
                      "tree HealthKits\n"                       // 1
                      "fps use\n"                               // 2
                      "field LevelManagerScript.healChances\n"  // 3
                      "tree HealthKits\n"                       // 4
                      "sounds\n"                                // 5
                      "fps use\n"                               // 6
                      "field LevelManagerScript.healChances\n"  // 7
                      "tree HealthKits\n"                       // 8
                      "fps use\n"                               // 9
                      "fps use\n"                               // 10
                      "fps use\n"                               // 11
                      "field LevelManagerScript.healChances\n"  // 12
                      "fps kits\n"                              // 13
                      "fps use\n",                              // 14
                  chooseLevel(a));
  ASSERT_EQ(r.lines.size(), 15u) << r.out << r.err;
  // Two kits lie near the start, three more further in (corners, behind cover).
  std::vector<std::string> kits = splitOn(r.lines[1], ' ');
  ASSERT_EQ(kits.size(), 5u) << r.lines[1];
  EXPECT_EQ(r.lines[2], "ok");
  EXPECT_EQ(r.lines[3], "1");
  // The kit taken is gone; the others stay.
  std::vector<std::string> left = splitOn(r.lines[4], ' ');
  ASSERT_EQ(left.size(), 4u) << r.lines[4];
  for (const std::string& kit : left) EXPECT_THAT(kits, Contains(kit));
  EXPECT_THAT(splitOn(r.lines[5], ' '), Contains("pickup"));
  EXPECT_EQ(r.lines[6], "ok");
  EXPECT_EQ(r.lines[7], "2");
  // The nearest first: the two by the start are the ones taken.
  EXPECT_EQ(r.lines[8], "HealthKits/HealthKit3 HealthKits/HealthKit4 HealthKits/HealthKit5");
  EXPECT_EQ(r.lines[9], "ok");
  EXPECT_EQ(r.lines[10], "ok");
  EXPECT_EQ(r.lines[11], "ok");
  EXPECT_EQ(r.lines[12], "5");
  EXPECT_EQ(r.lines[13], "none");
  EXPECT_EQ(r.lines[14], "error: nothing Usable in the scene");
}

// Walking onto kits: the volume that follows the player takes them, one heal chance each, the
// pickup clip on the volume's own source each time, and the label goes 1.5 s after the first.
TEST_P(MissionArena, TwoKitsWalkedOntoASecondApartGiveTwoChancesAndOneLabelTime) {
  const Arena& a = GetParam();
  Played r = play("load " + a.scene +
                      "\n"
                      "field LevelManagerScript.healChances\n"     // 1
                      "sounds\n"                                   // 2
                      "fps goto HealthKits/HealthKit1\n"           // 3
                      "frames 1\n"                                 // 4
                      "field LevelManagerScript.healChances\n"     // 5
                      "field LevelManagerScript.healChanceText\n"  // 6
                      "sounds\n"                                   // 7
                      "active Helthtriger.pickedhealth\n"          // 8
                      "fps kits\n"                                 // 9
                      "seconds 1\n"                                // 10
                      "fps goto HealthKits/HealthKit2\n"           // 11
                      "frames 1\n"                                 // 12
                      "field LevelManagerScript.healChances\n"     // 13
                      "sounds\n"                                   // 14
                      "seconds 0.45\n"                             // 15
                      "active Helthtriger.pickedhealth\n"          // 16
                      "frames 3\n"                                 // 17
                      "active Helthtriger.pickedhealth\n"          // 18
                      "seconds 2\n"                                // 19
                      "active Helthtriger.pickedhealth\n"          // 20
                      "field LevelManagerScript.healChances\n"     // 21
                      "fps goto Nowhere\n",                        // 22
                  chooseLevel(a));
  ASSERT_EQ(r.lines.size(), 23u) << r.out << r.err;
  EXPECT_EQ(r.lines[1], "0");
  EXPECT_EQ(r.lines[3], "ok");
  EXPECT_EQ(r.lines[5], "1");
  EXPECT_EQ(r.lines[6], "1") << "the heal-chance label counts it in the same frame";
  EXPECT_EQ(r.lines[7], "kit_collect");
  EXPECT_EQ(r.lines[8], "true");
  EXPECT_EQ(r.lines[9],
            "HealthKits/HealthKit2 HealthKits/HealthKit3 HealthKits/HealthKit4 "
            "HealthKits/HealthKit5");
  EXPECT_EQ(r.lines[11], "ok");
  EXPECT_EQ(r.lines[13], "2");
  EXPECT_EQ(r.lines[14], "kit_collect");
  EXPECT_EQ(r.lines[16], "true") << "1.47 s after the first pickup";
  EXPECT_EQ(r.lines[18], "false") << "1.52 s after the first pickup, though 0.5 s after the second";
  EXPECT_EQ(r.lines[20], "false");
  EXPECT_EQ(r.lines[21], "2");
  EXPECT_EQ(r.lines[22], "error: no object Nowhere");
}

// With the effects switched off a kit still counts and shows its label, but makes no sound.
TEST_P(MissionArena, AKitTakenWithEffectsOffIsSilent) {
  const Arena& a = GetParam();
  Played r = play("load " + a.scene +
                      "\n"
                      "sounds\n"                                // 1
                      "fps goto HealthKits/HealthKit1\n"        // 2
                      "frames 1\n"                              // 3
                      "field LevelManagerScript.healChances\n"  // 4
                      "active Helthtriger.pickedhealth\n"       // 5
                      "sounds\n",                               // 6
                  chooseLevel(a) + "set SoundEffects 1\n");
  ASSERT_EQ(r.lines.size(), 7u) << r.out << r.err;
  EXPECT_EQ(r.lines[2], "ok");
  EXPECT_EQ(r.lines[4], "1");
  EXPECT_EQ(r.lines[5], "true");
  EXPECT_EQ(r.lines[6], "none");
}

// The label's 1.5 s are game time: a pause just after a pickup holds it on screen.
TEST_P(MissionArena, APauseHoldsThePickupLabelUntilTheGameRunsAgain) {
  const Arena& a = GetParam();
  Played r = play("load " + a.scene +
                      "\n"
                      "fps goto HealthKits/HealthKit1\n"    // 1
                      "frames 1\n"                          // 2
                      "click PauseButton\n"                 // 3
                      "seconds 3\n"                         // 4
                      "active Helthtriger.pickedhealth\n"   // 5
                      "click ResumeButton\n"                // 6
                      "seconds 1.4\n"                       // 7
                      "active Helthtriger.pickedhealth\n"   // 8
                      "seconds 0.2\n"                       // 9
                      "active Helthtriger.pickedhealth\n",  // 10
                  chooseLevel(a));
  ASSERT_EQ(r.lines.size(), 11u) << r.out << r.err;
  EXPECT_EQ(r.lines[1], "ok");
  EXPECT_EQ(r.lines[3], "ok");
  EXPECT_EQ(r.lines[5], "true");
  EXPECT_EQ(r.lines[6], "ok");
  EXPECT_EQ(r.lines[8], "true");
  EXPECT_EQ(r.lines[10], "false");
}

TEST_P(MissionArena, ABodyThatIsNoKitChangesNothing) {
  const Arena& a = GetParam();
  // The volume touches the floor from the start, and the pillar it is walked against (the
  // dressing's first pillar stands in the open on every map).
  Played r = play("load " + a.scene +
                      "\n"
                      "frames 2\n"                              // 1
                      "fps goto Dressing/Pillar1\n"             // 2
                      "frames 2\n"                              // 3
                      "field LevelManagerScript.healChances\n"  // 4
                      "sounds\n"                                // 5
                      "active Helthtriger.pickedhealth\n"       // 6
                      "fps kits\n"                              // 7
                      "tree Dressing\n",                        // 8
                  chooseLevel(a));
  ASSERT_EQ(r.lines.size(), 9u) << r.out << r.err;
  EXPECT_EQ(r.lines[2], "ok") << "stopped by the pillar's own body, at arm's length";
  EXPECT_EQ(r.lines[4], "0");
  EXPECT_EQ(r.lines[5], "none");
  EXPECT_EQ(r.lines[6], "false");
  EXPECT_EQ(splitOn(r.lines[7], ' ').size(), 5u) << r.lines[7];
  EXPECT_THAT(splitOn(r.lines[8], ' '), Contains("Dressing/Pillar1"));
}

TEST_P(MissionArena, AKitUsedPlaysTheBoardsPickupSoundAndShowsNoLabel) {
  const Arena& a = GetParam();
  Played r = play("load " + a.scene +
                      "\n"
                      "sounds\n"                                 // 1
                      "fps use\n"                                // 2
                      "frames 2\n"                               // 3
                      "sounds\n"                                 // 4
                      "active Helthtriger.pickedhealth\n"        // 5
                      "field LevelManagerScript.healChances\n",  // 6
                  chooseLevel(a));
  ASSERT_EQ(r.lines.size(), 7u) << r.out << r.err;
  EXPECT_EQ(r.lines[2], "ok");
  EXPECT_EQ(r.lines[4], "pickup") << "the sound board's, not the touch volume's clip";
  EXPECT_EQ(r.lines[5], "false");
  EXPECT_EQ(r.lines[6], "1");
}

TEST_P(MissionArena, PainShowsAtLowHealthAndDeathFailsTheMission) {
  const Arena& a = GetParam();
  Played r = play("load " + a.scene +
                      "\n"
                      "log\n"                                 // 1
                      "active LevelManagerScript.painFade\n"  // 2
                      "fps hurt 70\n"                         // 3
                      "active LevelManagerScript.painFade\n"  // 4
                      "fps hurt 10\n"                         // 5
                      "active LevelManagerScript.painFade\n"  // 6
                      "fps hp\n"                              // 7
                      "log\n"                                 // 8
                      "fps hurt 30\n"                         // 9
                      "fps hp\n"                              // 10
                      "log\n"                                 // 11
                      "fps hurt 5\n"                          // 12
                      "seconds 2\n"                           // 13
                      "scene\n",                              // 14
                  chooseLevel(a));
  ASSERT_EQ(r.lines.size(), 15u) << r.out << r.err;
  EXPECT_EQ(r.lines[2], "false");
  EXPECT_EQ(r.lines[4], "false") << "30 hit points left is not yet pain";
  EXPECT_EQ(r.lines[6], "true");
  EXPECT_EQ(r.lines[7], "20");
  EXPECT_EQ(r.lines[8], "none") << "alive, nothing failed";
  EXPECT_EQ(r.lines[9], "ok");
  EXPECT_LE(std::stof(r.lines[10]), 0.f);
  EXPECT_EQ(r.lines[11], "LevelFailed");
  EXPECT_EQ(r.lines[12], "error: the player is dead");
  // A mission waits for its results; only the tutorial starts again by itself.
  EXPECT_EQ(r.lines[14], a.scene);
}

TEST_P(MissionArena, APatrolComesIntoViewAndFiresTheSameWayEveryRun) {
  const Arena& a = GetParam();
  const std::string script = "load " + a.scene + "\nfps hp\nseconds 10\nfps hp\nsounds\n";
  Played r = play(script, chooseLevel(a));
  ASSERT_EQ(r.lines.size(), 5u) << r.out << r.err;
  EXPECT_EQ(r.lines[1], "100");
  EXPECT_LT(std::stof(r.lines[3]), 100.f);
  EXPECT_THAT(splitOn(r.lines[4], ' '), Contains("enemy_fire"));
  EXPECT_EQ(play(script, chooseLevel(a)).out, r.out);  // the seed fixes every shot's spread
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
  std::string script;
  for (int level = 1; level <= 20; ++level)
    script += "set Level " + std::to_string(level) + "\nload " + a.scene +
              "\nfield EnemySpawnScript.enemyCount\nfps enemies\n"
              "field LevelManagerScript.healChances\nlog\n";
  Played r = play(script);
  ASSERT_EQ(r.lines.size(), 20u * 6) << r.out << r.err;
  for (int level = 1; level <= 20; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const nlohmann::json& row = levels[static_cast<size_t>(level - 1)];
    const int total = row["totalNoOfEnemies"].get<int>(), count = row["enemiesCount"].get<int>();
    EXPECT_GE(count, 1);
    EXPECT_LE(count, total);
    ASSERT_LE(total, a.routes - 1) << "every enemy needs a route of its own, the post aside";
    const size_t at = static_cast<size_t>(level - 1) * 6;
    EXPECT_EQ(r.lines[at + 2], std::to_string(count));
    std::string routes;
    for (int j = 0; j < total; ++j) routes += (j ? " " : "") + std::to_string(j);
    EXPECT_EQ(routesOf(patrolling(sightings(r.lines[at + 3]), a)), routes);
    EXPECT_EQ(r.lines[at + 4], level == 1 ? "1" : "0");
    EXPECT_EQ(r.lines[at + 5], "none");
  }
}

TEST_P(MissionArena, MusicAndEffectsFollowTheSavedSwitches) {
  const Arena& a = GetParam();
  std::string script;
  for (const char* switches :
       {"set Music 0\nset SoundEffects 0\n", "set Music 1\nset SoundEffects 0\n",
        "set Music 0\nset SoundEffects 1\n"})
    script += std::string(switches) + "load " + a.scene +
              "\nactive LevelManagerScript.backgroundMusic\n"
              "active LevelManagerScript.soundEffects\n";
  Played r = play(script, chooseLevel(a));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_THAT(r.lines, ::testing::ElementsAre("ok", "ok", "ok", "true", "true",   //
                                              "ok", "ok", "ok", "false", "true",  //
                                              "ok", "ok", "ok", "true", "false"));
}

TEST(TutorialArena, TheRoomStartsAgainAfterThePlayerDies) {
  Played r = play(
      "load Tutorial\n"
      "log\n"           // 1
      "fps hurt 200\n"  // 2
      "fps hp\n"        // 3
      "seconds 2\n"     // 4
      "scene\n"         // 5
      "fps hp\n"        // 6
      "fps enemies\n"   // 7
      "log\n");         // 8
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 9u) << r.out;
  EXPECT_EQ(r.lines[2], "ok");
  EXPECT_EQ(r.lines[3], "-100");
  EXPECT_EQ(r.lines[5], "Tutorial");
  EXPECT_EQ(r.lines[6], "100") << "a fresh player";
  EXPECT_EQ(sightings(r.lines[7]).size(), 1u);
  EXPECT_THAT(r.lines[8], HasSubstr("the scene starts again"));
  EXPECT_THAT(r.lines[8], ::testing::Not(HasSubstr("LevelFailed")));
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
      EXPECT_FALSE(rb->isKinematic);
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
