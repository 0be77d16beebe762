// Scene files: JSON, one file per scene. Objects by name in a tree, components with their fields
// (set through the Registry), references by object path, templates that Scene::instantiate copies.
//
//   { "scene": "MainMenu",
//     "sprites": { "PlayBtn": { "width": 300, "height": 90, "pixelsPerUnit": 100,
//                               "color": [0.2, 0.6, 1, 1] } },
//     "objects": [ { "name": "Canvas", "active": true, "tag": "Untagged",
//                    "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//                    "components": [ { "type": "Label", "text": "Hello" } ],
//                    "children": [ ... ] } ],
//     "templates": [ { "name": "EnemyA", "components": [], "children": [] } ] }
//
// Transforms are local: position and scale [x, y, z], rotation Euler angles in degrees [x, y, z].
// Every object key but "name" is optional. A component's "type" is a registered class name; every
// other key is one of its fields, read by the field's kind:
//   Int        JSON integer within the 32-bit signed range (2.0 is refused: it is a float)
//   Float      number                       Bool   true / false       Text   string
//   Vec3       [x, y, z]
//   Object     path string or null
//   Component  path string or null; the first component of that object the field accepts
//   Clip       clip name or null (engine.audio().clip)
//   Sprite     sprite name or null (engine.sprites().get, sized from "sprites" when listed there)
//   Events     [ { "target": path, "script": class, "handler": name, "arg": text (optional) } ]
//   List       array of the element kind    Record JSON object of the record's fields
// A path goes from a root of the scene, "Canvas/Loading/Bar"; "$templates/EnemyA/Head" names an
// object inside the templates. References are resolved once the whole tree is read, so a field
// may name an object that comes later in the file. A list in the file replaces the field's default
// list whole, its elements starting from their type's defaults; a record keeps the values of the
// keys the file leaves out.
//
// A bad file is refused whole with one message naming the file, the object path and the field:
//   scenes/main_menu.json: object "Canvas/Play", component Button, field "onClick[0]": no handler
//   "PlayButon" on MainMenuScript (did you mean "PlayButton"?)
// Everything is checked before the first object is made, so a refused file leaves the scene, the
// sprite library and the clip library untouched.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "engine/scene_catalogue.h"

namespace engine {

class Engine;

// Builds the content of a parsed scene document into `scene`, which must be fresh and not live
// (no hooks run; the engine runs them when it brings the scene to life). Returns false with the
// message in `error`; for a refused file the scene is left as it was. (Only an exception from a
// component's constructor or attach hook, a bug rather than content, can stop the build halfway;
// that too returns false, and the engine discards such a scene.) `fileName` is used in messages.
bool buildScene(const nlohmann::json& doc, const std::string& fileName, Scene& scene,
                std::string& error);

// Parses JSON text, refusing bad JSON and a key given twice in one object (which nlohmann would
// settle silently); `error` starts "bad JSON: " and says where.
bool parseStrictJson(const std::string& text, nlohmann::json& out, std::string& error);

// Parses text and builds (same contract). Bad JSON and a key given twice in one JSON object are
// refused too.
bool buildSceneFromText(const std::string& text, const std::string& fileName, Scene& scene,
                        std::string& error);

// Reads every scene file of the catalogue through `read` (in the catalogue's order), checks each
// by building it into a throwaway scene, and registers a builder per good file under its catalogue
// name (Engine::registerScene; the builder keeps the parsed document, so the file is read once).
// Returns one message per refused file, which is not registered: unreadable, bad JSON, a "scene"
// name other than the catalogue's, a scene that does not build, or a second file for one scene
// name. `dir` only names the files in messages. Every class the files use must be registered
// first.
std::vector<std::string> registerSceneFiles(Engine& engine, const SceneCatalogue& catalogue,
                                            const std::string& dir, const SceneFileReader& read);

// The same for a folder of scene files on this machine: its *.json files (sorted by file name;
// names starting with '.' are skipped) under the names they declare (catalogueOfFiles), read with
// readSceneFileFromFolder. For tools and tests; the game reads through the platform's files.
std::vector<std::string> registerSceneFiles(Engine& engine, const std::string& dir);

// Reads `dir`/`file` from this machine's file system (a SceneFileReader for a plain folder).
bool readSceneFileFromFolder(const std::string& dir, const std::string& file, std::string& text,
                             std::string& error);

// Registers every scene of the catalogue without reading its file: a file is read through `read`,
// parsed and built when its scene is first loaded, and the parsed document is kept for the loads
// after. A file that cannot be read, is refused, or holds another scene than the catalogue says
// fails that load with the message (the engine logs it and keeps the current scene). This is how
// the game starts without reading every file; registerSceneFiles is the full check. Returns one
// message per entry not registered (a scene listed twice).
struct SceneReadAhead;
std::vector<std::string> registerSceneFilesLazily(Engine& engine, const SceneCatalogue& catalogue,
                                                  const std::string& dir,
                                                  const SceneFileReader& read,
                                                  std::shared_ptr<SceneReadAhead> ahead = nullptr);

// The file of the catalogue's `scene` read now and parsed on a thread of its own while the game
// goes on starting (registering its classes, opening its store); given to
// registerSceneFilesLazily, the first load of that scene takes the parsed document instead of
// reading the file then. Null when the catalogue has no such scene, the file cannot be read now
// or no thread can be started: the first load then reads it itself, with its own messages.
std::shared_ptr<SceneReadAhead> readSceneAhead(const SceneCatalogue& catalogue,
                                               const std::string& dir, const SceneFileReader& read,
                                               const std::string& scene);

}  // namespace engine
