// The mission set-up of the mission controller: the row of the level played, the player's spawn
// point, the enemies made on their routes, the music and effects switches, the first level's heal
// chance, and what happens when the scene's content breaks the table's limits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "missions/enemy.h"
#include "missions/levels_data.h"
#include "tests/fps/fps_world.h"

namespace missions_test {
namespace {

using engine::SceneObject;
using missions::LevelsData;
using ::testing::HasSubstr;

// It differs from the count in each row used here, so a counter that kept its value can be told
// from one the set-up wrote.
constexpr int32_t kSceneCount = 7;  // the counter's value in the scene, before the set-up

// The total is how many enemies are made and the count how many deaths the mission asks for. The
// two may differ.
LevelsData row(int32_t total, int32_t count) {
  LevelsData r;
  r.totalNoOfEnemies = total;
  r.enemiesCount = count;
  return r;
}

// The fixture builds a full mission scene, lets the test change it, and then starts it. The set-up
// runs as part of the load, so its results can be read as soon as loadMission returns. The members
// are public because the broken-content cases change them from lambdas outside the class.
class MissionSetup : public fps_test::FpsWorld {
 public:
  // Open to the broken-content cases below.
  using FpsWorld::mission;
  // These pointers belong to the scene loaded last. Each load fills them anew, so a test that
  // loads several times must not keep old ones.
  std::vector<SceneObject*> spawns;
  std::vector<fps::PatrolRoute*> routes;
  SceneObject* ragdollTemplate = nullptr;
  SceneObject* plainTemplate = nullptr;
  SceneObject* music = nullptr;
  SceneObject* effects = nullptr;
  SceneObject* controls = nullptr;
  SceneObject* buttons = nullptr;
  SceneObject* pause = nullptr;
  SceneObject* endAnims = nullptr;
  SceneObject* heal = nullptr;
  engine::Label* countLabel = nullptr;

  // A mission with five spawn points, five two-point routes, a ragdoll and a plain template and
  // three rows (level 1: 2 of 2, level 2: 5 made and 3 to kill, level 3: none); `tweak` changes
  // the content before the scene starts. "Level" is 2 unless the test stores another.
  void loadMission(const std::function<void(engine::Scene&)>& tweak = {}) {
    // The store gives 0 for a key that was never set, so 0 counts as not chosen here. A test that
    // wants level 0 has to store it inside `tweak`, which runs after this line.
    if (eng.store().getInt("Level") == 0) eng.store().setInt("Level", 2);
    load([this, tweak](engine::Scene& s) {
      addGround(s);
      addPlayer(s, {0, 0, -10});
      addMission(s, kSceneCount);
      mission->fpsPlayer = &player->object();
      // The lists are emptied first because one test may load the mission several times, and
      // pointers from the scene before must not stay in them.
      spawns.clear();
      for (int i = 0; i < 5; ++i) {
        SceneObject& p = s.createObject("Spawn" + std::to_string(i));
        p.transform.setLocalPosition({2.f * i, 0.9f, -5});
        // Each point is turned 30 degrees further than the last, so the player's rotation shows
        // which one was used as well as the position does.
        p.transform.setLocalRotation(glm::angleAxis(glm::radians(30.f * i), glm::vec3(0, 1, 0)));
        spawns.push_back(&p);
      }
      mission->spawnPoints = spawns;
      routes.clear();
      for (int i = 0; i < 5; ++i) {
        float x = -8.f + 4.f * i;
        routes.push_back(&addRoute(s, {{x, 0, 10}, {x, 0, 14}}, "Route" + std::to_string(i)));
        // The first point of each route has its own turn as well, in steps of 10 degrees, so an
        // enemy that took its rotation from another route is caught.
        routes.back()->object().child(0)->transform.setLocalRotation(
            glm::angleAxis(glm::radians(10.f * i), glm::vec3(0, 1, 0)));
      }
      // Both are made as templates, which the search for enemies does not return. Otherwise made()
      // would count two more than the set-up created.
      ragdollTemplate = &addEnemy(s, {}, true, nullptr, "Ragdoll", true).agent->object();
      plainTemplate = &addEnemy(s, {}, false, nullptr, "Plain", true).agent->object();
      ragdollTemplate->addComponent<missions::Enemy>();
      plainTemplate->addComponent<missions::Enemy>();
      // The order matters to the tests that replay the draws: 0 picks the ragdoll and 1 the plain
      // enemy.
      mission->instantiateEnemies = {ragdollTemplate, plainTemplate};
      // Level n uses the row at n - 1, so level 2 reads row(5, 3).
      mission->levels = {row(2, 2), row(5, 3), row(0, 0)};

      music = &s.createObject("Music");
      effects = &s.createObject("Effects");
      controls = &s.createObject("Controls");
      // The controls and buttons start switched off, and the pause panel and end image are left
      // on, so the set-up has to change each of them for the checks to pass.
      controls->setActive(false);
      buttons = &s.createObject("Buttons");
      buttons->setActive(false);
      pause = &s.createObject("Pause");
      endAnims = &s.createObject("EndAnims");
      heal = &s.createObject("Heal", buttons);
      heal->addComponent<engine::Button>();
      mission->backgroundMusic = music;
      mission->soundEffects = effects;
      mission->playerControlCanvas = controls;
      mission->playerButtonsControls = buttons;
      mission->pausePanel = pause;
      mission->endAnimsImg = endAnims;
      mission->healButton = heal;
      countLabel = &s.createObject("Count").addComponent<engine::Label>();
      counter->enemyCountText = countLabel;
      // The tweak comes last, so it can replace anything built above, yet it still runs before the
      // scene starts and the set-up reads the content.
      if (tweak) tweak(s);
    });
  }

  // The enemies the set-up made, in the order it made them.
  std::vector<fps::EnemyAgent*> made() const { return eng.scene()->findAll<fps::EnemyAgent>(); }

  // The lines are taken out of the log, so in a loop of loads each pass sees only the messages of
  // its own load.
  std::vector<std::string> logged() { return eng.log().take(); }
};

TEST_F(MissionSetup, ALevelSetsItselfUpFromItsRow) {
  loadMission();
  EXPECT_EQ(mission->levelPrefs, 2);
  EXPECT_EQ(counter->enemyCount, 3);
  std::vector<fps::EnemyAgent*> enemies = made();
  ASSERT_EQ(enemies.size(), 5u) << "every enemy of the row, not just the ones to kill";
  EXPECT_EQ(counter->enemies.size(), 5u);
  EXPECT_EQ(mission->wayPoints, routes);
  EXPECT_FALSE(endAnims->activeSelf());
  EXPECT_FALSE(pause->activeSelf());
  EXPECT_TRUE(controls->activeSelf());
  EXPECT_TRUE(buttons->activeSelf());
  EXPECT_FALSE(heal->getComponent<engine::Button>()->interactable);
  // Complete content must log nothing, which is what gives the single-line checks of the broken
  // cases their meaning.
  EXPECT_THAT(logged(), ::testing::IsEmpty());

  // The counter holds its value straight after the load, but the label is read only after a frame
  // has run.
  eng.runFrames(1);
  EXPECT_EQ(countLabel->text, "Enemies Left: 3");
}

TEST_F(MissionSetup, OnlyTheFirstLevelStartsWithAHealChance) {
  struct Case {
    int32_t level;
    int32_t healChances;
  };
  for (const Case c : {Case{1, 1}, Case{2, 0}, Case{3, 0}}) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    eng.store().setInt("Level", c.level);
    loadMission([](engine::Scene&) {});
    EXPECT_EQ(mission->healChances, c.healChances);
  }
}

TEST_F(MissionSetup, TheHealChanceOfTheSceneIsResetBeforeTheLevelGrantsOne) {
  // Level 2 grants no chance, so the 4 from the scene must be overwritten and not kept or added
  // to.
  loadMission([this](engine::Scene&) { mission->healChances = 4; });
  EXPECT_EQ(mission->healChances, 0);
}

TEST_F(MissionSetup, EnemyJStartsOnAndPatrolsRouteJ) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The seed is set before the load because the set-up draws its numbers during it. Several
    // seeds are tried to show that the pairing of enemy and route does not depend on the draws.
    eng.random().seed(seed);
    loadMission();
    std::vector<fps::EnemyAgent*> enemies = made();
    ASSERT_EQ(enemies.size(), 5u);
    for (size_t j = 0; j < enemies.size(); ++j) {
      SCOPED_TRACE("enemy " + std::to_string(j));
      const SceneObject& start = *routes[j]->object().child(0);
      EXPECT_EQ(enemies[j]->patrolRoute, routes[j]);
      EXPECT_EQ(enemies[j]->object().parent(), nullptr);
      EXPECT_LT(glm::distance(enemies[j]->transform().position(), start.transform.position()),
                1e-5f);
      // The dot product of two unit quaternions is 1 for the same rotation. This bound allows
      // about half a degree, far less than the 10 degrees between neighbouring routes.
      EXPECT_GT(glm::dot(enemies[j]->transform().rotation(), start.transform.rotation()),
                1 - 1e-5f);
    }
  }
}

// rIndx comes first, then one template per enemy, each in [0, n).
TEST_F(MissionSetup, TheDrawsPickTheSpawnPointAndThenATemplatePerEnemy) {
  for (uint32_t seed : {1u, 7u, 99u, 2024u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    eng.random().seed(seed);
    loadMission();
    // A second generator with the same seed replays the set-up's draws. It must be asked in the
    // same order and with the same ranges, so an extra draw in the set-up would shift the rest and
    // fail here.
    engine::Random expected(seed);
    int32_t spawn = expected.range(0, 5);
    EXPECT_EQ(mission->rIndx, spawn);
    EXPECT_LT(glm::distance(player->transform().position(),
                            spawns[static_cast<size_t>(spawn)]->transform.position()),
              1e-5f);
    EXPECT_GT(glm::dot(player->transform().rotation(),
                       spawns[static_cast<size_t>(spawn)]->transform.rotation()),
              1 - 1e-5f);
    std::vector<fps::EnemyAgent*> enemies = made();
    ASSERT_EQ(enemies.size(), 5u);
    for (size_t j = 0; j < enemies.size(); ++j) {
      bool ragdoll = expected.range(0, 2) == 0;
      // A ragdoll is recognised by having more than one body, which the plain enemy lacks.
      EXPECT_EQ(enemies[j]->ragdollBodies().size() > 1, ragdoll) << "enemy " << j;
    }
  }
}

TEST_F(MissionSetup, TheMissionCountsItsRowsDeathsNotItsEnemies) {
  // Only ragdolls count: every template is the ragdoll so that each death lowers the counter.
  loadMission([this](engine::Scene&) { mission->instantiateEnemies = {ragdollTemplate}; });
  std::vector<fps::EnemyAgent*> enemies = made();
  ASSERT_EQ(enemies.size(), 5u);
  // Three deaths use up the row's count, and the label goes from 2 to 1 to 0.
  for (int k = 0; k < 3; ++k) {
    eng.dispatch([&] { enemies[static_cast<size_t>(k)]->applyDamage(500, fps::HitInfo{}); });
    eng.runFrames(1);
    EXPECT_EQ(countLabel->text, "Enemies Left: " + std::to_string(2 - k));
  }
  EXPECT_EQ(counter->enemyCount, 0);
  // Five enemies were made for a count of three, so a fourth can still die. The counter is not
  // held at zero and goes on to -1.
  eng.dispatch([&] { enemies[3]->applyDamage(500, fps::HitInfo{}); });
  eng.runFrames(1);
  EXPECT_EQ(countLabel->text, "Enemies Left: -1");
}

TEST_F(MissionSetup, ARowWithoutEnemiesMakesNone) {
  // A negative total is treated like zero: no enemy is made and nothing is logged. The row's count
  // still reaches the counter, which is why it reads 1.
  for (int32_t total : {0, -3}) {
    SCOPED_TRACE(total);
    eng.store().setInt("Level", 3);
    loadMission([this, total](engine::Scene&) { mission->levels[2] = row(total, 1); });
    EXPECT_TRUE(made().empty());
    EXPECT_EQ(counter->enemyCount, 1);
    EXPECT_THAT(logged(), ::testing::IsEmpty());
  }
}

TEST_F(MissionSetup, MusicAndEffectsFollowTheirSwitches) {
  struct Case {
    int32_t music, effects;
    bool musicOn, effectsOn;
  };
  // Stored 0 means on, and anything else means off. The last case covers values other than 0 and
  // 1, and the controller must keep them as they were stored.
  const Case cases[] = {{0, 0, true, true},
                        {1, 0, false, true},
                        {0, 1, true, false},
                        {1, 1, false, false},
                        {2, -1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("Music " + std::to_string(c.music) + ", SoundEffects " +
                 std::to_string(c.effects));
    eng.store().setInt("Music", c.music);
    eng.store().setInt("SoundEffects", c.effects);
    // Each object starts the other way round, so the set-up must switch it.
    loadMission([this, c](engine::Scene&) {
      music->setActive(!c.musicOn);
      effects->setActive(!c.effectsOn);
    });
    EXPECT_EQ(music->activeSelf(), c.musicOn);
    EXPECT_EQ(effects->activeSelf(), c.effectsOn);
    EXPECT_EQ(mission->musicPrefs, c.music);
    EXPECT_EQ(mission->soundEffectsPrefs, c.effects);
  }
}

// --- content that breaks the limits: one line on the log, the step left out, the rest done ----

TEST_F(MissionSetup, ALevelWithoutARowMakesNoEnemiesAndKeepsTheCounter) {
  // The table has rows for levels 1 to 3, so 0 and 4 lie just outside it. The smallest int32_t is
  // included because taking 1 from it to get an index would overflow.
  for (int32_t level : {0, 4, 99, -1, std::numeric_limits<int32_t>::min()}) {
    SCOPED_TRACE("level " + std::to_string(level));
    // The level is stored in the tweak because loadMission replaces a stored 0 with 2 before it
    // builds the scene.
    loadMission([this, level](engine::Scene&) { eng.store().setInt("Level", level); });
    EXPECT_TRUE(made().empty());
    EXPECT_EQ(counter->enemyCount, kSceneCount);
    EXPECT_EQ(mission->levelPrefs, level);
    EXPECT_TRUE(controls->activeSelf()) << "the steps that need no row still run";
    EXPECT_EQ(mission->healChances, 0);
    std::vector<std::string> log = logged();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], HasSubstr("\"Level\" " + std::to_string(level) + " has no row"));
  }
}

TEST_F(MissionSetup, AnEmptyTableIsNoRowForAnyLevel) {
  eng.store().setInt("Level", 1);
  loadMission([this](engine::Scene&) { mission->levels.clear(); });
  EXPECT_TRUE(made().empty());
  EXPECT_EQ(counter->enemyCount, kSceneCount);
  EXPECT_EQ(mission->healChances, 1) << "the first level's heal needs no row";
  // ElementsAre with one matcher also demands that the log holds exactly one line.
  EXPECT_THAT(logged(), ::testing::ElementsAre(HasSubstr("in its 0 levels")));
}

// One way to break the content and what is left after it. The name becomes part of the test's
// name, so it may hold only letters and digits. `logged` is a piece of the expected line, not the
// whole of it.
struct Broken {
  const char* name;
  std::function<void(MissionSetup&)> breakIt;
  const char* logged;
  size_t enemies;     // made despite it
  bool playerPlaced;  // at a spawn point
};

class BrokenContent : public MissionSetup, public ::testing::WithParamInterface<Broken> {};

TEST_P(BrokenContent, LogsOneLineAndDoesTheRest) {
  const Broken& b = GetParam();
  // The player is added at height 0 but stands at 0.9. The spawn points lie at z = -5 and the
  // start at z = -10, so the two places cannot be confused.
  const glm::vec3 sceneStart(0, 0.9f, -10);
  loadMission([&](engine::Scene&) { b.breakIt(*this); });
  std::vector<std::string> log = logged();
  ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
  EXPECT_THAT(log[0], HasSubstr(b.logged));
  EXPECT_EQ(made().size(), b.enemies);
  for (fps::EnemyAgent* e : made()) EXPECT_NE(e->patrolRoute, nullptr);
  // The counter takes the row's 3 even when fewer enemies, or none, could be made.
  EXPECT_EQ(counter->enemyCount, 3);
  EXPECT_TRUE(buttons->activeSelf());
  bool atStart = glm::distance(player->transform().position(), sceneStart) < 1e-5f;
  EXPECT_EQ(atStart, !b.playerPlaced);
}

// These cases run on level 2, whose row makes five enemies and asks for three deaths. Four good
// spawn points are refused just as none are: the player then stays at the scene's start, while the
// enemies are still made.
INSTANTIATE_TEST_SUITE_P(
    Limits, BrokenContent,
    ::testing::Values(
        Broken{"FourSpawnPoints", [](MissionSetup& m) { m.mission->spawnPoints.pop_back(); },
               "4 spawn points, 5 needed", 5, false},
        Broken{"NoSpawnPoints", [](MissionSetup& m) { m.mission->spawnPoints.clear(); },
               "0 spawn points, 5 needed", 5, false},
        Broken{"EmptySpawnPoints",
               [](MissionSetup& m) {
                 // The list keeps its five entries, so it passes the count check and the fault
                 // shows only at the entry drawn. As each entry is empty, the result does not
                 // depend on the draw.
                 for (auto*& p : m.mission->spawnPoints) p = nullptr;
               },
               "is none; the player stays", 5, false},
        Broken{"NoTemplates", [](MissionSetup& m) { m.mission->instantiateEnemies.clear(); },
               "no enemy templates", 0, true},
        Broken{"FewerRoutesThanEnemies",
               [](MissionSetup& m) {
                 // Routes that are switched off do not count, so two of the five are left and only
                 // the first two enemies are made.
                 for (int i = 2; i < 5; ++i)
                   m.routes[static_cast<size_t>(i)]->object().setActive(false);
               },
               "wants 5 enemies but the scene has 2 patrol routes", 2, true},
        Broken{"ARouteWithoutAStartPoint",
               [](MissionSetup& m) {
                 SceneObject& r = m.routes[1]->object();
                 // The later child goes first, so the index of the other one is not affected by
                 // its removal. Only enemy 1 loses its start, and the other four are still made.
                 r.scene().destroy(*r.child(1));
                 r.scene().destroy(*r.child(0));
               },
               "has no start point; enemy 1 is not made", 4, true},
        Broken{"AnEmptyTemplate",
               [](MissionSetup& m) { m.mission->instantiateEnemies = {nullptr}; },
               "enemy template 0 is none; no enemy is made from it", 0, true},
        Broken{"ATemplateWithoutAnAgent",
               [](MissionSetup& m) {
                 // The template exists but has no agent, which is told apart from an empty entry
                 // by a message of its own.
                 SceneObject& bare = m.mission->scene().createTemplate("Bare");
                 m.mission->instantiateEnemies = {&bare};
               },
               "Bare) carries no EnemyAgent; no enemy is made from it", 0, true},
        Broken{"NoPlayer", [](MissionSetup& m) { m.mission->fpsPlayer = nullptr; },
               "has no fpsPlayer", 5, false},
        Broken{"AHealButtonWithoutAButton",
               [](MissionSetup& m) {
                 m.mission->healButton = &m.mission->scene().createObject("NotAButton");
               },
               "a Button on healButton", 5, true}),
    [](const ::testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

// A template entry that breaks a limit drops only the enemies drawn onto it.
TEST_F(MissionSetup, OnlyTheEnemiesDrawnOntoABrokenTemplateAreLeftOut) {
  eng.random().seed(5);
  loadMission([this](engine::Scene&) { mission->instantiateEnemies[1] = nullptr; });
  engine::Random expected(5);
  // This draw stands for the spawn point. It is thrown away so that the next five line up with the
  // enemies' templates.
  expected.range(0, 5);
  size_t good = 0;
  for (int j = 0; j < 5; ++j) good += expected.range(0, 2) == 0 ? 1 : 0;
  // These two checks guard the test itself: if the seed drew only one of the entries, the
  // comparison below would show nothing about leaving some enemies out.
  ASSERT_GT(good, 0u);
  ASSERT_LT(good, 5u) << "pick a seed that draws both entries";
  EXPECT_EQ(made().size(), good);
  // The broken entry is reported once, however many enemies were drawn onto it.
  EXPECT_THAT(logged(), ::testing::ElementsAre(HasSubstr("enemy template 1 is none")));
  for (fps::EnemyAgent* e : made()) EXPECT_GT(e->ragdollBodies().size(), 1u);
}

TEST_F(MissionSetup, NothingButTheControllerStillSetsUpWhatItCan) {
  loadMission([this](engine::Scene&) {
    mission->fpsPlayer = nullptr;
    mission->backgroundMusic = nullptr;
    mission->soundEffects = nullptr;
    mission->playerControlCanvas = nullptr;
    mission->playerButtonsControls = nullptr;
    mission->pausePanel = nullptr;
    mission->endAnimsImg = nullptr;
    mission->healButton = nullptr;
  });
  std::vector<std::string> log = logged();
  // The eight missing references are gathered into a single line, so each name is looked for in
  // that same line.
  ASSERT_EQ(log.size(), 1u);
  for (const char* name : {"fpsPlayer", "backgroundMusic", "soundEffects", "playerControlCanvas",
                           "playerButtonsControls", "pausePanel", "endAnimsImg", "healButton"})
    EXPECT_THAT(log[0], HasSubstr(name));
  EXPECT_EQ(made().size(), 5u);
  EXPECT_EQ(counter->enemyCount, 3);
}

// Builds its own small scene because the shared fixture's mission comes with a counter. The level
// has one row, one template and one route, just enough for one enemy.
TEST(MissionSetupAlone, WithoutACounterTheEnemiesAreStillMade) {
  app::registerGameTypes();
  engine::Engine eng;
  eng.store().setInt("Level", 1);
  missions::LevelManagerScript* mission = nullptr;
  eng.registerScene("M", [&](engine::Scene& s, std::string&) {
    mission = &s.createObject("Mission").addComponent<missions::LevelManagerScript>();
    SceneObject& t = s.createTemplate("T");
    t.addComponent<fps::EnemyAgent>();
    SceneObject& r = s.createObject("Route");
    r.addComponent<fps::PatrolRoute>();
    // The first child of the route is its start point, without which the enemy would not be made.
    s.createObject("Start", &r);
    mission->instantiateEnemies = {&t};
    mission->levels = {row(1, 1)};
    return true;
  });
  ASSERT_TRUE(eng.loadScene("M"));
  EXPECT_EQ(eng.scene()->findAll<fps::EnemyAgent>().size(), 1u);
  EXPECT_EQ(mission->healChances, 1);
  // The search is for one line among others, because this bare mission also leaves the references
  // to the player, the panels and the buttons unset.
  std::vector<std::string> log = eng.log().take();
  EXPECT_THAT(log, ::testing::Contains(HasSubstr("no EnemySpawnScript")));
}

}  // namespace
}  // namespace missions_test
