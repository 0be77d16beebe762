/*
 * Reads a script's value by a path such as "wheels[2].radius" and prints it. resolveField follows
 * the path step by step through the reflection data and yields a FieldValue, which holds either
 * the address of the value or an owner and a field to read through accessors. describeValue turns
 * that into text by kind, and referencedObject finds the object behind a reference. A FieldValue
 * points into live objects, so use it before running game code that may destroy them.
 */
#include "app/driver_fields.h"

#include <cstdint>

#include "app/driver_text.h"
#include "engine/audio.h"
#include "engine/component.h"
#include "engine/events.h"
#include "engine/reflection.h"
#include "engine/scene_object.h"
#include "engine/ui.h"

namespace app {

namespace {

using engine::Kind;

// A step name runs up to the next '.' or '['.
size_t nameEnd(std::string_view path, size_t from) {
  // In "wheels[0].name" a search from 0 gives 6, and one from 10 gives 14, the path's length.
  size_t e = path.find_first_of(".[", from);
  return e == std::string_view::npos ? path.size() : e;
}

std::string objectText(const engine::SceneObject& o) {
  return o.path() + (o.activeInHierarchy() ? " active" : " inactive");
}

// Widgets read as what a player sees of them.
std::optional<std::string> widgetText(const engine::Component& c) {
  if (auto* l = dynamic_cast<const engine::Label*>(&c)) return l->text;
  if (auto* s = dynamic_cast<const engine::Slider*>(&c)) return formatFloat(s->value);
  if (auto* b = dynamic_cast<const engine::Button*>(&c))
    return b->interactable ? "interactable" : "not interactable";
  if (auto* cam = dynamic_cast<const engine::Camera*>(&c)) return formatFloat(cam->fieldOfView);
  // No text of its own: describe then falls back to the object's path and active state.
  return std::nullopt;
}

std::string describeObject(const engine::SceneObject* o) {
  if (!o) return "none";
  // The order decides for an object with several widgets: one with both a label and a button reads
  // as the label's text. widgetText has an answer for these four types, so its result can be
  // dereferenced.
  if (auto* l = o->getComponent<engine::Label>()) return *widgetText(*l);
  if (auto* s = o->getComponent<engine::Slider>()) return *widgetText(*s);
  if (auto* b = o->getComponent<engine::Button>()) return *widgetText(*b);
  if (auto* cam = o->getComponent<engine::Camera>()) return *widgetText(*cam);
  return objectText(*o);
}

// `value` must point at storage of the type's kind; the casts rest on that alone. For object, clip
// and sprite references the storage holds a pointer, hence the double pointers.
std::string describe(const engine::TypeDesc* type, void* value) {
  switch (type->kind) {
    case Kind::Int:
      return std::to_string(*static_cast<int32_t*>(value));
    case Kind::Float:
      return formatFloat(*static_cast<float*>(value));
    case Kind::Bool:
      return *static_cast<bool*>(value) ? "true" : "false";
    case Kind::Text:
      return *static_cast<std::string*>(value);
    case Kind::Vec3: {
      const glm::vec3& v = *static_cast<glm::vec3*>(value);
      return formatFloat(v.x) + " " + formatFloat(v.y) + " " + formatFloat(v.z);
    }
    case Kind::Object:
      return describeObject(*static_cast<engine::SceneObject**>(value));
    case Kind::Component: {
      const engine::Component* c = type->getRef(value);
      if (!c) return "none";
      if (auto w = widgetText(*c)) return *w;
      return objectText(c->object());
    }
    case Kind::Clip: {
      const engine::AudioClip* c = *static_cast<const engine::AudioClip**>(value);
      return c ? c->name : "none";
    }
    case Kind::Sprite: {
      const engine::Sprite* s = *static_cast<const engine::Sprite**>(value);
      return s ? s->name : "none";
    }
    case Kind::Events:
      return std::to_string(static_cast<engine::BoundEventList*>(value)->bindings.size());
    case Kind::List:
      return std::to_string(type->size(value));
    case Kind::Record: {
      std::string out = "{";
      for (size_t i = 0; i < type->record->fields.size(); ++i) {
        const engine::FieldInfo& f = type->record->fields[i];
        if (i) out += ", ";
        // Each field comes through a callback, and nested records recurse: two fields give "{a=1,
        // b=true}". The const_cast is there to fit describe's parameter.
        f.read(value, [&](const void* v) {
          out += f.name + "=" + describe(f.type, const_cast<void*>(v));
        });
      }
      return out + "}";
    }
  }
  return "?";
}

}  // namespace

std::optional<FieldValue> resolveField(engine::Component& target, std::string_view path,
                                       std::string& why) {
  const engine::ClassInfo* info = target.classInfo();
  if (!info) {
    why = "the component has no registered class";
    return std::nullopt;
  }
  const std::string owner = info->name;
  FieldValue cur;
  size_t pos = 0;
  bool first = true;
  // `first` lets an empty path in once, so it ends at the empty-name check with an error, not as
  // an empty FieldValue.
  while (pos < path.size() || first) {
    // A name: the first step, or after a '.'.
    if (!first) {
      if (path[pos] == '[') {
        size_t close = path.find(']', pos);
        std::string shown = owner + "." + std::string(path.substr(0, pos));
        if (close == std::string_view::npos) {
          why = "missing ] in " + owner + "." + std::string(path);
          return std::nullopt;
        }
        // For "wheels[2]" pos is 6 and close is 8, so the text between them is "2". Indexes count
        // from 0 here, unlike the N of CLASS#N.
        std::optional<int32_t> index = parseInt32(path.substr(pos + 1, close - pos - 1));
        if (!index || *index < 0) {
          why = "bad index in " + owner + "." + std::string(path);
          return std::nullopt;
        }
        if (cur.type->kind != Kind::List) {
          why = shown + " is not a list";
          return std::nullopt;
        }
        size_t n = cur.type->size(cur.value);
        if (static_cast<size_t>(*index) >= n) {
          why = "index " + std::to_string(*index) + " outside " + shown + " (" + std::to_string(n) +
                " long)";
          return std::nullopt;
        }
        // The element becomes the current value, so another '[' may follow directly, as in
        // "grid[1][2]", or a '.'.
        cur = {cur.type->element, cur.type->at(cur.value, static_cast<size_t>(*index))};
        pos = close + 1;
        continue;
      }
      // Names stop at '.' or '[', so this catches text right after a ']', as in "wheels[0]x".
      if (path[pos] != '.') {
        why = "bad field path " + owner + "." + std::string(path);
        return std::nullopt;
      }
      ++pos;
    }
    size_t end = nameEnd(path, pos);
    std::string name(path.substr(pos, end - pos));
    std::string shown = owner + "." + std::string(path.substr(0, end));
    // Catches an empty path, "a..b" and a dot at the end.
    if (name.empty()) {
      why = "bad field path " + owner + "." + std::string(path);
      return std::nullopt;
    }
    const engine::FieldInfo* f = nullptr;
    void* base = nullptr;
    if (first) {
      f = info->field(name);
      // The Component pointer itself is the base, here and for a followed reference; keep the two
      // alike, since a void* carries no type to adjust it by.
      base = static_cast<void*>(&target);
    } else if (cur.type->kind == Kind::Record) {
      f = cur.type->record->field(name);
      base = cur.value;
    } else if (cur.type->kind == Kind::Component) {
      engine::Component* ref = cur.type->getRef(cur.value);
      // pos is past the dot, so pos - 1 cuts the path to what has been followed so far.
      std::string refShown = owner + "." + std::string(path.substr(0, pos - 1));
      if (!ref) {
        why = refShown + " is none";
        return std::nullopt;
      }
      if (!ref->classInfo()) {
        why = refShown + " has no registered class";
        return std::nullopt;
      }
      f = ref->classInfo()->field(name);
      base = static_cast<void*>(ref);
    } else {
      why = owner + "." + std::string(path.substr(0, pos - 1)) + " has no fields";
      return std::nullopt;
    }
    if (!f) {
      why = "no field " + shown;
      return std::nullopt;
    }
    // A field behind accessors holds a plain value: no path goes on into it.
    cur =
        f->address ? FieldValue{f->type, f->address(base)} : FieldValue{f->type, nullptr, f, base};
    pos = end;
    first = false;
  }
  return cur;
}

std::string describeValue(const FieldValue& v) {
  if (!v.accessed) return describe(v.type, v.value);
  std::string out;
  // The text is made inside the callback, so the pointer it gets isn't kept.
  v.accessed->read(v.owner,
                   [&](const void* value) { out = describe(v.type, const_cast<void*>(value)); });
  return out;
}

engine::SceneObject* referencedObject(const FieldValue& v, bool& isReference) {
  // nullptr has two meanings, told apart by isReference: an empty reference when true, a value of
  // another kind when false.
  isReference = true;
  if (v.type->kind == Kind::Object) return *static_cast<engine::SceneObject**>(v.value);
  if (v.type->kind == Kind::Component) {
    engine::Component* c = v.type->getRef(v.value);
    return c ? &c->object() : nullptr;
  }
  isReference = false;
  return nullptr;
}

}  // namespace app
