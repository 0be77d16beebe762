// How a mission script treats a reference its scene file left empty: the step that needs it is
// left out, and the developer log says so once per reference, naming the script and its object.
#pragma once

#include <set>
#include <string>

namespace engine {
class SceneObject;
class SceneScript;
}  // namespace engine
namespace foundation {
class AudioScript;
}

namespace missions {

class SceneReferences {
 public:
  // True when `ref` is set; otherwise false, logged the first time for `name`.
  bool present(const engine::SceneScript& owner, const void* ref, const std::string& name);
  // Switches `o` on or off when it is set.
  void switchRef(const engine::SceneScript& owner, engine::SceneObject* o, bool on,
                 const std::string& name);
  // The sound board of the owner's own scene, or nullptr (logged once).
  foundation::AudioScript* soundBoard(const engine::SceneScript& owner);
  // `name` was reported another way (a summary at the start): not logged again.
  void markReported(const std::string& name) { reported_.insert(name); }

 private:
  std::set<std::string> reported_;
};

}  // namespace missions
