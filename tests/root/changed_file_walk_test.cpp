// The pilot file changed on disk while the program has it, driven as a player meets
// it: a download that pauses at the start is held, never replaced, and read whole by
// itself once it ends. The watch on the file is the pump's, looked through on the
// test's clock, and what it says goes to the window as the pump hands it over.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "feeds/pilot_file_watch.h"
#include "shell/app_constructor.h"
#include "store/pilot_store.h"
#include "store/store_files.h"
#include "support/notice_walk.h"
#include "support/still_clock.h"
#include "support/ui_harness.h"
#include "views/journal/journal_state.h"

namespace korva {
namespace {

using test::offers;
using test::shows;

std::atomic<int> pilot_writes{0};
void count_pilot_write(const std::filesystem::path& target) {
  if (target.extension() == ".korva") ++pilot_writes;
}

// The record another computer keeps: three journal entries, an identity of its own.
Store seed_record() {
  Store record;
  record.record_id = "5eed5eed5eed5eed5eed5eed5eed5eed";
  record.character = CharProfile{.id = 2112625428, .name = "Ava Nord"};
  record.journal = {{"k", "Ambush", "Lost a frigate.", true, "YC 128"},
                    {"k", "Courier", "Delivered to Jita.", true, "YC 128"},
                    {"k", "Mining", "Filled the hold.", false, "YC 128"}};
  return record;
}

class ChangedFileWalk : public ::testing::Test {
 protected:
  void TearDown() override { set_atomic_write_hook(nullptr); }
  std::filesystem::path pilot(test::UiHarness& ui) { return ui.data_home() / "data" / "korva-db" / "pilot.korva"; }

  // The program started again on the same data, as a restart starts it.
  void start_again(test::UiHarness& ui) {
    reset_shared_store_for_tests();
    ui.app() = new_app();
    ui.frame();
  }
  // The pump's watch on the pilot file, its news handed to the window as the pump
  // hands it over; its looks are taken by look_until_still.
  void watch_pilot_file(test::UiHarness& ui) {
    auto [tx, rx] = make_channel<PilotFileNews>();
    news_ = std::move(tx);
    watcher_.emplace(pilot(ui));
    ui.app().pilot_watch = PilotFileWatch{pilot(ui), std::move(rx), std::make_shared<StopSignal>()};
  }
  // The watch looks until what it last saw has stood still; the window then draws.
  void look_until_still(test::UiHarness& ui) {
    for (int look = 0; look < 2; ++look) {
      if (std::optional<PilotFileNews> found = watcher_->look(clock_.now())) news_.send(std::move(*found));
      clock_.advance(kStillFor);
    }
    ui.frame(2);
  }

  test::TestStillClock clock_;
  std::optional<PilotFileWatcher> watcher_;
  Sender<PilotFileNews> news_;
};

// A sync tool writes the pilot file in place, through the file it holds open: half of
// it before the start, the rest 4 s (and 30 s) later. The start holds the half where
// it is, with its three choices, and writes nothing; once the rest has landed and
// stood still the window reads it by itself and starts again on the whole record,
// which POWER then keeps.
TEST_F(ChangedFileWalk, ADownloadThatPausesAtTheStartIsTheRecordOnceItEnds) {
  const Store seed = seed_record();
  const std::vector<std::uint8_t> whole = test::sealed_pilot_bytes(seed);
  const std::size_t half = whole.size() / 2;
  for (const auto pause : {std::chrono::seconds(4), std::chrono::seconds(30)}) {
    SCOPED_TRACE(pause.count());
    test::UiHarness ui;
    std::filesystem::create_directories(pilot(ui).parent_path());
    const int writer = ::open(pilot(ui).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, whole.data(), half), static_cast<ssize_t>(half));
    pilot_writes = 0;
    set_atomic_write_hook(count_pilot_write);
    start_again(ui);
    ui.frame();
    ASSERT_TRUE(pilot_file_status().does_not_open);
    for (const char* choice : {"TRY AGAIN", "START AFRESH", "CHOOSE ANOTHER FOLDER"})
      EXPECT_TRUE(offers(ui, choice)) << choice;
    watch_pilot_file(ui);
    look_until_still(ui);
    EXPECT_EQ(ui.restarts(), 0) << "as it was when it was read: nothing to read again";

    clock_.advance(pause);
    ASSERT_EQ(::write(writer, whole.data() + half, whole.size() - half), static_cast<ssize_t>(whole.size() - half));
    ::close(writer);
    look_until_still(ui);
    EXPECT_EQ(ui.restarts(), 1) << "read by itself, and started again on it";
    EXPECT_EQ(pilot_writes, 0) << "nothing was written before it";
    EXPECT_FALSE(pilot_file_on_hold());
    EXPECT_EQ(journal_part(ui.app()).journal.size(), 3u) << "the window shows the whole record";

    ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
    ui.frame();
    EXPECT_TRUE(test::window_closed(ui));
    EXPECT_EQ(load_pilot_file(pilot(ui)).journal, seed.journal) << "the pilot file is the whole record";
    EXPECT_TRUE(std::filesystem::is_regular_file(pilot(ui)));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(pilot(ui).parent_path()))
      if (is_set_aside_name(entry.path().filename().string(), "pilot.korva")) names.push_back(entry.path().filename());
    EXPECT_TRUE(names.empty()) << "nothing was set aside: " << ::testing::PrintToString(names);
  }
}

}  // namespace
}  // namespace korva
