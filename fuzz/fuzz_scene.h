// The small scene both fuzz targets work on: a canvas with a label, a button bound to a script,
// a slider, a template with a body, references both ways.
#pragma once

namespace fuzz {

constexpr const char* kSmallScene = R"({
  "scene": "Fuzz",
  "sprites": { "HealBtn": { "width": 100, "height": 40, "pixelsPerUnit": 100, "color": [1, 0, 0, 1] } },
  "objects": [
    { "name": "Main Camera", "tag": "MainCamera", "position": [0, 1, -10],
      "components": [ { "type": "Camera", "fieldOfView": 60 } ] },
    { "name": "Canvas", "components": [ { "type": "RectTransform", "x": 0, "y": 0, "width": 1, "height": 1 } ],
      "children": [
        { "name": "Title", "components": [ { "type": "Label", "text": "Fuzz", "fontSize": 48 } ] },
        { "name": "Heal", "components": [ { "type": "Button", "sprite": "HealBtn",
            "onClick": [ { "target": "Sound", "script": "AudioScript", "handler": "PlayClickSound" } ] } ] },
        { "name": "Bar", "active": false, "components": [ { "type": "Slider" } ] } ] },
    { "name": "Sound", "components": [ { "type": "AudioSource" }, { "type": "AudioScript", "clickSound": "Click" } ] },
    { "name": "Floor", "position": [0, -0.5, 0], "scale": [20, 1, 20],
      "components": [ { "type": "Collider", "shape": 0, "size": [1, 1, 1] } ] }
  ],
  "templates": [
    { "name": "Crate", "components": [ { "type": "RigidBody", "mass": 3 } ],
      "children": [ { "name": "Box", "components": [ { "type": "Collider", "shape": 0, "size": [1, 1, 1] } ] } ] }
  ]
})";

}  // namespace fuzz
