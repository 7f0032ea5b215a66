#include <imgui.h>
#include <imgui_internal.h>

#include "shell/tab_dispatcher.h"
#include "text/colour.h"
#include "text/widget_probe.h"
#include "ui/theme_colours.h"
#include "views/colonies/colonies_logic.h"
#include "views/colonies/colonies_views.h"

namespace korva {

namespace {

constexpr Colour kGripBand = colours::black;
constexpr Colour kGripFill = colours::colonies_grip_fill;
constexpr Colour kGripHot = colours::colonies_grip_hot;
constexpr Colour kGripCold = colours::frame_green;
constexpr ImGuiWindowFlags kPaneFlags =
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground;

void refresh_commodity_columns(App& app) {
  const std::string planet = app.selected_planet_type.value_or(std::string());
  if (app.commodity_columns_for == planet) return;
  app.commodity_columns_for = planet;
  app.commodity_columns = build_commodity_columns(app.pi, app.types, planet);
}

// The strip between the tier area and the chain pane; dragging it changes the
// wanted pane height from the next frame on.
void show_colonies_grip(float& graph_height, float available) {
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImGui::InvisibleButton("colonies_grip", ImVec2(width, kGripHeight));
  probe_control(ControlKind::Area, "grip");
  const bool hovered = ImGui::IsItemHovered();
  const bool dragged = ImGui::IsItemActive();
  if (dragged) graph_height = grip_graph_height(graph_height, ImGui::GetIO().MouseDelta.y, available);
  if (hovered || dragged) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
  const float cx = min.x + width / 2;
  const float cy = min.y + kGripHeight / 2;
  const Colour outline = hovered || dragged ? kGripHot : kGripCold;
  ImDrawList& list = *ImGui::GetWindowDrawList();
  list.AddRectFilled(ImVec2(min.x, cy - 7), ImVec2(min.x + width, cy + 7), to_imu32(kGripBand));
  const ImVec2 bar_min(cx - 0.45f * width, cy - 5), bar_max(cx + 0.45f * width, cy + 5);
  list.AddRectFilled(bar_min, bar_max, to_imu32(kGripFill), 2);
  list.AddRect(bar_min, bar_max, to_imu32(outline), 2, 0, 1);
  for (const float dy : {-2.5f, 0.0f, 2.5f})
    list.AddLine(ImVec2(cx - 27, cy + dy), ImVec2(cx + 27, cy + dy), to_imu32(outline), 1);
}

void show_colonies_arm(App& app) {
  if (!app.selected_planet_type && !app.pi.planets.empty()) app.selected_planet_type = app.pi.planets.begin()->first;
  const std::vector<std::string> names = planet_type_names(app.pi);
  ImGui::Dummy(ImVec2(0, 4));
  show_planet_types(kPlanetCellWidth, names, app.selected_planet_type, app.planet_desc, kPlanetSquare);
  refresh_commodity_columns(app);

  // Separator, tier area, grip and pane fill the rest exactly, one below the other.
  const float available = ImGui::GetContentRegionAvail().y;
  const ColoniesHeights heights = colonies_heights(available, app.colonies_graph_height);
  const float x = ImGui::GetCursorPosX();
  float y = ImGui::GetCursorPosY();
  ImGui::SetCursorPos(ImVec2(x, y + kSeparatorHeight / 2));
  ImGui::Separator();
  y += kSeparatorHeight;
  // A 0 high area is not drawn: the GUI would read 0 as "all the remaining height".
  if (heights.tiers > 0) {
    ImGui::SetCursorPos(ImVec2(x, y));
    ImGui::BeginChild("colonies_tiers", ImVec2(0, heights.tiers), false, ImGuiWindowFlags_NoBackground);
    show_colonies_tiers(app.commodity_columns, app.types, app.pi, app.selected_commodity);
    ImGui::EndChild();
    y += heights.tiers;
  }
  ImGui::SetCursorPos(ImVec2(x, y));
  show_colonies_grip(app.colonies_graph_height, available);
  y += kGripHeight;

  const bool just_chosen = app.selected_commodity != app.chain_shown_commodity;
  if (just_chosen) {
    app.chain_pan[0] = 0;
    app.chain_pan[1] = 0;
    app.chain_shown_commodity = app.selected_commodity;
  }
  ImGui::SetCursorPos(ImVec2(x, y));
  ImGui::BeginChild("colonies_chain", ImVec2(0, heights.graph), false, kPaneFlags);
  draw_production_chain(app.types, app.pi, app.selected_commodity, app.chain_pan, app.chain_layout,
                        app.chain_layout_for, heights.graph, just_chosen);
  ImGui::EndChild();
}

}  // namespace

TabArm colonies_arm() { return {.show = show_colonies_arm}; }

}  // namespace korva
