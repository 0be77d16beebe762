// Inside the scene-file loader (not for other code). A file is read in three steps:
//   1. readPlan: the document becomes a plan, a tree of named nodes with their components already
//      made (unattached) and their plain fields set; references are noted with their paths.
//   2. resolveReferences: every noted path is looked up in the whole tree of the plan.
//   3. buildPlan: only now is the scene touched: objects, then references, then components.
// Steps 1 and 2 throw Refusal at the first problem; nothing outside the plan exists yet then.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if FPS_HAVE_SIMDJSON
#include <simdjson.h>
#endif

#include "engine/component.h"
#include "engine/events.h"
#include "engine/reflection.h"

namespace engine {

class Scene;
class SceneObject;
struct AudioClip;
struct Sprite;

namespace scene_file {

using nlohmann::json;

// A value of a parsed scene file, in whichever of the two trees holds the file: simdjson's (the
// quick way, no copy made) or nlohmann's (what simdjson does not take, the builds without it, and
// callers that hand in a tree of their own). An object's members are visited in key order in
// both, the order of nlohmann's map, so that a file with several faults is refused for the same
// one whichever tree holds it. A default-made one is no value at all (a key that is not there).
class JsonRef {
 public:
  JsonRef() = default;
  explicit JsonRef(const json& v) : tree_(&v) {}
#if FPS_HAVE_SIMDJSON
  explicit JsonRef(simdjson::dom::element e) : quick_(e), isQuick_(true) {}
#define FPS_QUICK(expr) \
  if (isQuick_) return expr
#else
#define FPS_QUICK(expr)
#endif

  explicit operator bool() const {
    FPS_QUICK(true);
    return tree_ != nullptr;
  }

  bool isObject() const {
    FPS_QUICK(type() == T::OBJECT);
    return tree_->is_object();
  }
  bool isArray() const {
    FPS_QUICK(type() == T::ARRAY);
    return tree_->is_array();
  }
  bool isString() const {
    FPS_QUICK(type() == T::STRING);
    return tree_->is_string();
  }
  bool isBool() const {
    FPS_QUICK(type() == T::BOOL);
    return tree_->is_boolean();
  }
  bool isNull() const {
    FPS_QUICK(type() == T::NULL_VALUE);
    return tree_->is_null();
  }
  bool isNumber() const {
    return isFloat() || isInteger();
  }
  // A number written with a fraction or an exponent.
  bool isFloat() const {
    FPS_QUICK(type() == T::DOUBLE);
    return tree_->is_number_float();
  }
  // An integer of either kind.
  bool isInteger() const {
    FPS_QUICK(type() == T::INT64 || type() == T::UINT64);
    return tree_->is_number_integer();
  }
  // An integer written without a minus sign (nlohmann keeps those unsigned).
  bool isUnsigned() const {
    FPS_QUICK(type() == T::UINT64 ||
              (type() == T::INT64 && quick_.get_int64().value_unsafe() >= 0));
    return tree_->is_number_unsigned();
  }

  bool boolean() const {
    FPS_QUICK(quick_.get_bool().value_unsafe());
    return tree_->get<bool>();
  }
  double number() const {
    FPS_QUICK(type() == T::INT64    ? static_cast<double>(quick_.get_int64().value_unsafe())
              : type() == T::UINT64 ? static_cast<double>(quick_.get_uint64().value_unsafe())
                                    : quick_.get_double().value_unsafe());
    return tree_->get<double>();
  }
  int64_t int64() const {
    FPS_QUICK(quick_.get_int64().value_unsafe());
    return tree_->get<int64_t>();
  }
  uint64_t uint64() const {
    FPS_QUICK(type() == T::UINT64 ? quick_.get_uint64().value_unsafe()
                                  : static_cast<uint64_t>(quick_.get_int64().value_unsafe()));
    return tree_->get<uint64_t>();
  }
  std::string_view text() const {
    FPS_QUICK(quick_.get_string().value_unsafe());
    return tree_->get_ref<const std::string&>();
  }
  // A number as nlohmann writes it ("2.5", "1e+100", "-3").
  std::string numberText() const;

  // An array's length.
  size_t size() const {
    FPS_QUICK(array().size());
    return tree_->size();
  }
  // The member of an object under `key`, or no value.
  JsonRef find(std::string_view key) const {
#if FPS_HAVE_SIMDJSON
    if (isQuick_) {
      for (simdjson::dom::key_value_pair kv : object())
        if (kv.key == key) return JsonRef(kv.value);
      return {};
    }
#endif
    auto it = tree_->find(key);
    return it == tree_->end() ? JsonRef() : JsonRef(*it);
  }
#undef FPS_QUICK

  // f(index, element) over an array, in order.
  template <class F>
  void forEachElement(F&& f) const {
    size_t i = 0;
#if FPS_HAVE_SIMDJSON
    if (isQuick_) {
      for (simdjson::dom::element e : array()) f(i++, JsonRef(e));
      return;
    }
#endif
    for (const json& e : tree_->get_ref<const json::array_t&>()) f(i++, JsonRef(e));
  }
  // f(key, value) over an object's members in key order.
  template <class F>
  void forEachMember(F&& f) const {
    forEachMemberAt([&](std::string_view key, JsonRef value, size_t) { f(key, value); });
  }
  // The same with each member's place among them in forEachMemberUnordered's order:
  // f(key, value, place).
  template <class F>
  void forEachMemberAt(F&& f) const {
#if FPS_HAVE_SIMDJSON
    if (isQuick_) {
      // A file keeps its keys in the order they were written: sorted here, on the stack when the
      // object is small (as nearly all are).
      struct Member {
        std::string_view key;
        simdjson::dom::element value;
        size_t at;
      };
      constexpr size_t kOnStack = 16;
      Member onStack[kOnStack];
      std::vector<Member> onHeap;
      simdjson::dom::object o = object();
      Member* members = onStack;
      if (o.size() > kOnStack) {
        onHeap.resize(o.size());
        members = onHeap.data();
      }
      size_t count = 0;
      bool sorted = true;
      for (simdjson::dom::key_value_pair kv : o) {
        if (count > 0 && kv.key < members[count - 1].key) sorted = false;
        members[count] = Member{kv.key, kv.value, count};
        ++count;
      }
      if (!sorted)
        std::sort(members, members + count,
                  [](const Member& a, const Member& b) { return a.key < b.key; });
      for (size_t i = 0; i < count; ++i)
        f(members[i].key, JsonRef(members[i].value), members[i].at);
      return;
    }
#endif
    size_t at = 0;
    for (const auto& [key, value] : tree_->get_ref<const json::object_t&>())
      f(std::string_view(key), JsonRef(value), at++);
  }
  // An object's number of members.
  size_t memberCount() const {
#if FPS_HAVE_SIMDJSON
    if (isQuick_) return object().size();
#endif
    return tree_->size();
  }
  // f(key, value) over an object's members in any order (the quickest way through them).
  template <class F>
  void forEachMemberUnordered(F&& f) const {
#if FPS_HAVE_SIMDJSON
    if (isQuick_) {
      for (simdjson::dom::key_value_pair kv : object()) f(kv.key, JsonRef(kv.value));
      return;
    }
#endif
    forEachMember(f);
  }

 private:
  const json* tree_ = nullptr;
#if FPS_HAVE_SIMDJSON
  using T = simdjson::dom::element_type;
  T type() const {
    return quick_.type();
  }
  // Taken out of simdjson's result by value: a loop over the result itself would outlive it.
  simdjson::dom::array array() const {
    return quick_.get_array().value_unsafe();
  }
  simdjson::dom::object object() const {
    return quick_.get_object().value_unsafe();
  }
  simdjson::dom::element quick_;
  bool isQuick_ = false;
#endif
};

// A scene file parsed once and kept: in simdjson's tree when simdjson took the text, else in
// nlohmann's. Not moved once parsed (simdjson's values point into its document).
struct SceneDocument {
  json tree;
#if FPS_HAVE_SIMDJSON
  simdjson::dom::document quick;
  bool isQuick = false;
#endif
  JsonRef root() const {
#if FPS_HAVE_SIMDJSON
    if (isQuick) return JsonRef(quick.root());
#endif
    return JsonRef(tree);
  }
};

// Parses a scene file's text the strict way (bad JSON and a key given twice in one object are
// refused, `error` starting "bad JSON: " as parseStrictJson says it).
bool parseSceneDocument(const std::string& text, SceneDocument& out, std::string& error);

// Where a problem is: each part is left empty when it does not apply.
struct Where {
  std::string object;     // path of the object, "$templates/..." inside the templates
  std::string sprite;     // an entry of the "sprites" table
  std::string component;  // class name (or "#2" when the type itself is the problem)
  std::string field;      // "levels[2].enemyTemplate"
};

struct Refusal {
  Where where;
  std::string what;
};

[[noreturn]] void refuse(const Where& where, std::string what);
std::string formatRefusal(const std::string& fileName, const Refusal& r);

// A JSON value in a few words, for messages ("text \"abc\"", "the number 2.5", "an array").
std::string describe(JsonRef v);
// The candidate closest to `name` when it is close enough to be a likely typo, else "".
std::string closest(const std::string& name, const std::vector<std::string>& candidates);
// Content quoted in a message, cut to a readable length ("abc...").
std::string shorten(const std::string& s, size_t max = 120);
// " (did you mean \"x\"?)" or "".
std::string didYouMean(const std::string& name, const std::vector<std::string>& candidates);

struct Node;

struct PlannedComponent {
  const ClassInfo* info = nullptr;
  std::unique_ptr<Component> instance;  // made in step 1, attached in step 3
  Node* owner = nullptr;
};

struct Node {
  std::string name;
  std::string path;  // for lookups and messages
  Node* parent = nullptr;
  bool isTemplate = false;
  bool active = true;
  std::string tag = "Untagged";
  glm::vec3 position{0.f};
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};
  glm::vec3 scale{1.f};
  std::vector<PlannedComponent*> components;
  std::vector<Node*> children;
  std::map<std::string, Node*, std::less<>> childByName;  // found by views of a path's names
  SceneObject* built = nullptr;
};

struct SpriteDef {
  std::string name;
  float width = 100, height = 100, pixelsPerUnit = 100;
  glm::vec4 color{1.f};
};

// A reference field waiting for the whole tree.
struct PendingObject {
  Where where;
  std::string path;
  SceneObject** slot;
};
struct PendingComponent {
  Where where;
  std::string path;
  const TypeDesc* type;
  void* slot;
};
struct PendingBinding {
  Where where;
  std::string path;
  EventBinding* binding;  // its script, handler and argument are already checked
};

// What a read of one document looked up by name, in reading order: the class of every component
// entry and the place of each of its fields among the class's. Kept beside a parsed document once
// a build of it succeeded, a later read of the same document takes them from here and skips the
// checks that document has passed; a read that is refused records nothing that stays.
// A component's fields are kept in the order the document holds its members (the "type" among
// them as kNotAField), so that a replay goes through them in that order without sorting keys.
struct ReadMemo {
  static constexpr uint32_t kNotAField = UINT32_MAX;
  std::vector<const ClassInfo*> classes;
  std::vector<uint32_t> fields;
  bool complete = false;
};

struct Plan {
  // Recording into `memo` while it is incomplete, reading from it once it is.
  ReadMemo* memo = nullptr;
  size_t classAt = 0, fieldAt = 0;  // the replay's place in the memo
  bool replaying() const { return memo && memo->complete; }
  bool recording() const { return memo && !memo->complete; }

  // In blocks, not one allocation each; nothing moves once added (the tree points into them).
  std::deque<Node> nodes;  // pre-order: objects first, then templates
  std::deque<PlannedComponent> components;
  std::map<std::string, Node*, std::less<>> rootByName;
  std::map<std::string, Node*, std::less<>> templateByName;
  std::vector<SpriteDef> sprites;

  std::vector<PendingObject> pendingObjects;
  std::vector<PendingComponent> pendingComponents;
  std::vector<PendingBinding> pendingBindings;

  // Writes of step 3, once the objects exist; clips and sprites wait too, so that a refused file
  // adds nothing to the engine's libraries.
  std::vector<std::pair<SceneObject**, Node*>> objectFills;
  std::vector<std::pair<const AudioClip**, std::string>> clipFills;
  std::vector<std::pair<const Sprite**, std::string>> spriteFills;
};

// Sets the value at `dest` (of `type`) from `v`, noting references in the plan. `where.field` is
// the field's path so far.
void readValue(Plan& plan, const TypeDesc* type, JsonRef v, void* dest, const Where& where);

// Reads a JSON number as a finite float (refused outside the float range).
float readFloat(JsonRef v, const Where& where, const std::string& what);
// The same without a refusal: false where readFloat would refuse (so that the words of the
// message are put together only for a refusal).
inline bool floatOf(JsonRef v, float& out) {
  if (!v.isNumber()) return false;
  const double d = v.number();
  if (!(std::fabs(d) <= std::numeric_limits<float>::max())) return false;  // NaN too
  out = static_cast<float>(d);
  return true;
}

void readPlan(JsonRef doc, Plan& plan);
// buildScene with the document's memo (null for none); see ReadMemo.
bool buildScene(JsonRef doc, const std::string& fileName, Scene& scene, std::string& error,
                ReadMemo* memo);
void resolveReferences(Plan& plan);
void buildPlan(Plan& plan, Scene& scene);

}  // namespace scene_file
}  // namespace engine
