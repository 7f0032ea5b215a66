/*
 * Keeps one process-wide millisecond count as the watch's time: a sleep adds to it instead of
 * waiting, and the object's lifetime decides when it is installed.
 */
#include "support/still_clock.h"

#include <atomic>
#include <cstdint>

#include "store/still_file.h"

namespace korva::test {
namespace {

std::atomic<std::int64_t> clock_ms{0};

std::chrono::steady_clock::time_point clock_now() {
  return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(clock_ms.load());
}

const StillClock test_clock{.now = clock_now,
                            .sleep = [](std::chrono::milliseconds step) { clock_ms += step.count(); }};

}  // namespace

TestStillClock::TestStillClock() {
  // Reset before installing, so the watch does not start from an earlier test's time.
  clock_ms = 0;
  set_still_clock_for_tests(&test_clock);
}

TestStillClock::~TestStillClock() { set_still_clock_for_tests(nullptr); }

std::chrono::steady_clock::time_point TestStillClock::now() { return clock_now(); }

void TestStillClock::advance(std::chrono::milliseconds by) { clock_ms += by.count(); }

}  // namespace korva::test
