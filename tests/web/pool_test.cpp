// One connection pool for every job, and sweeps that stop: few connections for
// many requests, a superseded sweep that asks nothing more, never two of a kind
// at once, and an outage that costs a few errors and is tried again within a
// minute.
#include <gtest/gtest.h>

#include <algorithm>

#include "api_stand_in.h"
#include "feeds/price_sweep.h"
#include "pump_driver.h"
#include "store/pilot_store.h"
#include "web/web_client.h"
#include "web_fixture.h"

namespace korva {
namespace {

class PoolTest : public test::WebTest {};

std::vector<std::uint64_t> type_range(std::uint64_t first, std::size_t count) {
  std::vector<std::uint64_t> types(count);
  for (std::size_t i = 0; i < count; ++i) types[i] = first + i;
  return types;
}

TEST_F(PoolTest, AHundredRequestsComeOnFewConnections) {
  test::ApiStandIn api;
  api.set_market(type_range(1000, 100), 1000);  // 100 pages
  api.serve();
  const WebStats before = web_stats();
  auto [tx, rx] = make_channel<PriceBatch>();
  run_price_sweep(type_range(1000, 100), 10000002, std::move(tx), make_price_progress());
  test::drain(rx);
  EXPECT_EQ(api.counts().requests, 100u + 1u) << "the pages, and one after the full last page";
  EXPECT_LE(server().connections(), 10u) << "connections the server saw";
  EXPECT_LE(web_stats().connections - before.connections, 10u) << "connections the client opened";
  EXPECT_EQ(web_stats().sent - before.sent, 100u + 1u);
}

// The hub changes while every request of the sweep hangs and then fails: the old
// sweep asks nothing more, and the new one starts only once the old has ended.
TEST_F(PoolTest, AHubChangeStopsTheOldSweepBeforeItsNextRequest) {
  const std::string jita = "/latest/markets/10000002/";
  server().serve([&](const httplib::Request& req, httplib::Response& res) {
    if (req.path.starts_with(jita)) {
      server().stall();
      res.status = 502;
      return;
    }
    if (req.path.starts_with("/latest/markets/")) {
      std::string orders = "[";
      for (int t = 1; t <= 200; ++t)
        orders += std::string(t > 1 ? "," : "") + R"({"type_id":)" + std::to_string(t) + R"(,"price":9.5})";
      res.set_content(orders + "]", "application/json");
      return;
    }
    res.set_content(R"([{"system_id":1,"ship_jumps":2,"solar_system_id":1,"owner_faction_id":3}])",
                    "application/json");
  });
  auto from_jita = [&] {
    std::size_t n = 0;
    for (const test::SeenRequest& r : server().requests()) n += r.target.starts_with(jita);
    return n;
  };
  const JobStarters jobs = real_job_starters();
  App app = test::small_app(type_range(1, 200));
  run_background_tick(app, 0.0, jobs);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);  // only a hang takes this
  while (from_jita() < 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(from_jita(), 1u);  // its first page hangs

  app.market_hub = 2;
  forget_prices(app);
  run_background_tick(app, 1.0, jobs);
  EXPECT_FALSE(app.price_rx) << "no second sweep while the first still runs";
  server().release_stalls();
  ASSERT_TRUE(test::tick_until_idle(app, 2.0, jobs));
  EXPECT_EQ(from_jita(), 1u) << "the old sweep asked nothing after the change";
  EXPECT_EQ(app.prices.size(), 200u);
  EXPECT_EQ(app.prices.at(1), 9.5);
  const std::vector<test::SeenRequest> seen = server().requests();
  std::size_t last_jita = 0, first_dodixie = seen.size();
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (seen[i].target.starts_with(jita)) last_jita = i;
    if (seen[i].target.starts_with("/latest/markets/10000032/")) first_dodixie = std::min(first_dodixie, i);
  }
  EXPECT_LT(last_jita, first_dodixie);
  EXPECT_TRUE(lock_shared_store().record().web_cache.count(price_page_address(10000032, 1)));
  EXPECT_FALSE(lock_shared_store().record().web_cache.count(price_page_address(10000002, 1))) << "its answer failed";
}

// Everything fails: the round ends after a few errors, says so, and is asked again
// within the first delay for what it did not get; then it goes through.
TEST_F(PoolTest, AnOutageEndsTheRoundEarlyAndARetryComesWithinAMinute) {
  test::ApiStandIn api;
  api.set_market(type_range(1, 100), 1);
  api.fail_with(502);
  api.serve();
  const JobStarters jobs = real_job_starters();
  App app = test::small_app(type_range(1, 100));
  ASSERT_TRUE(test::tick_until_idle(app, 10.0, jobs));
  const std::size_t asked = api.counts().requests;
  EXPECT_LT(asked, price_failure_run + price_sweep_workers + 3);  // the prices, the kills, two feeds
  EXPECT_EQ(app.price_report.state, PriceRoundState::Failed);
  EXPECT_EQ(app.next_price_sweep, 10.0 + sweep_retry_delays[0]);
  EXPECT_EQ(app.next_kills_sweep, 10.0 + sweep_retry_delays[0]);
  EXPECT_EQ(app.feed_due.at("fw_systems"), 10.0 + sweep_retry_delays[0]);
  EXPECT_TRUE(app.prices_status.empty());
  EXPECT_EQ(app.price_retry_ids.size(), 100u);

  ASSERT_TRUE(test::tick_until_idle(app, 69.0, jobs));
  EXPECT_EQ(api.counts().requests, asked) << "nothing before the retry";
  api.fail_with(0);
  ASSERT_TRUE(test::tick_until_idle(app, 70.0, jobs));
  EXPECT_EQ(app.price_report.state, PriceRoundState::AllPriced);
  EXPECT_EQ(app.prices.size(), 100u);
  EXPECT_EQ(app.next_price_sweep, 10.0 + 43200) << "back to the regular schedule";
  EXPECT_NEAR(app.next_kills_sweep, 70.0 + 3600 + answer_expiry_slack, 1.0) << "at the answer's Expires";
  EXPECT_FALSE(app.kills_status.empty());
}

}  // namespace
}  // namespace korva
