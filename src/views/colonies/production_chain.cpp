/*
 * Draws the selected commodity's production chain as a graph of cards that can be panned, or a
 * hint when nothing is selected. The column layout is kept by the caller and made again when the
 * shown id changes. A call settles the pan first, then turns the nodes into screen boxes, and
 * draws the lines and then the cards from those boxes. A clicked card becomes the selection at the
 * very end, so the new chain appears with the next call.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "text/colour.h"
#include "text/response.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"
#include "text/widget_probe.h"
#include "ui/theme_colours.h"
#include "views/colonies/colonies_views.h"

namespace korva {

namespace {

constexpr std::string_view kHint = "Click a commodity to see its production chain (drag to pan).";
constexpr Colour kHintColour = colours::hint_grey;
constexpr Colour kAreaFill = colours::colonies_area_fill;
constexpr Colour kAreaTopLine = colours::frame_green;
// NoMove keeps a drag that starts in the graph from moving the window around it.
constexpr ImGuiWindowFlags kGraphFlags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                         ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove;

void draw_chain_hint() {
  ImGui::BeginChild("chain_hint", ImVec2(0, 0), false, kGraphFlags | ImGuiWindowFlags_NoInputs);
  // Puts the hint below two fifths of the free height: 200 down in a region 500 high.
  ImGui::Dummy(ImVec2(0, 0.4f * ImGui::GetContentRegionAvail().y));
  RunStyle style;
  style.colour = kHintColour;
  const TextLayout hint = layout_gui_text(plain_rich_text(kHint, style));
  const float room = ImGui::GetContentRegionAvail().x;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max((room - hint.size.x) / 2, 0.0f));
  add_text_layout(hint);
  ImGui::EndChild();
}

// One node's card in a region of its own at the node's rectangle.
Response draw_chain_node(const PiDb& pi, const TypeMap& types, std::uint64_t type_id,
                         const std::optional<std::uint64_t>& selected, const ImRect& box) {
  // The card fills the width it finds, so the region is what gives it the node's width.
  ImGui::SetCursorScreenPos(box.Min);
  ImGui::BeginChild("node", box.GetSize(), false, kGraphFlags);
  const Response card = draw_pi_card(pi, types, type_id, selected == type_id);
  ImGui::EndChild();
  return card;
}

}  // namespace

void draw_production_chain(const TypeMap& types, const PiDb& pi, std::optional<std::uint64_t>& selected,
                           float pan[2], ChainColumns& layout, std::optional<std::uint64_t>& layout_for, float height,
                           bool just_chosen) {
  if (!selected) {
    draw_chain_hint();
    return;
  }
  const std::uint64_t shown = *selected;
  // An empty `layout_for` differs from any id, so the first call lays out too. The id is the only
  // key: whoever changes `pi` must reset `layout_for` to get a new layout.
  if (layout_for != shown) {
    layout_for = shown;
    layout = layout_production_chain(pi, shown);
  }
  const float area_width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const float area_height = std::max(height - kChainAreaInset, 1.0f);
  ImGui::BeginChild("chain_graph", ImVec2(area_width, area_height), false, kGraphFlags);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImGui::InvisibleButton("chain_area", ImVec2(area_width, area_height));
  probe_control(ControlKind::Area, "chain");
  const ImRect area(origin, ImVec2(origin.x + area_width, origin.y + area_height));
  // Dragged on the empty area or from a node: a drag from a node pans and picks nothing.
  // A commodity just chosen starts in view: the selected one is the rightmost column,
  // which a wide chain would otherwise start with beyond the pane's edge.
  if (just_chosen) pan_to_show(pan, layout, shown, area_width, area_height);
  // GetItemID names the item submitted last, which must be the "chain_area" button; do not put
  // another item between the two.
  const ImVec2 delta = pan_drag_delta(ImGui::GetItemID(), area);
  pan[0] += delta.x;
  pan[1] += delta.y;
  // Clamped last, so that neither the jump to a chosen commodity nor a drag leaves the pan out of
  // range.
  clamp_chain_pan(pan, chain_pan_range(area_width, area_height, layout));

  ImDrawList& list = *ImGui::GetWindowDrawList();
  list.AddRectFilled(area.Min, area.Max, to_imu32(kAreaFill));
  list.AddLine(area.Min, ImVec2(area.Max.x, area.Min.y), to_imu32(kAreaTopLine), 1);

  // Filled for the whole layout before a line is drawn, since a line needs the boxes of both its
  // ends and these lie in different places of the layout. Both maps are keyed by type id, so an id
  // has one box.
  HashMap<std::uint64_t, ImRect> boxes;
  HashMap<std::uint64_t, Colour> colours;
  for (std::size_t c = 0; c < layout.size(); ++c) {
    for (std::size_t r = 0; r < layout[c].size(); ++r) {
      const NodeBox b = chain_node_box(c, r, pan);
      boxes[layout[c][r]] = ImRect(origin.x + b.min_x, origin.y + b.min_y, origin.x + b.max_x, origin.y + b.max_y);
      colours[layout[c][r]] = chain_line_colour(c, r);
    }
  }
  for (const auto& column : layout) {
    for (std::uint64_t v : column) {
      const auto record = pi.commodities.find(v);
      if (record == pi.commodities.end()) continue;
      const ImRect& user = boxes[v];
      const ImU32 colour = to_imu32(colours[v]);
      for (const PiInput& input : record->second.inputs) {
        const auto from = boxes.find(input.type_id);
        // An input that is not in the layout gets no line.
        if (from == boxes.end()) continue;
        // Runs from the middle of the input's right edge to the middle of the user's left edge, in
        // the user's colour.
        list.AddLine(ImVec2(from->second.Max.x, from->second.GetCenter().y), ImVec2(user.Min.x, user.GetCenter().y),
                     colour, kChainLineWidth);
      }
    }
  }
  std::optional<std::uint64_t> picked;
  for (const auto& column : layout) {
    for (std::uint64_t v : column) {
      const ImRect& box = boxes[v];
      // Cards wholly outside the area are skipped, while their lines were still drawn above. A box
      // that just touches the edge counts as inside.
      if (box.Min.x > area.Max.x || box.Max.x < area.Min.x || box.Min.y > area.Max.y || box.Max.y < area.Min.y)
        continue;
      // The node regions share one name, so the type id keeps their widgets apart.
      ImGui::PushID(std::to_string(v).c_str());
      if (draw_chain_node(pi, types, v, selected, box).clicked) picked = v;
      ImGui::PopID();
    }
  }
  ImGui::EndChild();
  // Stored after the loop, because the cards compare themselves with `selected` while they are
  // drawn.
  if (picked) selected = *picked;
}

}  // namespace korva
