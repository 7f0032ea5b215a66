// A JSON value kept as it stands: the type of fields that hold any JSON value.
// Integers that fit 64 bits stay integers (unsigned without a minus sign, signed
// with one); other numbers are doubles. Objects keep their members in document
// order, repeats included.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

class JsonReader;
struct JsonWriter;

struct JsonMember;

struct JsonValue {
  enum class Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Float, String, Array, Object };

  Kind kind = Kind::Null;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0;
  std::string text;
  std::vector<JsonValue> items;                            // Array
  std::vector<JsonMember> members;  // Object

  bool is_null() const { return kind == Kind::Null; }
  // The first member under `key`, or nullptr (also when this is no object).
  const JsonValue* find(std::string_view key) const;

  friend bool operator==(const JsonValue& a, const JsonValue& b);
};

struct JsonMember {
  std::string key;
  JsonValue value;
  friend bool operator==(const JsonMember&, const JsonMember&) = default;
};

// Reads any value; its arrays and objects count against the nesting depth.
bool read_json(JsonReader& r, JsonValue& out);
void write_json(JsonWriter& w, const JsonValue& value);

}  // namespace korva
