/*
 * Draws one enemy group of a mission: a header with faction and tags, a wrapping row of hull
 * counts, then the unit cards two to a row. The units stay in the group's own order; the cards
 * follow a separate list of indices sorted by bounty. Each card is an invisible button laid down
 * first, with its picture and text drawn over it, so the whole area gives one hover for the lore
 * tooltip. A card has two looks, depending on whether the block picture is in the data pack.
 */
#include "views/missions/mission_enemies.h"

#include <algorithm>
#include <span>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "data_pack/data_pack.h"
#include "json/unicode_text.h"
#include "text/font_registry.h"
#include "text/number_format.h"
#include "text/rich_text_paint.h"
#include "text/text_format.h"
#include "text/text_styles.h"
#include "text/widget_probe.h"
#include "ui/pack_images.h"
#include "ui/texture_cache.h"
#include "ui/theme.h"
#include "ui/theme_colours.h"
#include "ui/themed.h"
#include "ui/tooltip.h"
#include "views/missions/mission_frames.h"
#include "views/missions/mission_tags.h"
#include "views/missions/missions_logic.h"

namespace korva {
namespace {

constexpr Colour kHullTint = colours::missions_hull_tint;
constexpr Colour kBlockTint = colours::missions_block_tint;
constexpr Colour kUnitNameColour = colours::missions_unit_name;
constexpr Colour kBountyColour = colours::figure_green;
constexpr Colour kIskColour = colours::isk_blue;
constexpr float kHullIconSize = 22.0f;
constexpr float kUnitIconSize = 54.0f;
constexpr std::string_view kMaterialBlock = "ui/materialblock.png";


// The tooltip must follow the label directly, since it belongs to that label's response. A group
// without a faction goes straight on to its tags.
void show_group_header(std::size_t position, const Group& group, const TextMap& factions) {
  ImGui::AlignTextToFramePadding();
  const Response vector = show_label(coloured("VECTOR-" + std::to_string(position), theme().default_text), 200);
  show_tooltip(vector, tip_text(group.label));
  if (group.faction) {
    ImGui::SameLine();
    show_faction_icon(*group.faction, 22, factions);
  }
  ImGui::SameLine();
  show_tag_row(group.tags, 22);
}

// Space above the count that lowers it beside the taller hull icon.
constexpr float kChipTopSpace = 5.0f;
constexpr float kChipGap = 8.0f;

// The chips in a row that wraps: each follows the last one on its line while it
// fits before the column's right edge, else it starts the next line.
void show_hull_counts(const std::vector<HullEntry>& tally, const Group& group) {
  const float right = region_right();
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  for (std::size_t i = 0; i < tally.size(); ++i) {
    const HullEntry& entry = tally[i];
    const StyledText count = coloured(hull_count_text(entry, tally.size(), group) + "\u00d7", theme().strong_text);
    const TextLayout count_layout = layout_gui_text(plain_rich_text(count.text, resolve_style(count, label_defaults())));
    // The width is worked out before drawing because the wrap test needs it: a count 20 wide with
    // a spacing of 8 and the 22 unit icon makes 50.
    const float chip_width = count_layout.size.x + spacing + kHullIconSize;
    if (i > 0) {
      // SameLine comes first so the cursor shows where the chip would start. At 260, a chip of 50
      // would end at 310; with the right edge at 300, NewLine undoes the SameLine and the chip
      // starts the next line.
      ImGui::SameLine(0, kChipGap);
      if (ImGui::GetCursorScreenPos().x + chip_width > right) ImGui::NewLine();
    }
    ImGui::PushID(static_cast<int>(i));
    // The outer group makes the chip one item for the next SameLine. The inner one stacks the top
    // space and the count, so the icon goes beside both and not lower down with the count.
    ImGui::BeginGroup();
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(0, kChipTopSpace));
    add_text_layout(count_layout);
    ImGui::EndGroup();
    ImGui::SameLine();
    PackImage icon = pack_image("ships/" + to_lower(entry.hull) + ".png", kHullIconSize);
    icon.tint = to_imu32(kHullTint);
    show_tooltip(show_pack_image(icon), tip_text(entry.hull));
    ImGui::EndGroup();
    ImGui::PopID();
  }
}

// Starts far enough left for the number to end 16 units inside the region's right edge. With that
// edge at 400, a number of 60, "ISK" of 24 and a spacing of 8, "ISK" starts at 384 - 60 - 8 - 24 =
// 292 and the number at 324.
void show_isk_amount(std::uint64_t amount) {
  // Laid out from the right: the number, then "ISK" to its left.
  const std::string number = format_thousands(amount);
  const float number_width = ImGui::CalcTextSize(number.c_str()).x;
  const float isk_width = ImGui::CalcTextSize("ISK").x;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float right = region_right() - 16;
  const float y = ImGui::GetCursorScreenPos().y;
  ImGui::SetCursorScreenPos(ImVec2(right - number_width - spacing - isk_width, y));
  // The extra 4 units leave slack over the measured width, so the text is not wrapped at its own
  // edge.
  show_label(coloured("ISK", kIskColour), isk_width + 4);
  ImGui::SameLine();
  show_label(coloured(number, kBountyColour), number_width + 4);
}

void show_enemy_name_row(const Unit& unit) {
  ImGui::BeginGroup();
  fit_bold_text(unit.name, kUnitNameColour);
  // A spacer pushes the bounty towards the bottom of the area, keeping 18 units for its line: 40
  // units left give a spacer of 22. A long name that leaves less than 18 gets a spacer of zero.
  ImGui::Dummy(ImVec2(0, std::max(ImGui::GetContentRegionAvail().y - 18, 0.0f)));
  // A bounty that is present but 0 still prints as an amount; the dash stands for an absent one.
  if (unit.bounty_isk) {
    show_isk_amount(*unit.bounty_isk);
  } else {
    const TextLayout dash = layout_gui_text(plain_rich_text("-", label_defaults()));
    const float right = region_right() - 16;
    ImGui::SetCursorScreenPos(ImVec2(right - dash.size.x, ImGui::GetCursorScreenPos().y));
    add_text_layout(dash);
  }
  ImGui::EndGroup();
}

// Lore is looked up by the unit's exact name, and a unit without an entry gets a fixed sentence
// instead.
void show_unit_lore(const Unit& unit, const TextMap& enemies, float width) {
  const float wrap = std::min(width, kFactionCardWidth);
  show_label(coloured(unit.name, kTipTextColour), wrap);
  const auto lore = enemies.find(unit.name);
  show_label(coloured(lore != enemies.end() ? split_sentences(lore->second) : std::string("no lore on record"),
                      kTipTextColour),
             wrap);
}

// The height depends on both the width and the look, so the choice of look comes before any
// layout.
void show_unit_card(const Unit& unit, const std::string& hull_text, const TextMap& enemies) {
  const AssetQuery packed = [](std::string_view path) { return pack_has_asset(path); };
  const bool block = picture_packed(kMaterialBlock, packed);
  const std::string icon = unit_icon_path(unit, hull_text, packed);
  const float w = ImGui::GetContentRegionAvail().x;
  const float h = unit_card_height(w, block);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + w, min.y + h);
  // ImGui does not accept a zero-sized button, hence the minimum width of 1. The response is kept
  // in `card` now because the items drawn later replace this one as the last item.
  ImGui::InvisibleButton("unit_card", ImVec2(std::max(w, 1.0f), h));
  probe_control(ControlKind::Button, unit.name);
  const Response card = item_response();
  ImDrawList& list = *ImGui::GetWindowDrawList();
  if (block) {
    paint_pack_picture(list, kMaterialBlock, min, max, to_imu32(kBlockTint));
    // The picture's icon area is given as fractions of the card, so it scales with it: at a width
    // of 300 it runs from 7.68 to 93.84, and the text starts 8 further right at 101.84.
    const ImVec2 icon_min(min.x + 0.0256f * w, min.y + 0.087f * h);
    const ImVec2 icon_max(min.x + 0.3128f * w, min.y + 0.8986f * h);
    paint_block_icon(list, icon, icon_min, icon_max);
    const ImVec2 text_min(min.x + 0.3128f * w + 8, min.y + 5);
    const ImVec2 text_max(max.x - 8, max.y - 5);
    ImGui::SetCursorScreenPos(text_min);
    // NoInputs lets the mouse through to the button beneath; without it the child would take the
    // hover and the tooltip would fail over the text.
    ImGui::BeginChild("unit_text", ImVec2(text_max.x - text_min.x, text_max.y - text_min.y), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs);
    show_enemy_name_row(unit);
    ImGui::EndChild();
  } else {
    // Without the block picture, a themed frame is drawn from the button's own corner. Its child
    // is 12 units taller than the button, which the final cursor move adds back.
    ImGui::SetCursorScreenPos(min);
    ImGui::BeginChild("unit_frame", ImVec2(w, h + 12), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs);
    begin_themed_frame({colours::card_fill, {1.0f, colours::enemy_card_border}, 4.0f, ImVec2(6, 6)});
    show_pack_image(pack_image(icon, kUnitIconSize));
    ImGui::SameLine(0, 6);
    ImGui::BeginChild("unit_text", ImVec2(std::max(w - kUnitIconSize - 24, 1.0f), kUnitIconSize), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs);
    show_enemy_name_row(unit);
    ImGui::EndChild();
    end_themed_frame();
    ImGui::EndChild();
  }
  // Places the cursor under whichever look was drawn. The empty item after it makes ImGui count
  // the new position in the parent's extent.
  ImGui::SetCursorScreenPos(ImVec2(min.x, max.y + (block ? 0 : 12)));
  ImGui::Dummy(ImVec2(w, 0));
  show_tooltip_body(card, [&](float width) { show_unit_lore(unit, enemies, width); });
}

// One grid row: the first unit in the left column, the second (if any) in the right.
void show_group_units(const Group& group, std::span<const std::size_t> row, const TextMap& enemies) {
  // EndTable may be called only when BeginTable returned true, so a skipped table leaves at once.
  if (!ImGui::BeginTable("units", 2, ImGuiTableFlags_SizingStretchSame)) return;
  ImGui::TableNextRow();
  for (std::size_t c = 0; c < row.size(); ++c) {
    ImGui::TableSetColumnIndex(static_cast<int>(c));
    // Every card uses the same button name, so the unit's index in the group keeps the ids within
    // a row apart.
    ImGui::PushID(static_cast<int>(row[c]));
    const Unit& unit = group.units[row[c]];
    show_unit_card(unit, unit_hull_text(unit, group), enemies);
    ImGui::PopID();
  }
  ImGui::EndTable();
}

}  // namespace

// `position` is the number printed after "VECTOR-" in the header.
void show_group_card(std::size_t position, const Group& group, const TextMap& factions, const TextMap& enemies) {
  ImGui::BeginGroup();
  const float width = ImGui::GetContentRegionAvail().x;
  // An empty item of full width, so the group spans the column even when its header and chips are
  // narrower.
  ImGui::Dummy(ImVec2(width, 0));
  show_group_header(position, group, factions);
  const std::vector<HullEntry> tally = hull_tally(group);
  ImGui::Dummy(ImVec2(0, 4));
  show_hull_counts(tally, group);
  ImGui::Dummy(ImVec2(0, 4));
  const std::vector<std::size_t> order = units_by_bounty(group.units);
  // Five units give rows starting at 0, 2 and 4 with 2, 2 and 1 cards. Each span points into
  // `order`, which must stay unchanged while the rows are drawn.
  for (std::size_t row = 0; row < order.size(); row += 2) {
    ImGui::PushID(static_cast<int>(row));
    show_group_units(group, std::span<const std::size_t>(order).subspan(row, std::min<std::size_t>(2, order.size() - row)),
                     enemies);
    ImGui::PopID();
    ImGui::Dummy(ImVec2(0, 4));
  }
  ImGui::EndGroup();
}

}  // namespace korva
