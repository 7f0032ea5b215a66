#include "map/star_map.h"
#include "map/star_map_state.h"
#include "shell/tab_dispatcher.h"

namespace korva {

namespace {

void show_main_arm(App& app) { draw_star_map(app); }

// The map's tables from the map data, the ticker's lines from the database.
void start_main_arm(App& app, TabStart& start) {
  app.tabs.star_map = make_tab_part<StarMapState>();
  StarMapState& part = star_map_part(app);
  build_star_map_tables(part, app.map);
  part.ticker = std::move(start.db.ticker);
}

}  // namespace

TabArm main_arm() { return {.show = show_main_arm, .start = start_main_arm}; }

}  // namespace korva
