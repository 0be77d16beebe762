/*
 * Switches the dialog's own object on and off for its buttons, and stops scaled game time at each
 * activation when freezeGame asks for it.
 */
#include "missions/run_dialog.h"

#include "engine/engine.h"
#include "engine/reflection.h"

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

void reflect(engine::ClassBuilder<RunDialog>& c) {
  c.field("freezeGame", &RunDialog::freezeGame)
      .handler("Show", &RunDialog::Show)
      .handler("Hide", &RunDialog::Hide);
}

}  // namespace missions
