#include "feeds/price_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

#include "store/pilot_store.h"
#include "web_fixture.h"

namespace korva {
namespace {

TEST(LowestSellPrice, ReadsTheMinimumNumericPrice) {
  const struct {
    const char* body;
    std::optional<double> price;
  } cases[] = {
      {R"([{"price":5.5},{"price":4},{"volume":3},{"price":7}])", 4.0},
      {R"([{"price":-2},{"price":1e2}])", -2.0},
      {R"([{"price":"3"},{"price":null},7,{"price":9.25}])", 9.25},
      {"[]", std::nullopt},
      {R"([{"price":"3"},[1]])", std::nullopt},
      {R"({"price":4})", std::nullopt},
      {"12", std::nullopt},
      {"not json", std::nullopt},
      {R"([{"price":1e400}])", std::nullopt},  // not finite
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(lowest_sell_price(c.body), c.price) << c.body;
}

class PriceSweepTest : public test::WebTest {};

std::map<std::uint64_t, double> as_map(const PriceBatch& batch) { return {batch.prices.begin(), batch.prices.end()}; }

// A few requests are out at once, so answers come in any order; each batch covers
// 25 types and the last one says how the sweep ended.
TEST_F(PriceSweepTest, SendsBatchesOf25OneRequestPerType) {
  server().serve([](const httplib::Request& req, httplib::Response& res) {
    const double type_id = std::stod(req.get_param_value("type_id"));
    res.set_content("[{\"price\":" + std::to_string(type_id + 0.5) + "},{\"price\":1e9}]", "application/json");
  });
  std::vector<std::uint64_t> types;
  for (std::uint64_t t = 100; t < 160; ++t) types.push_back(t);
  auto [tx, rx] = make_channel<PriceBatch>();
  PriceProgress progress = make_price_progress();
  run_price_sweep(types, 10000043, std::move(tx), progress);

  bool closed = false;
  const std::vector<PriceBatch> batches = test::drain(rx, &closed);
  EXPECT_TRUE(closed);
  ASSERT_EQ(batches.size(), 3u);
  const std::size_t sizes[] = {25, 25, 10};
  std::map<std::uint64_t, double> priced;
  for (std::size_t b = 0; b < 3; ++b) {
    EXPECT_EQ(batches[b].settled.size(), sizes[b]);
    EXPECT_TRUE(batches[b].failed.empty());
    EXPECT_EQ(batches[b].prices.size(), sizes[b]);
    EXPECT_EQ(batches[b].end.has_value(), b == 2);
    for (const auto& [type, price] : batches[b].prices) {
      EXPECT_TRUE(priced.emplace(type, price).second) << type << " twice";
      EXPECT_EQ(price, static_cast<double>(type) + 0.5);
      EXPECT_GT(batches[b].confirmed.at(type), 0.0);
    }
  }
  EXPECT_EQ(priced.size(), 60u);
  EXPECT_FALSE(batches[2].end->cut_short);
  EXPECT_EQ(progress->load(), 60u);
  std::vector<std::string> lines = server().request_lines();
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> want;
  for (std::uint64_t t : types)
    want.push_back("GET esi.evetech.net/latest/markets/10000043/orders/?order_type=sell&type_id=" + std::to_string(t));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(lines, want);
  // Stored with their times before they were sent.
  const Store stored = lock_shared_store().record();
  EXPECT_EQ(stored.prices.size(), 60u);
  EXPECT_EQ(stored.price_times.size(), 60u);
}

TEST_F(PriceSweepTest, FailedTypesAreLeftOutAndStillCounted) {
  server().serve(
      [](const httplib::Request& req, httplib::Response& res) {
        const std::string type = req.get_param_value("type_id");
        if (type == "1") res.set_content(R"([{"price":12.5},{"price":11}])", "application/json");
        if (type == "2") res.set_content("[]", "application/json");
        if (type == "3") res.set_content(R"({"price":3})", "application/json");
        if (type == "4") res.set_content("<html>busy</html>", "text/html");
        if (type == "5") res.status = 404;
        if (type == "6") test::TestWebServer::get().stall();
        if (type == "7") res.set_content(R"([{"price":70}])", "application/json");
      },
      /*read_stall_ms=*/2000);
  auto [tx, rx] = make_channel<PriceBatch>();
  PriceProgress progress = make_price_progress();
  run_price_sweep({1, 2, 3, 4, 5, 6, 7}, 10000002, std::move(tx), progress);
  const std::vector<PriceBatch> batches = test::drain(rx);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(as_map(batches[0]), (std::map<std::uint64_t, double>{{1, 11.0}, {7, 70.0}}));
  // "[]" is an answer (no sell orders); a reply that is not an array, a failed
  // request and a stalled one are failures.
  std::vector<std::uint64_t> settled = batches[0].settled, failed = batches[0].failed;
  std::sort(settled.begin(), settled.end());
  std::sort(failed.begin(), failed.end());
  EXPECT_EQ(settled, (std::vector<std::uint64_t>{1, 2, 7}));
  EXPECT_EQ(failed, (std::vector<std::uint64_t>{3, 4, 5, 6}));
  EXPECT_EQ(progress->load(), 7u);
  EXPECT_EQ(server().requests().size(), 7u);
}

TEST_F(PriceSweepTest, NothingPricedSendsOnlyItsEnd) {
  server().serve([](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  for (const std::vector<std::uint64_t>& types : {std::vector<std::uint64_t>{}, std::vector<std::uint64_t>{8, 9}}) {
    auto [tx, rx] = make_channel<PriceBatch>();
    PriceProgress progress = make_price_progress();
    run_price_sweep(types, 10000002, std::move(tx), progress);
    bool closed = false;
    const std::vector<PriceBatch> got = test::drain(rx, &closed);
    EXPECT_TRUE(closed);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].prices.empty());
    EXPECT_EQ(got[0].failed.size(), types.size());
    ASSERT_TRUE(got[0].end);
    EXPECT_FALSE(got[0].end->cut_short);
    EXPECT_EQ(progress->load(), types.size());
  }
  EXPECT_EQ(server().requests().size(), 2u);
}

// Ten failed requests in a row end the sweep: an outage costs ten errors, not one
// per type.
TEST_F(PriceSweepTest, FailuresInARowEndTheSweepEarly) {
  server().serve([](const httplib::Request&, httplib::Response& res) { res.status = 502; });
  std::vector<std::uint64_t> types(300);
  for (std::size_t i = 0; i < types.size(); ++i) types[i] = i + 1;
  auto [tx, rx] = make_channel<PriceBatch>();
  run_price_sweep(types, 10000002, std::move(tx), make_price_progress());
  const std::vector<PriceBatch> got = test::drain(rx);
  ASSERT_FALSE(got.empty());
  ASSERT_TRUE(got.back().end);
  EXPECT_TRUE(got.back().end->cut_short);
  const std::size_t asked = server().requests().size();
  EXPECT_GE(asked, price_failure_run);
  EXPECT_LT(asked, price_failure_run + price_sweep_workers);  // those already out finish
}

TEST_F(PriceSweepTest, StopsBeforeItsNextRequestOnceNobodyWaits) {
  server().serve([](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"([{"price":1}])", "application/json");
  });
  std::vector<std::uint64_t> types(40);
  for (std::size_t i = 0; i < types.size(); ++i) types[i] = i + 1;
  auto [tx, rx] = make_channel<PriceBatch>();
  { auto gone = std::move(rx); }  // the hub changed: the pump dropped the receiving end
  PriceProgress progress = make_price_progress();
  run_price_sweep(types, 10000002, std::move(tx), progress);
  EXPECT_EQ(server().requests().size(), 0u) << "a sweep nobody waits for asks nothing more";
  EXPECT_EQ(progress->load(), 0u);
  EXPECT_TRUE(lock_shared_store().record().prices.empty()) << "and stores nothing";
}

TEST_F(PriceSweepTest, RunsOnItsOwnThreadAndClosesWhenDone) {
  server().serve([](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"([{"price":2.25}])", "application/json");
  });
  auto [tx, rx] = make_channel<PriceBatch>();
  PriceProgress progress = make_price_progress();
  ASSERT_TRUE(spawn_price_sweep({34, 35}, 10000030, std::move(tx), progress));
  bool closed = false;
  const std::vector<PriceBatch> batches = test::drain(rx, &closed);
  ASSERT_TRUE(closed);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(as_map(batches[0]), (std::map<std::uint64_t, double>{{34, 2.25}, {35, 2.25}}));
  EXPECT_EQ(progress->load(), 2u);
}

}  // namespace
}  // namespace korva
