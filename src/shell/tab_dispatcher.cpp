#include "shell/tab_dispatcher.h"

#include "feeds/feed_tables.h"
#include "feeds/web_clock.h"

namespace korva {

PriceBoard price_board(const App& app) {
  return PriceBoard{&app.prices, &app.price_times, &app.price_outstanding, trade_hub(app.market_hub).hub_name,
                    web_now()};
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
