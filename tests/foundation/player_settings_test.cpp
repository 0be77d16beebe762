// The player's settings as read from the store (defaults, ranges) and the touch layout's text.
#include "foundation/player_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "app/autoplay.h"
#include "app/game.h"
#include "engine/engine.h"
#include "engine/save_store.h"

namespace {

// Checks stored values from three sides: settings read with defaults and ranges, touch layout text
// parsed and written back, and the keys a running game reads compared with the list behind
// kindOfGameKey. The first two need only a store or a string. The third plays a whole game on a
// ReadingStore, which passes calls on to a MemoryStore and notes each key together with the getter
// used. A key is therefore compared only if one of the scenes played here reads it.
TEST(PlayerSettings, UnsetKeysReadAsDefaultsAndStoredOnesWithinTheirRanges) {
  engine::MemoryStore store;
  foundation::PlayerSettings d = foundation::PlayerSettings::read(store);
  EXPECT_EQ(d.lookSensitivity, 100);
  EXPECT_EQ(d.controlSize, 100);
  EXPECT_EQ(d.controlOpacity, 100);
  EXPECT_EQ(d.frameCap, 60);
  EXPECT_EQ(d.renderScale, 100);
  EXPECT_FALSE(d.leftHanded || d.reduceMotion || d.invertLook);

  // These numbers lie outside the ranges, so read must bring each to the nearer end: -5 becomes
  // 10, 2147483647 becomes 150 and 1 becomes 20.
  store.setInt("LookSensitivity", -5);
  store.setInt("ControlSize", 2147483647);
  store.setInt("ControlOpacity", 1);
  // The lowest int32_t is written as a subtraction because 2147483648 does not fit an int, so a
  // plain minus sign before it would give a wider type.
  store.setInt("RenderScale", -2147483647 - 1);
  store.setInt("LeftHanded", 2);  // only 1 turns a switch on
  foundation::PlayerSettings s = foundation::PlayerSettings::read(store);
  EXPECT_EQ(s.lookSensitivity, 10);
  EXPECT_EQ(s.controlSize, 150);
  EXPECT_EQ(s.controlOpacity, 20);
  EXPECT_EQ(s.renderScale, 50);
  EXPECT_FALSE(s.leftHanded);
}

TEST(TouchLayout, ReadsBackWhatItWritesAndSkipsWhatItCannotUse) {
  struct Case {
    const char* text;
    const char* kept;
  };
  const Case cases[] = {
      {"", ""},
      {"fire 0.3 0.5;jump 0.6 0.2", "fire 0.3000 0.5000;jump 0.6000 0.2000"},
      {"jump 0.6 0.2;fire 0.3 0.5", "fire 0.3000 0.5000;jump 0.6000 0.2000"},  // one order
      {"fire x y;;reload;use 9 -4", "use 1.0000 0.0000"},           // kept inside the frame
      {"stick 0.5 0.5;bogus 0.1 0.1;fire nan 0.5;fire inf 1", ""},  // only movable buttons
      {"fire 0.1 0.1;fire 0.2 0.2", "fire 0.2000 0.2000"},          // the last one wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    foundation::TouchLayout layout = foundation::TouchLayout::parse(c.text);
    EXPECT_EQ(layout.text(), c.kept);
    // Written text must parse back to itself, so that loading and saving a layout again and again
    // never changes it.
    EXPECT_EQ(foundation::TouchLayout::parse(layout.text()).text(), c.kept);
  }
}

// Every key the game reads while it plays, with the kind it reads, is in the one list of keys.
class ReadingStore : public engine::SaveStore {
 public:
  int32_t getInt(const std::string& key) const override {
    read.emplace(key, foundation::KeyKind::Integer);
    return kept.getInt(key);
  }
  void setInt(const std::string& key, int32_t v) override { kept.setInt(key, v); }
  std::string getString(const std::string& key) const override {
    read.emplace(key, foundation::KeyKind::Text);
    return kept.getString(key);
  }
  void setString(const std::string& key, const std::string& v) override {
    kept.setString(key, v);
  }
  // Not recorded: a bulk read names no key and asks for no kind.
  engine::StoredValues values() const override { return kept.values(); }

  engine::MemoryStore kept;
  // Mutable because the getters that fill it are const. Repeated reads collapse into one entry,
  // but a key read both as a number and as text leaves two, and one of them must then fail the
  // comparison with the list.
  mutable std::set<std::pair<std::string, foundation::KeyKind>> read;
};

TEST(GameKeys, EveryKeyTheGameReadsIsListedWithTheKindItIsReadAs) {
  app::GameOptions options;
  options.store = ":memory:";
  app::Game game(options);
  ReadingStore store;
  // Attached before the first scene loads, so that reads made while loading are recorded too.
  game.engine().setStore(&store);
  std::ostringstream out, err;
  ASSERT_EQ(game.loadStartScene("Splash", err), std::nullopt) << err.str();
  app::AutoplaySettings autoplay;
  autoplay.missions = 2;
  ASSERT_EQ(app::runAutoplay(game, autoplay, out, err), 0) << err.str();
  // The scenes autoplay does not reach: the tutorial and the vehicle run.
  store.setInt("Level", 1);
  // Set through the store directly, which records nothing; only the game's own reads can add these
  // keys to the set.
  store.setInt("Vehicle", 1);
  for (const char* scene : {"Tutorial", "Main Menu", "Game Play", "Game Over"}) {
    game.engine().loadScene(scene);
    game.engine().runFrames(120);
  }
  // The store is declared after the game and so is destroyed first; detaching it keeps the engine
  // from holding a dangling pointer.
  game.engine().setStore(nullptr);

  // Without this the loop below would pass on an empty set, for example if the game read from some
  // other store.
  EXPECT_GT(store.read.size(), 20u);
  for (const auto& [key, kind] : store.read) {
    const std::optional<foundation::KeyKind> listed = foundation::kindOfGameKey(key);
    ASSERT_TRUE(listed.has_value()) << "\"" << key << "\" is read but not listed";
    EXPECT_EQ(*listed, kind) << "\"" << key << "\" is read as the other kind";
  }
  // Looked up by name, so these stay covered even if the run above did not read them.
  for (const char* key : {"TutorialEarning", "LookSensitivity", "FrameCap", "RenderScale",
                          "TotalEarning", "Weapon2", "Vehicle"})
    EXPECT_EQ(foundation::kindOfGameKey(key), foundation::KeyKind::Integer) << key;
  for (const char* key : {"TouchLayout", "GameOver"})
    EXPECT_EQ(foundation::kindOfGameKey(key), foundation::KeyKind::Text) << key;
  EXPECT_EQ(foundation::kindOfGameKey("SomethingElse"), std::nullopt);
}

}  // namespace
