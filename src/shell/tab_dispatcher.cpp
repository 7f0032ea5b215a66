/*
 * Walks one fixed table of tab arms, stopping at the current tab to draw and visiting each entry
 * to start or keep; null hooks are skipped.
 */
#include "shell/tab_dispatcher.h"

#include <array>

namespace korva {

namespace {

struct TabEntry {
  Tab tab;
  TabArm arm;
};

const std::array<TabEntry, 8>& tab_table() {
  // Built on the first call, so later frames reuse the same hooks.
  static const std::array<TabEntry, 8> table{{
      {Tab::Missions, missions_arm()},
      {Tab::Mining, mining_arm()},
      {Tab::Industry, industry_arm()},
      {Tab::History, history_arm()},
      {Tab::Colonies, colonies_arm()},
      {Tab::Journal, journal_arm()},
      {Tab::Main, main_arm()},
      {Tab::Root, root_arm()},
  }};
  return table;
}

}  // namespace

void show_current_tab(App& app) {
  for (const TabEntry& entry : tab_table()) {
    if (entry.tab == app.current_tab && entry.arm.show != nullptr) {
      entry.arm.show(app);
      return;
    }
  }
}

void start_tabs(App& app, TabStart& start) {
  for (const TabEntry& entry : tab_table()) {
    // The hooks share one TabStart in table order, so a section one moves out is gone for those
    // after it.
    if (entry.arm.start != nullptr) entry.arm.start(app, start);
  }
}

void keep_what_tabs_hold(App& app) {
  for (const TabEntry& entry : tab_table()) {
    if (entry.arm.keep != nullptr) entry.arm.keep(app);
  }
}

}  // namespace korva
