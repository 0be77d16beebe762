// The game's own renderer on OpenGL ES 3.0: the 3D world seen from the active camera with the
// highest depth (every MeshShape, and the colliders of objects that have none), under one
// directional light; then the widgets on top in scene order (images, buttons, sliders, labels).
// Needs the window's context current for every call, its destruction included.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/text.h"

namespace engine {
class Camera;
class Engine;
class Scene;
class SceneObject;
}  // namespace engine

namespace platform {

// The camera a frame is drawn from: the enabled camera on an active object with the highest
// depth (the first in scene order of equals); null for none.
engine::Camera* viewingCamera(const engine::Scene& scene);

// What a collider without a MeshShape is drawn in: picked from its object's names and tag, so that
// floors, walls, enemies and pickups of the existing scenes read apart.
glm::vec3 colliderColour(const engine::SceneObject& object);

class Renderer {
 public:
  explicit Renderer(std::function<void(const std::string&)> report);
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  ~Renderer();

  // Builds the shaders, meshes and font. False (told) when the shaders cannot be built: render()
  // then only clears the screen. A missing font only leaves the labels out.
  bool init(const std::string& fontPath = kDefaultFontPath);
  void render(engine::Engine& engine, glm::ivec2 pixels);
  // The frame drawn last (before the swap), RGB, top row first.
  std::vector<uint8_t> readPixels(glm::ivec2 pixels);

 private:
  struct Mesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
  };
  struct WorldProgram {
    GLuint id = 0;
    GLint mvp = -1, model = -1, normal = -1, color = -1, light = -1, eye = -1, fog = -1,
          fogDensity = -1;
  };
  struct UiProgram {
    GLuint id = 0;
    GLint proj = -1, color = -1, tex = -1;
  };

  void drawWorld(const engine::Scene& scene, const engine::Camera& camera, glm::ivec2 pixels);
  void drawShape(int shape, const glm::mat4& model, glm::vec3 size, float radius, float height,
                 glm::vec3 center, glm::vec3 color, const glm::mat4& viewProj);
  void drawMesh(const Mesh& mesh, const glm::mat4& model, glm::vec3 color,
                const glm::mat4& viewProj);
  void drawUi(const engine::Scene& scene, glm::ivec2 pixels);
  void quad(float x, float y, float w, float h, glm::vec4 color, GLuint texture = 0);
  void label(const std::string& text, float fontSize, glm::vec4 color, float x, float y, float w,
             float h, float pixelHeight);
  void checkErrors();

  std::function<void(const std::string&)> report_;
  bool ready_ = false;
  bool errorTold_ = false;
  WorldProgram world_;
  UiProgram ui_;
  Mesh box_, sphere_, cylinder_;
  GLuint quadVao_ = 0, quadVbo_ = 0, white_ = 0;
  TextCache text_;
};

}  // namespace platform
