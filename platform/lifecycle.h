// The phone's life cycle as the game sees it: going to the background pauses the running scene
// the way its own pause button does and makes the store durable; coming back resumes nothing.
// The back key goes back: it presses the Back, Close, No or Resume button of the topmost open
// dialog or screen, and otherwise opens the running scene's pause.
#pragma once

#include <cstdint>
#include <string>

namespace engine {
class Engine;
}

namespace platform {

// Runs the `PauseButton` handler of the scene's active controller that has one (a mission, the
// tutorial, the vehicle run) while the game runs (time scale above 0) and the mission has not
// ended (its results or completion dialog is not up). False when nothing paused.
bool pauseRunningScene(engine::Engine& engine);

// What one press of the back key does, chosen when the key goes down and done when it is let
// go (as a phone does): a screen whose own script reads the held key (the main menu opens its
// exit dialog while the key is held) then sees the key before the dialog it opened is closed.
struct BackAction {
  enum class Kind { Nothing, Press, Resume, Pause };
  Kind kind = Kind::Nothing;
  std::string button;  // the path of the button to press (Press)
  uint64_t scene = 0;  // the scene it was chosen in; a later scene gets nothing
};

// Chooses the back key's action now: the topmost pressable button that goes back (an icon
// "icon.back" or "icon.close", or a caption "Back", "Close", "No" or "Resume"), else the
// controller's open `pausePanel` through its `ResumeButton`, else the pause above.
BackAction chooseBackAction(engine::Engine& engine);
// Does it, if it still can (the button is still there, shown and interactable; the same scene).
// False when nothing ran.
bool runBackAction(engine::Engine& engine, const BackAction& action);

// Both at once, for a back key that needs no release.
bool backKey(engine::Engine& engine);

// Pauses as above and commits the store, so a process killed in the background keeps every write.
void enterBackground(engine::Engine& engine);

}  // namespace platform
