/*
 * Hands out one hook table, built on the first call.
 */
#include "fps/events.h"

namespace fps {

Events& events() {
  static Events table;
  return table;
}

}  // namespace fps
