#include "frontend/splash_controller.h"

#include "engine/engine.h"

namespace frontend {

void SplashController::Start() {
  engine().app().sleepTimeout = -1;  // never sleep while the game runs
  Invoke("LoadSplash", kSplashSeconds);
}

void SplashController::LoadSplash() {
  engine().loadScene("MainMenu");
}

}  // namespace frontend
