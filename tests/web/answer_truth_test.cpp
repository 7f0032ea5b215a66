// Prices and feeds say only what the web really answered, against a stand-in that
// misbehaves as proxies, caches, antivirus programs and wrong clocks do: a 304 that
// had nothing to keep, a page 1 that does not say how many pages follow or names
// a count the other pages do not (or far more pages than the book has), a 304 to
// page 1 that names no count, a later page that fails on its own, a type whose
// orders left the book, orders that are no price, 304s without Last-Modified,
// answers that claim to stay good until 2100, the client's own waits (one asked
// for a year), and a certificate refused.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "api_stand_in.h"
#include "feeds/character_import.h"
#include "feeds/kills_sweep.h"
#include "feeds/map_feeds.h"
#include "feeds/sweep_schedule.h"
#include "pump_driver.h"
#include "shell/header.h"
#include "shell/pump.h"
#include "store/pilot_store.h"
#include "ui/clock_text.h"
#include "views/prices/price_board.h"
#include "web/web_cache.h"
#include "web_fixture.h"

namespace korva {
namespace {

using test::FakeWebClock;

class AnswerTruthTest : public test::WebTest {};

// The real jobs, with stamps that say which time they name.
JobStarters stamped_jobs() {
  JobStarters jobs = real_job_starters();
  jobs.now_stamp = [] { return std::string("now"); };
  jobs.stamp_at = [](double web_time) { return "at " + std::to_string(static_cast<long long>(web_time)); };
  return jobs;
}

// The same, with a "now" that names the web clock's instant, so that two sweeps'
// stamps differ.
JobStarters clocked_jobs() {
  JobStarters jobs = stamped_jobs();
  jobs.now_stamp = [] { return "now " + std::to_string(static_cast<long long>(web_now())); };
  return jobs;
}

// The prices held before a round, in App and in the pilot store: 1.0 each.
App app_holding_ones(const std::vector<std::uint64_t>& types) {
  Store held;
  for (const std::uint64_t type : types) held.prices[type] = 1.0;
  update_shared_store([&](Store& store) { store.prices = held.prices; });
  return test::small_app(types, held);
}

// A data folder of its own for one case of a table, so that nothing a case saved
// (the pump saves the kills at once) is read by the next.
class CaseStore {
 public:
  CaseStore() {
    setenv("XDG_DATA_HOME", dir_.path().c_str(), 1);
    reset_shared_store_for_tests();
    forget_held_pages_for_tests();
    web_gate().reset_for_tests();
    route_budgets().reset_for_tests();
  }

 private:
  test::TempDir dir_;
};

// One case of a table against the stand-in: a data folder of its own, the test's
// web clock, and the stand-in serving a book of `types` with `orders` sell orders
// each.
struct BookCase {
  BookCase(const std::vector<std::uint64_t>& types, std::size_t orders) {
    api.set_market(types, orders);
    api.serve();
  }
  const CaseStore store;
  FakeWebClock clock;
  test::ApiStandIn api;
};

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

std::optional<double> price_in(const PriceMap& prices, std::uint64_t type) {
  const auto it = prices.find(type);
  return it == prices.end() ? std::nullopt : std::optional<double>(it->second);
}

bool any_note_has(const App& app, std::string_view part) {
  const std::vector<std::string> notes = price_round_notes(app);
  return std::any_of(notes.begin(), notes.end(), [&](const std::string& n) { return has(n, part); });
}

// A caching proxy answers 304 to everything. The pilot store knows the answers'
// entries but not what they gave (a file from before, say): no request names them,
// and every 304 is a failed answer, never a read of nothing.
TEST_F(AnswerTruthTest, A304WithNothingToKeepIsAFailedAnswer) {
  FakeWebClock clock;
  test::ApiStandIn api;
  const std::vector<std::uint64_t> types = test::type_ids_from(100, 10);
  api.set_market(types, 1);
  api.answer_everything_with_304(true);
  api.serve();
  std::vector<std::string> urls = {kills_address(), price_page_address(10000002, 1)};
  for (const FeedSpec& feed : feed_table) urls.push_back(feed_address(feed));
  {
    StoreGuard guard = lock_shared_store();
    for (const std::string& url : urls)
      guard.record().web_cache[url] =
          WebCacheEntry{.expires = clock.now() - 1, .etag = "\"held\"", .checked = clock.now() - 3600};
  }
  App app = test::small_app(types, lock_shared_store().record());
  ASSERT_TRUE(test::tick_until_idle(app, 0.0, stamped_jobs()));

  EXPECT_TRUE(app.prices.empty());
  EXPECT_EQ(app.price_report.state, PriceRoundState::Failed);
  EXPECT_TRUE(app.kills_status.empty()) << "no kills stand on nothing";
  EXPECT_EQ(app.kills_schedule.failures, 1);
  for (const FeedSpec& feed : feed_table) {
    EXPECT_TRUE(feed_stamp(app, feed.feed_name).empty()) << feed.feed_name;
    EXPECT_EQ(app.feed_schedules[std::string(feed.feed_name)].failures, 1) << feed.feed_name;
  }
  for (const test::SeenRequest& r : server().requests())
    EXPECT_TRUE(r.if_none_match.empty()) << r.line() << ": an entry without its value names nothing";
  EXPECT_EQ(api.counts().requests, 4u);
}

// A page 1 that does not say how many pages follow: the round fails, the held and
// stored prices stay, and the card says the book could not be read whole; unless
// page 1 holds fewer orders than a page does, when it is the whole book. But a
// page 1 with no order (as the API has answered for hours, with X-Pages 1 and its
// usual headers, or naming the three pages whose later two are whole), or one of
// three orders after a complete round of three full pages, is no book; nor is a
// book whose count ends on a full page while the page after it holds orders (a
// count too small, a proxy's slip: the page after is asked once, and a 404 or an
// empty list there confirms the count). Each such round
// fails, every price of the complete round stays,
// "Last sweep" keeps that round, and the round is asked again just after page 1's
// answer expires (a retry before it would read that answer again, asking nothing).
TEST_F(AnswerTruthTest, HalfABookIsNeverPricedAsAWholeOne) {
  const std::vector<std::uint64_t> types = test::type_ids_from(100, 10);
  const struct {
    const char* what;
    std::optional<std::string> x_pages;
    std::size_t types_on_sale;    // the first of `types`
    std::size_t orders_per_type;  // 150: two pages, each type's lowest order on page 2
    bool after_a_complete_round;  // of three full pages (300 orders each); else 1.0 each is held
    bool priced;
    std::string note;
    bool page_1_empty = false;  // page 1 answers no order, its later pages as ever
    std::size_t requests = 1;   // of the round: page 1, and more only when the last page counted is full
    bool empty_past_the_end = false;  // a page past the book answers an empty list, not 404
  } cases[] = {
      {"no X-Pages", std::nullopt, 10, 150, false, false, "could not be read whole"},
      {"a garbled one", "2x", 10, 150, false, false, "could not be read whole"},
      {"zero pages", "0", 10, 150, false, false, "could not be read whole"},
      {"one page by its own words", std::nullopt, 10, 90, false, true, ""},
      {"no order, X-Pages 1", "1", 0, 1, true, false, "The market answered no orders for The Forge: the prices held"},
      {"no order, no X-Pages", std::nullopt, 0, 1, true, false, "answered no orders for The Forge"},
      {"three orders after three full pages", "1", 3, 1, true, false,
       "answered 3 orders for The Forge, under a tenth of the 3000 of its last complete round"},
      {"no order on page 1 of three", "3", 10, 300, true, false, "answered no orders for The Forge", true},
      {"X-Pages 1 on a full page 1 of three", "1", 10, 300, true, false,
       "could not be read whole: its first page named 1 page, but page 2 held orders too", false, 2},
      {"three full pages, page 4 not there", "3", 10, 300, true, true, "", false, 4},
      {"three full pages, page 4 an empty list", "3", 10, 300, true, true, "", false, 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CaseStore store;
    FakeWebClock clock;
    test::ApiStandIn api;
    api.set_market(types, c.after_a_complete_round ? 300 : c.orders_per_type);
    api.serve();
    const JobStarters jobs = clocked_jobs();
    double gui = 0;
    App app = app_holding_ones(types);
    if (c.after_a_complete_round) {
      ASSERT_TRUE(test::tick_until_idle(app, gui, jobs));
      ASSERT_EQ(app.price_report.state, PriceRoundState::AllPriced);
      clock.advance(test::ApiStandIn::market_lifetime);
      api.set_market({types.begin(), types.begin() + static_cast<std::ptrdiff_t>(c.types_on_sale)},
                     c.orders_per_type);
      app.next_price_sweep = gui = 1;
    }
    api.set_first_page_x_pages(c.x_pages);
    api.answer_page_1_empty(c.page_1_empty);
    api.answer_past_the_end_with_empty_pages(c.empty_past_the_end);
    const PriceMap held = app.prices;
    const std::string last_sweep = app.prices_status;
    const std::size_t asked = api.counts().market_requests;
    ASSERT_TRUE(test::tick_until_idle(app, gui, jobs));
    const Store stored = lock_shared_store().record();
    for (const std::uint64_t type : types) {
      const double want = c.priced ? api.lowest_price(10000002, type) : held.at(type);
      EXPECT_EQ(price_in(app.prices, type), want) << type;
      EXPECT_EQ(price_in(stored.prices, type), want) << type;
    }
    EXPECT_EQ(api.counts().market_requests - asked, c.requests);
    EXPECT_EQ(has(hub_prices_line(app, 0), "failed at"), !c.priced) << hub_prices_line(app, 0);
    EXPECT_EQ(stored.price_rounds.at(10000002).complete, c.priced);
    if (c.priced) continue;
    EXPECT_TRUE(any_note_has(app, c.note)) << (price_round_notes(app).empty() ? "" : price_round_notes(app).front());
    EXPECT_EQ(app.prices_status, last_sweep) << "no fresh sweep";
    const double retry_in =
        c.after_a_complete_round ? test::ApiStandIn::market_lifetime + answer_expiry_slack : sweep_retry_delay(1);
    EXPECT_EQ(app.next_price_sweep - gui, retry_in) << "asked again on the retry ladder";
    EXPECT_EQ(app.price_report.retry_at, web_now() + retry_in);
  }
}

// One empty answer of page 1 after a complete round, and the rounds after it: the
// round fails and keeps every price, and is asked again just after page 1's answer
// expires (before that the API answers it from its cache, and a retry would read
// the held answer again, asking nothing): each retry asks page 1 again, at the time
// the card named. With the whole book back the hub is priced as before.
TEST_F(AnswerTruthTest, AnEmptyPage1IsAskedAgainOnlyOnceItMayHaveChanged) {
  const std::vector<std::uint64_t> types = test::type_ids_from(100, 10);
  BookCase book(types, 300);  // 3 pages
  test::ApiStandIn& api = book.api;
  FakeWebClock& clock = book.clock;
  const JobStarters jobs = clocked_jobs();
  App app = test::small_app(types);
  double gui = 0;
  const auto market_requests_of_a_round = [&] {
    const std::size_t before = api.counts().market_requests;
    EXPECT_TRUE(test::tick_until_idle(app, gui, jobs));
    return api.counts().market_requests - before;
  };
  EXPECT_EQ(market_requests_of_a_round(), 3u + 1u) << "the book, and page 4 after its full last page";
  const PriceMap priced = app.prices;
  const std::string last_sweep = app.prices_status;
  ASSERT_EQ(priced.size(), types.size());

  api.set_market({}, 1);
  clock.advance(test::ApiStandIn::market_lifetime);
  app.next_price_sweep = gui = 1;
  double card_said = web_now();
  for (const char* round : {"the empty round", "its retry", "the next retry"}) {
    SCOPED_TRACE(round);
    EXPECT_EQ(web_now(), card_said) << "asked when the card said";
    EXPECT_EQ(market_requests_of_a_round(), 1u) << "page 1, asked again";
    EXPECT_EQ(app.price_report.state, PriceRoundState::Failed);
    EXPECT_TRUE(any_note_has(app, "The market answered no orders for The Forge"));
    EXPECT_EQ(app.prices, priced);
    EXPECT_EQ(lock_shared_store().record().prices, priced);
    EXPECT_FALSE(lock_shared_store().record().price_rounds.at(10000002).complete);
    EXPECT_EQ(app.prices_status, last_sweep);
    EXPECT_EQ(app.next_price_sweep - gui, test::ApiStandIn::market_lifetime + answer_expiry_slack);
    EXPECT_TRUE(has(hub_prices_line(app, 0), "retrying at")) << hub_prices_line(app, 0);
    card_said = app.price_report.retry_at;
    clock.advance(app.next_price_sweep - gui);
    gui = app.next_price_sweep;
  }

  api.set_market(types, 300);
  EXPECT_EQ(web_now(), card_said);
  EXPECT_EQ(market_requests_of_a_round(), 3u + 1u);
  EXPECT_EQ(app.price_report.state, PriceRoundState::AllPriced);
  EXPECT_EQ(app.prices, priced);
  EXPECT_EQ(lock_shared_store().record().prices, priced);
  EXPECT_TRUE(lock_shared_store().record().price_rounds.at(10000002).complete);
  EXPECT_NE(app.prices_status, last_sweep);
}

// After page 1 answered no order, a proxy answers 304 to every request (naming
// the entity tag of the whole page 1 again): page 1 is asked again plainly, so the
// 304 is a failed answer, never the empty page kept (nor that page kept under the
// whole page's tag); once the proxy stops, the hub is priced as before.
TEST_F(AnswerTruthTest, APage1WithNoOrderIsNeverKeptByA304) {
  const std::vector<std::uint64_t> types = test::type_ids_from(100, 10);
  BookCase book(types, 300);  // 3 pages
  test::ApiStandIn& api = book.api;
  FakeWebClock& clock = book.clock;
  const JobStarters jobs = clocked_jobs();
  App app = test::small_app(types);
  ASSERT_TRUE(test::tick_until_idle(app, 0.0, jobs));
  const PriceMap priced = app.prices;
  api.set_market({}, 1);
  clock.advance(test::ApiStandIn::market_lifetime);
  double gui = 1;
  app.next_price_sweep = gui;
  ASSERT_TRUE(test::tick_until_idle(app, gui, jobs));
  ASSERT_TRUE(app.price_report.short_book);

  api.set_market(types, 300);
  const std::string page_1 = "/latest/markets/10000002/orders/?order_type=sell&page=1";
  for (const bool proxy : {true, false}) {
    SCOPED_TRACE(proxy ? "a 304 to everything" : "the proxy gone");
    api.answer_everything_with_304(proxy);
    clock.advance(app.next_price_sweep - gui);
    gui = app.next_price_sweep;
    const std::size_t seen = server().requests().size();
    ASSERT_TRUE(test::tick_until_idle(app, gui, jobs));
    const std::vector<test::SeenRequest> asked = server().requests();
    ASSERT_GT(asked.size(), seen);
    EXPECT_EQ(asked[seen].target, page_1);
    EXPECT_TRUE(asked[seen].if_none_match.empty()) << "page 1 of no order is asked again plainly";
    EXPECT_EQ(app.prices, priced);
    EXPECT_EQ(lock_shared_store().record().prices, priced);
    EXPECT_EQ(app.price_report.state, proxy ? PriceRoundState::Failed : PriceRoundState::AllPriced);
    EXPECT_FALSE(app.price_report.short_book) << "a 304 is no answer of no orders";
  }
}

// The orders of a complete round's book are stored with its mark, and a later
// book is held against them through the failed rounds after it and across a
// restart. A file written before the count holds nothing to compare: its next
// round stands as a first one, and a type with no order in its book has no price.
TEST_F(AnswerTruthTest, ABookIsHeldAgainstTheLastCompleteRoundAcrossARestart) {
  const std::vector<std::uint64_t> types = test::type_ids_from(100, 10);
  BookCase book(types, 300);  // 3 pages, 3,000 orders
  test::ApiStandIn& api = book.api;
  FakeWebClock& clock = book.clock;
  const JobStarters jobs = stamped_jobs();
  App app = test::small_app(types);
  ASSERT_TRUE(test::tick_until_idle(app, 0.0, jobs));
  const PriceMap priced = app.prices;
  EXPECT_EQ(lock_shared_store().record().price_rounds.at(10000002).orders, 3000u);

  api.set_market({100, 101, 102}, 1);
  for (const char* before : {"a round", "a restart after a failed round", "a file without the count"}) {
    SCOPED_TRACE(before);
    const bool first_round = std::string_view(before) == "a file without the count";
    if (std::string_view(before) != "a round") {
      save_pilot_store_and_wait(true);
      reset_shared_store_for_tests();
      forget_held_pages_for_tests();
      Store loaded = load_shared_pilot_store();
      EXPECT_EQ(loaded.price_rounds.at(10000002).orders, 3000u);
      if (first_round) {
        update_shared_store([](Store& store) { store.price_rounds.at(10000002).orders = 0; });
        loaded.price_rounds.at(10000002).orders = 0;
      }
      app = test::small_app(types, loaded);
    }
    clock.advance(test::ApiStandIn::market_lifetime);
    app.next_price_sweep = 0;
    ASSERT_TRUE(test::tick_until_idle(app, 0.0, jobs));
    const Store stored = lock_shared_store().record();
    if (first_round) {
      EXPECT_EQ(hub_prices_line(app, 0), "Jita prices: 3 of 10 priced, 0 failed");
      EXPECT_EQ(stored.prices.size(), 3u);
      EXPECT_EQ(stored.price_rounds.at(10000002).orders, 3u);
      continue;
    }
    EXPECT_EQ(app.price_report.state, PriceRoundState::Failed);
    EXPECT_TRUE(any_note_has(app, "answered 3 orders for The Forge, under a tenth of the 3000"));
    EXPECT_TRUE(has(price_lack_detail(price_board(app), PriceLack::Failed), "under a tenth of the 3000"));
    EXPECT_EQ(app.prices, priced);
    EXPECT_EQ(stored.prices, priced);
    EXPECT_EQ(stored.price_rounds.at(10000002), (PriceRoundMark{false, web_now(), 3000}));
  }
}

// A stored count that no book can hold (a damaged or hand-edited file) is no count
// to hold a book against: the round stands as a first one, and the count it stores
// is its own; a count a book can hold is held against as ever.
TEST_F(AnswerTruthTest, AStoredCountNoBookHoldsWedgesNoPrice) {
  const std::vector<std::uint64_t> types = test::type_ids_from(100, 10);
  const std::uint64_t most = std::uint64_t{price_page_limit} * price_orders_per_page;
  for (const auto& [count, stands] : {std::pair{std::numeric_limits<std::uint64_t>::max(), true},
                                      {most + 1, true}, {most, false}}) {
    SCOPED_TRACE(count);
    BookCase book({100, 101, 102}, 1);  // a book of 3 orders
    App app = app_holding_ones(types);
    const PriceRoundMark mark{true, 1.0, count};
    update_shared_store([&](Store& store) { store.price_rounds[10000002] = mark; });
    ASSERT_TRUE(test::tick_until_idle(app, 0.0, stamped_jobs()));
    const Store stored = lock_shared_store().record();
    EXPECT_EQ(app.price_report.state, stands ? PriceRoundState::Partial : PriceRoundState::Failed)
        << hub_prices_line(app, 0);
    EXPECT_EQ(stored.prices.size(), stands ? 3u : types.size());
    EXPECT_EQ(stored.price_rounds.at(10000002).orders, stands ? 3u : count);
  }
}

// A market that really shrank, from 3,000 orders to 200: each round fails and keeps
// every price, and its retries space out on the ladder, for as long as the player
// leaves it; the card offers the smaller book. Taken, the round is asked as soon as
// page 1's answer may have changed (not at the ladder's later time, and at the time
// the card names) and prices the hub from those 200 orders: a type with no sell order
// in them has no price. Its count is the one later rounds are held against (a book of
// three orders fails again), and a page 1 of no order is no book whatever the player
// pressed.
TEST_F(AnswerTruthTest, APlayerWhoTakesTheSmallerBookHasTheHubPricedFromIt) {
  const std::vector<std::uint64_t> types = test::type_ids_from(100, 10);
  BookCase book(types, 300);  // 3 pages, 3,000 orders
  test::ApiStandIn& api = book.api;
  FakeWebClock& clock = book.clock;
  const JobStarters jobs = clocked_jobs();
  App app = test::small_app(types);
  double gui = 0;
  ASSERT_TRUE(test::tick_until_idle(app, gui, jobs));
  const PriceMap priced = app.prices;
  const std::string last_sweep = app.prices_status;
  const auto market_requests_of_a_round = [&] {
    const std::size_t before = api.counts().market_requests;
    EXPECT_TRUE(test::tick_until_idle(app, gui, jobs));
    return api.counts().market_requests - before;
  };
  const auto on_to_the_retry = [&] {
    clock.advance(app.next_price_sweep - gui);
    gui = app.next_price_sweep;
  };

  api.set_market({100, 101}, 100);  // 200 orders
  clock.advance(test::ApiStandIn::market_lifetime);
  app.next_price_sweep = gui = 1;
  for (int round = 1; round <= 4; ++round) {
    SCOPED_TRACE(round);
    if (round > 1) on_to_the_retry();
    EXPECT_EQ(market_requests_of_a_round(), 1u);
    EXPECT_EQ(app.price_report.state, PriceRoundState::Failed);
    EXPECT_TRUE(any_note_has(app, "answered 200 orders for The Forge, under a tenth of the 3000"));
    EXPECT_TRUE(smaller_book_offered(app));
    EXPECT_EQ(app.prices, priced);
    EXPECT_EQ(lock_shared_store().record().prices, priced);
    EXPECT_EQ(app.prices_status, last_sweep);
  }
  EXPECT_EQ(app.next_price_sweep - gui, sweep_retry_delay(4)) << "the ladder, past page 1's Expires";

  take_smaller_book(app, gui);
  EXPECT_EQ(lock_shared_store().record().price_rounds.at(10000002).orders, 0u);
  const double retry_in = test::ApiStandIn::market_lifetime + answer_expiry_slack;
  EXPECT_EQ(app.next_price_sweep - gui, retry_in) << "asked once page 1 may have changed";
  EXPECT_EQ(app.price_report.retry_at, web_now() + retry_in);
  const std::string line = hub_prices_line(app, 0);
  ASSERT_TRUE(has(line, "retrying at ")) << line;
  EXPECT_TRUE(has(smaller_book_line(app), "answers at " + line.substr(line.find("retrying at ") + 12)))
      << smaller_book_line(app);
  on_to_the_retry();
  EXPECT_EQ(market_requests_of_a_round(), 1u);
  EXPECT_EQ(hub_prices_line(app, 0), "Jita prices: 2 of 10 priced, 0 failed");
  const Store stored = lock_shared_store().record();
  for (const std::uint64_t type : types) {
    const std::optional<double> want =
        type <= 101 ? std::optional<double>(api.lowest_price(10000002, type)) : std::nullopt;
    EXPECT_EQ(price_in(app.prices, type), want) << type;
    EXPECT_EQ(price_in(stored.prices, type), want) << type;
  }
  EXPECT_EQ(stored.price_rounds.at(10000002), (PriceRoundMark{true, web_now(), 200}));
  EXPECT_FALSE(smaller_book_offered(app));

  api.set_market({100, 101, 102}, 1);  // 3 orders: under a tenth of the 200
  clock.advance(test::ApiStandIn::market_lifetime);
  app.next_price_sweep = ++gui;
  EXPECT_EQ(market_requests_of_a_round(), 1u);
  EXPECT_TRUE(any_note_has(app, "answered 3 orders for The Forge, under a tenth of the 200"));
  const PriceMap smaller = app.prices;
  EXPECT_EQ(smaller.size(), 2u);
  take_smaller_book(app, gui);
  api.set_market({}, 1);
  on_to_the_retry();
  EXPECT_EQ(market_requests_of_a_round(), 1u);
  EXPECT_TRUE(any_note_has(app, "The market answered no orders for The Forge"));
  EXPECT_FALSE(smaller_book_offered(app)) << "no order is never a market";
  EXPECT_EQ(app.prices, smaller);
  EXPECT_EQ(lock_shared_store().record().prices, smaller);
}

// A 304 to page 1 that names no page count says nothing of how many pages the book
// has now: page 1 is asked again plainly, and the round reads the book as it is,
// grown by a page (its cheapest order for one type on the new page) or twelve
// pages shorter, while page 1 itself stayed as it was.
TEST_F(AnswerTruthTest, APage1304WithoutACountIsAskedAgainPlainly) {
  const std::vector<std::uint64_t> types = test::type_ids_from(100, 10);  // 300 orders each: 3 full pages
  const struct {
    const char* what;
    std::vector<std::string> tail_before, tail_after;
    double price_of_100;  // 0: the book's own lowest
    std::size_t requests;  // of the round after the change (each book ends on a full page: one past it too)
  } cases[] = {
      {"grown by a page", {}, test::sell_orders(100, 0.5, 1000), 0.5, 1u + 1u + 2u + 1u + 1u},
      {"twelve pages shorter", test::sell_orders(100, 5000.0, 12000), {}, 0, 1u + 1u + 2u + 1u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CaseStore store;
    FakeWebClock clock;
    test::ApiStandIn api;
    api.set_market(types, 300);
    api.set_orders_at_end(c.tail_before);
    api.drop_x_pages_from_304(true);
    api.serve();
    const JobStarters jobs = stamped_jobs();
    App app = test::small_app(types);
    ASSERT_TRUE(test::tick_until_idle(app, 0.0, jobs));
    ASSERT_EQ(app.price_report.state, PriceRoundState::AllPriced);

    clock.advance(test::ApiStandIn::market_lifetime);
    api.set_orders_at_end(c.tail_after);
    const std::size_t seen = server().requests().size();
    app.next_price_sweep = 0;
    ASSERT_TRUE(test::tick_until_idle(app, 1.0, jobs));
    const std::vector<test::SeenRequest> asked = server().requests();
    EXPECT_EQ(asked.size() - seen, c.requests);
    ASSERT_GE(asked.size() - seen, 2u);
    EXPECT_FALSE(asked[seen].if_none_match.empty()) << "page 1 is asked conditionally first";
    EXPECT_EQ(asked[seen + 1].target, "/latest/markets/10000002/orders/?order_type=sell&page=1");
    EXPECT_TRUE(asked[seen + 1].if_none_match.empty()) << "then plainly, for its count";
    EXPECT_EQ(app.price_report.state, PriceRoundState::AllPriced) << hub_prices_line(app, 0);
    const PriceMap stored = lock_shared_store().record().prices;
    for (const std::uint64_t type : types) {
      const double want = type == 100 && c.price_of_100 > 0 ? c.price_of_100 : api.lowest_price(10000002, type);
      EXPECT_EQ(app.prices.at(type), want) << type;
      EXPECT_EQ(stored.at(type), want) << type;
    }
  }
}

// The pages read must agree with page 1 on how many pages the book has. A page 1
// that names 11 of 12 (the cheapest orders are on page 12) or 13 of 12 (page 13
// answers 404 while page 1 is still fresh): the round fails, the held and stored
// prices stay, and the card says the book changed while it was read.
TEST_F(AnswerTruthTest, PagesThatDisagreeWithPage1sCountFailTheRound) {
  const std::vector<std::uint64_t> types = test::type_ids_from(100, 100);  // 120 orders each: 12 pages
  for (const char* count : {"11", "13"}) {
    SCOPED_TRACE(count);
    const CaseStore store;
    test::ApiStandIn api;
    api.set_market(types, 120);
    api.set_first_page_x_pages(count);
    api.serve();
    Store held;
    for (const std::uint64_t type : types) held.prices[type] = 1.0;
    update_shared_store([&](Store& store) { store.prices = held.prices; });
    App app = test::small_app(types, held);
    ASSERT_TRUE(test::tick_until_idle(app, 0.0, stamped_jobs()));
    const Store stored = lock_shared_store().record();
    for (const std::uint64_t type : types) {
      EXPECT_EQ(app.prices.at(type), 1.0) << type;
      EXPECT_EQ(stored.prices.at(type), 1.0) << type;
    }
    EXPECT_FALSE(stored.price_rounds.at(10000002).complete);
    EXPECT_EQ(app.price_report.state, PriceRoundState::Failed);
    EXPECT_TRUE(has(hub_prices_line(app, 0), "failed at")) << hub_prices_line(app, 0);
    EXPECT_TRUE(any_note_has(app, "changed while it was read"));
    EXPECT_TRUE(has(price_lack_detail(price_board(app), PriceLack::Failed), "changed while it was read"));
  }
}

// Page 1 of a 3-page book names far more pages than it has (a proxy's slip, or
// the API's): the first page past the book that answers 404 (or, as the API once
// did, an empty list) stops the paging, and while page 1's answer is fresh (the API
// would answer it from its cache) it is not asked again: the round fails at once,
// with a few requests and 404s. Its retry comes just after page 1's answer expires
// (before, it would read the same count again), asks page 1 first and again meets
// only a few. The held and stored prices stay, and the card says what page 1 named
// and which page was not there.
TEST_F(AnswerTruthTest, APage1ThatNamesPagesPastTheBookCostsAFew404s) {
  const std::vector<std::uint64_t> types = test::type_ids_from(100, 10);  // 300 orders each: 3 pages
  for (const auto& [named, empty_past_the_end] :
       {std::pair{"5000", false}, {"60", false}, {"4", false}, {"60", true}, {"4", true}}) {
    SCOPED_TRACE(std::string(named) + (empty_past_the_end ? ", empty pages past the end" : ", 404s past the end"));
    BookCase book(types, 300);
    test::ApiStandIn& api = book.api;
    FakeWebClock& clock = book.clock;
    api.set_first_page_x_pages(std::string(named));
    api.answer_past_the_end_with_empty_pages(empty_past_the_end);
    const JobStarters jobs = stamped_jobs();
    App app = app_holding_ones(types);
    double gui = 0;
    for (const char* round : {"the round", "its retry"}) {
      SCOPED_TRACE(round);
      const std::size_t seen = server().requests().size();
      const std::size_t not_found = api.counts().not_found;
      const std::size_t market = api.counts().market_requests;
      ASSERT_TRUE(test::tick_until_idle(app, gui, jobs));
      EXPECT_LE(api.counts().not_found - not_found, price_sweep_workers);
      EXPECT_LE(api.counts().market_requests - market, 3 + price_sweep_workers + 2);  // the book, those past it, page 1
      const std::vector<test::SeenRequest> asked = server().requests();
      const auto from = asked.begin() + static_cast<std::ptrdiff_t>(seen);
      const auto first_page =
          std::find_if(from, asked.end(), [](const test::SeenRequest& r) { return has(r.target, "/markets/"); });
      ASSERT_NE(first_page, asked.end());
      const std::string page_1 = "/latest/markets/10000002/orders/?order_type=sell&page=1";
      EXPECT_EQ(first_page->target, page_1);
      EXPECT_EQ(std::count_if(from, asked.end(), [&](const test::SeenRequest& r) { return r.target == page_1; }), 1)
          << "page 1 is not asked again while its answer is fresh";
      EXPECT_EQ(app.price_report.state, PriceRoundState::Failed);
      EXPECT_TRUE(has(hub_prices_line(app, 0), "retrying at")) << hub_prices_line(app, 0);
      EXPECT_TRUE(any_note_has(app, "it named " + std::string(named) + " pages, but page 4 was not there"));
      for (const std::uint64_t type : types) EXPECT_EQ(app.prices.at(type), 1.0) << type;
      EXPECT_EQ(lock_shared_store().record().prices.at(100), 1.0);
      const double wait = app.next_price_sweep - gui;  // on to the retry, both clocks together
      EXPECT_EQ(wait, test::ApiStandIn::market_lifetime + answer_expiry_slack);
      clock.advance(wait);
      gui += wait;
    }
  }
}

// A later page of the book fails on its own (one cache node's 503, or a page that
// is no list of orders): the round is no sweep. The card says it failed and when it
// tries again, "Last sweep" keeps the time of the last complete round, and the
// prices shown and stored are that round's.
TEST_F(AnswerTruthTest, ALaterPageThatFailsFailsTheRoundAndKeepsTheLastSweep) {
  const std::vector<std::uint64_t> types = test::type_ids_from(100, 10);  // 300 orders each: 3 pages
  const struct {
    const char* what;
    std::size_t page;
    int status;
  } cases[] = {{"a 503 of page 2", 2, 503}, {"a 500 of the last page", 3, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BookCase book(types, 300);
    test::ApiStandIn& api = book.api;
    FakeWebClock& clock = book.clock;
    const JobStarters jobs = clocked_jobs();
    App app = test::small_app(types);
    ASSERT_TRUE(test::tick_until_idle(app, 0.0, jobs));
    ASSERT_EQ(app.price_report.state, PriceRoundState::AllPriced);
    const std::string last_sweep = app.prices_status;
    const PriceMap priced = app.prices;

    clock.advance(test::ApiStandIn::market_lifetime);
    api.set_market_version(1);  // the book's prices move
    api.fail_page(c.page, c.status);
    app.next_price_sweep = 0;
    ASSERT_TRUE(test::tick_until_idle(app, 1.0, jobs));
    const std::string line = hub_prices_line(app, 0);
    EXPECT_EQ(app.price_report.state, PriceRoundState::Failed);
    EXPECT_TRUE(has(line, "failed at") && has(line, "retrying at")) << line;
    EXPECT_GT(app.price_report.retry_at, web_now());
    EXPECT_EQ(app.prices_status, last_sweep) << "no fresh sweep";
    EXPECT_EQ(app.prices, priced);
    EXPECT_EQ(lock_shared_store().record().prices, priced);
  }
}

// A type whose last sell order left the book between two rounds: after the next
// complete round it has no price (NO PRICE, dropped from App and the pilot store,
// and not counted as priced); a round that failed changes no price. Nor does a
// round whose book shrank to three orders in between: the complete round after it
// drops the type as ever.
TEST_F(AnswerTruthTest, ATypeGoneFromTheBookHasNoPriceAfterTheNextCompleteRound) {
  const std::vector<std::uint64_t> types = test::type_ids_from(100, 10);
  std::vector<std::uint64_t> left = types;
  std::erase(left, 105);
  const struct {
    const char* what;
    int page_2_status;    // 0: the round is complete
    bool shrunk_between;  // a round of a book of three orders comes first
  } cases[] = {{"a complete round", 0, false},
               {"a round whose page 2 failed", 503, false},
               {"a complete round after a shrunken one", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BookCase book(types, 300);  // 3 pages
    test::ApiStandIn& api = book.api;
    FakeWebClock& clock = book.clock;
    const JobStarters jobs = stamped_jobs();
    App app = test::small_app(types);
    ASSERT_TRUE(test::tick_until_idle(app, 0.0, jobs));
    ASSERT_EQ(app.prices.count(105), 1u);
    const double held = app.prices.at(105);
    double gui = 0;
    if (c.shrunk_between) {
      api.set_market({100, 105, 109}, 1);
      clock.advance(test::ApiStandIn::market_lifetime);
      app.next_price_sweep = gui = 1;
      ASSERT_TRUE(test::tick_until_idle(app, gui, jobs));
      EXPECT_EQ(app.price_report.state, PriceRoundState::Failed);
      EXPECT_EQ(price_in(app.prices, 104), price_in(lock_shared_store().record().prices, 104));
      EXPECT_TRUE(app.prices.count(104)) << "a book of three orders drops no price";
    }

    api.set_market(left, 300);  // from the next snapshot on: 2,700 orders, still 3 pages
    api.fail_page(2, c.page_2_status);
    clock.advance(test::ApiStandIn::market_lifetime);
    app.next_price_sweep = ++gui;
    ASSERT_TRUE(test::tick_until_idle(app, gui, jobs));
    const Store stored = lock_shared_store().record();
    if (c.page_2_status != 0) {
      EXPECT_EQ(app.prices.at(105), held);
      EXPECT_EQ(stored.prices.at(105), held);
      continue;
    }
    EXPECT_FALSE(app.prices.count(105));
    EXPECT_FALSE(app.price_times.count(105));
    EXPECT_FALSE(stored.prices.count(105));
    EXPECT_FALSE(stored.price_times.count(105));
    EXPECT_EQ(price_lack_text(price_lack(price_board(app), 105)), "NO PRICE");
    EXPECT_EQ(hub_prices_line(app, 0), "Jita prices: 9 of 10 priced, 0 failed");
    EXPECT_EQ(app.prices.at(104), api.lowest_price(10000002, 104));
  }
}

// The note of a round whose book changed while it was read says what happened: the
// pages named other counts than page 1's, a page within page 1's count was not
// there, or the pages kept coming from different snapshots of the book.
TEST_F(AnswerTruthTest, TheBookChangedNoteSaysWhatChanged) {
  const std::vector<std::uint64_t> types = test::type_ids_from(100, 100);  // 120 orders each: 12 pages
  const struct {
    const char* what;
    std::optional<std::string> x_pages;
    bool recut_before_every_answer;
    std::string says;
  } cases[] = {
      {"page 1 names 11 of 12", "11", false, "its pages did not agree on how many there are"},
      {"page 1 names 13 of 12", "13", false, "it named 13 pages, but page 13 was not there"},
      {"a book cut anew before every answer", std::nullopt, true, "different snapshots"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BookCase book(types, 120);
    test::ApiStandIn& api = book.api;
    FakeWebClock& clock = book.clock;
    if (c.x_pages) api.set_first_page_x_pages(c.x_pages);
    std::atomic<std::size_t> shift{0};  // the server answers on threads of its own
    if (c.recut_before_every_answer) {
      api.before_answer([&](const httplib::Request& req) {
        if (!has(req.path, "/markets/")) return;
        clock.advance(test::ApiStandIn::market_lifetime);
        api.set_market_shift(shift += 7);
      });
    }
    App app = app_holding_ones(types);
    ASSERT_TRUE(test::tick_until_idle(app, 0.0, stamped_jobs()));
    api.before_answer(nullptr);
    EXPECT_EQ(app.price_report.state, PriceRoundState::Failed);
    const std::vector<std::string> notes = price_round_notes(app);
    ASSERT_FALSE(notes.empty());
    EXPECT_TRUE(has(notes.front(), "changed while it was read") && has(notes.front(), c.says)) << notes.front();
    EXPECT_TRUE(has(price_lack_detail(price_board(app), PriceLack::Failed), c.says));
    EXPECT_EQ(app.prices.at(100), 1.0);
  }
}

// Orders of no price on page 1: at zero, below zero, of an impossible type or
// quantity. None becomes a price; each is counted; a cheaper real order still is.
TEST_F(AnswerTruthTest, AnOrderThatIsNoPriceIsSkippedAndCounted) {
  test::ApiStandIn api;
  const std::vector<std::uint64_t> types = test::type_ids_from(100, 10);
  api.set_market(types, 150);
  const std::vector<std::string> no_prices = {
      R"({"type_id":100,"price":0,"volume_remain":5})",
      R"({"type_id":100,"price":-5.0,"volume_remain":5})",
      R"({"type_id":100,"price":-0.0,"volume_remain":5})",
      R"({"type_id":100,"price":"0.01","volume_remain":5})",
      R"({"type_id":0,"price":1.0,"volume_remain":5})",
      R"({"type_id":2147483648,"price":1.0,"volume_remain":5})",
      R"({"type_id":100,"price":1.0,"volume_remain":0})",
      R"({"type_id":100,"price":1.0,"volume_remain":-3})",
      R"({"type_id":100,"price":1.0,"volume_remain":2147483648})",
  };
  std::vector<std::string> extra = no_prices;
  extra.push_back(R"({"type_id":101,"price":0.5,"volume_remain":3})");
  api.set_extra_orders(extra);
  api.serve();
  App app = test::small_app(types);
  ASSERT_TRUE(test::tick_until_idle(app, 0.0, stamped_jobs()));
  EXPECT_EQ(app.prices.at(100), api.lowest_price(10000002, 100));
  EXPECT_EQ(app.prices.at(101), 0.5);
  EXPECT_EQ(lock_shared_store().record().prices.at(100), api.lowest_price(10000002, 100));
  EXPECT_EQ(app.price_report.skipped_orders, no_prices.size());
  EXPECT_TRUE(any_note_has(app, ": " + std::to_string(no_prices.size()) + ".")) << "the card counts them";
}

// 304s without Last-Modified (RFC 9110 does not require it) while some pages of the
// book changed: each page is asked once a round, and every price is the book's.
TEST_F(AnswerTruthTest, PagesCompareLikeWithLikeWhen304sNameNoLastModified) {
  const std::vector<std::uint64_t> types = test::type_ids_from(100, 300);
  const std::vector<std::vector<std::size_t>> changes = {{}, {1}, {3}, {2, 3}};
  for (const std::vector<std::size_t>& touched : changes) {
    SCOPED_TRACE(touched.size());
    const CaseStore store;
    FakeWebClock clock;
    test::ApiStandIn api;
    api.set_market(types, 12);  // 4 pages
    api.drop_last_modified_from_304(true);
    api.serve();
    const JobStarters jobs = stamped_jobs();
    App app = test::small_app(types);
    ASSERT_TRUE(test::tick_until_idle(app, 0.0, jobs));
    for (int round = 1; round <= 2; ++round) {
      clock.advance(test::ApiStandIn::market_lifetime);
      for (const std::size_t page : touched) api.touch_page(page);
      const std::size_t before = api.counts().market_requests;
      app.next_price_sweep = 0;
      ASSERT_TRUE(test::tick_until_idle(app, round, jobs));
      EXPECT_EQ(api.counts().market_requests - before, 4u) << "round " << round;
      EXPECT_EQ(app.price_report.state, PriceRoundState::AllPriced) << "round " << round;
      EXPECT_EQ(app.prices.at(399), api.lowest_price(10000002, 399)) << "round " << round;
    }
    EXPECT_GT(api.counts().not_modified, 0u);
  }
}

TEST(CacheLife, AnAnswerIsGoodForADayAtMostWhateverItsExpiresSays) {
  const double now = 1'717'243'200;
  const double year_2100 = 4'102'444'800;
  const WebCacheEntry made = cache_entry_from({.expires = test::http_date(year_2100), .date = test::http_date(now)},
                                              std::nullopt, now);
  EXPECT_EQ(made.expires, now + cache_longest_life);
  const struct {
    const char* what;
    WebCacheEntry held;
    CacheUse use;
  } cases[] = {
      {"checked an hour ago", {year_2100, "\"a\"", now - 3600}, CacheUse::Fresh},
      {"checked two days ago", {year_2100, "\"a\"", now - 2 * 86400}, CacheUse::Revalidate},
      {"checked two days ago, no tag", {year_2100, "", now - 2 * 86400}, CacheUse::Fetch},
      {"checked two hours from now: the clock was set back", {year_2100, "\"a\"", now + 7200}, CacheUse::Revalidate},
  };
  for (const auto& c : cases) EXPECT_EQ(cache_use(c.held, now), c.use) << c.what;
}

// Every answer claims to stay good until 2100. A restart within the day stands on
// the stored prices and says whose they are and until when; one two days later asks
// again, and in the first ten minutes the book, the kills and both feeds are asked.
TEST_F(AnswerTruthTest, ARestartSaysWhosePricesStandAndAnAnswerExpiresWithinADay) {
  FakeWebClock clock;
  test::ApiStandIn api;
  const std::vector<std::uint64_t> types = test::type_ids_from(100, 10);
  api.set_market(types, 150);  // 2 pages
  api.set_expires_for_all(4'102'444'800);
  api.serve();
  const JobStarters jobs = stamped_jobs();
  double round_ended = 0;
  {
    App app = test::small_app(types);
    ASSERT_TRUE(test::tick_until_idle(app, 0.0, jobs));
    ASSERT_EQ(app.price_report.state, PriceRoundState::AllPriced);
    round_ended = lock_shared_store().record().price_rounds.at(10000002).at;
    save_pilot_store_and_wait(true);
  }
  auto restart = [&] {
    reset_shared_store_for_tests();
    forget_held_pages_for_tests();
    return test::small_app(types, load_shared_pilot_store());
  };

  clock.advance(3600);
  App app = restart();
  std::size_t before = api.counts().requests;
  ASSERT_TRUE(test::tick_until_idle(app, 0.0, jobs));
  EXPECT_EQ(api.counts().requests, before) << "within the day nothing is asked";
  EXPECT_EQ(app.prices_status, jobs.stamp_at(round_ended)) << "the sweep whose prices are shown";
  EXPECT_EQ(app.price_report.state, PriceRoundState::Standing);
  const std::string line = hub_prices_line(app, 0);
  EXPECT_EQ(line, "Jita prices: prices of " + format_hour_minute_at(static_cast<std::uint64_t>(round_ended)) +
                      ", not asked again until " +
                      format_month_day_time_at(static_cast<std::uint64_t>(app.price_report.retry_at)));
  EXPECT_GE(app.price_report.retry_at, round_ended + price_sweep_period) << "a period after that round";

  clock.advance(2 * 86400);
  App later = restart();
  before = api.counts().requests;
  ASSERT_TRUE(test::tick_until_idle(later, 0.0, jobs));
  EXPECT_EQ(api.counts().requests - before, 2u + 1u + 2u) << "the book's two pages, the kills, both feeds";
  EXPECT_EQ(later.price_report.state, PriceRoundState::AllPriced);
  EXPECT_EQ(later.prices_status, "now");
  const double confirmed = later.price_times.at(100);
  save_pilot_store_and_wait(true);

  // Two days on the market fails: the prices shown are still those confirmed then.
  clock.advance(2 * 86400);
  api.fail_with(502);
  App failing = restart();
  ASSERT_TRUE(test::tick_until_idle(failing, 0.0, jobs));
  EXPECT_EQ(failing.price_report.state, PriceRoundState::Failed);
  EXPECT_EQ(failing.prices_status, jobs.stamp_at(confirmed));
}

// The client's own waits read as waiting, with their reason and when it asks again;
// a real failure still reads "failed at".
TEST_F(AnswerTruthTest, AWaitTheClientChoosesReadsAsWaiting) {
  const std::vector<std::uint64_t> types = test::type_ids_from(100, 10);
  const struct {
    const char* what;
    std::function<void(test::ApiStandIn&, double now)> fault;
    std::string_view reason;  // empty: a failure
    bool kills_too;
  } cases[] = {
      {"the market bucket under its reserve",
       [](test::ApiStandIn& api, double) { api.spend("market", test::ApiStandIn::market_tokens * 95 / 100); },
       "rate limit", false},
      {"a 429 with its Retry-After",
       [](test::ApiStandIn& api, double now) { api.force(429, {{"Retry-After", "120"}}, now + 120); },
       "asked for a pause", true},
      {"the error limit",
       [](test::ApiStandIn& api, double now) {
         api.force(420, {{"X-ESI-Error-Limit-Remain", "0"}, {"X-ESI-Error-Limit-Reset", "60"}}, now + 60);
       },
       "error limit", true},
      {"a server error", [](test::ApiStandIn& api, double) { api.fail_with(502); }, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CaseStore store;
    FakeWebClock clock;
    test::ApiStandIn api;
    api.set_market(types, 150);  // 2 pages
    api.serve();
    const JobStarters jobs = stamped_jobs();
    App app = test::small_app(types);
    if (std::string_view(c.what).starts_with("the market bucket")) {
      // The bucket is heard first: a round that goes through, then another program spends it.
      ASSERT_TRUE(test::tick_until_idle(app, 0.0, jobs));
      clock.advance(test::ApiStandIn::market_lifetime);
      forget_held_pages_for_tests();
      app.next_price_sweep = 0;
    }
    c.fault(api, clock.now());
    ASSERT_TRUE(test::tick_until_idle(app, 1.0, jobs));
    const std::string line = hub_prices_line(app, 0);
    const std::string lack(price_lack_text(price_lack(price_board(app), 100)));
    const std::string kills = hourly_feed_text(app.kills_status, app.kills_schedule);
    if (c.reason.empty()) {
      EXPECT_TRUE(has(line, "failed at")) << line;
      EXPECT_EQ(lack, "PRICE FEED FAILED");
      EXPECT_TRUE(has(kills, "failed at")) << kills;
      continue;
    }
    EXPECT_TRUE(has(line, "Jita prices: waiting (") && has(line, c.reason) && has(line, "asking again at")) << line;
    EXPECT_FALSE(has(line, "failed")) << line;
    EXPECT_EQ(lack, "PRICE FEED WAITING");
    EXPECT_TRUE(has(price_lack_detail(price_board(app), PriceLack::Waiting), "Nothing failed"));
    EXPECT_GE(app.price_report.retry_at, clock.now() + 50) << "it asks again once the wait is over";
    if (c.kills_too) {
      EXPECT_TRUE(has(kills, "waiting (") && !has(kills, "failed")) << kills;
    }
  }
}

// A 429 whose Retry-After asks for a year (in seconds, or as a date): the market
// is held for a day at most, the program's own longest pause, and the card and the
// line beside a missing price name the day of that end, as it is not today's.
TEST_F(AnswerTruthTest, ARetryAfterOfAYearIsHeldToADayAndReadsWithItsDate) {
  const std::vector<std::uint64_t> types = test::type_ids_from(100, 10);
  for (const bool as_date : {false, true}) {
    SCOPED_TRACE(as_date ? "as a date" : "in seconds");
    BookCase book(types, 150);
    test::ApiStandIn& api = book.api;
    FakeWebClock& clock = book.clock;
    const double year = 365 * 86400.0;
    api.force(429, {{"Retry-After", as_date ? test::http_date(clock.now() + year) : "31536000"}}, clock.now() + year);
    App app = test::small_app(types);
    ASSERT_TRUE(test::tick_until_idle(app, 0.0, stamped_jobs()));
    ASSERT_EQ(app.price_report.state, PriceRoundState::Waiting) << hub_prices_line(app, 0);
    EXPECT_LE(app.price_report.retry_at, clock.now() + 86400 + 60);
    EXPECT_GT(app.price_report.retry_at, clock.now() + 86400 - 60);
    const std::string day = format_month_day_time_at(static_cast<std::uint64_t>(app.price_report.retry_at));
    EXPECT_TRUE(has(hub_prices_line(app, 0), "asking again at " + day)) << hub_prices_line(app, 0);
    EXPECT_TRUE(has(price_lack_detail(price_board(app), PriceLack::Waiting), "asks again at " + day + " UTC"));
    EXPECT_LE(app.next_price_sweep, 86400 + 60.0);
  }
}

// A 429 whose Retry-After, or a 420 whose error limit's reset, asks no wait at all,
// again and again (a proxy's slip): the market waits, and is asked again a minute
// later at the soonest, never every few seconds.
TEST_F(AnswerTruthTest, AWaitOfNoTimeIsNoLoop) {
  const std::vector<std::uint64_t> types = test::type_ids_from(100, 10);
  const std::pair<int, std::map<std::string, std::string>> answers[] = {
      {429, {{"Retry-After", "0"}}},
      {420, {{"X-ESI-Error-Limit-Remain", "0"}, {"X-ESI-Error-Limit-Reset", "0"}}},
  };
  for (const auto& [status, headers] : answers) {
    SCOPED_TRACE(status);
    BookCase book(types, 150);
    book.api.force(status, headers, book.clock.now() + 3600);
    App app = test::small_app(types);
    double gui = 0;
    test::run_simulated(app, book.clock, gui, 600, stamped_jobs());
    EXPECT_EQ(app.price_report.state, PriceRoundState::Waiting) << hub_prices_line(app, 0);
    EXPECT_LE(book.api.counts().market_requests, 600 / 60 + 1);
  }
}

// Behind an antivirus program or proxy that inspects HTTPS, or with the clock far
// behind: JOURNAL and the cards name the certificate, and the clock when the
// certificate is not valid yet by it.
TEST_F(AnswerTruthTest, ARefusedCertificateIsNamedOnJournalAndTheCards) {
  const std::string refused =
      "The game's servers could not be checked: the connection's certificate was refused (an antivirus or proxy "
      "that inspects HTTPS, or a wrong clock, can cause this).";
  const std::string not_yet = "The game's servers could not be checked: the connection's certificate is not valid yet "
                              "by this computer's clock (is the clock set right?).";
  test::TempDir dir;
  const auto other_ca = dir.path() / "inspecting-proxy.pem";
  {
    std::ofstream out(other_ca);
    out << test::make_test_certificates({"esi.evetech.net"}).ca_pem;
  }
  const test::NotYetValidServer early;
  const struct {
    const char* what;
    std::filesystem::path ca;
    int port;
    std::string sentence;
  } cases[] = {
      {"a certificate of another authority", other_ca, server().port(), refused},
      {"a certificate not valid yet", early.ca_file(), early.port(), not_yet},
  };
  const std::vector<std::uint64_t> types = test::type_ids_from(100, 10);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CaseStore store;
    test::use_test_network(c.ca, c.port);
    const ImportOutcome import = import_character("Kiri Vance");
    EXPECT_FALSE(import.ok);
    EXPECT_EQ(import.message, c.sentence);
    EXPECT_FALSE(import.error.empty()) << "the detail, for standard error";

    App app = test::small_app(types);
    ASSERT_TRUE(test::tick_until_idle(app, 0.0, stamped_jobs()));
    EXPECT_TRUE(has(hub_prices_line(app, 0), "failed at"));
    EXPECT_TRUE(any_note_has(app, c.sentence));
    EXPECT_EQ(hourly_feeds_note(app), c.sentence);
    EXPECT_EQ(price_lack_detail(price_board(app), PriceLack::Failed).rfind(c.sentence, 0), 0u);
    EXPECT_TRUE(has(sum_lack_detail(price_board(app), types, "materials"), c.sentence));
  }
}

}  // namespace
}  // namespace korva
