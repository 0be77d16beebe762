// One loaded scene: its objects, templates, and the routines and delayed calls its scripts run.
// Everything here ends with the scene.
#pragma once

#include <deque>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/frame_routine.h"
#include "engine/scene_object.h"

namespace engine {

class Engine;
class SceneScript;

// Per-scene state of an engine system (the physics world), made on first use, ended with the
// scene after its objects.
class SceneExtension {
 public:
  virtual ~SceneExtension() = default;
};

class Scene {
 public:
  Scene(Engine& engine, std::string name);
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  const std::string& name() const { return name_; }
  Engine& engine() const { return *engine_; }

  // Building (a scene file or a test fixture). Objects made while the scene is not yet live get
  // their hooks when the engine brings the scene to life.
  SceneObject& createObject(const std::string& name, SceneObject* parent = nullptr);
  // A template lives outside the scene tree: no hooks, never found, only copied.
  SceneObject& createTemplate(const std::string& name);
  void reparent(SceneObject& child, SceneObject* parent);

  // Copies a subtree (usually a template) as a new root at a world position and rotation.
  // References inside the copy that pointed into the original now point into the copy.
  SceneObject& instantiate(const SceneObject& original, const glm::vec3& position,
                           const glm::quat& rotation);
  // Switches the object off and hides it from every search; freed with the scene.
  void destroy(SceneObject& object);

  const std::vector<SceneObject*>& roots() const { return roots_; }
  const std::vector<SceneObject*>& templates() const { return templates_; }
  // Path from a root: "Canvas/MainMenu/Play". Finds inactive objects too.
  SceneObject* find(const std::string& path) const;
  SceneObject* findTemplate(const std::string& path) const;

  // Every active object's component of a kind, in scene (pre-)order.
  template <class T>
  std::vector<T*> findAll() const {
    std::vector<T*> out;
    for (SceneObject* r : roots_) collect<T>(*r, out);
    return out;
  }
  // Every component of the scene tree in pre-order, active or not.
  template <class F>
  void forEachObject(F&& f) const {
    for (SceneObject* r : roots_) r->visit(f);
  }

  bool live() const { return live_; }
  // Changes whenever objects or components are added, moved in the tree or destroyed: lists
  // made from the tree (the frame's scripts, physics groups) are rebuilt only then.
  uint64_t structureVersion() const { return structure_; }
  void structureChanged() { ++structure_; }

  template <class T>
  T& extension() {
    for (auto& e : extensions_)
      if (auto* t = dynamic_cast<T*>(e.get())) return *t;
    extensions_.push_back(std::make_unique<T>(*this));
    return static_cast<T&>(*extensions_.back());
  }
  template <class T>
  T* findExtension() const {
    for (auto& e : extensions_)
      if (auto* t = dynamic_cast<T*>(e.get())) return t;
    return nullptr;
  }

  // --- engine side -----------------------------------------------------------------------
  void bringToLife();  // creation hooks of everything, then activation hooks, then queue starts
  void queueStart(SceneScript& s);  // tells the engine too
  SceneScript* popStart();          // the next script due for its Start, or nullptr
  bool hasQueuedStarts() const { return !startQueue_.empty(); }
  // The scripts whose class has its own Update, in scene order, active or not; rebuilt only
  // when the tree changed (structureVersion), so a frame casts nothing.
  const std::vector<SceneScript*>& updateScripts();
  void startRoutine(SceneScript& owner, FrameRoutine routine);
  void stopRoutinesOf(const SceneObject& object);
  void resumeRoutines();  // the frame's pass: once a frame, later calls in it do nothing
  void scheduleCall(SceneScript& owner, const std::string& method, double seconds);
  void runDueCalls();
  size_t routineCount() const;
  void objectWentLive(SceneObject& root);  // an object added to a running scene

 private:
  template <class T>
  static void collect(SceneObject& o, std::vector<T*>& out) {
    if (!o.activeSelf() || o.destroyed()) return;
    for (const auto& c : o.components())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (SceneObject* ch : o.children()) collect<T>(*ch, out);
  }
  // What the frame's resume pass needs is here, copied from the routine's wait when it
  // suspends, so deciding whether to resume it does not touch its coroutine frame unless it will
  // run some of its code. The kind of wait is data: a routine is due once its clock reaches
  // `target` (minus infinity for the next frame); a routine on the kUntil clock is always due,
  // and asks the condition in its promise. An ended routine waits on a clock that never moves,
  // for a target that never comes, until the sweep frees it.
  struct Routine {
    double target = 0;
    FrameRoutine::Handle handle;
    SceneObject* object = nullptr;
    uint32_t clock = kScaledClock;  // or kRealClock, kUntil, kEnded
    bool ended() const { return clock == kEnded; }
  };
  static_assert(sizeof(Routine) <= 32, "a frame's resume pass walks these side by side");
  void endRoutine(Routine& r);
  struct DelayedCall {
    SceneScript* owner;
    std::string method;
    double due;
    uint64_t scheduledFrame;
  };
  // One step of routine `index` inside an engine bracket; leaves what it waits for next in its
  // entry, timed from `clocks` (scaled and real time now, 0 for a condition). By index: the step
  // may start routines and move the list.
  void step(size_t index, const double* clocks);
  void routineFailed(Routine& r);  // logs the exception that ended it
  // Inside the engine bracket: an exception is logged, and is not ready.
  bool conditionHolds(const SuspendedWait& w);
  void sweepRoutines();
  bool anyDeadRoutine_ = false;  // one was ended since the last sweep
  // Routines started in frame `startedFrame_` are those from `startedFrom_` on: a frame's pass
  // stops before them (their first step ran in this frame already).
  uint64_t startedFrame_ = ~uint64_t{0};
  size_t startedFrom_ = 0;
  uint64_t passFrame_ = ~uint64_t{0};  // the frame whose pass ran last

  Engine* engine_;
  std::string name_;
  bool live_ = false;
  uint64_t structure_ = 1;
  std::vector<std::unique_ptr<SceneExtension>> extensions_;  // declared first: ends last
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<SceneObject*> roots_;
  std::vector<SceneObject*> templates_;
  std::deque<SceneScript*> startQueue_;
  // By value and side by side, so that a frame's resumes walk memory in order. Reached by index
  // across a step: a routine started inside one may move the list.
  std::vector<Routine> routines_;
  std::vector<SceneScript*> updateScripts_;
  uint64_t updateScriptsBuilt_ = 0;  // the structure version they were gathered at
  std::vector<DelayedCall> calls_;
};

}  // namespace engine
