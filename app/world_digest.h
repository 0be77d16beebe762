// Digests of the world, to tell whether two runs of the game are in the same state: each object's
// pose, whether it is active, and its scripts' reflected values (hit points, ammo, counters), plus
// the store's values. Float values are taken bit for bit, so a digest matches only where the runs
// agree exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace app {

// An FNV-style hash, eight bytes a round, with a final mix: cheap, and the same on every CPU.
class Hasher {
 public:
  void bytes(const void* data, size_t n);
  template <class T>
  void value(const T& v) {
    bytes(&v, sizeof v);
  }
  void text(const std::string& s) {
    value(static_cast<uint64_t>(s.size()));
    bytes(s.data(), s.size());
  }
  uint64_t digest() const;

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};

// One digest per object of the scene in pre-order (destroyed ones left out), then one for the
// store's values; the last entry is always the store's.
std::vector<uint64_t> objectDigests(engine::Engine& engine);
// The names for the entries of objectDigests: the objects' paths, then "the store".
std::vector<std::string> objectNames(engine::Engine& engine);
// The world's digest from its objects' digests.
uint64_t worldDigest(const std::vector<uint64_t>& objects);
// Only the objects' local poses and active flags: cheap enough for every step.
uint64_t poseDigest(engine::Engine& engine);

}  // namespace app
