// The fps-game binary run headless: its command line, its exit codes, a script over the real
// scenes, and a conversation through pipes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "app/options.h"
#include "tests/support/game_command.h"
#include "tests/support/run_game.h"

namespace {

namespace fs = std::filesystem;

// --- the command line -----------------------------------------------------------------------

TEST(Arguments, DefaultsRepeatAndReadStandardInput) {
  std::string why;
  // An empty command line is valid: the options come back filled with defaults. On a refusal the
  // optional is empty and the reason is in `why`, which the assertion streams, so a failure here
  // tells what the parser objected to.
  std::optional<app::RunOptions> o = app::parseArguments({}, why);
  ASSERT_TRUE(o) << why;
  EXPECT_FALSE(o->headless);
  EXPECT_EQ(o->scene, "Splash");
  // "-" stands for standard input; the binary tests below that pass no --script feed their
  // commands that way.
  EXPECT_EQ(o->script, "-");
  EXPECT_FALSE(o->strict);
  EXPECT_FALSE(o->verbose);
  EXPECT_DOUBLE_EQ(o->game.frameSeconds, 1.0 / 60.0);
  EXPECT_EQ(o->game.seed, 1u);
  EXPECT_EQ(o->game.store, "");
}

TEST(Arguments, EveryOptionInBothSpellings) {
  std::string why;
  // --dt and --script are joined to their values by "=", the other valued options take theirs as
  // the next argument. The seed is 2^32 - 1, the largest an unsigned 32-bit number holds; one more
  // is refused in the table of the next test.
  std::optional<app::RunOptions> o = app::parseArguments(
      {"--headless", "--scene", "GamePlay 1", "--dt=0.02", "--store", ":memory:", "--seed",
       "4294967295", "--script=run.txt", "--scenes", "/tmp/s", "--strict", "--verbose"},
      why);
  ASSERT_TRUE(o) << why;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->scene, "GamePlay 1");
  EXPECT_DOUBLE_EQ(o->game.frameSeconds, 0.02);
  EXPECT_EQ(o->game.store, ":memory:");
  EXPECT_EQ(o->game.seed, 4294967295u);
  EXPECT_EQ(o->script, "run.txt");
  EXPECT_EQ(o->game.scenesDir, "/tmp/s");
  EXPECT_TRUE(o->strict);
  EXPECT_TRUE(o->verbose);
}

TEST(Arguments, BadOnesAreRefusedWithTheReason) {
  struct Bad {
    std::vector<std::string> args;
    const char* why;
  };
  // Each row pairs a command line with the exact sentence expected for it. An empty value after
  // "=" counts as a missing one. "inf" and "nan" are here because the standard number parsers
  // accept them: NaN compares false with both ends of a range, so a check written as "below the
  // least or above the greatest" would let it through.
  const Bad cases[] = {
      {{"--fast"}, "unknown option --fast"},
      {{"extra"}, "unexpected argument extra"},
      {{"--scene"}, "--scene needs a value"},
      {{"--scene="}, "--scene needs a value"},
      {{"--dt", "0"}, "--dt needs a number of seconds from 0.001 to 0.1, not 0"},
      {{"--dt", "-1"}, "--dt needs a number of seconds from 0.001 to 0.1, not -1"},
      {{"--dt", "fast"}, "--dt needs a number of seconds from 0.001 to 0.1, not fast"},
      {{"--dt", "inf"}, "--dt needs a number of seconds from 0.001 to 0.1, not inf"},
      {{"--dt", "nan"}, "--dt needs a number of seconds from 0.001 to 0.1, not nan"},
      // `seconds 1` would run a thousand million frames.
      {{"--dt", "1e-9"}, "--dt needs a number of seconds from 0.001 to 0.1, not 1e-9"},
      {{"--dt", "0.5"}, "--dt needs a number of seconds from 0.001 to 0.1, not 0.5"},
      {{"--seed", "-1"}, "--seed needs a whole number from 0 to 4294967295, not -1"},
      {{"--seed", "4294967296"},
       "--seed needs a whole number from 0 to 4294967295, not 4294967296"},
      {{"--seed", "1.5"}, "--seed needs a whole number from 0 to 4294967295, not 1.5"},
      {{"--record"}, "--record needs a value"},
      {{"--replay", "a.rec", "--script", "s.txt"},
       "--replay plays a recording's own input; it takes no --script"},
      {{"--replay", "a.rec", "--record", "b.rec"},
       "--replay plays a recording's own input; it takes no --record"},
      {{"--replay", "a.rec", "--autoplay", "2"},
       "--replay plays a recording's own input; it takes no --autoplay"},
  };
  for (const Bad& b : cases) {
    // Declared afresh for each row, so a reason left by the row before cannot satisfy this one.
    // The failure message reads args[0], so a row needs at least one argument.
    std::string why;
    EXPECT_FALSE(app::parseArguments(b.args, why)) << b.args[0];
    EXPECT_EQ(why, b.why);
  }
}

// --- the binary -----------------------------------------------------------------------------

using Outcome = test_support::Run;
using test_support::readFile;

// The stream closes as the function returns, so the text is out of its buffer before a child
// process is started to read it. An existing file is replaced.
void writeFile(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}

// Gives each test a temporary folder of its own with two tiny scenes, Splash and MainMenu, so that
// expected output can be written out in full and does not change when the game's scenes do. A test
// builds arguments with headless(), stores commands with script() when they should come from a
// file, and hands both to run().
class BinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "fps-headless-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's, so it needs the string's own buffer and
    // dir_ can be set only afterwards. If it fails, the fatal assertion leaves SetUp and the test
    // body is not run.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    fs::create_directory(dir_ / "scenes");
    // The one label is what `field Label.text` reads in the script test; changing its text changes
    // that test's expected output.
    writeFile(dir_ / "scenes" / "splash.json", R"({ "scene": "Splash", "objects": [
        { "name": "Canvas", "children": [
          { "name": "Title", "components": [ { "type": "Label", "text": "Welcome" } ] } ] } ] })");
    writeFile(dir_ / "scenes" / "menu.json", R"({ "scene": "MainMenu", "objects": [
        { "name": "Menu" } ] })");
  }
  void TearDown() override {
    // With an error code given, a folder that can't be removed does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs fps-game with `args`, `input` on its standard input, until it ends (or is killed at
  // the runner's time limit).
  Outcome run(std::vector<std::string> args, const std::string& input = "") {
    // Written even when `input` is empty: the child then meets the end of its input at once, and a
    // second run in the same test can't read the first one's commands.
    writeFile(dir_ / "stdin", input);
    // No display for the child: on a developer's desktop a run without --headless would
    // otherwise open a real window and wait for it to be closed.
    return test_support::runGame(args, dir_, test_support::kGameLimit,
                                 {"DISPLAY", "WAYLAND_DISPLAY"}, dir_ / "stdin");
  }
  std::vector<std::string> headless(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--headless", "--store", ":memory:", "--scenes", scenes()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  std::string scenes() const { return (dir_ / "scenes").string(); }
  // There is one script.txt per test, so a second call replaces the text behind a path returned
  // earlier.
  std::string script(const std::string& text) {
    writeFile(dir_ / "script.txt", text);
    return (dir_ / "script.txt").string();
  }

  fs::path dir_;
};

TEST_F(BinaryTest, RunsAScriptFileAndEndsWithZero) {
  // Nine lines go in and seven answers come out, since the comment and the blank line have none.
  // The unknown command is answered with an error on standard output, yet without --strict the
  // script goes on and the exit code stays 0.
  Outcome o = run(headless({"--script", script("scene\n# comment\n\nfield Label.text\nload "
                                               "MainMenu\nscene\ntree\nbogus\nframes 3\n")}));
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "Splash\nWelcome\nok\nMainMenu\nMenu\nerror: unknown command bogus\nok\n");
  EXPECT_EQ(o.err, "");
}

TEST_F(BinaryTest, StrictStopsAtTheFirstErrorWithOne) {
  // The error is still printed as the answer to its line; the last `scene` gets none because the
  // run has ended by then.
  Outcome o = run(headless({"--strict", "--script", script("scene\nload Nowhere\nscene\n")}));
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, "Splash\nerror: Scene 'Nowhere' couldn't be loaded: no scene of that name\n");
}

TEST_F(BinaryTest, QuitEndsTheScriptThere) {
  Outcome o = run(headless(), "scene\nquit\nscene\n");
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out, "Splash\nok\n");
}

TEST_F(BinaryTest, TheWindowsOptionsGivenToAHeadlessRunAreNamedAsIgnored) {
  const std::string shot = (dir_ / "shot.png").string();
  // --frames is given twice but must be named once, in the place where it first came. --dt must
  // not be named, since it sets the headless runner's step too. 0.001 is the least it accepts; the
  // last check of this test takes the greatest, 0.1.
  Outcome o = run(headless({"--frames", "5", "--width", "640", "--screenshot", shot, "--frames",
                            "6", "--dt", "0.001"}),
                  "scene\n");
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "Splash\n");
  EXPECT_EQ(o.err,
            "fps-game: --frames, --width, --screenshot are options of the window; the headless "
            "runner ignores them\n");
  EXPECT_FALSE(fs::exists(shot));
  Outcome one = run(headless({"--bench-frames", "60"}), "scene\n");
  EXPECT_EQ(
      one.err,
      "fps-game: --bench-frames is an option of the window; the headless runner ignores it\n");
  EXPECT_EQ(run(headless({"--dt", "0.1"}), "scene\n").err, "");
}

TEST_F(BinaryTest, StartsAtTheSceneAsked) {
  Outcome o = run(headless({"--scene", "MainMenu"}), "scene\n");
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "MainMenu\n");
}

TEST_F(BinaryTest, BadCommandLinesEndWithTwoAndTheUsage) {
  // The last two rows parse well and fail only when the script is opened. The folder needs a check
  // of its own because Linux lets a directory be opened for reading and fails only at the read.
  const std::vector<std::string> cases[] = {
      {"--headless", "--frobnicate"},
      {"--headless", "--seed", "x"},
      {"--headless", "--script", (fs::temp_directory_path() / "no-such-script.txt").string()},
      {"--headless", "--script", fs::temp_directory_path().string()},
  };
  for (const auto& args : cases) {
    Outcome o = run(args);
    EXPECT_EQ(o.code, 2) << args[1];
    EXPECT_NE(o.err.find(app::kUsage), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
  Outcome folder = run({"--headless", "--script", dir_.string()});
  EXPECT_NE(folder.err.find(dir_.string() + " is a folder, not a file"), std::string::npos)
      << folder.err;
  Outcome unknown = run(headless({"--scene", "Nowhere"}));
  EXPECT_EQ(unknown.code, 2);
  // The names listed are those declared inside the files: MainMenu comes from menu.json.
  EXPECT_NE(unknown.err.find("no scene named Nowhere (scenes: MainMenu, Splash)"),
            std::string::npos)
      << unknown.err;
}

TEST_F(BinaryTest, RefusedSceneFilesAreReportedAndTheRestRuns) {
  writeFile(dir_ / "scenes" / "broken.json", R"({ "scene": "Broken", "objects": [
      { "name": "X", "components": [ { "type": "NoSuchClass" } ] } ] })");
  // One bad file does not stop the game: it is named on standard error, its scene is unknown to
  // `load`, and the run still ends with 0. --check-scenes, tested at the end, returns 1 for the
  // same file.
  Outcome o = run(headless(), "scene\nload Broken\n");
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out, "Splash\nerror: Scene 'Broken' couldn't be loaded: no scene of that name\n");
  EXPECT_NE(o.err.find("broken.json"), std::string::npos) << o.err;
}

TEST_F(BinaryTest, WithoutADisplayItSaysSoAndReadsStandardInput) {
  // No --headless here: run() takes the display variables from the child, which is what brings
  // about the fallback.
  Outcome o = run({"--store", ":memory:", "--scenes", scenes()}, "scene\n");
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out, "Splash\n");
  EXPECT_NE(o.err.find("starting the headless runner"), std::string::npos) << o.err;
}

TEST_F(BinaryTest, AStoreThatWillNotBeSavedIsToldOnStandardError) {
  // A device and a folder, neither of which can hold a save. The run must go on regardless, with
  // the value set still readable until it ends.
  const std::string stores[] = {"/dev/null", dir_.string()};
  for (const std::string& store : stores) {
    Outcome o =
        run({"--headless", "--scenes", scenes(), "--store", store}, "set Cash 5\nget Cash\n");
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, "ok\n5\n");
    EXPECT_NE(o.err.find("fps-game: Progress will not be saved: " + store + " is not a save file"),
              std::string::npos)
        << o.err;
  }
  // SQLite names its side files by adding these endings to the database's path, so a store opened
  // on the device could leave them in /dev.
  EXPECT_FALSE(fs::exists("/dev/null-journal"));
  EXPECT_FALSE(fs::exists("/dev/null-wal"));
}

TEST_F(BinaryTest, ProgressMovesThroughAFileBetweenStores) {
  const std::string from = (dir_ / "from.db").string(), to = (dir_ / "to.db").string();
  const std::string file = (dir_ / "progress.json").string();
  // One whole number and one text, so the export has to carry both kinds; they are the 2 values it
  // counts. The import goes to a different store, which shows that the values came through the
  // file.
  run({"--headless", "--scenes", scenes(), "--store", from},
      "set TotalEarning 900\nsets GameOver LevelFailed\n");
  Outcome exported = run({"--store", from, "--export-progress", file});
  EXPECT_EQ(exported.code, 0) << exported.err;
  EXPECT_EQ(exported.out, "exported 2 values to " + file + "\n");
  Outcome imported = run({"--store=" + to, "--import-progress=" + file});
  EXPECT_EQ(imported.code, 0) << imported.err;
  Outcome read =
      run({"--headless", "--scenes", scenes(), "--store", to}, "get TotalEarning\ngets GameOver\n");
  EXPECT_EQ(read.out, "900\nLevelFailed\n");

  // The exported file is overwritten with broken JSON. A transfer that fails ends with 1, while
  // options that contradict each other end with 2, like other bad command lines.
  writeFile(file, "{ broken");
  Outcome refused = run({"--store", to, "--import-progress", file});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("bad JSON"), std::string::npos) << refused.err;
  Outcome both = run({"--export-progress", file, "--import-progress", file});
  EXPECT_EQ(both.code, 2);
  EXPECT_NE(both.err.find("cannot be given together"), std::string::npos) << both.err;
}

TEST_F(BinaryTest, AStoreFileKeepsWhatTheLastRunSet) {
  std::string store = (dir_ / "save.db").string();
  std::vector<std::string> args = {"--headless", "--scenes", scenes(), "--store", store};
  // `sets` takes the rest of the line as its value, the space included.
  Outcome first = run(args, "set Cash 1200\nsets Name Ann Lee\n");
  EXPECT_EQ(first.out, "ok\nok\n");
  Outcome second = run(args, "get Cash\ngets Name\n");
  EXPECT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(second.out, "1200\nAnn Lee\n");
}

TEST_F(BinaryTest, TheSameScriptAndSeedPrintTheSameBytes) {
  // At the default step of 1/60 s, `seconds 1.5` is 90 frames, 120 with the 30 before it. A clock
  // time, a memory address or an unseeded random number anywhere in the output would make the two
  // runs differ.
  std::string s = script("scene\ntree\nframes 30\nseconds 1.5\nload MainMenu\ntree\nlog\nsounds\n");
  Outcome a = run(headless({"--seed", "42", "--script", s}));
  Outcome b = run(headless({"--seed", "42", "--script", s}));
  EXPECT_EQ(a.code, 0);
  EXPECT_EQ(a.out, b.out);
}

// A program holding a conversation: one line written, its answer read, then the next.
class Conversation {
 public:
  // A failed start is not reported from here, so a test checks started() before it talks.
  explicit Conversation(const std::vector<std::string>& args) {
    std::vector<std::string> command = test_support::gameCommand();
    command.insert(command.end(), args.begin(), args.end());
    session_.start(command);
  }
  bool started() const { return session_.pid > 0; }
  bool send(const std::string& line) { return session_.send(line); }
  // Writes one line and reads its answer.
  std::optional<std::string> ask(const std::string& line) {
    // An empty result can also mean that the line could not be written.
    if (!send(line)) return std::nullopt;
    return readLine();
  }
  // Nothing at the end of the output, or when no line came within the session's wait.
  std::optional<std::string> readLine() { return session_.readLine(); }
  void closeOutput() { session_.closeOutput(); }
  int exitCode() { return session_.finish(std::chrono::seconds(60)); }

 private:
  test_support::Session session_;
};

TEST_F(BinaryTest, AnswersEachLineAsSoonAsItIsRead) {
  // A C or C++ program's standard output is normally buffered in blocks when it goes to a pipe, so
  // these questions get their answers only if the game flushes after each one.
  Conversation c(headless());
  ASSERT_TRUE(c.started());
  EXPECT_EQ(c.ask("scene"), "Splash");
  // Sent without reading, as there is nothing to read. If the comment did get an answer, the next
  // ask() would receive it in place of its own "ok".
  ASSERT_TRUE(c.send("# a comment has no answer"));
  EXPECT_EQ(c.ask("set Cash 7"), "ok");
  EXPECT_EQ(c.ask("get Cash"), "7");
  EXPECT_EQ(c.ask("load MainMenu"), "ok");
  EXPECT_EQ(c.ask("scene"), "MainMenu");
  EXPECT_EQ(c.ask("quit"), "ok");
  // No line may also mean that the wait ran out; the exit code below settles that the game ended.
  EXPECT_EQ(c.readLine(), std::nullopt);  // it ended there
  EXPECT_EQ(c.exitCode(), 0);
}

TEST_F(BinaryTest, AReaderThatGoesAwayStopsTheRunAndTheStoreIsStillSaved) {
  std::string store = (dir_ / "save.db").string();
  {
    // The inner block ends the conversation before the second run opens the same store.
    Conversation c({"--headless", "--scenes", scenes(), "--store", store});
    ASSERT_TRUE(c.started());
    EXPECT_EQ(c.ask("set Cash 9"), "ok");
    // Only the reading side is closed, so the next command still reaches the game and its answer
    // is what fails. Writing to a pipe without a reader raises SIGPIPE, which by default kills a
    // process on the spot; the exit code of 1 and the 9 read back ask for an orderly end instead.
    c.closeOutput();
    ASSERT_TRUE(c.send("get Cash"));  // its answer has nowhere to go
    EXPECT_EQ(c.exitCode(), 1);
  }
  Outcome o = run({"--headless", "--scenes", scenes(), "--store", store}, "get Cash\n");
  EXPECT_EQ(o.out, "9\n");
}

// --- the real scenes ------------------------------------------------------------------------

// The scene names the game's scene files declare.
std::set<std::string> realSceneNames() {
  std::set<std::string> names;
  // With the error code, a missing folder gives an empty set rather than an exception, and the
  // tests below then skip.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(FPS_SCENES_DIR, ec)) {
    if (entry.path().extension() != ".json") continue;
    // The last argument turns exceptions off: a file that is not JSON yields a discarded value,
    // which is no object, so it is passed over.
    nlohmann::json doc = nlohmann::json::parse(readFile(entry.path()), nullptr, false);
    if (doc.is_object() && doc.contains("scene") && doc["scene"].is_string())
      names.insert(doc["scene"].get<std::string>());
  }
  return names;
}

TEST_F(BinaryTest, StartsAtSplashOfTheRealScenesAndLoadsTheMainMenu) {
  std::set<std::string> names = realSceneNames();
  if (!names.count("Splash") || !names.count("MainMenu"))
    GTEST_SKIP() << "no Splash and MainMenu scene files in " << FPS_SCENES_DIR << " yet";
  Outcome o = run(
      {"--headless", "--store", ":memory:", "--script", script("scene\nload MainMenu\nscene\n")});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "Splash\nok\nMainMenu\n") << o.err;
}

TEST_F(BinaryTest, DeveloperLogLinesGoToStandardErrorOnlyWhenVerbose) {
  std::set<std::string> names = realSceneNames();
  if (!names.count("MainMenu")) GTEST_SKIP() << "no MainMenu scene file in " << FPS_SCENES_DIR;
  // `log` prints the developer log as an answer, so the line is on standard output in both runs;
  // only the copy on standard error depends on --verbose.
  const std::string armoury = script("click PlayButton\nseconds 0.6\nclick NextBtnFun\nlog\n");
  for (bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "verbose" : "quiet");
    std::vector<std::string> args = {"--headless", "--store",  ":memory:", "--scene",
                                     "MainMenu",   "--script", armoury};
    if (verbose) args.push_back("--verbose");
    Outcome o = run(args);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, "ok\nok\nok\nactive index0\n") << "the driver's log has them either way";
    // Compares presence with the flag, so one line checks both that the verbose run has it and
    // that the quiet run does not.
    EXPECT_EQ(o.err.find("active index0") != std::string::npos, verbose) << o.err;
  }
}

// The authors' check: every file the game would load, or every file of a folder, in full.
TEST_F(BinaryTest, CheckScenesChecksEveryFileInFull) {
  Outcome own = run({"--check-scenes"});
  EXPECT_EQ(own.code, 0) << own.err;
  // Counts the game's own scene files, so adding or removing one means changing this number.
  EXPECT_NE(own.out.find("9 scenes checked in"), std::string::npos) << own.out;
  EXPECT_NE(own.out.find(": all good"), std::string::npos) << own.out;
  EXPECT_EQ(own.err, "");

  Outcome good = run({"--check-scenes", "--scenes", scenes()});
  EXPECT_EQ(good.code, 0) << good.err;
  EXPECT_NE(good.out.find("2 scenes checked in " + scenes() + ": all good"), std::string::npos)
      << good.out;
  writeFile(dir_ / "scenes" / "broken.json", R"({ "scene": "Broken", "objects": [
      { "name": "X", "components": [ { "type": "NoSuchClass" } ] } ] })");
  Outcome bad = run({"--check-scenes", "--scenes", scenes()});
  EXPECT_EQ(bad.code, 1);
  // The folder now has three files, but the refused one is not among the scenes counted; it
  // appears as the problem. The summary goes to standard output, the details, with file and type,
  // to standard error.
  EXPECT_NE(bad.out.find("2 scenes checked in " + scenes() + ": 1 problem"), std::string::npos)
      << bad.out;
  EXPECT_NE(bad.err.find("broken.json"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("NoSuchClass"), std::string::npos) << bad.err;
}

}  // namespace
