// Every control of every tab driven once through the real frames: nothing aborts
// (the GUI's own checks are on), every step passes the frame checks (texts, places,
// pictures, drags), no picture drawn on the way is missing from the pack (the
// placeholder box), and the pilot file still reads back afterwards.
#include <gtest/gtest.h>

#include <cstdio>

#include "shell/window_frame.h"
#include "support/ui_harness.h"
#include "ui/texture_cache.h"

namespace korva {
namespace {

class WalkEveryTab : public ::testing::TestWithParam<Tab> {};

TEST_P(WalkEveryTab, DrivesEveryControlWithoutAborting) {
  test::UiHarness ui;
  const std::vector<std::string> driven = test::walk_every_control(ui, GetParam());
  EXPECT_FALSE(driven.empty());
  std::string list;
  for (const std::string& label : driven) list += (list.empty() ? "" : ", ") + label;
  RecordProperty("driven", list);
  std::printf("driven (%zu): %s\n", driven.size(), list.c_str());
  ui.open_tab(GetParam());
  EXPECT_EQ(ui.app().current_tab, GetParam());
  std::string placeholders;
  for (const std::string& uri : placeholder_uris()) placeholders += uri + "\n";
  EXPECT_EQ(placeholders, "") << "drawn as the placeholder box";
  // The pictures asked for that the pack does not hold, with what stood in for them,
  // for the art or the README to close. Item types drawn with their group's icon are
  // the pack's way and only counted.
  std::string unserved;
  std::size_t by_group = 0;
  for (const std::string& line : ui.unserved_pictures()) {
    if (line.starts_with("types/") && line.find(" -> types/group_") != std::string::npos) {
      ++by_group;
      continue;
    }
    unserved += (unserved.empty() ? "" : ", ") + line;
  }
  RecordProperty("unserved_pictures", unserved);
  std::printf("pictures the pack does not hold: %s; item types drawn with their group's icon: %zu\n",
              unserved.empty() ? "none" : unserved.c_str(), by_group);
  EXPECT_NO_FATAL_FAILURE(ui.saved());
}

std::string tab_name(const ::testing::TestParamInfo<Tab>& info) {
  for (const TabCell& cell : kTabCells)
    if (cell.tab == info.param) return std::string(cell.label);
  return "tab";
}

INSTANTIATE_TEST_SUITE_P(Tabs, WalkEveryTab,
                         ::testing::Values(Tab::Main, Tab::Missions, Tab::Mining, Tab::Industry, Tab::History,
                                           Tab::Colonies, Tab::Journal, Tab::Root),
                         tab_name);

}  // namespace
}  // namespace korva
