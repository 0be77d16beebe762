/*
 * Opens the script before a Driver is made, so an unreadable path leaves the engine untouched; the
 * driver's zero result then becomes true.
 */
#include "app/window_script.h"

#include <fstream>
#include <ostream>

#include "app/driver.h"

namespace app {

bool runWindowScript(engine::Engine& engine, const std::string& path, double frameSeconds,
                     bool strict, std::ostream& out, std::ostream& err) {
  std::ifstream file(path);
  if (!file) {
    err << "fps-game: cannot read the script " << path << '\n';
    return false;
  }
  Driver driver(engine, frameSeconds);
  return driver.run(file, out, strict) == 0;
}

}  // namespace app
