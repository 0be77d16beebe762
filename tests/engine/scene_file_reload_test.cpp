// A scene file loaded again builds from the document kept after the first load: the same scene
// every time, and a refused file refused the same way every time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "engine/scene_object.h"
#include "engine/ui.h"

namespace {

using engine::Label;

// Title sets its font size and style while Note leaves both out, so one scene covers values from
// the file as well as defaults. Note is also inactive and carries two components.
const char* kMenu = R"({"scene": "Menu", "objects": [
  {"name": "Canvas", "children": [
    {"name": "Title", "components": [{"type": "Label", "fontSize": 52, "text": "Play", "style": "title"}]},
    {"name": "Note", "active": false, "components": [{"type": "Label", "text": "soon"},
                                                     {"type": "Image", "preserveAspect": true}]}
  ]}]})";
// The first object is good, so the refusal comes from a later object and must name "Oops".
const char* kBadField = R"({"scene": "Bad", "objects": [
  {"name": "Ok", "components": [{"type": "Label", "text": "fine"}]},
  {"name": "Oops", "components": [{"type": "Label", "txet": "typo"}]}]})";

// Flattens the two objects into one string, so that whole loads can be compared at once. Title
// gives "Canvas/Title:on Play/52.000000/title;". A path that is not found ends the text early with
// "missing".
std::string describe(engine::Scene& s) {
  std::string out;
  for (const char* path : {"Canvas/Title", "Canvas/Note"}) {
    engine::SceneObject* o = s.find(path);
    if (!o) return out + path + " missing";
    auto* l = o->getComponent<Label>();
    auto* i = o->getComponent<engine::Image>();
    out += std::string(path) + ":" + (o->activeSelf() ? "on " : "off ") +
           (l ? l->text + "/" + std::to_string(l->fontSize) + "/" + l->style : "-") +
           (i ? i->preserveAspect ? " keeps" : " stretches" : "") + ";";
  }
  return out;
}

TEST(SceneFileReload, EveryLoadBuildsTheSameSceneAndEveryRefusalSaysTheSame) {
  const std::map<std::string, std::string> files = {{"menu.json", kMenu}, {"bad.json", kBadField}};
  // The reader holds the map by reference. The map is declared outside the loop and so outlives
  // each engine that keeps the reader.
  const engine::SceneFileReader read = [&files](const std::string& file, std::string& bytes,
                                                std::string& error) {
    auto it = files.find(file);
    if (it == files.end()) {
      error = file + ": none";
      return false;
    }
    bytes = it->second;
    return true;
  };
  const engine::SceneCatalogue catalogue = {{"Menu", "menu.json"}, {"Bad", "bad.json"}};
  // Checked registration refuses "Bad" at once, while lazy registration accepts it and the same
  // fault appears when it is loaded.
  for (bool lazily : {true, false}) {
    SCOPED_TRACE(lazily ? "registered lazily" : "checked at registration");
    engine::Engine eng;
    std::vector<std::string> refused =
        lazily ? engine::registerSceneFilesLazily(eng, catalogue, "scenes", read)
               : engine::registerSceneFiles(eng, catalogue, "scenes", read);
    // Loading this between two loads of "Menu" replaces the altered scene before the next build.
    eng.registerScene("Empty", [](engine::Scene&, std::string&) { return true; });
    if (!lazily) {
      ASSERT_EQ(refused.size(), 1u);
      EXPECT_THAT(refused[0],
                  ::testing::HasSubstr("has no field \"txet\" (did you mean \"text\"?)"));
    }
    std::string first;
    for (int load = 0; load < 3; ++load) {
      ASSERT_TRUE(eng.loadScene("Menu"));
      ASSERT_EQ(eng.scene()->name(), "Menu");
      // What a load changed in a running scene is not what the next one builds.
      eng.scene()->find("Canvas/Title")->getComponent<Label>()->text = "changed";
      eng.loadScene("Empty");
      ASSERT_TRUE(eng.loadScene("Menu"));
      // Load 0 is compared with itself here. The literal check after the loop is what pins down
      // the text the later loads are held to.
      if (load == 0) first = describe(*eng.scene());
      EXPECT_EQ(describe(*eng.scene()), first) << "load " << load;
    }
    // The numbers go through std::to_string as in describe, and the defaults come from a fresh
    // Label, so changing a default does not break the test.
    EXPECT_EQ(first, "Canvas/Title:on Play/" + std::to_string(52.f) +
                         "/title;Canvas/Note:off soon/" + std::to_string(Label{}.fontSize) + "/" +
                         Label{}.style + " keeps;");
    // With checked registration "Bad" was never registered, so there is no load of it to test.
    if (!lazily) continue;
    for (int load = 0; load < 2; ++load) {
      // Taking the log empties it, so the count below covers this load alone. The second pass
      // shows that a repeated refusal is logged again.
      eng.log().take();
      EXPECT_FALSE(eng.loadScene("Bad") && eng.scene()->name() == "Bad");
      EXPECT_EQ(eng.scene()->name(), "Menu");
      std::vector<std::string> log = eng.log().take();
      ASSERT_EQ(log.size(), 1u) << "load " << load;
      EXPECT_THAT(
          log[0],
          ::testing::AllOf(::testing::HasSubstr("Oops"),
                           ::testing::HasSubstr("has no field \"txet\" (did you mean \"text\"?)")));
    }
  }
}

}  // namespace
