#include "engine/events.h"

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene_object.h"

namespace engine {

void BoundEventList::invoke(Engine& engine) const {
  // A handler may change the list's owner; work on a copy.
  std::vector<EventBinding> copy = bindings;
  engine.runHooks([&] {
    for (const EventBinding& b : copy) {
      // A handler asked for another scene: nothing more of the leaving one runs.
      if (engine.sceneLoadPending()) break;
      if (!b.target || b.target->destroyed()) {
        engine.log().write("event binding to " + b.script + "." + b.handler + " has no target");
        continue;
      }
      Component* target = nullptr;
      for (const auto& c : b.target->components())
        if (c->className() == b.script) target = c.get();
      if (!target) {
        engine.log().write("event binding: " + b.target->path() + " has no " + b.script);
        continue;
      }
      std::string err = Registry::get().invoke(*target, b.handler, b.arg ? &*b.arg : nullptr);
      if (!err.empty()) engine.log().write("event binding: " + err);
    }
  });
}

bool BoundEventList::bindsTo(const std::string& handler, const std::string* arg) const {
  for (const EventBinding& b : bindings) {
    if (b.handler != handler) continue;
    if (!arg && !b.arg) return true;
    if (arg && b.arg && *arg == *b.arg) return true;
  }
  return false;
}

}  // namespace engine
