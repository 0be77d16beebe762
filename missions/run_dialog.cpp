#include "missions/run_dialog.h"

#include "engine/engine.h"

namespace missions {

void RunDialog::OnEnable() {
  if (freezeGame) time().timeScale = 0.f;
}

void RunDialog::Show() {
  object().setActive(true);
}

void RunDialog::Hide() {
  object().setActive(false);
}

}  // namespace missions
