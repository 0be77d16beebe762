#include "foundation/registration.h"

#include <mutex>

#include "engine/reflection.h"
#include "foundation/audio_script.h"

namespace foundation {

void registerFoundationTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::Registry::get()
        .add<AudioScript>("AudioScript")
        .field("headShotSound", &AudioScript::headShotSound)
        .field("clickSound", &AudioScript::clickSound)
        .field("healPlayerSound", &AudioScript::healPlayerSound)
        .field("pickupHealthSound", &AudioScript::pickupHealthSound)
        .field("SettingsClick", &AudioScript::SettingsClick)
        .field("levelCompleteClip", &AudioScript::levelCompleteClip)
        .field("LevelFailedClip", &AudioScript::LevelFailedClip)
        .handler("PlayClickSound", &AudioScript::PlayClickSound)
        .handler("PlaySettingsClickSound", &AudioScript::PlaySettingsClickSound)
        .handler("PlayHeadShotSound", &AudioScript::PlayHeadShotSound)
        .handler("PlayHealPlayerSound", &AudioScript::PlayHealPlayerSound)
        .handler("PlayPickupHealthSound", &AudioScript::PlayPickupHealthSound)
        .handler("PlayLevelCompleteSound", &AudioScript::PlayLevelCompleteSound)
        .handler("playLevelFailedSound", &AudioScript::playLevelFailedSound);
  });
}

}  // namespace foundation
