// Every shader of the renderer, exactly as it is handed to GL, passes the Khronos reference
// compiler (glslangValidator, Debian's glslang-tools) as GLSL ES 3.00: a phone's driver may be
// stricter than the desktop's software one.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "platform/shaders.h"
#include "tests/support/run_game.h"

namespace {

TEST(ShaderSources, EveryAssembledShaderValidatesAsGlslEs300) {
  ASSERT_TRUE(test_support::onPath("glslangValidator"))
      << "glslangValidator is not installed (scripts/setup.sh installs glslang-tools)";
  test_support::TempDir dir;
  // The same text may serve several programs (the shared vertex shaders): checked once.
  std::map<std::string, std::string> files;  // text -> file
  for (int n = 0; n < static_cast<int>(platform::Program::Count); ++n) {
    const platform::ProgramSource& p = platform::programSource(static_cast<platform::Program>(n));
    for (auto [stage, text] :
         {std::pair{"vert", platform::assembleShader(p.vertex, p.vertexDefines)},
          std::pair{"frag", platform::assembleShader(p.fragment, p.fragmentDefines)}}) {
      ASSERT_EQ(text.rfind("#version 300 es\n", 0), 0u) << p.name << "." << stage;
      if (files.count(text)) continue;
      const std::string file = (dir.path() / (std::string(p.name) + "." + stage)).string();
      std::ofstream(file) << text;
      files[text] = file;
    }
  }
  for (const auto& [text, file] : files) {
    SCOPED_TRACE(file);
    test_support::Run r =
        test_support::runProgram({"glslangValidator", file}, dir.path(), std::chrono::seconds(60));
    EXPECT_EQ(r.code, 0) << r.out << r.err << "\n" << text;
  }
}

// A frame's lights go to the program of the smallest tier that takes them all; more than the
// largest takes go to the largest (the nearest are kept).
TEST(ShaderSources, TheLightTierIsTheSmallestThatTakesTheLights) {
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 3},  {4, 4},   {5, 6},
                                       {6, 6}, {7, 8}, {8, 8}, {9, 12}, {12, 12}, {40, 12}};
  for (auto [lights, taken] : cases) {
    const int tier = platform::worldLightTier(lights);
    ASSERT_GE(tier, 0) << lights;
    ASSERT_LT(tier, platform::kWorldLightTiers) << lights;
    EXPECT_EQ(platform::kWorldTierLights[tier], taken) << lights << " lights";
  }
}

TEST(ShaderSources, TheVersionLineComesBeforeTheDefines) {
  EXPECT_EQ(platform::assembleShader("#version 300 es\nvoid main() {}\n", "#define A\n"),
            "#version 300 es\n#define A\nvoid main() {}\n");
  EXPECT_EQ(platform::assembleShader("void main() {}\n", "#define A\n"),
            "#version 300 es\n#define A\nvoid main() {}\n");
  EXPECT_EQ(platform::assembleShader("void main() {}\n", nullptr),
            "#version 300 es\nvoid main() {}\n");
}

}  // namespace
