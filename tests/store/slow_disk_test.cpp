// The whole program's frames while the disk holds a pilot-file write: the window
// keeps drawing while a save is written, what is typed meanwhile reaches the next
// file, and POWER leaves only once the file is on disk. The writes are held on a
// gate the test opens, so nothing here depends on how fast the machine is (the
// frame times during a slow save are measured in bench/bench_save_frame).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "store/pilot_store.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "store_fixture.h"
#include "support/ui_harness.h"
#include "views/journal/journal_state.h"

namespace korva {
namespace {

constexpr int kFramesWhileHeld = 30;
constexpr std::string_view kTyped = "typed during the slow save";

CharProfile pilot() {
  CharProfile p;
  p.name = "Ria Vask";
  p.corp_name = "Tribal Liberation Force";
  return p;
}

// The JOURNAL tab with a pilot on disk and no entries yet.
void open_journal(test::UiHarness& ui) {
  store_set_character(pilot());
  save_pilot_store_and_wait(true);
  ui.app().character = pilot();
  ui.open_tab(Tab::Journal);
}

// The pilot file as it is on disk this moment, without waiting for any save.
Store on_disk_now() { return load_pilot_file(pilot_store_path()); }

TEST(SlowDisk, FramesKeepComingWhileTheSaveIsWrittenAndWhatIsTypedMeanwhileIsInTheNextFile) {
  test::UiHarness ui;
  open_journal(ui);
  test::DiskGate disk;
  disk.close();
  ASSERT_TRUE(ui.click_text("Combat Report"));  // a new entry, saved at once
  ASSERT_EQ(journal_part(ui.app()).journal.size(), 1u);
  ASSERT_TRUE(disk.wait_for_arrivals(1));
  ASSERT_TRUE(ui.type_into("##body", kTyped));  // every keystroke asks for a save
  ui.frame(kFramesWhileHeld);
  // Every one of those frames ended while the first write was still held: none of
  // them waited for it (one that did would have hung at the gate until forced).
  EXPECT_TRUE(disk.closed());
  EXPECT_EQ(disk.arrived(), 1) << "the keystrokes' save waits for the one held";
  EXPECT_EQ(disk.forced(), 0) << "a frame waited for the disk";
  EXPECT_TRUE(on_disk_now().journal.empty()) << "the held write is not on disk yet";

  disk.open();
  // Frames until the next write starts: the first one is then complete on disk.
  ASSERT_TRUE(ui.frames_until([&] { return disk.arrived() >= 2; }));
  const Store first_file = on_disk_now();
  ASSERT_EQ(first_file.journal.size(), 1u) << "the file written first is whole";
  EXPECT_EQ(first_file.journal[0].kind, "Combat Report");
  EXPECT_EQ(first_file.character, pilot());
  EXPECT_TRUE(test::set_aside_copies(pilot_store_path(), "unreadable").empty());

  const Store next_file = ui.saved();  // once the next write is done
  ASSERT_EQ(next_file.journal.size(), 1u);
  EXPECT_EQ(next_file.journal[0].body, kTyped);
  EXPECT_EQ(disk.arrived(), 2) << "the keystrokes' saves were written as one";
  const std::vector<std::thread::id> writers = disk.writers();
  EXPECT_EQ(std::count(writers.begin(), writers.end(), std::this_thread::get_id()), 0)
      << "the interface thread wrote the file itself";
}

TEST(SlowDisk, PowerDuringASlowSaveClosesTheWindowOnlyOnceTheFileIsWritten) {
  test::UiHarness ui;
  open_journal(ui);
  test::DiskGate disk;
  disk.close();
  ASSERT_TRUE(ui.click_text("Combat Report"));
  ASSERT_TRUE(disk.wait_for_arrivals(1));
  ASSERT_TRUE(ui.type_into("##body", kTyped));
  const auto& log = ui.window().log;
  ASSERT_EQ(std::count(log.begin(), log.end(), WindowCommandKind::Close), 0);
  // POWER on this thread must wait for the held write: the disk is let go from
  // another thread once POWER is being pressed.
  std::atomic<bool> pressing{false};
  std::thread disk_hand([&] {
    while (!pressing.load()) std::this_thread::yield();
    disk.open();
  });
  pressing = true;
  ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
  disk_hand.join();
  ASSERT_EQ(std::count(log.begin(), log.end(), WindowCommandKind::Close), 1);
  EXPECT_EQ(disk.forced(), 0);
  // Read straight from the disk, without waiting: the newest record is there.
  const Store file = on_disk_now();
  ASSERT_EQ(file.journal.size(), 1u);
  EXPECT_EQ(file.journal[0].body, kTyped);
}

}  // namespace
}  // namespace korva
