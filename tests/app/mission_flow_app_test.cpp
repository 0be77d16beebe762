// A mission from its first frame to the next level, and a failed one, played over the real binary
// through the driver: the slow-motion finish, the result handshake, and the buttons of the scene.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_binary.h"

namespace {

namespace fs = std::filesystem;

using app_test::play;
using app_test::Played;

struct Mode {
  const char* scene;
  int mode;
};

void PrintTo(const Mode& m, std::ostream* os) {
  *os << m.scene;
}

class MissionFlowOverTheBinary : public ::testing::TestWithParam<Mode> {};

INSTANTIATE_TEST_SUITE_P(Modes, MissionFlowOverTheBinary,
                         ::testing::Values(Mode{"GamePlay", 0}, Mode{"GamePlay 1", 1},
                                           Mode{"GamePlay 2", 2}),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return "Mode" + std::to_string(info.param.mode);
                         });

TEST_P(MissionFlowOverTheBinary, TheLastKillCompletesTheMissionAndNextPlaysTheNextLevel) {
  const Mode& m = GetParam();
  Played r = play("set Mode " + std::to_string(m.mode) + "\nset Level 2\nload " + m.scene +
                  "\n"
                  "fps kill ragdoll\n"                                   // 3
                  "fps kill ragdoll\n"                                   // 4
                  "frames 1\n"                                           // 5
                  "timescale\n"                                          // 6
                  "field LevelManagerScript.playerCamera.fieldOfView\n"  // 7
                  "active LevelManagerScript.playerControlCanvas\n"      // 8
                  "active LevelManagerScript.gameOverScript\n"           // 9
                  "seconds 2.1\n"                                        // 10
                  "get Earning\n"                                        // 11
                  "gets GameOver\n"                                      // 12
                  "timescale\n"                                          // 13
                  "active LevelManagerScript.levelCompleteDialogue\n"    // 14
                  "active LevelManagerScript.gameOverScript\n"           // 15
                  "click Next\n"                                         // 16
                  "get Level\n"                                          // 17
                  "frames 10\n"                                          // 18
                  "scene\n"                                              // 19
                  "field LevelManagerScript.levelPrefs\n"                // 20
                  "log\n"                                                // 21
                  "timescale\n");                                        // 22
  ASSERT_EQ(r.code, 0);
  ASSERT_EQ(r.lines.size(), 23u);
  EXPECT_EQ(r.lines[6], "0.2");
  EXPECT_EQ(r.lines[7], "90");
  EXPECT_EQ(r.lines[8], "false");
  EXPECT_EQ(r.lines[9], "false");
  EXPECT_EQ(r.lines[11], "500");
  EXPECT_EQ(r.lines[12], "LevelComplete");
  EXPECT_EQ(r.lines[13], "0");
  EXPECT_EQ(r.lines[14], "true");
  EXPECT_EQ(r.lines[15], "true");
  EXPECT_EQ(r.lines[16], "ok");
  EXPECT_EQ(r.lines[17], "3");
  EXPECT_EQ(r.lines[19], m.scene);
  EXPECT_EQ(r.lines[20], "3");
  EXPECT_EQ(r.lines[21], "none");
  EXPECT_EQ(r.lines[22], "1") << "the next level must not start frozen";
}

TEST_P(MissionFlowOverTheBinary, DeathFailsTheMissionAndRestartPlaysItAgain) {
  const Mode& m = GetParam();
  Played r =
      play("set Mode " + std::to_string(m.mode) + "\nset Level 4\nset Earning 9\nload " + m.scene +
           "\n"
           "fps hurt 500\n"                                     // 4
           "log\n"                                              // 5
           "seconds 0.9\n"                                      // 6
           "get Earning\n"                                      // 7
           "seconds 0.2\n"                                      // 8
           "get Earning\n"                                      // 9
           "gets GameOver\n"                                    // 10
           "timescale\n"                                        // 11
           "active LevelManagerScript.levelFailedDialogue\n"    // 12
           "active LevelManagerScript.levelCompleteDialogue\n"  // 13
           "click PauseButton\n"                                // 14
           "click RestartBtn\n"                                 // 15
           "timescale\n"                                        // 16
           "frames 10\n"                                        // 17
           "scene\n"                                            // 18
           "get Level\n"                                        // 19
           "fps hp\n");                                         // 20
  ASSERT_EQ(r.code, 0);
  ASSERT_EQ(r.lines.size(), 21u);
  EXPECT_EQ(r.lines[4], "ok");
  EXPECT_EQ(r.lines[5], "LevelFailed");
  EXPECT_EQ(r.lines[7], "9");
  EXPECT_EQ(r.lines[9], "0");
  EXPECT_EQ(r.lines[10], "LevelFailed");
  EXPECT_EQ(r.lines[11], "0");
  EXPECT_EQ(r.lines[12], "true");
  EXPECT_EQ(r.lines[13], "false");
  EXPECT_EQ(r.lines[14], "ok");
  EXPECT_EQ(r.lines[15], "ok");
  EXPECT_EQ(r.lines[16], "1");
  EXPECT_EQ(r.lines[18], m.scene);
  EXPECT_EQ(r.lines[19], "4");
  EXPECT_GT(std::stof(r.lines[20]), 0.f) << "a living player again";
}

}  // namespace
