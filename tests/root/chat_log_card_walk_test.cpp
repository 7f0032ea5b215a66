// The chat-log card's notes, driven as a player drives them: a cancelled folder
// chooser, a search that finds the folder the game writes to, and a folder typed by
// hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/ui_harness.h"
#include "views/root/root_sections.h"
#include "views/root/root_state.h"

namespace korva {
namespace {

TEST(ChatLogCardWalk, CancelSearchAndTypingEachSayWhatHappened) {
  test::UiHarness ui;
  ui.open_tab(Tab::Root);
  ui.answer_folder_dialog({});  // the player closes the chooser without a folder
  ASSERT_TRUE(ui.press(ControlKind::Toggle, "Enable Log Reading"));
  ui.await_folder_chooser();
  EXPECT_TRUE(ui.app().log_read);
  EXPECT_EQ(ui.app().log_dir, "");
  // The field stands above the status line.
  EXPECT_EQ(root_part(ui.app()).log_dir_status, kNoFolderChosen);

  // An empty Documents folder of the game, and the game's Flatpak prefix holding a German client's logs.
  const std::filesystem::path home = ui.data_home() / "home";
  std::filesystem::create_directories(home / "Documents/EVE/logs/Chatlogs");
  const std::filesystem::path flatpak =
      home / ".var/app/com.eveonline.EveOnline/data/prefix/drive_c/users/steamuser/Documents/EVE/logs/Chatlogs";
  std::filesystem::create_directories(flatpak);
  std::ofstream(flatpak / "Lokal_20261216_040506_90000001.txt") << "x";
  ASSERT_TRUE(ui.press(ControlKind::Button, "Search for it"));
  EXPECT_EQ(std::filesystem::path(ui.app().log_dir), flatpak);
  EXPECT_EQ(root_part(ui.app()).log_dir_status, "found automatically");
  EXPECT_EQ(ui.saved().log_dir, ui.app().log_dir);

  ASSERT_TRUE(ui.type_into("##log_dir", "/"));
  EXPECT_EQ(root_part(ui.app()).log_dir_status, "") << "a folder typed by hand was not found automatically";
}

}  // namespace
}  // namespace korva
