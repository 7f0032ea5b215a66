#include "json/json_codec.h"

#include <cmath>
#include <limits>

namespace korva {

bool read_json(JsonReader& r, std::string& out) { return r.read_string(out); }
bool read_json(JsonReader& r, bool& out) { return r.read_bool(out); }

namespace {
template <class T>
bool read_unsigned_as(JsonReader& r, T& out, std::string_view expected) {
  std::uint64_t v = 0;
  if (!r.read_unsigned(v, std::numeric_limits<T>::max(), expected)) return false;
  out = static_cast<T>(v);
  return true;
}
}  // namespace

bool read_json(JsonReader& r, std::uint8_t& out) { return read_unsigned_as(r, out, "an unsigned 8-bit integer"); }
bool read_json(JsonReader& r, std::uint16_t& out) { return read_unsigned_as(r, out, "an unsigned 16-bit integer"); }
bool read_json(JsonReader& r, std::uint32_t& out) { return read_unsigned_as(r, out, "an unsigned 32-bit integer"); }
bool read_json(JsonReader& r, std::uint64_t& out) { return read_unsigned_as(r, out, "an unsigned 64-bit integer"); }
bool read_json(JsonReader& r, double& out) { return r.read_double(out); }

bool read_json(JsonReader& r, float& out) {
  double d = 0;
  if (!r.read_double(d)) return false;
  out = round_to_float(d);
  return true;
}

float round_to_float(double value) {
  constexpr double max_float = std::numeric_limits<float>::max();
  // Halfway between the largest float and 2^128: from here on, rounding to nearest
  // (ties to even) gives an infinity.
  constexpr double overflow_edge = 0x1.ffffffp+127;
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  const double magnitude = std::fabs(value);
  if (magnitude > max_float) {
    const float big = magnitude >= overflow_edge ? std::numeric_limits<float>::infinity()
                                                 : std::numeric_limits<float>::max();
    return std::signbit(value) ? -big : big;
  }
  return static_cast<float>(value);
}

void write_json(JsonWriter& w, const std::string& value) { write_json_string(w.text, value); }
void write_json(JsonWriter& w, bool value) { w.text += value ? "true" : "false"; }
void write_json(JsonWriter& w, std::uint8_t value) { write_json_u64(w.text, value); }
void write_json(JsonWriter& w, std::uint16_t value) { write_json_u64(w.text, value); }
void write_json(JsonWriter& w, std::uint32_t value) { write_json_u64(w.text, value); }
void write_json(JsonWriter& w, std::uint64_t value) { write_json_u64(w.text, value); }
void write_json(JsonWriter& w, double value) { write_json_f64(w.text, value); }
// Through the exact double of the float, which reads back to the same float.
void write_json(JsonWriter& w, float value) { write_json_f64(w.text, static_cast<double>(value)); }

namespace json_detail {

std::string array_text(std::size_t n) { return "an array of length " + std::to_string(n); }
std::string tuple_text(std::size_t n) { return "a tuple of size " + std::to_string(n); }
std::string struct_text(std::string_view name, std::size_t n) {
  return std::string(name) + " with " + std::to_string(n) + " elements";
}

bool fail_short(JsonReader& r, std::size_t count, const std::string& expected) {
  return r.fail_at(r.close_offset(), "invalid length " + std::to_string(count) + ", expected " + expected);
}

bool fail_long(JsonReader& r, std::size_t count, const std::string& expected) {
  // Counts the values past the end before reporting at the first of them.
  const std::size_t at = r.offset();
  for (std::size_t i = count;; ++i) {
    if (!r.skip_value()) return false;
    ++count;
    const JsonStep step = r.array_step(i + 1);
    if (step == JsonStep::Fault) return false;
    if (step == JsonStep::End) break;
  }
  return r.fail_at(at, "invalid length " + std::to_string(count) + ", expected " + expected);
}

bool fail_duplicate(JsonReader& r, std::string_view key) {
  return r.fail_at(r.key_offset(), "duplicate field `" + std::string(key) + "`");
}

bool fail_missing(JsonReader& r, std::size_t at, std::string_view key) {
  return r.fail_at(at, "missing field `" + std::string(key) + "`");
}

}  // namespace json_detail
}  // namespace korva
