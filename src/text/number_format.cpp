/*
 * Groups integers with commas and shortens ISK prices, and takes a shortened price apart again.
 * split_isk_price runs the compact formatter and cuts its result from the right, first the unit
 * and then the letter, so both functions must keep the order number, letter, unit.
 */
#include "text/number_format.h"

#include <charconv>
#include <cmath>

namespace korva {

std::string format_thousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Counts the digits still to come, so the first group may be short: 1234567 gets its commas
    // before i = 1 and i = 4.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string format_isk_compact(double value) {
  // The sign plays no part in choosing the letter: -2500000 is judged as 2500000 and gives "-2.50M
  // ISK".
  const double m = std::fabs(value);
  double number = value;
  const char* letter = "";
  if (m >= 1e9) {
    number = value / 1e9;
    letter = "B";
  } else if (m >= 1e6) {
    number = value / 1e6;
    letter = "M";
  } else if (m >= 1e3) {
    number = value / 1e3;
    letter = "k";
  }
  char buf[400];  // a fixed-notation double with two decimals needs at most ~312 bytes
  const auto res = std::to_chars(buf, buf + sizeof buf, number, std::chars_format::fixed, 2);
  std::string out(buf, res.ptr);
  out += letter;
  out += " ISK";
  return out;
}

IskPriceParts split_isk_price(double value) {
  std::string s = format_isk_compact(value);
  constexpr std::string_view unit = " ISK";
  if (s.size() >= unit.size() && s.compare(s.size() - unit.size(), unit.size(), unit) == 0) s.resize(s.size() - unit.size());
  IskPriceParts parts;
  const char last = s.empty() ? '\0' : s.back();
  if ((last >= 'a' && last <= 'z') || (last >= 'A' && last <= 'Z')) {
    parts.suffix.assign(1, last);
    s.pop_back();
  }
  parts.number = std::move(s);
  return parts;
}

}  // namespace korva
