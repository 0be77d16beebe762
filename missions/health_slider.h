// A marker for the scene to put beside a health display; it holds nothing and does nothing.
#pragma once

#include "engine/scene_script.h"

namespace missions {

class HealthSlider : public engine::SceneScript {};

}  // namespace missions
