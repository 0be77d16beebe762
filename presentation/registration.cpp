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
  static std::once_flag once;
  std::call_once(once, [] {
    engine::Registry& r = engine::Registry::get();
    r.add<MultiResScript>("MultiResScript")
        .handler("ResizeSpriteToScreen", &MultiResScript::ResizeSpriteToScreen);
    r.add<InvokeEventsOnActivation>("InvokeEventsOnActivation")
        .field("onActivateEvent", &InvokeEventsOnActivation::onActivateEvent)
        .field("onDeactivateEvent", &InvokeEventsOnActivation::onDeactivateEvent);
    r.add<CameraShake>("CameraShake")
        .field("power", &CameraShake::power)
        .field("duration", &CameraShake::duration)
        .field("slowDownAmount", &CameraShake::slowDownAmount)
        .field("shouldShake", &CameraShake::shouldShake)
        .field("cam", &CameraShake::cam)
        .field("startPosition", &CameraShake::startPosition)
        .field("initialDuration", &CameraShake::initialDuration);
    r.add<RotateCamera>("RotateCamera").field("speed", &RotateCamera::speed);
    r.add<MouseOrbitScript>("MouseOrbitScript")
        .field("target", &MouseOrbitScript::target)
        .field("distance", &MouseOrbitScript::distance)
        .field("lerpSpeed", &MouseOrbitScript::lerpSpeed)
        .field("xSpeed", &MouseOrbitScript::xSpeed)
        .field("ySpeed", &MouseOrbitScript::ySpeed)
        .field("yMinLimit", &MouseOrbitScript::yMinLimit)
        .field("yMaxLimit", &MouseOrbitScript::yMaxLimit)
        .field("isDrag", &MouseOrbitScript::isDrag)
        .field("x", &MouseOrbitScript::x)
        .field("y", &MouseOrbitScript::y)
        .field("position", &MouseOrbitScript::position)
        .handler("HandleDragEvent", &MouseOrbitScript::HandleDragEvent);
  });
}

}  // namespace presentation
