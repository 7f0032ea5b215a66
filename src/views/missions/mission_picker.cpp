/*
 * Draws a row of two combo boxes, one filtering missions by level and one choosing a mission. The
 * level box writes straight into the caller's filter and runs first, so the mission list below it
 * already uses the new level in the same frame. A mission choice is only recorded in the pick
 * report; the selection itself stays as it was for the caller to update. List rows follow the
 * given order, whose entries are positions into both the missions and their labels.
 */
#include "views/missions/mission_picker.h"

#include <algorithm>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "text/text_styles.h"
#include "ui/pack_images.h"
#include "ui/themed.h"
#include "ui/tooltip.h"
#include "views/missions/missions_logic.h"

namespace korva {
namespace {

constexpr float kLevelComboWidth = 78.0f;
constexpr float kListItemSpacing = 2.0f;
constexpr float kFactionIconSize = 14.0f;

// "-" clears the filter. Levels 1 to 5 are always listed, but those not offered for the missions
// and the selected name are greyed out and cannot be clicked, so the list keeps its length.
void show_level_filter(const std::vector<Mission>& missions, std::optional<std::uint8_t>& mission_level,
                       const std::optional<std::string>& selected_name) {
  if (themed_combo_item("-", !mission_level.has_value())) mission_level.reset();
  const std::optional<std::string_view> name =
      selected_name ? std::optional<std::string_view>(*selected_name) : std::nullopt;
  for (std::uint8_t level = 1; level <= 5; ++level) {
    ImGui::PushID(level);
    const bool offered = level_offered(missions, level, name);
    ImGui::BeginDisabled(!offered);
    const std::string label = std::to_string(level);
    const bool selected = mission_level == level;
    if (themed_combo_item(label, selected) && !selected) mission_level = level;
    ImGui::EndDisabled();
    ImGui::PopID();
  }
}

// The enemy faction's icon in the room the list row kept free at its right end,
// centred on the row's height; the next row starts where it would without it.
void show_row_icon(const std::string& faction) {
  // The item rectangle is that of the last item drawn, so this has to run directly after the list
  // row, before anything else is submitted.
  const ImVec2 row_min = ImGui::GetItemRectMin();
  const ImVec2 row_max = ImGui::GetItemRectMax();
  const ImGuiStyle& style = ImGui::GetStyle();
  ImGui::SetCursorScreenPos(
      ImVec2(row_max.x + style.ItemSpacing.x, row_min.y + (row_max.y - row_min.y - kFactionIconSize) * 0.5f));
  const Response icon = show_pack_image(pack_image(faction_icon_path(faction), kFactionIconSize));
  show_tooltip(icon, tip_text(faction));
  // Moved by hand, so the list does not count the spacing after its last row as content.
  ImGui::GetCurrentWindow()->DC.CursorPos = ImVec2(row_min.x, row_max.y + style.ItemSpacing.y);
}

void list_mission_rows(const std::vector<Mission>& missions, std::optional<std::uint8_t> mission_level,
                       const std::optional<std::size_t>& selected_mission,
                       const std::vector<std::string>& mission_labels, const std::vector<std::size_t>& mission_order,
                       MissionPick& pick) {
  if (themed_combo_item("-", !selected_mission.has_value())) pick.cleared = true;
  for (std::size_t position : mission_order) {
    // An order entry beyond either list is skipped, as the position indexes both of them.
    if (position >= missions.size() || position >= mission_labels.size()) continue;
    const Mission& mission = missions[position];
    if (!mission_passes_level(mission, mission_level)) continue;
    // The position serves as the ID, so missions with equal labels still get separate rows.
    ImGui::PushID(static_cast<int>(position));
    if (themed_combo_item(mission_labels[position], selected_mission == position, kFactionIconSize)) {
      pick.chosen = position;
    }
    show_row_icon(mission.enemy_faction);
    ImGui::PopID();
  }
}

}  // namespace

void show_mission_picker(const std::vector<Mission>& missions, std::optional<std::uint8_t>& mission_level,
                         const std::optional<std::size_t>& selected_mission,
                         const std::vector<std::string>& mission_labels, const std::vector<std::size_t>& mission_order,
                         const std::optional<std::string>& selected_name, MissionPick& pick) {
  ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 padding = style.FramePadding;
  // Buttons and combo boxes of this row stand 1.25 times as tall.
  const float frame_height = ImGui::GetFrameHeight();
  // Half of the extra quarter goes above the text and half below: a frame height of 20 adds 2.5 on
  // each side and gives 25. The original height is read before the push, as the push changes it.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(padding.x, padding.y + (frame_height * 0.25f) / 2.0f));

  ImGui::AlignTextToFramePadding();
  show_label(title_text("LEVEL"));
  ImGui::SameLine();
  const std::string level_text = mission_level ? std::to_string(*mission_level) : std::string("-");
  if (begin_themed_combo("mission_level", level_text, kLevelComboWidth, paint_combo_arrow)) {
    // Tightens only the vertical gap between list rows. It is pushed and popped inside the open
    // list, so the row outside keeps its spacing.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(style.ItemSpacing.x, kListItemSpacing));
    show_level_filter(missions, mission_level, selected_name);
    ImGui::PopStyleVar();
    end_themed_combo();
  }
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  show_label(title_text("MISSION"));
  ImGui::SameLine();
  // Leaves 300 units free to the right, but never goes below 190: 800 available gives 500, while
  // 400 gives 190 rather than 100.
  const float width = std::max(ImGui::GetContentRegionAvail().x - 300.0f, 190.0f);
  // A selection past the end of the labels is previewed as "-", like no selection.
  const bool has_selection = selected_mission && *selected_mission < mission_labels.size();
  const std::string_view preview = has_selection ? std::string_view(mission_labels[*selected_mission]) : "-";
  if (begin_themed_combo("mission_pick", preview, width, paint_combo_arrow)) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(style.ItemSpacing.x, kListItemSpacing));
    list_mission_rows(missions, mission_level, selected_mission, mission_labels, mission_order, pick);
    ImGui::PopStyleVar();
    end_themed_combo();
  }
  ImGui::PopStyleVar();
}

}  // namespace korva
