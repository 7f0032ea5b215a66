/*
 * Supplies the industry tab's start and show functions to the tab dispatcher. Starting creates the
 * tab's state and moves the loaded data into it; showing draws the filters, brings the matches and
 * the selection up to date, then draws the chosen item and its materials. That order matters,
 * since each step relies on what the one before it settled.
 */
#include <imgui.h>

#include <string>

#include "database/type_records.h"
#include "shell/tab_dispatcher.h"
#include "text/widget_probe.h"
#include "views/industry/industry_logic.h"
#include "views/industry/industry_state.h"
#include "views/industry/industry_views.h"

namespace korva {

namespace {

// The items come from the database; the Arbitrator is shown first.
void start_industry_arm(App& app, TabStart& start) {
  app.tabs.industry = make_tab_part<IndustryState>();
  IndustryState& part = industry_part(app);
  // The records are moved, not copied, so later code must read them from the tab's state and not
  // from start.db.
  part.industry = std::move(start.db.industry);
  part.hull_icons = std::move(start.db.hull_icons);
  for (std::size_t i = 0; i < part.industry.items.size(); ++i) {
    if (lookup_type_name(app.types, part.industry.items[i].product_id) == "Arbitrator") {
      part.selected_item = i;
      break;
    }
  }
  start_match_labels(app);
}

void show_industry_arm(App& app) {
  IndustryState& part = industry_part(app);
  show_industry_filters(app);
  repair_industry_filters(app);
  ImGui::Separator();
  if (part.industry.items.empty()) {
    show_no_industry_data();
    return;
  }
  refresh_industry_matches(app);
  // With no match, the filters stay on screen and nothing is drawn below the separator.
  if (part.matches.empty()) return;
  keep_selection_in_matches(app);
  // Reading the optional without a test relies on keep_selection_in_matches leaving a selection
  // whenever there are matches.
  const std::size_t selected = *part.selected_item;
  if (selected >= part.industry.items.size()) return;
  const IndustryItem& item = part.industry.items[selected];
  ImGui::Dummy(ImVec2(0, 8));
  const std::string_view description = lookup_type_desc(app.types, item.product_id);
  const float text_width =
      item_description_width(ImGui::GetContentRegionAvail().x, ImGui::GetStyle().ItemSpacing.x);
  std::optional<std::size_t> picked;
  const PriceBoard prices = price_board(app);
  const std::string face = industry_face_label(app, selected);
  show_industry_item(item, app.types, part.hull_icons, part.selected_item, description,
                     ItemChoices{part.matches, part.match_rows, face, part.industry.items}, picked, prices, text_width);
  ImGui::Dummy(ImVec2(0, 10));
  ImGui::BeginChild("industry_materials", ImVec2(0, 0), false);
  show_material_groups(item, app.types, prices);
  ImGui::EndChild();
  probe_control(ControlKind::Area, "industry_materials");  // the material area scrolls by wheel
  // The pick is applied last because the item, description and face drawn above all belong to the
  // old selection; the new one shows on the next frame.
  if (picked) part.selected_item = *picked;
}

}  // namespace

TabArm industry_arm() { return {.show = show_industry_arm, .start = start_industry_arm}; }

}  // namespace korva
