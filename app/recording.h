// A recording of play: what a run started from (seed, first scene, step length, screen, the
// store's values) and every input that entered the input router, each with the step it arrived
// before; then the world's digest at the end of each second of game steps, so that a replay can
// tell whether it reached the same state and, where not, the first step and object that differ.
//
//   { "format": "fps-game recording", "version": 1,
//     "seed": 1, "scene": "GamePlay", "stepSeconds": 0.016666666666666666,
//     "screen": [1280, 720, 1.0], "autoplay": 0,
//     "store": { ...a progress document... },
//     "inputs": [ [step, "key", source, key, down], [step, "finger", type, finger, x, y], ... ],
//     "seconds": [ { "step": 60, "world": "hex", "steps": "hex per step",
//                    "count": objects, "objects": [[index, "hex"], ...] }, ... ] }
//
// "objects" lists the objects whose digest changed since the second before (all of them at the
// first second and after a scene change of the object count). "steps" is the low 16 bits of each
// step's pose digest. A file is read whole and checked before anything is used, as untrusted
// input: format and version, limits on size and counts, every entry's fields and ranges.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/save_store.h"

namespace app {

constexpr const char* kRecordingFormat = "fps-game recording";
constexpr int kRecordingVersion = 1;
constexpr size_t kRecordingMaxFileBytes = size_t{64} << 20;
constexpr size_t kRecordingMaxInputs = 2000000;
constexpr size_t kRecordingMaxSeconds = 200000;
constexpr size_t kRecordingMaxObjects = 100000;  // in one scene
constexpr size_t kRecordingMaxSceneBytes = 256;

// One input, in the form the router takes it.
struct RecordedInput {
  enum class Kind { Event, Key, Captured, Geometry, Screen };
  uint64_t step = 0;  // the number of steps run before it arrived
  Kind kind = Kind::Event;
  SDL_Event event{};  // Event: only the fields the router reads are kept
  int source = 0;     // Key
  int key = 0;
  bool down = false;               // Key; Captured: the new state
  int a = 0, b = 0, c = 0, d = 0;  // Geometry: points w, h, pixels w, h; Screen: w, h
  float scale = 1.f;               // Screen: render scale
};

struct RecordedSecond {
  uint64_t step = 0;  // steps run when it was taken
  uint64_t world = 0;
  std::vector<uint16_t> steps;  // the steps of this second, ending with `step`
  size_t count = 0;             // entries of objectDigests at that point
  std::vector<std::pair<size_t, uint64_t>> changed;
};

struct Recording {
  uint32_t seed = 1;
  std::string scene;
  double stepSeconds = 1.0 / 60.0;
  int screenWidth = 1280, screenHeight = 720;
  float renderScale = 1.f;
  int autoplay = 0;  // above 0: an autoplay of that many missions, which takes no input
  engine::StoredValues store;
  std::vector<RecordedInput> inputs;  // in order of arrival
  std::vector<RecordedSecond> seconds;
};

// Whether the router reads this event (the others are left out of a recording).
bool recordable(const SDL_Event& e);

std::string formatRecording(const Recording& r);
// False with the reason, naming the entry, for anything but a well-formed recording.
bool parseRecording(const std::string& text, Recording& out, std::string& why);

// Reads and parses a file; false with the reason (naming the file).
bool readRecording(const std::string& path, Recording& out, std::string& why);
bool writeRecording(const std::string& path, const Recording& r, std::string& why);

std::string hex64(uint64_t v);

}  // namespace app
