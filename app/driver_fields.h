// Reading a script's fields through the reflection registry, for the driver's `field` and
// `active`: a path into the value and its one-line text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Component;
class SceneObject;
struct TypeDesc;
struct FieldInfo;
}  // namespace engine

namespace app {

struct FieldValue {
  const engine::TypeDesc* type = nullptr;
  void* value = nullptr;
  // A field behind accessors has no address: it is read through its getter from `owner`.
  const engine::FieldInfo* accessed = nullptr;
  void* owner = nullptr;
};

// Follows "name", "name[i]", "name[i].sub", "ref.sub" (into a referenced component) from a
// component's fields; nothing, with the reason in `why`, for a bad path, a missing field, an
// index outside a list or a step through a null reference.
std::optional<FieldValue> resolveField(engine::Component& target, std::string_view path,
                                       std::string& why);

// The driver's text of a value: numbers, true/false, texts as such; a Label (or an object
// carrying one) as its text, a Slider as its value, a Button as "interactable" or "not
// interactable", a Camera as its field of view; another reference as its path and "active" or
// "inactive"; null as "none"; a list or an event list as its length.
std::string describeValue(const FieldValue& v);

// The object a reference field points at (a component's object); nullptr for null.
// Sets `isReference` to false for a field that holds no reference.
engine::SceneObject* referencedObject(const FieldValue& v, bool& isReference);

}  // namespace app
