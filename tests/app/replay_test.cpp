// Recorded play and its replay: the recording file read as untrusted input, and the real binary
// recording a driver script (keys, fingers, the pad all through the input router) and replaying
// it, headless and from the window, to the same digests; a recording that no longer matches the
// game is told with the first step and object that differ.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/progress_file.h"
#include "app/recording.h"
#include "tests/support/game_command.h"
#include "tests/support/run_game.h"
#include "tests/support/steps.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Checks recordings at two levels. The RecordingFile tests take one hand-built recording through
// the format, parse and write functions, then damage its JSON one field at a time and match the
// refusal text. The Replay tests run the game as a child process in a temporary folder, where a
// first run fills a store, a second records a script from it and a third replays the file. Results
// are judged by exit code and printed lines, and a changed recording must fail with its first
// difference named.
app::Recording sample() {
  app::Recording r;
  r.seed = 7;
  r.scene = "GamePlay";
  r.screenWidth = 2340, r.screenHeight = 1080, r.renderScale = 0.75f;
  // One integer and one string, so both kinds of store value go through the file.
  r.store = {{"Level", 3}, {"GameOver", std::string("LevelComplete")}};
  // Appends an SDL event under its step and leaves kind at its default, unlike the Key and Screen
  // inputs built by hand below. Calls must come in step order, since the parser refuses an input
  // that precedes the one ahead of it; equal steps, such as the two at 2, are accepted.
  auto event = [&](uint64_t step, SDL_Event e) {
    app::RecordedInput in;
    in.step = step;
    in.event = e;
    r.inputs.push_back(in);
  };
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_W;
  event(0, e);
  // SDL_Event is a union, so it is cleared before each reuse; otherwise bytes of the key event
  // would show through in the finger's fields.
  e = {};
  e.type = SDL_FINGERMOTION;
  e.tfinger.fingerId = 3;
  // Neither 0.7 nor 0.1 has an exact binary form, so these only survive the trip through text if
  // enough digits are written.
  e.tfinger.x = 0.7f, e.tfinger.y = 0.1f;
  event(2, e);
  e = {};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = -4, e.motion.yrel = 9;
  event(2, e);
  e = {};
  e.type = SDL_CONTROLLERAXISMOTION;
  // The lowest value a signed 16-bit axis can hold.
  e.caxis.axis = SDL_CONTROLLER_AXIS_RIGHTX, e.caxis.value = -32768;
  event(5, e);
  app::RecordedInput key;
  key.step = 9, key.kind = app::RecordedInput::Kind::Key, key.source = -101, key.key = 1;
  key.down = true;
  r.inputs.push_back(key);
  app::RecordedInput screen;
  screen.step = 9, screen.kind = app::RecordedInput::Kind::Screen, screen.a = 800, screen.b = 600;
  screen.scale = 0.5f;
  r.inputs.push_back(screen);
  for (uint64_t s = 1; s <= 2; ++s) {
    app::RecordedSecond sec;
    sec.step = 60 * s;
    // Sets the top bit, giving ...3211 and ...3212 for the two seconds: too large for a signed
    // 64-bit number and not exact as a double, so any rounding on the way through the file would
    // show.
    sec.world = 0xfedcba9876543210ull + s;
    // One 16-bit digest for each of the second's 60 steps; the parser refuses a second with fewer.
    sec.steps.assign(60, static_cast<uint16_t>(s));
    sec.count = 3;
    // Pairs of object index and digest. The first second must list all three objects, as none has
    // an earlier digest; the second lists just object 1, whose digest goes from 2 to 5.
    sec.changed = s == 1 ? std::vector<std::pair<size_t, uint64_t>>{{0, 1}, {1, 2}, {2, 3}}
                         : std::vector<std::pair<size_t, uint64_t>>{{1, 5}};
    r.seconds.push_back(sec);
  }
  return r;
}

TEST(RecordingFile, WhatIsWrittenReadsBackTheSame) {
  const app::Recording r = sample();
  const std::string text = app::formatRecording(r);
  app::Recording back;
  std::string why;
  ASSERT_TRUE(app::parseRecording(text, back, why)) << why;
  // Formatting the parsed copy again compares everything the format writes in one go. A field lost
  // by both directions would still give equal text, so the checks after this one look at the
  // parsed values themselves.
  EXPECT_EQ(app::formatRecording(back), text);
  EXPECT_EQ(back.store, r.store);
  ASSERT_EQ(back.inputs.size(), r.inputs.size());
  EXPECT_EQ(back.inputs[1].event.type, SDL_FINGERMOTION);
  EXPECT_EQ(back.inputs[1].event.tfinger.x, 0.7f);  // bit for bit
  EXPECT_EQ(back.inputs[3].event.caxis.value, -32768);
  EXPECT_EQ(back.seconds[1].changed, r.seconds[1].changed);
  EXPECT_EQ(back.renderScale, 0.75f);
}

TEST(RecordingFile, AStoreItCouldNotReadBackIsNotWritten) {
  test_support::TempDir dir;
  app::Recording r = sample();
  // One byte past the longest text allowed, so the store's limit alone is what makes the write
  // fail.
  r.store["Big"] = std::string(app::kProgressMaxTextBytes + 1, 'x');
  const std::string path = (dir.path() / "big.rec").string();
  std::string why;
  EXPECT_FALSE(app::writeRecording(path, r, why));
  EXPECT_NE(why.find("cannot record the store's values"), std::string::npos) << why;
  // The refusal must come without leaving a partial file behind.
  EXPECT_FALSE(fs::exists(path));
}

TEST(RecordingFile, KeepsTheEventsTheRouterTakes) {
  struct Case {
    const char* what;
    Uint32 type;
    Uint8 detail;  // the window event, or the key's repeat
    bool kept;
  };
  const Case cases[] = {
      {"a key pressed", SDL_KEYDOWN, 0, true},
      {"a held key's repeat", SDL_KEYDOWN, 1, false},
      {"a key let go", SDL_KEYUP, 0, true},
      {"the window losing focus", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST, true},
      {"the window resized", SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESIZED, false},
      {"the window closed", SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE, false},
      {"quit", SDL_QUIT, 0, false},
      {"the app to the background", SDL_APP_WILLENTERBACKGROUND, 0, true},
      {"a pad's stick", SDL_CONTROLLERAXISMOTION, 0, true},
      {"text typed", SDL_TEXTINPUT, 0, false},
  };
  for (const Case& c : cases) {
    SDL_Event e{};
    e.type = c.type;
    // The detail goes into the union member that belongs to the type; for the other types it is
    // left unused. Setting both members would overwrite one with the other.
    if (c.type == SDL_WINDOWEVENT) e.window.event = c.detail;
    if (c.type == SDL_KEYDOWN) e.key.repeat = c.detail;
    EXPECT_EQ(app::recordable(e), c.kept) << c.what;
  }
}

TEST(RecordingFile, BadFilesAreRefusedNamingWhatIsWrong) {
  // Every case starts from a file that parses, so the refusal can only come from the one change
  // made to it.
  const json good = json::parse(app::formatRecording(sample()));
  // One damage to the JSON and a piece of the message it must lead to.
  struct Bad {
    const char* what;
    std::function<void(json&)> change;
    const char* why;
  };
  // Indexes into the JSON count from 0 while messages count from 1. Moving inputs[1] to step 100
  // therefore blames input 3, the next one, still at step 2. Likewise an object index of 3 is
  // refused because a count of 3 allows 0 to 2, and raising the count to 4 makes object 3 new
  // without a digest.
  const Bad cases[] = {
      {"another format", [](json& j) { j["format"] = "fps-game progress"; }, "no recording"},
      {"a newer version", [](json& j) { j["version"] = 2; }, "version is not 1"},
      {"no seed", [](json& j) { j.erase("seed"); }, "has no seed"},
      {"a seed past 32 bits", [](json& j) { j["seed"] = 4294967296ull; }, "seed"},
      {"an empty scene", [](json& j) { j["scene"] = ""; }, "scene"},
      {"a step of 0", [](json& j) { j["stepSeconds"] = 0; }, "stepSeconds"},
      {"a huge screen", [](json& j) { j["screen"][0] = 1 << 20; }, "the screen: width"},
      {"a store key of the wrong kind", [](json& j) { j["store"]["values"][0]["int"] = 1; },
       "the store:"},
      {"an unknown input", [](json& j) { j["inputs"][0][1] = "teleport"; },
       "input 1: kind teleport is no input the game takes"},
      {"an input out of order", [](json& j) { j["inputs"][1][0] = 100; },
       "input 3: comes before the input ahead of it"},
      {"a key past the game's keys", [](json& j) { j["inputs"][4][3] = 99; }, "input 5: key 99"},
      {"a scancode past SDL's", [](json& j) { j["inputs"][0][2] = 100000; }, "input 1: scancode"},
      {"a finger far off the screen", [](json& j) { j["inputs"][1][5] = 1e30; }, "input 2: x"},
      {"a field too many", [](json& j) { j["inputs"][2].push_back(1); }, "fields too many"},
      {"a field missing", [](json& j) { j["inputs"][3].erase(3); }, "input 4: has no value"},
      {"a second without steps", [](json& j) { j["seconds"][0]["steps"] = "00"; },
       "second 1: steps holds"},
      {"seconds out of order", [](json& j) { j["seconds"][1]["step"] = 60; },
       "second 2: step 60 does not follow"},
      {"an object past the count", [](json& j) { j["seconds"][1]["objects"][0][0] = 3; },
       "second 2: an object entry"},
      {"a new object without a digest", [](json& j) { j["seconds"][1]["count"] = 4; },
       "second 2: objects new since the second before have no digest"},
      {"a digest that is no hex", [](json& j) { j["seconds"][0]["world"] = "xyz"; },
       "second 1: world"},
  };
  for (const Bad& b : cases) {
    json j = good;
    b.change(j);
    app::Recording r;
    std::string why;
    EXPECT_FALSE(app::parseRecording(j.dump(), r, why)) << b.what;
    EXPECT_NE(why.find(b.why), std::string::npos) << b.what << ": " << why;
  }
  app::Recording r;
  std::string why;
  EXPECT_FALSE(app::parseRecording("{\"format\": ", r, why));
  EXPECT_EQ(why, "the recording is not JSON");
  // Blanks alone are not JSON either, so getting the message about length shows that the size is
  // checked before the text is parsed.
  EXPECT_FALSE(app::parseRecording(std::string(app::kRecordingMaxFileBytes + 1, ' '), r, why));
  EXPECT_NE(why.find("bytes long"), std::string::npos) << why;
}

// --- the binary ----------------------------------------------------------------------------

constexpr auto kLimit = std::chrono::seconds(240);

// Keys, a finger on the look area, the pad's stick and a tap on a control, in a mission.
const char* const kPlay =
    "frames 10\n"
    "key forward down\n"
    "touch down 3 0.75 0.5\n"
    "frames 20\n"
    "touch move 3 0.8 0.45\n"
    "pad axis rightx 0.6\n"
    "frames 30\n"
    "key forward up\n"
    "pad axis rightx 0\n"
    "touch up 3 0.8 0.45\n"
    "key fire down\n"
    "frames 40\n"
    "key fire up\n"
    "key left down\n"
    "frames 30\n";

// Gives each test its own folder and a store already prepared by a run of the game. Everything the
// runs read or write by name goes through store() and file(), so tests share nothing.
class Replay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    // A store that starts a mission, so that the recording has a fight's world to digest.
    const std::string setup = (dir_.path() / "setup.txt").string();
    std::ofstream(setup) << "set Level 1\nset Mode 0\n";
    // The script's values reach the later runs through play.db, which record() opens again by the
    // same path.
    game({"--headless", "--store", store(), "--scene", "Splash", "--script", setup});
  }
  std::string store() const { return (dir_.path() / "play.db").string(); }
  std::string file(const std::string& name) const { return (dir_.path() / name).string(); }
  // Puts the arguments after the command that starts the game and runs it in the test's folder,
  // bounded by kLimit. The caller judges the exit code and output.
  test_support::Run game(std::vector<std::string> args, std::vector<std::string> env = {}) {
    std::vector<std::string> command = test_support::gameCommand();
    command.insert(command.end(), args.begin(), args.end());
    return test_support::runProgram(command, dir_.path(), kLimit, env);
  }
  // Records kPlay into FILE, headless.
  void record(const std::string& rec) {
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the game opens it.
    std::ofstream(file("play.txt")) << kPlay;
    test_support::Run r = game({"--headless", "--store", store(), "--scene", "GamePlay", "--record",
                                rec, "--script", file("play.txt")});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.out.find("error"), std::string::npos) << r.out;
  }
  test_support::TempDir dir_;
};

TEST_F(Replay, RecordedPlayReplaysToTheSameDigestsEachSecond) {
  record(file("play.rec"));
  // No store is passed: the starting values come from the recording.
  test_support::Run r = game({"--headless", "--replay", file("play.rec")});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  // Two whole seconds of the 130 steps played.
  test_support::checkLines(r.lines,
                           {test_support::startsWith("replay second 1 step 60 world "),
                            test_support::startsWith("replay second 2 step 120 world "),
                            "replay: all 2 seconds match the recording (120 steps)"},
                           r.out);
  // The player's own store is never touched by a replay.
  EXPECT_EQ(r.err, "");
}

TEST_F(Replay, ARecordingThatNoLongerMatchesNamesTheFirstStepAndObject) {
  // Recorded once and then changed as JSON, so each case differs from a matching recording in a
  // single place.
  record(file("play.rec"));
  json good = json::parse(test_support::readFile(file("play.rec")));
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    std::string says;
  };
  const Case cases[] = {
      // Forward pressed before step 11: without it the player stands still from that step.
      {"an input left out",
       [](json& j) {
         // Confirms that the input about to be removed is the forward key, pressed after the
         // script's first 10 frames; the step named below depends on it.
         ASSERT_EQ(j["inputs"][0][0], 10);
         j["inputs"].erase(0);
       },
       "replay: differs from the recording at step 11 (second 1), first at Player"},
      {"a store value more at the start",
       [](json& j) {
         j["store"]["values"].push_back({{"key", "Extra"}, {"int", 1}});
       },
       "(second 1), first at the store"},
      {"a digest of the second second",
       [](json& j) { j["seconds"][1]["world"] = "0123456789abcdef"; },
       "(second 2), first at the objects"},
  };
  for (const Case& c : cases) {
    json j = good;
    c.change(j);
    std::ofstream(file("changed.rec"), std::ios::trunc) << j.dump();
    test_support::Run r = game({"--headless", "--replay", file("changed.rec")});
    EXPECT_EQ(r.code, 1) << c.what;
    // Stops before back() is called on an empty list, which would be undefined.
    ASSERT_FALSE(r.lines.empty()) << c.what;
    EXPECT_NE(r.lines.back().find(c.says), std::string::npos) << c.what << ": " << r.lines.back();
  }
}

TEST_F(Replay, AFileThatIsNoRecordingIsRefusedWithTwo) {
  // Format and version are right, so the parser gets as far as the first missing field. Exit code
  // 2 means the file could not be used, while 1 is a replay that differs.
  std::ofstream(file("bad.rec")) << R"({"format": "fps-game recording", "version": 1})";
  test_support::Run r = game({"--headless", "--replay", file("bad.rec")});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("bad.rec: the recording has no seed"), std::string::npos) << r.err;
  r = game({"--headless", "--replay", file("none.rec")});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("is not a file"), std::string::npos) << r.err;
}

TEST_F(Replay, ARecordingThatCannotBeWrittenFailsTheRun) {
  std::ofstream(file("one.txt")) << "frames 1\n";
  // The folder is never created, so opening the file for writing must fail.
  const std::string where = file("no such folder") + "/play.rec";
  test_support::Run r =
      game({"--headless", "--store", ":memory:", "--record", where, "--script", file("one.txt")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cannot write the recording " + where), std::string::npos) << r.err;
}

TEST_F(Replay, AWindowRecordingReplaysHeadlessAndAHeadlessOneInTheWindow) {
  if (!test_support::onPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  if (test_support::gameEmulated()) GTEST_SKIP() << "the window is not tried under the emulator";
  // The -a option picks a free display number, so runs side by side do not collide.
  const std::vector<std::string> xvfb = {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24"};
  const std::vector<std::string> env = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                        "ASAN_OPTIONS=detect_leaks=0"};
  // Starts the binary under the virtual display without --headless, which is why it does not go
  // through game().
  auto window = [&](std::vector<std::string> args) {
    std::vector<std::string> command = xvfb;
    command.push_back(FPS_GAME_BINARY);
    command.insert(command.end(), args.begin(), args.end());
    return test_support::runProgram(command, dir_.path(), kLimit, env);
  };
  // The window steps by the wall clock: however many steps its frames ran, the recording holds
  // each input with its step.
  std::ofstream(file("play.txt")) << kPlay;
  test_support::Run r = window({"--store", store(), "--scene", "GamePlay", "--record",
                                file("window.rec"), "--script", file("play.txt")});
  ASSERT_EQ(r.code, 0) << r.err;
  r = game({"--headless", "--replay", file("window.rec")});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  ASSERT_FALSE(r.lines.empty());
  // The number of seconds is left open here because the window's step count depends on the clock;
  // the headless recording below has a fixed 120 steps.
  EXPECT_NE(r.lines.back().find("seconds match the recording"), std::string::npos) << r.out;

  record(file("play.rec"));
  r = window({"--replay", file("play.rec")});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines.back(), "replay: all 2 seconds match the recording (120 steps)") << r.err;
}

}  // namespace
