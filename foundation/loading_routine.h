// The routine by which a screen leaves for another scene while a loading bar shows the progress.
#pragma once

#include <string>

#include "engine/frame_routine.h"

namespace engine {
class Engine;
class Slider;
}  // namespace engine

namespace foundation {

enum class LoadingVariant { Plain, ClosingWait };

// Starts an asynchronous load of `scene` (activation allowed at once), then every frame until it
// is done writes progress x 100 into `*bar` (read through the pointer each time, so the owner's
// field is what counts) and waits a frame. The done test comes before the bar update. The
// closing-wait variant waits 1 second of scaled time once the load is done. Start it with the
// owner's StartRoutine; its first step runs inside that call. A name that is no scene ends the
// routine at once, bar untouched (the engine logs it); an empty bar field only skips the writes.
engine::FrameRoutine LoadingRoutine(engine::Engine& engine, std::string scene,
                                    engine::Slider* const* bar, LoadingVariant variant);

}  // namespace foundation
