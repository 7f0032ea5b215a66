// The saver thread: a save leaves its caller at once and is written on the saver;
// saves asked for faster than the disk takes them wait as one with the newest
// record; what must be on disk when it returns is, and nothing lands after a move
// or a delete.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "store/pilot_saver.h"
#include "store/pilot_store.h"
#include "store/store_files.h"
#include "store/store_json.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "store_fixture.h"

extern char** environ;

namespace korva {
namespace {

using namespace std::chrono_literals;

class Saver : public test::StoreTest {};

void set_location(const std::string& where) {
  update_shared_store([&](Store& s) { s.location = where; });
}

// Runs `f` on a thread of its own and tells whether it came back while the disk
// is held: the gate stays closed until `f` returns, so coming back at all shows it
// did not wait for the write. One that does wait is let go after kHangLimit (a
// hang) and fails the test.
::testing::AssertionResult returns_while_held(test::DiskGate& disk, const std::function<void()>& f) {
  auto running = std::async(std::launch::async, f);
  if (running.wait_for(test::kHangLimit) == std::future_status::ready && disk.closed() && disk.forced() == 0)
    return ::testing::AssertionSuccess();
  disk.open();
  running.get();
  return ::testing::AssertionFailure() << "it waited for the write at the disk";
}

// Runs `f` on a thread of its own while the disk is held and tells whether it came
// back only once the disk was let go: the gate is opened after `f` had a moment to
// return wrongly, and `f`'s return notes whether the gate was still closed then.
::testing::AssertionResult returns_only_once_let_go(test::DiskGate& disk, const std::function<void()>& f) {
  std::atomic<bool> returned_while_closed{false};
  auto running = std::async(std::launch::async, [&] {
    f();
    returned_while_closed = disk.closed();
  });
  running.wait_for(200ms);  // a chance to come back too early; not what is judged
  disk.open();
  running.get();
  if (returned_while_closed) return ::testing::AssertionFailure() << "it came back with the write still held";
  return ::testing::AssertionSuccess();
}

// A save asked for with the disk held: it returns at once and its write waits at
// the disk.
::testing::AssertionResult save_held_at_the_disk(test::DiskGate& disk) {
  disk.close();
  const int before = disk.arrived();
  if (auto r = returns_while_held(disk, [] { save_pilot_store(true); }); !r) return r;
  if (!disk.wait_for_arrivals(before + 1)) return ::testing::AssertionFailure() << "no write reached the disk";
  return ::testing::AssertionSuccess();
}

std::string location_in(const std::filesystem::path& file) { return load_pilot_file(file).location; }

TEST_F(Saver, WritersNeverWaitForTheDiskAndTheSavesInBetweenWaitAsOneWithTheNewestRecord) {
  test::DiskGate disk;
  lock_shared_store().slot() = test::sample_store();
  ASSERT_TRUE(save_held_at_the_disk(disk));
  // That save is stuck at the disk; changes and saves still come and go at once.
  ASSERT_TRUE(returns_while_held(disk, [] {
    for (int i = 1; i <= 5; ++i) {
      set_location("Amarr " + std::to_string(i));
      save_pilot_store(true);
    }
    store_set_journal({{"Combat", "typed meanwhile", "", false, ""}});
  })) << "a writer or a save waited for the save in flight";
  EXPECT_FALSE(std::filesystem::exists(pilot_file()));
  disk.open();
  wait_for_pilot_saves();
  EXPECT_EQ(disk.arrived(), 2) << "the save in flight, then one for the six asked for meanwhile";
  const Store on_disk = load_pilot_store();
  EXPECT_EQ(on_disk.location, "Amarr 5");
  ASSERT_EQ(on_disk.journal.size(), 1u);
  EXPECT_EQ(on_disk.journal[0].title, "typed meanwhile");
  EXPECT_FALSE(store_dirty);
}

Store every_field_changed() {
  Store s = test::sample_store();
  s.character->portrait.push_back(1);
  s.journal[1].body = "typed";
  s.notes["angel_extravaganza_4_1#2"] = "warp in at 10";
  s.last_mission = "other";
  s.location = "Amarr";
  s.prices[34] = 6.5;
  s.feeds["system_jumps"][30000142] = 3;
  s.kills_now[30000142].npc_kills = 9;
  s.kills_prev.erase(30000142);
  s.kills_avg[30000144] = {1, 1};
  s.market = 2;
  s.log_read = false;
  s.log_dir = "/elsewhere";
  s.web_cache.begin()->second.etag = "\"b\"";
  s.price_times[34] = 2;
  s.price_rounds[10000002].complete = false;
  s.record_id = "ffffffffffffffffffffffffffffffff";
  s.unknown_keys = R"("future":1)";
  return s;
}

// The saver's copy takes only what changed, and is then the record itself, down to
// the order its maps are written in, whatever the copy held before.
TEST(SaverCopy, CopyingTheChangesMakesTheRecordItself) {
  const Store sample = test::sample_store();
  Store one_entry_typed = sample;
  one_entry_typed.journal[0].body += "x";
  Store longer = sample;
  longer.journal.resize(5, sample.journal[0]);
  Store shorter = sample;
  shorter.journal.resize(1);
  Store rebuilt = sample;  // the same content in maps of their own (another visiting order)
  rebuilt.prices = PriceMap(sample.prices.begin(), sample.prices.end());
  rebuilt.kills_avg = KillAverageMap(sample.kills_avg.begin(), sample.kills_avg.end());
  rebuilt.feeds = FeedMaps(sample.feeds.begin(), sample.feeds.end());
  Store long_journal = sample;  // taken in several runs of entries
  long_journal.journal.resize(2 * kJournalRun + 3, sample.journal[0]);
  Store typed_in_a_later_run = long_journal;
  typed_in_a_later_run.journal[kJournalRun + 7].body += "x";
  typed_in_a_later_run.journal.back().title = "last";
  const Store records[] = {sample,        one_entry_typed, longer,       shorter, every_field_changed(),
                           rebuilt,       long_journal,    typed_in_a_later_run, sample,  Store{}};
  Store copy;
  for (const Store& record : records) {
    copy_changes(copy, record);
    EXPECT_TRUE(copy == record);
    EXPECT_EQ(write_store_json(copy), write_store_json(record));
  }
}

// The saver takes the record by parts and lets the store go between them, so a
// writer that comes meanwhile (a keystroke) gets in at once instead of waiting for
// the whole record. A record changed between two parts is taken again: the file
// holds the record as it stood at one moment, never the first parts of one and the
// rest of another. A writer that comes between every part holds the save off for a
// few passes only; then the record is taken in one hold.
TEST_F(Saver, WritersGetInBetweenThePartsOfATakeAndTheFileHoldsOneMomentsRecord) {
  static int writes_left = 0;
  static int written = 0;
  struct HookGoes {
    ~HookGoes() { set_between_parts_hook(nullptr); }
  } goes;
  set_between_parts_hook([] {
    if (writes_left == 0) return;
    --writes_left;
    const std::string name = "Amarr " + std::to_string(++written);
    // The first part and a later one, changed together, on a thread of its own.
    std::async(std::launch::async, [&] {
      update_shared_store([&](Store& s) {
        s.character->name = name;
        s.location = name;
      });
    }).wait();
  });
  for (const int writes : {1, 1000}) {
    SCOPED_TRACE(writes);
    lock_shared_store().slot() = test::sample_store();
    set_location("Jita");
    writes_left = writes;
    written = 0;
    save_pilot_store_and_wait(true);
    writes_left = 0;
    ASSERT_GE(written, 1) << "no writer got in between two parts";
    const Store on_disk = load_pilot_store();
    EXPECT_EQ(on_disk.location, on_disk.character->name) << "a torn record";
    EXPECT_EQ(on_disk.location, "Amarr " + std::to_string(written)) << "the last write before the take ended";
    reset_shared_store_for_tests();
  }
}

// What a press is matched to: when the record a save wrote was taken. For the one
// write standing for the saves asked while another was written, that is the last
// ask, whose record it writes.
TEST_F(Saver, EachOutcomeCarriesWhenItsRecordWasTakenTheLatestAskForSeveralAsOne) {
  using Clock = std::chrono::steady_clock;
  set_location("Jita");
  const Clock::time_point before_alone = Clock::now();
  save_pilot_store_and_wait(true);
  const Clock::time_point after_alone = Clock::now();
  std::optional<SaveOutcome> outcome = last_save_outcome();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_GE(outcome->asked, before_alone);
  EXPECT_LE(outcome->asked, after_alone);
  EXPECT_GE(outcome->ended, outcome->asked);

  test::DiskGate disk;
  ASSERT_TRUE(save_held_at_the_disk(disk));
  set_location("Amarr");
  save_pilot_store(true);
  const Clock::time_point before_last = Clock::now();
  set_location("Dodixie");
  save_pilot_store(true);
  const Clock::time_point after_last = Clock::now();
  disk.open();
  wait_for_pilot_saves();
  EXPECT_EQ(disk.arrived(), 2) << "the save in flight, then one for the two asked meanwhile";
  EXPECT_EQ(location_in(pilot_file()), "Dodixie");
  outcome = last_save_outcome();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_GE(outcome->asked, before_last) << "the write carries the time of the last ask folded into it";
  EXPECT_LE(outcome->asked, after_last);
}

TEST_F(Saver, AChangeMadeWhileASaveIsWrittenLeavesTheRecordDirtyForTheNextAutosave) {
  test::DiskGate disk;
  set_location("Jita");
  ASSERT_TRUE(save_held_at_the_disk(disk));
  EXPECT_FALSE(store_dirty);
  set_location("Amarr");
  disk.open();
  wait_for_pilot_saves();
  EXPECT_EQ(location_in(pilot_file()), "Jita") << "the copy was taken before the change";
  EXPECT_TRUE(store_dirty);
  save_pilot_store(false);
  wait_for_pilot_saves();
  EXPECT_EQ(location_in(pilot_file()), "Amarr");
  EXPECT_FALSE(store_dirty);
}

TEST_F(Saver, ASaveThatWaitsReturnsOnlyOnceItIsOnDiskAfterTheOneInFlight) {
  test::DiskGate disk;
  set_location("Jita");
  ASSERT_TRUE(save_held_at_the_disk(disk));
  set_location("Amarr");
  EXPECT_TRUE(returns_only_once_let_go(disk, [] { save_pilot_store_and_wait(true); }))
      << "returned with the save still in flight";
  EXPECT_EQ(disk.arrived(), 2);
  EXPECT_EQ(location_in(pilot_file()), "Amarr");
}

TEST_F(Saver, MovesAndDeletesComeAfterTheSavesAskedForBeforeThem) {
  const auto picked = scratch() / "picked" / "pilot.korva";
  struct Case {
    const char* what;
    std::function<void()> act;
    std::function<void()> check;
    bool deletes;  // restarts, and no later save writes
  };
  const Case cases[] = {
      {"move", [&] { EXPECT_TRUE(move_pilot_store(picked)); },
       [&] {
         EXPECT_EQ(location_in(picked), "Amarr");
         EXPECT_EQ(pilot_store_path(), picked);
         EXPECT_EQ(location_in(pilot_file()), "Amarr") << "the waiting save still went to the old place";
       },
       false},
      {"delete the pilot", [] { if (erase_record(false).empty()) restart_now(); },
       [&] {
         const Store on_disk = load_pilot_file(pilot_file());
         EXPECT_FALSE(on_disk.character.has_value());
         EXPECT_TRUE(on_disk.location.empty());
         EXPECT_EQ(on_disk.prices, test::sample_store().prices);
       },
       true},
      {"delete everything", [] { if (erase_record(true).empty()) restart_now(); },
       [&] { EXPECT_TRUE(test::folder_names(data_dir()).empty()); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_shared_store_for_tests();
    std::filesystem::remove_all(data_dir());
    restarts = 0;
    test::DiskGate disk;
    lock_shared_store().slot() = test::sample_store();
    ASSERT_TRUE(save_held_at_the_disk(disk));
    set_location("Amarr");
    ASSERT_TRUE(returns_while_held(disk, [] { save_pilot_store(true); }));  // waits behind the one in flight
    EXPECT_TRUE(returns_only_once_let_go(disk, c.act)) << "went ahead of the saves before it";
    c.check();
    EXPECT_EQ(restarts, c.deletes ? 1 : 0);
    const int writes = disk.arrived();
    set_location("Dodixie");
    save_pilot_store_and_wait(true);
    EXPECT_EQ(disk.arrived() - writes, c.deletes ? 0 : 1);
    if (!c.deletes) { EXPECT_EQ(location_in(picked), "Dodixie") << "later saves go to the new place"; }
  }
}

// Run by the next test in a process of its own (the variable tells it so): asks for
// saves on a slow disk and leaves, so the process exits with one save in flight and
// another waiting.
TEST(SaverExitChild, AsksForSavesAndLeaves) {
  if (std::getenv("KORVA_SAVER_EXIT_CHILD") == nullptr) GTEST_SKIP() << "run by Saver.ExitWritesWhatWaitsAndEndsTheThread";
  static std::promise<void> writing;
  set_atomic_write_hook([](const std::filesystem::path&) {
    static std::once_flag first;
    std::call_once(first, [] { writing.set_value(); });
    std::this_thread::sleep_for(300ms);  // a slow disk, so the exit finds the write in flight
  });
  set_location("Jita");
  save_pilot_store(true);
  writing.get_future().wait();  // in flight
  set_location("Amarr");
  save_pilot_store(true);
}

TEST_F(Saver, ExitWritesWhatWaitsAndEndsTheThread) {
  const char* argv[] = {"/proc/self/exe", "--gtest_filter=SaverExitChild.*", nullptr};
  ASSERT_EQ(::setenv("KORVA_SAVER_EXIT_CHILD", "1", 1), 0);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, argv[0], &quiet, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&quiet);
  ::unsetenv("KORVA_SAVER_EXIT_CHILD");
  ASSERT_EQ(spawned, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the process did not end by itself: " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(location_in(pilot_file()), "Amarr") << "the save waiting at exit was lost";
  EXPECT_FALSE(std::filesystem::exists(temp_store_path(pilot_file())));
}

}  // namespace
}  // namespace korva
