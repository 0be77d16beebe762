// What the window draws for an object: one box, sphere or capsule of one colour, optionally with a
// surface pattern. The game's art is made of these, built in code, so nothing is loaded from files.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/reflection_fwd.h"

namespace engine {

class MeshShape final : public Component {
 public:
  int32_t shape = 0;      // a ShapeKind (engine/physics.h): box, sphere, capsule
  glm::vec3 size{1.f};    // box: full extents
  float radius = 0.5f;    // sphere, capsule
  float height = 2.f;     // capsule: total height along local Y
  glm::vec3 center{0.f};  // offset in the object's local space
  glm::vec3 color{0.7f};  // linear RGB, 0..1
  // A surface drawn over the colour: "tiles", "concrete", "wood", "metal", "brick", or "medkit"
  // (a white box with a red cross on every face). Empty or unknown: the plain colour.
  std::string pattern;
  // Below 1 the shape is drawn see-through, over the rest of the world (a ghost car).
  float opacity = 1.f;
  // One of the game's looks by name (see namedLook), which gives the colour and the pattern in
  // place of the two above. Empty: they are drawn as given. A scene file naming a look that does
  // not exist is refused.
  std::string look;
};

// A colour with its surface pattern: what a shape looks like. Drawn shapes that have no colour of
// their own (a collider shown as it is) get one from their names.
struct Look {
  std::string_view name;
  glm::vec3 color{0.7f};
  std::string_view pattern;  // a MeshShape pattern name; empty for the plain colour
};
// The look of that name, or null.
const Look* namedLook(std::string_view name);
// Every look's name, for messages: "enemy, enemy head, ...".
std::string lookNames();

// A lamp's light: shapes within `range` metres of `center` (in the object's local space) are lit
// in its colour, fading to nothing at the range. The renderer takes the few nearest the eye.
class PointLight final : public Component {
 public:
  glm::vec3 color{1.f, 0.9f, 0.7f};
  float intensity = 1.f;
  float range = 8.f;
  glm::vec3 center{0.f};
};

// The sky a camera sees, on the camera's object: its colour (instead of the camera's background)
// and how much of the day's sun and sky light the world: 1 is broad day, 0 night, a dark sky and a
// faint moon, with the point lights doing the rest.
class Sky final : public Component {
 public:
  glm::vec3 color{0.2f, 0.3f, 0.4f};
  float daylight = 1.f;
};

// Registers the components the renderer reads ("MeshShape", "PointLight", "Sky"). Idempotent.
void registerRenderTypes();

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(ClassBuilder<MeshShape>& c);
void reflect(ClassBuilder<PointLight>& c);
void reflect(ClassBuilder<Sky>& c);

}  // namespace engine
