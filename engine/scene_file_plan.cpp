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
// lookup() strips this prefix and searches the templates; any other path starts at the root
// objects. The two sets of names therefore never mix.
const std::string kTemplatePrefix = "$templates/";

const std::vector<std::string> kTopKeys = {"scene", "sprites", "objects", "templates"};
// ObjectKeys::slotOf must know the same names. A key listed only here would pass checkKeys and
// then be ignored without a word.
const std::vector<std::string> kObjectKeys = {"name",     "active", "tag",        "position",
                                              "rotation", "scale",  "components", "children"};
const std::vector<std::string> kSpriteKeys = {"width", "height", "pixelsPerUnit", "color"};

// Refuses at the first key not in the list, so one message names one key. onWhat ends the phrase,
// as in: unknown key "colour" on a sprite.
void checkKeys(JsonRef o, const std::vector<std::string>& allowed, const Where& where,
               const std::string& onWhat) {
  o.forEachMember([&](std::string_view key, JsonRef) {
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
      const std::string k(key);
      refuse(where, "unknown key \"" + shorten(k) + "\" " + onWhat + didYouMean(k, allowed));
    }
  });
}

glm::vec3 readVec3(JsonRef v, const Where& where, const char* key) {
  if (!v.isArray() || v.size() != 3)
    refuse(where, "\"" + std::string(key) + "\" must be [x, y, z], got " + describe(v));
  glm::vec3 out(0.f);
  v.forEachElement([&](size_t i, JsonRef e) {
    // The name for the message is put together only after floatOf has failed, which spares the
    // usual case a string for each coordinate.
    if (!floatOf(e, out[static_cast<int>(i)]))
      readFloat(e, where, "a coordinate of \"" + std::string(key) + "\"");  // refuses
  });
  return out;
}

// The map is sorted, so when two names are equally close to a typo, the alphabetically first one
// is suggested.
std::vector<std::string> keysOf(const std::map<std::string, Node*, std::less<>>& m) {
  std::vector<std::string> out;
  for (const auto& [name, node] : m) out.push_back(name);
  return out;
}

// Shows at most eight names: ten names give the first eight and then ", ...".
std::string listed(const std::vector<std::string>& names) {
  if (names.empty()) return "none";
  std::string s;
  size_t shown = std::min<size_t>(names.size(), 8);
  for (size_t i = 0; i < shown; ++i) s += (i ? ", " : "") + names[i];
  if (names.size() > shown) s += ", ...";
  return s;
}

// Fills plan.sprites only. The engine's own sprites stay untouched until buildPlan, so a refusal
// later in the file leaves them as they were.
void readSprites(JsonRef table, Plan& plan) {
  if (!table.isObject())
    refuse(Where{}, "\"sprites\" must be an object of sprites by name, got " + describe(table));
  table.forEachMember([&](std::string_view key, JsonRef entry) {
    const std::string name(key);
    Where where;
    where.sprite = name;
    if (name.empty()) refuse(where, "a sprite needs a name");
    if (!entry.isObject())
      refuse(where, "expected {width, height, pixelsPerUnit, color}, got " + describe(entry));
    checkKeys(entry, kSpriteKeys, where, "on a sprite");
    SpriteDef def;
    def.name = name;
    // A key that is absent leaves the default of SpriteDef in place, so the range checks below
    // also run on defaults.
    auto number = [&](const char* key, float& out) {
      if (JsonRef it = entry.find(key)) out = readFloat(it, where, std::string("\"") + key + "\"");
    };
    number("width", def.width);
    number("height", def.height);
    number("pixelsPerUnit", def.pixelsPerUnit);
    if (def.width < 0 || def.height < 0) refuse(where, "a sprite's size cannot be negative");
    if (!(def.pixelsPerUnit > 0)) refuse(where, "\"pixelsPerUnit\" must be above 0");
    if (JsonRef it = entry.find("color")) {
      // With three values the fourth channel keeps its default from SpriteDef.
      if (!it.isArray() || (it.size() != 3 && it.size() != 4))
        refuse(where, "\"color\" must be [r, g, b] or [r, g, b, a], got " + describe(it));
      it.forEachElement([&](size_t i, JsonRef e) {
        def.color[static_cast<int>(i)] = readFloat(e, where, "a colour channel");
      });
    }
    plan.sprites.push_back(std::move(def));
  });
}

// A new component of `info`'s class on `node`, kept by the plan until the scene is built.
Component* planComponent(const ClassInfo* info, Node& node, Plan& plan) {
  // The node keeps a pointer to this entry, so plan.components must be a container that does not
  // move its elements as it grows. The plan owns the instance until buildPlan hands it to its
  // object.
  PlannedComponent& planned = plan.components.emplace_back();
  planned.info = info;
  planned.owner = &node;
  planned.instance = info->create();
  node.components.push_back(&planned);
  return planned.instance.get();
}

// A component entry of a document read before: its class and fields as the memo has them.
void replayComponent(JsonRef c, Node& node, Plan& plan) {
  // Classes and fields are taken from the memo by running counters, so the replay must visit
  // components and members in the order in which they were recorded. No name is looked up and no
  // field check is run here: the replay relies on the earlier read of the same document for that.
  const ClassInfo* info = plan.memo->classes[plan.classAt++];
  Where where;
  where.object = node.path;
  where.component = info->name;
  Component* instance = planComponent(info, node, plan);
  c.forEachMemberUnordered([&](std::string_view key, JsonRef value) {
    const uint32_t field = plan.memo->fields[plan.fieldAt++];
    // The slot has already been counted, which keeps the counter in step with the members.
    if (field == ReadMemo::kNotAField) return;  // "type"
    // The memo holds an index into the fields of the class, so that list must not change between
    // recording and replay.
    const FieldInfo& f = info->fields[field];
    where.field = key;
    f.write(static_cast<void*>(instance),
            [&](void* slot) { readValue(plan, f.type, value, slot, where); });
  });
}

void readComponent(JsonRef c, size_t index, Node& node, Plan& plan) {
  if (plan.replaying()) return replayComponent(c, node, plan);
  // Until its class is known the component is named by its position counted from 1: the first
  // entry is "#1".
  Where where;
  where.object = node.path;
  where.component = "#" + std::to_string(index + 1);
  if (!c.isObject())
    refuse(where, "expected a component {\"type\": ..., fields...}, got " + describe(c));
  JsonRef t = c.find("type");
  if (!t) refuse(where, "a component without \"type\"");
  if (!t.isString()) refuse(where, "\"type\" must be a class name, got " + describe(t));
  const ClassInfo* info = Registry::get().find(t.text());
  if (!info) {
    const std::string type(t.text());
    std::vector<std::string> names;
    for (const ClassInfo* ci : Registry::get().classes()) names.push_back(ci->name);
    refuse(where, "unknown component type \"" + shorten(type) + "\"" + didYouMean(type, names));
  }
  const std::string& type = info->name;
  where.component = type;
  // planComponent calls create, so a class without it has to be refused first.
  if (!info->create) refuse(where, type + " cannot be made from a file (no default constructor)");
  if (plan.recording()) plan.memo->classes.push_back(info);

  Component* instance = planComponent(info, node, plan);

  // The memo's fields in the document's order; "type" keeps the slot it was given here.
  size_t memoAt = 0;
  if (plan.recording()) {
    // One slot is set aside per member, "type" included. If 5 slots are in use and the component
    // has "type", "speed" and "hp" in that order, memoAt is 5, the size becomes 8, and the index
    // of "speed" goes to slot 5 + 1 = 6.
    memoAt = plan.memo->fields.size();
    plan.memo->fields.resize(memoAt + c.memberCount(), ReadMemo::kNotAField);
  }
  // From here on every refusal names the field.
  Where& fieldWhere = where;
  c.forEachMemberAt([&](std::string_view key, JsonRef value, size_t at) {
    if (key == "type") return;
    fieldWhere.field = key;
    const FieldInfo* f = info->field(key);
    if (!f) {
      const std::string k(key);
      std::vector<std::string> names;
      for (const FieldInfo& fi : info->fields) names.push_back(fi.name);
      refuse(fieldWhere, type + " has no field \"" + shorten(k) + "\"" + didYouMean(k, names));
    }
    if (plan.recording())
      plan.memo->fields[memoAt + at] = static_cast<uint32_t>(f - info->fields.data());
    f->write(static_cast<void*>(instance), [&](void* slot) {
      readValue(plan, f->type, value, slot, fieldWhere);
      // The check runs on the value already stored, and an empty answer accepts it. On a reference
      // field it would see null, because references are filled in only after the whole file is
      // read.
      if (f->check)
        if (std::string why = f->check(slot); !why.empty()) refuse(fieldWhere, why);
    });
  });
}

// An object's keys, found in one walk over them (there are tens of thousands in a large scene):
// each known key's value or null, and whether any other key is there.
struct ObjectKeys {
  JsonRef name, active, tag, position, rotation, scale, components, children;
  bool unknown = false;

  // Values are kept as references into the document and checked later by readNode; here a key is
  // only sorted into its slot.
  explicit ObjectKeys(JsonRef o) {
    o.forEachMemberUnordered([&](std::string_view key, JsonRef value) {
      if (JsonRef* slot = slotOf(key))
        *slot = value;
      else
        unknown = true;
    });
  }

 private:
  // The length picks the case, so a key is compared with at most three names. A new object key
  // needs a member, a case under its length, and an entry in kObjectKeys.
  JsonRef* slotOf(std::string_view key) {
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

// The `index`th object of the array under `base` (the parent's path, or "objects" or "templates"
// for a root), named in messages by where it is until its own name is known.
void readNode(JsonRef o, const std::string& base, size_t index, Node* parent, bool isTemplate,
              int depth, Plan& plan) {
  // Builds the place only when a refusal needs it: "objects[2]" for a root, "A/B/children[0]" for
  // a child of A/B.
  auto unnamed = [&] {
    Where w;
    w.object = base + (parent ? "/children[" : "[") + std::to_string(index) + "]";
    return w;
  };
  if (!o.isObject()) refuse(unnamed(), "expected an object {\"name\": ...}, got " + describe(o));
  const ObjectKeys keys(o);
  JsonRef n = keys.name;
  if (!n) refuse(unnamed(), "an object without \"name\"");
  if (!n.isString()) refuse(unnamed(), "\"name\" must be text, got " + describe(n));
  const std::string_view name = n.text();
  if (name.empty()) refuse(unnamed(), "an object needs a name that is not empty");
  // lookup() splits paths at '/', so an object with a slash in its name could not be reached by a
  // reference.
  if (name.find('/') != std::string::npos)
    refuse(unnamed(), "the name \"" + shorten(std::string(name)) +
                          "\" has a '/', which separates the names of a path");
  // Only root objects are held to this: a root of that name would have child paths that lookup()
  // takes for template paths.
  if (!parent && !isTemplate && name == kTemplates)
    refuse(unnamed(), "\"" + kTemplates + "\" is kept for template paths; rename the object");

  std::string path;
  path.reserve((parent ? parent->path.size() + 1 : kTemplatePrefix.size()) + name.size());
  if (parent) {
    path += parent->path;
    path += '/';
  } else if (isTemplate) {
    path += kTemplatePrefix;
  }
  path += name;
  Where where;
  where.object = path;
  // A replay skips this check, since the recording read has made it. The list is walked only when
  // ObjectKeys met a key it does not know.
  if (keys.unknown && !plan.replaying()) checkKeys(o, kObjectKeys, where, "on an object");
  // Names must differ only within one scope: the children of one parent, the root objects, or the
  // templates. A template and a root object may share a name.
  auto& siblings =
      parent ? parent->childByName : (isTemplate ? plan.templateByName : plan.rootByName);
  if (siblings.find(name) != siblings.end())
    refuse(where, "two objects with this path: names under one parent must differ");
  // Roots are at depth 1, so level 100 is accepted and level 101 refused.
  if (depth > kMaxDepth)
    refuse(where, "objects nested deeper than " + std::to_string(kMaxDepth) + " levels");

  // The node is added before its children are read, so plan.nodes lists every parent ahead of its
  // children, and buildPlan depends on that. Other nodes and the name maps keep its address, so
  // the container must not move its elements.
  Node& node = plan.nodes.emplace_back();
  node.name = name;
  node.path = std::move(path);
  node.parent = parent;
  node.isTemplate = isTemplate;
  siblings.emplace(node.name, &node);
  if (parent) parent->children.push_back(&node);

  // From here on an absent key leaves the default of Node as it is.
  if (JsonRef it = keys.active) {
    if (!it.isBool()) refuse(where, "\"active\" must be true or false, got " + describe(it));
    node.active = it.boolean();
  }
  if (JsonRef it = keys.tag) {
    if (!it.isString()) refuse(where, "\"tag\" must be text, got " + describe(it));
    node.tag.assign(it.text());
  }
  if (JsonRef it = keys.position) node.position = readVec3(it, where, "position");
  // The file gives Euler angles in degrees: 180 becomes about 3.14159 radians before the
  // conversion.
  if (JsonRef it = keys.rotation)
    node.rotation = maths::fromEuler(glm::radians(readVec3(it, where, "rotation")));
  if (JsonRef it = keys.scale) node.scale = readVec3(it, where, "scale");

  // An object's own components are read before its children. This order decides how the memo is
  // filled, and a replay comes through here the same way.
  if (JsonRef it = keys.components) {
    if (!it.isArray()) refuse(where, "\"components\" must be an array, got " + describe(it));
    it.forEachElement([&](size_t i, JsonRef c) { readComponent(c, i, node, plan); });
  }
  if (JsonRef it = keys.children) {
    if (!it.isArray()) refuse(where, "\"children\" must be an array, got " + describe(it));
    it.forEachElement([&](size_t i, JsonRef c) {
      readNode(c, node.path, i, &node, isTemplate, depth + 1, plan);
    });
  }
}

// A missing array counts as empty. The key also serves as the base for messages about objects that
// have no name yet, as in "templates[0]".
void readRoots(JsonRef doc, const char* key, bool isTemplate, Plan& plan) {
  JsonRef it = doc.find(key);
  if (!it) return;
  if (!it.isArray())
    refuse(Where{}, std::string("\"") + key + "\" must be an array, got " + describe(it));
  const std::string base(key);
  it.forEachElement(
      [&](size_t i, JsonRef o) { readNode(o, base, i, nullptr, isTemplate, 1, plan); });
}

// Finds the node or refuses, so callers get a node in every case. For "$templates/Enemy/Gun" the
// prefix is dropped, "Enemy" is found among the templates and "Gun" among its children. Call it
// only once the whole plan is read, or objects further down the file would be missed.
Node& lookup(const Plan& plan, const std::string& path, const Where& where) {
  // True only if the path begins with the prefix, slash included. The prefix alone leaves nothing
  // behind it and is refused as an empty name.
  bool inTemplates = path.rfind(kTemplatePrefix, 0) == 0;
  std::string_view rest(path);
  if (inTemplates) rest.remove_prefix(kTemplatePrefix.size());
  // The names between the slashes, taken one at a time as views of the path (a scene has a
  // thousand references): first whether any is empty, then down the tree.
  if (rest.empty() || rest.front() == '/' || rest.back() == '/' ||
      rest.find("//") != std::string_view::npos)
    refuse(where, "bad path \"" + shorten(path) + "\": an empty name between slashes");
  size_t slash = rest.find('/');
  const std::string_view firstName = rest.substr(0, slash);

  const auto& roots = inTemplates ? plan.templateByName : plan.rootByName;
  auto r = roots.find(firstName);
  if (r == roots.end()) {
    const std::string first(firstName);
    std::string what = "no object \"" + shorten(path) + "\"";
    // The missing root is named separately when the path holds more than that name; for a plain
    // "Door" the first half of the message already says it.
    if (inTemplates)
      what += ": there is no template \"" + shorten(first) + "\"";
    else if (slash != std::string_view::npos)
      what += ": there is no root object \"" + shorten(first) + "\"";
    refuse(where, what + didYouMean(first, keysOf(roots)));
  }
  Node* cur = r->second;
  // Each turn takes the name after the current slash. For "A/B/C" the slash is at 1, giving "B"
  // with the next slash at 3, then "C" with no slash left, which ends the loop.
  while (slash != std::string_view::npos) {
    const size_t start = slash + 1;
    slash = rest.find('/', start);
    const std::string_view part =
        rest.substr(start, slash == std::string_view::npos ? slash : slash - start);
    auto c = cur->childByName.find(part);
    if (c == cur->childByName.end()) {
      const std::string name(part);
      std::vector<std::string> children;
      for (const Node* ch : cur->children) children.push_back(ch->name);
      std::string hint = didYouMean(name, children);
      // With no near match the message lists the real children instead, or "none" for a node
      // without any.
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

// Checks the file and fills the plan without touching a scene. References are only queued here;
// resolveReferences must run next, and buildPlan after it.
void readPlan(JsonRef doc, Plan& plan) {
  if (!doc.isObject())
    refuse(Where{},
           "the file must hold one JSON object {\"scene\": ..., \"objects\": [...]}, got " +
               describe(doc));
  checkKeys(doc, kTopKeys, Where{}, "at the top of the file");
  JsonRef s = doc.find("scene");
  if (!s) refuse(Where{}, "missing \"scene\": the scene's exact name");
  if (!s.isString())
    refuse(Where{}, "\"scene\" must be the scene's name as text, got " + describe(s));
  if (s.text().empty()) refuse(Where{}, "\"scene\" is empty");
  if (JsonRef it = doc.find("sprites")) readSprites(it, plan);
  // Objects come before templates on every read. The memo's counters run on across both, so
  // changing the order would put a replay out of step with its recording.
  readRoots(doc, "objects", false, plan);
  readRoots(doc, "templates", true, plan);
}

// Runs once the whole file is read, so a reference may point at an object further down or at a
// template. Object references become node pointers, since no SceneObject exists yet. Component
// references are set at once, because the instances already exist and keep their address when
// their ownership passes to the scene.
void resolveReferences(Plan& plan) {
  for (const PendingObject& p : plan.pendingObjects)
    plan.objectFills.emplace_back(p.slot, &lookup(plan, p.path, p.where));
  for (const PendingComponent& p : plan.pendingComponents) {
    Node& node = lookup(plan, p.path, p.where);
    Component* found = nullptr;
    // The first component in file order that the type accepts is taken, even if several would do.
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
    // A binding names its script, so the class name must match exactly; the accepts test used for
    // component fields plays no part.
    bool carries =
        std::any_of(node.components.begin(), node.components.end(),
                    [&](const PlannedComponent* c) { return c->info->name == p.binding->script; });
    if (!carries)
      refuse(p.where, "the binding's target \"" + shorten(p.path) + "\" has no " +
                          p.binding->script + " (it has: " + componentNames(node) + ")");
    plan.objectFills.emplace_back(&p.binding->target, &node);
  }
}

// Needs a plan whose references are resolved, and uses it up: component instances are moved out,
// so a plan can be built only once.
void buildPlan(Plan& plan, Scene& scene) {
  Engine& engine = scene.engine();
  for (Node& node : plan.nodes) {
    // The parent's built pointer is already set, because plan.nodes holds parents first. Only the
    // root of a template goes through createTemplate; its children are created under their parent
    // like any others.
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
    // Definitions are applied before any component is attached, so attach hooks meet the sizes and
    // colours from the file.
    Sprite* s = engine.sprites().get(def.name);
    s->width = def.width;
    s->height = def.height;
    s->pixelsPerUnit = def.pixelsPerUnit;
    s->color = def.color;
  }
  for (auto& [slot, name] : plan.clipFills) *slot = engine.audio().clip(name);
  for (auto& [slot, name] : plan.spriteFills) *slot = engine.sprites().get(name);
  // Nodes can be turned into objects only now that the first loop has set built on all of them.
  for (auto& [slot, node] : plan.objectFills) *slot = node->built;
  // Components last, with every field in place when their attach hook runs.
  for (Node& n : plan.nodes)
    for (PlannedComponent* c : n.components) n.built->addComponent(std::move(c->instance));
}

}  // namespace engine::scene_file
