/*
 * Adds five script classes to the engine's registry, each under the name string passed beside it.
 */
#include "presentation/registration.h"

#include <mutex>

#include "engine/reflection.h"
#include "presentation/camera_shake.h"
#include "presentation/invoke_events_on_activation.h"
#include "presentation/mouse_orbit_script.h"
#include "presentation/multi_res_script.h"
#include "presentation/rotate_camera.h"

namespace presentation {

void registerPresentationTypes() {
  // The flag outlives the call, so a repeated call adds nothing and a concurrent one waits for the
  // first.
  static std::once_flag once;
  std::call_once(once, [] {
    engine::Registry& r = engine::Registry::get();
    r.add<MultiResScript>("MultiResScript");
    r.add<InvokeEventsOnActivation>("InvokeEventsOnActivation");
    r.add<CameraShake>("CameraShake");
    r.add<RotateCamera>("RotateCamera");
    r.add<MouseOrbitScript>("MouseOrbitScript");
  });
}

}  // namespace presentation
