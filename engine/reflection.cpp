/*
 * Stores and looks up class and record descriptions, calls handlers by name and walks the
 * references inside a value. The name maps own the descriptions and the type maps point at the
 * same objects, so both must be filled together. A lookup with an unknown key gives null. Calling
 * a handler goes from the component to its class description and then to the handler, while the
 * reference walk follows type descriptions recursively.
 */
#include "engine/reflection.h"

#include "engine/component.h"
#include "engine/events.h"

namespace engine {

const FieldInfo* RecordInfo::field(std::string_view n) const {
  for (const FieldInfo& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

// The first match in registration order wins, so a field already added hides a same-named one that
// base() appends later. The pointer is into the vector and may dangle once more fields are added.
const FieldInfo* ClassInfo::field(std::string_view n) const {
  for (const FieldInfo& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const HandlerInfo* ClassInfo::handler(std::string_view n) const {
  for (const HandlerInfo& h : handlers)
    if (h.name == n) return &h;
  return nullptr;
}

Registry& Registry::get() {
  static Registry registry;
  return registry;
}

ClassInfo& Registry::insert(const std::string& name, std::type_index type) {
  // Both checks come before any change, so a refused class leaves the maps as they were.
  if (byName_.count(name)) throw RegistryError("class registered twice: " + name);
  if (byType_.count(type)) throw RegistryError("C++ type registered under two names: " + name);
  auto info = std::make_unique<ClassInfo>();
  info->name = name;
  info->type = type;
  // Taken before the move empties `info`; the object stays at its heap address, so the reference
  // remains good.
  ClassInfo& ref = *info;
  byName_[name] = std::move(info);
  byType_[type] = &ref;
  return ref;
}

RecordInfo& Registry::insertRecord(const std::string& name, std::type_index type) {
  if (recordsByName_.count(name)) throw RegistryError("record registered twice: " + name);
  auto info = std::make_unique<RecordInfo>();
  info->name = name;
  RecordInfo& ref = *info;
  recordsByName_[name] = std::move(info);
  recordsByType_[type] = &ref;
  return ref;
}

const ClassInfo* Registry::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const ClassInfo* Registry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

const RecordInfo* Registry::findRecord(std::type_index type) const {
  auto it = recordsByType_.find(type);
  return it == recordsByType_.end() ? nullptr : it->second;
}

const RecordInfo* Registry::findRecord(const std::string& name) const {
  auto it = recordsByName_.find(name);
  return it == recordsByName_.end() ? nullptr : it->second.get();
}

std::vector<const ClassInfo*> Registry::classes() const {
  std::vector<const ClassInfo*> out;
  // The map is ordered, so classes come out sorted by name.
  for (const auto& [name, info] : byName_) out.push_back(info.get());
  return out;
}

std::string Registry::invoke(Component& target, const std::string& handler,
                             const std::string* arg) const {
  const ClassInfo* info = target.classInfo();
  if (!info) return "component has no registered class";
  const HandlerInfo* h = info->handler(handler);
  if (!h) return info->name + " has no handler " + handler;
  if (h->takesText && !arg) return info->name + "." + handler + " needs a text argument";
  if (!h->takesText && arg) return info->name + "." + handler + " takes no argument";
  // Both kinds of handler share one call signature; the wrapper of one without an argument ignores
  // this string.
  static const std::string none;
  h->call(target, arg ? *arg : none);
  return {};
}

void forEachReference(const TypeDesc* type, void* value,
                      const std::function<void(SceneObject*&)>& onObject,
                      const std::function<void(Component*, const TypeDesc*, void*)>& onComponent) {
  switch (type->kind) {
    case Kind::Object:
      onObject(*static_cast<SceneObject**>(value));
      break;
    case Kind::Component:
      // The callback gets the slot and its type as well, so it can store a replacement through
      // setRef, which casts to the slot's own pointer type.
      onComponent(type->getRef(value), type, value);
      break;
    case Kind::Events:
      for (EventBinding& b : static_cast<BoundEventList*>(value)->bindings) onObject(b.target);
      break;
    case Kind::List: {
      // The size is read once, so callbacks must not resize the list.
      size_t n = type->size(value);
      for (size_t i = 0; i < n; ++i)
        forEachReference(type->element, type->at(value, i), onObject, onComponent);
      break;
    }
    case Kind::Record:
      for (const FieldInfo& f : type->record->fields)
        f.write(value, [&](void* v) { forEachReference(f.type, v, onObject, onComponent); });
      break;
    default:
      break;
  }
}

}  // namespace engine
