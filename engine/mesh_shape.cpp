/*
 * Holds a fixed table of named looks and ties the fields of the drawn components to the names
 * reflection reaches them by. Both the lookup and the list of names walk the same table, so a new
 * row is at once found, accepted and listed. The check on a shape's look joins the two: it asks
 * the lookup, and on a miss builds its message from the list.
 */
#include "engine/mesh_shape.h"

#include <array>

#include "engine/reflection.h"

namespace engine {

namespace {

// The game's looks. The level's art picks them by name, and so do objects drawn from their
// collider by the words in their names (platform/renderer.cpp), so both read alike.
constexpr std::array<Look, 8> kLooks = {{
    {"enemy", {0.9f, 0.22f, 0.12f}, ""},
    {"enemy head", {0.92f, 0.68f, 0.52f}, ""},
    {"medkit", {0.95f, 0.95f, 0.95f}, "medkit"},
    {"floor", {0.58f, 0.6f, 0.58f}, "tiles"},
    {"terrain", {0.58f, 0.6f, 0.58f}, "concrete"},
    {"wall", {0.7f, 0.66f, 0.6f}, "brick"},
    {"wood", {0.62f, 0.45f, 0.26f}, "wood"},
    {"metal", {0.42f, 0.5f, 0.56f}, "metal"},
}};

// The result is the error text, and an empty string means the value is accepted. An empty look
// passes because it means none was chosen.
std::string checkLook(const std::string& look) {
  if (look.empty() || namedLook(look)) return {};
  return "no look named \"" + look + "\" (the looks: " + lookNames() + ")";
}

}  // namespace

// The match is exact, so "Enemy" or an empty name gives null. The pointer leads into a constant
// table and stays valid for the whole run.
const Look* namedLook(std::string_view name) {
  for (const Look& l : kLooks)
    if (l.name == name) return &l;
  return nullptr;
}

std::string lookNames() {
  std::string out;
  for (const Look& l : kLooks) {
    if (!out.empty()) out += ", ";
    out += l.name;
  }
  return out;
}

// Only `look` has a check attached; the other fields, `pattern` included, are bound without one.
void reflect(ClassBuilder<MeshShape>& c) {
  c.field("shape", &MeshShape::shape)
      .field("size", &MeshShape::size)
      .field("radius", &MeshShape::radius)
      .field("height", &MeshShape::height)
      .field("center", &MeshShape::center)
      .field("color", &MeshShape::color)
      .field("pattern", &MeshShape::pattern)
      .field("opacity", &MeshShape::opacity)
      .field("look", &MeshShape::look, &checkLook);
}

void reflect(ClassBuilder<PointLight>& c) {
  c.field("color", &PointLight::color)
      .field("intensity", &PointLight::intensity)
      .field("range", &PointLight::range)
      .field("center", &PointLight::center);
}

void reflect(ClassBuilder<Sky>& c) {
  c.field("color", &Sky::color).field("daylight", &Sky::daylight);
}

}  // namespace engine
