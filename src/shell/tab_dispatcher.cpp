#include "shell/tab_dispatcher.h"

namespace korva {

// The tabs' views join here as each is built; until then a tab's area stays empty.
void show_current_tab(App& app) {
  switch (app.current_tab) {
    case Tab::Missions:
    case Tab::Mining:
    case Tab::Industry:
    case Tab::History:
    case Tab::Colonies:
    case Tab::Journal:
    case Tab::Main:
    case Tab::Root:
      break;
  }
}

}  // namespace korva
