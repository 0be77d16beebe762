// The windowed run: the game in an SDL window with the GLES renderer, SDL audio and real input,
// on the wall clock.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "app/options.h"

namespace app {

// Runs the game in a window until it is closed, the game quits or `options.frames` frames have
// run; with `--script`, the driver's commands run between its frames until the script ends. Returns the exit code (0, or 1 when the start scene cannot be built or the screenshot
// cannot be written, 2 for an unknown start scene); nothing, with the reason in `whyNot`, when no
// window can be opened (no display, no OpenGL ES 3), before anything of the game was made.
// Messages go to `err`, one line each.
std::optional<int> runWindow(const RunOptions& options, std::ostream& err, std::string& whyNot);

}  // namespace app
