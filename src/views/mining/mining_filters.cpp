/*
 * Draws the SECURITY and MINERAL combos side by side and writes a pick straight into the tab's
 * state. Each list is built from the other filter's current value, so beside its "-" entry it
 * offers only what some ore family still matches. The tab repairs the filters right after this
 * call.
 */
#include <imgui.h>

#include "json/unicode_text.h"
#include "text/text_styles.h"
#include "ui/themed.h"
#include "views/mining/mining_logic.h"
#include "views/mining/mining_predicates.h"
#include "views/mining/mining_views.h"

namespace korva {

namespace {

constexpr float kMiningComboWidth = 230.0f;

void title_in_row(std::string_view text) {
  show_label(title_text(text));
  ImGui::SameLine();
}

}  // namespace

void show_mining_filters(MiningState& part) {
  // Keeps the table index within 5 for drawing only; the stored value is left for
  // repair_mining_filters to correct.
  const std::uint8_t space = part.space > 5 ? 5 : part.space;
  ImGui::AlignTextToFramePadding();
  title_in_row("SECURITY");
  if (begin_themed_combo("mining_security", space_class_table[space].label, kMiningComboWidth, paint_combo_arrow)) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
    for (std::uint8_t choice : mining_space_choices(part.mining, part.mineral)) {
      // Scopes each entry's id by its class number, so entries stay distinct whatever their
      // labels.
      ImGui::PushID(choice);
      if (themed_combo_item(space_class_table[choice].label, choice == space)) part.space = choice;
      ImGui::PopID();
    }
    ImGui::PopStyleVar();
    end_themed_combo();
  }
  ImGui::SameLine();
  title_in_row("MINERAL");
  const std::string face = part.mineral ? to_upper(*part.mineral) : std::string("-");
  if (begin_themed_combo("mining_mineral", face, kMiningComboWidth, paint_combo_arrow)) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
    if (themed_combo_item("-", !part.mineral)) part.mineral.reset();
    // Runs after the SECURITY combo, so a class picked in this same frame already narrows this
    // list.
    for (const std::string& mineral : mining_mineral_choices(part.mining, part.space)) {
      ImGui::PushID(mineral.c_str());
      if (themed_combo_item(to_upper(mineral), part.mineral == mineral)) part.mineral = mineral;
      ImGui::PopID();
    }
    ImGui::PopStyleVar();
    end_themed_combo();
  }
}

}  // namespace korva
