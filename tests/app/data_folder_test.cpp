// The player's own store where there is no folder for it: the game plays, keeps nothing and says
// so, and writes no file anywhere else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/game_command.h"
#include "tests/support/run_game.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST(DataFolder, WithoutOneTheGamePlaysUnsavedAndSaysSo) {
  test_support::TempDir dir;
  const fs::path notAFolder = dir.path() / "data";
  std::ofstream(notAFolder) << "a file where the data folder would be";
  std::ofstream(dir.path() / "script.txt") << "set Cash 5\nget Cash\n";
  std::vector<std::string> args = test_support::gameCommand();
  for (const std::string& a :
       {std::string("--headless"), std::string("--script"), (dir.path() / "script.txt").string()})
    args.push_back(a);
  test_support::Run r = test_support::runProgram(args, dir.path(), std::chrono::seconds(120),
                                                 {"XDG_DATA_HOME=" + notAFolder.string(), "HOME="});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "ok\n5\n");
  EXPECT_THAT(r.err, HasSubstr("Progress will not be saved: there is no folder to save in "
                               "(cannot make the folder " +
                               notAFolder.string() + "/fps-game"));
  // Nothing but what the test made: no save file beside the data folder, none in the test's.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename());
  EXPECT_THAT(left, ::testing::UnorderedElementsAre("data", "script.txt", "stdout", "stderr"));
  EXPECT_FALSE(fs::exists("save.db"));

  // Export and import have nothing to work on, and say why.
  args = test_support::gameCommand();
  args.push_back("--export-progress");
  args.push_back((dir.path() / "out.json").string());
  r = test_support::runProgram(args, dir.path(), std::chrono::seconds(60),
                               {"XDG_DATA_HOME=" + notAFolder.string(), "HOME="});
  EXPECT_EQ(r.code, 1);
  EXPECT_THAT(r.err, HasSubstr("no saved game to work on: cannot make the folder"));
  EXPECT_FALSE(fs::exists(dir.path() / "out.json"));
}

}  // namespace
