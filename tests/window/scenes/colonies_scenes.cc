// COLONIES states for the screenshots: the hint with nothing selected, a P4
// commodity's chain open, and the same chain in a taller pane, panned to its right end.
#include "scene.h"
#include "views/colonies/colonies_logic.h"

namespace korva {
namespace {

// The first planet type that lists a P4 commodity, and that commodity.
void select_p4(App& app) {
  app.current_tab = Tab::Colonies;
  for (const auto& [planet, ids] : app.pi.planets) {
    const CommodityColumns columns = build_commodity_columns(app.pi, app.types, planet);
    if (columns[4].empty()) continue;
    app.selected_planet_type = planet;
    app.selected_commodity = columns[4].front().first;
    return;
  }
}

const bool registered =
    register_scene({"colonies_hint", [](App& app) { app.current_tab = Tab::Colonies; }, nullptr, 8}) &&
    register_scene({"colonies_p4_chain", select_p4, nullptr, 8}) &&
    register_scene({"colonies_p4_chain_tall",
                    [](App& app) {
                      select_p4(app);
                      app.colonies_graph_height = 560;
                    },
                    [](App& app, int frame) {
                      if (frame >= 2) app.chain_pan[0] = -1000;  // clamped to the right end
                      scene_pointer(ImVec2(578, 125));  // over a planet button
                    },
                    8});

}  // namespace
}  // namespace korva
