// The settings screen, opened from the main menu's settings dialog: the player's look, the touch
// controls' size, opacity and hand, reduce motion, the frame-rate cap and the render scale, and on
// a second page vibration, the gyroscope (its rows only where there is one), aim assist and simple
// firing, each
// written to the store as it changes (foundation::PlayerSettings), and the layout editor, where
// the mission's thumb buttons are dragged to new places or reset to where they were.
#pragma once

#include <string>
#include <vector>

#include "engine/reflection_fwd.h"
#include "foundation/menu_screen.h"
#include "foundation/player_settings.h"

namespace engine {
class Label;
class RectTransform;
class SceneObject;
}  // namespace engine

namespace frontend {

class SettingsScreen : public foundation::MenuScreen {
 public:
  engine::SceneObject* settingsPanel = nullptr;
  engine::SceneObject* settingsDialogue = nullptr;  // the menu's dialog, back on Back
  engine::SceneObject* layoutPanel = nullptr;       // the layout editor; its handles built here
  std::vector<engine::Label*> valueTexts;           // one per row, in the order of kRows
  // The two pages of rows: the general ones, and aiming and feel; the page button's caption.
  engine::SceneObject* generalRows = nullptr;
  engine::SceneObject* aimRows = nullptr;
  engine::Label* pageCaption = nullptr;

  // The rows, by the store key each one sets.
  static const std::vector<std::string>& rowKeys();

  SettingsScreen() = default;
  SettingsScreen(const SettingsScreen& o)
      : MenuScreen(o),
        settingsPanel(o.settingsPanel),
        settingsDialogue(o.settingsDialogue),
        layoutPanel(o.layoutPanel),
        valueTexts(o.valueTexts),
        generalRows(o.generalRows),
        aimRows(o.aimRows),
        pageCaption(o.pageCaption) {}

  void Start() override;

  // Button handlers. Step's argument is a row's key and "+" or "-" ("ControlSize +").
  void OpenButton();
  void BackButton();
  void Step(const std::string& keyAndWay);
  // Goes between the general page and the aiming and feel page.
  void PageButton();
  void LayoutButton();
  void LayoutDoneButton();
  void ResetLayoutButton();

 private:
  void show();
  void buildHandles();
  void placeHandles();
  void dragHandle(size_t i, glm::vec2 delta);

  struct Handle {
    engine::RectTransform* rect = nullptr;
    glm::vec2 size{0.f};
  };
  std::vector<Handle> handles_;  // in the order of foundation::thumbButtons()
  foundation::TouchLayout layout_;
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<SettingsScreen>& c);

}  // namespace frontend
