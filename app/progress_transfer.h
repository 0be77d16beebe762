// fps-game --export-progress FILE and --import-progress FILE: the player's progress to and from a
// progress file (app/progress_file.h), for moving it to another device.
#pragma once

#include <iosfwd>
#include <string>

namespace app {

// Writes every value of the store at `storePath` to `file` (replacing it whole, never half
// written), never changing the store. `file` may be a symbolic link, written through; the store,
// its journal and anything but a regular file are refused. Returns the exit code: 0, or 1 with
// the reason on `err`. From a damaged store it writes the values that could still be read, says
// what could not, and returns 1.
int exportProgress(const std::string& storePath, const std::string& file, std::ostream& out,
                   std::ostream& err);

// Checks the whole of `file` first; then keeps a copy of the current store beside it
// ("<store>.before-import-<n>") and replaces every stored value by the file's, in one
// transaction. A bad file, or any failure, changes nothing. Returns 0, or 1 with the reason.
int importProgress(const std::string& storePath, const std::string& file, std::ostream& out,
                   std::ostream& err);

}  // namespace app
