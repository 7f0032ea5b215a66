// The stillness watch's clock in tests (store/still_file.h): it stands where the test
// puts it, its sleeps move it on at once, and any thread may read it or move it on.
// Installed while the object lives; one at a time.
#pragma once
#include <chrono>

namespace korva::test {

class TestStillClock {
 public:
  TestStillClock();
  ~TestStillClock();
  TestStillClock(const TestStillClock&) = delete;
  TestStillClock& operator=(const TestStillClock&) = delete;

  // Whichever is installed (a thread's wait that moves it on has no object at hand).
  static std::chrono::steady_clock::time_point now();
  static void advance(std::chrono::milliseconds by);
};

}  // namespace korva::test
