// Screenshot scenes of the MAIN tab: zoomed in on a system with gate edges and
// area fills, closer in with the nodes and a hovered system's panel, the open
// legend, and the system with the most stations hovered, its panel beside it.
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

#include "map/map_camera.h"
#include "map/star_map_state.h"
#include "scene.h"
#include "shell/app.h"
#include "text/widget_probe.h"

namespace korva {
namespace {

// The system nearest a map point.
const SystemNode* system_near(const App& app, float x, float y) {
  const SystemNode* best = nullptr;
  float best_d = 1e30f;
  for (const SystemNode& n : star_map_part(app).system_nodes) {
    const float d = std::hypot(n.x - x, n.y - y);
    if (d < best_d) best_d = d, best = &n;
  }
  return best;
}

void centre_on(App& app, float zoom, float x, float y) {
  app.current_tab = Tab::Main;
  star_map_part(app).first_show = false;
  star_map_part(app).zoom = zoom;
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

const SystemNode* named(const App& app, std::string_view name) {
  for (const SystemNode& n : star_map_part(app).system_nodes)
    if (n.name == name) return &n;
  return nullptr;
}

const SystemNode* busiest(const App& app) {
  const SystemNode* best = nullptr;
  std::size_t most = 0;
  for (const SystemNode& n : star_map_part(app).system_nodes) {
    const auto it = app.map.stations.find(n.system_id);
    if (it != app.map.stations.end() && it->second.size() > most) most = it->second.size(), best = &n;
  }
  return best;
}

// Centres the close-up map on the system; the pointer comes to rest on it.
void hover_centred(App& app, const SystemNode* node) {
  centre_on(app, 9, 0.5f, 0.5f);
  if (node) {
    app.pilot_system = node->system_id;
    app.centre_on_pilot = true;
  }
  map_recording = std::make_unique<ProbeRecording>();
}

// The centred system lies in the middle of the map: the pointer rests there from the
// third frame on and its panel opens.
void hover_map_centre(App&, int frame) {
  if (frame < 2) return;
  if (const auto rect = drawn_map_rect()) scene_pointer(rect->GetCenter());
  if (frame == 8) map_recording.reset();
}

const bool registered = [] {
  register_scene({"main_zoomed_edges_fills", [](App& app) { centre_on(app, 4, 0.5f, 0.5f); }, nullptr, 8});
  register_scene({"main_close_nodes_panel",
                  [](App& app) {
                    centre_on(app, 9, 0.5f, 0.5f);
                    map_recording = std::make_unique<ProbeRecording>();
                  },
                  hover_map_centre, 10});
  // Jita (15 stations) and the system with the most stations, centred and hovered.
  register_scene({"main_jita_panel", [](App& app) { hover_centred(app, named(app, "Jita")); }, hover_map_centre, 10});
  register_scene({"main_busiest_system_panel", [](App& app) { hover_centred(app, busiest(app)); }, hover_map_centre,
                  10});
  // Security labels at the edges of the rounding: a null-sec system just below 0 reads 0.0,
  // a low-sec one just above 0 reads 0.1.
  register_scene({"main_zero_security_panel", [](App& app) { hover_centred(app, named(app, "WF-1LM")); },
                  hover_map_centre, 10});
  register_scene({"main_egbinger_panel", [](App& app) { hover_centred(app, named(app, "Egbinger")); },
                  hover_map_centre, 10});
  register_scene({"main_legend_open",
                  [](App& app) {
                    centre_on(app, 1.5f, 0.5f, 0.5f);
                    star_map_part(app).legend_open = true;
                  },
                  nullptr, 8});
  return true;
}();

}  // namespace
}  // namespace korva
