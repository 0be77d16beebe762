// Markers for the scene to put on enemies; the enemy counter gathers the Enemy ones.
#pragma once

#include "engine/scene_script.h"

namespace missions {

class Enemy : public engine::SceneScript {};

class BossEnemy : public engine::SceneScript {};

}  // namespace missions
