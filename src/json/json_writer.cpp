/*
 * Appends JSON strings and numbers to the caller's buffer, leaving commas, colons and brackets to
 * the caller. Strings are made valid UTF-8 before they are escaped.
 */
#include "json/json_writer.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "json/utf8.h"

namespace korva {
namespace {

// Copies unescaped stretches whole: `run` marks where the pending stretch begins. For a"b it
// appends a, then the escaped quote, and the last append adds b.
void write_escaped(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that bytes from 0x80 up do not compare as below 0x20 and get escaped.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        // Just control bytes below 0x20 get here, so two digits complete the escape: 0x1F ends in
        // 001f.
        out += "\\u00";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
  }
  out.append(text.data() + run, text.size() - run);
}

}  // namespace

void write_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  if (is_valid_utf8(text)) {
    write_escaped(out, text);
  } else {
    write_escaped(out, utf8_lossy(text));
  }
  out.push_back('"');
}

void write_json_u64(std::string& out, std::uint64_t value) {
  // The longest value has 20 digits, so the conversion cannot run out of room.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

void write_json_i64(std::string& out, std::int64_t value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

void write_json_f64(std::string& out, double value) {
  if (std::isnan(value)) value = 0;
  if (std::isinf(value)) value = std::copysign(std::numeric_limits<double>::max(), value);
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

}  // namespace korva
