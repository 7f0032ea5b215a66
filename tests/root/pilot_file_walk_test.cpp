// What the window says and offers when the pilot file is in trouble, driven as a
// player drives it: a save that fails on POWER, a file that cannot be read at start,
// one that is not a pilot file, and a path typed into LOCAL DATA.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include <imgui_internal.h>

#include "root/path_rows.h"
#include "shell/app_constructor.h"
#include "shell/program.h"
#include "store/pilot_store.h"
#include "store/store_files.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "support/notice_walk.h"
#include "support/paths.h"
#include "support/ui_harness.h"
#include "ui/middle_cut.h"
#include "views/journal/journal_state.h"
#include "views/root/local_data.h"
#include "views/root/root_logic.h"
#include "views/root/root_sections.h"
#include "views/root/root_state.h"

namespace korva {
namespace {

using test::shows;

std::vector<std::uint8_t> bytes_of(const std::filesystem::path& path) { return test::file_bytes(path); }
bool closed(test::UiHarness& ui) { return test::window_closed(ui); }

std::filesystem::path g_full_folder;  // pilot files saved into this folder find the disk full
int full_disk(const std::filesystem::path& target) {
  return target.filename() == "pilot.korva" && follow_links(target).parent_path() == g_full_folder ? ENOSPC : 0;
}

// The program started again on the same data (the harness's own restart rebuilds
// it the same way).
void start_again(test::UiHarness& ui) {
  reset_shared_store_for_tests();
  ui.app() = new_app();
  ASSERT_TRUE(ui.frames_until_started());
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
  // Jita saved, then the disk full and a journal entry of the player's waiting to be
  // saved: the saved file's bytes.
  std::vector<std::uint8_t> fill_the_disk_after_a_save(test::UiHarness& ui) {
    update_shared_store([](Store& s) { s.location = "Jita"; });
    save_pilot_store_and_wait(true);
    g_full_folder = pilot(ui).parent_path();
    set_write_fault_hook(full_disk);
    update_shared_store([](Store& s) { s.journal.push_back({"Travel", "Amarr", "Docked.", false, "YC 128"}); });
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
  ui.await_folder_chooser();
  EXPECT_TRUE(closed(ui)) << ui.app().close_note;
  EXPECT_EQ(load_pilot_file(other / "pilot.korva").journal.size(), 1u);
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
  EXPECT_TRUE(journal_part(ui.app()).journal.empty());
  EXPECT_NE(ui.probe().find_control(ControlKind::Button, "close PILOT FILE"), nullptr);
  EXPECT_TRUE(shows(ui, "cannot be read now (the disk reported an input/output error). It is left exactly as it is"))
      << ui.probe().all_text();
  ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
  ui.open_tab(Tab::Root);
  EXPECT_EQ(ui.probe().find_control(ControlKind::Button, "close PILOT FILE"), nullptr);
  EXPECT_TRUE(shows(ui, "cannot be read now")) << "LOCAL DATA says it too";
  EXPECT_FALSE(shows(ui, kPilotFileMissing));

  // A change of the player's own, then POWER: nothing goes over the file, and the window says so.
  update_shared_store([](Store& s) { s.journal = {{"k2", "Mission", "Done.", false, "YC 128"}}; });
  ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
  ui.frame();
  EXPECT_FALSE(closed(ui));
  EXPECT_TRUE(shows(ui, "What you changed in this run is not saved")) << ui.probe().all_text();
  EXPECT_EQ(bytes_of(pilot(ui)), intact);

  // Readable again: the box's TRY AGAIN (drawn after LOCAL DATA's) adds the change
  // to the record read, saves it and closes, as POWER asked; no restart into a
  // running window.
  set_read_hook(nullptr);
  const int restarts = ui.restarts();
  const ProbeControl* box_try_again = nullptr;
  for (const ProbeControl& c : ui.probe().controls)
    if (c.kind == ControlKind::Button && c.label == "TRY AGAIN") box_try_again = &c;
  ASSERT_NE(box_try_again, nullptr);
  const ProbeControl pressed = *box_try_again;
  ASSERT_TRUE(ui.press_control(pressed));
  EXPECT_EQ(ui.restarts(), restarts);
  EXPECT_TRUE(closed(ui));
  const Store written = load_pilot_file(pilot(ui));
  ASSERT_EQ(written.journal.size(), 2u);
  EXPECT_EQ(written.journal[0].title, "Ambush");
  EXPECT_EQ(written.journal[1].title, "Mission");
  EXPECT_FALSE(unsaved_changes());
}

// While the file is on hold, what the feeds fetched (prices, map history, the system
// last announced) is no change of the player's: POWER closes without a NOT SAVED box.
TEST_F(PilotFileWalk, OnHoldTheFeedsAloneLeaveNothingUnsaved) {
  test::UiHarness ui;
  update_shared_store([](Store& s) { s.journal = {{"k", "Ambush", "Lost a frigate.", true, "YC 128"}}; });
  save_pilot_store_and_wait(true);
  set_read_hook(unreadable_pilot);
  start_again(ui);
  ui.frame();
  update_shared_store([](Store& s) {
    s.location = "Jita";
    s.prices[34] = 4.5;
  });
  save_pilot_store_and_wait(false);
  EXPECT_FALSE(unsaved_changes());
  ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
  ui.frame();
  EXPECT_TRUE(closed(ui));
  EXPECT_FALSE(shows(ui, "NOT SAVED"));
  set_read_hook(nullptr);
}

// A file that does not open is held where it is, with the start box's three choices;
// only START AFRESH keeps it aside, and the player is told where.
TEST_F(PilotFileWalk, AFileThatDoesNotOpenIsKeptAsideOnlyByStartingAfresh) {
  test::UiHarness ui;
  std::vector<std::uint8_t> junk(40, 7);
  std::filesystem::create_directories(pilot(ui).parent_path());
  FILE* f = std::fopen(pilot(ui).c_str(), "wb");
  std::fwrite(junk.data(), 1, junk.size(), f);
  std::fclose(f);
  start_again(ui);
  ui.frame(2);
  EXPECT_TRUE(pilot_file_status().does_not_open);
  EXPECT_TRUE(shows(ui, "does not open")) << ui.probe().all_text();
  for (const char* choice : {"TRY AGAIN", "START AFRESH", "CHOOSE ANOTHER FOLDER"})
    EXPECT_TRUE(test::offers(ui, choice)) << choice;
  EXPECT_EQ(bytes_of(pilot(ui)), junk);
  ASSERT_TRUE(ui.press(ControlKind::Button, "START AFRESH"));
  ui.frame();
  const PilotFileStatus status = pilot_file_status();
  ASSERT_EQ(status.state, PilotRead::SetAside);
  EXPECT_EQ(bytes_of(status.kept_as), junk);
  EXPECT_TRUE(shows(ui, "It is kept as")) << ui.probe().all_text();
  test::expect_path_in_one_row(ui, status.kept_as.string(), "the notice names the kept copy");
  ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
  ui.open_tab(Tab::Root);
  EXPECT_TRUE(shows(ui, "It is kept as")) << "LOCAL DATA says where";
  test::expect_path_in_one_row(ui, status.kept_as.string(), "LOCAL DATA names the kept copy");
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
      {folder.string(), "The pilot file is now ", folder / "pilot.korva"},
      {"~/elsewhere/mine.korva", "The pilot file is now ", ui.data_home() / "home" / "elsewhere" / "mine.korva"},
      {"/proc/self/korva/pilot.korva",
       "Not moved to /proc/self/korva/pilot.korva: it lies in /proc, which holds only the system's own entries.",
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
      test::expect_path_in_one_row(ui, c.moved_to->string(), "the note names the new place");
      EXPECT_EQ(pilot_store_path(), *c.moved_to);
      EXPECT_EQ(ui.app().pilot_path_input, c.moved_to->string());
      EXPECT_EQ(load_pilot_file(*c.moved_to).location, "Rens");
    } else {
      EXPECT_EQ(pilot_store_path(), before);
      EXPECT_FALSE(shows(ui, "Last save failed")) << "a refused move is no failed save";
    }
  }
}

// START AFRESH over a file that cannot be set aside (the disk still failing, the
// folder read-only or not the player's to write): the hold stays and the notice says
// why; where the folder is to blame it is named, with what to do.
TEST_F(PilotFileWalk, StartingAfreshWhileTheDiskFailsKeepsTheFileAndSaysWhy) {
  struct Case {
    int error;
    std::string cause;
    std::string then;  // what to do, before the folder's name; empty: nothing to say
  };
  const Case cases[] = {
      {EIO, "the disk reported an input/output error", ""},
      {EROFS, "the folder is read-only", "Make "},
      {EACCES, "permission denied", "Give yourself access to "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    test::UiHarness ui;
    update_shared_store([](Store& s) { s.location = "Jita"; });
    save_pilot_store_and_wait(true);
    const auto intact = bytes_of(pilot(ui));
    g_read_error = c.error;
    set_read_hook(unreadable_pilot);
    set_rename_fault_hook(unreadable_pilot);
    start_again(ui);
    ui.frame();
    ASSERT_TRUE(ui.press(ControlKind::Button, "START AFRESH"));
    ui.frame();
    EXPECT_TRUE(pilot_file_on_hold());
    const std::string said = "Starting afresh did not go ahead: it could not be set aside: " + c.cause + ".";
    EXPECT_TRUE(shows(ui, said)) << ui.probe().all_text();
    const std::string folder = pilot(ui).parent_path().string();
    if (c.then.empty()) {
      EXPECT_FALSE(shows(ui, "then press START AFRESH again")) << "nothing more to do there";
    } else {
      EXPECT_TRUE(shows(ui, said + " " + c.then)) << ui.probe().all_text();
      EXPECT_TRUE(shows(ui, ", then press START AFRESH again."));
      test::expect_path_in_one_row(ui, folder, "the refusal names the folder to put right");
    }
    // The disk is back; the change of this run still goes nowhere near the file.
    set_read_hook(nullptr);
    set_rename_fault_hook(nullptr);
    update_shared_store([](Store& s) { s.location = "Amarr"; });
    save_pilot_store_and_wait(true);
    EXPECT_EQ(bytes_of(pilot(ui)), intact);
  }
  g_read_error = EIO;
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
    ui.await_folder_chooser();
    EXPECT_EQ(root_part(ui.app()).pilot_move_asked, target.string());
    EXPECT_TRUE(shows(ui, "There is already a file at")) << ui.probe().all_text();
    test::expect_path_in_one_row(ui, target.string(), "the question names the file found");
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
    EXPECT_NE(ui.app().pilot_path_note.find("The file that was there is kept as " + kept[0].filename().string() +
                                            " in " + synced.string() + "."),
              std::string::npos)
        << ui.app().pilot_path_note;
    test::expect_path_in_one_row(ui, synced.string(), "the note names the kept file's folder");

    // RESET DEVICE names it and erases it only when ticked; another one stays.
    const std::filesystem::path unticked = synced / "pilot.korva.unreadable-20240101T000000Z";
    { std::ofstream(unticked) << "earlier"; }
    ASSERT_TRUE(ui.press(ControlKind::Button, "RESET DEVICE"));
    ui.frame();
    // Each on one line, cut in the middle (its own name and time kept), whole on hover.
    test::expect_path_in_one_row(ui, kept[0].string(), "RESET DEVICE's list");
    test::expect_path_in_one_row(ui, unticked.string(), "RESET DEVICE's list");
    ASSERT_TRUE(ui.press(ControlKind::Toggle, kept[0].string()));
    ASSERT_TRUE(ui.press(ControlKind::Button, "DELETE AND RESTART"));
    EXPECT_EQ(ui.restarts(), 1);
    EXPECT_FALSE(std::filesystem::exists(kept[0]));
    EXPECT_EQ(bytes_of(unticked), std::vector<std::uint8_t>({'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
  }
}

// What the notices say after each turn, and which choices they offer.
TEST_F(PilotFileWalk, NoticesSayWhatHappenedAndOfferWhatCanWork) {
  // A file that cannot be read for a reason that never clears by waiting: no TRY
  // AGAIN, the cause in plain words; START AFRESH then keeps it aside, and the
  // notice still says it could not be read (not that it is no pilot file).
  {
    test::UiHarness ui;
    update_shared_store([](Store& s) { s.journal = {{"k", "Ambush", "Lost a frigate.", true, "YC 128"}}; });
    save_pilot_store_and_wait(true);
    g_read_error = ELOOP;
    set_read_hook(unreadable_pilot);
    start_again(ui);
    ui.frame();
    EXPECT_TRUE(shows(ui, "cannot be read (its path's links lead round in a loop)")) << ui.probe().all_text();
    EXPECT_FALSE(shows(ui, "cannot be read now"));
    EXPECT_EQ(ui.probe().find_control(ControlKind::Button, "TRY AGAIN"), nullptr);
    ASSERT_TRUE(ui.press(ControlKind::Button, "START AFRESH"));
    ui.frame();
    EXPECT_TRUE(shows(ui, "could not be read (its path's links lead round in a loop). It is kept as"))
        << ui.probe().all_text();
    EXPECT_FALSE(shows(ui, "not a pilot file"));
    set_read_hook(nullptr);
    g_read_error = EIO;
  }
  // A save that failed and then wrote while the NOT SAVED box stood: the program
  // ends, as the player asked when pressing POWER.
  {
    test::UiHarness ui;
    fill_the_disk_after_a_save(ui);
    ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
    ui.frame();
    ASSERT_TRUE(ui.press(ControlKind::Button, "TRY AGAIN"));
    ui.frame();
    EXPECT_TRUE(shows(ui, "The save failed again."));
    EXPECT_FALSE(closed(ui));
    set_write_fault_hook(nullptr);
    save_pilot_store_and_wait(true);  // the autosave, once the disk has room
    ui.frame(2);
    EXPECT_TRUE(closed(ui));
    EXPECT_FALSE(unsaved_changes());
    EXPECT_EQ(load_pilot_file(pilot(ui)).journal.size(), 1u);
  }
  // A note's Save on a full disk is said in MISSIONS, where it was pressed, until a save writes.
  {
    test::UiHarness ui;
    fill_the_disk_after_a_save(ui);
    ui.open_tab(Tab::Missions);
    ui.app().selected_mission = 0;
    ui.frame(2);
    ASSERT_TRUE(ui.press(ControlKind::Button, "Save"));
    wait_for_pilot_saves();
    ui.frame(2);
    EXPECT_TRUE(shows(ui, "Not saved to pilot.korva: the temporary file could not be written: the disk is full"))
        << ui.probe().all_text();
    set_write_fault_hook(nullptr);
    ASSERT_TRUE(ui.press(ControlKind::Button, "Save"));
    wait_for_pilot_saves();
    ui.frame(2);
    EXPECT_FALSE(shows(ui, "Not saved"));
  }
}

// The NOT SAVED box covers no control of the tab beneath that the player may need
// while it stands: the open journal entry's fields and buttons, a mission's own note.
TEST_F(PilotFileWalk, TheNotSavedBoxCoversNoControlOfTheTabBeneath) {
  struct Case {
    const char* what;
    Tab tab;
    std::vector<std::string> needed;  // labels of the controls that must stay uncovered
  };
  const Case cases[] = {
      {"an open journal entry", Tab::Journal, {"##title", "##body", "CONFIRM ENTRY", "CANCEL ENTRY", "Combat Report"}},
      {"a mission's own note", Tab::Missions, {"Save", "Reset", "Default"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::UiHarness ui;
    CharProfile pilot;
    pilot.name = "Ria Vask";
    store_set_character(pilot);
    ui.app().character = pilot;
    journal_part(ui.app()).journal = {JournalEntry{"Combat Report", "", "", false, ""}};
    store_set_journal(journal_part(ui.app()).journal);
    ui.open_tab(c.tab);
    fill_the_disk_after_a_save(ui);
    ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
    ui.frame(2);
    const ImGuiWindow* box = ImGui::FindWindowByName("NOT SAVED");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->Active);
    const ImRect covered = box->Rect();
    int found = 0;
    for (const ProbeControl& control : ui.probe().controls) {
      if (std::find(c.needed.begin(), c.needed.end(), control.label) == c.needed.end()) continue;
      if (covered.Contains(control.rect)) continue;  // the box's own
      ++found;
      EXPECT_FALSE(covered.Overlaps(control.visible))
          << control.label << " at y " << control.visible.Min.y << " under the box down to y " << covered.Max.y;
    }
    EXPECT_GE(found, static_cast<int>(c.needed.size()));
    set_write_fault_hook(nullptr);
  }
}

// A pilot file whose path is near the system's limit: the notice at start and the
// NOT SAVED box keep within the window, every button in view, the path cut in the
// middle and whole on hover.
TEST_F(PilotFileWalk, BoxesForAVeryLongPathFitTheWindow) {
  test::UiHarness ui;
  std::string deep = ui.data_home().string();
  while (deep.size() < 4000) deep += "/" + std::string(60, 'd');
  const std::filesystem::path long_path = std::filesystem::path(deep) / "pilot.korva";
  ASSERT_TRUE(set_pilot_store_location(long_path));
  set_read_hook(unreadable_pilot);
  start_again(ui);
  ui.frame(2);
  const auto in_window = [&](std::string_view what) {
    const ImVec2 size(895, 1008);
    int buttons = 0;
    for (const ProbeControl& c : ui.probe().controls) {
      if (c.kind != ControlKind::Button || c.rect.Min.y < 40) continue;  // the window's own row
      ++buttons;
      EXPECT_TRUE(c.rect.Min.x >= 0 && c.rect.Min.y >= 0 && c.rect.Max.x <= size.x && c.rect.Max.y <= size.y)
          << what << ": " << c.label << " at " << c.rect.Min.x << "," << c.rect.Min.y;
    }
    EXPECT_GT(buttons, 0) << what;
  };
  ASSERT_TRUE(shows(ui, "cannot be read now")) << ui.probe().all_text();
  EXPECT_FALSE(shows(ui, long_path.string())) << "cut in the middle";
  in_window("the notice at start");
  ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
  update_shared_store([](Store& s) { s.journal = {{"k", "Ambush", "Lost a frigate.", true, "YC 128"}}; });
  ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
  ui.frame(2);
  ASSERT_NE(ui.probe().find_control(ControlKind::Button, "close NOT SAVED"), nullptr);
  in_window("NOT SAVED");
  // The whole path shows on hover.
  const ProbeText* cut = nullptr;
  for (const ProbeText& t : ui.probe().texts)
    if (t.text.find(kMiddleCutMark) != std::string::npos) cut = &t;
  ASSERT_NE(cut, nullptr);
  ui.hover(cut->rect.GetCenter());
  ui.frame();
  bool whole = false;
  for (const ProbeCard& card : ui.probe().cards) whole = whole || card.text.find(long_path.string()) != std::string::npos;
  EXPECT_TRUE(whole);
  set_read_hook(nullptr);
}

}  // namespace
}  // namespace korva
