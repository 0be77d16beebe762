/*
 * Checks how the folder for the player's data is chosen from XDG_DATA_HOME and HOME, and the
 * reason given when there is none. Each case sets both variables through a scoped guard, asks for
 * the folder, and expects either an existing directory or a message. The variables belong to the
 * whole process, so the guards must put them back before other tests run.
 */
#include "platform/data_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/run_game.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Sets an environment variable for one scope, as it was before afterwards.
class EnvVar {
 public:
  // The old value is copied before the change, because setenv may invalidate the pointer getenv
  // returned. The name is kept as a bare pointer and must outlive the object; string literals do.
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  // A variable that was unset is removed again, not left empty: the two states differ, and old_
  // tells them apart.
  ~EnvVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataDir, TheXdgFolderOrTheHomeOnesOrNoneWithTheReason) {
  test_support::TempDir tmp;
  const std::string root = tmp.path().string();
  // A plain file used as the data folder's parent makes creating the folder fail.
  std::ofstream(tmp.path() / "a-file") << "not a folder";
  const struct {
    std::optional<std::string> xdg, home;
    std::string folder;  // "" for none
    const char* why;
  } cases[] = {
      {root + "/xdg", root + "/home", root + "/xdg/fps-game", ""},
      {std::nullopt, root + "/home", root + "/home/.local/share/fps-game", ""},
      {"", root + "/home", root + "/home/.local/share/fps-game", ""},
      // A relative XDG_DATA_HOME is ignored: it would put the save in the working folder.
      {"relative/xdg", root + "/home", root + "/home/.local/share/fps-game", ""},
      {std::nullopt, std::nullopt, "", "neither XDG_DATA_HOME nor HOME names a folder"},
      {"", "relative", "", "neither XDG_DATA_HOME nor HOME names a folder"},
      {root + "/a-file", root + "/home", "", "cannot make the folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdg.value_or("(unset)") + " " + c.home.value_or("(unset)"));
    EnvVar xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
    std::string why;
    std::optional<std::string> dir = platform::userDataDir(why);
    if (c.folder.empty()) {
      EXPECT_FALSE(dir) << *dir;
      EXPECT_THAT(why, HasSubstr(c.why));
    } else {
      ASSERT_TRUE(dir) << why;
      EXPECT_EQ(*dir, c.folder);
      // The test never creates these folders, so the call has to make them, missing parents
      // included. The later cases under home find theirs already there and must still succeed.
      EXPECT_TRUE(fs::is_directory(*dir));
    }
  }
}

}  // namespace
