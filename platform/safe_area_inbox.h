// The safe area as the phone reports it: Android's window insets arrive on Java's thread (the
// activity's few lines of Java, through JNI), and the game takes them on its own at the next frame.
#pragma once

#include "engine/services.h"

namespace platform {

// From any thread: the pixels of each screen edge the cutout and rounded corners cover.
void postSafeArea(const engine::SafeArea& area);
// On the game's thread: the area posted since the last call, if any.
bool takePostedSafeArea(engine::SafeArea& area);

}  // namespace platform
