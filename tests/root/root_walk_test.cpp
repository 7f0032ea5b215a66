// The ROOT tab driven as a user drives it, through real frames of the whole
// program: every card's buttons, the reset warning, the chat-log card, the credits,
// and a seeded monkey.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "store/store_operations.h"
#include "support/ui_harness.h"
#include "ui/pack_images.h"
#include "views/root/local_data.h"
#include "views/root/root_logic.h"
#include "views/root/root_state.h"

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
  ui.await_folder_chooser();
  EXPECT_TRUE(ui.app().log_read);
  EXPECT_EQ(ui.app().log_dir, first.string());
  EXPECT_EQ(ui.saved().log_dir, first.string());

  // The chat-log card's Browse, below the LOCAL DATA card's.
  const std::vector<ProbeControl> browse = controls_named(ui.probe(), "Browse");
  ASSERT_EQ(browse.size(), 2u);
  EXPECT_NE(browse[0].id, browse[1].id);
  ui.answer_folder_dialog(second);
  ASSERT_TRUE(ui.press_control(browse[1]));
  ui.await_folder_chooser();
  EXPECT_EQ(ui.app().log_dir, second.string());
  EXPECT_TRUE(ui.saved().log_read);
  EXPECT_EQ(ui.saved().log_dir, second.string());
  EXPECT_EQ(ui.app().pilot_path_input, pilot_path) << "the pilot file stays where it was";
}

// The fold shows what it holds whether or not reading is on: the folder can be
// chosen before reading is switched on.
TEST(RootWalk, TheChatLogFoldShowsTheSharedFoldIconsAndWhatItHolds) {
  EXPECT_EQ(fold_icon_path(true), "collapse.png");
  EXPECT_EQ(fold_icon_path(false), "expand.png");
  for (const bool reading : {false, true}) {
    SCOPED_TRACE(reading ? "reading on" : "reading off");
    test::UiHarness ui;
    ui.app().log_read = reading;
    ui.open_tab(Tab::Root);
    ASSERT_TRUE(ui.press(ControlKind::Toggle, "##fold"));
    EXPECT_TRUE(root_part(ui.app()).log_section_open);
    EXPECT_NE(ui.probe().find_control(ControlKind::Button, "Search for it"), nullptr);
    EXPECT_NE(ui.probe().find_control(ControlKind::TextField, "##log_dir"), nullptr);
    ASSERT_TRUE(ui.press(ControlKind::Toggle, "##fold"));
    EXPECT_FALSE(root_part(ui.app()).log_section_open);
    EXPECT_EQ(ui.probe().find_control(ControlKind::Button, "Search for it"), nullptr);
  }
}

// One user step and what must show afterwards.
struct Step {
  std::function<bool(test::UiHarness&)> act;
  std::function<void(test::UiHarness&)> check;
  const char* what;
};

TEST(RootWalk, EveryButtonWindowAndFieldInTurn) {
  test::UiHarness ui;
  const std::filesystem::path moved = ui.data_home() / "home" / "elsewhere";
  std::filesystem::create_directories(moved);
  ui.open_tab(Tab::Root);
  const Step steps[] = {
      {[](auto& u) { return u.press(ControlKind::Button, "RESET DEVICE"); },
       [](auto& u) { EXPECT_NE(u.probe().find_control(ControlKind::Button, "DELETE AND RESTART"), nullptr); },
       "RESET DEVICE opens the warning"},
      {[](auto& u) { return u.press(ControlKind::Button, "CANCEL"); },
       [](auto& u) {
         EXPECT_FALSE(root_part(u.app()).reset_window_open);
         EXPECT_EQ(u.restarts(), 0);
       },
       "CANCEL closes it"},
      {[](auto& u) { return u.press(ControlKind::Button, "RESET DEVICE") && u.press(ControlKind::Button, "close RESET DEVICE"); },
       [](auto& u) { EXPECT_FALSE(root_part(u.app()).reset_window_open); }, "the close box closes it"},
      {[](auto& u) { return u.choose("JITA - THE FORGE", "RENS - HEIMATAR"); },
       [](auto& u) {
         EXPECT_EQ(u.app().market_hub, 3u);
         EXPECT_EQ(u.saved().market, 3u);
         EXPECT_NE(u.probe().find_control(ControlKind::Combo, "RENS - HEIMATAR"), nullptr);
       },
       "a hub is chosen and saved"},
      {[&](auto& u) {
         u.answer_folder_dialog(moved);
         const bool pressed = u.press(ControlKind::Button, "Browse");
         u.await_folder_chooser();
         return pressed;
       },
       [&](auto& u) {
         EXPECT_EQ(u.app().pilot_path_input, (moved / "pilot.korva").string());
         EXPECT_EQ(u.saved().market, 3u) << "the record moved with the file";
       },
       "LOCAL DATA's Browse moves the pilot file"},
      {[](auto& u) { return u.press(ControlKind::Button, "Default"); },
       [](auto& u) { EXPECT_EQ(u.app().pilot_path_input, (u.data_home() / "data" / "korva-db" / "pilot.korva").string()); },
       "Default moves it back"},
      {[](auto& u) { return u.type_into("##pilot_path", "%s ## \xC3\x86r\xC3\xB8 \xE6\x9D\xB1\xE4\xBA\xAC"); },
       [](auto& u) {
         EXPECT_NE(u.app().pilot_path_input.find("%s ## \xC3\x86r\xC3\xB8"), std::string::npos);
         // Nothing moved yet: the card says the path is used on Enter, not that no file is there.
         EXPECT_NE(u.probe().all_text().find(kTypedPathPending), std::string::npos);
         EXPECT_EQ(u.probe().all_text().find(kPilotFileMissing), std::string::npos);
       },
       "typing a path says it is used on Enter"},
      {[](auto& u) { return u.press(ControlKind::Button, "Open Collective"); },
       [](auto& u) {
         // The opener runs as a process of its own; two minutes only a hang takes.
         const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
         while (u.opened_links().empty() && std::chrono::steady_clock::now() < limit)
           std::this_thread::sleep_for(std::chrono::milliseconds(20));
         EXPECT_EQ(u.opened_links(), std::vector<std::string>{"https://opencollective.com/tarnwell-studio"});
       },
       "a support link opens the maker's page"},
      {[](auto& u) { return u.press(ControlKind::Button, "Credits"); },
       [](auto& u) {
         EXPECT_TRUE(root_part(u.app()).thanks_open);
         EXPECT_NE(u.probe().find_control(ControlKind::Button, "close Credits"), nullptr);
       },
       "Credits opens the rolling window"},
      {[](auto& u) { return u.press(ControlKind::Button, "close Credits"); },
       [](auto& u) { EXPECT_FALSE(root_part(u.app()).thanks_open); }, "its close box closes it"},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(step.act(ui)) << step.what;
    step.check(ui);
    EXPECT_EQ(ui.app().current_tab, Tab::Root) << step.what;
  }
}

TEST(RootWalk, TheCreditsNameTheGameDatasSourceAndLicence) {
  test::UiHarness ui;
  ui.open_tab(Tab::Root);
  const std::string shown = ui.probe().all_text();
  EXPECT_NE(shown.find("static data export"), std::string::npos) << shown;
  EXPECT_NE(shown.find("developer licence"), std::string::npos);
  EXPECT_NE(shown.find("non-commercial use, with credit"), std::string::npos);
}

TEST(RootWalk, DeleteAndRestartClearsEverythingAndStartsAgain) {
  test::UiHarness ui;
  store_set_journal({JournalEntry{}});
  ui.open_tab(Tab::Root);
  ASSERT_TRUE(ui.press(ControlKind::Button, "RESET DEVICE"));
  ASSERT_TRUE(ui.press(ControlKind::Button, "DELETE AND RESTART"));
  EXPECT_EQ(ui.restarts(), 1);
  EXPECT_TRUE(ui.saved().journal.empty());
  EXPECT_FALSE(root_part(ui.app()).reset_window_open) << "the restarted program";
}

TEST(RootMonkey, RandomInputNeverAbortsAndThePilotFileReadsBack) {
  test::UiHarness ui;
  test::run_monkey(ui, Tab::Root, 1313, 250);
  ui.open_tab(Tab::Root);
  EXPECT_EQ(ui.app().current_tab, Tab::Root);
  EXPECT_EQ(ui.saved().market, ui.app().market_hub);
}

}  // namespace
}  // namespace korva
