#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "app/headless.h"

int main(int argc, char** argv) {
  // Answers go out line by line with a flush each; no need to mirror C stdio as well.
  std::ios::sync_with_stdio(false);
  // A reader that goes away ends the run through a failed write, so the store is still
  // committed, rather than killing the game mid-frame.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  return app::runHeadless(args, std::cin, std::cout, std::cerr);
}
