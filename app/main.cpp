#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "app/headless.h"
#include "app/options.h"
#include "app/progress_transfer.h"
#include "app/window.h"

namespace {

int runGame(int argc, char** argv) {
  // Answers go out line by line with a flush each; no need to mirror C stdio as well.
  std::ios::sync_with_stdio(false);
  // A reader that goes away ends the run through a failed write, so the store is still
  // committed, rather than killing the game mid-frame.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);

  // The window unless --headless; a bad command line and --help are the headless runner's to
  // answer, the same for both.
  std::string why;
  std::optional<app::RunOptions> options = app::parseArguments(args, why);
  if (options && !options->help && options->checkScenes)
    return app::checkSceneFiles(options->game, std::cout, std::cerr);
  if (options && !options->help &&
      (!options->exportProgress.empty() || !options->importProgress.empty())) {
    std::string noStore;
    std::optional<std::string> store = app::storePathFor(options->game, noStore);
    if (!store) {
      std::cerr << "fps-game: no saved game to work on: " << noStore << '\n';
      return 1;
    }
    if (!options->exportProgress.empty())
      return app::exportProgress(*store, options->exportProgress, std::cout, std::cerr);
    return app::importProgress(*store, options->importProgress, std::cout, std::cerr);
  }
  // Autoplay is a headless run of its own.
  if (options && !options->headless && !options->help && options->autoplay == 0) {
    std::string whyNot;
    if (std::optional<int> code = app::runWindow(*options, std::cerr, whyNot)) return *code;
    std::cerr << "fps-game: no window: " << whyNot
              << "; starting the headless runner (driver commands on standard input)\n";
    args.insert(args.begin(), "--headless");
  }
  return app::runHeadless(args, std::cin, std::cout, std::cerr, true);
}

}  // namespace

#ifdef FPS_MAIN_LIBRARY
#include <SDL.h>

#include "platform/log_lines.h"

// The shared-library form (libmain.so), the one Android's SDLActivity loads: it looks up SDL_main
// by name and calls it on a thread of its own, with "app_process" as the program's name.
extern "C" __attribute__((visibility("default"))) int SDL_main(int argc, char** argv) {
  platform::sendStandardErrorToSystemLog();
  int code = runGame(argc, argv);
  // The thread is not one SDL made, so SDL does not free what it keeps for it (its error text).
  SDL_TLSCleanup();
  return code;
}
#else
int main(int argc, char** argv) {
  return runGame(argc, argv);
}
#endif
