// Writes PNGs of the program's window: one per tab, then one per registered scene
// (or only the scenes named): window_screenshots <folder> [scene names...]. Every
// picture comes from the one program run; the scenes follow the tabs frame by frame.
// KORVA_DESKTOP_SCALE=1.5 or 2 takes them on a desktop of that scale (Xft.dpi 144,
// 192): the window and the pictures are that many pixels a point.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui_impl_glfw.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "frame_capture.h"
#include "scene.h"
#include "shell/app_constructor.h"
#include "shell/program.h"
#include "ui/texture_cache.h"
#include "shell/window_frame.h"
#include "store/pilot_store.h"
#include "support/paths.h"
#include "support/x_desktop.h"

namespace korva {
namespace {
std::vector<Scene>& scene_list() {
  static std::vector<Scene> list;
  return list;
}
}  // namespace

bool register_scene(Scene scene) {
  scene_list().push_back(std::move(scene));
  return true;
}

const std::vector<Scene>& registered_scenes() { return scene_list(); }

void scene_pointer(ImVec2 pos) {
  if (GLFWwindow* window = glfwGetCurrentContext()) {
    const ImVec2 at = test::points_to_screen(window, pos);
    glfwSetCursorPos(window, at.x, at.y);
  }
}

// Characters given to the GUI inside a frame are dropped as that frame ends, so
// they wait here and go in after the frame was drawn.
std::string& typed_text() {
  static std::string text;
  return text;
}

void scene_type(const std::string& utf8) { typed_text() += utf8; }

void scene_click(ImVec2 pos, int frame, int press_frame) {
  scene_pointer(pos);
  if (frame != press_frame) return;
  if (GLFWwindow* window = glfwGetCurrentContext())
    ImGui_ImplGlfw_MouseButtonCallback(window, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
}

}  // namespace korva

namespace {

constexpr int kFramesPerTab = 3;
constexpr int kTabs = 8;  // the tab bar's cells but POWER

// One picture to take: its file name, the frames it spans and what sets it up.
struct Shot {
  std::string name;
  int first = 0;  // frame number of its first frame
  int frames = 1;
  const korva::test::Scene* scene = nullptr;  // none: a tab picture
};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path out = argc > 1 ? argv[1] : "screenshots";
  std::filesystem::create_directories(out);
  korva::test::TempDir data;  // the pilot's files stay out of the real data folder
  if (const char* scale = std::getenv("KORVA_DESKTOP_SCALE")) {
    if (!korva::test::set_x_desktop_dpi(korva::test::dpi_of_scale(std::atof(scale)))) {
      std::fprintf(stderr, "KORVA_DESKTOP_SCALE needs an X display\n");
      return 1;
    }
  }
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);

  std::vector<const korva::test::Scene*> chosen;
  for (int i = 2; i < argc; ++i) {
    const korva::test::Scene* found = nullptr;
    for (const korva::test::Scene& scene : korva::test::registered_scenes())
      if (scene.name == argv[i]) found = &scene;
    if (found == nullptr) {
      std::fprintf(stderr, "no scene named %s\n", argv[i]);
      return 1;
    }
    chosen.push_back(found);
  }
  if (argc <= 2)
    for (const korva::test::Scene& scene : korva::test::registered_scenes()) chosen.push_back(&scene);

  // The tabs first, three frames each (the picture after the second), then each scene.
  std::vector<Shot> shots;
  for (int t = 0; t < kTabs; ++t) shots.push_back({lower(korva::kTabCells[t].label), t * kFramesPerTab, 2, nullptr});
  int next = kTabs * kFramesPerTab;
  for (const korva::test::Scene* scene : chosen) {
    shots.push_back({scene->name, next, std::max(scene->frames, 1), scene});
    next += std::max(scene->frames, 1) + 1;
  }
  const int end = next;

  int written = 0;
  korva::ProgramProbe probe;
  probe.pump = [](korva::App&, double) {};  // no web requests from here
  // What is set after frame n shows from frame n + 1 on.
  probe.after_update = [&](korva::App& app, korva::WindowCommands& window, int frame) {
    if (frame + 1 >= end) {
      window.close();
      return;
    }
    for (const Shot& shot : shots) {
      const int step = frame + 1 - shot.first;
      if (step < 0 || step >= shot.frames) continue;
      if (shot.scene == nullptr) {
        app.current_tab = *korva::kTabCells[static_cast<std::size_t>(shot.first / kFramesPerTab)].tab;
        continue;
      }
      if (step == 0) {
        // Each scene starts from the state a fresh start builds.
        korva::reset_shared_store_for_tests();
        app = korva::new_app();
        app.first_frame_done = true;
        if (shot.scene->setup) shot.scene->setup(app);
      }
      if (shot.scene->before_frame) shot.scene->before_frame(app, step);
    }
  };
  // Pictures any shot asked for that the pack lacks or cannot decode (drawn as the
  // placeholder box) are worth a look at the shots.
  std::set<std::string> missing;
  probe.after_render = [&](korva::App&, int frame) {
    if (!korva::typed_text().empty()) {
      ImGui::GetIO().AddInputCharactersUTF8(korva::typed_text().c_str());
      korva::typed_text().clear();
    }
    for (std::string& uri : korva::placeholder_uris()) missing.insert(std::move(uri));
    for (const Shot& shot : shots) {
      if (frame != shot.first + shot.frames - 1) continue;
      const auto path = out / (shot.name + ".png");
      if (korva::test::write_png(korva::test::capture_frame(), path)) {
        std::printf("%s\n", path.c_str());
        ++written;
      }
    }
  };
  const int code = korva::run_program(probe);
  std::printf("placeholder images: %zu\n", missing.size());
  for (const std::string& uri : missing) std::printf("  %s\n", uri.c_str());
  std::fflush(nullptr);
  // Scenes that break the pilot file's place on purpose end the run with unsaved
  // changes: that is what they show, not a fault of the tool.
  const bool ran = code == 0 || code == korva::kExitUnsaved;
  std::_Exit(ran && written == static_cast<int>(shots.size()) ? 0 : 1);
}
