// The headless runner: the game with null back-ends and a fixed-step clock, played through the
// automation driver from a script file or standard input.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace app {

// Runs fps-game with the arguments after the program name. `in` is read for "--script -".
// Returns the exit code: 0 at the end of the script or `quit`, 1 when --strict stopped at an
// error, the start scene could not be built or the answers could not be written, 2 for a bad
// command line. With `exitWhenDone` (the program's own run) the process ends right after the
// store's final commit and close, without taking the scene and the engine apart (see
// Game::exitWithoutTeardown).
int runHeadless(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err, bool exitWhenDone = false);

}  // namespace app
