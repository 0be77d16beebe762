// The renderer's GLSL ES 3.0 programs, and building them.
#pragma once

#include <GLES3/gl3.h>

#include <string>

namespace platform {

// The world: instanced shapes lit per pixel by a sun and the sky, with surface patterns and fog.
// Per instance: the model matrix (attributes 2-5), its normal matrix (6-8), colour + pattern
// number (9) and the indices of its own lights (10, four bytes; read by the programs that take
// them). Pattern numbers are the WorldPattern values. The fragment source has no version line: it
// is built with "#define MEDKIT" or "#define SHADOW" for those programs, and "#define FAST" (with
// FLAT, PLAIN) in both stages for the lit shapes' faster programs.
extern const char* const kWorldVertex;
extern const char* const kWorldFragment;
// The sky behind everything, at the far plane: kSkyVertices vertices without attributes.
extern const char* const kSkyVertex;
inline constexpr int kSkyVertices = 12 * 12 * 6;
extern const char* const kSkyFragment;
// The widgets: textured quads, rounded panels with their soft shadows, icons from the atlas, flat
// fills. The fragment source is built once per "#define MODE n", n from 0 to 4.
extern const char* const kUiVertex;
extern const char* const kUiFragment;

enum class WorldPattern : int {
  Plain = 0,
  Tiles = 1,
  Concrete = 2,
  Wood = 3,
  Metal = 4,
  Brick = 5,
  Medkit = 6,
  Shadow = 7,  // a soft dark disc on the ground, blended
};

// The pattern named in a MeshShape; Plain for an empty or unknown name.
WorldPattern patternNamed(const std::string& name);

// A shader's text exactly as it is compiled: the version line first (GLSL ES 3.0's where the
// source has none), then `defines` (lines, may be null), then the source.
std::string assembleShader(const char* source, const char* defines);

// Every program the renderer builds, in the order of Program.
// The lit world's programs come in tiers of point lights, kWorldLightTiers of each kind.
enum class Program : int {
  World,  // no point light
  WorldLights1,
  WorldLights3,
  WorldLights4,
  WorldLights6,
  WorldLights8,
  WorldLights12,
  WorldMedkit,
  WorldMedkitLights1,
  WorldMedkitLights3,
  WorldMedkitLights4,
  WorldMedkitLights6,
  WorldMedkitLights8,
  WorldMedkitLights12,
  WorldShadow,
  // LIT's picture by the FAST programs, by tier: boxes (flat faces), boxes of the plain layer,
  // spheres and cylinders, and those of the plain layer.
  WorldBox,
  WorldBoxLights1,
  WorldBoxLights3,
  WorldBoxLights4,
  WorldBoxLights6,
  WorldBoxLights8,
  WorldBoxLights12,
  WorldBoxPlain,
  WorldBoxPlainLights1,
  WorldBoxPlainLights3,
  WorldBoxPlainLights4,
  WorldBoxPlainLights6,
  WorldBoxPlainLights8,
  WorldBoxPlainLights12,
  WorldRound,
  WorldRoundLights1,
  WorldRoundLights3,
  WorldRoundLights4,
  WorldRoundLights6,
  WorldRoundLights8,
  WorldRoundLights12,
  WorldRoundPlain,
  WorldRoundPlainLights1,
  WorldRoundPlainLights3,
  WorldRoundPlainLights4,
  WorldRoundPlainLights6,
  WorldRoundPlainLights8,
  WorldRoundPlainLights12,
  Sky,
  UiTexture,
  UiPanel,
  UiShadow,
  UiIcon,
  UiFlat,
  UiLayer,
  Count
};
constexpr int kWorldLightTiers = 7;
// How many point lights each tier's program takes, in Program's order. A shape is drawn by the
// smallest that takes the lights reaching it. The picked tiers take the shape's own lights (by
// index into the frame's, up to four); the others a list set for each draw (uLightPos and
// uLightColor: the lights of the draw's shapes, in the frame's order, the spare ones black).
// Each light a program takes costs every pixel it draws, reaching or not: the tiers lie close
// together where shapes commonly sit (three to six lamps round a night street).
constexpr int kWorldTierLights[kWorldLightTiers] = {0, 1, 3, 4, 6, 8, 12};
constexpr bool kWorldTierPicked[kWorldLightTiers] = {false, true, true, true, false, false, false};
// The picked tiers' slots: the frame's lights and, last, a black one for the spare indices.
constexpr int kPickedLightSlots = kWorldTierLights[kWorldLightTiers - 1] + 1;
// The first tier that takes `lights` (the last for more than it takes).
int worldLightTier(int lights);

struct ProgramSource {
  const char* name;
  const char* vertex;
  const char* fragment;
  const char* fragmentDefines;  // null for none
  const char* vertexDefines = nullptr;
};
const ProgramSource& programSource(Program program);

// Compiles and links a program, each shader with its defines (lines, may be null) before its
// source; 0 with the reason in `error`.
GLuint linkProgram(const char* vertex, const char* fragment, std::string& error,
                   const char* defines = nullptr, const char* vertexDefines = nullptr);
inline GLuint linkProgram(const ProgramSource& p, std::string& error) {
  return linkProgram(p.vertex, p.fragment, error, p.fragmentDefines, p.vertexDefines);
}

}  // namespace platform
