// The price feed's states for the screenshots: the DEEP FEED card after a round
// that priced everything, one where some types failed, and one cut short with its
// retry; INDUSTRY with prices three days old and a material the feed has no price
// for.
#include <imgui_internal.h>

#include <cstring>

#include "feeds/web_clock.h"
#include "scene.h"

namespace korva {
namespace {

// The DEEP FEED gauge in window coordinates (its place in the header).
ImVec2 deep_feed_gauge() {
  for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
    if (std::strstr(window->Name, "##header_region") != nullptr && !std::strstr(window->Name, "##tab_content"))
      return ImVec2(window->Pos.x + 258, window->Pos.y + 25);
  return ImVec2(300, 60);
}

void over_deep_feed(App&, int) { scene_pointer(deep_feed_gauge()); }

void round_ended(App& app, PriceRoundState state, std::size_t priced, std::size_t failed) {
  app.current_tab = Tab::Mining;
  app.price_outstanding.clear();
  app.prices_status = "June 1st, 126 YC  09:12:40";
  const std::size_t total = app.price_type_ids.size();
  app.price_report = PriceRoundReport{state, priced, failed, total, web_now() - 120, web_now() + 180};
}

const bool registered =
    register_scene({"deep_feed_all_priced",
                    [](App& app) {
                      round_ended(app, PriceRoundState::AllPriced, app.price_type_ids.size(), 0);
                    },
                    over_deep_feed, 8}) &&
    register_scene({"deep_feed_some_failed",
                    [](App& app) {
                      round_ended(app, PriceRoundState::Partial, app.price_type_ids.size() - 9, 7);
                    },
                    over_deep_feed, 8}) &&
    register_scene({"deep_feed_failed",
                    [](App& app) {
                      round_ended(app, PriceRoundState::Failed, 0, app.price_type_ids.size());
                      app.prices_status.clear();
                    },
                    over_deep_feed, 8}) &&
    register_scene({"industry_old_prices",
                    [](App& app) {
                      app.current_tab = Tab::Industry;
                      app.price_outstanding.clear();  // no round will bring the missing one
                      if (!app.selected_industry_item) return;
                      const IndustryItem& item = app.industry.items[*app.selected_industry_item];
                      const double three_days_ago = web_now() - 3 * 86400;
                      app.prices[item.product_id] = 812'000'000.0;
                      app.price_times[item.product_id] = three_days_ago;
                      double price = 6.5;
                      for (std::size_t i = 1; i < item.materials.size(); ++i) {
                        app.prices[item.materials[i].type_id] = price;
                        app.price_times[item.materials[i].type_id] = i % 2 ? three_days_ago : web_now();
                        price *= 3.1;
                      }
                    },
                    [](App&, int) { scene_pointer(ImVec2(600, 800)); }, 8});

}  // namespace
}  // namespace korva
