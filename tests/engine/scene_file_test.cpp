/*
 * Follows scene-file text on its way to a built scene: strict JSON parsing, objects and typed
 * fields, references between them, the message for a refused file, and registration with an
 * engine. Most tests share a fixture that registers a script with many kinds of field, pass text
 * to buildSceneFromText and then inspect the Scene or the error. One table of faulty files is used
 * twice, first to check the messages and later to check that two JSON trees of the same text lead
 * to the same outcome. The last tests go through Engine with files in a temporary folder, where
 * the order of writing, registering and loading decides which contents a scene is built from.
 */
#include "engine/scene_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/audio.h"
#include "engine/builtin_types.h"
#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene_script.h"
#include "engine/ui.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// --- test classes ------------------------------------------------------------------------------

struct SceneFileTestRow {
  std::string levelno;
  int32_t totalNoOfEnemies = 0;
  bool hasBossFight = false;
  // Not zero, so a key left out of the file can be told from one set to 0: the first row of the
  // good file omits it and must still read 1.
  float weight = 1.f;
  // Filled from an object path in the file and left null when the key is absent. The row does not
  // own the object.
  SceneObject* spawn = nullptr;
  std::vector<int32_t> waves;
};

// Carries plain values, references, bindings, lists and records, so one component exercises the
// field kinds together. Its pointers refer to things owned elsewhere, and the script never frees
// them.
class SceneFileTestScript : public SceneScript {
 public:
  // A default other than zero, so an untouched field does not look like one set to 0.
  int32_t count = 7;
  float speed = 0;
  bool flag = false;
  std::string title = "default";
  glm::vec3 offset{0.f};
  SceneObject* loading = nullptr;
  SceneObject* enemy = nullptr;
  Label* label = nullptr;
  SceneFileTestScript* peer = nullptr;
  const AudioClip* clip = nullptr;
  const Sprite* sprite = nullptr;
  BoundEventList onDone;
  std::vector<SceneObject*> points;
  // Holds one row before loading, so replacing can be told from appending: the good file lists two
  // rows and the test expects two, not three.
  std::vector<SceneFileTestRow> levels = std::vector<SceneFileTestRow>(1);
  SceneFileTestRow best;

  // Not fields: what the hooks and handlers saw.
  std::vector<std::string> heard;
  // Counts hook runs. It must stay 0 after a plain build and on templates, and reach 1 once the
  // engine has loaded the scene.
  int awakes = 0;
  void Awake() override { ++awakes; }
  // One handler takes no argument and the other takes text. The binding checks need both shapes:
  // an argument given to Ping is refused, and so is a binding to Say without one.
  void Ping() { heard.push_back("Ping"); }
  void Say(const std::string& a) { heard.push_back("Say " + a); }
};

void registerTestTypes() {
  // The registry is shared by the whole process, while the fixture's setup runs before each test.
  // The flag keeps the types from being added again by the second and later tests.
  static std::once_flag once;
  std::call_once(once, [] {
    registerBuiltinTypes();
    Registry& r = Registry::get();
    // The strings are the keys a file must use and the names that appear in messages, so renaming
    // one here means changing the sample texts as well.
    r.addRecord<SceneFileTestRow>("SceneFileTestRow")
        .field("levelno", &SceneFileTestRow::levelno)
        .field("totalNoOfEnemies", &SceneFileTestRow::totalNoOfEnemies)
        .field("hasBossFight", &SceneFileTestRow::hasBossFight)
        .field("weight", &SceneFileTestRow::weight)
        .field("spawn", &SceneFileTestRow::spawn)
        .field("waves", &SceneFileTestRow::waves);
    // A member becomes settable from a file only by being listed here. The members heard and
    // awakes are left out, so a file that names them gets the unknown-field refusal.
    r.add<SceneFileTestScript>("SceneFileTestScript")
        .field("count", &SceneFileTestScript::count)
        .field("speed", &SceneFileTestScript::speed)
        .field("flag", &SceneFileTestScript::flag)
        .field("title", &SceneFileTestScript::title)
        .field("offset", &SceneFileTestScript::offset)
        .field("loading", &SceneFileTestScript::loading)
        .field("enemy", &SceneFileTestScript::enemy)
        .field("label", &SceneFileTestScript::label)
        .field("peer", &SceneFileTestScript::peer)
        .field("clip", &SceneFileTestScript::clip)
        .field("sprite", &SceneFileTestScript::sprite)
        .field("onDone", &SceneFileTestScript::onDone)
        .field("points", &SceneFileTestScript::points)
        .field("levels", &SceneFileTestScript::levels)
        .field("best", &SceneFileTestScript::best)
        .handler("Ping", &SceneFileTestScript::Ping)
        .handler("Say", &SceneFileTestScript::Say);
  });
}

// --- fixtures ----------------------------------------------------------------------------------

// Every kind of field, a tree, transforms, sprites, templates and references in both directions.
const char* const kGoodFile = R"({
  "scene": "Round Trip",
  "sprites": { "PlayBtn": { "width": 300, "height": 90, "pixelsPerUnit": 100,
                            "color": [0.2, 0.6, 1, 1] } },
  "objects": [
    { "name": "Scripts", "children": [
      { "name": "Main", "tag": "GameController",
        "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
        "components": [ { "type": "SceneFileTestScript",
          "count": -2147483648, "speed": 2.5, "flag": true, "title": "Hello",
          "offset": [1, -2, 3.5],
          "loading": "Canvas/Loading", "label": "Canvas/Title", "peer": "Scripts/Main",
          "clip": "Click", "sprite": "PlayBtn", "enemy": "$templates/EnemyA",
          "onDone": [ { "target": "Scripts/Main", "script": "SceneFileTestScript", "handler": "Ping" },
                      { "target": "Scripts/Main", "script": "SceneFileTestScript", "handler": "Say",
                        "arg": "5" } ],
          "points": [ "Canvas", "Canvas/Loading/Bar", null ],
          "levels": [ { "levelno": "1", "totalNoOfEnemies": 3, "hasBossFight": false,
                        "spawn": "Canvas", "waves": [1, 2] },
                      { "levelno": "2", "totalNoOfEnemies": 5, "hasBossFight": true, "weight": 0.5 } ],
          "best": { "levelno": "20", "totalNoOfEnemies": 2147483647 } } ] } ] },
    { "name": "Canvas", "active": true, "tag": "Untagged",
      "components": [ { "type": "RectTransform", "x": 0, "y": 0.5, "width": 1, "height": 0.5 } ],
      "children": [
        { "name": "Title", "components": [ { "type": "Image", "sprite": "PlayBtn" },
                                           { "type": "Label", "text": "First" },
                                           { "type": "Label", "text": "Second" } ] },
        { "name": "Play", "components": [ { "type": "Button", "interactable": false, "sprite": "PlayBtn",
            "onClick": [ { "target": "Scripts/Main", "script": "SceneFileTestScript", "handler": "Say",
                           "arg": "clicked" } ] } ] },
        { "name": "Loading", "active": false, "children": [
          { "name": "Bar", "components": [ { "type": "Slider", "minValue": 0, "maxValue": 100,
                                             "value": 10 } ] } ] } ] },
    { "name": "Music", "tag": "Music",
      "components": [ { "type": "AudioSource", "clip": "Theme", "loop": true, "volume": 0.5 } ] }
  ],
  "templates": [
    { "name": "EnemyA",
      "components": [ { "type": "SceneFileTestScript", "loading": "$templates/EnemyA/Head",
                        "label": "$templates/EnemyA/Head", "peer": "$templates/EnemyA",
                        "points": [ "$templates/EnemyA/Head", "Canvas" ],
                        "onDone": [ { "target": "$templates/EnemyA", "script": "SceneFileTestScript",
                                      "handler": "Ping" } ] } ],
      "children": [ { "name": "Head", "position": [0, 1.8, 0],
                      "components": [ { "type": "Label", "text": "head" } ] } ] }
  ]
})";

// GoogleTest makes a new fixture object for each test, so sprites and registered scenes do not
// carry over from one test to the next. The type registry does carry over.
class SceneFileTest : public ::testing::Test {
 protected:
  void SetUp() override { registerTestTypes(); }

  // Builds `text` into a fresh scene; returns the error, empty on success.
  std::string build(const std::string& text, Scene& scene, const std::string& file = "t.json") {
    // Ties the two results together for each call: success must leave the error empty and a
    // refusal must fill it. Callers can therefore judge the outcome by the returned string alone.
    std::string error;
    bool ok = buildSceneFromText(text, file, scene, error);
    EXPECT_EQ(ok, error.empty()) << error;
    return error;
  }

  // A null object gives a null result, so a path that was not found shows up as a failed check on
  // the component and not as a crash. It takes what getComponent returns and does not check that
  // the object has just one T.
  template <class T>
  static T* only(SceneObject* o) {
    return o ? o->getComponent<T>() : nullptr;
  }

  // The scenes under test are locals of the test bodies, so they are destroyed before the engine
  // they were constructed with.
  Engine engine;
};

// The tolerance absorbs float rounding: 1.8 in a file is read as decimal text and compared with
// 1.8f.
void expectVec(const glm::vec3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

// Keeps the order of the input, which lets the callers check that objects appear in file order.
// The pointers must not be null, so a list such as points, which may hold null, does not belong
// here.
std::vector<std::string> names(const std::vector<SceneObject*>& objects) {
  std::vector<std::string> out;
  for (const SceneObject* o : objects) out.push_back(o->name());
  return out;
}

// --- a good file -------------------------------------------------------------------------------

TEST_F(SceneFileTest, GoodFileBuildsTheTreeWithTransformsTagsAndActiveFlags) {
  Scene scene(engine, "Round Trip");
  ASSERT_EQ(build(kGoodFile, scene), "");

  // ElementsAre compares order as well as content, so roots and children must come out in the
  // order the file lists them. The template stays out of the roots.
  EXPECT_THAT(names(scene.roots()), ElementsAre("Scripts", "Canvas", "Music"));
  EXPECT_THAT(names(scene.templates()), ElementsAre("EnemyA"));
  EXPECT_THAT(names(scene.find("Canvas")->children()), ElementsAre("Title", "Play", "Loading"));

  SceneObject* main = scene.find("Scripts/Main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->parent(), scene.find("Scripts"));
  EXPECT_EQ(main->tag, "GameController");
  EXPECT_EQ(scene.find("Canvas")->tag, "Untagged");
  EXPECT_EQ(scene.find("Music")->tag, "Music");
  expectVec(main->transform.localPosition(), 1, 2, 3);
  expectVec(main->transform.localScale(), 2, 2, 2);
  // The file gives Euler angles in degrees, while glm builds a quaternion from radians, hence the
  // conversion.
  glm::quat expected(glm::radians(glm::vec3(0, 90, 0)));
  // A quaternion and its negation are the same rotation and give dot products of 1 and -1. Taking
  // the absolute value accepts either sign.
  EXPECT_NEAR(std::abs(glm::dot(main->transform.localRotation(), expected)), 1.f, 1e-6f);
  // A quarter turn about y carries +z onto +x. This checks the direction of the turn without
  // relying on how the quaternion is stored.
  expectVec(main->transform.localRotation() * glm::vec3(0, 0, 1), 1, 0, 0);
  expectVec(scene.find("Canvas")->transform.localScale(), 1, 1, 1);  // defaults
  expectVec(scene.find("Canvas")->transform.localPosition(), 0, 0, 0);

  EXPECT_FALSE(scene.find("Canvas/Loading")->activeSelf());
  // Bar keeps its own flag on. It is inactive in the hierarchy only because its parent Loading is
  // off, so the two queries must differ here.
  EXPECT_TRUE(scene.find("Canvas/Loading/Bar")->activeSelf());
  EXPECT_FALSE(scene.find("Canvas/Loading/Bar")->activeInHierarchy());
  EXPECT_TRUE(scene.findTemplate("EnemyA")->isTemplate());
  // Being a template applies to the objects beneath it as well, not just to the one listed in the
  // file.
  EXPECT_TRUE(scene.findTemplate("EnemyA/Head")->isTemplate());
  expectVec(scene.findTemplate("EnemyA/Head")->transform.localPosition(), 0, 1.8f, 0);
}

TEST_F(SceneFileTest, GoodFileSetsFieldsOfEveryKind) {
  Scene scene(engine, "Round Trip");
  ASSERT_EQ(build(kGoodFile, scene), "");
  auto* s = only<SceneFileTestScript>(scene.find("Scripts/Main"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->className(), "SceneFileTestScript");

  // The file holds -2147483648, the lowest value the field can take, so a reader that parsed the
  // digits as a positive 32-bit number first would fail here.
  EXPECT_EQ(s->count, std::numeric_limits<int32_t>::min());
  EXPECT_FLOAT_EQ(s->speed, 2.5f);
  EXPECT_TRUE(s->flag);
  EXPECT_EQ(s->title, "Hello");
  expectVec(s->offset, 1, -2, 3.5f);

  // References are compared by address with what a lookup finds, so an equal but separate object
  // would not pass.
  EXPECT_EQ(s->loading, scene.find("Canvas/Loading"));
  EXPECT_EQ(s->enemy, scene.findTemplate("EnemyA"));
  // The first component the field accepts: the first Label, not the Image before it.
  ASSERT_NE(s->label, nullptr);
  EXPECT_EQ(s->label->text, "First");
  EXPECT_EQ(&s->label->object(), scene.find("Canvas/Title"));
  // The path names the script's own object, so a component must be able to refer to itself while
  // it is still being set up.
  EXPECT_EQ(s->peer, s);

  // Looking up the same clip name on the same engine has to give the same pointer, so the field
  // and this call must agree.
  EXPECT_EQ(s->clip, engine.audio().clip("Click"));
  ASSERT_NE(s->sprite, nullptr);
  EXPECT_EQ(s->sprite, engine.sprites().get("PlayBtn"));
  EXPECT_FLOAT_EQ(s->sprite->width, 300);
  EXPECT_FLOAT_EQ(s->sprite->height, 90);
  EXPECT_FLOAT_EQ(s->sprite->pixelsPerUnit, 100);
  // Green is the second number of the file's [0.2, 0.6, 1, 1], which would expose channels read in
  // the wrong order.
  EXPECT_FLOAT_EQ(s->sprite->color.g, 0.6f);

  ASSERT_EQ(s->onDone.bindings.size(), 2u);
  EXPECT_EQ(s->onDone.bindings[0].target, scene.find("Scripts/Main"));
  EXPECT_EQ(s->onDone.bindings[0].script, "SceneFileTestScript");
  EXPECT_EQ(s->onDone.bindings[0].handler, "Ping");
  // The first binding has no "arg" key, which is kept as an absent value and not as empty text.
  // The second stores "5" as text and not as a number.
  EXPECT_FALSE(s->onDone.bindings[0].arg.has_value());
  EXPECT_EQ(s->onDone.bindings[1].arg, "5");
  // The bindings run in the order of the list, giving "Ping" first and then "Say 5". Both targets
  // are the script itself, which is why its own list records the calls.
  s->onDone.invoke(engine);
  EXPECT_THAT(s->heard, ElementsAre("Ping", "Say 5"));

  EXPECT_THAT(s->points,
              ElementsAre(scene.find("Canvas"), scene.find("Canvas/Loading/Bar"), nullptr));

  // A list from the file replaces the default list; its elements start from their defaults.
  ASSERT_EQ(s->levels.size(), 2u);
  // The first row sets five of its six fields and leaves out the weight, so the weight must still
  // be 1 after the list has been replaced.
  EXPECT_EQ(s->levels[0].levelno, "1");
  EXPECT_EQ(s->levels[0].totalNoOfEnemies, 3);
  EXPECT_FALSE(s->levels[0].hasBossFight);
  EXPECT_FLOAT_EQ(s->levels[0].weight, 1.f);
  EXPECT_EQ(s->levels[0].spawn, scene.find("Canvas"));
  EXPECT_THAT(s->levels[0].waves, ElementsAre(1, 2));
  EXPECT_EQ(s->levels[1].levelno, "2");
  EXPECT_TRUE(s->levels[1].hasBossFight);
  EXPECT_FLOAT_EQ(s->levels[1].weight, 0.5f);
  // The second row does not mention "spawn", so nothing from the first row may leak into it.
  EXPECT_EQ(s->levels[1].spawn, nullptr);
  EXPECT_EQ(s->best.levelno, "20");
  // The highest 32-bit value inside a nested record, matching the lowest one tested on the plain
  // field.
  EXPECT_EQ(s->best.totalNoOfEnemies, std::numeric_limits<int32_t>::max());
}

TEST_F(SceneFileTest, GoodFileSetsEngineComponents) {
  Scene scene(engine, "Round Trip");
  ASSERT_EQ(build(kGoodFile, scene), "");
  auto* rect = only<RectTransform>(scene.find("Canvas"));
  ASSERT_NE(rect, nullptr);
  EXPECT_FLOAT_EQ(rect->y, 0.5f);
  EXPECT_FLOAT_EQ(rect->height, 0.5f);
  auto* button = only<Button>(scene.find("Canvas/Play"));
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->interactable);
  EXPECT_EQ(button->sprite, engine.sprites().get("PlayBtn"));
  ASSERT_EQ(button->onClick.bindings.size(), 1u);
  // The file sets the button to not interactable. It is switched on so that the click goes
  // through.
  button->interactable = true;
  // A successful click reports true and runs the binding, which calls Say on a script sitting on a
  // different object with the text "clicked".
  EXPECT_TRUE(button->click());
  EXPECT_THAT(only<SceneFileTestScript>(scene.find("Scripts/Main"))->heard,
              ElementsAre("Say clicked"));
  auto* slider = only<Slider>(scene.find("Canvas/Loading/Bar"));
  ASSERT_NE(slider, nullptr);
  EXPECT_FLOAT_EQ(slider->maxValue, 100);
  EXPECT_FLOAT_EQ(slider->value, 10);
  auto* music = only<AudioSource>(scene.find("Music"));
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->clip, engine.audio().clip("Theme"));
  EXPECT_TRUE(music->loop);
  EXPECT_FLOAT_EQ(music->volume, 0.5f);
  // An object may carry several components of one type, and both Labels must survive the build.
  EXPECT_EQ(scene.find("Canvas/Title")->getComponents<Label>().size(), 2u);
}

TEST_F(SceneFileTest, BuildingRunsNoHooksTheEngineRunsThemWhenTheSceneComesToLife) {
  // The builder receives a scene that is not live yet. It only fills it, and the engine runs the
  // hooks afterwards.
  engine.registerScene("Round Trip", [](Scene& s, std::string& e) {
    return buildSceneFromText(kGoodFile, "t.json", s, e);
  });
  // Built directly, without the engine loading it, so that the hook count can be read before
  // anything has come to life. The load below builds its own separate scene.
  Scene scene(engine, "Round Trip");
  ASSERT_EQ(build(kGoodFile, scene), "");
  EXPECT_EQ(only<SceneFileTestScript>(scene.find("Scripts/Main"))->awakes, 0);

  ASSERT_TRUE(engine.loadScene("Round Trip"));
  auto* s = only<SceneFileTestScript>(engine.scene()->find("Scripts/Main"));
  ASSERT_NE(s, nullptr);
  // Exactly one, which rules out both a skipped hook and a second call during the same load.
  EXPECT_EQ(s->awakes, 1);
  EXPECT_TRUE(s->started());
  // Templates stay asleep.
  EXPECT_EQ(only<SceneFileTestScript>(engine.scene()->findTemplate("EnemyA"))->awakes, 0);
}

TEST_F(SceneFileTest, InstantiatedTemplatePointsIntoTheCopyAndStillAtTheScene) {
  Scene scene(engine, "Round Trip");
  ASSERT_EQ(build(kGoodFile, scene), "");
  SceneObject* original = scene.findTemplate("EnemyA");
  // Copying a template has to redirect the references that point inside it. Without that, the
  // copy's script would go on driving the template's own Head and Label.
  SceneObject& copy = scene.instantiate(*original, glm::vec3(5, 0, 5), glm::quat(1, 0, 0, 0));
  SceneObject* head = copy.findChild("Head");
  ASSERT_NE(head, nullptr);
  EXPECT_FALSE(copy.isTemplate());

  auto* s = only<SceneFileTestScript>(&copy);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->loading, head);
  ASSERT_NE(s->label, nullptr);
  EXPECT_EQ(&s->label->object(), head);
  // In the template this field names the template itself, so in the copy it must name the copy's
  // script.
  EXPECT_EQ(s->peer, s);
  // One list holds both kinds of reference: Head lies inside the template and is redirected to the
  // copy, while Canvas lies outside and stays the scene's own object.
  EXPECT_THAT(s->points, ElementsAre(head, scene.find("Canvas")));
  ASSERT_EQ(s->onDone.bindings.size(), 1u);
  // Binding targets follow the same rule as plain references, otherwise an event on the copy would
  // call the template's script.
  EXPECT_EQ(s->onDone.bindings[0].target, &copy);

  // The template itself is unchanged.
  auto* t = only<SceneFileTestScript>(original);
  EXPECT_EQ(t->loading, scene.findTemplate("EnemyA/Head"));
  EXPECT_EQ(t->peer, t);
}

TEST_F(SceneFileTest, ReferencesMayNameObjectsAndTemplatesDefinedLaterInTheFile) {
  // "First" refers to "Later", its child and a template, all of which come after it in the text.
  // References can therefore be resolved only once the objects and components they name exist, not
  // while the text is being walked.
  const char* text = R"({ "scene": "F",
    "objects": [
      { "name": "First", "components": [ { "type": "SceneFileTestScript",
          "loading": "Later/Child", "label": "Later/Child", "peer": "Later", "enemy": "$templates/T",
          "onDone": [ { "target": "Later", "script": "SceneFileTestScript", "handler": "Ping" } ] } ] },
      { "name": "Later", "components": [ { "type": "SceneFileTestScript" } ],
        "children": [ { "name": "Child", "components": [ { "type": "Label", "text": "c" } ] } ] } ],
    "templates": [ { "name": "T", "components": [ { "type": "SceneFileTestScript", "loading": "First",
                                                  "peer": "$templates/U" } ] },
                   { "name": "U", "components": [ { "type": "SceneFileTestScript" } ] } ] })";
  Scene scene(engine, "F");
  ASSERT_EQ(build(text, scene), "");
  auto* first = only<SceneFileTestScript>(scene.find("First"));
  auto* later = only<SceneFileTestScript>(scene.find("Later"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->loading, scene.find("Later/Child"));
  // The path names an object, but the field is a Label, so the component on that object is what
  // gets stored.
  EXPECT_EQ(first->label, only<Label>(scene.find("Later/Child")));
  EXPECT_EQ(first->peer, later);
  EXPECT_EQ(first->enemy, scene.findTemplate("T"));
  EXPECT_EQ(first->onDone.bindings[0].target, scene.find("Later"));
  auto* t = only<SceneFileTestScript>(scene.findTemplate("T"));
  // A template may point into the scene and also at another template listed after it.
  EXPECT_EQ(t->loading, scene.find("First"));
  EXPECT_EQ(t->peer, only<SceneFileTestScript>(scene.findTemplate("U")));
}

TEST_F(SceneFileTest, AnObjectNeedsOnlyItsName) {
  Scene scene(engine, "M");
  ASSERT_EQ(build(R"({"scene": "M", "objects": [ { "name": "Bare" } ]})", scene), "");
  SceneObject* o = scene.find("Bare");
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->activeSelf());
  EXPECT_EQ(o->tag, "Untagged");
  EXPECT_TRUE(o->components().empty());
  EXPECT_TRUE(o->children().empty());
  // The quaternion constructor takes w first, so this is the identity, meaning no rotation.
  EXPECT_EQ(o->transform.localRotation(), glm::quat(1, 0, 0, 0));
  // Leaving out "objects" altogether is valid and gives a scene without roots. Only the scene name
  // is required.
  Scene empty(engine, "E");
  EXPECT_EQ(build(R"({"scene": "E"})", empty), "");
  EXPECT_TRUE(empty.roots().empty());
}

// --- refusals ----------------------------------------------------------------------------------

struct Refused {
  // Printed as the trace when a case fails, since the texts themselves are long and look alike.
  const char* what;
  std::string text;
  std::vector<std::string> words;  // each must appear in the message
};

// A scene "T" with a root "Holder" carrying one SceneFileTestScript with `fields`, and a child
// "Holder/Target" carrying a Label.
std::string holder(const std::string& fields) {
  // The fields are pasted after the type, with the comma added here, so pass them without a
  // leading one: holder(R"("count": 2.5)") gives { "type": "SceneFileTestScript", "count": 2.5 }.
  // The template "E" with its child "Head" is there for the cases that follow template paths.
  return R"({"scene": "T", "objects": [ { "name": "Holder",
    "components": [ { "type": "SceneFileTestScript")" +
         (fields.empty() ? "" : ", " + fields) + R"( } ],
    "children": [ { "name": "Target", "components": [ { "type": "Label" } ] } ] } ],
    "templates": [ { "name": "E", "children": [ { "name": "Head" } ] } ] })";
}
// The value is inserted as it stands, so the caller supplies the square brackets.
std::string objects(const std::string& list) {
  return R"({"scene": "T", "objects": )" + list + "}";
}
// The text may hold several bindings separated by commas, which is how the case with a bad second
// binding gets the index onDone[1].
std::string binding(const std::string& inner) {
  return holder(R"("onDone": [ )" + inner + " ]");
}

// Makes a chain of objects, one inside the next. For a depth of 3, two inner objects are opened
// and closed by the loops, and the outermost is closed by the final "}]". A depth of 1 gives a
// single object without children.
std::string nested(int depth) {
  std::string s = R"({"name": "N")";
  for (int i = 1; i < depth; ++i) s += R"(, "children": [ {"name": "N")";
  for (int i = 1; i < depth; ++i) s += "} ]";
  return objects("[" + s + "}]");
}

// The object and component parts of a message, used by the cases that check that both are named
// along with the field.
const std::string kObj = R"(object "Holder")";
const std::string kComp = "component SceneFileTestScript";

// A case holds fragments that must all occur in the message, not the whole message, so wording
// around them may change freely. A case added here is also picked up by the test that compares the
// two JSON trees.
std::vector<Refused> refusals() {
  // Places inside arrays count from 0, as in levels[1].totalNoOfEnemies, while components count
  // from 1, so "component #2" is the second in its list. For integer fields the kind of number
  // decides and not its value: 3.0 is refused although it is whole, and 2147483648 is refused for
  // being one above the 32-bit maximum.
  return {
      // The document.
      {"bad JSON with its line", "{\"scene\": \"T\",\n  \"objects\": [ }", {"bad JSON", "line 2"}},
      {"empty text", "", {"bad JSON"}},
      {"a key twice",
       objects(R"([ {"name": "A", "name": "B"} ])"),
       {"bad JSON", R"(key "name" appears twice)", "objects[0]"}},
      {"number overflow",
       objects(R"([ {"name": "A", "position": [1e400, 0, 0]} ])"),
       {"bad JSON", "1e400"}},
      {"not an object", "[1, 2]", {"one JSON object", "an array of 2 values"}},
      {"no scene name", R"({"objects": []})", {R"(missing "scene")"}},
      {"scene name not text", R"({"scene": 5})", {R"("scene" must be)", "the integer 5"}},
      {"empty scene name", R"({"scene": ""})", {R"("scene" is empty)"}},
      {"unknown top key",
       R"({"scene": "T", "object": []})",
       {R"(unknown key "object")", R"(did you mean "objects")"}},
      {"objects not an array",
       R"({"scene": "T", "objects": {}})",
       {R"("objects" must be an array)"}},
      {"templates not an array",
       R"({"scene": "T", "templates": "x"})",
       {R"("templates" must be an array)"}},
      // Objects.
      {"object not an object", objects("[5]"), {R"(object "objects[0]")", "the integer 5"}},
      {"object without name",
       objects(R"([ {"tag": "x"} ])"),
       {R"(object "objects[0]")", R"(without "name")"}},
      {"child without name",
       objects(R"([ {"name": "A", "children": [ {"name": 3} ]} ])"),
       {R"(object "A/children[0]")", R"("name" must be text)"}},
      {"name with a slash", objects(R"([ {"name": "A/B"} ])"), {"'/'"}},
      {"unknown key on an object",
       objects(R"([ {"name": "A", "positon": [0, 0, 0]} ])"),
       {R"(object "A")", R"(unknown key "positon")", R"(did you mean "position")"}},
      {"short position",
       objects(R"([ {"name": "A", "position": [1, 2]} ])"),
       {R"(object "A")", R"("position" must be [x, y, z])"}},
      {"text in rotation",
       objects(R"([ {"name": "A", "rotation": [0, "90", 0]} ])"),
       {R"(object "A")", "rotation", R"(text "90")"}},
      {"active not bool",
       objects(R"([ {"name": "A", "active": 1} ])"),
       {R"(object "A")", R"("active" must be true or false)"}},
      {"tag not text", objects(R"([ {"name": "A", "tag": null} ])"), {R"("tag" must be text)"}},
      {"two roots with one name",
       objects(R"([ {"name": "A"}, {"name": "A"} ])"),
       {R"(object "A")", "two objects with this path"}},
      {"two children with one name",
       objects(R"([ {"name": "A", "children": [ {"name": "B"}, {"name": "B"} ]} ])"),
       {R"(object "A/B")", "two objects with this path"}},
      {"two templates with one name",
       R"({"scene": "T", "templates": [ {"name": "E"}, {"name": "E"} ]})",
       {R"(object "$templates/E")", "two objects with this path"}},
      {"a root named $templates", objects(R"([ {"name": "$templates"} ])"), {"template paths"}},
      {"too deep", nested(150), {"nested deeper than 100"}},
      {"components not an array",
       objects(R"([ {"name": "A", "components": {"type": "Label"}} ])"),
       {R"(object "A")", R"("components" must be an array)"}},
      {"children not an array",
       objects(R"([ {"name": "A", "children": "B"} ])"),
       {R"(object "A")", R"("children" must be an array)"}},
      // Components.
      {"component not an object",
       objects(R"([ {"name": "A", "components": [ "Label" ]} ])"),
       {R"(object "A")", "component #1", R"(text "Label")"}},
      {"component without type",
       objects(R"([ {"name": "A", "components": [ {"text": "x"} ]} ])"),
       {R"(object "A")", "component #1", R"(without "type")"}},
      {"unknown component type",
       objects(R"([ {"name": "A", "components": [ {"type": "Label"}, {"type": "Lable"} ]} ])"),
       {R"(object "A")", "component #2", R"(unknown component type "Lable")",
        R"(did you mean "Label")"}},
      {"unknown field",
       objects(R"([ {"name": "A", "components": [ {"type": "Label", "txt": "x"} ]} ])"),
       {R"(object "A")", "component Label", R"(field "txt")", R"(did you mean "text")"}},
      {"unknown field in a template",
       R"({"scene": "T", "templates": [ {"name": "E", "children": [ {"name": "Head",
           "components": [ {"type": "Label", "size": 3} ]} ]} ]})",
       {R"(object "$templates/E/Head")", "component Label", R"(field "size")"}},
      // Field kinds.
      {"text for an int",
       holder(R"("count": "three")"),
       {kObj, kComp, R"(field "count")", "expected an integer", R"(text "three")"}},
      {"a float for an int",
       holder(R"("count": 2.5)"),
       {R"(field "count")", "a float is not an integer"}},
      {"a whole float for an int", holder(R"("count": 3.0)"), {R"(field "count")", "a float"}},
      {"an int above 32 bits",
       holder(R"("count": 2147483648)"),
       {R"(field "count")", "out of the 32-bit signed range"}},
      {"an int below 32 bits",
       holder(R"("count": -2147483649)"),
       {R"(field "count")", "out of the 32-bit signed range"}},
      {"a huge int",
       holder(R"("count": 123456789012345678901234567890)"),
       {R"(field "count")", "out of the 32-bit signed range"}},
      {"the largest unsigned",
       holder(R"("count": 18446744073709551615)"),
       {R"(field "count")", "out of the 32-bit signed range"}},
      {"bool for a float", holder(R"("speed": true)"), {R"(field "speed")", "expected a number"}},
      {"a float beyond float", holder(R"("speed": 1e39)"), {R"(field "speed")", "float range"}},
      {"a number for a bool", holder(R"("flag": 1)"), {R"(field "flag")", "true or false"}},
      {"a number for text", holder(R"("title": 5)"), {R"(field "title")", "expected text"}},
      {"two numbers for a vector",
       holder(R"("offset": [1, 2])"),
       {R"(field "offset")", "expected [x, y, z], got an array of 2 values"}},
      {"four numbers for a vector",
       holder(R"("offset": [1, 2, 3, 4])"),
       {R"(field "offset")", "[x, y, z]"}},
      {"text in a vector",
       holder(R"("offset": [1, "2", 3])"),
       {R"(field "offset")", R"(text "2")"}},
      // References.
      {"a missing object",
       holder(R"("loading": "Holder/Traget")"),
       {kObj, kComp, R"(field "loading")", R"(no object "Holder/Traget")",
        R"("Holder" has no child "Traget")", R"(did you mean "Target")"}},
      {"a missing root",
       holder(R"("loading": "Nowhere/Target")"),
       {R"(field "loading")", R"(no root object "Nowhere")"}},
      {"a missing template",
       holder(R"("enemy": "$templates/EnemyB")"),
       {R"(field "enemy")", R"(no template "EnemyB")"}},
      {"a missing template child",
       holder(R"("enemy": "$templates/E/Hand")"),
       {R"(field "enemy")", R"("$templates/E" has no child "Hand")"}},
      {"an empty path segment",
       holder(R"("loading": "Holder//Target")"),
       {R"(field "loading")", "empty name between slashes"}},
      {"an empty path", holder(R"("loading": "")"), {R"(field "loading")", "empty path"}},
      {"a number for an object", holder(R"("loading": 5)"), {R"(field "loading")", "object path"}},
      {"an object without the component",
       holder(R"("label": "Holder")"),
       {R"(field "label")", "has no component that is a Label", "SceneFileTestScript"}},
      {"a component on a missing object",
       holder(R"("peer": "Holder/Target/Deeper")"),
       {R"(field "peer")", R"(no object "Holder/Target/Deeper")"}},
      {"a component of the wrong class",
       holder(R"("peer": "Holder/Target")"),
       {R"(field "peer")", "has no component that is a SceneFileTestScript", "it has: Label"}},
      {"a number for a clip", holder(R"("clip": 5)"), {R"(field "clip")", "clip name"}},
      {"an empty clip name", holder(R"("clip": "")"), {R"(field "clip")", "empty name"}},
      {"an array for a sprite", holder(R"("sprite": [])"), {R"(field "sprite")", "sprite name"}},
      // Bindings.
      {"events not an array",
       holder(R"("onDone": {})"),
       {R"(field "onDone")", "array of bindings"}},
      {"a binding not an object", binding("5"), {R"(field "onDone[0]")", "expected a binding"}},
      {"an unknown binding key",
       binding(
           R"({"target": "Holder", "script": "SceneFileTestScript", "handler": "Ping", "args": "x"})"),
       {R"(field "onDone[0]")", R"(unknown key "args")", R"(did you mean "arg")"}},
      {"a binding without handler",
       binding(R"({"target": "Holder", "script": "SceneFileTestScript"})"),
       {R"(field "onDone[0]")", R"(without "handler")"}},
      {"a binding with an unknown script",
       binding(R"({"target": "Holder", "script": "SceneFileTestScrpt", "handler": "Ping"})"),
       {R"(field "onDone[0]")", R"(no script class "SceneFileTestScrpt")",
        R"(did you mean "SceneFileTestScript")"}},
      {"a binding to a missing handler",
       binding(R"({"target": "Holder", "script": "SceneFileTestScript", "handler": "Pong"})"),
       {kObj, kComp, R"(field "onDone[0]")", R"(no handler "Pong" on SceneFileTestScript)"}},
      {"an argument the handler does not take",
       binding(
           R"({"target": "Holder", "script": "SceneFileTestScript", "handler": "Ping", "arg": "1"})"),
       {R"(field "onDone[0]")", "takes no argument"}},
      {"no argument for a handler taking one",
       binding(R"({"target": "Holder", "script": "SceneFileTestScript", "handler": "Say"})"),
       {R"(field "onDone[0]")", "takes a text argument"}},
      {"an argument that is not text",
       binding(
           R"({"target": "Holder", "script": "SceneFileTestScript", "handler": "Say", "arg": 5})"),
       {R"(field "onDone[0]")", R"("arg" must be text)"}},
      {"a binding to a missing object",
       binding(R"({"target": "Nowhere", "script": "SceneFileTestScript", "handler": "Ping"})"),
       {R"(field "onDone[0]")", R"(no object "Nowhere")"}},
      {"a binding to an object without the script",
       binding(
           R"({"target": "Holder/Target", "script": "SceneFileTestScript", "handler": "Ping"})"),
       {R"(field "onDone[0]")", R"("Holder/Target" has no SceneFileTestScript)"}},
      {"the second binding bad",
       binding(R"({"target": "Holder", "script": "SceneFileTestScript", "handler": "Ping"},
                  {"target": "Holder", "script": "SceneFileTestScript", "handler": "PIng"})"),
       {R"(field "onDone[1]")", R"(no handler "PIng")"}},
      {"a button binding",
       objects(
           R"([ {"name": "Canvas", "children": [ {"name": "Play", "components": [ {"type": "Button",
           "onClick": [ {"target": "Canvas", "script": "Label", "handler": "PlayButton"} ]} ]} ]} ])"),
       {R"(object "Canvas/Play")", "component Button", R"(field "onClick[0]")",
        R"(no handler "PlayButton" on Label)"}},
      // Lists and records.
      {"a list that is not an array",
       holder(R"("points": "Holder")"),
       {R"(field "points")", "an array"}},
      {"a bad list element", holder(R"("points": ["Holder", 5])"), {R"(field "points[1]")"}},
      {"a record that is not an object",
       holder(R"("best": 5)"),
       {R"(field "best")", "fields of SceneFileTestRow"}},
      {"an unknown record key",
       holder(R"("levels": [ {"levelNo": "1"} ])"),
       {R"(field "levels[0]")", R"(SceneFileTestRow has no field "levelNo")",
        R"(did you mean "levelno")"}},
      {"a bad record value",
       holder(R"("levels": [ {}, {"totalNoOfEnemies": "3"} ])"),
       {R"(field "levels[1].totalNoOfEnemies")", "expected an integer"}},
      {"a bad list in a record",
       holder(R"("levels": [ {"waves": [1, 2.5]} ])"),
       {R"(field "levels[0].waves[1]")", "a float"}},
      {"a missing object in a record",
       holder(R"("levels": [ {"spawn": "Nowhere"} ])"),
       {R"(field "levels[0].spawn")", R"(no object "Nowhere")"}},
      // Sprites.
      {"sprites not an object",
       R"({"scene": "T", "sprites": []})",
       {R"("sprites" must be an object)"}},
      {"a sprite not an object", R"({"scene": "T", "sprites": {"A": 5}})", {R"(sprite "A")"}},
      {"an unknown sprite key",
       R"({"scene": "T", "sprites": {"A": {"widht": 5}}})",
       {R"(sprite "A")", R"(unknown key "widht")", R"(did you mean "width")"}},
      {"a negative sprite size",
       R"({"scene": "T", "sprites": {"A": {"height": -1}}})",
       {R"(sprite "A")", "negative"}},
      {"zero pixels per unit",
       R"({"scene": "T", "sprites": {"A": {"pixelsPerUnit": 0}}})",
       {R"(sprite "A")", "pixelsPerUnit"}},
      {"a short colour",
       R"({"scene": "T", "sprites": {"A": {"color": [1, 1]}}})",
       {R"(sprite "A")", "color"}},
  };
}

TEST_F(SceneFileTest, BadFilesAreRefusedWithOneMessageNamingFileObjectAndField) {
  for (const Refused& c : refusals()) {
    SCOPED_TRACE(c.what);
    // A new scene for each case, so the emptiness checks at the end speak about this case and not
    // about an earlier one.
    Scene scene(engine, "T");
    std::string error = build(c.text, scene);
    ASSERT_FALSE(error.empty());
    // A backward search starting at position 0 can match only at position 0, so this asks whether
    // the message begins with the file name.
    EXPECT_EQ(error.rfind("t.json: ", 0), 0u) << error;
    for (const std::string& w : c.words) EXPECT_THAT(error, HasSubstr(w));
    // A refusal has to stay on one line even when the faulty text itself spans several, as in the
    // first case of the table.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // Nothing half-built.
    EXPECT_TRUE(scene.roots().empty());
    // Templates are built along with the roots, so a refusal has to clear both.
    EXPECT_TRUE(scene.templates().empty());
  }
}

TEST_F(SceneFileTest, RefusalMessageFormat) {
  Scene scene(engine, "T");
  // Pins the complete wording once: the file as the caller named it, then object, component and
  // field, the fault, and the suggestion. The table above checks only fragments.
  EXPECT_EQ(
      build(binding(R"({"target": "Holder", "script": "SceneFileTestScript", "handler": "Pong"})"),
            scene, "scenes/main_menu.json"),
      "scenes/main_menu.json: object \"Holder\", component SceneFileTestScript, field "
      "\"onDone[0]\": no handler \"Pong\" on SceneFileTestScript (did you mean \"Ping\"?)");
}

TEST_F(SceneFileTest, AnInt32AtEitherEndIsAccepted) {
  Scene scene(engine, "T");
  // Covers both ends of the range, -2147483648 and 2147483647, once in a plain field and once in a
  // record inside a list. The table of refusals covers the values one step beyond.
  ASSERT_EQ(build(holder(R"("count": 2147483647, "levels": [ {"totalNoOfEnemies": -2147483648} ])"),
                  scene),
            "");
  auto* s = only<SceneFileTestScript>(scene.find("Holder"));
  EXPECT_EQ(s->count, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(s->levels[0].totalNoOfEnemies, std::numeric_limits<int32_t>::min());
}

TEST_F(SceneFileTest, ARefusedFileLeavesTheSpriteLibraryAlone) {
  Scene scene(engine, "T");
  // The sprite is valid and an Image already uses it, but the Label after it is faulty. A file may
  // therefore use its own sprites while it is being built, yet they must not enter the shared
  // library until the whole file has been accepted.
  std::string text = R"({"scene": "T", "sprites": {"Fresh": {"width": 300}},
    "objects": [ {"name": "A", "components": [ {"type": "Image", "sprite": "Fresh"},
                                               {"type": "Label", "fontSize": "big"} ]} ]})";
  ASSERT_THAT(build(text, scene), HasSubstr(R"(field "fontSize")"));
  // Asking for a name the library does not know gives a sprite of width 100. A width of 300 here
  // would mean that the refused file had left its sprite behind.
  EXPECT_FLOAT_EQ(engine.sprites().get("Fresh")->width, 100);  // the library's default
}

TEST_F(SceneFileTest, ALiveSceneIsNotBuiltInto) {
  // An empty scene is enough, because what matters is that the engine is already running it.
  engine.registerScene("Empty", [](Scene&, std::string&) { return true; });
  ASSERT_TRUE(engine.loadScene("Empty"));
  std::string error;
  // The text is the good file, so the only ground for refusal is the state of the scene.
  EXPECT_FALSE(buildSceneFromText(kGoodFile, "t.json", *engine.scene(), error));
  EXPECT_THAT(error, HasSubstr("live"));
  EXPECT_TRUE(engine.scene()->roots().empty());
}

// --- hostile input -----------------------------------------------------------------------------

TEST_F(SceneFileTest, HostileInputIsRefusedWithoutCrashing) {
  // The entries strain nesting depth, length, text encoding, number range and the shape of the
  // document. The entry made of NUL bytes passes its length explicitly, since a string built from
  // the literal alone would stop at the first NUL and come out empty.
  std::vector<std::string> inputs = {
      std::string(200000, '[') + std::string(200000, ']'),
      std::string(100000, '['),
      [] {
        std::string s;
        // Opening and closing braces balance, so what strains the reader here is the depth and not
        // a missing end.
        for (int i = 0; i < 50000; ++i) s += "{\"a\":";
        s += "1";
        for (int i = 0; i < 50000; ++i) s += "}";
        return s;
      }(),
      nested(5000),
      objects(R"([ {"name": "A", "components": [ {"type": "SceneFileTestScript",
                   "levels": [ [ [ [ [ [ [ ] ] ] ] ] ] ] } ]} ])"),
      std::string("\0\0\0", 3),
      "\xff\xfe{\"scene\": \"T\"}",
      "{\"scene\": \"T\xc3\x28\"}",
      "{\"scene\": \"T\", \"objects\": null}",
      "{\"scene\": \"T\", \"objects\": [null, true, 1.5, \"x\", [], {}]}",
      "{\"scene\": \"T\", \"sprites\": {\"\": {}}}",
      "{\"scene\": \"T\", \"objects\": [ {\"name\": \"" + std::string(100000, 'x') +
          "\"}, {\"name\": \"" + std::string(100000, 'x') + "\"} ]}",
      holder(R"("loading": ")" + std::string(100000, '/') + "\""),
      holder(R"("title": ["deep", ["deeper", [[[[[]]]]]]])"),
      [] {
        std::string s = "{\"scene\": \"T\", \"x\": ";
        for (int i = 0; i < 20000; ++i) s += "{\"a\":";
        // The repeated key lies 20000 levels down. A message that spelled out the full path, with
        // ".a" for each level, would run to about 40000 characters and break the length limit
        // checked below.
        s += "{\"b\": 1, \"b\": 2}";
        for (int i = 0; i < 20000; ++i) s += "}";
        return s + "}";
      }(),
      "-1e400",
      "1e309",
      "\"just text\"",
      "null",
  };
  for (const std::string& text : inputs) {
    Scene scene(engine, "T");
    std::string error;
    // Only the first 80 characters are printed on failure, as some inputs are hundreds of
    // thousands long.
    EXPECT_FALSE(buildSceneFromText(text, "t.json", scene, error)) << text.substr(0, 80);
    EXPECT_THAT(error, HasSubstr("t.json"));
    EXPECT_LT(error.size(), 1000u) << error.substr(0, 200);  // quoted content is cut short
    EXPECT_TRUE(scene.roots().empty());
  }
}

TEST_F(SceneFileTest, MutatedFilesEitherBuildOrLeaveTheSceneEmpty) {
  // The seed is fixed and the standard defines this generator's output, so a failure comes back
  // with the same texts on the next run.
  std::mt19937 random(20240611);
  const std::string good = kGoodFile;
  // Mostly characters that mean something in JSON, so that many edits hit the structure of the
  // file, mixed with a few letters and digits that can land harmlessly inside a name.
  const std::string pieces = "{}[]\",:0-.e1aZ \n\\";
  int built = 0;
  for (int i = 0; i < 1500; ++i) {
    std::string text = good;
    // One to three edits per text.
    int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      // The text cannot become empty, which would make this a division by zero: three edits remove
      // at most 24 characters and the good file is far longer than that.
      size_t at = random() % text.size();
      switch (random() % 3) {
        case 0:
          text[at] = pieces[random() % pieces.size()];
          break;
        case 1:
          // Erasing past the end is allowed, as std::string cuts the count to what is left.
          text.erase(at, 1 + random() % 8);
          break;
        default:
          text.insert(at, 1, pieces[random() % pieces.size()]);
      }
    }
    Scene scene(engine, "Round Trip");
    std::string error;
    // Either outcome is accepted. What must not happen is something in between, a refusal that
    // leaves objects or templates behind.
    if (buildSceneFromText(text, "t.json", scene, error)) {
      ++built;
      continue;
    }
    EXPECT_THAT(error, HasSubstr("t.json"));
    EXPECT_TRUE(scene.roots().empty() && scene.templates().empty()) << error;
  }
  EXPECT_GT(built, 0);  // some edits land in text and keep the file good
}

// A file is read from simdjson's tree where simdjson takes it and from nlohmann's otherwise (and
// when a caller hands in nlohmann's): both must build the same scene, or refuse with the same
// message, also where a file has several faults written out of key order.
std::string fingerprint(const SceneObject& o) {
  // Turns an object and everything below it into text, so two scenes can be compared with one
  // string check. An object "Bare" with only a name gives
  // "Bare|Untagged|on|0.000000,0.000000,0.000000|1.000000,0.000000". Numbers are printed with six
  // decimals, so smaller differences do not show.
  std::string s = o.name() + "|" + o.tag + (o.activeSelf() ? "|on" : "|off");
  const glm::vec3& p = o.transform.localPosition();
  const glm::quat& r = o.transform.localRotation();
  s += "|" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + "|" +
       std::to_string(r.w) + "," + std::to_string(r.x);
  for (const auto& c : o.components()) {
    // The name is whatever the compiler uses for the type. That is enough here, because both texts
    // are made in the same process and nobody reads them.
    s += std::string("|") + typeid(*c).name();
    // Only the test script has its values written out, and some of its fields only as counts.
    // Other components are compared by type and order, so a field that must be covered by the
    // comparison has to be added here.
    if (auto* t = dynamic_cast<const SceneFileTestScript*>(c.get()))
      s += ":" + std::to_string(t->count) + "," + std::to_string(t->speed) + "," + t->title + "," +
           std::to_string(t->levels.size()) + "," + std::to_string(t->onDone.bindings.size()) +
           "," + std::to_string(t->points.size()) + "," + (t->loading ? t->loading->name() : "-");
  }
  // Children follow in order inside brackets, so a child that moved to another parent changes the
  // text.
  for (const SceneObject* child : o.children()) s += "[" + fingerprint(*child) + "]";
  return s;
}

TEST_F(SceneFileTest, EitherTreeOfAFileBuildsTheSameSceneOrGivesTheSameRefusal) {
  std::vector<std::string> texts = {
      kGoodFile,
      // Several faults, keys out of order: the first in key order is the one reported.
      holder(R"("zeta": 1, "speed": "fast", "alpha": 2)"),
      holder(R"("loading": "NoSuchB", "enemy": "NoSuchA")"),
      holder(R"("levels": [ {"weight": "heavy", "levelno": 5, "hasBossFight": 1} ])"),
      R"({"scene": "T", "sprites": {"B": 5, "A": {"widht": 1}}})",
      R"({"zzz": 1, "scene": "T", "aaa": 2})",
      R"({"scene": "T", "objects": [ {"tag": 5, "name": "X", "active": 3} ]})",
  };
  // A component with more keys than fit on the stack, written backwards.
  std::string many;
  // Builds the keys f40 down to f1, with no comma before the first. None of them is a field of the
  // script, so the file is refused, and both trees must pick the same key for the message.
  for (int i = 40; i > 0; --i)
    many += (many.empty() ? "" : ", ") + ("\"f" + std::to_string(i)) + "\": 1";
  texts.push_back(holder(many));
  // Brings in the whole table of refusals, so a new case there is compared here without further
  // work.
  for (const Refused& c : refusals()) texts.push_back(c.text);
  std::mt19937 random(5417);
  const std::string pieces = "{}[]\",:0-.e1aZ \n\\";
  for (int i = 0; i < 400; ++i) {
    // One edit on the good file, either a replaced character or one to eight removed, so that a
    // fair share of the texts still parse.
    std::string text = kGoodFile;
    size_t at = random() % text.size();
    if (random() % 2)
      text[at] = pieces[random() % pieces.size()];
    else
      text.erase(at, 1 + random() % 8);
    texts.push_back(text);
  }

  int compared = 0;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 120));
    nlohmann::json tree;
    std::string treeError;
    // buildScene needs a finished tree, so a text the strict parser refuses has nothing for the
    // second path to read.
    if (!parseStrictJson(text, tree, treeError)) continue;  // no tree to read: not a question here
    // Two scenes on one engine, one for each path, so that neither build can see the objects of
    // the other.
    Scene fromText(engine, "Round Trip"), fromTree(engine, "Round Trip");
    std::string textError, error;
    const bool textBuilt = buildSceneFromText(text, "t.json", fromText, textError);
    const bool treeBuilt = buildScene(tree, "t.json", fromTree, error);
    // Stops at the first disagreement, because the comparisons after it would only repeat the same
    // difference.
    ASSERT_EQ(textBuilt, treeBuilt) << textError << " / " << error;
    // Word for word, including which of several faults is reported. For accepted files both
    // strings are empty.
    EXPECT_EQ(textError, error);
    std::string a, b;
    // Roots come first and then templates, in the same order on both sides. Refused files leave
    // both texts empty, so the check below holds for them as well.
    for (const SceneObject* o : fromText.roots()) a += fingerprint(*o) + "\n";
    for (const SceneObject* o : fromTree.roots()) b += fingerprint(*o) + "\n";
    for (const SceneObject* o : fromText.templates()) a += fingerprint(*o) + "\n";
    for (const SceneObject* o : fromTree.templates()) b += fingerprint(*o) + "\n";
    EXPECT_EQ(a, b);
    ++compared;
  }
  // Texts without a tree are skipped silently above. This lower bound keeps the test from passing
  // after hardly anything was compared.
  EXPECT_GT(compared, 100);
}

// --- through the engine ------------------------------------------------------------------------

TEST_F(SceneFileTest, ARefusedSceneLeavesThePreviousSceneLoaded) {
  // The builder runs at load time and not at registration, so a faulty scene can be registered
  // here without complaint.
  engine.registerScene("Round Trip", [](Scene& s, std::string& e) {
    return buildSceneFromText(kGoodFile, "scenes/round_trip.json", s, e);
  });
  engine.registerScene("Broken", [](Scene& s, std::string& e) {
    return buildSceneFromText(holder(R"("count": 1.5)"), "scenes/broken.json", s, e);
  });
  ASSERT_TRUE(engine.loadScene("Round Trip"));
  // Kept so that the checks can show it is the very same scene and not an equal one built again.
  Scene* before = engine.scene();
  ASSERT_NE(before, nullptr);
  // Empties the log, so the single message expected below must come from the refused load.
  engine.log().take();

  // The result is judged by the engine's state and log: the scene is unchanged and there is one
  // message naming the file and the field.
  engine.loadScene("Broken");
  EXPECT_EQ(engine.scene(), before);
  EXPECT_EQ(engine.scene()->name(), "Round Trip");
  EXPECT_NE(engine.scene()->find("Scripts/Main"), nullptr);
  std::vector<std::string> log = engine.log().take();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], HasSubstr("scenes/broken.json"));
  EXPECT_THAT(log[0], HasSubstr(R"(field "count")"));
  // A scene change that had merely been put off would take effect while frames run, so the check
  // is repeated after two of them.
  engine.runFrames(2);
  EXPECT_EQ(engine.scene(), before);
}

// Gives a test a folder of its own and removes it with its contents at the end of the scope. Keep
// it to one owner: the destructor of a copy would delete the folder while the original still uses
// it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/scene_file_test-XXXXXX";
    const char* made = mkdtemp(pattern);
    // A constructor cannot use the fatal assertions, which return from the function. The failure
    // is recorded and the path stays empty.
    if (!made) ADD_FAILURE() << "mkdtemp failed";
    path_ = made ? made : "";
  }
  ~TempDir() {
    // With an error code, a failed removal is reported there and does not throw out of the
    // destructor.
    std::error_code ec;
    // The path is empty when the folder could not be made, and then there is nothing to remove.
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  void write(const std::string& name, const std::string& text) const {
    // The temporary stream closes at the end of this statement, so the contents are on hand for
    // the next read. Writing the same name again replaces the old contents, which the later tests
    // use to change a file between loads.
    std::ofstream(fs::path(path_) / name, std::ios::binary) << text;
  }

 private:
  std::string path_;
};

// Gives one object "Canvas" with one Label, whose text tells which version of a file a scene was
// built from. The arguments are not escaped.
std::string labelScene(const std::string& scene, const std::string& text) {
  return R"({"scene": ")" + scene + R"(", "objects": [ {"name": "Canvas",
    "components": [ {"type": "Label", "text": ")" +
         text + R"("} ]} ]})";
}

TEST_F(SceneFileTest, RegisterSceneFilesRegistersGoodFilesAndReportsEachRefusedOne) {
  TempDir dir;
  // The leading letters fix the order in which the files are taken. That decides that this one
  // claims the name "Menu" before c_menu_again.json, and that the messages come out as b, c, e.
  dir.write("a_menu.json", labelScene("Menu", "from a"));
  dir.write("b_broken.json", "{\"scene\": \"Broken\", ");
  dir.write("c_menu_again.json", labelScene("Menu", "from c"));
  dir.write("d_level.json", labelScene("Level 1", "level"));
  dir.write("e_unknown.json", R"({"scene": "Unknown", "objects": [ {"name": "X",
      "components": [ {"type": "NoSuchThing"} ]} ]})");
  // This file, the hidden one and the folder below are passed over without a message: three
  // messages are expected, and they belong to b, c and e.
  dir.write("notes.txt", "not a scene");
  dir.write(".hidden.json", "not even JSON");
  // A folder whose name ends in .json must not be opened as a scene file.
  fs::create_directory(fs::path(dir.path()) / "f_folder.json");

  std::vector<std::string> messages = registerSceneFiles(engine, dir.path());
  ASSERT_EQ(messages.size(), 3u) << ::testing::PrintToString(messages);
  EXPECT_THAT(messages[0], HasSubstr("b_broken.json: bad JSON"));
  EXPECT_THAT(messages[1], HasSubstr("c_menu_again.json"));
  // The message for the second "Menu" names the file that holds the name already, so both sides of
  // the clash can be found.
  EXPECT_THAT(messages[1], HasSubstr(R"(scene "Menu" is already defined by )"));
  EXPECT_THAT(messages[1], HasSubstr("a_menu.json"));
  EXPECT_THAT(messages[2], HasSubstr("e_unknown.json"));
  EXPECT_THAT(messages[2], HasSubstr(R"(unknown component type "NoSuchThing")"));
  EXPECT_THAT(engine.sceneNames(), UnorderedElementsAre("Menu", "Level 1"));

  ASSERT_TRUE(engine.loadScene("Menu"));
  EXPECT_EQ(engine.scene()->name(), "Menu");
  EXPECT_EQ(only<Label>(engine.scene()->find("Canvas"))->text, "from a");
  // Alters only the running scene. If a load handed out a shared scene, this text would come back
  // after the switch to "Level 1" and return.
  only<Label>(engine.scene()->find("Canvas"))->text = "changed while running";
  ASSERT_TRUE(engine.loadScene("Level 1"));
  ASSERT_TRUE(engine.loadScene("Menu"));  // every load builds a fresh scene from the file
  EXPECT_EQ(only<Label>(engine.scene()->find("Canvas"))->text, "from a");
}

TEST_F(SceneFileTest, RegisterSceneFilesReportsAMissingFolder) {
  // The folder itself is the problem, so there is a single message with its path, and no scene is
  // registered.
  std::vector<std::string> messages = registerSceneFiles(engine, "/nonexistent/scenes");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_THAT(messages[0], HasSubstr("/nonexistent/scenes"));
  EXPECT_TRUE(engine.sceneNames().empty());
}

// A scene of a catalogue registered lazily is read when first loaded: the file may change or go bad until then, a
// bad or misnamed file fails that load with its message and keeps the scene, and after a good
// load the parsed file is kept (later changes to it are not read).
TEST_F(SceneFileTest, ASceneRegisteredByNameIsReadAtItsFirstLoad) {
  TempDir dir;
  // "Menu" is listed twice. The first entry keeps the name, and the second is the only thing
  // refused at registration.
  const SceneCatalogue catalogue = {{"Menu", "menu.json"},
                                    {"Named", "other.json"},
                                    {"Missing", "missing.json"},
                                    {"Broken", "broken.json"},
                                    {"Menu", "again.json"}};
  // The reader holds dir by reference and the engine keeps the reader for later loads, so dir must
  // last for as long as scenes are loaded.
  SceneFileReader read = [&dir](const std::string& file, std::string& bytes, std::string& error) {
    return readSceneFileFromFolder(dir.path(), file, bytes, error);
  };
  // The folder is still empty at this point. Lazy registration does not read the files, so missing
  // ones go unnoticed and only the repeated name can be reported.
  std::vector<std::string> refused = registerSceneFilesLazily(engine, catalogue, dir.path(), read);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_THAT(refused[0], HasSubstr("again.json: scene \"Menu\" is already in the catalogue"));
  EXPECT_THAT(engine.sceneNames(), UnorderedElementsAre("Menu", "Named", "Missing", "Broken"));
  dir.write("menu.json", labelScene("Menu", "written after"));
  dir.write("other.json", labelScene("Something Else", "x"));
  // The comma after the closing brace turns a good document into bad JSON. The file missing.json
  // is never written at all.
  dir.write("broken.json", labelScene("Broken", "x") + ",");
  ASSERT_TRUE(engine.loadScene("Menu"));
  // Compared after each failed load below, to show that the running scene was kept and not
  // rebuilt.
  Scene* menuScene = engine.scene();
  EXPECT_EQ(only<Label>(menuScene->find("Canvas"))->text, "written after");

  struct Case {
    const char* scene;
    const char* message;
  };
  for (const Case& c :
       {Case{"Named", R"(other.json: the file holds scene "Something Else", not "Named" as the catalogue says)"},
        Case{"Missing", "missing.json: cannot read the file"},
        Case{"Broken", "broken.json: bad JSON"}}) {
    SCOPED_TRACE(c.scene);
    // Drops earlier messages so that each failing load is seen to log exactly one of its own.
    engine.log().take();
    engine.loadScene(c.scene);
    EXPECT_EQ(engine.scene(), menuScene);
    std::vector<std::string> log = engine.log().take();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], HasSubstr(c.message));
  }
  dir.write("menu.json", labelScene("Menu", "changed on disk"));
  ASSERT_TRUE(engine.loadScene("Menu"));
  // A refused load must leave the old scene running, so the new one is built beside it, and the
  // two addresses differ.
  EXPECT_NE(engine.scene(), menuScene);
  // The scene object is new but its contents come from the document kept after the first load, so
  // the text just written to disk does not appear.
  EXPECT_EQ(only<Label>(engine.scene()->find("Canvas"))->text, "written after");
}

// The start scene's file read ahead (read at once, parsed aside): its first load builds what was
// read then, without reading the file again; a refused file fails that load with the message a
// load without the read-ahead gives, and the next load reads the file afresh. A scene the
// catalogue lacks, or a file that cannot be read yet, reads nothing ahead.
TEST_F(SceneFileTest, ASceneReadAheadIsWhatItsFirstLoadBuildsWithTheSameRefusals) {
  TempDir dir;
  const SceneCatalogue catalogue = {{"Menu", "menu.json"},
                                    {"Named", "other.json"},
                                    {"Broken", "broken.json"},
                                    {"Missing", "missing.json"}};
  // Counts requests per file. The counts are what tells a scene built from the read-ahead from one
  // whose file was read again.
  std::map<std::string, int> reads;
  SceneFileReader read = [&](const std::string& file, std::string& bytes, std::string& error) {
    // Counted before reading, so failed reads are included.
    ++reads[file];
    return readSceneFileFromFolder(dir.path(), file, bytes, error);
  };
  // The catalogue has no such scene, while the next call names a listed scene whose file does not
  // exist. Both give null, and a caller can register without a read-ahead.
  EXPECT_EQ(readSceneAhead(catalogue, dir.path(), read, "Nowhere"), nullptr);
  EXPECT_EQ(readSceneAhead(catalogue, dir.path(), read, "Missing"), nullptr);

  struct Case {
    const char* scene;
    const char* file;
    std::string text;
    const char* message;  // of the first load; none for a good file
  };
  const Case cases[] = {
      {"Menu", "menu.json", labelScene("Menu", "read ahead"), nullptr},
      {"Named", "other.json", labelScene("Something Else", "x"),
       R"(other.json: the file holds scene "Something Else", not "Named" as the catalogue says)"},
      {"Broken", "broken.json", labelScene("Broken", "x") + ",", "broken.json: bad JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    // A new engine for each case, so no scene is loaded beforehand and a failed first load must
    // leave none.
    Engine eng;
    reads.clear();
    dir.write(c.file, c.text);
    // The order matters. The file is written, read ahead and then overwritten, so the old text in
    // a scene proves that the read-ahead was used and the new text proves a later read.
    std::shared_ptr<SceneReadAhead> ahead = readSceneAhead(catalogue, dir.path(), read, c.scene);
    ASSERT_NE(ahead, nullptr);
    // The new contents carry the right scene name, so the cases that fail on their first load can
    // succeed on the second.
    dir.write(c.file, labelScene(c.scene, "written after the read-ahead"));
    EXPECT_THAT(registerSceneFilesLazily(eng, catalogue, dir.path(), read, ahead), IsEmpty());
    eng.log().take();
    if (!c.message) {
      ASSERT_TRUE(eng.loadScene(c.scene));
      // The first load takes what was read before the file was overwritten.
      EXPECT_EQ(only<Label>(eng.scene()->find("Canvas"))->text, "read ahead");
      ASSERT_TRUE(eng.loadScene(c.scene));
      // The single read is the one done ahead. Neither the first load nor the second went back to
      // the file.
      EXPECT_EQ(reads[c.file], 1);
      continue;
    }
    eng.loadScene(c.scene);
    // With no earlier scene to fall back on, a refused first load leaves the engine without one.
    EXPECT_EQ(eng.scene(), nullptr);
    std::vector<std::string> log = eng.log().take();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], HasSubstr(c.message));
    // A refused read-ahead is used up by the load that failed, so this load reads the file again
    // and finds the corrected contents.
    ASSERT_TRUE(eng.loadScene(c.scene));
    EXPECT_EQ(only<Label>(eng.scene()->find("Canvas"))->text, "written after the read-ahead");
    // One read was done ahead and one by the second load. A third would mean that the failing load
    // had read the file as well.
    EXPECT_EQ(reads[c.file], 2);
  }
}

// The strict parse gives nlohmann's own tree, number kinds included, and says where a key is
// given twice at any depth; what the quick reader does not take (a byte-order mark, a number
// past 64 bits) still parses as nlohmann reads it.
TEST(StrictJsonTest, TreesNumberKindsAndTheKeyGivenTwice) {
  // 18446744073709551615 is the largest unsigned 64-bit number and -9223372036854775808 the
  // smallest signed one, so both must stay integers. The 30-digit number fits neither.
  const char* good[] = {
      R"({"a": [1, -2, 2.0, 1e2, 18446744073709551615, -0, "x\u00e9\u0000y", true, null, {}]})",
      "\xEF\xBB\xBF{\"bom\": 1}",
      R"([123456789012345678901234567890, {"deep": [[[{"k": -9223372036854775808}]]]}])",
  };
  for (const char* text : good) {
    SCOPED_TRACE(text);
    nlohmann::json ours;
    std::string error;
    ASSERT_TRUE(parseStrictJson(text, ours, error)) << error;
    nlohmann::json theirs = nlohmann::json::parse(text);
    // nlohmann compares numbers by value across kinds, so 2 and 2.0 count as equal here. The dumps
    // below tell them apart, since one is written "2" and the other "2.0".
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(ours.dump(), theirs.dump());  // the same kinds: unsigned, signed and float
  }
  struct Twice {
    const char* text;
    const char* message;
  };
  // The place is written as keys and array indexes from the top. In the last text the repeated "y"
  // is in the object under "x", in element 0 of element 0, hence [0][0].x, and it is found
  // although "z" stands between the two.
  const Twice twice[] = {
      {R"({"a": 1, "a": 2})", R"(bad JSON: key "a" appears twice in the top object)"},
      {R"({"objects": [{"n": 1}, {"c": [{"t": 1, "t": 2}]}]})",
       R"(bad JSON: key "t" appears twice in objects[1].c[0])"},
      {R"([[{"x": {"y": 1, "z": 2, "y": 3}}]])", R"(bad JSON: key "y" appears twice in [0][0].x)"},
  };
  for (const Twice& t : twice) {
    SCOPED_TRACE(t.text);
    nlohmann::json out;
    std::string error;
    EXPECT_FALSE(parseStrictJson(t.text, out, error));
    // The whole message is compared, so the wording and the form of the path are both fixed here.
    EXPECT_EQ(error, t.message);
  }
}

}  // namespace
}  // namespace engine
