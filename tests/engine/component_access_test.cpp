// Reaching a component by its type, and a shape's look named in a scene file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/builtin_types.h"
#include "engine/engine.h"
#include "engine/mesh_shape.h"
#include "engine/physics.h"
#include "engine/reflection.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "engine/scene_script.h"
#include "engine/ui.h"

namespace engine {
namespace {

using ::testing::HasSubstr;

class AccessTestBase : public SceneScript {};
class AccessTestScript : public AccessTestBase {};

class ComponentAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    registerBuiltinTypes();
    registerRenderTypes();
  }
  Engine engine;
};

// The engine's own classes are found by their exact type; a script by any class it derives from.
TEST_F(ComponentAccess, EachKindFindsItsOwnAndAScriptIsFoundByItsBase) {
  Scene scene(engine, "T");
  SceneObject& o = scene.createObject("Crate");
  auto& script = o.addComponent<AccessTestScript>();
  auto& collider = o.addComponent<Collider>();
  auto& mesh = o.addComponent<MeshShape>();
  auto& label = o.addComponent<Label>();

  EXPECT_EQ(o.getComponent<Collider>(), &collider);
  EXPECT_EQ(o.getComponent<MeshShape>(), &mesh);
  EXPECT_EQ(o.getComponent<Label>(), &label);
  EXPECT_EQ(o.getComponent<RigidBody>(), nullptr);
  EXPECT_EQ(o.getComponent<Image>(), nullptr);
  EXPECT_EQ(o.getComponent<AccessTestBase>(), &script);
  EXPECT_EQ(o.getComponent<SceneScript>(), &script);
  EXPECT_EQ(componentAs<MeshShape>(static_cast<Component*>(&collider)), nullptr);
  EXPECT_EQ(componentAs<Collider>(static_cast<Component*>(nullptr)), nullptr);
  EXPECT_EQ(o.getComponents<Component>().size(), 4u);
}

// Final classes the registry does not know until a test registers one.
class LateTestShape final : public Component {};
class UnlistedTestShape final : public Component {};

// A final class is told by the registry's entry its component carries once attached, and by its
// C++ type while it carries none: before it is attached, for a class never registered, and for
// one registered only after it was first looked for.
TEST_F(ComponentAccess, AFinalClassIsFoundWithOrWithoutItsRegistryEntry) {
  Scene scene(engine, "T");
  SceneObject& o = scene.createObject("Crate");
  auto& unlisted =
      static_cast<UnlistedTestShape&>(o.addComponent(std::make_unique<UnlistedTestShape>()));
  auto& collider = o.addComponent<Collider>();
  Collider loose;
  // Looked for before it is registered: nothing carries its entry yet.
  auto early = std::make_unique<LateTestShape>();
  EXPECT_EQ(componentAs<LateTestShape>(static_cast<Component*>(early.get())), early.get());
  EXPECT_EQ(componentAs<LateTestShape>(static_cast<Component*>(&collider)), nullptr);
  if (!Registry::get().find("LateTestShape")) Registry::get().add<LateTestShape>("LateTestShape");
  auto& late = static_cast<LateTestShape&>(o.addComponent(std::move(early)));
  ASSERT_NE(late.classInfo(), nullptr);

  struct Case {
    const char* what;
    Component* c;
    bool collider, late, unlisted;
  };
  const Case cases[] = {
      {"attached collider", &collider, true, false, false},
      {"collider not attached", &loose, true, false, false},
      {"registered late", &late, false, true, false},
      {"never registered", &unlisted, false, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(componentAs<Collider>(k.c) != nullptr, k.collider);
    EXPECT_EQ(componentAs<LateTestShape>(k.c) != nullptr, k.late);
    EXPECT_EQ(componentAs<UnlistedTestShape>(k.c) != nullptr, k.unlisted);
    EXPECT_EQ(componentAs<MeshShape>(k.c), nullptr);
  }
  EXPECT_EQ(o.getComponent<LateTestShape>(), &late);
  EXPECT_EQ(o.getComponent<UnlistedTestShape>(), &unlisted);
}

std::string crate(const std::string& meshFields) {
  return R"({"scene": "T", "objects": [ {"name": "Level", "children": [ {"name": "Crate",
    "components": [ {"type": "MeshShape", )" +
         meshFields + R"(} ] } ] } ] })";
}

TEST_F(ComponentAccess, AShapesLookIsOneOfTheGamesOrTheFileIsRefusedNamingIt) {
  struct Case {
    const char* fields;
    const char* error;  // empty: the file loads
  };
  const Case cases[] = {
      {R"("look": "wood")", ""},
      {R"("look": "")", ""},
      {R"("color": [1, 0, 0])", ""},
      {R"("look": "woood")",
       R"(t.json: object "Level/Crate", component MeshShape, field "look": no look named "woood")"},
      {R"("look": "Wood")", R"(no look named "Wood")"},
      {R"("look": 3)", R"(field "look": expected text)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    Scene scene(engine, "T");
    std::string error;
    const bool built = buildSceneFromText(crate(c.fields), "t.json", scene, error);
    if (*c.error == '\0') {
      EXPECT_TRUE(built) << error;
      continue;
    }
    EXPECT_FALSE(built);
    EXPECT_THAT(error, HasSubstr(c.error));
    EXPECT_TRUE(scene.roots().empty());
  }
  // The message lists what there is.
  Scene scene(engine, "T");
  std::string error;
  buildSceneFromText(crate(R"("look": "woood")"), "t.json", scene, error);
  EXPECT_THAT(error, HasSubstr(lookNames()));
  EXPECT_THAT(lookNames(), HasSubstr("wood"));
}

TEST_F(ComponentAccess, ALookNamedInAFileKeepsItsNameOnTheShapeAndItsCopies) {
  Scene scene(engine, "T");
  std::string error;
  ASSERT_TRUE(buildSceneFromText(crate(R"("look": "metal")"), "t.json", scene, error)) << error;
  SceneObject* o = scene.find("Level/Crate");
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->getComponent<MeshShape>(), nullptr);
  EXPECT_EQ(o->getComponent<MeshShape>()->look, "metal");
  SceneObject& copy = scene.instantiate(*o, glm::vec3(0.f), glm::quat(1, 0, 0, 0));
  ASSERT_NE(copy.getComponent<MeshShape>(), nullptr);
  EXPECT_EQ(copy.getComponent<MeshShape>()->look, "metal");
}

}  // namespace
}  // namespace engine
