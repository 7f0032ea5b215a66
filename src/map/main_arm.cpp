#include "map/star_map.h"
#include "shell/tab_dispatcher.h"

namespace korva {

void show_main_arm(App& app) { draw_star_map(app); }

}  // namespace korva
