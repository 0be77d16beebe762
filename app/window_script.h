// Driver commands for the window before its first frame (`--script FILE`): opens a screen for a
// look or a screenshot, e.g. `click PlayButton` and `seconds 0.5` for the armoury.
#pragma once

#include <iosfwd>
#include <string>

namespace engine {
class Engine;
}

namespace app {

// Runs the file's commands on the engine, answers on `out`; false (told on `err`) when the file
// cannot be read, or when `strict` and a command failed.
bool runWindowScript(engine::Engine& engine, const std::string& path, double frameSeconds,
                     bool strict, std::ostream& out, std::ostream& err);

}  // namespace app
