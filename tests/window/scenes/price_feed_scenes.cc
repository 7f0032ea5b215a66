// The price feed's states for the screenshots: the DEEP FEED card after a round
// that priced everything, one where some types failed, one cut short with its
// retry, one that waits for the market's rate limit, one refused by a certificate,
// one whose book could not be read whole, one whose book was far smaller than the
// last complete round's (its smaller book offered, and taken), and a restart that stands on the stored prices; INDUSTRY with prices three days old and a material the feed has no price
// for; INDUSTRY and MINING offline (every request failed), with a held price among
// failed ones, and with types the hub has no sell order for; MINING while the feed
// waits and INDUSTRY behind a refused certificate; the HOURLY FEEDS card over ROOT
// after failed rounds, and while the feeds wait.
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "scene.h"
#include "views/industry/industry_state.h"
#include "views/mining/mining_state.h"
#include "web/web_clock.h"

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

ImVec2 hourly_feeds_gauge() {
  const ImVec2 deep = deep_feed_gauge();
  return ImVec2(deep.x - 28, deep.y);
}

// Offline: the first round ran into failures and ended; every type failed, and the
// feed tries again in three minutes.
void offline(App& app) {
  app.price_outstanding.clear();
  app.price_failed = HashSet<std::uint64_t>(app.price_type_ids.begin(), app.price_type_ids.end());
  app.price_report = PriceRoundReport{PriceRoundState::Failed, 0, app.price_type_ids.size(),
                                      app.price_type_ids.size(), web_now() - 60, web_now() + 180};
}

// Everything priced but the given types, which the hub has no sell order for.
void priced_but(App& app, std::span<const std::uint64_t> unsold) {
  app.price_outstanding.clear();
  app.price_failed.clear();
  double price = 4.5;
  for (const std::uint64_t type_id : app.price_type_ids) {
    if (std::find(unsold.begin(), unsold.end(), type_id) != unsold.end()) continue;
    app.prices[type_id] = price;
    app.price_times[type_id] = web_now();
    price = price > 1e6 ? 4.5 : price * 1.7;
  }
}

std::vector<std::uint64_t> item_types(const App& app) {
  std::vector<std::uint64_t> types;
  if (!industry_part(app).selected_item) return types;
  const IndustryItem& item = industry_part(app).industry.items[*industry_part(app).selected_item];
  types.push_back(item.product_id);
  for (const Material& material : item.materials) types.push_back(material.type_id);
  return types;
}

void mining_family(App& app) {
  app.current_tab = Tab::Mining;
  if (!mining_part(app).asteroid_families.empty()) mining_part(app).selected_ore_family = mining_part(app).asteroid_families[0].family;
  mining_part(app).selected_grade = 1;
}

const bool registered_offline =
    register_scene({"industry_prices_failed",
                    [](App& app) {
                      app.current_tab = Tab::Industry;
                      offline(app);
                    },
                    [](App&, int) { scene_pointer(ImVec2(150, 205)); }, 8}) &&
    register_scene({"industry_held_among_failed",
                    [](App& app) {
                      app.current_tab = Tab::Industry;
                      offline(app);
                      const std::vector<std::uint64_t> types = item_types(app);
                      // Held from an earlier round, two days old: the product and every other material.
                      for (std::size_t i = 0; i < types.size(); i += 2) {
                        app.prices[types[i]] = i == 0 ? 812'000'000.0 : 6.5 * static_cast<double>(i);
                        app.price_times[types[i]] = web_now() - 2 * 86400;
                      }
                    },
                    [](App&, int) { scene_pointer(ImVec2(140, 226)); }, 8}) &&
    register_scene({"industry_no_sell_order",
                    [](App& app) {
                      app.current_tab = Tab::Industry;
                      const std::vector<std::uint64_t> types = item_types(app);
                      std::vector<std::uint64_t> unsold;
                      if (!types.empty()) unsold.push_back(types[0]);
                      if (types.size() > 2) unsold.push_back(types[2]);
                      priced_but(app, unsold);
                    },
                    [](App&, int) { scene_pointer(ImVec2(140, 208)); }, 8}) &&
    register_scene({"mining_prices_failed",
                    [](App& app) {
                      mining_family(app);
                      offline(app);
                    },
                    [](App&, int) { scene_pointer(ImVec2(80, 316)); }, 8}) &&
    register_scene({"mining_no_sell_order",
                    [](App& app) {
                      mining_family(app);
                      std::vector<std::uint64_t> unsold;
                      if (mining_part(app).selected_ore_family)
                        for (const std::optional<OreGrade>& g : mining_part(app).mining.families[*mining_part(app).selected_ore_family].grades)
                          if (g) unsold.push_back(g->type_id);
                      priced_but(app, unsold);
                    },
                    [](App&, int) { scene_pointer(ImVec2(80, 316)); }, 8}) &&
    register_scene({"root_hourly_failed",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      // Offline since the start: the kills never came; the militia feed held
                      // from before the restart; the gate traffic came.
                      app.kills_schedule = SweepSchedule{0, 2, web_now() - 90, web_now() + 30};
                      app.feed_schedules["fw_systems"] = SweepSchedule{0, 1, web_now() - 40, web_now() + 20};
                      app.feed_status["fw_systems"] = "June 1st, 126 YC  09:12:40";
                      app.feed_status["system_jumps"] = "June 1st, 126 YC  10:02:11";
                    },
                    [](App&, int) { scene_pointer(hourly_feeds_gauge()); }, 8});

// The last round stopped: the client waits for the market's rate limit, or the
// certificate was refused; every type is waiting or failed.
void stopped(App& app, PriceRoundState state, WebWait wait, WebTls tls) {
  offline(app);
  app.price_report.state = state;
  app.price_report.wait = wait;
  app.price_report.tls = tls;
}

const bool registered_stops =
    register_scene({"deep_feed_waiting",
                    [](App& app) {
                      round_ended(app, PriceRoundState::Waiting, 0, app.price_type_ids.size());
                      app.price_report.wait = WebWait::RateReserve;
                      app.price_report.retry_at = web_now() + 14 * 60;
                    },
                    over_deep_feed, 8}) &&
    register_scene({"deep_feed_certificate",
                    [](App& app) {
                      round_ended(app, PriceRoundState::Failed, 0, app.price_type_ids.size());
                      app.price_report.tls = WebTls::Refused;
                    },
                    over_deep_feed, 8}) &&
    register_scene({"deep_feed_book_not_whole",
                    [](App& app) {
                      round_ended(app, PriceRoundState::Failed, 0, app.price_type_ids.size());
                      app.price_report.book_not_whole = true;
                      app.price_report.skipped_orders = 3;
                    },
                    over_deep_feed, 8}) &&
    register_scene({"deep_feed_short_book",
                    [](App& app) {
                      round_ended(app, PriceRoundState::Failed, 0, app.price_type_ids.size());
                      app.market_hub = 2;  // the longest region name
                      app.price_report.short_book = ShortBook{4127, 4821930};
                      app.price_report.skipped_orders = 3;
                    },
                    over_deep_feed, 8}) &&
    register_scene({"deep_feed_smaller_book_taken",
                    [](App& app) {
                      round_ended(app, PriceRoundState::Failed, 0, app.price_type_ids.size());
                      app.market_hub = 2;
                      app.price_report.short_book = ShortBook{4127, 4821930};
                      app.price_report.book_taken = true;
                      app.price_report.retry_at = web_now() + 95;
                    },
                    over_deep_feed, 8}) &&
    register_scene({"deep_feed_standing",
                    [](App& app) {
                      round_ended(app, PriceRoundState::Standing, app.price_type_ids.size(), 0);
                      app.price_report.stood_on = web_now() - 3600;
                      app.price_report.retry_at = web_now() + 11 * 3600;
                    },
                    over_deep_feed, 8}) &&
    register_scene({"mining_prices_waiting",
                    [](App& app) {
                      mining_family(app);
                      stopped(app, PriceRoundState::Waiting, WebWait::RateReserve, WebTls::None);
                    },
                    [](App&, int) { scene_pointer(ImVec2(80, 316)); }, 8}) &&
    register_scene({"industry_prices_certificate",
                    [](App& app) {
                      app.current_tab = Tab::Industry;
                      stopped(app, PriceRoundState::Failed, WebWait::None, WebTls::NotYetValid);
                    },
                    [](App&, int) { scene_pointer(ImVec2(150, 205)); }, 8}) &&
    register_scene({"root_hourly_waiting",
                    [](App& app) {
                      app.current_tab = Tab::Root;
                      app.kills_schedule = SweepSchedule{.failed_at = web_now() - 30, .retry_at = web_now() + 120,
                                                         .wait = WebWait::RateLimited};
                      app.feed_schedules["fw_systems"] =
                          SweepSchedule{.failures = 1, .failed_at = web_now() - 40, .retry_at = web_now() + 20,
                                        .tls = WebTls::Refused};
                      app.feed_status["system_jumps"] = "June 1st, 126 YC  10:02:11";
                    },
                    [](App&, int) { scene_pointer(hourly_feeds_gauge()); }, 8});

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
                      if (!industry_part(app).selected_item) return;
                      const IndustryItem& item = industry_part(app).industry.items[*industry_part(app).selected_item];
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
