// Watching one folder for changes (inotify), with a stop request that ends a wait at
// once.
#pragma once
#include <atomic>
#include <chrono>
#include <filesystem>

namespace korva {

// A one-way stop request shared between threads: once raised it stays raised, and
// every FolderWatch::wait given it returns at once.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  void raise();
  bool raised() const { return raised_.load(); }

 private:
  friend class FolderWatch;
  std::atomic<bool> raised_{false};
  int fd_ = -1;  // an eventfd that becomes readable when raised; -1 when none could be made
};

enum class WatchWait {
  Changed,   // something in the folder changed
  TimedOut,  // nothing happened within the time
  Stopped,   // the stop request was raised
  Lost,      // the watch ended: the folder went away or the watcher failed
};

// A watch on one folder, not its subfolders. Used by one thread.
class FolderWatch {
 public:
  FolderWatch() = default;
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Starts watching `folder`, replacing any earlier watch. False when the folder
  // cannot be watched (for instance because it does not exist).
  bool watch(const std::filesystem::path& folder);
  bool watching() const { return watch_id_ >= 0; }

  // Waits at most `timeout` for a change in the folder or for `stop`. Every event
  // already waiting is taken with the first, so a burst of changes gives one Changed.
  // After Lost the watch is gone (watching() is false). Without a watch this only
  // waits for the time or the stop.
  WatchWait wait(std::chrono::milliseconds timeout, const StopSignal& stop);

 private:
  void drop_watch();
  void close_watcher();
  WatchWait take_events();

  int inotify_fd_ = -1;
  int watch_id_ = -1;
};

}  // namespace korva
