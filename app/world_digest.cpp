#include "app/world_digest.h"

#include <bit>
#include <cstring>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene.h"
#include "engine/scene_object.h"

namespace app {

// Eight bytes a round (the digests are taken every step); the phones and desktops the game runs
// on are all little-endian, so the words are the same everywhere.
static_assert(std::endian::native == std::endian::little);

void Hasher::bytes(const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h_ = (h_ ^ w) * 0x100000001b3ull;
    h_ ^= h_ >> 29;
  }
  uint64_t tail = n;  // the length too, so that "ab" + "" and "a" + "b" differ
  for (size_t k = 0; i < n; ++i, ++k) tail |= static_cast<uint64_t>(p[i]) << (8 * (k + 1));
  h_ = (h_ ^ tail) * 0x100000001b3ull;
  h_ ^= h_ >> 29;
}

uint64_t Hasher::digest() const {
  // FNV's low bits mix poorly; the finaliser of splitmix64 spreads them.
  uint64_t z = h_;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

namespace {

void hashNested(Hasher& h, const engine::TypeDesc* type, const void* value, int depth);

// Inlined where it is called: there is one call per field, and most are plain values.
[[gnu::always_inline]] inline void hashValue(Hasher& h, const engine::TypeDesc* type,
                                             const void* value, int depth) {
  using engine::Kind;
  if (!type || !value || depth > 4) return;
  switch (type->kind) {
    case Kind::Int:
      h.value(*static_cast<const int32_t*>(value));
      break;
    case Kind::Float:
      h.value(*static_cast<const float*>(value));
      break;
    case Kind::Bool:
      h.value(static_cast<uint8_t>(*static_cast<const bool*>(value) ? 1 : 0));
      break;
    case Kind::Text:
      h.text(*static_cast<const std::string*>(value));
      break;
    case Kind::Vec3:
      h.value(*static_cast<const glm::vec3*>(value));
      break;
    case Kind::Object:
      // Addresses differ from run to run; whether a reference is set does not.
      h.value(static_cast<uint8_t>(*static_cast<engine::SceneObject* const*>(value) ? 1 : 0));
      break;
    case Kind::Component:
      h.value(static_cast<uint8_t>(type->getRef && type->getRef(value) ? 1 : 0));
      break;
    case Kind::List:
    case Kind::Record:
      hashNested(h, type, value, depth);
      break;
    case Kind::Clip:
    case Kind::Sprite:
    case Kind::Events:
      break;  // content, fixed by the scene file
  }
}

void hashNested(Hasher& h, const engine::TypeDesc* type, const void* value, int depth) {
  if (type->kind == engine::Kind::List) {
    const size_t n = type->size ? type->size(value) : 0;
    h.value(static_cast<uint64_t>(n));
    for (size_t i = 0; i < n && type->at; ++i)
      hashValue(h, type->element, type->at(const_cast<void*>(value), i), depth + 1);
  } else if (type->record) {
    for (const engine::FieldInfo& f : type->record->fields)
      f.read(value, [&](const void* v) { hashValue(h, f.type, v, depth + 1); });
  }
}

template <class F>
void eachObject(engine::Engine& engine, F&& f) {
  if (engine::Scene* scene = engine.scene())
    scene->forEachObject([&](engine::SceneObject& o) {
      if (!o.destroyed()) f(o);
    });
}

void hashPose(Hasher& h, const engine::SceneObject& o) {
  // One round of the hash for the whole pose.
  float pose[11];
  std::memcpy(pose, &o.transform.localPosition(), 12);
  std::memcpy(pose + 3, &o.transform.localRotation(), 16);
  std::memcpy(pose + 7, &o.transform.localScale(), 12);
  pose[10] = o.activeSelf() ? 1.f : 0.f;
  h.bytes(pose, sizeof pose);
}

}  // namespace

std::vector<uint64_t> objectDigests(engine::Engine& engine) {
  std::vector<uint64_t> out;
  eachObject(engine, [&](engine::SceneObject& o) {
    Hasher h;
    h.text(o.name());
    hashPose(h, o);
    for (const auto& c : o.components()) {
      const engine::ClassInfo* info = c->classInfo();
      if (!info) continue;
      h.text(info->name);
      h.value(static_cast<uint8_t>(c->enabled ? 1 : 0));
      for (const engine::FieldInfo& f : info->fields)
        if (!f.check)  // a name of content, fixed by the scene file
          f.read(static_cast<const void*>(c.get()),
                 [&](const void* v) { hashValue(h, f.type, v, 0); });
    }
    out.push_back(h.digest());
  });
  Hasher store;
  for (const auto& [key, value] : engine.store().values()) {
    store.text(key);
    if (const int32_t* i = std::get_if<int32_t>(&value)) {
      store.value(uint8_t{0});
      store.value(*i);
    } else {
      store.value(uint8_t{1});
      store.text(std::get<std::string>(value));
    }
  }
  out.push_back(store.digest());
  return out;
}

std::vector<std::string> objectNames(engine::Engine& engine) {
  std::vector<std::string> out;
  eachObject(engine, [&](engine::SceneObject& o) { out.push_back(o.path()); });
  out.push_back("the store");
  return out;
}

uint64_t worldDigest(const std::vector<uint64_t>& objects) {
  Hasher h;
  h.value(static_cast<uint64_t>(objects.size()));
  for (uint64_t d : objects) h.value(d);
  return h.digest();
}

uint64_t poseDigest(engine::Engine& engine) {
  Hasher h;
  eachObject(engine, [&](engine::SceneObject& o) { hashPose(h, o); });
  return h.digest();
}

}  // namespace app
