// Keeps its object (a camera) on an orbit around `target` and turns the orbit while the player
// drags across the scene's drag area (the first active EventTrigger; it needs a RectTransform to
// be hit). The camera glides to its orbit place every frame, dragged or not, so it also follows a
// moving target. Starting it sets the global time scale to 1.
//
// Fields: target, distance (orbit radius), lerpSpeed (glide per second), xSpeed and ySpeed (drag
// sensitivity about the vertical axis and for the tilt), yMinLimit and yMaxLimit (tilt limits in
// degrees). The pointer's movement is counted in tenths of the screen's height, so a drag turns
// the camera as far on every screen size: one tenth of the height times xSpeed x 0.02 degrees.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace engine {
class EventTrigger;
}

namespace presentation {

class MouseOrbitScript : public engine::SceneScript {
 public:
  static constexpr float kDragFactor = 0.02f;
  static constexpr float kMovementUnitsPerScreenHeight = 10.f;

  engine::SceneObject* target = nullptr;
  float distance = 5.f;
  float lerpSpeed = 5.f;
  float xSpeed = 120.f;
  float ySpeed = 120.f;
  float yMinLimit = -20.f;
  float yMaxLimit = 80.f;
  bool isDrag = false;
  float x = 0.f;                           // degrees about the vertical axis
  float y = 0.f;                           // tilt, degrees
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};  // the orbit rotation of this frame
  glm::vec3 position{0.f};                 // the orbit place of this frame

  MouseOrbitScript() = default;
  // A copy finds its own drag area and starts without the original's drag.
  MouseOrbitScript(const MouseOrbitScript& o);

  void Start() override;
  void Update() override;

  // Adds this script's listeners to the scene's first drag area (once).
  void HandleDragEvent();
  void OnPointerDrag(const engine::PointerEvent& e);
  void OnEndDrag(const engine::PointerEvent& e);
  // `angle` brought once into -360..360 and then limited to [min, max].
  static float ClampAngle(float angle, float min, float max);

 private:
  engine::EventTrigger* dragArea_ = nullptr;
  glm::vec2 movement_{0.f};  // pointer movement since the last frame, in movement units
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<MouseOrbitScript>& c);

}  // namespace presentation
