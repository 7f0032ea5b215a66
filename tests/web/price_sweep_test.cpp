#include "feeds/price_sweep.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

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

TEST_F(PriceSweepTest, SendsBatchesOf25InTypeOrderOneRequestPerType) {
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
  std::uint64_t next = 100;
  for (std::size_t b = 0; b < 3; ++b) {
    const auto prices = as_map(batches[b]);
    ASSERT_EQ(prices.size(), sizes[b]);
    for (const auto& [type, price] : prices) {
      EXPECT_EQ(type, next++);
      EXPECT_EQ(price, static_cast<double>(type) + 0.5);
    }
  }
  EXPECT_EQ(progress->load(), 60u);
  const std::vector<std::string> lines = server().request_lines();
  ASSERT_EQ(lines.size(), 60u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i], "GET esi.evetech.net/latest/markets/10000043/orders/?order_type=sell&type_id=" +
                            std::to_string(100 + i));
  }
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
  EXPECT_EQ(progress->load(), 7u);
  EXPECT_EQ(server().requests().size(), 7u);
}

TEST_F(PriceSweepTest, NothingPricedSendsNothing) {
  server().serve([](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  for (const std::vector<std::uint64_t>& types : {std::vector<std::uint64_t>{}, std::vector<std::uint64_t>{8, 9}}) {
    auto [tx, rx] = make_channel<PriceBatch>();
    PriceProgress progress = make_price_progress();
    run_price_sweep(types, 10000002, std::move(tx), progress);
    bool closed = false;
    EXPECT_TRUE(test::drain(rx, &closed).empty());
    EXPECT_TRUE(closed);
    EXPECT_EQ(progress->load(), types.size());
  }
  EXPECT_EQ(server().requests().size(), 2u);
}

TEST_F(PriceSweepTest, StopsAtTheFirstFailedSend) {
  server().serve([](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"([{"price":1}])", "application/json");
  });
  std::vector<std::uint64_t> types(40);
  for (std::size_t i = 0; i < types.size(); ++i) types[i] = i + 1;
  auto [tx, rx] = make_channel<PriceBatch>();
  { auto gone = std::move(rx); }  // the hub changed: the pump dropped the receiving end
  PriceProgress progress = make_price_progress();
  run_price_sweep(types, 10000002, std::move(tx), progress);
  EXPECT_EQ(server().requests().size(), 25u);
  EXPECT_EQ(progress->load(), 25u);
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
