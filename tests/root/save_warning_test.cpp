// A save that fails is said on the LOCAL DATA card until a save writes the file, and
// beside the press it was asked for.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "root/path_rows.h"
#include "shell/pilot_notices.h"
#include "store/pilot_store.h"
#include "store/store_files.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "support/ui_harness.h"
#include "ui/middle_cut.h"
#include "ui/theme.h"
#include "views/journal/journal_state.h"
#include "views/root/root_logic.h"

namespace korva {
namespace {

TEST(SaveWarning, TextOnlyWhileTheLastSaveFailed) {
  EXPECT_EQ(failed_save_text(std::nullopt), std::nullopt);
  SaveOutcome outcome;
  outcome.when = std::chrono::system_clock::now();
  outcome.path = "/data/pilot.korva";
  EXPECT_EQ(failed_save_text(outcome), std::nullopt) << "a save that wrote";
  outcome.fault = SaveFault::Rename;
  outcome.reason = save_fault_text(SaveFault::Rename);
  const std::optional<std::string> text = failed_save_text(outcome);
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(text->starts_with("Last save failed at ")) << *text;
  EXPECT_NE(text->find(": the temporary file could not replace the pilot file (/data/pilot.korva)."),
            std::string::npos)
      << *text;
  EXPECT_EQ(text->size(), std::string("Last save failed at 12:34:56").size() +
                              std::string(": the temporary file could not replace the pilot file (/data/pilot.korva). "
                                          "Changes are kept in memory and saved again when possible.")
                                  .size());
}

// What the frame shows, without spaces: wrapped rows are recorded one by one.
std::string squeezed(std::string text) {
  std::erase(text, ' ');
  return text;
}

TEST(SaveWarning, TheLocalDataCardShowsAFailingSaveUntilOneWrites) {
  test::UiHarness ui;
  ui.open_tab(Tab::Root);
  EXPECT_EQ(ui.probe().all_text().find("Last save failed"), std::string::npos);

  // The pilot file's place cannot be written: a journal change saves and fails.
  const std::filesystem::path blocked = ui.data_home() / "blocker";
  { std::ofstream(blocked) << "a file where the folder should be"; }
  ASSERT_TRUE(set_pilot_store_location(blocked / "korva" / "pilot.korva"));
  update_shared_store([](Store& s) { s.location = "Jita"; });
  save_pilot_store_and_wait(true);
  ui.frame(2);
  const std::string shown = squeezed(ui.probe().all_text());
  EXPECT_NE(shown.find(squeezed("Last save failed at ")), std::string::npos) << shown;
  EXPECT_NE(shown.find(squeezed("the folder could not be created: a file stands where a folder should be (")),
            std::string::npos)
      << shown;
  test::expect_path_in_one_row(ui, (blocked / "korva" / "pilot.korva").string(), "the warning names the file");
  EXPECT_EQ(shown.find(squeezed(std::string(kPilotFileMissing))), std::string::npos) << "the warning stands in its place";
  EXPECT_EQ(shown.find(squeezed(std::string(kPilotFileThere))), std::string::npos);
  const ProbeText* warning = nullptr;
  for (const ProbeText& t : ui.probe().texts)
    if (t.text.find("Last save failed") != std::string::npos) warning = &t;
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->style.colour, theme().warning);

  // "Default" moves the file back where it can be written: the warning goes.
  ASSERT_TRUE(ui.press(ControlKind::Button, "Default"));
  ui.frame(2);
  EXPECT_EQ(ui.probe().all_text().find("Last save failed"), std::string::npos) << ui.probe().all_text();
  EXPECT_EQ(ui.saved().location, "Jita");
}

// The disk under the pilot file, held by the test: each write of it waits at the
// start until the test lets that many writes through, and every write but the first
// finds the disk full. Lets everything through and goes away with the object, so a
// test that stops early leaves no write held and no full disk to the next one. A
// write held longer than two minutes goes on by itself (a hang fails, never blocks).
class HeldDisk {
 public:
  HeldDisk() {
    {
      std::lock_guard hold(gate().lock);
      gate().arrived = 0;
      gate().let_through = 0;
    }
    set_atomic_write_hook(at_gate);
    set_write_fault_hook(full_after_first);
  }
  ~HeldDisk() {
    let_through(INT_MAX);
    wait_for_pilot_saves();
    set_atomic_write_hook(nullptr);
    set_write_fault_hook(nullptr);
  }
  HeldDisk(const HeldDisk&) = delete;
  HeldDisk& operator=(const HeldDisk&) = delete;

  // Until `count` writes have reached the gate; false after two minutes (a hang).
  bool wait_for_arrivals(int count) {
    std::unique_lock hold(gate().lock);
    return gate().changed.wait_for(hold, kHangLimit, [&] { return gate().arrived >= count; });
  }
  // The first `count` writes may go on.
  void let_through(int count) {
    {
      std::lock_guard hold(gate().lock);
      gate().let_through = count;
    }
    gate().changed.notify_all();
  }

 private:
  static constexpr std::chrono::minutes kHangLimit{2};
  struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    int arrived = 0;
    int let_through = 0;
  };
  static Gate& gate() {
    static Gate g;
    return g;
  }
  static void at_gate(const std::filesystem::path& target) {
    if (target.extension() != ".korva") return;
    std::unique_lock hold(gate().lock);
    const int mine = ++gate().arrived;
    gate().changed.notify_all();
    gate().changed.wait_for(hold, kHangLimit, [&] { return gate().let_through >= mine; });
  }
  // Called right after the gate, by the write that passed it: the saver writes one
  // record at a time, so no later write has arrived yet.
  static int full_after_first(const std::filesystem::path& target) {
    if (target.extension() != ".korva") return 0;
    std::lock_guard hold(gate().lock);
    return gate().arrived > 1 ? ENOSPC : 0;
  }
};

bool says_not_saved(const test::UiHarness& ui) { return ui.probe().all_text().find("Not saved") != std::string::npos; }

// A save asked before a press may still be on its way to a slow disk when the press
// comes, and end, written, after it: it holds nothing of what the press changed, so
// it neither ends the wait for the press's own save nor hides that save's failure.
TEST(SaveWarning, AnEarlierSaveEndingAfterThePressNeverHidesThePresssFailure) {
  test::UiHarness ui;
  CharProfile pilot;
  pilot.name = "Ria Vask";
  store_set_character(pilot);
  ui.app().character = pilot;
  ui.open_tab(Tab::Journal);
  ASSERT_TRUE(ui.press(ControlKind::Button, "Combat Report"));
  wait_for_pilot_saves();
  ui.frame();

  HeldDisk disk;
  // Save A (of the feeds, say), asked before the press, is held in its write.
  update_shared_store([](Store& s) { s.location = "Jita"; });
  save_pilot_store(true);
  ASSERT_TRUE(disk.wait_for_arrivals(1));
  // The press: what is typed into the entry's title is save B, waiting behind A.
  ASSERT_TRUE(ui.type_into("##title", "Ambush"));
  ASSERT_EQ(journal_part(ui.app()).journal.at(0).title, "Ambush");
  // A is written and ends after the press; B comes to the disk and is held there.
  disk.let_through(1);
  ASSERT_TRUE(disk.wait_for_arrivals(2));
  ASSERT_TRUE(last_save_outcome().has_value());
  EXPECT_EQ(last_save_outcome()->fault, SaveFault::None) << "save A wrote";
  ui.frame(2);
  EXPECT_FALSE(says_not_saved(ui)) << "the press's own save has not ended yet";
  // B finds the disk full: the press's failure is said.
  disk.let_through(INT_MAX);
  wait_for_pilot_saves();
  ASSERT_TRUE(last_save_outcome().has_value());
  EXPECT_EQ(last_save_outcome()->fault, SaveFault::TempFile) << "save B failed";
  ui.frame(2);
  EXPECT_TRUE(says_not_saved(ui)) << ui.probe().all_text();
}

}  // namespace
}  // namespace korva
