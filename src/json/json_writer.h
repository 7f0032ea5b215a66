// The compact JSON writer that pairs with the reader: no whitespace anywhere, every
// number written so that the reader reads back the same value.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace korva {

struct JsonWriter {
  std::string text;
};

// A JSON string: the quotation mark, reverse solidus and control characters are
// escaped, everything else is written as UTF-8. Ill-formed UTF-8 is written as
// U+FFFD, so the text always reads back.
void write_json_string(std::string& out, std::string_view text);
void write_json_u64(std::string& out, std::uint64_t value);
void write_json_i64(std::string& out, std::int64_t value);
// The shortest text that reads back to the same double. A NaN, which JSON cannot
// hold, is written as 0 and an infinity as the largest finite double of its sign,
// so the document stays readable.
void write_json_f64(std::string& out, double value);

}  // namespace korva
