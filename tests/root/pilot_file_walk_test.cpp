// What the window says and offers when the pilot file is in trouble, driven as a
// player drives it: a save that fails on POWER, a file that cannot be read at start,
// one that is not a pilot file, and a path typed into LOCAL DATA.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "shell/app_constructor.h"
#include "shell/program.h"
#include "store/pilot_store.h"
#include "store/store_files.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "support/paths.h"
#include "support/ui_harness.h"
#include "views/root/local_data.h"
#include "views/root/root_logic.h"

namespace korva {
namespace {

// The file's bytes, read past the program's own read hook.
std::vector<std::uint8_t> bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the frame shows, without spaces: wrapped rows are recorded one by one.
std::string squeezed(std::string text) {
  std::erase(text, ' ');
  return text;
}
bool shows(test::UiHarness& ui, std::string_view text) {
  return squeezed(ui.probe().all_text()).find(squeezed(std::string(text))) != std::string::npos;
}

bool closed(test::UiHarness& ui) {
  const auto& log = ui.window().log;
  return std::find(log.begin(), log.end(), WindowCommandKind::Close) != log.end();
}

std::filesystem::path g_full_folder;  // pilot files saved into this folder find the disk full
int full_disk(const std::filesystem::path& target) {
  return target.filename() == "pilot.korva" && follow_links(target).parent_path() == g_full_folder ? ENOSPC : 0;
}

// The program started again on the same data (the harness's own restart rebuilds
// it the same way).
void start_again(test::UiHarness& ui) {
  reset_shared_store_for_tests();
  ui.app() = new_app();
  ui.frame();
}

class PilotFileWalk : public ::testing::Test {
 protected:
  void TearDown() override {
    set_write_fault_hook(nullptr);
    set_read_hook(nullptr);
    set_rename_fault_hook(nullptr);
  }
  std::filesystem::path pilot(test::UiHarness& ui) { return ui.data_home() / "data" / "korva-db" / "pilot.korva"; }
  // Jita saved, then the disk full and Amarr waiting to be saved: the saved file's bytes.
  std::vector<std::uint8_t> fill_the_disk_after_a_save(test::UiHarness& ui) {
    update_shared_store([](Store& s) { s.location = "Jita"; });
    save_pilot_store_and_wait(true);
    g_full_folder = pilot(ui).parent_path();
    set_write_fault_hook(full_disk);
    update_shared_store([](Store& s) { s.location = "Amarr"; });
    return bytes_of(pilot(ui));
  }
};

TEST_F(PilotFileWalk, PowerWithAFailedSaveKeepsTheWindowWithTheChoices) {
  test::UiHarness ui;
  const auto intact = fill_the_disk_after_a_save(ui);

  ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
  ui.frame(2);
  EXPECT_FALSE(closed(ui)) << "the window stays";
  EXPECT_NE(ui.probe().find_control(ControlKind::Button, "close NOT SAVED"), nullptr);
  EXPECT_TRUE(shows(ui, "The last changes are not saved: the temporary file could not be written: the disk is full"))
      << ui.probe().all_text();
  EXPECT_EQ(bytes_of(pilot(ui)), intact);

  // Trying again while the disk is still full: still open, and said so.
  ASSERT_TRUE(ui.press(ControlKind::Button, "TRY AGAIN"));
  ui.frame(2);
  EXPECT_FALSE(closed(ui));
  EXPECT_TRUE(shows(ui, "The save failed again.")) << ui.probe().all_text();

  // Another folder takes the record, then the window closes.
  const std::filesystem::path other = ui.data_home() / "home" / "usb";
  std::filesystem::create_directories(other);
  ui.answer_folder_dialog(other);
  ASSERT_TRUE(ui.press(ControlKind::Button, "CHOOSE ANOTHER FOLDER"));
  ui.frame();
  EXPECT_TRUE(closed(ui)) << ui.app().close_note;
  EXPECT_EQ(load_pilot_file(other / "pilot.korva").location, "Amarr");
  EXPECT_EQ(pilot_store_path(), other / "pilot.korva");
  EXPECT_FALSE(unsaved_changes());
}

TEST_F(PilotFileWalk, QuittingWithoutSavingLeavesTheFileAsItWas) {
  test::UiHarness ui;
  const auto intact = fill_the_disk_after_a_save(ui);
  ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
  ui.frame();
  // Its close box keeps the program running.
  ASSERT_TRUE(ui.press(ControlKind::Button, "close NOT SAVED"));
  ui.frame();
  EXPECT_FALSE(closed(ui));
  EXPECT_FALSE(shows(ui, "NOT SAVED"));
  ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
  ui.frame();
  ASSERT_TRUE(ui.press(ControlKind::Button, "QUIT WITHOUT SAVING"));
  EXPECT_TRUE(closed(ui));
  EXPECT_TRUE(unsaved_changes()) << "the program then ends with a failure status";
  EXPECT_EQ(bytes_of(pilot(ui)), intact);
}

int g_read_error = EIO;
int unreadable_pilot(const std::filesystem::path& path) { return path.filename() == "pilot.korva" ? g_read_error : 0; }

TEST_F(PilotFileWalk, AFileThatCannotBeReadNowIsSaidAtOnceAndKeptAcrossPower) {
  test::UiHarness ui;
  update_shared_store([](Store& s) { s.journal = {{"k", "Ambush", "Lost a frigate.", true, "YC 128"}}; });
  save_pilot_store_and_wait(true);
  const auto intact = bytes_of(pilot(ui));
  // The next start finds the file unreadable (a network home folder waking up).
  set_read_hook(unreadable_pilot);
  start_again(ui);
  ui.frame();
  EXPECT_TRUE(ui.app().journal.empty());
  EXPECT_NE(ui.probe().find_control(ControlKind::Button, "close PILOT FILE"), nullptr);
  EXPECT_TRUE(shows(ui, "cannot be read now (the disk reported an input/output error). It is left exactly as it is"))
      << ui.probe().all_text();
  ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
  ui.open_tab(Tab::Root);
  EXPECT_EQ(ui.probe().find_control(ControlKind::Button, "close PILOT FILE"), nullptr);
  EXPECT_TRUE(shows(ui, "cannot be read now")) << "LOCAL DATA says it too";
  EXPECT_FALSE(shows(ui, kPilotFileMissing));

  // A change, then POWER: nothing goes over the file, and the window says so.
  update_shared_store([](Store& s) { s.location = "Jita"; });
  ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
  ui.frame();
  EXPECT_FALSE(closed(ui));
  EXPECT_TRUE(shows(ui, "What changed in this run is not saved")) << ui.probe().all_text();
  EXPECT_EQ(bytes_of(pilot(ui)), intact);

  // Readable again: TRY AGAIN restarts the program with the record.
  set_read_hook(nullptr);
  const int restarts = ui.restarts();
  ASSERT_TRUE(ui.press(ControlKind::Button, "TRY AGAIN"));
  EXPECT_EQ(ui.restarts(), restarts + 1);
  EXPECT_EQ(ui.app().journal.size(), 1u);
  EXPECT_EQ(bytes_of(pilot(ui)), intact);
}

TEST_F(PilotFileWalk, NotAPilotFileIsKeptAsideAndThePlayerToldWhere) {
  test::UiHarness ui;
  std::vector<std::uint8_t> junk(40, 7);
  std::filesystem::create_directories(pilot(ui).parent_path());
  FILE* f = std::fopen(pilot(ui).c_str(), "wb");
  std::fwrite(junk.data(), 1, junk.size(), f);
  std::fclose(f);
  start_again(ui);
  ui.frame();
  const PilotFileStatus status = pilot_file_status();
  ASSERT_EQ(status.state, PilotRead::SetAside);
  EXPECT_EQ(bytes_of(status.kept_as), junk);
  EXPECT_TRUE(shows(ui, "It is kept as " + status.kept_as.string())) << ui.probe().all_text();
  ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
  ui.open_tab(Tab::Root);
  EXPECT_TRUE(shows(ui, "It is kept as " + status.kept_as.string())) << "LOCAL DATA says where";
}

TEST_F(PilotFileWalk, APathTypedIntoLocalDataIsUsedOnEnterOrRefused) {
  test::UiHarness ui;
  ui.open_tab(Tab::Root);
  update_shared_store([](Store& s) { s.location = "Rens"; });
  const std::filesystem::path folder = ui.data_home() / "home" / "synced";
  std::filesystem::create_directories(folder);
  struct Case {
    std::string typed;
    std::string note;                     // what the card then says
    std::optional<std::filesystem::path> moved_to;
  };
  const std::vector<Case> cases = {
      {"relative/pilot.korva", "Type a full path, starting with /.", std::nullopt},
      {(folder / "notes.txt").string(), "A pilot file's name ends in .korva", std::nullopt},
      {folder.string(), "The pilot file is now " + (folder / "pilot.korva").string(), folder / "pilot.korva"},
      {"~/elsewhere/mine.korva", "The pilot file is now " + (ui.data_home() / "home" / "elsewhere" / "mine.korva").string(),
       ui.data_home() / "home" / "elsewhere" / "mine.korva"},
      {"/proc/self/korva/pilot.korva", "Not moved to /proc/self/korva/pilot.korva: the folder could not be created",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::filesystem::path before = pilot_store_path();
    ui.app().pilot_path_input.clear();
    ASSERT_TRUE(ui.type_into("##pilot_path", c.typed));
    ui.key(ImGuiKey_Enter);
    ui.frame();
    EXPECT_TRUE(shows(ui, c.note)) << ui.probe().all_text();
    EXPECT_FALSE(shows(ui, kPilotFileMissing)) << "never that no file is there when nothing happened";
    if (c.moved_to) {
      EXPECT_EQ(pilot_store_path(), *c.moved_to);
      EXPECT_EQ(ui.app().pilot_path_input, c.moved_to->string());
      EXPECT_EQ(load_pilot_file(*c.moved_to).location, "Rens");
    } else {
      EXPECT_EQ(pilot_store_path(), before);
    }
  }
}

// START AFRESH over a file the disk still fails on: nothing can be set aside, so the
// hold stays and the notice says why.
TEST_F(PilotFileWalk, StartingAfreshWhileTheDiskFailsKeepsTheFileAndSaysWhy) {
  test::UiHarness ui;
  update_shared_store([](Store& s) { s.location = "Jita"; });
  save_pilot_store_and_wait(true);
  const auto intact = bytes_of(pilot(ui));
  g_read_error = EIO;
  set_read_hook(unreadable_pilot);
  set_rename_fault_hook(unreadable_pilot);
  start_again(ui);
  ui.frame();
  ASSERT_TRUE(ui.press(ControlKind::Button, "START AFRESH"));
  ui.frame();
  EXPECT_TRUE(pilot_file_on_hold());
  EXPECT_TRUE(shows(ui, "Starting afresh did not go ahead: it could not be set aside: the disk reported an "
                        "input/output error."))
      << ui.probe().all_text();
  // The disk is back; the change of this run still goes nowhere near the file.
  set_read_hook(nullptr);
  set_rename_fault_hook(nullptr);
  update_shared_store([](Store& s) { s.location = "Amarr"; });
  save_pilot_store_and_wait(true);
  EXPECT_EQ(bytes_of(pilot(ui)), intact);
}

// Browse onto a folder that holds a pilot file: the card asks before anything
// changes; LEAVE EVERYTHING changes nothing, REPLACE IT keeps the file there aside
// and names it and its folder.
TEST_F(PilotFileWalk, MovingOntoAnotherPilotFileAsksFirst) {
  test::UiHarness ui;
  ui.open_tab(Tab::Root);
  update_shared_store([](Store& s) { s.location = "Rens"; });
  const std::filesystem::path synced = ui.data_home() / "home" / "Sync";
  const std::filesystem::path target = synced / "pilot.korva";
  Store theirs;
  theirs.location = "Dodixie";
  std::filesystem::create_directories(synced);
  ASSERT_EQ(write_pilot_file(theirs, target), SaveFault::None);
  const auto their_bytes = bytes_of(target);
  const std::filesystem::path before = pilot_store_path();

  struct Case {
    std::string_view answer;
    bool replaced;
  };
  for (const Case& c : {Case{kLeaveButton, false}, Case{kReplaceButton, true}}) {
    SCOPED_TRACE(c.answer);
    ui.answer_folder_dialog(synced);
    ASSERT_TRUE(ui.press(ControlKind::Button, "Browse"));
    ui.frame();
    EXPECT_TRUE(shows(ui, pilot_move_question(target))) << ui.probe().all_text();
    EXPECT_EQ(bytes_of(target), their_bytes) << "nothing changes before the answer";
    EXPECT_EQ(pilot_store_path(), before);
    ASSERT_TRUE(ui.press(ControlKind::Button, c.answer));
    ui.frame();
    if (!c.replaced) {
      EXPECT_TRUE(shows(ui, "Nothing changed")) << ui.probe().all_text();
      EXPECT_EQ(bytes_of(target), their_bytes);
      EXPECT_EQ(pilot_store_path(), before);
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(synced), {}), 1);
      continue;
    }
    EXPECT_EQ(pilot_store_path(), target);
    EXPECT_EQ(load_pilot_file(target).location, "Rens");
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(synced))
      if (entry.path().filename().string().starts_with("pilot.korva.replaced-")) kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(bytes_of(kept[0]), their_bytes);
    EXPECT_TRUE(shows(ui, "The file that was there is kept as " + kept[0].filename().string() + " in " +
                              synced.string() + "."))
        << ui.probe().all_text();

    // RESET DEVICE names it and erases it only when ticked; another one stays.
    const std::filesystem::path unticked = synced / "pilot.korva.unreadable-20240101T000000Z";
    { std::ofstream(unticked) << "earlier"; }
    ASSERT_TRUE(ui.press(ControlKind::Button, "RESET DEVICE"));
    ui.frame();
    EXPECT_TRUE(shows(ui, kept[0].string())) << ui.probe().all_text();
    EXPECT_TRUE(shows(ui, unticked.string()));
    ASSERT_TRUE(ui.press(ControlKind::Toggle, kept[0].string()));
    ASSERT_TRUE(ui.press(ControlKind::Button, "DELETE AND RESTART"));
    EXPECT_EQ(ui.restarts(), 1);
    EXPECT_FALSE(std::filesystem::exists(kept[0]));
    EXPECT_EQ(bytes_of(unticked), std::vector<std::uint8_t>({'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
  }
}

}  // namespace
}  // namespace korva
