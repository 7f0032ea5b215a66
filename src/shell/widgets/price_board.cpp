#include "shell/widgets/price_board.h"

#include "database/unicode_text.h"
#include "shell/widgets/clock_text.h"

namespace korva {

std::optional<double> board_price(const PriceBoard& board, std::uint64_t type_id) {
  if (!board.prices) return std::nullopt;
  const auto it = board.prices->find(type_id);
  if (it == board.prices->end()) return std::nullopt;
  return it->second;
}

bool price_pending(const PriceBoard& board, std::uint64_t type_id) {
  return board.pending && board.pending->count(type_id) > 0;
}

PriceAge price_age(const PriceBoard& board, std::uint64_t type_id) {
  const auto it = board.times ? board.times->find(type_id) : PriceTimeMap::const_iterator{};
  if (!board.times || it == board.times->end()) return PriceAge{PriceAgeKind::Unknown, 0};
  if (board.now - it->second <= price_current_for) return PriceAge{PriceAgeKind::Current, it->second};
  return PriceAge{PriceAgeKind::Old, it->second};
}

PriceAge oldest_price_age(const PriceBoard& board, std::span<const std::uint64_t> type_ids) {
  // The oldest part's own age already says whether the sum is current.
  PriceAge oldest;
  bool first = true;
  for (const std::uint64_t type_id : type_ids) {
    const PriceAge age = price_age(board, type_id);
    if (age.kind == PriceAgeKind::Unknown) return age;
    if (first || age.time < oldest.time) oldest = age;
    first = false;
  }
  return oldest;
}

bool any_price_pending(const PriceBoard& board, std::span<const std::uint64_t> type_ids) {
  for (const std::uint64_t type_id : type_ids)
    if (!board_price(board, type_id) && price_pending(board, type_id)) return true;
  return false;
}

std::string price_age_text(const PriceAge& age) {
  switch (age.kind) {
    case PriceAgeKind::Current: return {};
    case PriceAgeKind::Unknown: return "AGE UNKNOWN";
    case PriceAgeKind::Old:
      return "AS OF " + format_month_day_time_at(static_cast<std::uint64_t>(age.time > 0 ? age.time : 0));
  }
  return {};
}

std::string hub_price_label(std::string_view hub_name, const PriceAge& age) {
  const std::string hub = to_upper(hub_name);
  switch (age.kind) {
    case PriceAgeKind::Current: return hub + " CURRENT";
    case PriceAgeKind::Old: return hub + " " + price_age_text(age);
    case PriceAgeKind::Unknown: return hub + " PRICE, AGE UNKNOWN";
  }
  return hub;
}

std::string_view missing_price_text(bool pending) { return pending ? kPriceFeedUpdating : kNoPrice; }

}  // namespace korva
