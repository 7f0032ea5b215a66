// COLONIES states for the screenshots: the hint with nothing selected; a P4
// commodity just chosen (its chain brought into view with the P4 at the right); the
// same chain in a taller pane, panned to its right end; the hover card of a
// commodity found on every planet type, its planet row wrapped inside the card.
#include <imgui_internal.h>

#include <string_view>

#include "scene.h"
#include "views/colonies/chain_layout.h"
#include "views/colonies/colonies_logic.h"
#include "views/colonies/colonies_state.h"

namespace korva {
namespace {

// The first planet type that lists a P4 commodity, and that commodity.
void select_p4(App& app) {
  app.current_tab = Tab::Colonies;
  for (const auto& [planet, ids] : colonies_part(app).pi.planets) {
    const CommodityColumns columns = build_commodity_columns(colonies_part(app).pi, app.types, planet);
    if (columns[4].empty()) continue;
    colonies_part(app).selected_planet_type = planet;
    colonies_part(app).selected_commodity = columns[4].front().first;
    return;
  }
}

// The commodity of lowest id whose raw resources are found on every planet type (the
// same one at every run, whatever order the table's hashing gives).
void select_everywhere(App& app) {
  app.current_tab = Tab::Colonies;
  colonies_part(app).selected_commodity.reset();
  for (const auto& [id, record] : colonies_part(app).pi.commodities) {
    if (colonies_part(app).selected_commodity && *colonies_part(app).selected_commodity < id) continue;
    if (supplying_planet_types(colonies_part(app).pi, id).size() == colonies_part(app).pi.planets.size()) colonies_part(app).selected_commodity = id;
  }
}

// The chain's graph area (a child region of the pane) in the window, or none yet.
const ImGuiWindow* chain_graph() {
  for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (w->Active && std::string_view(w->Name).find("/chain_graph_") != std::string_view::npos) return w;
  return nullptr;
}

// The centre of the node of `id` as the graph draws it this frame.
ImVec2 node_centre(const App& app, std::uint64_t id) {
  const ImGuiWindow* graph = chain_graph();
  if (graph == nullptr) return ImVec2(-1, -1);
  for (std::size_t c = 0; c < colonies_part(app).chain_layout.size(); ++c)
    for (std::size_t r = 0; r < colonies_part(app).chain_layout[c].size(); ++r)
      if (colonies_part(app).chain_layout[c][r] == id) {
        const NodeBox b = chain_node_box(c, r, colonies_part(app).chain_pan);
        return ImVec2(graph->Pos.x + (b.min_x + b.max_x) / 2, graph->Pos.y + (b.min_y + b.max_y) / 2);
      }
  return ImVec2(-1, -1);
}

const bool registered =
    register_scene({"colonies_hint", [](App& app) { app.current_tab = Tab::Colonies; }, nullptr, 8}) &&
    register_scene({"colonies_p4_chain", select_p4, nullptr, 8}) &&
    register_scene({"colonies_p4_chain_tall",
                    [](App& app) {
                      select_p4(app);
                      colonies_part(app).graph_height = 560;
                    },
                    [](App& app, int frame) {
                      if (frame >= 2) colonies_part(app).chain_pan[0] = -1000;  // clamped to the right end
                      scene_pointer(ImVec2(578, 125));  // over a planet button
                    },
                    8}) &&
    register_scene({"colonies_card_every_planet", select_everywhere,
                    [](App& app, int frame) {
                      if (frame >= 2 && colonies_part(app).selected_commodity)
                        scene_pointer(node_centre(app, *colonies_part(app).selected_commodity));
                    },
                    8});

}  // namespace
}  // namespace korva
