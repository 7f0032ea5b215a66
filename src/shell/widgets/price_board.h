// What the views know about the prices at the chosen hub: the held prices, when
// each was last confirmed by the web API, which types a price round will still ask
// for, and the hub's name. A view shows a held price as current only when it was
// confirmed within a sweep period (and an hour); an older one shows its time, one
// whose time is unknown (held from before times were kept) says so. A missing
// price reads "PRICE FEED UPDATING" only while a round that can still deliver it
// runs (or is due at once); otherwise "NO PRICE".
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "database/hash_map.h"
#include "store/store_record.h"

namespace korva {

inline constexpr double price_current_for = 43200.0 + 3600.0;
inline constexpr std::string_view kPriceFeedUpdating = "PRICE FEED UPDATING";
inline constexpr std::string_view kNoPrice = "NO PRICE";

struct PriceBoard {
  const PriceMap* prices = nullptr;
  const PriceTimeMap* times = nullptr;
  const HashSet<std::uint64_t>* pending = nullptr;
  std::string_view hub_name;
  double now = 0;  // web clock seconds
};

enum class PriceAgeKind : std::uint8_t { Current, Old, Unknown };
struct PriceAge {
  PriceAgeKind kind = PriceAgeKind::Current;
  double time = 0;  // when confirmed (Old)

  bool operator==(const PriceAge&) const = default;
};

std::optional<double> board_price(const PriceBoard& board, std::uint64_t type_id);
bool price_pending(const PriceBoard& board, std::uint64_t type_id);
PriceAge price_age(const PriceBoard& board, std::uint64_t type_id);
// The age of a sum of prices: its oldest part (unknown counts oldest).
PriceAge oldest_price_age(const PriceBoard& board, std::span<const std::uint64_t> type_ids);
// Whether any of the types is missing a price that a round will still deliver.
bool any_price_pending(const PriceBoard& board, std::span<const std::uint64_t> type_ids);

// "AS OF 06/01 14:05" (UTC) for an old price, "AGE UNKNOWN", nothing when current.
std::string price_age_text(const PriceAge& age);
// The line under a product's price: "JITA CURRENT", "JITA AS OF 06/01 14:05" or
// "JITA PRICE, AGE UNKNOWN" (the hub's name in capitals).
std::string hub_price_label(std::string_view hub_name, const PriceAge& age);
std::string_view missing_price_text(bool pending);

}  // namespace korva
