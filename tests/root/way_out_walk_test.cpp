// The way out of the program when its closing save kept a file aside (another
// computer's save had taken the pilot file's place, and the player had changed
// something since): the window says which file and where before it closes, and its
// OK saves again only when the player changed something since, so two computers
// saving over one synced folder never keep the window open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/app_constructor.h"
#include "shell/pilot_notices.h"
#include "store/pilot_store.h"
#include "store/store_envelope.h"
#include "store/store_json.h"
#include "store/store_operations.h"
#include "root/path_rows.h"
#include "support/notice_walk.h"
#include "support/ui_harness.h"

namespace korva {
namespace {

using test::shows;

std::filesystem::path pilot(test::UiHarness& ui) { return ui.data_home() / "data" / "korva-db" / "pilot.korva"; }

// A sync tool's way: written beside the file, then renamed over it.
void rename_over(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path beside = file.string() + ".syncing";
  {
    std::ofstream out(beside, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::rename(beside, file);
}

std::vector<std::filesystem::path> other_files(const std::filesystem::path& pilot_file) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(pilot_file.parent_path()))
    if (entry.path().filename().string().starts_with(pilot_file.filename().string() + ".other-"))
      found.push_back(entry.path());
  return found;
}

// Another computer's save of this record, renamed over the running window's file:
// this program's own bytes of an earlier state, which this run no longer takes for
// its own once it saved since.
std::vector<std::uint8_t> another_computers_save(test::UiHarness& ui) {
  ui.frame();
  update_shared_store([](Store& s) { s.location = "Jita"; });
  save_pilot_store_and_wait(true);
  const std::vector<std::uint8_t> theirs = test::file_bytes(pilot(ui));
  update_shared_store([](Store& s) { s.location = "Amarr"; });
  save_pilot_store_and_wait(true);
  ui.frame(2);
  rename_over(pilot(ui), theirs);  // the other computer saved
  return theirs;
}

// A change of the player's own, not yet saved: the closing save writes it, keeping
// aside what took the pilot file's place.
void type_a_note() {
  update_shared_store([](Store& s) { s.notes["m1"] = "Typed before closing."; });
}

enum class WayOut { Power, WindowManager };

void go_out(test::UiHarness& ui, WayOut way) {
  if (way == WayOut::Power) {
    ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
  } else {
    EXPECT_FALSE(close_after_saving(ui.app())) << "the window stays to say what was kept";
  }
  ui.frame(2);
}

TEST(WayOutWalk, TheClosingSaveSaysWhatItKeptAsideAndOkClosesWithoutSavingAgain) {
  for (const WayOut way : {WayOut::Power, WayOut::WindowManager}) {
    SCOPED_TRACE(way == WayOut::Power ? "POWER" : "the window manager's close");
    test::UiHarness ui;
    const std::vector<std::uint8_t> theirs = another_computers_save(ui);
    type_a_note();
    go_out(ui, way);
    EXPECT_FALSE(test::window_closed(ui)) << "the window says what its last save kept aside first";
    ASSERT_EQ(other_files(pilot(ui)).size(), 1u);
    const std::filesystem::path kept = other_files(pilot(ui))[0];
    EXPECT_TRUE(shows(ui, "It was not written over: it is kept as " + kept.filename().string()))
        << ui.probe().all_text();
    test::expect_path_in_one_row(ui, kept.parent_path().string(), "the box names where it is kept");
    EXPECT_TRUE(shows(ui, "OK closes KORVA-DB now."));

    // The other computer saves once more meanwhile; nothing of the player's changed
    // here, so OK closes without another save, which would keep another copy.
    rename_over(pilot(ui), theirs);
    ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
    ui.frame();
    EXPECT_TRUE(test::window_closed(ui));
    EXPECT_EQ(other_files(pilot(ui)).size(), 1u) << "no new copy at each OK";
    EXPECT_EQ(test::file_bytes(pilot(ui)), theirs) << "the other computer's file is left as it is";
    EXPECT_FALSE(unsaved_changes());
  }
}

// A change of the player's own made while the box stood is saved by its OK; that save
// says in turn what it kept aside, and the next OK closes.
TEST(WayOutWalk, AChangeMadeUnderTheBoxIsSavedByItsOk) {
  test::UiHarness ui;
  const std::vector<std::uint8_t> theirs = another_computers_save(ui);
  type_a_note();
  go_out(ui, WayOut::Power);
  ASSERT_EQ(other_files(pilot(ui)).size(), 1u);
  update_shared_store([](Store& s) { s.journal = {{"k", "Last words", "Typed under the box.", false, "YC 128"}}; });
  rename_over(pilot(ui), theirs);
  ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
  ui.frame(2);
  EXPECT_FALSE(test::window_closed(ui)) << "that save kept the other computer's file aside again, and says so";
  EXPECT_EQ(other_files(pilot(ui)).size(), 2u);
  ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
  ui.frame();
  EXPECT_TRUE(test::window_closed(ui));
  EXPECT_EQ(load_pilot_file(pilot(ui)).journal.size(), 1u) << "the change is on disk";
  EXPECT_EQ(other_files(pilot(ui)).size(), 2u);
}

// Closed with its own box, the KEPT ASIDE window leaves the program running.
TEST(WayOutWalk, ClosingTheBoxKeepsTheProgramRunning) {
  test::UiHarness ui;
  const std::vector<std::uint8_t> theirs = another_computers_save(ui);
  type_a_note();
  go_out(ui, WayOut::Power);
  ASSERT_TRUE(ui.press(ControlKind::Button, "close KEPT ASIDE"));
  ui.frame(2);
  EXPECT_FALSE(test::window_closed(ui));
  EXPECT_FALSE(shows(ui, "KEPT ASIDE"));
  // The next way out, with nothing new kept aside, closes at once.
  go_out(ui, WayOut::Power);
  EXPECT_TRUE(test::window_closed(ui));
}

// With nothing of the player's changed since the file was read, another computer's
// newer save renamed over the running window's file stays the pilot file byte for
// byte: the closing save leaves it, keeps no copy, says so once and is no failure.
TEST(WayOutWalk, AnIdleWindowLeavesAnotherComputersSaveAndSaysSoBeforeItCloses) {
  for (const WayOut way : {WayOut::Power, WayOut::WindowManager}) {
    SCOPED_TRACE(way == WayOut::Power ? "POWER" : "the window manager's close");
    test::UiHarness ui;
    const std::vector<std::uint8_t> theirs = another_computers_save(ui);
    go_out(ui, way);
    EXPECT_FALSE(test::window_closed(ui)) << "the window says what the save found first";
    EXPECT_TRUE(shows(ui, "it was not written over: it stays exactly as it is, and KORVA-DB reads it at the next start."))
        << ui.probe().all_text();
    test::expect_path_in_one_row(ui, pilot(ui).string(), "the box names the pilot file");
    EXPECT_TRUE(shows(ui, "OK closes KORVA-DB now."));
    EXPECT_FALSE(test::offers(ui, "QUIT WITHOUT SAVING")) << "no failure";
    EXPECT_TRUE(other_files(pilot(ui)).empty());
    EXPECT_EQ(test::file_bytes(pilot(ui)), theirs);
    ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
    ui.frame();
    EXPECT_TRUE(test::window_closed(ui));
    EXPECT_EQ(test::file_bytes(pilot(ui)), theirs) << "byte for byte";
    EXPECT_TRUE(other_files(pilot(ui)).empty());
    EXPECT_FALSE(unsaved_changes());
  }
}

// A start before the sync brought the pilot file: the file that arrives stays, and
// the empty record is never written over it. POWER pressed again under the box closes.
TEST(WayOutWalk, AnEmptyStartNeverWritesOverTheFileThatArrives) {
  test::UiHarness ui;
  ui.frame();
  Store laptops;
  laptops.journal = {{"Travel", "From the laptop", "Written on the other computer.", false, "YC 128"}};
  laptops.record_id = "0123456789abcdef0123456789abcdef";
  StoreKey key;
  build_store_key(key);
  const std::vector<std::uint8_t> arrived = seal_store_envelope(write_store_json(laptops), key);
  rename_over(pilot(ui), arrived);
  go_out(ui, WayOut::Power);
  EXPECT_FALSE(test::window_closed(ui));
  EXPECT_TRUE(shows(ui, "Something else changed the pilot file")) << ui.probe().all_text();
  go_out(ui, WayOut::Power);
  EXPECT_TRUE(test::window_closed(ui)) << "POWER again closes at once";
  EXPECT_EQ(test::file_bytes(pilot(ui)), arrived);
  EXPECT_TRUE(other_files(pilot(ui)).empty());
  EXPECT_EQ(load_pilot_file(pilot(ui)).journal.size(), 1u);
}

// An autosave after a feed finds the file changed and leaves it: the window says so
// once while it runs; the later autosaves and the way out say nothing more.
TEST(WayOutWalk, AnAutosaveThatLeavesTheFileSaysSoOnce) {
  test::UiHarness ui;
  const std::vector<std::uint8_t> theirs = another_computers_save(ui);
  update_shared_store([](Store& s) { s.prices[34] = 6.5; });  // a feed's result
  save_pilot_store_and_wait(false);
  ui.frame(2);
  EXPECT_TRUE(shows(ui, "Something else changed the pilot file")) << ui.probe().all_text();
  EXPECT_FALSE(shows(ui, "OK closes KORVA-DB now."));
  ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
  ui.frame(2);
  EXPECT_FALSE(shows(ui, "Something else changed the pilot file"));
  EXPECT_FALSE(test::window_closed(ui));
  update_shared_store([](Store& s) { s.prices[34] = 7.5; });
  save_pilot_store_and_wait(false);
  ui.frame(2);
  EXPECT_FALSE(shows(ui, "Something else changed the pilot file")) << "told once";
  go_out(ui, WayOut::Power);
  EXPECT_TRUE(test::window_closed(ui));
  EXPECT_EQ(test::file_bytes(pilot(ui)), theirs);
}

}  // namespace
}  // namespace korva
