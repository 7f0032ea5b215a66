// Whether a file stands still: what the system says of it (its look) unchanged for a
// while. A pilot file that does not open may be one a download or a sync tool is
// still writing in place; it is judged only once it has stood still. The watch goes
// by a clock that tests replace, so that none of them waits in real time.
#pragma once
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace korva {

// How long a file must stand still before it is judged, the longest a start watches
// it for, and how often it is looked at meanwhile.
inline constexpr std::chrono::milliseconds kStillFor{2000};
inline constexpr std::chrono::milliseconds kStillWatchAtMost{10000};
inline constexpr std::chrono::milliseconds kStillLookEvery{100};

// What the system says of a file: which file (device, inode), its size and its
// modification and change times. Nothing there: `there` false.
struct FileLook {
  bool there = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;

  bool operator==(const FileLook&) const = default;
};
FileLook look_of(const struct stat& info);
// The look of the file at `path`, links followed.
FileLook look_at(const std::filesystem::path& path);

// The clock of the watch: the steady clock, and a sleep on it (tests: a clock of
// their own whose sleep moves it on at once, and may change the file meanwhile).
struct StillClock {
  std::chrono::steady_clock::time_point (*now)() = nullptr;
  void (*sleep)(std::chrono::milliseconds) = nullptr;
};
// nullptr: the system's clock again.
void set_still_clock_for_tests(const StillClock* clock);
std::chrono::steady_clock::time_point still_clock_now();

// Watches the file at `path`, last seen as `seen` at `since`, until its look has
// not changed for kStillFor, but not past `until`: the look it stood still with, or
// nothing when it was still changing at `until`. `seen` and `since` follow the
// watch, so a later watch goes on from where this one ended.
std::optional<FileLook> wait_until_still(const std::filesystem::path& path, FileLook& seen,
                                         std::chrono::steady_clock::time_point& since,
                                         std::chrono::steady_clock::time_point until);

}  // namespace korva
