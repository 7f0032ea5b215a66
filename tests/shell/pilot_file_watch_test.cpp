// The watch on the pilot file that the pump starts: what its looks give on the test's
// clock (a held file changed, another save of this record, never this run's own),
// and its thread, stepped on a latch.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "feeds/pilot_file_watch.h"
#include "store/pilot_store.h"
#include "store/store_files.h"
#include "support/notice_walk.h"
#include "support/paths.h"
#include "support/still_clock.h"

namespace korva {
namespace {

using std::chrono::milliseconds;

void append(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

class PilotFileWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", (tmp_.path() / "xdg").c_str(), 1);
    reset_shared_store_for_tests();
    std::filesystem::create_directories(pilot().parent_path());
  }
  void TearDown() override {
    set_read_hook(nullptr);
    reset_shared_store_for_tests();
  }
  std::filesystem::path pilot() const { return tmp_.path() / "xdg" / "korva-db" / "pilot.korva"; }
  // A pilot file that does not open, held by the start.
  void hold_a_file_that_does_not_open() {
    append(pilot(), std::string(300, 'x'));
    lock_shared_store().record();
    ASSERT_TRUE(pilot_file_status().does_not_open);
  }

  test::TempDir tmp_;
  test::TestStillClock clock_;
};

// A held file is reported once a change of it has stood still, once; as it was when
// it was read, it is not.
TEST_F(PilotFileWatchTest, AHeldFileIsReportedOnceAChangeOfItStoodStill) {
  hold_a_file_that_does_not_open();
  PilotFileWatcher watcher(pilot());
  EXPECT_EQ(watcher.folder(), pilot().parent_path());
  EXPECT_FALSE(watcher.look(clock_.now())) << "the first look only starts the watch";
  EXPECT_EQ(watcher.next_look(clock_.now()), kStillFor);
  clock_.advance(kStillFor);
  EXPECT_FALSE(watcher.look(clock_.now())) << "as it was read";
  EXPECT_EQ(watcher.next_look(clock_.now()), kPilotLookEvery);

  append(pilot(), "more of it");
  EXPECT_FALSE(watcher.look(clock_.now()));
  clock_.advance(kStillFor / 2);
  EXPECT_FALSE(watcher.look(clock_.now())) << "not still for long enough";
  EXPECT_EQ(watcher.next_look(clock_.now()), kStillFor / 2);
  clock_.advance(kStillFor / 2);
  const std::optional<PilotFileNews> news = watcher.look(clock_.now());
  ASSERT_TRUE(news.has_value());
  EXPECT_TRUE(news->held);
  EXPECT_EQ(news->path, pilot());
  EXPECT_EQ(news->look, look_at(pilot()));
  EXPECT_EQ(held_pilot_file_look(), news->look) << "read again, it is judged as it stood still";
  clock_.advance(kStillFor);
  EXPECT_FALSE(watcher.look(clock_.now())) << "once per change";
}

// The record open here, saved by this run.
Store saved_here() {
  Store mine;
  mine.record_id = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";
  mine.journal = {{"k", "Ambush", "Lost a frigate.", true, "YC 128"}};
  lock_shared_store().slot() = mine;
  save_pilot_store_and_wait(true);
  return mine;
}

// A sync tool's way: written beside the file, then renamed over it.
void rename_over(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path beside = file.string() + ".syncing";
  std::ofstream(beside, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
  std::filesystem::rename(beside, file);
}

// The watcher looks until what it saw last has stood still: what it said, if anything.
std::optional<PilotFileNews> look_until_still(PilotFileWatcher& watcher) {
  std::optional<PilotFileNews> said;
  for (int look = 0; look < 2 && !said; ++look) {
    said = watcher.look(test::TestStillClock::now());
    test::TestStillClock::advance(kStillFor);
  }
  return said;
}

// A save of this run, asked from inside the watch's next read of the pilot file on
// this thread: it lands between the watch's note of this run's mark and its read.
std::atomic<bool> save_inside_read{false};
std::thread::id watching_thread;
int save_during_read(const std::filesystem::path& path) {
  if (path.extension() == ".korva" && std::this_thread::get_id() == watching_thread && save_inside_read.exchange(false))
    save_pilot_store_and_wait(true);
  return 0;
}

// This run's own saves are never news, also the one that lands while the watch reads
// the file; another computer's save of this record renamed in is, once, with what the
// window needs to offer it.
TEST_F(PilotFileWatchTest, AnotherSaveOfThisRecordIsNewsAndThisRunsOwnNever) {
  const Store mine = saved_here();
  PilotFileWatcher watcher(pilot());
  EXPECT_FALSE(look_until_still(watcher)) << "the file this run wrote";
  update_shared_store([](Store& s) { s.notes["a"] = "saved here"; });
  save_pilot_store_and_wait(true);
  EXPECT_FALSE(look_until_still(watcher)) << "renamed in by this run's own save";

  watching_thread = std::this_thread::get_id();
  set_read_hook(save_during_read);
  PilotFileWatcher racing(pilot());
  EXPECT_FALSE(racing.look(clock_.now()));
  clock_.advance(kStillFor);
  update_shared_store([](Store& s) { s.notes["b"] = "saved while the watch read"; });
  save_inside_read = true;
  EXPECT_FALSE(racing.look(clock_.now())) << "a save came between: looked at again";
  EXPECT_FALSE(save_inside_read);
  EXPECT_EQ(racing.next_look(clock_.now()), kStillLookEvery);
  EXPECT_FALSE(look_until_still(racing)) << "the file this run just wrote";
  set_read_hook(nullptr);

  Store theirs = mine;
  theirs.journal.push_back({"k", "Courier", "Delivered to Jita.", true, "YC 128"});
  const std::vector<std::uint8_t> bytes = test::sealed_pilot_bytes(theirs);
  const std::optional<FileMark> own = own_mark_at(pilot());
  rename_over(pilot(), bytes);
  const std::optional<PilotFileNews> news = look_until_still(watcher);
  ASSERT_TRUE(news.has_value());
  EXPECT_FALSE(news->held);
  EXPECT_TRUE(news->opens);
  EXPECT_EQ(news->record_id, mine.record_id);
  EXPECT_EQ(news->mark.digest, digest_of(bytes));
  EXPECT_EQ(news->own, own);
  EXPECT_EQ(news->writes, pilot_writes());
  EXPECT_FALSE(look_until_still(watcher)) << "once per change";
}

// A sync tool that rewrites the file in place, in pieces: nothing while it changes,
// then the readable file it ends in.
TEST_F(PilotFileWatchTest, AnInPlaceRewriteIsNewsOnceItEndsReadable) {
  const Store mine = saved_here();
  PilotFileWatcher watcher(pilot());
  EXPECT_FALSE(look_until_still(watcher));
  Store theirs = mine;
  theirs.notes["Amarr"] = "Docked.";
  const std::vector<std::uint8_t> bytes = test::sealed_pilot_bytes(theirs);
  {
    std::ofstream out(pilot(), std::ios::binary | std::ios::trunc);
    for (std::size_t at = 0; at < bytes.size(); at += 64) {
      out.write(reinterpret_cast<const char*>(bytes.data() + at),
                static_cast<std::streamsize>(std::min<std::size_t>(64, bytes.size() - at)));
      out.flush();
      EXPECT_FALSE(watcher.look(clock_.now())) << "still being written at byte " << at;
      clock_.advance(kStillFor / 4);
    }
  }
  const std::optional<PilotFileNews> news = look_until_still(watcher);
  ASSERT_TRUE(news.has_value());
  EXPECT_TRUE(news->opens);
  EXPECT_EQ(news->record_id, mine.record_id);
  EXPECT_EQ(news->mark.digest, digest_of(bytes));
}

// The thread's waits, held on a latch: each wait is counted as it begins and ends only
// once the test lets it, moving the test's clock on by the wait's length.
struct Latch {
  std::mutex lock;
  std::condition_variable moved;
  int arrived = 0;
  int let_go = 0;
};
Latch& latch() {
  static Latch l;
  return l;
}
WatchWait latched_wait(FolderWatch&, milliseconds timeout, const StopSignal& stop) {
  Latch& l = latch();
  std::unique_lock hold(l.lock);
  const int mine = ++l.arrived;
  l.moved.notify_all();
  l.moved.wait(hold, [&] { return l.let_go >= mine; });
  test::TestStillClock::advance(timeout);
  return stop.raised() ? WatchWait::Stopped : WatchWait::TimedOut;
}
bool until_arrived(int count) {
  Latch& l = latch();
  std::unique_lock hold(l.lock);
  return l.moved.wait_for(hold, std::chrono::minutes(2), [&] { return l.arrived >= count; });
}
void let_go() {
  Latch& l = latch();
  std::lock_guard hold(l.lock);
  ++l.let_go;
  l.moved.notify_all();
}

// On its own thread, the watch sends what its looks give, and ends at its stop.
TEST_F(PilotFileWatchTest, ItsThreadSendsWhatTheLooksGive) {
  hold_a_file_that_does_not_open();
  latch().arrived = latch().let_go = 0;
  auto [tx, rx] = make_channel<PilotFileNews>();
  auto stop = std::make_shared<StopSignal>();
  std::thread thread(run_pilot_file_watch, std::move(tx), pilot(), stop, latched_wait);
  ASSERT_TRUE(until_arrived(1));  // the first look taken
  append(pilot(), "the rest");
  let_go();
  ASSERT_TRUE(until_arrived(2));  // the change seen
  PilotFileNews news;
  EXPECT_EQ(rx.try_recv(news), PollState::Empty);
  let_go();
  ASSERT_TRUE(until_arrived(3));  // it stood still: said
  ASSERT_EQ(rx.try_recv(news), PollState::Message);
  EXPECT_TRUE(news.held);
  stop->raise();
  let_go();
  thread.join();
  EXPECT_EQ(rx.try_recv(news), PollState::Closed);
}

}  // namespace
}  // namespace korva
