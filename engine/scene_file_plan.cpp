// The tree of a scene file: objects, templates and sprites read into a plan, references looked up
// in the whole plan, and the plan built into a scene.
#include <algorithm>
#include <string_view>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/scene_file_internal.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "maths/portable_rotation.h"

namespace engine::scene_file {

namespace {

// Deeper trees are refused rather than risk the stack on hostile input.
constexpr int kMaxDepth = 100;
const std::string kTemplates = "$templates";
const std::string kTemplatePrefix = "$templates/";

const std::vector<std::string> kTopKeys = {"scene", "sprites", "objects", "templates"};
const std::vector<std::string> kObjectKeys = {"name",     "active", "tag",        "position",
                                              "rotation", "scale",  "components", "children"};
const std::vector<std::string> kSpriteKeys = {"width", "height", "pixelsPerUnit", "color"};

void checkKeys(const json& o, const std::vector<std::string>& allowed, const Where& where,
               const std::string& onWhat) {
  for (const auto& [key, value] : o.items()) {
    (void)value;
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
      refuse(where, "unknown key \"" + shorten(key) + "\" " + onWhat + didYouMean(key, allowed));
  }
}

glm::vec3 readVec3(const json& v, const Where& where, const std::string& key) {
  if (!v.is_array() || v.size() != 3)
    refuse(where, "\"" + key + "\" must be [x, y, z], got " + describe(v));
  glm::vec3 out(0.f);
  for (int i = 0; i < 3; ++i)
    out[i] = readFloat(v[static_cast<size_t>(i)], where, "a coordinate of \"" + key + "\"");
  return out;
}

std::vector<std::string> keysOf(const std::map<std::string, Node*, std::less<>>& m) {
  std::vector<std::string> out;
  for (const auto& [name, node] : m) out.push_back(name);
  return out;
}

std::string listed(const std::vector<std::string>& names) {
  if (names.empty()) return "none";
  std::string s;
  size_t shown = std::min<size_t>(names.size(), 8);
  for (size_t i = 0; i < shown; ++i) s += (i ? ", " : "") + names[i];
  if (names.size() > shown) s += ", ...";
  return s;
}

void readSprites(const json& table, Plan& plan) {
  if (!table.is_object())
    refuse(Where{}, "\"sprites\" must be an object of sprites by name, got " + describe(table));
  for (const auto& item : table.items()) {
    const std::string& name = item.key();
    const json& entry = item.value();
    Where where;
    where.sprite = name;
    if (name.empty()) refuse(where, "a sprite needs a name");
    if (!entry.is_object())
      refuse(where, "expected {width, height, pixelsPerUnit, color}, got " + describe(entry));
    checkKeys(entry, kSpriteKeys, where, "on a sprite");
    SpriteDef def;
    def.name = name;
    auto number = [&](const char* key, float& out) {
      auto it = entry.find(key);
      if (it != entry.end()) out = readFloat(*it, where, std::string("\"") + key + "\"");
    };
    number("width", def.width);
    number("height", def.height);
    number("pixelsPerUnit", def.pixelsPerUnit);
    if (def.width < 0 || def.height < 0) refuse(where, "a sprite's size cannot be negative");
    if (!(def.pixelsPerUnit > 0)) refuse(where, "\"pixelsPerUnit\" must be above 0");
    if (auto it = entry.find("color"); it != entry.end()) {
      if (!it->is_array() || (it->size() != 3 && it->size() != 4))
        refuse(where, "\"color\" must be [r, g, b] or [r, g, b, a], got " + describe(*it));
      for (size_t i = 0; i < it->size(); ++i)
        def.color[static_cast<int>(i)] = readFloat((*it)[i], where, "a colour channel");
    }
    plan.sprites.push_back(def);
  }
}

// A new component of `info`'s class on `node`, kept by the plan until the scene is built.
Component* planComponent(const ClassInfo* info, Node& node, Plan& plan) {
  auto planned = std::make_unique<PlannedComponent>();
  planned->info = info;
  planned->owner = &node;
  planned->instance = info->create();
  Component* instance = planned->instance.get();
  node.components.push_back(planned.get());
  plan.components.push_back(std::move(planned));
  return instance;
}

// A component entry of a document read before: its class and fields as the memo has them.
void replayComponent(const json& c, Node& node, Plan& plan) {
  const ClassInfo* info = plan.memo->classes[plan.classAt++];
  Where where;
  where.object = node.path;
  where.component = info->name;
  Component* instance = planComponent(info, node, plan);
  for (const auto& [key, value] : c.items()) {
    if (key == "type") continue;
    const FieldInfo& f = info->fields[plan.memo->fields[plan.fieldAt++]];
    where.field = key;
    readValue(plan, f.type, value, f.address(static_cast<void*>(instance)), where);
  }
}

void readComponent(const json& c, size_t index, Node& node, Plan& plan) {
  if (plan.replaying()) return replayComponent(c, node, plan);
  Where where;
  where.object = node.path;
  where.component = "#" + std::to_string(index + 1);
  if (!c.is_object())
    refuse(where, "expected a component {\"type\": ..., fields...}, got " + describe(c));
  auto t = c.find("type");
  if (t == c.end()) refuse(where, "a component without \"type\"");
  if (!t->is_string()) refuse(where, "\"type\" must be a class name, got " + describe(*t));
  const std::string& type = t->get_ref<const std::string&>();
  const ClassInfo* info = Registry::get().find(type);
  if (!info) {
    std::vector<std::string> names;
    for (const ClassInfo* ci : Registry::get().classes()) names.push_back(ci->name);
    refuse(where, "unknown component type \"" + shorten(type) + "\"" + didYouMean(type, names));
  }
  where.component = type;
  if (!info->create) refuse(where, type + " cannot be made from a file (no default constructor)");
  if (plan.recording()) plan.memo->classes.push_back(info);

  Component* instance = planComponent(info, node, plan);

  Where fieldWhere = where;
  for (const auto& [key, value] : c.items()) {
    if (key == "type") continue;
    fieldWhere.field = key;
    const FieldInfo* f = info->field(key);
    if (!f) {
      std::vector<std::string> names;
      for (const FieldInfo& fi : info->fields) names.push_back(fi.name);
      refuse(fieldWhere, type + " has no field \"" + shorten(key) + "\"" + didYouMean(key, names));
    }
    if (plan.recording())
      plan.memo->fields.push_back(static_cast<uint32_t>(f - info->fields.data()));
    void* slot = f->address(static_cast<void*>(instance));
    readValue(plan, f->type, value, slot, fieldWhere);
    if (f->check)
      if (std::string why = f->check(slot); !why.empty()) refuse(fieldWhere, why);
  }
}

// An object's keys, found in one walk over them (there are tens of thousands in a large scene):
// each known key's value or null, and whether any other key is there.
struct ObjectKeys {
  const json* name = nullptr;
  const json* active = nullptr;
  const json* tag = nullptr;
  const json* position = nullptr;
  const json* rotation = nullptr;
  const json* scale = nullptr;
  const json* components = nullptr;
  const json* children = nullptr;
  bool unknown = false;

  explicit ObjectKeys(const json& o) {
    for (const auto& [key, value] : o.get_ref<const json::object_t&>()) {
      if (const json** slot = slotOf(key))
        *slot = &value;
      else
        unknown = true;
    }
  }

 private:
  const json** slotOf(const std::string& key) {
    switch (key.size()) {
      case 3:
        return key == "tag" ? &tag : nullptr;
      case 4:
        return key == "name" ? &name : nullptr;
      case 5:
        return key == "scale" ? &scale : nullptr;
      case 6:
        return key == "active" ? &active : nullptr;
      case 8:
        return key == "position"   ? &position
               : key == "rotation" ? &rotation
               : key == "children" ? &children
                                   : nullptr;
      case 10:
        return key == "components" ? &components : nullptr;
      default:
        return nullptr;
    }
  }
};

void readNode(const json& o, const std::string& label, Node* parent, bool isTemplate, int depth,
              Plan& plan) {
  Where where;
  where.object = label;
  if (!o.is_object()) refuse(where, "expected an object {\"name\": ...}, got " + describe(o));
  const ObjectKeys keys(o);
  const json* n = keys.name;
  if (!n) refuse(where, "an object without \"name\"");
  if (!n->is_string()) refuse(where, "\"name\" must be text, got " + describe(*n));
  const std::string& name = n->get_ref<const std::string&>();
  if (name.empty()) refuse(where, "an object needs a name that is not empty");
  if (name.find('/') != std::string::npos)
    refuse(where,
           "the name \"" + shorten(name) + "\" has a '/', which separates the names of a path");
  if (!parent && !isTemplate && name == kTemplates)
    refuse(where, "\"" + kTemplates + "\" is kept for template paths; rename the object");

  std::string path =
      parent ? parent->path + "/" + name : (isTemplate ? kTemplatePrefix : "") + name;
  where.object = path;
  if (keys.unknown && !plan.replaying()) checkKeys(o, kObjectKeys, where, "on an object");
  auto& siblings =
      parent ? parent->childByName : (isTemplate ? plan.templateByName : plan.rootByName);
  if (siblings.count(name))
    refuse(where, "two objects with this path: names under one parent must differ");
  if (depth > kMaxDepth)
    refuse(where, "objects nested deeper than " + std::to_string(kMaxDepth) + " levels");

  plan.nodes.push_back(std::make_unique<Node>());
  Node& node = *plan.nodes.back();
  node.name = name;
  node.path = path;
  node.parent = parent;
  node.isTemplate = isTemplate;
  siblings[name] = &node;
  if (parent) parent->children.push_back(&node);

  if (const json* it = keys.active) {
    if (!it->is_boolean()) refuse(where, "\"active\" must be true or false, got " + describe(*it));
    node.active = it->get<bool>();
  }
  if (const json* it = keys.tag) {
    if (!it->is_string()) refuse(where, "\"tag\" must be text, got " + describe(*it));
    node.tag = it->get<std::string>();
  }
  if (const json* it = keys.position) node.position = readVec3(*it, where, "position");
  if (const json* it = keys.rotation)
    node.rotation = maths::fromEuler(glm::radians(readVec3(*it, where, "rotation")));
  if (const json* it = keys.scale) node.scale = readVec3(*it, where, "scale");

  if (const json* it = keys.components) {
    if (!it->is_array()) refuse(where, "\"components\" must be an array, got " + describe(*it));
    for (size_t i = 0; i < it->size(); ++i) readComponent((*it)[i], i, node, plan);
  }
  if (const json* it = keys.children) {
    if (!it->is_array()) refuse(where, "\"children\" must be an array, got " + describe(*it));
    for (size_t i = 0; i < it->size(); ++i)
      readNode((*it)[i], path + "/children[" + std::to_string(i) + "]", &node, isTemplate,
               depth + 1, plan);
  }
}

void readRoots(const json& doc, const char* key, bool isTemplate, Plan& plan) {
  auto it = doc.find(key);
  if (it == doc.end()) return;
  if (!it->is_array())
    refuse(Where{}, std::string("\"") + key + "\" must be an array, got " + describe(*it));
  for (size_t i = 0; i < it->size(); ++i)
    readNode((*it)[i], std::string(key) + "[" + std::to_string(i) + "]", nullptr, isTemplate, 1,
             plan);
}

Node& lookup(const Plan& plan, const std::string& path, const Where& where) {
  bool inTemplates = path.rfind(kTemplatePrefix, 0) == 0;
  std::string_view rest(path);
  if (inTemplates) rest.remove_prefix(kTemplatePrefix.size());
  // The names between the slashes, as views of the path (a scene has a thousand references).
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    size_t slash = rest.find('/', start);
    parts.push_back(rest.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  for (std::string_view p : parts)
    if (p.empty())
      refuse(where, "bad path \"" + shorten(path) + "\": an empty name between slashes");

  const auto& roots = inTemplates ? plan.templateByName : plan.rootByName;
  auto r = roots.find(parts[0]);
  if (r == roots.end()) {
    const std::string first(parts[0]);
    std::string what = "no object \"" + shorten(path) + "\"";
    if (inTemplates)
      what += ": there is no template \"" + shorten(first) + "\"";
    else if (parts.size() > 1)
      what += ": there is no root object \"" + shorten(first) + "\"";
    refuse(where, what + didYouMean(first, keysOf(roots)));
  }
  Node* cur = r->second;
  for (size_t i = 1; i < parts.size(); ++i) {
    auto c = cur->childByName.find(parts[i]);
    if (c == cur->childByName.end()) {
      const std::string name(parts[i]);
      std::vector<std::string> children;
      for (const Node* ch : cur->children) children.push_back(ch->name);
      std::string hint = didYouMean(name, children);
      if (hint.empty()) hint = " (its children: " + listed(children) + ")";
      refuse(where, "no object \"" + shorten(path) + "\": \"" + shorten(cur->path) +
                        "\" has no child \"" + shorten(name) + "\"" + hint);
    }
    cur = c->second;
  }
  return *cur;
}

std::string componentNames(const Node& node) {
  std::vector<std::string> names;
  for (const PlannedComponent* c : node.components) names.push_back(c->info->name);
  return listed(names);
}

}  // namespace

void readPlan(const json& doc, Plan& plan) {
  if (!doc.is_object())
    refuse(Where{},
           "the file must hold one JSON object {\"scene\": ..., \"objects\": [...]}, got " +
               describe(doc));
  checkKeys(doc, kTopKeys, Where{}, "at the top of the file");
  auto s = doc.find("scene");
  if (s == doc.end()) refuse(Where{}, "missing \"scene\": the scene's exact name");
  if (!s->is_string())
    refuse(Where{}, "\"scene\" must be the scene's name as text, got " + describe(*s));
  if (s->get_ref<const std::string&>().empty()) refuse(Where{}, "\"scene\" is empty");
  if (auto it = doc.find("sprites"); it != doc.end()) readSprites(*it, plan);
  readRoots(doc, "objects", false, plan);
  readRoots(doc, "templates", true, plan);
}

void resolveReferences(Plan& plan) {
  for (const PendingObject& p : plan.pendingObjects)
    plan.objectFills.emplace_back(p.slot, &lookup(plan, p.path, p.where));
  for (const PendingComponent& p : plan.pendingComponents) {
    Node& node = lookup(plan, p.path, p.where);
    Component* found = nullptr;
    for (const PlannedComponent* c : node.components)
      if (p.type->accepts(c->instance.get())) {
        found = c->instance.get();
        break;
      }
    if (!found)
      refuse(p.where, "\"" + shorten(p.path) + "\" has no component that is a " + p.type->name +
                          " (it has: " + componentNames(node) + ")");
    p.type->setRef(p.slot, found);
  }
  for (const PendingBinding& p : plan.pendingBindings) {
    Node& node = lookup(plan, p.path, p.where);
    bool carries =
        std::any_of(node.components.begin(), node.components.end(),
                    [&](const PlannedComponent* c) { return c->info->name == p.binding->script; });
    if (!carries)
      refuse(p.where, "the binding's target \"" + shorten(p.path) + "\" has no " +
                          p.binding->script + " (it has: " + componentNames(node) + ")");
    plan.objectFills.emplace_back(&p.binding->target, &node);
  }
}

void buildPlan(Plan& plan, Scene& scene) {
  Engine& engine = scene.engine();
  for (const auto& n : plan.nodes) {
    Node& node = *n;
    SceneObject& o = node.parent       ? scene.createObject(node.name, node.parent->built)
                     : node.isTemplate ? scene.createTemplate(node.name)
                                       : scene.createObject(node.name);
    node.built = &o;
    o.tag = node.tag;
    o.transform.setLocalPosition(node.position);
    o.transform.setLocalRotation(node.rotation);
    o.transform.setLocalScale(node.scale);
    if (!node.active) o.setActive(false);  // the scene is not live: no hooks run
  }
  for (const SpriteDef& def : plan.sprites) {
    Sprite* s = engine.sprites().get(def.name);
    s->width = def.width;
    s->height = def.height;
    s->pixelsPerUnit = def.pixelsPerUnit;
    s->color = def.color;
  }
  for (auto& [slot, name] : plan.clipFills) *slot = engine.audio().clip(name);
  for (auto& [slot, name] : plan.spriteFills) *slot = engine.sprites().get(name);
  for (auto& [slot, node] : plan.objectFills) *slot = node->built;
  // Components last, with every field in place when their attach hook runs.
  for (const auto& n : plan.nodes)
    for (PlannedComponent* c : n->components) n->built->addComponent(std::move(c->instance));
}

}  // namespace engine::scene_file
