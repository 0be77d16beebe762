// An enemy that never lowers the counter (one body, no ragdoll) must not pass for one that does:
// in every mission scene neither kind wears the other's main colour (the one that covers most of
// it), so a player who kills a sentry and sees "Enemies Left" unchanged has seen that it was
// something else.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/game.h"
#include "engine/engine.h"
#include "engine/mesh_shape.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "fps/enemy_agent.h"

namespace {

struct Look {
  std::string path;
  std::vector<glm::vec3> colours;
  glm::vec3 main{0.f};
};

float surface(const engine::MeshShape& m) {
  constexpr float pi = 3.14159265f;
  switch (m.shape) {
    case 0:
      return 2 * (m.size.x * m.size.y + m.size.y * m.size.z + m.size.x * m.size.z);
    case 1:
      return 4 * pi * m.radius * m.radius;
    default:
      return 2 * pi * m.radius * std::max(m.height - 2 * m.radius, 0.f) +
             4 * pi * m.radius * m.radius;
  }
}

Look lookOf(engine::SceneObject& enemy) {
  Look look{enemy.path(), {}, {}};
  std::vector<std::pair<glm::vec3, float>> areas;
  enemy.visit([&](engine::SceneObject& o) {
    for (engine::MeshShape* m : o.getComponents<engine::MeshShape>()) {
      look.colours.push_back(m->color);
      auto same = std::find_if(areas.begin(), areas.end(), [&](const auto& a) {
        return glm::length(a.first - m->color) < 1e-3f;
      });
      if (same == areas.end())
        areas.push_back({m->color, surface(*m)});
      else
        same->second += surface(*m);
    }
  });
  // Dark trims (boots, treads, hair) are alike on anything; the main colour is the brightest
  // that covers most.
  float most = -1;
  for (const auto& [colour, area] : areas)
    if (std::max({colour.r, colour.g, colour.b}) > 0.3f && area > most) {
      most = area;
      look.main = colour;
    }
  return look;
}

// What the death rule counts: more than one ragdoll body.
bool counts(engine::SceneObject& enemy) {
  int bodies = 0;
  enemy.visit(
      [&](engine::SceneObject& o) { bodies += o.getComponent<engine::RigidBody>() ? 1 : 0; });
  return bodies > 1;
}

bool wears(const Look& who, glm::vec3 colour) {
  return std::any_of(who.colours.begin(), who.colours.end(),
                     [&](glm::vec3 c) { return glm::length(c - colour) < 0.2f; });
}

TEST(EnemyLooks, EnemiesThatDoNotCountNeverWearTheMainColourOfThoseThatDo) {
  for (const char* scene : {"GamePlay", "GamePlay 1", "GamePlay 2"}) {
    SCOPED_TRACE(scene);
    app::GameOptions options;
    options.store = ":memory:";
    app::Game game(options);
    game.engine().store().setInt("Level", 20);  // the most enemies
    std::ostringstream err;
    ASSERT_FALSE(game.loadStartScene(scene, err)) << err.str();
    game.engine().runFrames(1);
    std::vector<Look> counted, uncounted;
    auto sort = [&](engine::SceneObject& enemy) {
      (counts(enemy) ? counted : uncounted).push_back(lookOf(enemy));
    };
    for (fps::EnemyAgent* agent : game.engine().scene()->findAll<fps::EnemyAgent>())
      sort(agent->object());
    // The templates too: a scene may make either kind.
    for (engine::SceneObject* t : game.engine().scene()->templates())
      if (t->getComponent<fps::EnemyAgent>()) sort(*t);
    ASSERT_FALSE(counted.empty());
    ASSERT_FALSE(uncounted.empty());
    for (const Look& u : uncounted)
      for (const Look& c : counted) {
        EXPECT_FALSE(wears(u, c.main)) << u.path << " wears the main colour of " << c.path << " ("
                                       << c.main.r << ", " << c.main.g << ", " << c.main.b << ")";
        EXPECT_FALSE(wears(c, u.main)) << c.path << " wears the main colour of " << u.path;
      }
  }
}

}  // namespace
