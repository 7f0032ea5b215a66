// Figures of the whole program's state and pump with the real jobs against the API
// stand-in: what it sends after a 420, its errors a minute through an outage, its
// connections per 100 requests, its requests on a restart within Expires, the
// time, requests, bytes and market tokens of a sweep over the whole priced set,
// and of a second hub within the market bucket's window (with its 429s), and the
// requests of a return to the first hub within Expires. Not a check: run by hand with
//   test_web --gtest_also_run_disabled_tests --gtest_filter='ApiFigures.*'
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "api_stand_in.h"
#include "data_pack/data_pack.h"
#include "pump_driver.h"
#include "shell/app_constructor.h"
#include "shell/header.h"
#include "shell/pump.h"
#include "store/pilot_store.h"
#include "web_fixture.h"

namespace korva {
namespace {

class ApiFigures : public test::WebTest {};

TEST_F(ApiFigures, DISABLED_WholeProgramAgainstTheStandIn) {
  const JobStarters jobs = real_job_starters();
  test::ApiStandIn api;
  api.set_latency_ms(std::getenv("KORVA_FIGURES_LATENCY_MS") ? std::atoi(std::getenv("KORVA_FIGURES_LATENCY_MS")) : 0);
  // Every region sells the priced set, 46 sell orders a type: 200 pages of a
  // thousand, the size of the biggest hub's region.
  const std::size_t orders_per_type =
      std::getenv("KORVA_FIGURES_ORDERS") ? std::atoi(std::getenv("KORVA_FIGURES_ORDERS")) : 46;
  api.set_market(new_app().price_type_ids, orders_per_type);
  api.serve();
  const WebStats s0 = web_stats();

  // A sweep of the whole priced set, in real time.
  App app = new_app();
  const std::size_t priced_set = app.price_type_ids.size();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(test::tick_until_idle(app, 0.0, jobs, std::chrono::minutes(10)));
  const double sweep_secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const test::ApiStandIn::Counts first = api.counts();
  const WebStats s1 = web_stats();
  std::printf("priced set: %zu types; first start: %zu requests in %.2f s (%s)\n", priced_set, first.requests,
              sweep_secs, hub_prices_line(app, app.price_progress->load()).c_str());
  std::printf("price round: %zu market requests, %ld market tokens of %ld, %.1f MB, %zu 429s\n",
              first.market_requests, first.market_tokens_spent, test::ApiStandIn::market_tokens,
              static_cast<double>(first.bytes) / 1e6, first.rate_limited);

  // A second hub at once, within the bucket's window; then back to the first,
  // within its Expires.
  for (const std::uint64_t hub : {1u, 0u}) {
    const test::ApiStandIn::Counts before = api.counts();
    app.market_hub = hub;
    forget_prices(app);
    const auto hub_start = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::tick_until_idle(app, 0.0, jobs, std::chrono::minutes(10)));
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - hub_start).count();
    const test::ApiStandIn::Counts after = api.counts();
    std::printf("%s: %zu market requests, %ld tokens, %zu 429s, %.2f s, %zu of %zu priced (%s); market bucket "
                "left at least %ld\n",
                hub ? "second hub within the window" : "back to the first hub within Expires",
                after.market_requests - before.market_requests, after.market_tokens_spent - before.market_tokens_spent,
                after.rate_limited - before.rate_limited, secs, app.prices.size(), priced_set,
                hub_prices_line(app, app.price_progress->load()).c_str(), after.least_market_remaining);
  }
  std::printf("connections: %zu seen by the server, %llu opened by the client, for %llu requests: %.2f per 100\n",
              server().connections(), static_cast<unsigned long long>(s1.connections - s0.connections),
              static_cast<unsigned long long>(s1.sent - s0.sent),
              100.0 * static_cast<double>(s1.connections - s0.connections) / static_cast<double>(s1.sent - s0.sent));

  // A restart a minute later: within every Expires.
  const test::ApiStandIn::Counts before_restart = api.counts();
  save_pilot_store(true);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  reset_shared_store_for_tests();
  forget_held_pages_for_tests();
  App again = new_app();
  ASSERT_TRUE(test::tick_until_idle(again, 0.0, jobs, std::chrono::minutes(2)));
  std::printf("restart within Expires: %zu requests (%s)\n", api.counts().requests - before_restart.requests,
              hub_prices_line(again, again.price_progress->load()).c_str());

  // From here the clocks are simulated: a 420 with Remain 0 for 60 s, then half an
  // hour of answers that all fail.
  test::FakeWebClock clock(web_now());
  double gui = 10.0;
  App outage = new_app();
  outage.next_price_sweep = 0;
  outage.next_kills_sweep = 0;
  outage.feed_due = initial_feed_due();
  outage.prices.clear();
  forget_prices(outage);
  api.force(420, {{"X-ESI-Error-Limit-Remain", "0"}, {"X-ESI-Error-Limit-Reset", "60"}}, clock.now() + 60);
  const test::ApiStandIn::Counts before_420 = api.counts();
  test::run_simulated(outage, clock, gui, 59, jobs);
  const test::ApiStandIn::Counts after_420 = api.counts();
  std::printf("after a 420 (reset in 60 s): %zu requests answered 420 (in flight when it came), %zu sent later "
              "before the reset\n",
              after_420.requests - before_420.requests, after_420.asked_after_420 - before_420.asked_after_420);
  api.force(0, {}, 0);
  api.fail_with(502);
  test::run_simulated(outage, clock, gui, 1800, jobs);
  const test::ApiStandIn::Counts end = api.counts();
  std::printf("30 minutes of 502s: %zu requests, %zu errors, at most %zu errors in a minute, %zu while the budget "
              "was spent\n",
              end.requests - after_420.requests, end.error_answers - after_420.error_answers,
              end.most_errors_in_a_minute, end.asked_while_spent - after_420.asked_while_spent);
}

}  // namespace
}  // namespace korva
