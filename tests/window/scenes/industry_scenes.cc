// INDUSTRY states for the screenshots: an item whose materials fill several groups,
// priced at a hub other than Jita, with a material block's hover card; the same item
// before any price has arrived; the CLASS and SUBTYPE lists open; the item combo
// naming the product whose shortened name is widest, open and closed.
#include <imgui_internal.h>

#include <cfloat>
#include <string>

#include "database/type_records.h"
#include "scene.h"
#include "shell/font_registry.h"
#include "shell/widgets/text_format.h"
#include "views/industry/industry_logic.h"

namespace korva {
namespace {

// The first item whose materials fall into the most groups.
std::optional<std::size_t> item_with_most_groups(const App& app) {
  std::optional<std::size_t> best;
  std::size_t best_groups = 0;
  for (std::size_t i = 0; i < app.industry.items.size(); ++i) {
    std::size_t groups = 0;
    for (const MaterialGroup& g : material_group_table)
      groups += materials_in_group(app.industry.items[i], g.word, app.types).empty() ? 0 : 1;
    if (groups > best_groups) {
      best = i;
      best_groups = groups;
    }
  }
  return best;
}

// The item whose product name, shortened for the item combo, is widest at its 16 points.
std::optional<std::size_t> item_with_widest_face(const App& app) {
  ImFont* font = font_for(FontFamily::Proportional, 16.0f);
  std::optional<std::size_t> best;
  float widest = 0;
  for (std::size_t i = 0; font != nullptr && i < app.industry.items.size(); ++i) {
    const std::string face = truncate_chars(lookup_type_name(app.types, app.industry.items[i].product_id), 20);
    const float w = font->CalcTextSizeA(16.0f, FLT_MAX, 0.0f, face.c_str(), face.c_str() + face.size()).x;
    if (w > widest) {
      best = i;
      widest = w;
    }
  }
  return best;
}

// The filter row's and the item detail's combo boxes in the window.
const ImVec2 kClassCombo(190, 100);
const ImVec2 kSubtypeCombo(740, 100);
const ImVec2 kItemCombo(200, 144);

// The tab with no list left open by the scene before.
void show_industry(App& app) {
  app.current_tab = Tab::Industry;
  if (!ImGui::GetCurrentContext()->OpenPopupStack.empty()) ImGui::ClosePopupToLevel(0, false);
}

void show_widest_face(App& app) {
  show_industry(app);
  app.selected_industry_item = item_with_widest_face(app);
}

const bool registered =
    register_scene({"industry_item_groups",
                    [](App& app) {
                      app.current_tab = Tab::Industry;
                      app.selected_industry_item = item_with_most_groups(app);
                      app.market_hub = 1;
                      if (!app.selected_industry_item) return;
                      const IndustryItem& item = app.industry.items[*app.selected_industry_item];
                      app.prices[item.product_id] = 2'345'678'901.0;
                      double price = 4.5;
                      for (const Material& m : item.materials) {
                        app.prices[m.type_id] = price;
                        price *= 7.3;
                      }
                    },
                    [](App&, int) { scene_pointer(ImVec2(200, 470)); }, 10}) &&
    register_scene({"industry_no_prices",
                    [](App& app) {
                      app.current_tab = Tab::Industry;
                      app.selected_industry_item = item_with_most_groups(app);
                    },
                    nullptr, 8}) &&
    // The item with the largest material quantity: its long quantities beside the
    // updating notice, and one of them priced.
    register_scene({"industry_large_quantities",
                    [](App& app) {
                      app.current_tab = Tab::Industry;
                      std::uint64_t most = 0;
                      for (std::size_t i = 0; i < app.industry.items.size(); ++i)
                        for (const Material& m : app.industry.items[i].materials)
                          if (m.qty > most) most = m.qty, app.selected_industry_item = i;
                      if (!app.selected_industry_item) return;
                      const IndustryItem& item = app.industry.items[*app.selected_industry_item];
                      if (!item.materials.empty()) app.prices[item.materials.front().type_id] = 1'234'567.0;
                    },
                    nullptr, 8}) &&
    register_scene({"industry_class_list", show_industry, [](App&, int f) { scene_click(kClassCombo, f); }, 10}) &&
    register_scene({"industry_subtype_list", show_industry, [](App&, int f) { scene_click(kSubtypeCombo, f); }, 10}) &&
    register_scene({"industry_item_list", show_widest_face, [](App&, int f) { scene_click(kItemCombo, f); }, 10}) &&
    // Last, so that no list is left open for the scenes of the other tabs.
    register_scene({"industry_item_face", show_widest_face,
                    [](App&, int) { scene_pointer(ImVec2(880, 520)); }, 8});

}  // namespace
}  // namespace korva
