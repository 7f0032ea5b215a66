#include "map/star_map.h"
#include "shell/tab_dispatcher.h"

namespace korva {

namespace {

void show_main_arm(App& app) { draw_star_map(app); }

}  // namespace

TabArm main_arm() { return {.show = show_main_arm}; }

}  // namespace korva
