/*
 * Draws the tier lists as centred headings over rows of four commodity cards. show_colonies_tiers
 * steps through each list in fours and show_card_row draws one such step, filling a short last row
 * with empty tiles. A click writes straight to the caller's selection. ImGui ids are nested by
 * tier, row and cell, so child windows of the same name stay apart.
 */
#include <imgui.h>

#include <algorithm>

#include "data_pack/data_pack.h"
#include "text/colour.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"
#include "ui/pack_images.h"
#include "ui/theme_colours.h"
#include "views/colonies/colonies_views.h"

namespace korva {

namespace {

constexpr Colour kHeadingRest = colours::figure_green;
constexpr float kHeadingSize = 15.0f;
constexpr float kEmptyTileHeight = 66.0f;
constexpr float kFrameBorderRoom = 2.0f;  // the framed card's border below its 66 units
constexpr float kRowMargin = 14.0f;

void show_tier_heading(const TierLook& look) {
  const std::string_view heading = look.heading;
  // The part before the first space takes the tier colour, the rest, space included, the resting
  // one. Without a space the whole heading is coloured, as min turns npos into the length.
  const std::size_t space = std::min(heading.find(' '), heading.size());
  RichText text;
  RunStyle style;
  style.size = kHeadingSize;
  style.colour = look.colour;
  text.append(heading.substr(0, space), style);
  style.colour = kHeadingRest;
  text.append(heading.substr(space), style);
  const TextLayout layout = layout_gui_text(text);
  const float room = ImGui::GetContentRegionAvail().x;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max((room - layout.size.x) / 2, 0.0f));
  add_text_layout(layout);
}

}  // namespace

void show_card_row(float width, std::size_t first, const std::vector<CommodityEntry>& tier, const TypeMap& types,
                   const PiDb& pi, std::optional<std::uint64_t>& selected) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // Four columns share the width less three gaps: 600 with a spacing of 8 gives 144. The card
  // height there is 54, so the row takes the empty tile's floor of 68.
  const float column = std::max((width - 3 * spacing) / 4, 1.0f);
  const float height =
      std::max(pi_card_height(column, pack_has_asset("ui/materialblock.png")), kEmptyTileHeight + kFrameBorderRoom);
  ImGui::PushID(static_cast<int>(first));
  ImGui::BeginGroup();
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) ImGui::SameLine(0, spacing);
    const std::size_t p = first + i;
    if (p < tier.size()) {
      // A card's cell is identified by its type id; an empty cell has none and uses its index.
      ImGui::PushID(std::to_string(tier[p].first).c_str());
    } else {
      ImGui::PushID(static_cast<int>(i));
    }
    ImGui::BeginChild("column", ImVec2(column, height), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
    if (p < tier.size()) {
      const std::uint64_t id = tier[p].first;
      // Cards already drawn in this frame keep their old look until the next one.
      if (draw_pi_card(pi, types, id, selected == id).clicked) selected = id;
    } else {
      draw_empty_tile();
    }
    ImGui::EndChild();
    ImGui::PopID();
  }
  // The group makes the row a single item, so whatever follows starts below all four cells.
  ImGui::EndGroup();
  ImGui::PopID();
}

void show_colonies_tiers(const CommodityColumns& columns, const TypeMap& types, const PiDb& pi,
                         std::optional<std::uint64_t>& selected) {
  for (std::size_t t = 0; t < columns.size(); ++t) {
    const std::vector<CommodityEntry>& tier = columns[t];
    if (tier.empty()) continue;
    // Row positions start at 0 again in each tier, so the tier has to be part of the id.
    ImGui::PushID(static_cast<int>(t));
    if (t > 0) {
      ImGui::Dummy(ImVec2(0, 2));
      ImGui::Separator();
      ImGui::Dummy(ImVec2(0, 2));
    }
    show_tier_heading(kTierLooks[t]);
    ImGui::Dummy(ImVec2(0, 4));
    for (std::size_t r = 0; r < tier.size(); r += 4) {
      const float room = ImGui::GetContentRegionAvail().x;
      // The row is inset by 14 on each side. With less than 88 of room it stays 60 wide and the
      // inset shrinks, down to 0.
      const float width = std::max(room - 2 * kRowMargin, 60.0f);
      ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max((room - width) / 2, 0.0f));
      show_card_row(width, r, tier, types, pi, selected);
      ImGui::Dummy(ImVec2(0, 6));
    }
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::PopID();
  }
}

}  // namespace korva
