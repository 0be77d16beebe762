#pragma once

#include <optional>
#include <string>

namespace platform {

// The folder for the player's saved data, made when missing: on a phone the app's private folder
// (SDL_AndroidGetInternalStoragePath, removed with the app and closed to other apps); on the
// desktop $XDG_DATA_HOME/fps-game, or ~/.local/share/fps-game when XDG_DATA_HOME is unset or not
// absolute. Nothing, with the reason in `why`, when no such folder can be made and written; the
// game then saves nowhere and says so, rather than writing somewhere unexpected.
std::optional<std::string> userDataDir(std::string& why);

}  // namespace platform
