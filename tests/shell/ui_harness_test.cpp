// The headless program harness itself: tabs open through the tab bar, the window
// frame's controls are recorded and work, and the pilot file reads back.
#include <gtest/gtest.h>

#include "shell/window_frame.h"
#include "support/ui_harness.h"

namespace korva {
namespace {

TEST(UiHarness, TabsOpenThroughTheTabBarCells) {
  test::UiHarness ui;
  for (const TabCell& cell : kTabCells) {
    if (!cell.tab) continue;
    ui.open_tab(*cell.tab);
    EXPECT_EQ(ui.app().current_tab, *cell.tab) << cell.label;
  }
}

TEST(UiHarness, TheWindowFramesControlsAreRecordedAndWork) {
  test::UiHarness ui;
  for (const TabCell& cell : kTabCells) EXPECT_NE(ui.probe().find_control(ControlKind::Button, cell.label), nullptr);
  EXPECT_NE(ui.probe().find_control(ControlKind::Area, "winmove"), nullptr);
  ASSERT_TRUE(ui.press(ControlKind::Toggle, "pin"));
  EXPECT_TRUE(ui.app().always_on_top);
  EXPECT_EQ(ui.window().log.back(), WindowCommandKind::AlwaysOnTop);
  ASSERT_TRUE(ui.press(ControlKind::Area, "winmove"));
  EXPECT_EQ(ui.window().log.back(), WindowCommandKind::StartDrag);
  EXPECT_FALSE(ui.press(ControlKind::Button, "no such button"));
}

TEST(UiHarness, TheTabBarsPowerSavesThePilotFile) {
  test::UiHarness ui;
  ui.open_tab(Tab::Root);
  ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
  EXPECT_EQ(ui.window().log.back(), WindowCommandKind::Close);
  EXPECT_TRUE(std::filesystem::exists(ui.data_home() / "data"));
  EXPECT_TRUE(std::filesystem::exists(ui.app().pilot_path_input));
  EXPECT_EQ(ui.saved().market, ui.app().market_hub);
}

}  // namespace
}  // namespace korva
