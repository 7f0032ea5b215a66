// Integers with thousands separators and compact ISK prices.
#pragma once
#include <cstdint>
#include <string>

namespace korva {

// 1234567 -> "1,234,567".
std::string format_thousands(std::uint64_t value);

// Two decimals, a letter for thousands ("k"), millions ("M") or billions ("B")
// chosen from the unrounded magnitude, and " ISK": 1234567 -> "1.23M ISK",
// 999999 -> "1000.00k ISK", 950 -> "950.00 ISK".
std::string format_isk_compact(double value);

// The pieces of the price row: the number and the letter (empty when none).
struct IskPriceParts {
  std::string number;
  std::string suffix;
  friend bool operator==(const IskPriceParts&, const IskPriceParts&) = default;
};
IskPriceParts split_isk_price(double value);

}  // namespace korva
