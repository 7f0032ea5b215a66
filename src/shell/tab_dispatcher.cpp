#include "shell/tab_dispatcher.h"

#include "feeds/feed_tables.h"
#include "feeds/web_clock.h"

namespace korva {

PriceBoard price_board(const App& app) {
  const TradeHub& hub = trade_hub(app.market_hub);
  PriceBoard board{&app.prices, &app.price_times, &app.price_outstanding, hub.hub_name, web_now()};
  board.failed = &app.price_failed;
  // While a round runs, the retry of what failed in it is not planned yet.
  board.retry_at = app.price_rx ? 0.0 : app.price_report.retry_at;
  board.region_name = hub.region_name;
  return board;
}

void show_current_tab(App& app) {
  switch (app.current_tab) {
    case Tab::Missions: show_missions_arm(app); break;
    case Tab::Mining: show_mining_arm(app); break;
    case Tab::Industry: show_industry_arm(app); break;
    case Tab::History: show_history_arm(app); break;
    case Tab::Colonies: show_colonies_arm(app); break;
    case Tab::Journal: show_journal_arm(app); break;
    case Tab::Main: show_main_arm(app); break;
    case Tab::Root: show_root_arm(app); break;
  }
}

}  // namespace korva
