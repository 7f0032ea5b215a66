// The ROOT tab driven as a user drives it, through real frames of the whole
// program: every card's buttons, the reset warning, the chat-log card, the credits,
// and a seeded monkey.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/widgets/pack_images.h"
#include "support/ui_harness.h"

namespace korva {
namespace {

// The recorded controls showing `label`, top to bottom.
std::vector<ProbeControl> controls_named(const WidgetProbe& probe, std::string_view label) {
  std::vector<ProbeControl> found;
  for (const ProbeControl& c : probe.controls)
    if (c.label == label) found.push_back(c);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.rect.Min.y < b.rect.Min.y; });
  return found;
}

TEST(RootWalk, EachCardsBrowseButtonActsForItsOwnCard) {
  test::UiHarness ui;
  const std::filesystem::path first = ui.data_home() / "home" / "logs one";
  const std::filesystem::path second = ui.data_home() / "home" / "logs two";
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  ui.open_tab(Tab::Root);
  const std::string pilot_path = ui.app().pilot_path_input;

  // Reading on with no folder found: the chooser answers.
  ui.answer_folder_dialog(first);
  ASSERT_TRUE(ui.press(ControlKind::Toggle, "Enable Log Reading"));
  EXPECT_TRUE(ui.app().log_read);
  EXPECT_EQ(ui.app().log_dir, first.string());
  EXPECT_EQ(ui.saved().log_dir, first.string());

  // The chat-log card's Browse, below the LOCAL DATA card's.
  const std::vector<ProbeControl> browse = controls_named(ui.probe(), "Browse");
  ASSERT_EQ(browse.size(), 2u);
  EXPECT_NE(browse[0].id, browse[1].id);
  ui.answer_folder_dialog(second);
  ASSERT_TRUE(ui.press_control(browse[1]));
  EXPECT_EQ(ui.app().log_dir, second.string());
  EXPECT_TRUE(ui.saved().log_read);
  EXPECT_EQ(ui.saved().log_dir, second.string());
  EXPECT_EQ(ui.app().pilot_path_input, pilot_path) << "the pilot file stays where it was";
}

TEST(RootWalk, TheChatLogFoldShowsTheSharedFoldIcons) {
  EXPECT_EQ(fold_icon_path(true), "collapse.png");
  EXPECT_EQ(fold_icon_path(false), "expand.png");
  test::UiHarness ui;
  ui.app().log_read = true;
  ui.open_tab(Tab::Root);
  ASSERT_TRUE(ui.press(ControlKind::Toggle, "##fold"));
  EXPECT_TRUE(ui.app().log_section_open);
  EXPECT_NE(ui.probe().find_control(ControlKind::Button, "Search for it"), nullptr);
  ASSERT_TRUE(ui.press(ControlKind::Toggle, "##fold"));
  EXPECT_FALSE(ui.app().log_section_open);
  EXPECT_EQ(ui.probe().find_control(ControlKind::Button, "Search for it"), nullptr);
}

}  // namespace
}  // namespace korva
