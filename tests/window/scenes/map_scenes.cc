// Screenshot scenes of the MAIN tab: zoomed in on a system with gate edges and
// area fills, closer in with the nodes and a hovered system's panel, and the open
// legend.
#include <cmath>
#include <memory>
#include <optional>

#include "map/map_camera.h"
#include "scene.h"
#include "shell/app.h"
#include "shell/widgets/widget_probe.h"

namespace korva {
namespace {

// The system nearest a map point.
const SystemNode* system_near(const App& app, float x, float y) {
  const SystemNode* best = nullptr;
  float best_d = 1e30f;
  for (const SystemNode& n : app.system_nodes) {
    const float d = std::hypot(n.x - x, n.y - y);
    if (d < best_d) best_d = d, best = &n;
  }
  return best;
}

void centre_on(App& app, float zoom, float x, float y) {
  app.current_tab = Tab::Main;
  app.map_first_show = false;
  app.map_zoom = zoom;
  if (const SystemNode* n = system_near(app, x, y)) {
    app.pilot_system = n->system_id;
    app.centre_on_pilot = true;
  }
}

// The map's rectangle as the last frame drew it, read from its recorded control.
std::unique_ptr<ProbeRecording> map_recording;

std::optional<ImRect> drawn_map_rect() {
  if (!map_recording) return std::nullopt;
  std::optional<ImRect> rect;
  for (const ProbeControl& c : map_recording->probe().controls)
    if (c.kind == ControlKind::Area && c.label == "star map") rect = c.rect;
  return rect;
}

const bool registered = [] {
  register_scene({"main_zoomed_edges_fills", [](App& app) { centre_on(app, 4, 0.5f, 0.5f); }, nullptr, 8});
  register_scene({"main_close_nodes_panel",
                  [](App& app) {
                    centre_on(app, 9, 0.5f, 0.5f);
                    map_recording = std::make_unique<ProbeRecording>();
                  },
                  [](App&, int frame) {
                    // The centred system lies in the middle of the map: the pointer
                    // rests there from the third frame on and its panel opens.
                    if (frame < 2) return;
                    if (const auto rect = drawn_map_rect()) scene_pointer(rect->GetCenter());
                    if (frame == 8) map_recording.reset();
                  },
                  10});
  register_scene({"main_legend_open",
                  [](App& app) {
                    centre_on(app, 1.5f, 0.5f, 0.5f);
                    app.map_legend_open = true;
                  },
                  nullptr, 8});
  return true;
}();

}  // namespace
}  // namespace korva
