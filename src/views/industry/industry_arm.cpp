#include <imgui.h>

#include <string>

#include "database/type_records.h"
#include "shell/tab_dispatcher.h"
#include "text/widget_probe.h"
#include "views/industry/industry_logic.h"
#include "views/industry/industry_views.h"

namespace korva {

namespace {

void start_industry_arm(App& app) { start_match_labels(app); }

void show_industry_arm(App& app) {
  show_industry_filters(app);
  repair_industry_filters(app);
  ImGui::Separator();
  if (app.industry.items.empty()) {
    show_no_industry_data();
    return;
  }
  refresh_industry_matches(app);
  if (app.industry_matches.empty()) return;
  keep_selection_in_matches(app);
  const std::size_t selected = *app.selected_industry_item;
  if (selected >= app.industry.items.size()) return;
  const IndustryItem& item = app.industry.items[selected];
  ImGui::Dummy(ImVec2(0, 8));
  const std::string_view description = lookup_type_desc(app.types, item.product_id);
  const float text_width =
      item_description_width(ImGui::GetContentRegionAvail().x, ImGui::GetStyle().ItemSpacing.x);
  std::optional<std::size_t> picked;
  const PriceBoard prices = price_board(app);
  const std::string face = industry_face_label(app, selected);
  show_industry_item(item, app.types, app.hull_icons, app.selected_industry_item, description,
                     ItemChoices{app.industry_matches, app.industry_match_rows, face, app.industry.items}, picked, prices, text_width);
  ImGui::Dummy(ImVec2(0, 10));
  ImGui::BeginChild("industry_materials", ImVec2(0, 0), false);
  show_material_groups(item, app.types, prices);
  ImGui::EndChild();
  probe_control(ControlKind::Area, "industry_materials");  // the material area scrolls by wheel
  if (picked) app.selected_industry_item = *picked;
}

}  // namespace

TabArm industry_arm() { return {.show = show_industry_arm, .start = start_industry_arm}; }

}  // namespace korva
