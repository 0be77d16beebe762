#include "missions/fps_rules.h"

#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "engine/of_scene.h"
#include "foundation/audio_script.h"
#include "fps/enemy_agent.h"
#include "fps/events.h"
#include "fps/player_controller.h"
#include "missions/enemy_spawn_script.h"
#include "missions/level_manager_script.h"
#include "missions/saturating_add.h"
#include "shop/weapon_selection.h"

namespace missions {

namespace {

using foundation::AudioScript;

constexpr float kPainHitPoints = 25.f;

void setActive(engine::SceneObject* o, bool on) {
  if (o) o->setActive(on);
}

engine::FrameRoutine RestartScene(engine::Engine& eng, std::string scene) {
  co_await engine::WaitRealSeconds{kRestartAfterDeathSeconds};
  eng.loadScene(scene);
}

void onPlayerDamaged(fps::PlayerController& player) {
  if (player.hitPoints > kPainHitPoints) return;
  if (LevelManagerScript* lm = engine::ofRunningScene<LevelManagerScript>())
    setActive(lm->painFade, true);
}

void onPlayerHealed(fps::PlayerController& player, bool fullAmount) {
  LevelManagerScript* lm = engine::ofRunningScene<LevelManagerScript>();
  if (!lm) return;
  if (fullAmount) setActive(lm->painFade, false);
  if (player.hitPoints <= kPainHitPoints) setActive(lm->painFade, true);
}

void onPlayerDied(fps::PlayerController& player) {
  if (LevelManagerScript* lm = engine::ofRunningScene<LevelManagerScript>()) {
    lm->LevelFailed();
    return;
  }
  // No mission to fail (the tutorial): the player gets the scene again.
  engine::Engine& eng = player.engine();
  eng.log().write("The player died without a mission controller; the scene starts again");
  player.StartRoutine(RestartScene(eng, player.scene().name()));
}

void onEnemyDiedRagdoll(fps::EnemyAgent& /*enemy*/, bool firstDeath) {
  if (firstDeath)
    if (EnemySpawnScript* counter = engine::ofRunningScene<EnemySpawnScript>())
      counter->enemyCount = saturatingAdd(counter->enemyCount, -1);
  if (LevelManagerScript* lm = engine::ofRunningScene<LevelManagerScript>()) lm->HideHeadShotText();
}

void onKillingHeadShot(fps::EnemyAgent& /*enemy*/, fps::BodyPart& /*part*/) {
  if (LevelManagerScript* lm = engine::ofRunningScene<LevelManagerScript>())
    setActive(lm->headShotText, true);
  if (AudioScript* board = engine::ofRunningScene<AudioScript>()) board->PlayHeadShotSound();
}

void onUsed(fps::PlayerController& /*player*/, engine::SceneObject& used) {
  if (!used.compareTag("Usable")) return;
  // A kit is only worth taking where there is a mission to keep the heal chance.
  LevelManagerScript* lm = engine::ofRunningScene<LevelManagerScript>();
  if (!lm) return;
  lm->addHealChance();
  used.setActive(false);
  if (AudioScript* board = engine::ofRunningScene<AudioScript>()) board->PlayPickupHealthSound();
}

int32_t weaponStartPosition() {
  return saturatingAdd(shop::WeaponSelection::activeObjectIdx, 1);
}

// The set gives the player every weapon, but the switch offers only what the armoury sold: the
// free first weapon and those whose key ("Weapon2".."Weapon6") is set. Positions past the
// armoury's six have no key and are never locked; the fallback (0) is no armoury weapon.
bool weaponOffered(int32_t position) {
  if (position <= 0) return false;
  if (position == 1 || position > 6) return true;
  engine::Engine* e = engine::Engine::currentOrNull();
  return e && e->store().getInt("Weapon" + std::to_string(position)) != 0;
}

}  // namespace

void installFpsRules() {
  fps::Events& e = fps::events();
  e.playerDamaged = onPlayerDamaged;
  e.playerHealed = onPlayerHealed;
  e.playerDied = onPlayerDied;
  e.enemyDiedRagdoll = onEnemyDiedRagdoll;
  e.enemyDiedPlain = nullptr;  // the game does nothing for a death without a ragdoll
  e.killingHeadShot = onKillingHeadShot;
  e.used = onUsed;
  e.weaponStartPosition = weaponStartPosition;
  e.weaponOffered = weaponOffered;
}

}  // namespace missions
