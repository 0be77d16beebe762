// The ghost of the timed vehicle run: the best finished run of each course is kept in the store
// as the car's path (sampled every tenth of a second of run time) and shown in the next run of
// that course as a translucent car, with its time beside the clock. A setting turns it off.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace engine {
class Label;
class SaveStore;
class SceneObject;
}  // namespace engine

namespace missions {

class GamePlayScript;

// A car's path through one run. Its text is what the store keeps; reading it back is reading
// outside input: anything malformed or beyond the limits below is refused whole, with the reason.
struct GhostPath {
  static constexpr float kStep = 0.1f;                 // seconds of run time between samples
  static constexpr size_t kMaxSamples = 36000;         // an hour of driving
  static constexpr size_t kMaxText = 1 << 20;          // bytes of text read at most
  static constexpr int32_t kMaxTimeMs = 3600000;       // an hour
  static constexpr int32_t kMaxCoordinate = 10000000;  // centimetres: 100 km from the origin

  struct Sample {
    glm::vec3 position{0.f};  // metres
    float heading = 0.f;      // degrees about the vertical, 0 along +Z, 90 along +X
  };

  int32_t vehicle = 1;          // the garage number of the car that drove it
  float time = 0.f;             // seconds from the start to the finish
  std::vector<Sample> samples;  // samples[i] is where the car was at i * kStep

  // "ghost 1 VEHICLE TIME_MS COUNT;X Y Z H;..." with centimetres and tenths of degrees.
  std::string text() const;
  static std::optional<GhostPath> parse(const std::string& text, std::string* why = nullptr);
  // Where the car was at `t` seconds, between the two samples around it; the last one from its
  // end on, the first before the start.
  Sample at(float t) const;

  static std::string storeKey(int32_t course);  // "RunGhost1" for course 1
};

class RunGhost : public engine::SceneScript {
 public:
  // The ghost of the scene last created; none without a vehicle run.
  static RunGhost* instance;

  GamePlayScript* gamePlay = nullptr;
  std::vector<engine::SceneObject*> cars;  // entry i: the ghost look of garage vehicle i + 1
  engine::Label* timeText = nullptr;       // the ghost's time, beside the clock
  engine::SceneObject* timeBox = nullptr;  // what holds it, shown with it

  ~RunGhost() override;
  void Awake() override;
  void Update() override;

  // The run reached its finish: keep its path when it beats the course's best.
  void finished();

  // The ghost shown now, and where it is; none while no ghost is shown.
  const engine::SceneObject* shownCar() const { return shown_; }
  const std::optional<GhostPath>& best() const { return best_; }
  float runTime() const;  // seconds of this run so far

 private:
  void begin();
  void record();
  void place();

  bool begun_ = false;
  int32_t course_ = 0;
  float allowance_ = 0.f;
  std::optional<GhostPath> best_;  // the course's best, when shown
  GhostPath path_;                 // this run's, as it is driven
  engine::SceneObject* shown_ = nullptr;
  bool saved_ = false;
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<RunGhost>& c);

}  // namespace missions
