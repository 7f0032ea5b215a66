/*
 * Waits for a change in one folder by polling an inotify descriptor together with the eventfd of a
 * stop signal, against a fixed deadline. When the folder's queue becomes readable, wait hands over
 * to take_events, which empties it and decides between Changed and Lost. A folder that goes away
 * costs just the watch, and the inotify descriptor stays for the next watch call; a failing
 * descriptor is closed too, and watch then opens a new one.
 */
#include "platform/file_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

namespace korva {
namespace {

// IN_ONLYDIR is a flag, not an event: it makes adding the watch fail when the path is no folder.
constexpr std::uint32_t kWatchedEvents = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM |
                                         IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Events that mean the watch on the folder itself has ended or no longer follows the path.
constexpr std::uint32_t kEndOfWatch = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

// Clamped because poll takes a negative time as "wait forever"; past the deadline this gives 0, a
// plain check.
int milliseconds_left(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT_MAX));
}

}  // namespace

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal() {
  if (fd_ >= 0) ::close(fd_);
}

void StopSignal::raise() {
  // The flag is set before the write, so a wait woken by the descriptor already sees it.
  raised_.store(true);
  if (fd_ >= 0) {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
  }
}

FolderWatch::~FolderWatch() { close_watcher(); }

bool FolderWatch::watch(const std::filesystem::path& folder) {
  drop_watch();
  if (inotify_fd_ < 0) inotify_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_fd_ < 0) return false;
  watch_id_ = ::inotify_add_watch(inotify_fd_, folder.c_str(), kWatchedEvents);
  return watch_id_ >= 0;
}

void FolderWatch::close_watcher() {
  drop_watch();
  if (inotify_fd_ >= 0) ::close(inotify_fd_);
  inotify_fd_ = -1;
}

void FolderWatch::drop_watch() {
  if (watch_id_ >= 0 && inotify_fd_ >= 0) ::inotify_rm_watch(inotify_fd_, watch_id_);
  watch_id_ = -1;
}

WatchWait FolderWatch::wait(std::chrono::milliseconds timeout, const StopSignal& stop) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (stop.raised()) return WatchWait::Stopped;
    pollfd fds[2];
    nfds_t count = 0;
    if (watching()) fds[count++] = pollfd{inotify_fd_, POLLIN, 0};
    if (stop.fd_ >= 0) fds[count++] = pollfd{stop.fd_, POLLIN, 0};
    int ready = ::poll(fds, count, milliseconds_left(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // Checked again before the result is looked at, so a stop wins over a change that came with
    // it.
    if (stop.raised()) return WatchWait::Stopped;
    if (ready == 0) return WatchWait::TimedOut;
    // Without a watch, slot 0 is the stop descriptor, so watching() must be tested before fds[0]
    // is read as inotify's.
    if (ready < 0 || !watching() || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) {
      close_watcher();
      return WatchWait::Lost;
    }
    if (fds[0].revents & POLLIN) return take_events();
  }
}

WatchWait FolderWatch::take_events() {
  alignas(inotify_event) char buffer[16 * 1024];
  bool lost = false;
  while (true) {
    ssize_t n = ::read(inotify_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    if (n <= 0) {
      close_watcher();
      return WatchWait::Lost;
    }
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      // Events still queued from an earlier watch carry its old id and must not end this one.
      if (event.wd == watch_id_ && (event.mask & kEndOfWatch)) lost = true;
      // The length includes the name's padding: a 16-byte header with "a.txt" padded to 16 bytes
      // moves on by 32.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
  if (!lost) return WatchWait::Changed;
  // A folder that was moved is still watched by the kernel, so the watch has to be removed here.
  drop_watch();
  return WatchWait::Lost;
}

}  // namespace korva
