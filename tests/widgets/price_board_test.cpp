// How the views tell a price's state: current, old with its time, of unknown age;
// and a missing price "updating" only while a round will still ask for it.
#include "shell/widgets/price_board.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

TEST(PriceBoard, AgesMissingPricesAndTheirTexts) {
  const double now = 1'717'200'000 + 14 * 3600;  // June 1st 2024, 14:00 UTC
  PriceMap prices{{34, 5.0}, {35, 6.0}, {36, 7.0}};
  PriceTimeMap times{{34, now - 600}, {35, now - 2 * 86400 - 3600}};  // 36: held from before times were kept
  HashSet<std::uint64_t> pending{37, 36};
  const PriceBoard board{&prices, &times, &pending, "Rens", now};

  EXPECT_EQ(price_age(board, 34).kind, PriceAgeKind::Current);
  EXPECT_EQ(price_age(board, 35), (PriceAge{PriceAgeKind::Old, now - 2 * 86400 - 3600}));
  EXPECT_EQ(price_age(board, 36).kind, PriceAgeKind::Unknown);
  EXPECT_EQ(price_age(PriceBoard{&prices, &times, &pending, "Rens", now - 2 * 86400}, 35).kind, PriceAgeKind::Current);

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

  // Missing: 37 will still be asked for; 38 will not (no sell orders, or it failed).
  EXPECT_FALSE(board_price(board, 37));
  EXPECT_EQ(missing_price_text(price_pending(board, 37)), "PRICE FEED UPDATING");
  EXPECT_EQ(missing_price_text(price_pending(board, 38)), "NO PRICE");
  const std::uint64_t sum_waiting[] = {34, 37};
  const std::uint64_t sum_stuck[] = {34, 38};
  const std::uint64_t held_but_pending[] = {36, 38};  // 36 has a price: nothing of this sum will come
  EXPECT_TRUE(any_price_pending(board, sum_waiting));
  EXPECT_FALSE(any_price_pending(board, sum_stuck));
  EXPECT_FALSE(any_price_pending(board, held_but_pending));
}

}  // namespace
}  // namespace korva
