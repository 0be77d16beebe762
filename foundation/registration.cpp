/*
 * Adds AudioScript to the reflection registry; the once flag lets only the first call do so, even
 * across threads.
 */
#include "foundation/registration.h"

#include <mutex>

#include "engine/reflection.h"
#include "foundation/audio_script.h"

namespace foundation {

void registerFoundationTypes() {
  static std::once_flag once;
  std::call_once(once, [] { engine::Registry::get().add<AudioScript>("AudioScript"); });
}

}  // namespace foundation
