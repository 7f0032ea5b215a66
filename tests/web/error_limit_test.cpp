// The error gate against the API's error limit: what shuts it, for how long, how
// many requests it lets out at once, and that while it is shut no route asks
// anything; and the schedule of retries after a failed round.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "api_stand_in.h"
#include "feeds/character_import.h"
#include "feeds/kills_sweep.h"
#include "feeds/map_feeds.h"
#include "feeds/price_sweep.h"
#include "feeds/sweep_schedule.h"
#include "web/web_gate.h"
#include "web_fixture.h"

namespace korva {
namespace {

using test::FakeWebClock;

TEST(WebGateRules, ShutsOnTheLimitSignalsUntilTheirReset) {
  FakeWebClock clock;
  const struct {
    const char* what;
    LimitSignals answer;
    double shut_for;  // 0: stays open
  } cases[] = {
      {"420 with Remain 0", {420, 0, 30.0, std::nullopt}, 30},
      {"420 naming no time", {420, std::nullopt, std::nullopt, std::nullopt}, default_limit_wait},
      {"420 with a reset a year off", {420, 0, 365 * 86400.0, std::nullopt}, web_longest_wait},
      // A 429 is a route group's rate limit (its group is held), not the error limit.
      {"429 with Retry-After", {429, 80, 12.0, 45.0}, 0},
      {"Remain under the floor", {502, error_limit_floor - 1, 20.0, std::nullopt}, 20},
      {"Remain at the floor", {502, error_limit_floor, 20.0, std::nullopt}, 0},
      {"a plain error", {502, 99, 59.0, std::nullopt}, 0},
      {"no answer at all", {0, std::nullopt, std::nullopt, std::nullopt}, 0},
      {"a good answer", {200, 100, 60.0, std::nullopt}, 0},
  };
  for (const auto& c : cases) {
    WebGate gate;
    ASSERT_TRUE(gate.enter().admitted) << c.what;
    gate.leave(c.answer);
    const double start = clock.now();
    const WebGate::Entry next = gate.enter();
    if (c.shut_for == 0) {
      EXPECT_TRUE(next.admitted) << c.what;
      continue;
    }
    EXPECT_FALSE(next.admitted) << c.what;
    EXPECT_EQ(next.held_until, start + c.shut_for) << c.what;
    clock.advance(c.shut_for - 0.5);
    EXPECT_FALSE(gate.enter().admitted) << c.what << ": still before the reset";
    clock.advance(0.5);
    EXPECT_TRUE(gate.enter().admitted) << c.what << ": open at the reset";
  }
}

// A request waits for a place while as many are out as the budget left above the
// floor allows.
TEST(WebGateRules, FewerRequestsOutAsTheBudgetNearsTheFloor) {
  FakeWebClock clock;
  WebGate gate;
  ASSERT_TRUE(gate.enter().admitted);
  gate.leave({502, error_limit_floor + 2, 30.0, std::nullopt});  // two places above the floor
  ASSERT_TRUE(gate.enter().admitted);
  ASSERT_TRUE(gate.enter().admitted);
  std::atomic<bool> third{false};
  std::thread waiter([&] {
    if (gate.enter().admitted) third = true;
  });
  // Until the third is inside the gate, waiting (the limit ends only a hang).
  const auto hang = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (gate.waiting() == 0 && std::chrono::steady_clock::now() < hang)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(gate.waiting(), 1) << "the third reached the gate";
  EXPECT_FALSE(third.load()) << "a third waits";
  EXPECT_EQ(gate.in_flight(), 2);
  gate.leave({200, error_limit_floor + 2, 29.0, std::nullopt});
  waiter.join();
  EXPECT_TRUE(third.load());
  EXPECT_EQ(gate.in_flight(), 2);
  gate.leave({});
  gate.leave({});
  // Past the window the whole number of places is back.
  clock.advance(31);
  for (int i = 0; i < max_requests_in_flight; ++i) EXPECT_TRUE(gate.enter().admitted) << i;
}

TEST(SweepRetries, GrowingDelaysCappedByTheRegularRoundAndTheGate) {
  const double delays[] = {60, 120, 300, 600, 1800, 1800, 1800};
  for (int failures = 1; failures <= 7; ++failures) EXPECT_EQ(sweep_retry_delay(failures), delays[failures - 1]);
  SweepSchedule s;
  EXPECT_EQ(start_regular_round(s, 1000, 3600), 4600);
  EXPECT_EQ(round_failed(s, 1010, 0), 1070);
  EXPECT_EQ(round_failed(s, 1080, 0), 1200);
  EXPECT_EQ(round_failed(s, 1210, 500), 1710) << "never before the gate opens";
  EXPECT_EQ(round_failed(s, 4000, 0), 4600) << "never after the regular round";
  EXPECT_EQ(round_succeeded(s), 4600);
  EXPECT_EQ(s.failures, 0);
  EXPECT_EQ(round_failed(s, 4100, 0), 4160) << "the first delay again";
}

class LimitTest : public test::WebTest {};

// A 420 with Remain 0 and an error answer whose Remain is under the floor: the
// sweep stops and says until when; then no route asks anything before that
// instant, and asking works again after it. (A 429 holds its route group only.)
TEST_F(LimitTest, NothingGoesOutOnAnyRouteBeforeTheReset) {
  const struct {
    const char* what;
    int status;
    std::map<std::string, std::string> headers;
    double wait;
  } cases[] = {
      {"420", 420, {{"X-ESI-Error-Limit-Remain", "0"}, {"X-ESI-Error-Limit-Reset", "30"}}, 30},
      {"under the floor", 502, {{"X-ESI-Error-Limit-Remain", "15"}, {"X-ESI-Error-Limit-Reset", "20"}}, 20},
  };
  for (const auto& c : cases) {
    FakeWebClock clock;
    web_gate().reset_for_tests();
    route_budgets().reset_for_tests();
    test::ApiStandIn api;
    api.set_market({34, 35}, 1);
    api.serve();
    api.force(c.status, c.headers, clock.now() + c.wait);
    const double start = clock.now();

    std::vector<std::uint64_t> types(40);
    for (std::size_t i = 0; i < types.size(); ++i) types[i] = 34 + i;
    auto [tx, rx] = make_channel<PriceBatch>();
    run_price_sweep(types, 10000002, std::move(tx), make_price_progress());
    const std::vector<PriceBatch> batches = test::drain(rx);
    ASSERT_FALSE(batches.empty()) << c.what;
    ASSERT_TRUE(batches.back().end) << c.what;
    EXPECT_TRUE(batches.back().end->cut_short) << c.what;
    EXPECT_EQ(batches.back().end->held_until, start + c.wait) << c.what;
    const std::size_t asked = api.counts().requests;
    EXPECT_LE(asked, price_sweep_workers) << c.what << ": only those already out";

    // Every route, until the instant the answer named.
    clock.advance(c.wait - 1);
    {
      auto [ktx, krx] = make_channel<KillsOutcome>();
      run_kills_sweep(std::move(ktx));
      const std::vector<KillsOutcome> kills = test::drain(krx);
      ASSERT_EQ(kills.size(), 1u);
      EXPECT_FALSE(kills[0].ok);
      EXPECT_EQ(kills[0].held_until, start + c.wait) << c.what;
      auto [ftx, frx] = make_channel<FeedOutcome>();
      run_feed_sweep(feed_table[0], std::move(ftx));
      EXPECT_EQ(test::drain(frx).at(0).held_until, start + c.wait) << c.what;
      const ImportOutcome imported = import_character("Kiri Vance");
      EXPECT_FALSE(imported.ok);
      EXPECT_NE(imported.error.find("error limit"), std::string::npos) << imported.error;
    }
    EXPECT_EQ(api.counts().requests, asked) << c.what << ": nothing asked before the reset";
    clock.advance(1);
    EXPECT_TRUE(web_get(kills_address()).ok) << c.what;
    EXPECT_EQ(api.counts().requests, asked + 1) << c.what;
  }
}

// Failures spend the budget; the client stops at the floor and never gets to the
// 420s the API gives once it is spent.
TEST_F(LimitTest, FailuresStopAtTheFloorLongBeforeTheBudgetIsSpent) {
  FakeWebClock clock;
  test::ApiStandIn api;
  api.set_budget(25, 60);
  api.fail_with(502);
  api.serve();
  // A failed first page ends a round; rounds come one after the other within the
  // window until the gate holds them back.
  std::size_t held_rounds = 0;
  for (int round = 0; round < 30; ++round) {
    std::vector<std::uint64_t> types(100);
    for (std::size_t i = 0; i < types.size(); ++i) types[i] = 1 + i;
    auto [tx, rx] = make_channel<PriceBatch>();
    run_price_sweep(types, 10000002, std::move(tx), make_price_progress());
    const std::vector<PriceBatch> got = test::drain(rx);
    ASSERT_TRUE(got.back().end);
    EXPECT_TRUE(got.back().end->cut_short || got.back().failed.size() == types.size()) << round;
    held_rounds += got.back().end->held_until > 0;
    clock.advance(1);  // the next round comes while the window lasts
  }
  EXPECT_GT(held_rounds, 0u);
  const test::ApiStandIn::Counts counts = api.counts();
  EXPECT_EQ(counts.limited, 0u);
  EXPECT_EQ(counts.asked_while_spent, 0u);
  EXPECT_LE(counts.error_answers, 25u - error_limit_floor + price_sweep_workers);
}

}  // namespace
}  // namespace korva
