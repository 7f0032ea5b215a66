// Screenshot scenes: named states of the program that window_screenshots draws in
// the real window and writes as <name>.png after the per-tab pictures. A file in
// tests/window/scenes/ registers its scenes at start:
//   const bool registered = register_scene({"journal_import", setup, before_frame, 8});
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>

#include "shell/app.h"

namespace korva {

struct Scene {
  std::string name;                                   // written as <name>.png
  std::function<void(App&)> setup;                    // before the scene's first frame
  std::function<void(App&, int frame)> before_frame;  // optional: each frame (pointer, selections)
  int frames = 8;                                     // the PNG is taken after the last
};

bool register_scene(Scene scene);
// Every scene registered so far, in the order the files registered them.
const std::vector<Scene>& registered_scenes();

// Moves the real pointer over the program's window (window coordinates); the GUI
// sees it from the next frame on.
void scene_pointer(ImVec2 pos);
// A primary click at `pos` within a scene's frames: the pointer goes there in every
// frame, the button is down in frame `press_frame` only (the next frame reads it up).
void scene_click(ImVec2 pos, int frame, int press_frame = 2);
// Text typed into the GUI: the active field reads it in the next frame.
void scene_type(const std::string& utf8);

namespace test {
using korva::register_scene;
using korva::registered_scenes;
using korva::Scene;
using korva::scene_click;
using korva::scene_pointer;
using korva::scene_type;
}  // namespace test

}  // namespace korva
