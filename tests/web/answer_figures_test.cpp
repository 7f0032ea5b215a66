// Figures of price rounds and restarts against answers that keep the letter but not
// the habits of the API: the market requests of a round whose 304s carry no
// Last-Modified (a page changed, or none), those of the rounds after a book grew by
// a page or shrank by twelve while its page 1 stayed as it was (304s with X-Pages
// and without), the requests of the first ten minutes after a restart when
// every answer named an Expires in the year 2100, and the requests and 404s of a
// round and its retries when page 1 of a 3-page book names 5,000 or 60 pages.
// Simulated clocks. Not a check: run by hand with
//   test_web --gtest_also_run_disabled_tests --gtest_filter='AnswerFigures.*'
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "api_stand_in.h"
#include "pump_driver.h"
#include "shell/header.h"
#include "shell/pump.h"
#include "store/pilot_store.h"
#include "web/web_budget.h"
#include "web/web_gate.h"
#include "web_fixture.h"

namespace korva {
namespace {

class AnswerFigures : public test::WebTest {};

TEST_F(AnswerFigures, DISABLED_RoundsWhose304sNameNoLastModified) {
  const JobStarters jobs = real_job_starters();
  const std::vector<std::vector<std::size_t>> changes = {{}, {1}, {3}, {2, 3}};
  for (const std::vector<std::size_t>& touched : changes) {
    reset_shared_store_for_tests();
    forget_held_pages_for_tests();
    test::FakeWebClock clock;
    test::ApiStandIn api;
    const std::vector<std::uint64_t> types = test::type_ids_from(100, 300);
    api.set_market(types, 12);  // 3,600 orders: 4 pages
    api.drop_last_modified_from_304(true);
    api.serve();
    App app = test::small_app(types);
    ASSERT_TRUE(test::tick_until_idle(app, 0.0, jobs));
    double gui = 0;
    for (int round = 1; round <= 3; ++round) {
      clock.advance(test::ApiStandIn::market_lifetime);
      for (const std::size_t page : touched) api.touch_page(page);
      const std::size_t before = api.counts().market_requests;
      app.next_price_sweep = 0;
      gui += 1;
      ASSERT_TRUE(test::tick_until_idle(app, gui, jobs));
      std::printf("4 pages, %zu of them changed, round %d: %zu market requests (%s)\n", touched.size(), round,
                  api.counts().market_requests - before, hub_prices_line(app, app.price_progress->load()).c_str());
    }
  }
}

TEST_F(AnswerFigures, DISABLED_RoundsOfABookWhosePageCountChanges) {
  const JobStarters jobs = real_job_starters();
  const struct {
    const char* what;
    std::vector<std::string> tail_before, tail_after;
  } changes[] = {
      {"3 pages grown to 4", {}, test::sell_orders(100, 0.5, 1000)},
      {"15 pages shrunk to 3", test::sell_orders(100, 5000.0, 12000), {}},
  };
  for (const auto& change : changes) {
    for (const bool countless : {false, true}) {
      reset_shared_store_for_tests();
      forget_held_pages_for_tests();
      test::FakeWebClock clock;
      test::ApiStandIn api;
      const std::vector<std::uint64_t> types = test::type_ids_from(100, 10);
      api.set_market(types, 300);  // 3,000 orders: 3 pages, and the orders at the end
      api.set_orders_at_end(change.tail_before);
      api.drop_x_pages_from_304(countless);
      api.serve();
      App app = test::small_app(types);
      ASSERT_TRUE(test::tick_until_idle(app, 0.0, jobs));
      api.set_orders_at_end(change.tail_after);
      double gui = 0;
      for (int round = 1; round <= 3; ++round) {
        clock.advance(test::ApiStandIn::market_lifetime);
        const std::size_t before = api.counts().market_requests;
        app.next_price_sweep = 0;
        gui += 1;
        ASSERT_TRUE(test::tick_until_idle(app, gui, jobs));
        std::printf("%s, 304s %s X-Pages, round %d after: %zu market requests (%s)\n", change.what,
                    countless ? "without" : "with", round, api.counts().market_requests - before,
                    hub_prices_line(app, app.price_progress->load()).c_str());
      }
    }
  }
}

TEST_F(AnswerFigures, DISABLED_RestartsAfterAnswersThatExpireIn2100) {
  const JobStarters jobs = real_job_starters();
  for (const double later : {3600.0, 2 * 86400.0}) {
    reset_shared_store_for_tests();
    forget_held_pages_for_tests();
    test::FakeWebClock clock;
    test::ApiStandIn api;
    const std::vector<std::uint64_t> types = test::type_ids_from(100, 300);
    api.set_market(types, 12);  // 4 pages
    api.set_expires_for_all(4'102'444'800.0);  // 2100-01-01
    api.serve();
    {
      App app = test::small_app(types);
      ASSERT_TRUE(test::tick_until_idle(app, 0.0, jobs));
      save_pilot_store(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    clock.advance(later);
    reset_shared_store_for_tests();
    forget_held_pages_for_tests();
    App app = test::small_app(types, load_shared_pilot_store());
    const std::size_t before = api.counts().requests;
    double gui = 0;
    test::run_simulated(app, clock, gui, 600, jobs, 400);
    const std::uint64_t done = app.price_progress->load();
    std::printf("restart %.0f h after a round whose answers expire in 2100: %zu requests in 10 minutes; "
                "\"Last sweep: %s\", \"%s\"\n",
                later / 3600, api.counts().requests - before, stamp_or_not_yet(app.prices_status).c_str(),
                hub_prices_line(app, done).c_str());
  }
}

TEST_F(AnswerFigures, DISABLED_RoundsOfABookWhosePage1NamesTooManyPages) {
  const JobStarters jobs = real_job_starters();
  for (const char* named : {"5000", "60"}) {
    reset_shared_store_for_tests();
    forget_held_pages_for_tests();
    web_gate().reset_for_tests();
    route_budgets().reset_for_tests();
    test::FakeWebClock clock;
    test::ApiStandIn api;
    const std::vector<std::uint64_t> types = test::type_ids_from(100, 10);
    api.set_market(types, 300);  // 3,000 orders: 3 pages
    api.set_first_page_x_pages(std::string(named));
    api.serve();
    App app = test::small_app(types);
    double gui = 0;
    for (int round = 1; round <= 3; ++round) {
      const test::ApiStandIn::Counts before = api.counts();
      ASSERT_TRUE(test::tick_until_idle(app, gui, jobs));
      const test::ApiStandIn::Counts after = api.counts();
      std::printf("X-Pages %s on a 3-page book, %s: %zu market requests, %zu of them 404 (%s)\n", named,
                  round == 1 ? "round 1" : ("retry " + std::to_string(round - 1)).c_str(),
                  after.market_requests - before.market_requests, after.not_found - before.not_found,
                  hub_prices_line(app, app.price_progress->load()).c_str());
      // On to the retry, both clocks together.
      const double wait = std::max(app.next_price_sweep - gui, 1.0);
      clock.advance(wait);
      gui += wait;
    }
  }
}

}  // namespace
}  // namespace korva
