#include "feeds/price_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "api_stand_in.h"
#include "pump_driver.h"
#include "shell/pump.h"
#include "store/pilot_store.h"
#include "web_fixture.h"

namespace korva {
namespace {

TEST(OrderPages, ReadTheLowestNumericPriceOfEachType) {
  using Lowest = std::vector<std::pair<std::uint64_t, double>>;
  const struct {
    const char* body;
    bool is_array;
    Lowest lowest;
  } cases[] = {
      {R"([{"type_id":34,"price":5.5},{"type_id":34,"price":4},{"type_id":34,"volume":3},{"type_id":35,"price":7}])",
       true, {{34, 4.0}, {35, 7.0}}},
      {R"([{"type_id":9,"price":-2},{"type_id":9,"price":1e2}])", true, {{9, 100.0}}},  // -2 is no price
      {R"([{"type_id":1,"price":"3"},{"type_id":1,"price":null},7,{"type_id":1,"price":9.25}])", true, {{1, 9.25}}},
      {R"([{"price":3},{"type_id":-4,"price":3},{"type_id":"5","price":3},{"type_id":2.5,"price":3}])", true, {}},
      {R"([{"type_id":6,"price":1,"is_buy_order":true},{"type_id":6,"price":2,"is_buy_order":false}])", true,
       {{6, 2.0}}},
      {R"([{"type_id":8,"price":1e400}])", false, {}},  // a number past any double: not JSON to the reader
      {"[]", true, {}},
      {R"({"type_id":1,"price":4})", false, {}},
      {"12", false, {}},
      {"not json", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    const OrderPage page = read_order_page(c.body);
    EXPECT_EQ(page.is_array, c.is_array) << c.body;
    EXPECT_EQ(page.lowest, c.lowest) << c.body;
  }
  const struct {
    const char* text;
    std::uint32_t pages;
  } counts[] = {{"3", 3}, {"99999999999", price_page_limit}};
  for (const auto& c : counts) EXPECT_EQ(page_count(c.text), c.pages) << c.text;
  for (const char* unreadable : {"", "0", "-2", "2x"}) EXPECT_EQ(page_count(unreadable), std::nullopt) << unreadable;
}

class PriceSweepTest : public test::WebTest {};

std::map<std::uint64_t, double> as_map(const PriceBatch& batch) { return {batch.prices.begin(), batch.prices.end()}; }

std::vector<std::uint64_t> type_range(std::uint64_t first, std::size_t count) {
  std::vector<std::uint64_t> types(count);
  for (std::size_t i = 0; i < count; ++i) types[i] = first + i;
  return types;
}

struct SweepRun {
  std::vector<PriceBatch> batches;
  bool closed = false;
  std::uint64_t progress = 0;
};

SweepRun sweep(const std::vector<std::uint64_t>& types, std::uint64_t region) {
  auto [tx, rx] = make_channel<PriceBatch>();
  PriceProgress progress = make_price_progress();
  run_price_sweep(types, region, std::move(tx), progress);
  SweepRun run;
  run.batches = test::drain(rx, &run.closed);
  run.progress = progress->load();
  return run;
}

// The region's sell orders, every page of them, a few out at once; each batch
// covers 25 types and the last one says how the sweep ended; each type's price is
// its lowest over all the pages.
TEST_F(PriceSweepTest, ReadsEveryPageOfTheRegionAndSendsBatchesOf25) {
  test::ApiStandIn api;
  std::vector<std::uint64_t> types = type_range(100, 60);
  api.set_market(type_range(90, 300), 12);  // 3,600 orders: 4 pages, each type's lowest order on the last ones
  api.serve();
  const SweepRun run = sweep(types, 10000043);

  EXPECT_TRUE(run.closed);
  ASSERT_EQ(run.batches.size(), 3u);
  const std::size_t sizes[] = {25, 25, 10};
  std::map<std::uint64_t, double> priced;
  for (std::size_t b = 0; b < 3; ++b) {
    EXPECT_EQ(run.batches[b].settled.size(), sizes[b]);
    EXPECT_TRUE(run.batches[b].failed.empty());
    EXPECT_EQ(run.batches[b].end.has_value(), b == 2);
    for (const auto& [type, price] : run.batches[b].prices) {
      EXPECT_TRUE(priced.emplace(type, price).second) << type << " twice";
      EXPECT_EQ(price, api.lowest_price(10000043, type)) << type;
      EXPECT_GT(run.batches[b].confirmed.at(type), 0.0);
    }
  }
  EXPECT_EQ(priced.size(), 60u);
  EXPECT_FALSE(run.batches[2].end->cut_short);
  EXPECT_EQ(run.progress, 60u);
  std::vector<std::string> lines = server().request_lines();
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> want;
  for (int page = 1; page <= 4; ++page)
    want.push_back("GET esi.evetech.net/latest/markets/10000043/orders/?order_type=sell&page=" + std::to_string(page));
  EXPECT_EQ(lines, want);
  // Stored with their times and the pages' answers before they were sent.
  const Store stored = lock_shared_store().record();
  EXPECT_EQ(stored.prices.size(), 60u);
  EXPECT_EQ(stored.price_times.size(), 60u);
  for (int page = 1; page <= 4; ++page) EXPECT_TRUE(stored.web_cache.count(price_page_address(10000043, page)));
}

// A type whose orders fill more than a page: its lowest price is on page 2.
TEST_F(PriceSweepTest, ATypeOnTwoPagesGetsItsLowestPrice) {
  server().serve([](const httplib::Request& req, httplib::Response& res) {
    res.set_header("X-Pages", "2");
    if (!req.has_param("page") || req.get_param_value("page") == "1") {
      res.set_content(R"([{"type_id":34,"price":5.0},{"type_id":35,"price":7.5}])", "application/json");
    } else {
      res.set_content(R"([{"type_id":34,"price":4.0},{"type_id":34,"price":6.0}])", "application/json");
    }
  });
  const SweepRun run = sweep({34, 35, 36}, 10000002);
  ASSERT_EQ(run.batches.size(), 1u);
  EXPECT_EQ(as_map(run.batches[0]), (std::map<std::uint64_t, double>{{34, 4.0}, {35, 7.5}}));
  EXPECT_EQ(run.batches[0].settled.size(), 3u) << "36 has no sell order";
  EXPECT_EQ(server().requests().size(), 2u);
}

// A page that fails, is not an array, or stalls: no type can be sure of its lowest
// price, so every type failed and none is priced; the pages that came are kept,
// and the next sweep asks only the one that failed. (A page of the count that is
// not there, a 404, makes the round ask page 1 again once its answer has expired:
// see answer_truth_test.)
TEST_F(PriceSweepTest, AFailedPageFailsEveryTypeAndOnlyItIsAskedAgain) {
  for (const std::string fault : {"503", "object", "html", "stall"}) {
    forget_held_pages_for_tests();
    reset_shared_store_for_tests();
    std::atomic<bool> broken{true};
    const std::string expires = test::http_date(web_now() + 300);  // one snapshot, as the API cuts it
    server().serve(
        [&](const httplib::Request& req, httplib::Response& res) {
          res.set_header("X-Pages", "3");
          res.set_header("Expires", expires);
          const std::string page = req.get_param_value("page");
          if (page == "2" && broken) {
            if (fault == "503") res.status = 503;
            if (fault == "object") res.set_content(R"({"price":3})", "application/json");
            if (fault == "html") res.set_content("<html>busy</html>", "text/html");
            if (fault == "stall") test::TestWebServer::get().stall();
            return;
          }
          res.set_content(R"([{"type_id":)" + std::to_string(10 + std::stoi(page)) + R"(,"price":2.5}])",
                          "application/json");
        },
        /*read_stall_ms=*/1000);
    SweepRun run = sweep({11, 12, 13, 14}, 10000002);
    ASSERT_EQ(run.batches.size(), 1u) << fault;
    EXPECT_TRUE(run.batches[0].prices.empty()) << fault;
    EXPECT_EQ(run.batches[0].failed.size(), 4u) << fault;
    EXPECT_FALSE(run.batches[0].end->cut_short) << fault;
    EXPECT_EQ(run.progress, 4u) << fault;
    EXPECT_EQ(server().requests().size(), 3u) << fault;

    broken = false;
    server().release_stalls();
    run = sweep({11, 12, 13, 14}, 10000002);
    ASSERT_EQ(run.batches.size(), 1u) << fault;
    EXPECT_EQ(as_map(run.batches[0]), (std::map<std::uint64_t, double>{{11, 2.5}, {12, 2.5}, {13, 2.5}})) << fault;
    EXPECT_TRUE(run.batches[0].failed.empty()) << fault;
    ASSERT_EQ(server().requests().size(), 4u) << fault;
    EXPECT_EQ(server().requests().back().target, "/latest/markets/10000002/orders/?order_type=sell&page=2") << fault;
  }
}

// An empty list asks nothing; a first page that fails ends the round at once: it
// says it was cut short, and its types are in no batch.
TEST_F(PriceSweepTest, NothingPricedSendsOnlyItsEnd) {
  server().serve([](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  for (const std::vector<std::uint64_t>& types : {std::vector<std::uint64_t>{}, std::vector<std::uint64_t>{8, 9}}) {
    const SweepRun run = sweep(types, 10000002);
    EXPECT_TRUE(run.closed);
    ASSERT_EQ(run.batches.size(), 1u);
    EXPECT_TRUE(run.batches[0].prices.empty());
    EXPECT_TRUE(run.batches[0].settled.empty() && run.batches[0].failed.empty());
    ASSERT_TRUE(run.batches[0].end);
    EXPECT_EQ(run.batches[0].end->cut_short, !types.empty());
    EXPECT_EQ(run.progress, 0u);
  }
  EXPECT_EQ(server().requests().size(), 1u) << "an empty list asks nothing";
}

// Ten failed pages in a row end the sweep: an outage costs ten errors, not one per
// page. (Page 1 holds an order: one with none is no book, and nothing follows it.)
TEST_F(PriceSweepTest, FailuresInARowEndTheSweepEarly) {
  server().serve([](const httplib::Request& req, httplib::Response& res) {
    res.set_header("X-Pages", "300");
    if (req.get_param_value("page") == "1") {
      res.set_content(R"([{"type_id":1,"price":2.5,"volume_remain":1,"is_buy_order":false}])", "application/json");
    } else {
      res.status = 502;
    }
  });
  const SweepRun run = sweep(type_range(1, 40), 10000002);
  ASSERT_FALSE(run.batches.empty());
  ASSERT_TRUE(run.batches.back().end);
  EXPECT_TRUE(run.batches.back().end->cut_short);
  for (const PriceBatch& b : run.batches) EXPECT_TRUE(b.settled.empty() && b.failed.empty());
  const std::size_t asked = server().requests().size();
  EXPECT_GE(asked, 1 + price_failure_run);
  EXPECT_LT(asked, 1 + price_failure_run + price_sweep_workers);  // those already out finish
}

TEST_F(PriceSweepTest, StopsBeforeItsNextRequestOnceNobodyWaits) {
  test::ApiStandIn api;
  api.set_market(type_range(1, 40), 1);
  api.serve();
  auto [tx, rx] = make_channel<PriceBatch>();
  { auto gone = std::move(rx); }  // the hub changed: the pump dropped the receiving end
  PriceProgress progress = make_price_progress();
  run_price_sweep(type_range(1, 40), 10000002, std::move(tx), progress);
  EXPECT_EQ(server().requests().size(), 0u) << "a sweep nobody waits for asks nothing more";
  EXPECT_EQ(progress->load(), 0u);
  EXPECT_TRUE(lock_shared_store().record().prices.empty()) << "and stores nothing";
}

// The gauge moves with the pages, in types: as each page is asked for, it shows the
// pages read before it (none for the first, some but not all for the others, all
// for the page after the full last one); it never passes the list, and reaches it
// at the end.
TEST_F(PriceSweepTest, RunsOnItsOwnThreadAndItsGaugeMovesWithThePages) {
  test::ApiStandIn api;
  api.set_market(type_range(1, 500), 10);  // 5 pages
  PriceProgress progress = make_price_progress();
  std::mutex seen_lock;
  std::vector<std::pair<std::string, std::uint64_t>> seen;  // page asked for, the gauge then
  api.before_answer([&](const httplib::Request& req) {
    std::lock_guard hold(seen_lock);
    seen.emplace_back(req.get_param_value("page"), progress->load());
  });
  api.serve();
  auto [tx, rx] = make_channel<PriceBatch>();
  ASSERT_TRUE(spawn_price_sweep(type_range(1, 500), 10000030, std::move(tx), progress));
  PriceBatch batch;
  std::vector<PriceBatch> batches;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);  // only a hang takes this
  for (PollState state = PollState::Empty; state != PollState::Closed && std::chrono::steady_clock::now() < deadline;) {
    state = rx.try_recv(batch);
    if (state == PollState::Message) batches.push_back(batch);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(batches.empty());
  EXPECT_TRUE(batches.back().end);
  EXPECT_EQ(batches.size(), 20u);
  std::lock_guard hold(seen_lock);
  ASSERT_EQ(seen.size(), 5u + 1u);
  EXPECT_EQ(seen[0], (std::pair<std::string, std::uint64_t>{"1", 0}));
  // The last page is full: the page after it is asked once the book is read.
  EXPECT_EQ(seen[5], (std::pair<std::string, std::uint64_t>{"6", 500}));
  for (std::size_t i = 1; i < 5; ++i) {
    EXPECT_NE(seen[i].first, "1");
    EXPECT_GT(seen[i].second, 0u) << "page " << seen[i].first << ": the first page is counted";
    EXPECT_LT(seen[i].second, 500u) << "page " << seen[i].first << ": not all are read";
    EXPECT_GE(seen[i].second, seen[i - 1].second) << "the gauge never goes back";
  }
  EXPECT_EQ(progress->load(), 500u);
}

// The book is cut into pages once per snapshot. When it is cut anew between page 1
// and page 2 (orders filled: every order moves 600 places towards page 1), each
// type's lowest order is on page 1 of the new cut and on neither page read; page 1
// is asked again, and every price is the book's. A book cut anew before every
// answer never holds still: the round fails and the stored prices stay.
TEST_F(PriceSweepTest, PricesComeFromOneSnapshotOfTheBook) {
  test::FakeWebClock clock;
  test::ApiStandIn api;
  const std::vector<std::uint64_t> types = type_range(100, 10);
  api.set_market(types, 150);  // 1,500 orders: 2 pages, each type's lowest order on page 2
  std::atomic<int> recut_on_page_2{1};
  std::atomic<bool> recut_always{false};
  std::atomic<std::size_t> shift{0};
  api.before_answer([&](const httplib::Request& req) {
    if (recut_always || (req.get_param_value("page") == "2" && recut_on_page_2-- > 0)) {
      clock.advance(test::ApiStandIn::market_lifetime);
      api.set_market_shift(shift += 600);
    }
  });
  api.serve();
  SweepRun run = sweep(types, 10000002);
  ASSERT_EQ(run.batches.size(), 1u);
  EXPECT_EQ(run.batches[0].prices.size(), types.size());
  for (const std::uint64_t type : types)
    EXPECT_EQ(run.batches[0].prices.at(type), api.lowest_price(10000002, type)) << type;
  const std::vector<test::SeenRequest> seen = server().requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].target, "/latest/markets/10000002/orders/?order_type=sell&page=1");
  EXPECT_FALSE(seen[2].if_none_match.empty()) << "asked again conditionally";
  const PriceMap stored = lock_shared_store().record().prices;
  EXPECT_EQ(stored.size(), types.size());

  recut_always = true;
  clock.advance(test::ApiStandIn::market_lifetime);
  run = sweep(types, 10000002);
  ASSERT_EQ(run.batches.size(), 1u);
  EXPECT_TRUE(run.batches[0].prices.empty());
  EXPECT_EQ(run.batches[0].failed.size(), types.size());
  EXPECT_LE(server().requests().size(), 3u + 2u + price_snapshot_passes + 1u) << "it gives up";
  const Store after = lock_shared_store().record();
  EXPECT_EQ(after.prices, stored) << "the stored prices stay as they were";
  EXPECT_FALSE(after.price_rounds.at(10000002).complete);
}

// The book shrank to one page between page 1 and page 2: page 2 answers 404, page 1
// is asked again and says so, and the round is priced from that one page; page 2
// is neither held nor stored any more.
TEST_F(PriceSweepTest, APagePastAShrunkBookAsksPage1Again) {
  test::FakeWebClock clock;
  test::ApiStandIn api;
  const std::vector<std::uint64_t> types = type_range(100, 10);
  api.set_market(types, 150);  // 2 pages
  std::atomic<bool> shrink{false};
  api.before_answer([&](const httplib::Request& req) {
    if (req.get_param_value("page") == "2" && shrink.exchange(false)) {
      clock.advance(test::ApiStandIn::market_lifetime);
      api.set_market(types, 90);  // 900 orders: 1 page
    }
  });
  api.serve();
  ASSERT_EQ(sweep(types, 10000002).batches.at(0).prices.size(), types.size());
  clock.advance(test::ApiStandIn::market_lifetime);
  shrink = true;
  const SweepRun run = sweep(types, 10000002);
  ASSERT_EQ(run.batches.size(), 1u);
  EXPECT_TRUE(run.batches[0].failed.empty());
  ASSERT_EQ(run.batches[0].prices.size(), types.size());
  for (const std::uint64_t type : types)
    EXPECT_EQ(run.batches[0].prices.at(type), api.lowest_price(10000002, type)) << type;
  const std::vector<std::string> lines = server().request_lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[3].find("&page=2"), std::string::npos);
  EXPECT_NE(lines[4].find("&page=1"), std::string::npos);
  const Store stored = lock_shared_store().record();
  EXPECT_TRUE(stored.web_cache.count(price_page_address(10000002, 1)));
  EXPECT_FALSE(stored.web_cache.count(price_page_address(10000002, 2)));
  EXPECT_EQ(held_pages_size().pages, 1u);
}

// The sweep stores the prices it sends (the pump only reads its batches): saved
// and read back, they and their times are there after a restart.
TEST_F(PriceSweepTest, StoredPricesOutliveARestart) {
  test::ApiStandIn api;
  const std::vector<std::uint64_t> types = type_range(100, 10);
  api.set_market(types, 150);  // 2 pages
  api.serve();
  App app = test::small_app(types);
  ASSERT_TRUE(test::tick_until_idle(app, 0.0, real_job_starters()));
  ASSERT_EQ(app.prices.size(), types.size());
  save_pilot_store_and_wait(true);
  reset_shared_store_for_tests();
  const Store loaded = load_shared_pilot_store();
  EXPECT_EQ(loaded.prices, app.prices);
  EXPECT_EQ(loaded.price_times, app.price_times);
  EXPECT_EQ(test::small_app(types, loaded).prices.at(100), api.lowest_price(10000002, 100));
}

// A restart after a failed round, within the market's Expires: the round is asked
// again and gets the market's prices. A restart after a complete one asks nothing.
TEST_F(PriceSweepTest, ARestartAfterAFailedRoundAsksAgain) {
  test::FakeWebClock clock;
  test::ApiStandIn api;
  const std::vector<std::uint64_t> types = type_range(100, 10);
  api.set_market(types, 150);  // 2 pages
  std::atomic<bool> break_page_2{false};
  api.before_answer([&](const httplib::Request& req) {
    if (req.get_param_value("page") == "2" && break_page_2) api.fail_with(502);
  });
  api.serve();
  ASSERT_EQ(sweep(types, 10000002).batches.at(0).prices.size(), types.size());
  EXPECT_TRUE(lock_shared_store().record().price_rounds.at(10000002).complete);

  clock.advance(test::ApiStandIn::market_lifetime);
  api.set_market_version(1);
  break_page_2 = true;
  SweepRun run = sweep(types, 10000002);
  ASSERT_EQ(run.batches.size(), 1u);
  EXPECT_EQ(run.batches[0].failed.size(), types.size());
  EXPECT_FALSE(lock_shared_store().record().price_rounds.at(10000002).complete);

  break_page_2 = false;
  api.fail_with(0);
  clock.advance(10);  // within the new page 1's Expires
  forget_held_pages_for_tests();
  std::size_t asked = api.counts().market_requests;
  run = sweep(types, 10000002);
  ASSERT_EQ(run.batches.size(), 1u);
  EXPECT_GT(api.counts().market_requests, asked);
  ASSERT_EQ(run.batches[0].prices.size(), types.size());
  EXPECT_EQ(run.batches[0].prices.at(100), api.lowest_price(10000002, 100));
  EXPECT_EQ(lock_shared_store().record().prices.at(100), api.lowest_price(10000002, 100));

  forget_held_pages_for_tests();
  asked = api.counts().market_requests;
  run = sweep(types, 10000002);
  ASSERT_EQ(run.batches.size(), 1u);
  EXPECT_EQ(run.batches[0].settled.size(), types.size());
  EXPECT_EQ(api.counts().market_requests, asked) << "after a complete round its prices stand";
}

// A save between two batches of a round writes a file that never says the round
// was complete while most of its prices are still to come: a restart within the
// book's Expires asks again and gets every price. So for a first round, and for a
// return to a hub whose pages are still fresh from a complete round.
TEST_F(PriceSweepTest, ASaveBetweenBatchesNeverMarksARoundCompleteBeforeItsPrices) {
  test::FakeWebClock clock;
  test::ApiStandIn api;
  const std::vector<std::uint64_t> types = type_range(100, 60);  // batches of 25, 25 and 10
  api.set_market(types, 25);                                     // 1,500 orders: 2 pages
  api.serve();
  struct NoHookAfter {
    ~NoHookAfter() { set_price_batch_hook_for_tests(nullptr); }
  } no_hook_after;
  for (const bool back_to_the_hub : {false, true}) {
    SCOPED_TRACE(back_to_the_hub ? "a return to the hub" : "a first round");
    reset_shared_store_for_tests();
    forget_held_pages_for_tests();
    if (back_to_the_hub) {
      ASSERT_EQ(sweep(types, 10000002).batches.size(), 3u);
      update_shared_store([](Store& store) {  // as a change of hub leaves it: the pages' answers stay
        store.prices.clear();
        store.price_times.clear();
      });
    }
    set_price_batch_hook_for_tests([](std::size_t sent) {
      if (sent == 1) save_pilot_store_and_wait(true);
    });
    ASSERT_EQ(sweep(types, 10000002).batches.size(), 3u);
    set_price_batch_hook_for_tests(nullptr);

    reset_shared_store_for_tests();
    forget_held_pages_for_tests();
    const Store saved = load_shared_pilot_store();
    ASSERT_EQ(saved.prices.size(), price_batch_size) << "the file of the save after the first batch";
    const auto round = saved.price_rounds.find(10000002);
    EXPECT_TRUE(round == saved.price_rounds.end() || !round->second.complete);
    const std::size_t asked = api.counts().market_requests;
    const SweepRun run = sweep(types, 10000002);
    EXPECT_GT(api.counts().market_requests, asked) << "the restart asks again";
    std::size_t priced = 0;
    for (const PriceBatch& batch : run.batches) priced += batch.prices.size();
    EXPECT_EQ(priced, types.size());
    EXPECT_EQ(lock_shared_store().record().prices.size(), types.size());
  }
}

// Every answer is asked compressed, and read decoded.
TEST_F(PriceSweepTest, EveryPageIsAskedCompressed) {
  test::ApiStandIn api;
  const std::vector<std::uint64_t> types = type_range(100, 300);
  api.set_market(types, 12);  // 4 pages
  api.serve();
  const SweepRun run = sweep(types, 10000043);
  ASSERT_EQ(run.batches.size(), 12u);
  EXPECT_EQ(run.batches[0].prices.at(100), api.lowest_price(10000043, 100));
  const test::ApiStandIn::Counts counts = api.counts();
  EXPECT_EQ(counts.compressed, 4u);
  EXPECT_LT(counts.bytes * 4, counts.raw_bytes);
  for (const test::SeenRequest& r : server().requests())
    EXPECT_NE(r.accept_encoding.find("gzip"), std::string::npos) << r.accept_encoding;
}

// The pages kept are those of the region priced last and of the one before it, in
// memory and in the pilot file.
TEST_F(PriceSweepTest, ThePagesOfTheLastTwoRegionsAreKept) {
  test::ApiStandIn api;
  const std::vector<std::uint64_t> types = type_range(100, 10);
  api.set_market(types, 150);  // 2 pages a region
  api.serve();
  const std::uint64_t regions[] = {10000002, 10000043, 10000032, 10000043};
  for (const std::uint64_t region : regions) ASSERT_FALSE(sweep(types, region).batches.empty());
  const Store stored = lock_shared_store().record();
  std::set<std::string> kept;
  for (const auto& [url, entry] : stored.web_cache) kept.insert(url);
  EXPECT_EQ(kept, (std::set<std::string>{price_page_address(10000043, 1), price_page_address(10000043, 2),
                                         price_page_address(10000032, 1), price_page_address(10000032, 2)}));
  EXPECT_EQ(stored.price_rounds.size(), 2u);
  EXPECT_EQ(held_pages_size().pages, 4u);
}

// Answers of the older per-type form go as a round begins; the feeds' answers stay.
TEST_F(PriceSweepTest, TheOlderPerTypeAnswersGoAsARoundBegins) {
  test::ApiStandIn api;
  const std::vector<std::uint64_t> types = type_range(100, 10);
  api.set_market(types, 150);
  api.serve();
  const std::string old_form = std::string(web_api_base) + "/markets/10000002/orders/?order_type=sell&type_id=100";
  const std::string feed = std::string(web_api_base) + "/universe/system_jumps/";
  {
    StoreGuard guard = lock_shared_store();
    guard.record().web_cache[old_form] = WebCacheEntry{.expires = 1, .etag = "\"a\"", .checked = 1};
    guard.record().web_cache[feed] = WebCacheEntry{.expires = 1, .etag = "\"b\"", .checked = 1};
  }
  ASSERT_FALSE(sweep(types, 10000002).batches.empty());
  const Store stored = lock_shared_store().record();
  EXPECT_FALSE(stored.web_cache.count(old_form));
  EXPECT_TRUE(stored.web_cache.count(feed));
  EXPECT_TRUE(stored.web_cache.count(price_page_address(10000002, 2)));
}

}  // namespace
}  // namespace korva
