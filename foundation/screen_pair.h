// A screen of the menu scene is two objects switched together: the panel with its widgets and
// the object that carries the screen's script. The panel goes first, so that the script's
// activation hook, which runs inside the switch, already finds its panel shown.
#pragma once

namespace engine {
class SceneObject;
}

namespace foundation {

void ShowScreen(engine::SceneObject* panel, engine::SceneObject* scriptObject);
void HideScreen(engine::SceneObject* panel, engine::SceneObject* scriptObject);

}  // namespace foundation
