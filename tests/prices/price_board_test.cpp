// How the views tell a price's state: current, old with its time, of unknown age;
// and why a missing price is missing: "updating" only while a round will still ask
// for it, "failed" when its request failed, "no price" when nobody sells it.
#include "views/prices/price_board.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

TEST(PriceBoard, AgesMissingPricesAndTheirTexts) {
  const double now = 1'717'200'000 + 14 * 3600;  // June 1st 2024, 14:00 UTC
  PriceMap prices{{34, 5.0}, {35, 6.0}, {36, 7.0}};
  PriceTimeMap times{{34, now - 600}, {35, now - 2 * 86400 - 3600}};  // 36: held from before times were kept
  HashSet<std::uint64_t> pending{37, 36};
  const PriceBoard board{.prices = &prices, .times = &times, .pending = &pending, .hub_name = "Rens", .now = now};

  EXPECT_EQ(price_age(board, 34).kind, PriceAgeKind::Current);
  EXPECT_EQ(price_age(board, 35), (PriceAge{PriceAgeKind::Old, now - 2 * 86400 - 3600}));
  EXPECT_EQ(price_age(board, 36).kind, PriceAgeKind::Unknown);
  EXPECT_EQ(price_age(PriceBoard{.prices = &prices, .times = &times, .pending = &pending, .hub_name = "Rens", .now = now - 2 * 86400}, 35).kind, PriceAgeKind::Current);

  EXPECT_EQ(hub_price_label("Rens", price_age(board, 34)), "RENS CURRENT");
  EXPECT_EQ(hub_price_label("Rens", price_age(board, 35)), "RENS AS OF 05/30 13:00");
  EXPECT_EQ(hub_price_label("Rens", price_age(board, 36)), "RENS PRICE, AGE UNKNOWN");
  EXPECT_EQ(price_age_text(price_age(board, 34)), "");

  const std::uint64_t current_and_old[] = {34, 35};
  const std::uint64_t with_unknown[] = {34, 36};
  EXPECT_EQ(oldest_price_age(board, current_and_old).kind, PriceAgeKind::Old);
  EXPECT_EQ(oldest_price_age(board, with_unknown).kind, PriceAgeKind::Unknown);
  const std::uint64_t current_only[] = {34};
  EXPECT_EQ(oldest_price_age(board, current_only).kind, PriceAgeKind::Current);

  // Missing: 37 will still be asked for; 38 was answered with no sell order.
  EXPECT_FALSE(board_price(board, 37));
  EXPECT_EQ(price_lack_text(price_lack(board, 37)), "PRICE FEED UPDATING");
  EXPECT_EQ(price_lack_text(price_lack(board, 38)), "NO PRICE");
  const std::uint64_t sum_waiting[] = {34, 37};
  const std::uint64_t sum_stuck[] = {34, 38};
  const std::uint64_t held_but_pending[] = {36, 38};  // 36 has a price: nothing of this sum will come
  EXPECT_EQ(sum_price_lack(board, sum_waiting), PriceLack::Updating);
  EXPECT_EQ(sum_price_lack(board, sum_stuck), PriceLack::NoOrder);
  EXPECT_EQ(sum_price_lack(board, held_but_pending), PriceLack::NoOrder);
  EXPECT_EQ(sum_price_lack(board, current_and_old), std::nullopt);
}

// A failed request is told apart from a hub without sell orders, with the retry on
// the card; a held price still shows whatever failed since; a sum names the most
// hopeful lack and counts each kind.
TEST(PriceBoard, MissingPricesSayWhy) {
  const double now = 1'717'200'000 + 14 * 3600;  // 14:00 UTC
  PriceMap prices{{34, 5.0}};
  PriceTimeMap times{{34, now - 4 * 86400}};
  HashSet<std::uint64_t> pending{37};
  HashSet<std::uint64_t> failed{34, 35, 36, 37};  // 37 failed before, and a round asks it again
  PriceBoard board{.prices = &prices, .times = &times, .pending = &pending, .hub_name = "Rens", .now = now};
  board.failed = &failed;
  board.retry_at = now + 300;
  board.region_name = "Heimatar";

  struct Case {
    std::uint64_t type_id;
    std::string_view text;
  } cases[] = {{35, "PRICE FEED FAILED"}, {37, "PRICE FEED UPDATING"}, {38, "NO PRICE"}};
  for (const Case& c : cases) EXPECT_EQ(price_lack_text(price_lack(board, c.type_id)), c.text) << c.type_id;
  EXPECT_EQ(board_price(board, 34), 5.0) << "a held price stands, with its age";
  EXPECT_EQ(price_age(board, 34).kind, PriceAgeKind::Old);

  EXPECT_EQ(price_lack_detail(board, PriceLack::Failed),
            "The request for this price failed (offline, or the market did not answer); the feed tries again at "
            "14:05 UTC.");
  EXPECT_EQ(price_lack_detail(board, PriceLack::NoOrder), "No sell order for this item anywhere in Heimatar.");
  PriceBoard running = board;
  running.retry_at = 0;
  EXPECT_NE(price_lack_detail(running, PriceLack::Failed).find("when the running round has ended"),
            std::string::npos);

  const std::uint64_t failed_and_no_order[] = {34, 35, 36, 38};
  const std::uint64_t all_three[] = {35, 37, 38};
  EXPECT_EQ(sum_price_lack(board, failed_and_no_order), PriceLack::Failed);
  EXPECT_EQ(sum_price_lack(board, all_three), PriceLack::Updating);
  EXPECT_EQ(sum_lack_detail(board, failed_and_no_order, "materials"),
            "3 of 4 materials have no price: 2 failed, the feed tries again at 14:05 UTC; 1 has no sell order in "
            "Heimatar.");
  const std::uint64_t one[] = {34, 38};
  EXPECT_EQ(sum_lack_detail(board, one, "materials"), "1 of 2 materials has no price: 1 has no sell order in Heimatar.");
}

// When the feed tries again on another day than today (a wait of hours that passes
// midnight, a rate limit's pause of a day), its hover line names that day.
TEST(PriceBoard, ARetryOnAnotherDayNamesItsDate) {
  const double now = 1'717'200'000 + 14 * 3600;  // June 1st 2024, 14:00 UTC
  HashSet<std::uint64_t> failed{35};
  PriceBoard board{.hub_name = "Rens", .now = now, .failed = &failed};
  const struct {
    double retry_at;
    PriceLack lack;
    std::string_view says;
  } cases[] = {
      {now + 300, PriceLack::Failed, "the feed tries again at 14:05 UTC."},
      {now + 19 * 3600, PriceLack::Failed, "the feed tries again at 06/02 09:00 UTC."},
      {now + 86400, PriceLack::Waiting, "the feed asks again at 06/02 14:00 UTC."},
  };
  for (const auto& c : cases) {
    board.retry_at = c.retry_at;
    board.wait = c.lack == PriceLack::Waiting ? WebWait::RateLimited : WebWait::None;
    const std::string detail = price_lack_detail(board, c.lack);
    EXPECT_TRUE(detail.ends_with(c.says)) << detail;
  }
}

}  // namespace
}  // namespace korva
