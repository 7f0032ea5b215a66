/*
 * Lays out the tab from top to bottom: planet types, tier lists, a draggable grip and the chain
 * pane. show_colonies_arm hands parts of one ColoniesState to the views, which write choices back
 * into it, so the drawing order decides which view sees a click in the same frame.
 * start_colonies_arm has to create that state first. The grip changes the wanted height, and
 * colonies_heights turns it into real heights on each frame.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include "shell/tab_dispatcher.h"
#include "text/colour.h"
#include "text/widget_probe.h"
#include "ui/theme_colours.h"
#include "views/colonies/colonies_logic.h"
#include "views/colonies/colonies_state.h"
#include "views/colonies/colonies_views.h"

namespace korva {

namespace {

constexpr Colour kGripBand = colours::black;
constexpr Colour kGripFill = colours::colonies_grip_fill;
constexpr Colour kGripHot = colours::colonies_grip_hot;
constexpr Colour kGripCold = colours::frame_green;
constexpr ImGuiWindowFlags kPaneFlags =
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground;

void refresh_commodity_columns(ColoniesState& part, const TypeMap& types) {
  const std::string planet = part.selected_planet_type.value_or(std::string());
  // The cache is keyed by planet type alone, so a change to pi or the type names would not rebuild
  // it. The key starts unset, so the first call builds the lists even with no planet type chosen.
  if (part.commodity_columns_for == planet) return;
  part.commodity_columns_for = planet;
  part.commodity_columns = build_commodity_columns(part.pi, types, planet);
}

// The strip between the tier area and the chain pane; dragging it changes the
// wanted pane height from the next frame on.
void show_colonies_grip(float& graph_height, float available) {
  // ImGui asserts on an invisible button of zero width, hence the floor of 1.
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImGui::InvisibleButton("colonies_grip", ImVec2(width, kGripHeight));
  probe_control(ControlKind::Area, "grip");
  const bool hovered = ImGui::IsItemHovered();
  // The button stays active while the mouse is held, so a drag goes on when the pointer leaves the
  // strip.
  const bool dragged = ImGui::IsItemActive();
  if (dragged) graph_height = grip_graph_height(graph_height, ImGui::GetIO().MouseDelta.y, available);
  if (hovered || dragged) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
  const float cx = min.x + width / 2;
  const float cy = min.y + kGripHeight / 2;
  const Colour outline = hovered || dragged ? kGripHot : kGripCold;
  ImDrawList& list = *ImGui::GetWindowDrawList();
  // The band is 14 high on a grip of 10, so it reaches 2 units past the strip above and below.
  list.AddRectFilled(ImVec2(min.x, cy - 7), ImVec2(min.x + width, cy + 7), to_imu32(kGripBand));
  const ImVec2 bar_min(cx - 0.45f * width, cy - 5), bar_max(cx + 0.45f * width, cy + 5);
  list.AddRectFilled(bar_min, bar_max, to_imu32(kGripFill), 2);
  list.AddRect(bar_min, bar_max, to_imu32(outline), 2, 0, 1);
  for (const float dy : {-2.5f, 0.0f, 2.5f})
    list.AddLine(ImVec2(cx - 27, cy + dy), ImVec2(cx + 27, cy + dy), to_imu32(outline), 1);
}

void show_colonies_arm(App& app) {
  ColoniesState& part = colonies_part(app);
  if (!part.selected_planet_type && !part.pi.planets.empty()) part.selected_planet_type = part.pi.planets.begin()->first;
  const std::vector<std::string> names = planet_type_names(part.pi);
  ImGui::Dummy(ImVec2(0, 4));
  show_planet_types(kPlanetCellWidth, names, part.selected_planet_type, part.planet_desc, kPlanetSquare);
  refresh_commodity_columns(part, app.types);

  // Separator, tier area, grip and pane fill the rest exactly, one below the other.
  const float available = ImGui::GetContentRegionAvail().y;
  // With 600 available and 220 wanted, the tiers get 364; the separator takes 6 and the grip 10.
  const ColoniesHeights heights = colonies_heights(available, part.graph_height);
  const float x = ImGui::GetCursorPosX();
  // Positions are set by hand from y because ImGui would put its item spacing between the parts,
  // and their sum would then exceed the height available.
  float y = ImGui::GetCursorPosY();
  ImGui::SetCursorPos(ImVec2(x, y + kSeparatorHeight / 2));
  ImGui::Separator();
  y += kSeparatorHeight;
  // A 0 high area is not drawn: the GUI would read 0 as "all the remaining height".
  if (heights.tiers > 0) {
    ImGui::SetCursorPos(ImVec2(x, y));
    ImGui::BeginChild("colonies_tiers", ImVec2(0, heights.tiers), false, ImGuiWindowFlags_NoBackground);
    show_colonies_tiers(part.commodity_columns, app.types, part.pi, part.selected_commodity);
    ImGui::EndChild();
    y += heights.tiers;
  }
  ImGui::SetCursorPos(ImVec2(x, y));
  show_colonies_grip(part.graph_height, available);
  y += kGripHeight;

  // Tested after the tiers and before the chain: a card clicked above brings its node into view in
  // this frame, while a click on a node changes the selection after this test and is noticed in
  // the next frame.
  const bool just_chosen = part.selected_commodity != part.chain_shown_commodity;
  if (just_chosen) {
    part.chain_pan[0] = 0;
    part.chain_pan[1] = 0;
    part.chain_shown_commodity = part.selected_commodity;
  }
  ImGui::SetCursorPos(ImVec2(x, y));
  ImGui::BeginChild("colonies_chain", ImVec2(0, heights.graph), false, kPaneFlags);
  draw_production_chain(app.types, part.pi, part.selected_commodity, part.chain_pan, part.chain_layout,
                        part.chain_layout_for, heights.graph, just_chosen);
  ImGui::EndChild();
}

void start_colonies_arm(App& app, TabStart& start) {
  app.tabs.colonies = make_tab_part<ColoniesState>();
  ColoniesState& part = colonies_part(app);
  // The tables are moved rather than copied, so start.db must not be read for them afterwards.
  part.pi = std::move(start.db.pi);
  part.planet_desc = std::move(start.db.planet_desc);
}

}  // namespace

TabArm colonies_arm() { return {.show = show_colonies_arm, .start = start_colonies_arm}; }

}  // namespace korva
