// The fixture of the web tests: the local server, a fresh data folder for the pilot
// store, and helpers to collect what a job sent.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "feeds/price_sweep.h"
#include "store/pilot_store.h"
#include "support/paths.h"
#include "test_network.h"
#include "threads/channel.h"
#include "web/web_budget.h"
#include "web/web_clock.h"
#include "web/web_gate.h"

namespace korva::test {

// A web clock the test moves by hand (the error gate, the cache and the API
// stand-in all read it); the system clock again when it goes.
class FakeWebClock {
 public:
  explicit FakeWebClock(double start = 1'717'243'200.0) {
    time().store(start);
    set_web_clock([] { return time().load(); });
  }
  ~FakeWebClock() { set_web_clock(nullptr); }
  FakeWebClock(const FakeWebClock&) = delete;
  FakeWebClock& operator=(const FakeWebClock&) = delete;
  double now() const { return time().load(); }
  void advance(double seconds) { time().store(time().load() + seconds); }

 private:
  static std::atomic<double>& time() {
    static std::atomic<double> t{0};
    return t;
  }
};

class WebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", data_home_.path().c_str(), 1);
    reset_shared_store_for_tests();
    web_gate().reset_for_tests();
    route_budgets().reset_for_tests();
    forget_held_pages_for_tests();
  }
  void TearDown() override {
    server().release_stalls();
    web_gate().reset_for_tests();
    route_budgets().reset_for_tests();
  }

  static TestWebServer& server() { return TestWebServer::get(); }

 private:
  TempDir data_home_;
};

// Every message of a receiver until it closes (job run on this thread) or until a
// 10 s deadline (job on its own thread); `closed` tells which.
template <class T>
std::vector<T> drain(Receiver<T>& rx, bool* closed = nullptr) {
  std::vector<T> got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);  // only a hang takes this
  T value;
  for (;;) {
    const PollState state = rx.try_recv(value);
    if (state == PollState::Message) {
      got.push_back(std::move(value));
    } else if (state == PollState::Closed) {
      if (closed) *closed = true;
      return got;
    } else if (std::chrono::steady_clock::now() > deadline) {
      if (closed) *closed = false;
      return got;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
}

}  // namespace korva::test
