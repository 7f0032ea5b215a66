#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "threads/channel.h"

namespace korva {
namespace {

TEST(Channel, MessagesThenEmptyThenClosedWithSeveralSenders) {
  auto [tx, rx] = make_channel<int>();
  int v = 0;
  EXPECT_EQ(rx.try_recv(v), PollState::Empty);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([sender = tx, t]() mutable {
      for (int i = 0; i < 100; ++i) ASSERT_TRUE(sender.send(t * 1000 + i));
    });
  }
  for (auto& th : threads) th.join();
  // The original sender is still alive: after the messages the channel is empty, not closed.
  std::multiset<int> got;
  while (rx.try_recv(v) == PollState::Message) got.insert(v);
  EXPECT_EQ(got.size(), 400u);
  EXPECT_EQ(rx.try_recv(v), PollState::Empty);
  ASSERT_TRUE(tx.send(7));
  { auto gone = std::move(tx); }
  // Everything sent is delivered before the channel reports closed.
  EXPECT_EQ(rx.try_recv(v), PollState::Message);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(rx.try_recv(v), PollState::Closed);
}

TEST(Channel, SendFailsOnceTheReceiverIsDropped) {
  auto [tx, rx] = make_channel<std::string>();
  EXPECT_TRUE(tx.send("a"));
  { auto gone = std::move(rx); }
  EXPECT_FALSE(tx.send("b"));
  Sender<std::string> empty;
  EXPECT_FALSE(empty.send("c"));
  Receiver<std::string> none;
  std::string s;
  EXPECT_EQ(none.try_recv(s), PollState::Closed);
}

}  // namespace
}  // namespace korva
