// Handler bindings made in the scene file: button clicks and bound event lists.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {

class SceneObject;
class Engine;

struct EventBinding {
  SceneObject* target = nullptr;  // the object carrying the script
  std::string script;             // its class name
  std::string handler;
  std::optional<std::string> arg;
};

// A list of callbacks invoked as a whole, in order. A binding whose target or handler is gone
// is reported on the developer log and skipped; the rest still run.
class BoundEventList {
 public:
  std::vector<EventBinding> bindings;
  void invoke(Engine& engine) const;
  bool bindsTo(const std::string& handler, const std::string* arg) const;
};

}  // namespace engine
