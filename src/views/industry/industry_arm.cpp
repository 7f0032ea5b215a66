#include <imgui.h>

#include <algorithm>

#include "database/type_records.h"
#include "feeds/feed_tables.h"
#include "shell/tab_dispatcher.h"
#include "views/industry/industry_logic.h"
#include "views/industry/industry_views.h"

namespace korva {

void show_industry_arm(App& app) {
  show_industry_filters(app);
  repair_industry_filters(app);
  ImGui::Separator();
  if (app.industry.items.empty()) {
    ImGui::BeginGroup();
    show_no_industry_data();
    ImGui::EndGroup();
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
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float text_width = std::max(
      240.0f, ImGui::GetContentRegionAvail().x - kItemBlockWidth - kItemGap - 10.0f - 2.0f * spacing);
  std::optional<std::size_t> picked;
  show_industry_item(kItemBlockWidth, kItemBlockHeight, item, app.types, app.hull_icons, app.industry.items,
                     app.selected_industry_item, description, kSummaryWidth, app.industry_matches, picked, app.prices,
                     kItemGap, text_width, kItemDescriptionScroll, trade_hub(app.market_hub).hub_name);
  ImGui::Dummy(ImVec2(0, 10));
  ImGui::BeginChild("industry_materials", ImVec2(0, 0), false);
  show_material_groups(item, app.types, app.prices);
  ImGui::EndChild();
  if (picked) app.selected_industry_item = *picked;
}

}  // namespace korva
