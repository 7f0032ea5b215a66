// The whole program's frames on a slow disk (every pilot-file write waits 500 ms
// before it starts): the window keeps drawing while a save is written, what is
// typed meanwhile reaches the next file, and POWER leaves only once the file is on
// disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "store/pilot_store.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "store_fixture.h"
#include "support/ui_harness.h"

namespace korva {
namespace {

using namespace std::chrono_literals;

constexpr auto kSlowDisk = 500ms;
constexpr double kLongestFrame = 0.020;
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

double slowest_frame_since(const test::UiHarness& ui, std::size_t first) {
  const auto& frames = ui.frame_seconds();
  return first < frames.size() ? *std::max_element(frames.begin() + static_cast<std::ptrdiff_t>(first), frames.end())
                               : 0.0;
}

TEST(SlowDisk, FramesKeepComingWhileTheSaveIsWrittenAndWhatIsTypedMeanwhileIsInTheNextFile) {
  test::UiHarness ui;
  open_journal(ui);
  test::DiskGate disk;
  disk.slow(kSlowDisk);
  const std::size_t first = ui.frame_seconds().size();
  ASSERT_TRUE(ui.click_text("Combat Report"));  // a new entry, saved at once
  ASSERT_EQ(ui.app().journal.size(), 1u);
  ASSERT_TRUE(disk.wait_for_arrivals(1));
  ASSERT_TRUE(ui.type_into("##body", kTyped));  // every keystroke asks for a save
  EXPECT_EQ(disk.arrived(), 1) << "the slow write ended while the entry was typed";
  // Frames until the next write starts: the first one is then complete on disk.
  ASSERT_TRUE(ui.frames_until([&] { return disk.arrived() >= 2; }, 300));
  EXPECT_LT(slowest_frame_since(ui, first), kLongestFrame) << "a frame waited for the disk";
  EXPECT_GT(ui.frame_seconds().size() - first, 20u) << "frames kept coming while the file was written";

  const Store first_file = on_disk_now();
  ASSERT_EQ(first_file.journal.size(), 1u) << "the file written first is whole";
  EXPECT_EQ(first_file.journal[0].kind, "Combat Report");
  EXPECT_EQ(first_file.character, pilot());
  EXPECT_TRUE(test::set_aside_copies(pilot_store_path(), "unreadable").empty());

  const Store next_file = ui.saved();  // once the next write is done
  ASSERT_EQ(next_file.journal.size(), 1u);
  EXPECT_EQ(next_file.journal[0].body, kTyped);
  EXPECT_EQ(disk.arrived(), 2) << "the keystrokes' saves were written as one";
}

TEST(SlowDisk, PowerDuringASlowSaveClosesTheWindowOnlyOnceTheFileIsWritten) {
  test::UiHarness ui;
  open_journal(ui);
  test::DiskGate disk;
  disk.slow(kSlowDisk);
  ASSERT_TRUE(ui.click_text("Combat Report"));
  ASSERT_TRUE(disk.wait_for_arrivals(1));
  ASSERT_TRUE(ui.type_into("##body", kTyped));
  const auto& log = ui.window().log;
  ASSERT_EQ(std::count(log.begin(), log.end(), WindowCommandKind::Close), 0);
  const auto pressed = std::chrono::steady_clock::now();
  ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
  ASSERT_EQ(std::count(log.begin(), log.end(), WindowCommandKind::Close), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - pressed, kSlowDisk) << "POWER did not wait for the disk";
  // Read straight from the disk, without waiting: the newest record is there.
  const Store file = on_disk_now();
  ASSERT_EQ(file.journal.size(), 1u);
  EXPECT_EQ(file.journal[0].body, kTyped);
}

}  // namespace
}  // namespace korva
