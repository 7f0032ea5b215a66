#include "shell/tab_dispatcher.h"

namespace korva {

// The tab's views join here; until then its area stays empty.
void show_history_arm(App& app) { (void)app; }

}  // namespace korva
