// What the views know about the prices at the chosen hub: the held prices, when
// each was last confirmed by the web API, which types a price round will still ask
// for, which the last asking failed for (and when the feed tries again), and the
// hub's name and region. A view shows a held price as current only when it was
// confirmed within a sweep period (and an hour); an older one shows its time, one
// whose time is unknown (held from before times were kept) says so. A missing
// price says why it is missing: "PRICE FEED UPDATING" while a round that can still
// deliver it runs (or is due at once), "PRICE FEED WAITING" when the last round
// stopped because the client waits (a rate limit, the error limit: nothing
// failed), "PRICE FEED FAILED" when its request failed (its card names a refused
// secure connection, or a book that could not be read whole, changed while it was
// read or held too few orders), and "NO PRICE" only
// when the hub's region has no sell order for it.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "feeds/messages.h"
#include "json/hash_map.h"
#include "store/store_record.h"
#include "web/web_client.h"

namespace korva {

inline constexpr double price_current_for = 43200.0 + 3600.0;
inline constexpr std::string_view kPriceFeedUpdating = "PRICE FEED UPDATING";
inline constexpr std::string_view kPriceFeedFailed = "PRICE FEED FAILED";
inline constexpr std::string_view kPriceFeedWaiting = "PRICE FEED WAITING";
inline constexpr std::string_view kNoPrice = "NO PRICE";

struct PriceBoard {
  const PriceMap* prices = nullptr;
  const PriceTimeMap* times = nullptr;
  const HashSet<std::uint64_t>* pending = nullptr;
  std::string_view hub_name{};
  double now = 0;  // web clock seconds
  const HashSet<std::uint64_t>* failed = nullptr;  // the last request for these failed
  double retry_at = 0;                             // web clock seconds; 0: not planned yet
  std::string_view region_name{};                  // the hub's market region
  // How the last round ended, when it did not get its answers: it waited (nothing
  // failed), the secure connection was refused, the book could not be read whole or
  // changed while it was read.
  WebWait wait = WebWait::None;
  WebTls tls = WebTls::None;
  bool book_not_whole = false;
  std::uint32_t named_too_few = 0;  // ... not whole: the count page 1 named, while the page after it held orders
  BookChange book_changed = BookChange::None;
  std::uint32_t named_pages = 0;   // ... how: the count page 1 named
  std::uint32_t missing_page = 0;  // ... and its first page that was not there
  std::optional<ShortBook> short_book{};  // the book held no order, or far fewer than the last complete round's
};

struct App;
// The prices at the chosen hub as the views show them, as of now.
PriceBoard price_board(const App& app);

// Why a price is missing.
enum class PriceLack : std::uint8_t {
  Updating,  // a running (or due) round will still ask for it
  Waiting,   // the last round stopped because the client waits; the feed asks again
  Failed,    // its request failed; the feed tries again
  NoOrder,   // the hub's region has no sell order for it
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
bool price_failed(const PriceBoard& board, std::uint64_t type_id);
// Why a type has no price (for a type that has one: what its lack would be).
PriceLack price_lack(const PriceBoard& board, std::uint64_t type_id);
// Why a sum of prices cannot be made, from its parts that have none: updating
// when any of them will still come, else failed when any failed, else no order.
// None when every part has a price.
std::optional<PriceLack> sum_price_lack(const PriceBoard& board, std::span<const std::uint64_t> type_ids);

// "AS OF 06/01 14:05" (UTC) for an old price, "AGE UNKNOWN", nothing when current.
std::string price_age_text(const PriceAge& age);
// The line under a product's price: "JITA CURRENT", "JITA AS OF 06/01 14:05" or
// "JITA PRICE, AGE UNKNOWN" (the hub's name in capitals).
std::string hub_price_label(std::string_view hub_name, const PriceAge& age);
// "PRICE FEED UPDATING", "PRICE FEED WAITING", "PRICE FEED FAILED" or "NO PRICE".
std::string_view price_lack_text(PriceLack lack);
// The hover line of a missing price: what the lack means (for a failed one its
// cause when known) and, for a failed or waiting one, when the feed tries again (UTC,
// with its date when that is not today).
std::string price_lack_detail(const PriceBoard& board, PriceLack lack);
// The hover line of a sum that lacks parts: how many of its `total` parts have no
// price, and why: "2 of 9 materials have no price: 1 failed ..., 1 has no sell order
// in The Forge."
std::string sum_lack_detail(const PriceBoard& board, std::span<const std::uint64_t> type_ids,
                            std::string_view parts_word);

}  // namespace korva
