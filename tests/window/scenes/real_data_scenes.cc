// Screenshot scenes of the MAIN tab on the packed game data: the map around Jita
// from far out, at the gate-edge zoom and close in, and Jita's safety panel with
// its stations, and Maurasi's.
#include "map/star_map_state.h"
#include "scene.h"
#include "shell/app.h"

namespace korva {
namespace {

constexpr std::uint64_t kJita = 30000142;
constexpr std::uint64_t kMaurasi = 30000140;
// Where the followed system is drawn: the middle of the map area below the ticker.
const ImVec2 kMapCentre(447, 534);
// Off the window: no hover card over the map.
const ImVec2 kAway(-40, -40);

void around_jita(App& app, float zoom) {
  app.current_tab = Tab::Main;
  star_map_part(app).first_show = false;
  star_map_part(app).zoom = zoom;
  app.pilot_system = kJita;
  app.centre_on_pilot = true;
}

const bool registered = [] {
  const auto pointer_away = [](App&, int) { scene_pointer(kAway); };
  register_scene({"real_main_jita_zoom_0_5", [](App& app) { around_jita(app, 0.5f); }, pointer_away, 8});
  register_scene({"real_main_jita_zoom_3", [](App& app) { around_jita(app, 3); }, pointer_away, 8});
  register_scene({"real_main_jita_zoom_14", [](App& app) { around_jita(app, 14); }, pointer_away, 8});
  register_scene({"real_main_jita_safety_panel", [](App& app) { around_jita(app, 14); },
                  [](App&, int frame) {
                    if (frame >= 2) scene_pointer(kMapCentre);
                  },
                  10});
  // A system whose one station the export leaves unnamed: it reads after its owner.
  register_scene({"real_main_maurasi_safety_panel",
                  [](App& app) {
                    around_jita(app, 14);
                    app.pilot_system = kMaurasi;
                  },
                  [](App&, int frame) {
                    if (frame >= 2) scene_pointer(kMapCentre);
                  },
                  10});
  return true;
}();

}  // namespace
}  // namespace korva
