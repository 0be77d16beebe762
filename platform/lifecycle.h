// The phone's life cycle as the game sees it, and the back key. Going to the background pauses the
// running scene the way its own pause button does and makes the store durable; coming back resumes
// nothing.
//
// The back key goes back: it presses the Back, Close, No, OK or Resume button of the topmost open
// dialog or screen, and otherwise opens the running scene's pause.
//
// AppLifecycle follows the app events as SDL documents them for Android, through an event watch,
// which runs while the event is raised (inside SDL's pump, or inside SDL_PushEvent), before any
// frame could see it in the queue. The watch and the driver's own app events (raise()) take one
// way in:
//   will-enter-background  lets go of every finger and key, pauses, and writes the store with a
//                          synced checkpoint before the raising call returns;
//   did-enter-background   from here until will-enter-foreground no GL call is allowed: the frame
//                          loop draws nothing and sleeps on events;
//   low memory             writes the store and drops the caches that can be rebuilt;
//   terminating            writes the store.
// SDL raises background and foreground on the game's thread (its pump), low memory and termination
// on Java's thread. The game is only touched on its own thread: what arrives on another is done by
// runPending(), which the frame loop calls after every pump.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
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
// "icon.back" or "icon.close", or a caption "Back", "Close", "No", "OK" or "Resume"), else the
// controller's open `pausePanel` through its `ResumeButton`, else the pause above.
BackAction chooseBackAction(engine::Engine& engine);
// Does it, if it still can (the button is still there, shown and interactable; the same scene).
// False when nothing ran.
bool runBackAction(engine::Engine& engine, const BackAction& action);

// Both at once, for a back key that needs no release.
bool backKey(engine::Engine& engine);

// Pauses as above and commits the store, so a process killed in the background keeps every write.
void enterBackground(engine::Engine& engine);

class AppLifecycle {
 public:
  struct Hooks {
    std::function<void()> enteringBackground;  // before the pause and the store's write
    std::function<void()> enteredForeground;   // did-enter-foreground
    // Drops what can be made again (glyph textures): GL, so never while in the background; a drop
    // asked for there waits until the app comes back.
    std::function<void()> dropCaches;
  };

  // Watches SDL's events from now until destroyed. The thread that makes it is the game's. It
  // starts nothing of SDL's: a runner without a window needs no event queue (SDL calls the watch
  // whether its queue runs or not), and the window's video starts the queue itself.
  AppLifecycle(engine::Engine& engine, Hooks hooks);
  ~AppLifecycle();
  AppLifecycle(const AppLifecycle&) = delete;
  AppLifecycle& operator=(const AppLifecycle&) = delete;

  // Between did-enter-background and will-enter-foreground: no GL call, nothing drawn.
  bool inBackground() const { return background_.load(); }
  // An app event (SDL_APP_*) as the phone raises it, on the calling thread: what the watch does
  // with each event SDL raises. On the game's thread it is done before this returns; on another
  // it waits for runPending(). Other event types are ignored.
  void raise(uint32_t type);
  // On the game's thread: does what an event raised on another thread asked for.
  void runPending();
  // How often the store was written for the life cycle (for tests and the log).
  int storeWrites() const { return storeWrites_; }

 private:
  static int SDLCALL watch(void* self, SDL_Event* event);
  void handle(uint32_t type);
  void writeStore();
  void dropCachesNowOrLater();

  engine::Engine& engine_;
  Hooks hooks_;
  SDL_threadID gameThread_;
  std::atomic<bool> background_{false};
  std::atomic<uint32_t> pending_{0};  // events from other threads, one bit each
  bool dropPending_ = false;
  int storeWrites_ = 0;
};

}  // namespace platform
