// One registry of the script and component classes: their fields and their handlers, by name.
// Scene files fill fields through it, buttons / delayed calls / event lists call handlers through
// it, and the automation driver reads fields through it.
// A class gives its fields and handlers in a reflect function beside it (see reflection_fwd.h);
// each folder's registration is the list of add calls that names its classes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/reflection_fwd.h"

namespace engine {

class Component;
class SceneObject;
class SceneScript;
struct AudioClip;
struct Sprite;
class BoundEventList;

enum class Kind {
  Int,       // int32_t
  Float,     // float
  Bool,      // bool
  Text,      // std::string
  Vec3,      // glm::vec3
  Object,    // SceneObject*
  Component, // T* for a registered component class T
  Clip,      // const AudioClip*
  Sprite,    // const Sprite*
  Events,    // BoundEventList
  List,      // std::vector<E>
  Record,    // a registered plain record (e.g. a table row)
};

struct RecordInfo;
struct TypeDesc;

// Handed a field's value by FieldInfo::read / write.
using FieldVisit = void (*)(void* context, void* value);

struct FieldInfo {
  std::string name;
  const TypeDesc* type = nullptr;
  // object -> member, for a field that is a plain member; empty for one behind accessors.
  std::function<void*(void*)> address;
  // A field behind a getter and a setter (a component that must notice writes): `visit` is
  // handed a copy the getter filled and, when `write`, the setter is then given that copy. A
  // plain function made for the field, with both calls inline: a world digest reads every field.
  void (*access)(void* object, bool write, FieldVisit visit, void* context) = nullptr;
  // For a field that names content from a fixed list (a shape's look): what is wrong with a
  // value a scene file gave, empty when nothing is. Such a name is content fixed by the file, as a
  // sprite or a clip is, not play state: the world's digest leaves it out as it leaves those.
  std::function<std::string(const void*)> check;

  // Every reader and writer goes through these, whichever way the field is reached: `see` gets
  // a `const void*` to the value; `edit` gets a `void*` to change it in place (a copy behind
  // accessors reaches the setter when `edit` returns; when it throws, the setter is not called).
  template <class F>
  void read(const void* object, F&& see) const {
    if (address) {
      see(static_cast<const void*>(address(const_cast<void*>(object))));
      return;
    }
    auto call = [&see](void* value) { see(static_cast<const void*>(value)); };
    access(const_cast<void*>(object), false, &FieldInfo::thunk<decltype(call)>, &call);
  }
  template <class F>
  void write(void* object, F&& edit) const {
    if (address) {
      edit(address(object));
      return;
    }
    auto call = [&edit](void* value) { edit(value); };
    access(object, true, &FieldInfo::thunk<decltype(call)>, &call);
  }

 private:
  template <class F>
  static void thunk(void* context, void* value) {
    (*static_cast<F*>(context))(value);
  }
};

struct TypeDesc {
  Kind kind = Kind::Int;
  std::string name;  // readable type name; for Component the class name
  // Component references: the static type's check and conversion.
  std::function<bool(const Component*)> accepts;
  std::function<Component*(const void*)> getRef;
  std::function<void(void*, Component*)> setRef;
  // Lists.
  const TypeDesc* element = nullptr;
  std::function<size_t(const void*)> size;
  std::function<void(void*, size_t)> resize;
  std::function<void*(void*, size_t)> at;
  // Records.
  const RecordInfo* record = nullptr;
};

struct RecordInfo {
  std::string name;
  std::vector<FieldInfo> fields;
  const FieldInfo* field(std::string_view n) const;
};

struct HandlerInfo {
  std::string name;
  bool takesText = false;
  std::function<void(Component&, const std::string&)> call;
};

struct ClassInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::function<std::unique_ptr<Component>(const Component&)> clone;
  std::function<bool(const Component*)> isInstance;
  std::vector<FieldInfo> fields;
  std::vector<HandlerInfo> handlers;
  // False for a script class that leaves SceneScript's empty Update as it is: the frame skips
  // its scripts.
  bool hasUpdate = true;

  const FieldInfo* field(std::string_view n) const;
  const HandlerInfo* handler(std::string_view n) const;
};

// Thrown for misuse of the registry by engine or game code (a programming error, not content).
struct RegistryError : std::logic_error {
  using std::logic_error::logic_error;
};

class Registry {
 public:
  static Registry& get();

  const ClassInfo* find(std::string_view name) const;
  const ClassInfo* find(std::type_index type) const;
  const RecordInfo* findRecord(std::type_index type) const;
  const RecordInfo* findRecord(const std::string& name) const;
  std::vector<const ClassInfo*> classes() const;

  // Registers T under a name, with the fields and handlers its reflect function gives (if it has
  // one); the returned builder adds more.
  template <class T>
  ClassBuilder<T> add(const std::string& name);
  template <class T>
  RecordBuilder<T> addRecord(const std::string& name);

  // Calls a handler by name; returns an error text, empty on success.
  std::string invoke(Component& target, const std::string& handler,
                     const std::string* arg = nullptr) const;

 private:
  ClassInfo& insert(const std::string& name, std::type_index type);
  RecordInfo& insertRecord(const std::string& name, std::type_index type);
  std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> byName_;
  std::map<std::type_index, ClassInfo*> byType_;
  std::map<std::string, std::unique_ptr<RecordInfo>> recordsByName_;
  std::map<std::type_index, RecordInfo*> recordsByType_;
};

// --- type descriptions -------------------------------------------------------------------------

template <class T>
struct TypeOf;

template <class T>
const TypeDesc* typeOf() {
  return TypeOf<std::remove_cv_t<T>>::get();
}

namespace detail {
inline TypeDesc makeSimple(Kind k, const char* n) {
  TypeDesc d;
  d.kind = k;
  d.name = n;
  return d;
}
}  // namespace detail

#define ENGINE_SIMPLE_TYPE(T, K, N)                               \
  template <>                                                     \
  struct TypeOf<T> {                                              \
    static const TypeDesc* get() {                                \
      static const TypeDesc d = detail::makeSimple(Kind::K, N);   \
      return &d;                                                  \
    }                                                             \
  };
ENGINE_SIMPLE_TYPE(int32_t, Int, "int")
ENGINE_SIMPLE_TYPE(float, Float, "float")
ENGINE_SIMPLE_TYPE(bool, Bool, "bool")
ENGINE_SIMPLE_TYPE(std::string, Text, "text")
ENGINE_SIMPLE_TYPE(glm::vec3, Vec3, "vector")
ENGINE_SIMPLE_TYPE(SceneObject*, Object, "object")
ENGINE_SIMPLE_TYPE(const AudioClip*, Clip, "clip")
ENGINE_SIMPLE_TYPE(const Sprite*, Sprite, "sprite")
ENGINE_SIMPLE_TYPE(BoundEventList, Events, "events")
#undef ENGINE_SIMPLE_TYPE

template <class T>
struct TypeOf<T*> {
  static_assert(std::is_base_of_v<Component, T>, "references must be to components or objects");
  static const TypeDesc* get() {
    static const TypeDesc d = [] {
      TypeDesc t;
      t.kind = Kind::Component;
      const ClassInfo* info = Registry::get().find(std::type_index(typeid(T)));
      t.name = info ? info->name : std::string(typeid(T).name());
      t.accepts = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
      t.getRef = [](const void* p) -> Component* { return *static_cast<T* const*>(p); };
      t.setRef = [](void* p, Component* c) { *static_cast<T**>(p) = dynamic_cast<T*>(c); };
      return t;
    }();
    return &d;
  }
};

template <class E>
struct TypeOf<std::vector<E>> {
  static const TypeDesc* get() {
    static const TypeDesc d = [] {
      TypeDesc t;
      t.kind = Kind::List;
      t.element = typeOf<E>();
      t.name = "list of " + t.element->name;
      t.size = [](const void* p) { return static_cast<const std::vector<E>*>(p)->size(); };
      t.resize = [](void* p, size_t n) { static_cast<std::vector<E>*>(p)->resize(n); };
      t.at = [](void* p, size_t i) -> void* { return &(*static_cast<std::vector<E>*>(p))[i]; };
      return t;
    }();
    return &d;
  }
};

// Anything else must be a registered record.
template <class T>
struct TypeOf {
  static const TypeDesc* get() {
    static const TypeDesc d = [] {
      const RecordInfo* r = Registry::get().findRecord(std::type_index(typeid(T)));
      if (!r) throw RegistryError(std::string("type used in a field is not registered: ") +
                                  typeid(T).name());
      TypeDesc t;
      t.kind = Kind::Record;
      t.name = r->name;
      t.record = r;
      return t;
    }();
    return &d;
  }
};

// --- builders ----------------------------------------------------------------------------------

template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  template <class M>
  ClassBuilder& field(const std::string& name, M T::*member) {
    FieldInfo& f = addField(name, typeOf<M>());
    f.address = [member](void* o) -> void* {
      return &(static_cast<T*>(static_cast<Component*>(o))->*member);
    };
    return *this;
  }
  // A field behind a getter and a setter, for a class that must notice every write (a collider
  // its physics body is built from): field<&C::size, &C::setSize>("size"). Plain values only:
  // nothing reaches inside it by address.
  template <auto Get, auto Set>
  ClassBuilder& field(const std::string& name) {
    using M = typename Accessors<decltype(Get), decltype(Set)>::Value;
    static_assert(std::is_same_v<M, int32_t> || std::is_same_v<M, float> ||
                      std::is_same_v<M, bool> || std::is_same_v<M, std::string> ||
                      std::is_same_v<M, glm::vec3>,
                  "fields behind accessors hold plain values");
    FieldInfo& f = addField(name, typeOf<M>());
    f.access = [](void* o, bool write, FieldVisit visit, void* context) {
      T& t = *static_cast<T*>(static_cast<Component*>(o));
      M value = (t.*Get)();
      visit(context, &value);
      if (write) (t.*Set)(value);
    };
    return *this;
  }
  // A field naming content from a fixed list: `check` says what is wrong with a value from a
  // scene file, or nothing, and the file is refused with that.
  template <class M>
  ClassBuilder& field(const std::string& name, M T::*member, std::string (*check)(const M&)) {
    field(name, member);
    info_.fields.back().check = [check](const void* value) {
      return check(*static_cast<const M*>(value));
    };
    return *this;
  }
  ClassBuilder& handler(const std::string& name, void (T::*fn)()) {
    addHandler(name, false, [fn](Component& c, const std::string&) { (static_cast<T&>(c).*fn)(); });
    return *this;
  }
  ClassBuilder& handler(const std::string& name, void (T::*fn)(const std::string&)) {
    addHandler(name, true,
               [fn](Component& c, const std::string& a) { (static_cast<T&>(c).*fn)(a); });
    return *this;
  }
  // Takes over the fields and handlers of an already registered base class.
  template <class B>
  ClassBuilder& base() {
    static_assert(std::is_base_of_v<B, T>);
    const ClassInfo* b = Registry::get().find(std::type_index(typeid(B)));
    if (!b) throw RegistryError(info_.name + ": base class not registered yet");
    for (const FieldInfo& f : b->fields) info_.fields.push_back(f);
    for (const HandlerInfo& h : b->handlers) info_.handlers.push_back(h);
    return *this;
  }

 private:
  template <class G, class S>
  struct Accessors;
  template <class G, class S>
  struct Accessors<G (T::*)() const, void (T::*)(S)> {
    using Value = std::remove_cvref_t<G>;
    static_assert(std::is_same_v<Value, std::remove_cvref_t<S>>, "getter and setter of one type");
  };
  FieldInfo& addField(const std::string& name, const TypeDesc* type) {
    if (info_.field(name)) throw RegistryError(info_.name + "." + name + " registered twice");
    FieldInfo& f = info_.fields.emplace_back();
    f.name = name;
    f.type = type;
    return f;
  }
  void addHandler(const std::string& name, bool text,
                  std::function<void(Component&, const std::string&)> fn) {
    if (info_.handler(name)) throw RegistryError(info_.name + "." + name + "() registered twice");
    info_.handlers.push_back(HandlerInfo{name, text, std::move(fn)});
  }
  ClassInfo& info_;
};

template <class T>
class RecordBuilder {
 public:
  explicit RecordBuilder(RecordInfo& info) : info_(info) {}
  template <class M>
  RecordBuilder& field(const std::string& name, M T::*member) {
    if (info_.field(name)) throw RegistryError(info_.name + "." + name + " registered twice");
    FieldInfo& f = info_.fields.emplace_back();
    f.name = name;
    f.type = typeOf<M>();
    f.address = [member](void* o) -> void* { return &(static_cast<T*>(o)->*member); };
    return *this;
  }

 private:
  RecordInfo& info_;
};

template <class T>
ClassBuilder<T> Registry::add(const std::string& name) {
  static_assert(std::is_base_of_v<Component, T>);
  ClassInfo& info = insert(name, std::type_index(typeid(T)));
  if constexpr (std::is_default_constructible_v<T>) {
    info.create = [] { return std::unique_ptr<Component>(new T()); };
  }
  if constexpr (std::is_copy_constructible_v<T>) {
    info.clone = [](const Component& c) {
      return std::unique_ptr<Component>(new T(static_cast<const T&>(c)));
    };
  }
  info.isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
  // &T::Update names the class that declares the Update T has: SceneScript's own is empty.
  if constexpr (requires { &T::Update; })
    info.hasUpdate = !std::is_same_v<decltype(&T::Update), void (SceneScript::*)()>;
  ClassBuilder<T> builder(info);
  // The class's own reflect, declared in its header and found through the builder's type.
  if constexpr (requires { reflect(builder); }) reflect(builder);
  return builder;
}

template <class T>
RecordBuilder<T> Registry::addRecord(const std::string& name) {
  RecordBuilder<T> builder(insertRecord(name, std::type_index(typeid(T))));
  if constexpr (requires { reflect(builder); }) reflect(builder);
  return builder;
}

// Visits every object and component reference stored in a value (fields, lists, records,
// event-list targets), so that copies can be re-pointed at their own subtree.
void forEachReference(const TypeDesc* type, void* value,
                      const std::function<void(SceneObject*&)>& onObject,
                      const std::function<void(Component*, const TypeDesc*, void*)>& onComponent);

}  // namespace engine
