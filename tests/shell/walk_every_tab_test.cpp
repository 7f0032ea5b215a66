// Every control of every tab driven once through the real frames: nothing aborts
// (the GUI's own checks are on), no picture drawn on the way is missing from the pack
// (the placeholder box), and the pilot file still reads back afterwards.
#include <gtest/gtest.h>

#include <cstdio>

#include "shell/texture_cache.h"
#include "shell/window_frame.h"
#include "support/ui_harness.h"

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
