// INDUSTRY states for the screenshots: an item whose materials fill several groups,
// priced at a hub other than Jita, with a material block's hover card; the same item
// before any price has arrived.
#include "scene.h"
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
                    nullptr, 8});

}  // namespace
}  // namespace korva
