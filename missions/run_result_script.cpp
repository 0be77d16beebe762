/*
 * Reads the outcome of the run from the store at the start, pays a completed run's earning into
 * the total, and fills the labels and banners to match. The payment comes before the cash label is
 * written, so the label shows the new balance. Afterwards the buttons load the next scene, and
 * NextButton first moves "Level" on.
 */
#include "missions/run_result_script.h"

#include <algorithm>
#include <string>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/ui.h"
#include "foundation/player_settings.h"
#include "missions/saturating_add.h"

namespace missions {

namespace {
// A label the scene leaves unset is skipped, and the rest of the screen still fills.
void setText(engine::Label* l, const std::string& text) {
  if (l) l->text = text;
}
void setActive(engine::SceneObject* o, bool on) {
  if (o) o->setActive(on);
}
}  // namespace

void RunResultScript::Start() {
  const std::string outcome = store().getString("GameOver");
  const bool complete = outcome == "LevelComplete";
  const bool skipped = outcome == "LevelSkipped";
  // Only a finish pays: a skip leaves the last run's "Earning" in the store, not a new one.
  int32_t earned = 0;
  if (complete) {
    earned = store().getInt("Earning");
    // The sum stops at the top of the range: 2147483600 plus 100 is stored as 2147483647. A
    // negative sum is stored as 0.
    store().setInt("TotalEarning",
                   std::max(saturatingAdd(foundation::cashBalance(store()), earned), 0));
  }
  if (complete) {
    setText(titleText, "Course complete!");
    setText(detailText, "Time left: " + std::to_string(store().getInt("Time")) + " Sec");
  } else if (outcome == "TimeUp") {
    setText(titleText, "Time's up!");
    setText(detailText, "The clock ran out before the finish");
  } else if (skipped) {
    setText(titleText, "Course skipped");
    setText(detailText, "No reward for a skipped course");
  } else {
    // Any other outcome, an empty one included, ends here and pays nothing.
    setText(titleText, "Run over");
    setText(detailText, "");
  }
  setText(earningText, "Earned " + std::to_string(earned) + "$");
  setText(cashText, "Cash " + std::to_string(foundation::cashBalance(store())) + "$");
  setActive(completeBanner, complete);
  // A skipped course also gets the failed banner, though it may offer the next button.
  setActive(failedBanner, !complete);
  const int32_t level = store().getInt("Level");
  // With 5 courses the button shows after course 4 but not after 5, which has none to follow.
  setActive(nextButton, (complete || skipped) && level < courseCount);
}

void RunResultScript::playClick() {
  if (auto* s = object().getComponent<engine::AudioSource>()) s->PlayOneShot(click);
}

// "Level" is left alone, so the same course starts again.
void RunResultScript::RetryButton() {
  playClick();
  engine().loadScene("Game Play");
}

void RunResultScript::NextButton() {
  playClick();
  // With 5 courses, 2 leads to 3, while 5, 0 and -1 lead to 1.
  const int32_t level = store().getInt("Level");
  // From a level outside the courses the run starts at the first one.
  store().setInt("Level", level >= 1 && level < courseCount ? level + 1 : 1);
  engine().loadScene("Game Play");
}

void RunResultScript::MenuButton() {
  playClick();
  engine().loadScene("Main Menu");
}

void reflect(engine::ClassBuilder<RunResultScript>& c) {
  c.field("titleText", &RunResultScript::titleText)
      .field("detailText", &RunResultScript::detailText)
      .field("earningText", &RunResultScript::earningText)
      .field("cashText", &RunResultScript::cashText)
      .field("completeBanner", &RunResultScript::completeBanner)
      .field("failedBanner", &RunResultScript::failedBanner)
      .field("nextButton", &RunResultScript::nextButton)
      .field("courseCount", &RunResultScript::courseCount)
      .field("click", &RunResultScript::click)
      .handler("RetryButton", &RunResultScript::RetryButton)
      .handler("NextButton", &RunResultScript::NextButton)
      .handler("MenuButton", &RunResultScript::MenuButton);
}

}  // namespace missions
