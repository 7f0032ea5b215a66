// The watch on the pilot file that the pump starts: what its looks give on the test's
// clock, and its thread, stepped on a latch.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "feeds/pilot_file_watch.h"
#include "store/pilot_store.h"
#include "store/store_files.h"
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
  void TearDown() override { reset_shared_store_for_tests(); }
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
