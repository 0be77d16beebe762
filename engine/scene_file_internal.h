// Inside the scene-file loader (not for other code). A file is read in three steps:
//   1. readPlan: the document becomes a plan, a tree of named nodes with their components already
//      made (unattached) and their plain fields set; references are noted with their paths.
//   2. resolveReferences: every noted path is looked up in the whole tree of the plan.
//   3. buildPlan: only now is the scene touched: objects, then references, then components.
// Steps 1 and 2 throw Refusal at the first problem; nothing outside the plan exists yet then.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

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
std::string describe(const json& v);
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
struct ReadMemo {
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

  std::vector<std::unique_ptr<Node>> nodes;  // pre-order: objects first, then templates
  std::vector<std::unique_ptr<PlannedComponent>> components;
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
void readValue(Plan& plan, const TypeDesc* type, const json& v, void* dest, const Where& where);

// Reads a JSON number as a finite float (refused outside the float range).
float readFloat(const json& v, const Where& where, const std::string& what);

void readPlan(const json& doc, Plan& plan);
// buildScene with the document's memo (null for none); see ReadMemo.
bool buildScene(const json& doc, const std::string& fileName, Scene& scene, std::string& error,
                ReadMemo* memo);
void resolveReferences(Plan& plan);
void buildPlan(Plan& plan, Scene& scene);

}  // namespace scene_file
}  // namespace engine
