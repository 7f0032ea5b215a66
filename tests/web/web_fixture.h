// The fixture of the web tests: the local server, a fresh data folder for the pilot
// store, and helpers to collect what a job sent.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "feeds/channel.h"
#include "store/pilot_store.h"
#include "support/paths.h"
#include "test_network.h"

namespace korva::test {

class WebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", data_home_.path().c_str(), 1);
    reset_shared_store_for_tests();
  }
  void TearDown() override { server().release_stalls(); }

  static TestWebServer& server() { return TestWebServer::get(); }

 private:
  TempDir data_home_;
};

// Every message of a receiver until it closes (job run on this thread) or until a
// 10 s deadline (job on its own thread); `closed` tells which.
template <class T>
std::vector<T> drain(Receiver<T>& rx, bool* closed = nullptr) {
  std::vector<T> got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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
