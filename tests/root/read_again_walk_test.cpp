// TRY AGAIN on a pilot file that could not be read at start, driven as a player meets
// it: a mission note typed and saved meanwhile goes onto the record read, from LOCAL
// DATA (which starts again on it) and from POWER's box (which then closes); where the
// file and this run changed the same note the window asks whose to keep; a record that
// cannot be written says why and keeps everything. And POWER's box keeps its buttons
// where they are when a press's line appears.
#include <gtest/gtest.h>

#include <cerrno>

#include "shell/app_constructor.h"
#include "store/pilot_store.h"
#include "store/store_files.h"
#include "store/store_operations.h"
#include "support/notice_walk.h"
#include "support/ui_harness.h"
#include "views/journal/journal_state.h"

namespace korva {
namespace {

using test::offers;
using test::shows;

int unreadable_pilot(const std::filesystem::path& path) { return path.filename() == "pilot.korva" ? EACCES : 0; }
int full_disk(const std::filesystem::path& target) { return target.filename() == "pilot.korva" ? ENOSPC : 0; }

class ReadAgainWalk : public ::testing::Test {
 protected:
  void TearDown() override {
    set_read_hook(nullptr);
    set_write_fault_hook(nullptr);
  }
  std::filesystem::path pilot(test::UiHarness& ui) { return ui.data_home() / "data" / "korva-db" / "pilot.korva"; }
  const Mission& mission(test::UiHarness& ui, std::size_t i) { return ui.app().missions.at(i); }

  // The pilot file saved with a journal entry and a note on the first mission, then
  // found unreadable (access denied) by a new start, whose notice the player closes.
  void start_unreadable(test::UiHarness& ui) {
    const std::string first = mission(ui, 0).id;
    update_shared_store([&](Store& s) {
      s.journal = {{"k", "Ambush", "Lost a frigate.", true, "YC 128"}};
      s.notes[first] = "From the file.";
    });
    save_pilot_store_and_wait(true);
    set_read_hook(unreadable_pilot);
    reset_shared_store_for_tests();
    ui.app() = new_app();
    ui.frame(2);
    ASSERT_TRUE(pilot_file_on_hold());
    ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
  }
  // A note typed into the mission's own field and saved with its Save (held: the
  // file is on hold, and on purpose not said to have failed).
  void save_note(test::UiHarness& ui, std::size_t i, std::string_view text) {
    ui.open_tab(Tab::Missions);
    ui.app().selected_mission = i;
    ui.frame(2);
    const ProbeControl* field = ui.probe().find_control(ControlKind::TextField, "##notes " + mission(ui, i).id);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(ui.press_control(*field));
    ui.key(ImGuiKey_A, true);
    ui.key(ImGuiKey_Backspace);
    ui.type(text);
    ASSERT_TRUE(ui.press(ControlKind::Button, "Save"));
    wait_for_pilot_saves();
    ui.frame();
  }
  // TRY AGAIN where the player presses it: LOCAL DATA, POWER's NOT SAVED box, or
  // LOCAL DATA's while that box stands.
  enum class Where { LocalData, PowersBox, LocalDataUnderPowersBox };
  void try_again(test::UiHarness& ui, Where where) {
    if (where != Where::PowersBox) ui.open_tab(Tab::Root);
    if (where != Where::LocalData) {
      ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
      ui.frame(2);
      ASSERT_TRUE(offers(ui, "close NOT SAVED")) << ui.probe().all_text();
      EXPECT_FALSE(shows(ui, "Try to read it again")) << "the box says what its buttons do";
    }
    set_read_hook(nullptr);  // the file made readable
    ASSERT_TRUE(ui.press(ControlKind::Button, "TRY AGAIN"));  // LOCAL DATA's is drawn first
    ui.frame();
  }
};

// A note typed while the file could not be read is on the record read, and in the
// window the program then runs (LOCAL DATA: started again on it) or in the file it
// closes on (POWER pressed: whichever TRY AGAIN follows, the program closes).
TEST_F(ReadAgainWalk, TryAgainCarriesTheNoteOntoTheRecordRead) {
  const struct {
    const char* what;
    Where where;
  } cases[] = {
      {"LOCAL DATA", Where::LocalData},
      {"POWER's box", Where::PowersBox},
      {"LOCAL DATA under POWER's box", Where::LocalDataUnderPowersBox},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::UiHarness ui;
    start_unreadable(ui);
    save_note(ui, 1, "Typed while the file was away.");
    const std::string id = mission(ui, 1).id;
    const int restarts = ui.restarts();
    try_again(ui, c.where);
    const Store written = load_pilot_file(pilot(ui));
    ASSERT_EQ(written.journal.size(), 1u) << "the file's own record";
    EXPECT_EQ(written.notes.at(mission(ui, 0).id), "From the file.");
    ASSERT_TRUE(written.notes.contains(id)) << "the note is in the file";
    EXPECT_EQ(written.notes.at(id), "Typed while the file was away.");
    EXPECT_FALSE(unsaved_changes());
    if (c.where != Where::LocalData) {
      EXPECT_TRUE(test::window_closed(ui)) << "closed, as POWER asked";
      EXPECT_EQ(ui.restarts(), restarts) << "no restart into a running window";
      continue;
    }
    EXPECT_EQ(ui.restarts(), restarts + 1);
    EXPECT_FALSE(test::window_closed(ui));
    EXPECT_FALSE(pilot_file_on_hold());
    EXPECT_EQ(journal_part(ui.app()).journal.size(), 1u);
    EXPECT_EQ(mission(ui, 1).notes, "Typed while the file was away.") << "the window shows it";
  }
}

// The file and this run hold different notes for the same mission: TRY AGAIN names
// it and asks; nothing is written until the player answers. The other note goes onto
// the record read whichever side is kept; KEEP WORKING leaves the file unread.
TEST_F(ReadAgainWalk, WhereBothChangedANoteTryAgainAsksWhoseToKeep) {
  struct Case {
    const char* what;
    bool from_power;
    std::string_view answer;
    std::optional<std::string> first_note;  // the first mission's note in the file afterwards; none: not read
  };
  const Case cases[] = {
      {"LOCAL DATA, mine", false, "KEEP MINE", "Typed here."},
      {"LOCAL DATA, the file's", false, "KEEP THE FILE'S", "From the file."},
      {"LOCAL DATA, keep working", false, "KEEP WORKING", std::nullopt},
      {"POWER's box, mine", true, "KEEP MINE", "Typed here."},
  };
  const auto where = [](bool from_power) { return from_power ? Where::PowersBox : Where::LocalData; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::UiHarness ui;
    start_unreadable(ui);
    save_note(ui, 0, "Typed here.");
    save_note(ui, 1, "Also typed here.");
    const std::vector<std::uint8_t> intact = test::file_bytes(pilot(ui));
    const int restarts = ui.restarts();
    try_again(ui, where(c.from_power));
    ui.frame();
    ASSERT_TRUE(offers(ui, "close BOTH CHANGED")) << ui.probe().all_text();
    EXPECT_TRUE(shows(ui, "changed the same thing: your note on " + mission(ui, 0).name + "."))
        << ui.probe().all_text();
    EXPECT_EQ(test::file_bytes(pilot(ui)), intact) << "nothing is written before the answer";
    EXPECT_TRUE(pilot_file_on_hold());
    EXPECT_FALSE(test::window_closed(ui));

    ASSERT_TRUE(ui.press(ControlKind::Button, c.answer));
    ui.frame();
    EXPECT_FALSE(offers(ui, "close BOTH CHANGED"));
    if (!c.first_note) {
      EXPECT_EQ(test::file_bytes(pilot(ui)), intact);
      EXPECT_TRUE(pilot_file_on_hold());
      EXPECT_EQ(ui.restarts(), restarts);
      EXPECT_FALSE(test::window_closed(ui));
      EXPECT_EQ(mission(ui, 0).notes, "Typed here.") << "the run goes on with what was typed";
      continue;
    }
    const Store written = load_pilot_file(pilot(ui));
    EXPECT_EQ(written.notes.at(mission(ui, 0).id), *c.first_note);
    EXPECT_EQ(written.notes.at(mission(ui, 1).id), "Also typed here.") << "added either way";
    EXPECT_EQ(written.journal.size(), 1u);
    EXPECT_EQ(test::window_closed(ui), c.from_power);
    EXPECT_EQ(ui.restarts(), restarts + (c.from_power ? 0 : 1));
  }
}

// POWER's TRY AGAIN finds the file readable, but the record with this run's note
// cannot be written (the disk is full): the box says why, nothing is lost or
// restarted, and a second press at the same spot, once there is room, closes.
TEST_F(ReadAgainWalk, ARecordThatCannotBeWrittenIsSaidAndKeptUntilItCan) {
  test::UiHarness ui;
  start_unreadable(ui);
  save_note(ui, 1, "Typed while the file was away.");
  const std::vector<std::uint8_t> intact = test::file_bytes(pilot(ui));
  set_write_fault_hook(full_disk);
  try_again(ui, Where::PowersBox);
  ui.frame();
  EXPECT_FALSE(test::window_closed(ui));
  EXPECT_EQ(ui.restarts(), 0);
  EXPECT_TRUE(shows(ui, "It reads now, but what you changed in this run could not be written into it: the "
                        "temporary file could not be written: the disk is full."))
      << ui.probe().all_text();
  EXPECT_EQ(test::file_bytes(pilot(ui)), intact);
  EXPECT_TRUE(pilot_file_on_hold());
  EXPECT_TRUE(unsaved_changes());

  set_write_fault_hook(nullptr);
  ASSERT_TRUE(ui.press(ControlKind::Button, "TRY AGAIN"));
  EXPECT_TRUE(test::window_closed(ui));
  EXPECT_EQ(load_pilot_file(pilot(ui)).notes.at(mission(ui, 1).id), "Typed while the file was away.");
}

// While BOTH CHANGED asks, START AFRESH in LOCAL DATA sets the file aside: the
// question of that file goes with it, and nothing is read or written over the copy.
TEST_F(ReadAgainWalk, StartingAfreshWhileBothChangedAsksEndsTheQuestion) {
  test::UiHarness ui;
  start_unreadable(ui);
  save_note(ui, 0, "Typed here.");
  const std::vector<std::uint8_t> intact = test::file_bytes(pilot(ui));
  try_again(ui, Where::LocalData);
  ui.frame();
  ASSERT_TRUE(offers(ui, "close BOTH CHANGED")) << ui.probe().all_text();
  ASSERT_TRUE(ui.press(ControlKind::Button, "START AFRESH"));
  ui.frame(2);
  EXPECT_FALSE(pilot_file_on_hold());
  EXPECT_FALSE(offers(ui, "close BOTH CHANGED")) << ui.probe().all_text();
  EXPECT_FALSE(offers(ui, "KEEP MINE"));
  std::vector<std::filesystem::path> aside;
  for (const auto& entry : std::filesystem::directory_iterator(pilot(ui).parent_path()))
    if (entry.path().filename().string().starts_with("pilot.korva.unreadable-")) aside.push_back(entry.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(test::file_bytes(aside[0]), intact);
}

// TRY AGAIN in LOCAL DATA finds the file readable and the disk full: its own line says
// the record with this run's changes could not be written. No other line says that a
// save failed and goes again when possible (nothing is written while the file is on
// hold but by TRY AGAIN), in LOCAL DATA nor under the note in MISSIONS.
TEST_F(ReadAgainWalk, ARecordThatCannotBeWrittenIsNotSaidToBeSavedWhenPossible) {
  test::UiHarness ui;
  start_unreadable(ui);
  save_note(ui, 1, "Typed while the file was away.");
  set_write_fault_hook(full_disk);
  try_again(ui, Where::LocalData);
  ui.frame();
  EXPECT_TRUE(shows(ui, "It reads now, but what you changed in this run could not be written into it"))
      << ui.probe().all_text();
  EXPECT_FALSE(shows(ui, "saved again when possible")) << ui.probe().all_text();
  ui.open_tab(Tab::Missions);
  ui.frame(2);
  EXPECT_FALSE(shows(ui, "saved again when possible")) << ui.probe().all_text();
  EXPECT_TRUE(pilot_file_on_hold());
  EXPECT_TRUE(unsaved_changes());
}

// The line a press of TRY AGAIN gives in POWER's box stands under the buttons: a
// second press at the very spot of the first lands on TRY AGAIN again. For a save
// that fails again and for a file that still cannot be read.
TEST_F(ReadAgainWalk, PowersBoxKeepsItsButtonsWhereTheyAreWhenALineAppears) {
  struct Case {
    const char* what;
    bool on_hold;
    std::string says;
  };
  const Case cases[] = {
      {"the save fails again", false, "The save failed again."},
      {"the file still cannot be read", true, "It still cannot be read (permission denied)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::UiHarness ui;
    if (c.on_hold) {
      start_unreadable(ui);
    } else {
      save_pilot_store_and_wait(true);
      set_write_fault_hook(full_disk);
    }
    update_shared_store([](Store& s) { s.journal.push_back({"Travel", "Amarr", "Docked.", false, "YC 128"}); });
    ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
    ui.frame(2);
    const ProbeControl* before = ui.probe().find_control(ControlKind::Button, "TRY AGAIN");
    ASSERT_NE(before, nullptr) << ui.probe().all_text();
    const ProbeControl first = *before;
    for (int press = 0; press < 2; ++press) {
      ui.click(first.visible.GetCenter());
      ui.frame(2);
      EXPECT_TRUE(ui.last_click().released_on.contains(first.id)) << "press " << press << " lands on TRY AGAIN";
      EXPECT_TRUE(shows(ui, c.says)) << ui.probe().all_text();
      const ProbeControl* after = ui.probe().find_control(ControlKind::Button, "TRY AGAIN");
      ASSERT_NE(after, nullptr);
      EXPECT_EQ(after->rect.Min.y, first.rect.Min.y) << "the button stays where it was";
    }
    EXPECT_FALSE(test::window_closed(ui));
  }
}

// POWER's TRY AGAIN opens BOTH CHANGED with KEEP MINE where TRY AGAIN stood: a
// second press at that very spot (pressed twice, impatiently) answers nothing; once
// the pointer has moved there, an answer is taken as ever.
TEST_F(ReadAgainWalk, ASecondPressOfTryAgainAtItsSpotAnswersNoQuestion) {
  test::UiHarness ui;
  start_unreadable(ui);
  save_note(ui, 0, "Typed here.");
  ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
  ui.frame(2);
  const ProbeControl* try_again = ui.probe().find_control(ControlKind::Button, "TRY AGAIN");
  ASSERT_NE(try_again, nullptr) << ui.probe().all_text();
  const ImVec2 spot = try_again->visible.GetCenter();
  const std::vector<std::uint8_t> intact = test::file_bytes(pilot(ui));
  set_read_hook(nullptr);  // the file made readable
  ui.click(spot);
  ui.frame();
  ASSERT_TRUE(offers(ui, "close BOTH CHANGED")) << ui.probe().all_text();
  const ProbeControl* mine = ui.probe().find_control(ControlKind::Button, "KEEP MINE");
  ASSERT_NE(mine, nullptr);
  ASSERT_TRUE(mine->visible.Contains(spot)) << "KEEP MINE stands where TRY AGAIN stood";
  const ProbeControl keep_mine = *mine;
  ui.click(spot);
  ui.frame();
  EXPECT_TRUE(offers(ui, "close BOTH CHANGED")) << "the question stands";
  EXPECT_EQ(test::file_bytes(pilot(ui)), intact);
  EXPECT_FALSE(test::window_closed(ui));

  ui.hover(ImVec2(keep_mine.visible.Min.x + 4, keep_mine.visible.Min.y + 4));
  ASSERT_TRUE(ui.press_control(keep_mine));
  ui.frame();
  EXPECT_TRUE(test::window_closed(ui));
  EXPECT_EQ(load_pilot_file(pilot(ui)).notes.at(mission(ui, 0).id), "Typed here.");
}

}  // namespace
}  // namespace korva
