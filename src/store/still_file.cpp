/*
 * Polls a file's stat data until it has stayed the same for kStillFor. wait_until_still() compares
 * each look with the caller's `seen`, restarts the count from `since` on a change, and sleeps
 * between looks. Time and sleep both go through test_clock.
 */
#include "store/still_file.h"

#include <atomic>
#include <thread>

namespace korva {
namespace {

std::int64_t ns_of(const struct timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

std::atomic<const StillClock*> test_clock{nullptr};

void still_sleep(std::chrono::milliseconds step) {
  const StillClock* clock = test_clock.load(std::memory_order_acquire);
  if (clock != nullptr && clock->sleep != nullptr) {
    clock->sleep(step);
  } else {
    std::this_thread::sleep_for(step);
  }
}

}  // namespace

FileLook look_of(const struct stat& info) {
  return FileLook{.there = true,
                  .device = static_cast<std::uint64_t>(info.st_dev),
                  .inode = static_cast<std::uint64_t>(info.st_ino),
                  .size = static_cast<std::uint64_t>(info.st_size),
                  .modified_ns = ns_of(info.st_mtim),
                  .changed_ns = ns_of(info.st_ctim)};
}

FileLook look_at(const std::filesystem::path& path) {
  struct stat info {};
  // A stat that fails for whatever reason counts as nothing there, so a path that stays missing
  // also stands still, with `there` false.
  if (::stat(path.c_str(), &info) != 0) return FileLook{};
  return look_of(info);
}

// Only the pointer is kept, so the clock must outlive its use.
void set_still_clock_for_tests(const StillClock* clock) { test_clock.store(clock, std::memory_order_release); }

std::chrono::steady_clock::time_point still_clock_now() {
  const StillClock* clock = test_clock.load(std::memory_order_acquire);
  return clock != nullptr && clock->now != nullptr ? clock->now() : std::chrono::steady_clock::now();
}

std::optional<FileLook> wait_until_still(const std::filesystem::path& path, FileLook& seen,
                                         std::chrono::steady_clock::time_point& since,
                                         std::chrono::steady_clock::time_point until) {
  for (;;) {
    const auto now = still_clock_now();
    const FileLook look = look_at(path);
    if (look != seen) {
      seen = look;
      since = now;
    } else if (now - since >= kStillFor) {
      return look;
    }
    // Checked after the stillness test, so a file found still long enough at `until` is returned,
    // not given up.
    if (now >= until) return std::nullopt;
    // Never past the end of the watch, nor later than the moment it would stand still.
    const auto left = std::min(until - now, since + kStillFor - now);
    // Rounded up so the sleep does not end just short: unchanged for 1950 ms, with `until` far
    // off, it sleeps 50 ms, not 100.
    still_sleep(std::min<std::chrono::milliseconds>(
        kStillLookEvery, std::max(std::chrono::milliseconds(1), std::chrono::ceil<std::chrono::milliseconds>(left))));
  }
}

}  // namespace korva
