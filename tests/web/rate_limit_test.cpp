// The route groups' rate limits: what the answers' headers say, how requests of a
// group are paced as its bucket empties, that a 429 holds its own group only, and,
// against the stand-in's buckets, that changing hubs neither asks again what is
// still fresh nor runs the market bucket empty.
#include <gtest/gtest.h>

#include "api_stand_in.h"
#include "feeds/character_import.h"
#include "feeds/kills_sweep.h"
#include "feeds/map_feeds.h"
#include "feeds/price_sweep.h"
#include "feeds/sweep_schedule.h"
#include "pump_driver.h"
#include "web/web_budget.h"
#include "web/web_client.h"
#include "web_fixture.h"

namespace korva {
namespace {

using test::FakeWebClock;

std::vector<std::uint64_t> type_range(std::uint64_t first, std::size_t count) {
  std::vector<std::uint64_t> types(count);
  for (std::size_t i = 0; i < count; ++i) types[i] = first + i;
  return types;
}

TEST(RateLimitHeaders, LimitTextsAndRoutes) {
  const struct {
    const char* text;
    std::optional<std::pair<long, double>> want;
  } limits[] = {
      {"12000/15m", std::pair{12000L, 900.0}}, {"150/1h", std::pair{150L, 3600.0}}, {"20/m", std::pair{20L, 60.0}},
      {"60/90s", std::pair{60L, 90.0}},       {"12000", std::nullopt},              {"/15m", std::nullopt},
      {"0/15m", std::nullopt},                {"12000/15d", std::nullopt},          {"-5/15m", std::nullopt},
      {"12000/m15", std::nullopt},            {"", std::nullopt},
  };
  for (const auto& c : limits) {
    const std::optional<RateLimitText> got = parse_rate_limit(c.text);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
    if (got) { EXPECT_EQ(std::pair(got->tokens, got->window), *c.want) << c.text; }
  }
  EXPECT_EQ(route_of("https://esi.evetech.net/latest/markets/10000002/orders/?order_type=sell&page=3"),
            "/latest/markets/{}/orders/");
  EXPECT_EQ(route_of("https://esi.evetech.net/latest/markets/10000043/orders/?order_type=sell&page=1"),
            route_of("https://esi.evetech.net/latest/markets/10000002/orders/"));
  EXPECT_NE(route_of("https://esi.evetech.net/latest/characters/2112000001/"),
            route_of("https://esi.evetech.net/latest/characters/2112000001/corporationhistory/"));
}

RateSignals market_answer(long status, long remaining, std::optional<double> retry_after = std::nullopt) {
  RateSignals s;
  s.status = status;
  s.group = "market";
  s.limit = 1000;
  s.window = 900;
  s.remaining = remaining;
  s.used = status == 429 ? 0 : 2;
  s.retry_after = retry_after;
  return s;
}

// While what is left above the reserve (a tenth) is half of the bucket nothing
// waits; below that requests come ever further apart as Remaining falls, and at
// the reserve they wait for tokens to come back.
TEST(RouteBudgetRules, PacesHarderAsRemainingFalls) {
  FakeWebClock clock;
  const std::string orders = "/latest/markets/{}/orders/";
  double last_gap = 0;
  for (const long remaining : {900L, 700L, 400L, 200L, 120L, 104L}) {
    RouteBudgets budgets;
    const RouteBudgets::Entry first = budgets.enter(orders, clock.now());
    ASSERT_TRUE(first.admitted);
    budgets.leave(first, orders, market_answer(200, remaining), clock.now());
    const RouteBudgets::Entry second = budgets.enter(orders, clock.now());
    ASSERT_TRUE(second.admitted) << remaining << ": the first after an answer goes at once";
    budgets.leave(second, orders, market_answer(200, remaining), clock.now());
    const RouteBudgets::Entry third = budgets.enter(orders, clock.now());
    const double gap = third.admitted ? 0 : third.not_before - clock.now();
    if (remaining >= 700) {
      EXPECT_EQ(gap, 0) << remaining;
    } else {
      EXPECT_GT(gap, last_gap) << remaining << ": further apart as it falls";
      EXPECT_FALSE(third.limited) << remaining;
      EXPECT_EQ(third.group, "market");
    }
    last_gap = gap;
  }
  // At the reserve (a tenth) it waits for the first tokens it spent to come back.
  RouteBudgets budgets;
  const double start = clock.now();
  RouteBudgets::Entry e = budgets.enter(orders, start);
  budgets.leave(e, orders, market_answer(200, 101), start);
  clock.advance(10);
  e = budgets.enter(orders, clock.now());
  EXPECT_FALSE(e.admitted);
  EXPECT_EQ(e.not_before, start + 900);
  clock.advance(890);
  EXPECT_TRUE(budgets.enter(orders, clock.now()).admitted) << "its tokens are back";
}

TEST(RouteBudgetRules, A429HoldsItsGroupAlone) {
  FakeWebClock clock;
  RouteBudgets budgets;
  const std::string orders = "/latest/markets/{}/orders/";
  const std::string history = "/latest/markets/{}/history/";
  const std::string kills = "/latest/universe/system_kills/";
  for (const std::string& route : {orders, history}) {
    const RouteBudgets::Entry e = budgets.enter(route, clock.now());
    budgets.leave(e, route, market_answer(200, 900), clock.now());
  }
  const RouteBudgets::Entry e = budgets.enter(orders, clock.now());
  budgets.leave(e, orders, market_answer(429, 0, 45.0), clock.now());
  for (const std::string& route : {orders, history}) {
    const RouteBudgets::Entry held = budgets.enter(route, clock.now());
    EXPECT_FALSE(held.admitted) << route << ": the whole group";
    EXPECT_TRUE(held.limited);
    EXPECT_EQ(held.not_before, clock.now() + 45);
  }
  EXPECT_TRUE(budgets.enter(kills, clock.now()).admitted) << "another group goes on";
  clock.advance(45);
  EXPECT_TRUE(budgets.enter(history, clock.now()).admitted);
}

// Heard nearly spent, with none of its own tokens out to wait for (another program
// on this address spends the bucket): the group is asked again once a window has
// passed since that answer, and the answer after it sets the pace anew.
TEST(RouteBudgetRules, NearlySpentIsAskedAgainAWindowAfterItWasHeard) {
  FakeWebClock clock;
  RouteBudgets budgets;
  const std::string orders = "/latest/markets/{}/orders/";
  const double start = clock.now();
  RouteBudgets::Entry e = budgets.enter(orders, start);
  budgets.leave(e, orders, market_answer(200, 60), start);
  for (const double later : {1.0, 450.0, 899.0}) {
    clock.advance(later - (clock.now() - start));
    e = budgets.enter(orders, clock.now());
    EXPECT_FALSE(e.admitted) << later;
    EXPECT_EQ(e.not_before, start + 900) << later << ": the same instant, however often it is asked";
  }
  clock.advance(1);
  e = budgets.enter(orders, clock.now());
  ASSERT_TRUE(e.admitted) << "a window after it was heard";
  budgets.leave(e, orders, market_answer(200, 998), clock.now());
  for (int i = 0; i < 3; ++i) {
    e = budgets.enter(orders, clock.now());
    EXPECT_TRUE(e.admitted) << i << ": the bucket is full again";
    budgets.leave(e, orders, market_answer(200, 996 - 2 * i), clock.now());
  }
}

// An answer naming a window far past a day ("1000/1000000h", a proxy's slip) holds
// the group no longer than the longest wait an answer can ask, a day: heard nearly
// spent, or paced as the bucket falls.
TEST(RouteBudgetRules, AWindowPastADayHoldsTheGroupADayAtMost) {
  FakeWebClock clock;
  const std::string orders = "/latest/markets/{}/orders/";
  for (const long remaining : {60L, 400L}) {
    SCOPED_TRACE(remaining);
    RouteBudgets budgets;
    RouteBudgets::Entry e = budgets.enter(orders, clock.now());
    RateSignals said = market_answer(200, remaining);
    said.window = 1000000 * 3600.0;
    budgets.leave(e, orders, said, clock.now());
    e = budgets.enter(orders, clock.now());
    if (e.admitted) {  // the first after an answer goes at once; the pace holds the next
      budgets.leave(e, orders, said, clock.now());
      e = budgets.enter(orders, clock.now());
    }
    EXPECT_FALSE(e.admitted);
    EXPECT_LE(e.not_before, clock.now() + web_longest_wait);
  }
}

// Tokens of its own that came back after the last Remaining stay counted when an
// answer without one (a transport failure) forgets their spends.
TEST(RouteBudgetRules, AnAnswerWithoutRemainingKeepsWhatCameBack) {
  FakeWebClock clock;
  RouteBudgets budgets;
  const std::string orders = "/latest/markets/{}/orders/";
  const double start = clock.now();
  RouteBudgets::Entry e = budgets.enter(orders, start);
  budgets.leave(e, orders, market_answer(200, 500), start);
  clock.advance(100);
  e = budgets.enter(orders, clock.now());
  budgets.leave(e, orders, market_answer(200, 101), clock.now());  // a tenth left: wait for the first spend
  clock.advance(801);                                               // its 2 tokens are back: 103
  e = budgets.enter(orders, clock.now());
  ASSERT_TRUE(e.admitted);
  clock.advance(1);
  budgets.leave(e, orders, RateSignals{}, clock.now());  // no answer came
  EXPECT_EQ(budgets.enter(orders, clock.now()).remaining, 103) << "the tokens that came back are still there";
}

class RateLimitTest : public test::WebTest {};

// Another program on this address emptied the market bucket: the sweep's first
// request is answered 429 and its round ends, saying until when; the kills, the
// feeds and the character import go on meanwhile; the market routes ask nothing
// before the Retry-After, and say which limit holds them.
TEST_F(RateLimitTest, A429OfTheMarketHoldsOnlyTheMarket) {
  FakeWebClock clock;
  test::ApiStandIn api;
  api.set_market(type_range(34, 40), 1);
  api.serve();
  api.spend("market", test::ApiStandIn::market_tokens);
  const double back = clock.now() + test::ApiStandIn::market_window;

  auto [tx, rx] = make_channel<PriceBatch>();
  run_price_sweep(type_range(34, 40), 10000002, std::move(tx), make_price_progress());
  const std::vector<PriceBatch> batches = test::drain(rx);
  ASSERT_FALSE(batches.empty());
  ASSERT_TRUE(batches.back().end);
  EXPECT_TRUE(batches.back().end->cut_short);
  EXPECT_EQ(batches.back().end->held_until, back);
  EXPECT_EQ(api.counts().rate_limited, 1u);

  auto [ktx, krx] = make_channel<KillsOutcome>();
  run_kills_sweep(std::move(ktx));
  const std::vector<KillsOutcome> kills = test::drain(krx);
  ASSERT_EQ(kills.size(), 1u);
  EXPECT_TRUE(kills[0].ok) << kills[0].error;
  for (const FeedSpec& feed : feed_table) {
    auto [ftx, frx] = make_channel<FeedOutcome>();
    run_feed_sweep(feed, std::move(ftx));
    const std::vector<FeedOutcome> outcomes = test::drain(frx);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].ok) << feed.feed_name << ": " << outcomes[0].error;
  }
  const ImportOutcome imported = import_character("Kiri Vance");
  ASSERT_TRUE(imported.ok) << imported.error;
  EXPECT_EQ(imported.profile.start_corp_faction, test::ApiStandIn::pilot_faction);

  const std::size_t asked = api.counts().market_requests;
  clock.advance(test::ApiStandIn::market_window - 1);
  const WebReply held = web_get(price_page_address(10000002, 1));
  EXPECT_TRUE(held.held_back);
  EXPECT_EQ(held.held_until, back);
  EXPECT_NE(held.error.find("rate limit of its \"market\" routes"), std::string::npos) << held.error;
  EXPECT_NE(held.error.find(" UTC"), std::string::npos) << held.error;
  EXPECT_EQ(held.error.find("error limit"), std::string::npos) << held.error;
  EXPECT_EQ(api.counts().market_requests, asked) << "nothing asked before the Retry-After";
  clock.advance(1);
  EXPECT_TRUE(web_get(price_page_address(10000002, 1)).ok);
  EXPECT_EQ(api.counts().rate_limited, 1u);
}

// The published market bucket and priced set, both a tenth: a price round, a
// second hub within the window, and back to the first within its Expires.
TEST_F(RateLimitTest, AHubRoundTripAsksNothingFreshAndASecondHubIsPricedWhole) {
  FakeWebClock clock;
  test::ApiStandIn api;
  api.set_bucket("market", test::ApiStandIn::market_tokens / 10, test::ApiStandIn::market_window);
  const std::vector<std::uint64_t> types = type_range(1000, 434);
  api.set_market(types, 20);  // 9 pages a region
  api.serve();
  const JobStarters jobs = real_job_starters();
  App app = test::small_app(types);
  ASSERT_TRUE(test::tick_until_idle(app, 0.0, jobs));
  ASSERT_EQ(app.price_report.state, PriceRoundState::AllPriced);
  EXPECT_EQ(app.prices.at(1000), api.lowest_price(10000002, 1000));
  const std::size_t jita_requests = api.counts().market_requests;

  for (const std::uint64_t hub : {1u, 0u}) {
    clock.advance(60);
    app.market_hub = hub;
    forget_prices(app);
    ASSERT_TRUE(test::tick_until_idle(app, 60.0 * (hub + 2), jobs));
    const std::uint64_t region = trade_hub(hub).region_id;
    EXPECT_EQ(app.price_report.state, PriceRoundState::AllPriced) << region;
    EXPECT_EQ(app.prices.size(), types.size()) << region;
    EXPECT_EQ(app.prices.at(1433), api.lowest_price(region, 1433)) << region;
    EXPECT_EQ(lock_shared_store().record().prices.at(1000), api.lowest_price(region, 1000)) << region;
  }
  const test::ApiStandIn::Counts counts = api.counts();
  EXPECT_EQ(counts.rate_limited, 0u);
  EXPECT_EQ(counts.market_requests, 2 * jita_requests) << "Domain once; Jita again: nothing, its pages are fresh";
}

// A bucket too small for one round: the sweep is paced and held, its round is
// taken up again once tokens are back, and the bucket is never run empty.
TEST_F(RateLimitTest, ABucketSmallerThanARoundIsNeverRunEmpty) {
  FakeWebClock clock;
  test::ApiStandIn api;
  api.set_bucket("market", 60, 60);
  const std::vector<std::uint64_t> types = type_range(1, 200);
  api.set_market(types, 200);  // 40 pages: 80 tokens
  api.serve();
  const JobStarters jobs = real_job_starters();
  App app = test::small_app(types);
  double gui = 0;
  for (; gui < 900 && app.price_report.state != PriceRoundState::AllPriced; gui += 1) {
    clock.advance(1);
    run_background_tick(app, gui, jobs);
    for (int i = 0; i < 40 && !test::jobs_idle(app); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      run_background_tick(app, gui, jobs);
    }
  }
  EXPECT_EQ(app.price_report.state, PriceRoundState::AllPriced) << "after " << gui << " s";
  EXPECT_EQ(app.prices.at(200), api.lowest_price(10000002, 200));
  const test::ApiStandIn::Counts counts = api.counts();
  EXPECT_EQ(counts.rate_limited, 0u);
  EXPECT_GE(counts.least_market_remaining, 0);
  EXPECT_GE(counts.market_requests, 40u);
}

// The image server answers 429 with its Retry-After as an HTTP date: its route is
// held until then (nothing is sent), and the API goes on meanwhile.
TEST_F(RateLimitTest, A429OfTheImageServerHoldsItsRoute) {
  FakeWebClock clock;
  const double until = clock.now() + 30;
  server().serve([&](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Host").starts_with("images.") && web_now() < until) {
      res.status = 429;
      res.set_header("Date", test::http_date(web_now()));
      res.set_header("Retry-After", test::http_date(until));
      return;
    }
    res.set_content("[]", "application/json");
  });
  const std::string portrait = std::string(portrait_server_base) + "/characters/2112000001/portrait?size=256";
  const WebReply limited = web_get(portrait);
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.held_until, until);
  const WebReply held = web_get(portrait);
  EXPECT_TRUE(held.held_back);
  EXPECT_EQ(held.held_until, until);
  EXPECT_NE(held.error.find("image server"), std::string::npos) << held.error;
  EXPECT_TRUE(web_get(std::string(web_api_base) + "/universe/system_kills/").ok);
  EXPECT_EQ(server().requests().size(), 2u);
  clock.advance(30);
  EXPECT_TRUE(web_get(portrait).ok);
}

// Another market program on this address leaves the bucket under a tenth: the round
// stops there, and the market is asked again, and priced, once a window has passed
// since it was heard nearly spent.
TEST_F(RateLimitTest, AMarketHeardNearlySpentIsPricedAgainWithinAWindow) {
  FakeWebClock clock;
  test::ApiStandIn api;
  const std::vector<std::uint64_t> types = type_range(1, 100);
  api.set_market(types, 30);  // 3 pages
  api.serve();
  api.spend("market", test::ApiStandIn::market_tokens * 95 / 100);
  const double heard = clock.now();
  const JobStarters jobs = real_job_starters();
  App app = test::small_app(types);
  double gui = 0;
  bool stopped = false;
  for (; gui < 2 * test::ApiStandIn::market_window && app.price_report.state != PriceRoundState::AllPriced;
       gui += 1) {
    clock.advance(1);
    run_background_tick(app, gui, jobs);
    for (int i = 0; i < 40 && !test::jobs_idle(app); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      run_background_tick(app, gui, jobs);
    }
    stopped = stopped || app.price_report.state == PriceRoundState::Waiting;
  }
  EXPECT_TRUE(stopped) << "the first round stopped at the nearly spent bucket";
  ASSERT_EQ(app.price_report.state, PriceRoundState::AllPriced) << "after " << gui << " s";
  EXPECT_LE(clock.now() - heard, test::ApiStandIn::market_window + sweep_retry_delays[0] + 2);
  EXPECT_EQ(app.prices.at(100), api.lowest_price(10000002, 100));
  EXPECT_EQ(api.counts().rate_limited, 0u);
}

}  // namespace
}  // namespace korva
