/*
 * Times the splash: Start() schedules LoadSplash(), and Update() turns the elapsed share into the
 * bar's value.
 */
#include "frontend/splash_controller.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/ui.h"

namespace frontend {

void SplashController::Start() {
  engine().app().sleepTimeout = -1;  // never sleep while the game runs
  startedAt_ = engine().time().time;
  Invoke("LoadSplash", kSplashSeconds);
}

void SplashController::Update() {
  if (!loadingbar) return;
  // Sharing kSplashSeconds with the Invoke keeps bar and wait together: one second in gives 25,
  // and the clamp holds 100 if the change comes late.
  double done = (engine().time().time - startedAt_) / kSplashSeconds;
  loadingbar->setValue(static_cast<float>(std::clamp(done, 0.0, 1.0) * 100.0));
}

void SplashController::LoadSplash() {
  engine().loadScene("MainMenu");
}

void reflect(engine::ClassBuilder<SplashController>& c) {
  c.field("loadingbar", &SplashController::loadingbar)
      .handler("LoadSplash", &SplashController::LoadSplash);
}

}  // namespace frontend
