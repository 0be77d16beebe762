// Field values of a scene file, read by the kind of the field's TypeDesc.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "engine/audio.h"
#include "engine/scene_file_internal.h"
#include "engine/ui.h"

namespace engine::scene_file {

namespace {

// The wording must match what readValue accepts for each kind. A new kind needs a case here as
// well as there, or its messages read "expected ?".
std::string kindWords(const TypeDesc* type) {
  switch (type->kind) {
    case Kind::Int:
      return "an integer";
    case Kind::Float:
      return "a number";
    case Kind::Bool:
      return "true or false";
    case Kind::Text:
      return "text";
    case Kind::Vec3:
      return "[x, y, z]";
    case Kind::Object:
      return "an object path or null";
    case Kind::Component:
      return "the path of an object with a " + type->name + ", or null";
    case Kind::Clip:
      return "a clip name or null";
    case Kind::Sprite:
      return "a sprite name or null";
    case Kind::Events:
      return "an array of bindings";
    case Kind::List:
      return "an array";
    case Kind::Record:
      return "an object with the fields of " + type->name;
  }
  return "?";
}

// Does not return, so callers go on to use the value without an else.
[[noreturn]] void wrongType(const TypeDesc* type, JsonRef v, const Where& where) {
  refuse(where, "expected " + kindWords(type) + ", got " + describe(v));
}

// Takes only numbers written as integers: 2.0 is refused just as 2.5 is. A whole float beyond 32
// bits, such as 3000000000.0, is reported as out of range instead, since dropping the ".0" would
// not help there.
int32_t readInt(JsonRef v, const Where& where) {
  if (v.isFloat()) {
    double d = v.number();
    if (std::isfinite(d) && d == std::floor(d) &&
        (d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max()))
      refuse(where, describe(v) + " is out of the 32-bit signed range");
    refuse(where, "expected an integer, got " + describe(v) + " (a float is not an integer)");
  }
  // Unsigned values are compared as uint64 before anything is narrowed: 2147483647 passes and
  // 2147483648 is refused.
  if (v.isUnsigned()) {
    uint64_t u = v.uint64();
    if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
      refuse(where, describe(v) + " is out of the 32-bit signed range");
    return static_cast<int32_t>(u);
  }
  // Signed values have both ends to check: -2147483648 passes and -2147483649 is refused.
  if (v.isInteger()) {
    int64_t i = v.int64();
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
      refuse(where, describe(v) + " is out of the 32-bit signed range");
    return static_cast<int32_t>(i);
  }
  refuse(where, "expected an integer, got " + describe(v));
}

// Callers deal with null first, so here it would be a wrong type. Only the form is checked; the
// name is not looked up until buildPlan.
std::string readName(JsonRef v, const TypeDesc* type, const Where& where) {
  if (!v.isString()) wrongType(type, v, where);
  std::string_view s = v.text();
  if (s.empty()) refuse(where, "empty name (write null for none)");
  return std::string(s);
}

// Checks only that there is some text. Empty names between slashes and missing objects are found
// by lookup() once the whole plan is read.
std::string readPath(JsonRef v, const TypeDesc* type, const Where& where) {
  if (!v.isString()) wrongType(type, v, where);
  std::string_view s = v.text();
  if (s.empty()) refuse(where, "empty path (write null for none)");
  return std::string(s);
}

glm::vec3 readVector(JsonRef v, const TypeDesc* type, const Where& where) {
  if (!v.isArray() || v.size() != 3) wrongType(type, v, where);
  glm::vec3 out(0.f);
  v.forEachElement([&](size_t i, JsonRef e) {
    if (!floatOf(e, out[static_cast<int>(i)])) readFloat(e, where, "a coordinate");  // refuses
  });
  return out;
}

// Whatever the registered class alone can answer is checked at once: script, handler and argument.
// The target may stand further down the file, so it is queued for resolveReferences.
void readBinding(Plan& plan, JsonRef v, EventBinding& b, const Where& where) {
  if (!v.isObject())
    refuse(where, "expected a binding {target, script, handler, arg}, got " + describe(v));
  static const std::vector<std::string> keys = {"target", "script", "handler", "arg"};
  v.forEachMember([&](std::string_view key, JsonRef) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
      const std::string k(key);
      refuse(where, "unknown key \"" + shorten(k) + "\" in a binding" + didYouMean(k, keys));
    }
  });
  // A missing required key refuses, so the result for such a key always holds a value and is
  // dereferenced below without a test. An explicit null is not the same as an absent key: it is
  // refused as not being text.
  auto text = [&](const char* key, bool required) -> std::optional<std::string> {
    JsonRef it = v.find(key);
    if (!it) {
      if (required) refuse(where, std::string("binding without \"") + key + "\"");
      return std::nullopt;
    }
    if (!it.isString())
      refuse(where, std::string("binding \"") + key + "\" must be text, got " + describe(it));
    return std::string(it.text());
  };
  const std::string target = *text("target", true);
  const std::string script = *text("script", true);
  const std::string handler = *text("handler", true);
  const std::optional<std::string> arg = text("arg", false);

  const ClassInfo* info = Registry::get().find(script);
  if (!info) {
    std::vector<std::string> names;
    for (const ClassInfo* c : Registry::get().classes()) names.push_back(c->name);
    refuse(where,
           "no script class \"" + shorten(script) + "\" is registered" + didYouMean(script, names));
  }
  const HandlerInfo* h = info->handler(handler);
  if (!h) {
    std::vector<std::string> names;
    for (const HandlerInfo& hi : info->handlers) names.push_back(hi.name);
    refuse(where,
           "no handler \"" + shorten(handler) + "\" on " + script + didYouMean(handler, names));
  }
  // What counts is whether "arg" is present, not what it holds: an empty text is a given argument.
  if (h->takesText && !arg)
    refuse(where, script + "." + handler + " takes a text argument: give \"arg\"");
  if (!h->takesText && arg)
    refuse(where, script + "." + handler + " takes no argument, but \"arg\" is given");
  if (target.empty()) refuse(where, "binding with an empty \"target\"");

  // The target stays null until buildPlan fills it in; the other members are final from here.
  b.target = nullptr;
  b.script = script;
  b.handler = handler;
  b.arg.reset();
  if (arg) b.arg = *arg;
  // The plan keeps the address of the binding, so its list must not grow or be replaced before
  // buildPlan has run.
  plan.pendingBindings.push_back(PendingBinding{where, target, &b});
}

}  // namespace

// The range is checked on the double, because casting a value beyond the float range is undefined:
// 1e39 is refused, as the largest float is about 3.4e38. Within the range, digits a float cannot
// hold are rounded off.
float readFloat(JsonRef v, const Where& where, const std::string& what) {
  if (!v.isNumber()) refuse(where, "expected " + what + " (a number), got " + describe(v));
  double d = v.number();
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
    refuse(where, describe(v) + " is out of the float range");
  return static_cast<float>(d);
}

// dest must point at storage of the type that the kind stands for, since the casts check nothing.
// Plain values are written at once. References are set to null and queued with the address of
// their slot, so that storage has to stay where it is until buildPlan. Lists and records call back
// into this function for their parts.
void readValue(Plan& plan, const TypeDesc* type, JsonRef v, void* dest, const Where& where) {
  switch (type->kind) {
    case Kind::Int:
      *static_cast<int32_t*>(dest) = readInt(v, where);
      return;
    case Kind::Float:
      if (!v.isNumber()) wrongType(type, v, where);
      // Other types are already turned away, so readFloat only has to report a number that floatOf
      // did not take.
      if (!floatOf(v, *static_cast<float*>(dest))) readFloat(v, where, "a number");  // refuses
      return;
    case Kind::Bool:
      if (!v.isBool()) wrongType(type, v, where);
      *static_cast<bool*>(dest) = v.boolean();
      return;
    case Kind::Text:
      if (!v.isString()) wrongType(type, v, where);
      static_cast<std::string*>(dest)->assign(v.text());
      return;
    case Kind::Vec3:
      *static_cast<glm::vec3*>(dest) = readVector(v, type, where);
      return;
    case Kind::Object: {
      auto* slot = static_cast<SceneObject**>(dest);
      *slot = nullptr;
      // The slot is cleared before this test, so an explicit null overrides a default set by the
      // constructor.
      if (v.isNull()) return;
      plan.pendingObjects.push_back(PendingObject{where, readPath(v, type, where), slot});
      return;
    }
    case Kind::Component:
      // Both functions are needed: setRef writes the slot here and later, and accepts picks the
      // component in resolveReferences.
      if (!type->accepts || !type->setRef)
        refuse(where, "field type " + type->name + " cannot be set from a file");
      type->setRef(dest, nullptr);
      if (v.isNull()) return;
      // The type travels with the entry, because the slot alone does not tell which components fit
      // it.
      plan.pendingComponents.push_back(
          PendingComponent{where, readPath(v, type, where), type, dest});
      return;
    case Kind::Clip: {
      auto* slot = static_cast<const AudioClip**>(dest);
      *slot = nullptr;
      if (v.isNull()) return;
      // Only the name is queued; buildPlan fetches the clip from the engine, and sprites go the
      // same way.
      plan.clipFills.emplace_back(slot, readName(v, type, where));
      return;
    }
    case Kind::Sprite: {
      auto* slot = static_cast<const Sprite**>(dest);
      *slot = nullptr;
      if (v.isNull()) return;
      plan.spriteFills.emplace_back(slot, readName(v, type, where));
      return;
    }
    case Kind::Events: {
      if (!v.isArray()) wrongType(type, v, where);
      auto& list = *static_cast<BoundEventList*>(dest);
      // Emptied first so that the resize makes fresh bindings and none of the defaults survive.
      list.bindings.clear();
      list.bindings.resize(v.size());  // sized once: the plan keeps pointers to the elements
      Where inner = where;
      v.forEachElement([&](size_t i, JsonRef e) {
        // The index, counted from 0, is added to the field's name, so the third binding is
        // reported as "onClick[2]".
        inner.field = where.field + "[" + std::to_string(i) + "]";
        readBinding(plan, e, list.bindings[i], inner);
      });
      return;
    }
    case Kind::List: {
      if (!v.isArray()) wrongType(type, v, where);
      // Tested before the first use, as the list is emptied, sized and indexed only through these
      // functions.
      if (!type->resize || !type->at || !type->element)
        refuse(where, "field type " + type->name + " cannot be set from a file");
      // Fresh elements: a list in the file replaces the default list whole.
      type->resize(dest, 0);
      type->resize(dest, v.size());  // sized once: the plan keeps pointers into the elements
      Where inner = where;
      v.forEachElement([&](size_t i, JsonRef e) {
        inner.field = where.field + "[" + std::to_string(i) + "]";
        // Each level adds to the name it was given, so a list within a list reports "waves[1][0]".
        readValue(plan, type->element, e, type->at(dest, i), inner);
      });
      return;
    }
    case Kind::Record: {
      if (!v.isObject()) wrongType(type, v, where);
      const RecordInfo* record = type->record;
      if (!record) refuse(where, "field type " + type->name + " cannot be set from a file");
      Where inner = where;
      // Only keys present in the file are written; the record's other fields keep the values they
      // had.
      v.forEachMember([&](std::string_view key, JsonRef value) {
        const FieldInfo* f = record->field(key);
        if (!f) {
          const std::string k(key);
          std::vector<std::string> names;
          for (const FieldInfo& fi : record->fields) names.push_back(fi.name);
          refuse(inner,
                 record->name + " has no field \"" + shorten(k) + "\"" + didYouMean(k, names));
        }
        // Started again from the outer name for each key. Without this the names would pile up,
        // "stats.hp" being followed by "stats.hp.speed".
        inner.field = where.field;
        inner.field += '.';
        inner.field += key;
        f->write(dest, [&](void* slot) { readValue(plan, f->type, value, slot, inner); });
      });
      return;
    }
  }
  // Every case above returns or refuses, so only a kind without a case gets here.
  refuse(where, "field type " + type->name + " cannot be set from a file");
}

}  // namespace engine::scene_file
