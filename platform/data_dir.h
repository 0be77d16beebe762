#pragma once

#include <string>

namespace platform {
// The folder for the player's saved data (created when missing): $XDG_DATA_HOME/fps-game or
// ~/.local/share/fps-game. Falls back to the working directory when neither can be made.
std::string userDataDir();
}  // namespace platform
