/*
 * Runs nine type registration functions in one fixed order behind a single once-flag. Threads that
 * arrive during the first call wait for it to finish; if it throws, the flag stays unset and the
 * next call starts the list again.
 */
#include "app/game_registry.h"

#include <mutex>

#include "engine/builtin_types.h"
#include "engine/mesh_shape.h"
#include "engine/physics.h"
#include "fps/registration.h"
#include "foundation/registration.h"
#include "frontend/registration.h"
#include "missions/registration.h"
#include "presentation/registration.h"
#include "shop/registration.h"

namespace app {

void registerGameTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::registerBuiltinTypes();
    engine::registerPhysicsTypes();
    engine::registerRenderTypes();
    fps::registerFpsTypes();
    foundation::registerFoundationTypes();
    missions::registerMissionTypes();
    shop::registerShopTypes();
    presentation::registerPresentationTypes();
    frontend::registerFrontendTypes();
  });
}

}  // namespace app
