// The phone's life cycle as the game sees it: going to the background pauses the running scene
// the way its own pause button does and makes the store durable; coming back resumes nothing.
// The back key opens and closes the same pause.
//
// AppLifecycle follows the app events as SDL documents them for Android, through an event watch,
// which runs while the event is raised (inside SDL's pump, or inside SDL_PushEvent), before any
// frame could see it in the queue:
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

class AppLifecycle {
 public:
  struct Hooks {
    std::function<void()> enteringBackground;  // before the pause and the store's write
    std::function<void()> enteredForeground;   // did-enter-foreground
    // Drops what can be made again (glyph textures): GL, so never while in the background; a drop
    // asked for there waits until the app comes back.
    std::function<void()> dropCaches;
  };

  // Watches SDL's events (starting SDL's event queue if nothing has) from now until destroyed.
  // The thread that makes it is the game's.
  AppLifecycle(engine::Engine& engine, Hooks hooks);
  ~AppLifecycle();
  AppLifecycle(const AppLifecycle&) = delete;
  AppLifecycle& operator=(const AppLifecycle&) = delete;

  // Between did-enter-background and will-enter-foreground: no GL call, nothing drawn.
  bool inBackground() const { return background_.load(); }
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
  bool startedEvents_ = false;
  std::atomic<bool> background_{false};
  std::atomic<uint32_t> pending_{0};  // events from other threads, one bit each
  bool dropPending_ = false;
  int storeWrites_ = 0;
};

}  // namespace platform
