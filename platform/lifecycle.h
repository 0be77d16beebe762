// The phone's life cycle as the game sees it: going to the background pauses the running scene
// the way its own pause button does and makes the store durable; coming back resumes nothing.
// The back key opens and closes the same pause.
#pragma once

namespace engine {
class Engine;
}

namespace platform {

// Runs the `PauseButton` handler of the scene's active controller that has one (a mission, the
// tutorial, the vehicle run) while the game runs (time scale above 0). False when nothing paused.
bool pauseRunningScene(engine::Engine& engine);

// The back key (Escape on the desktop): closes the controller's open `pausePanel` through its
// `ResumeButton`, else pauses as above. False when it did nothing (no such controller, or a
// frozen game with no pause panel open, such as a result screen).
bool backKey(engine::Engine& engine);

// Pauses as above and commits the store, so a process killed in the background keeps every write.
void enterBackground(engine::Engine& engine);

}  // namespace platform
