// The folder watch the Local-log follower waits on: one change for a burst, the
// folder's going noticed, and a stop that ends a wait at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "platform/file_watcher.h"
#include "support/paths.h"
#include "support/scratch_files.h"

namespace korva {
namespace {

using namespace std::chrono_literals;
using test::write_bytes;

// The steps build on one another: each wait must use up the reports of the step before, or a later
// TimedOut check would see leftovers.
TEST(FolderWatch, ReportsABurstAsOneChangeAndNoticesTheFolderGoing) {
  test::TempDir dir;
  const auto folder = dir.path() / "logs";
  StopSignal stop;
  FolderWatch watch;
  EXPECT_FALSE(watch.watch(folder)) << "a missing folder cannot be watched";
  EXPECT_FALSE(watch.watching());
  EXPECT_EQ(watch.wait(10ms, stop), WatchWait::TimedOut);

  std::filesystem::create_directory(folder);
  ASSERT_TRUE(watch.watch(folder));
  // The folder was made before the watch began, so its own creation is not reported.
  EXPECT_EQ(watch.wait(10ms, stop), WatchWait::TimedOut);
  for (int i = 0; i < 50; ++i) write_bytes(folder / ("Local_" + std::to_string(i) + ".txt"), "ab");
  EXPECT_EQ(watch.wait(5s, stop), WatchWait::Changed);
  EXPECT_EQ(watch.wait(10ms, stop), WatchWait::TimedOut) << "the whole burst was taken at once";

  // Making the subfolder is a change in the watched folder itself. The wait after it takes that
  // report, so the next one speaks only of the file written deeper down.
  std::filesystem::create_directory(folder / "sub");
  EXPECT_EQ(watch.wait(5s, stop), WatchWait::Changed);
  write_bytes(folder / "sub" / "deep.txt", "x");
  EXPECT_EQ(watch.wait(10ms, stop), WatchWait::TimedOut) << "subfolders are not watched";

  std::filesystem::remove_all(folder);
  WatchWait seen = watch.wait(5s, stop);
  // Removing the tree deletes the entries before the folder, so those deletions may arrive as one
  // Changed ahead of Lost.
  if (seen == WatchWait::Changed) seen = watch.wait(5s, stop);
  EXPECT_EQ(seen, WatchWait::Lost);
  EXPECT_FALSE(watch.watching());
}

TEST(FolderWatch, AStopEndsAWaitAtOnce) {
  test::TempDir dir;
  StopSignal stop;
  FolderWatch watch;
  ASSERT_TRUE(watch.watch(dir.path()));
  std::thread stopper([&] {
    std::this_thread::sleep_for(20ms);
    stop.raise();
  });
  // Stopped comes back whether the signal is raised during the wait or just before it, so the
  // sleep in the thread need not be exact.
  EXPECT_EQ(watch.wait(60s, stop), WatchWait::Stopped);
  stopper.join();
  EXPECT_TRUE(stop.raised());
  FolderWatch unwatched;
  EXPECT_EQ(unwatched.wait(60s, stop), WatchWait::Stopped) << "a raised stop stays raised";
}

}  // namespace
}  // namespace korva
