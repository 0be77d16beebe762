// The driver's look at the links the game opened (store pages), for tests and checks from outside.
#include "app/driver.h"
#include "app/driver_text.h"
#include "engine/engine.h"

namespace app {

void registerLinkCommands(Driver& driver) {
  // Every link opened since the start, in order, joined with " | "; or none.
  driver.addCommand("links", [](Driver& d, const std::string& rest) {
    if (!trim(rest).empty()) return Driver::error("links takes no argument");
    const std::vector<std::string>& urls = d.engine().app().openedUrls;
    return urls.empty() ? std::string("none") : oneLine(join(urls, " | "));
  });
}

}  // namespace app
