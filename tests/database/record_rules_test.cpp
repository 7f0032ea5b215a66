// The generic record reader: object and array forms, presence, defaults, the exact
// fault texts and where they are found.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "json/json_codec.h"
#include "read_helpers.h"

namespace korva {
namespace {

using test::Expected;
using test::fails_with;
using test::read_ok;

// Positions: 1 required, 2 optional, 3 default with its own value, 4 required,
// 5 default any value.
struct Sample {
  std::string a;
  std::optional<std::uint32_t> b;
  // Not empty, so the tests can tell a kept default from an empty text that was given.
  std::string c = "own default";
  std::vector<std::uint32_t> d;
  JsonValue e;
};

// The order of the entries sets both the positions of the array form and the order in which keys
// are written. Moving one changes the lengths and places expected below.
constexpr auto sample_table = keyed_record<Sample>(
    "struct Sample", field<&Sample::a>("a", Presence::required), field<&Sample::b>("b", Presence::optional),
    field<&Sample::c>("c", Presence::defaulted), field<&Sample::d>("d", Presence::required),
    field<&Sample::e>("e", Presence::defaulted));

struct Pair {
  std::string name;
  double value = 0;
};

// A tuple has neither key names nor presence rules, so the initial 0 of value is no default for a
// missing element.
constexpr auto pair_table = tuple_record<Pair>(element<&Pair::name>(), element<&Pair::value>());

// The codec's templates find these overloads by argument-dependent lookup, so they must stay in
// the same namespace as Sample and Pair.
bool read_json(JsonReader& r, Sample& out) { return read_record(r, out, sample_table); }
void write_json(JsonWriter& w, const Sample& v) { write_record(w, v, sample_table); }
bool read_json(JsonReader& r, Pair& out) { return read_record(r, out, pair_table); }
void write_json(JsonWriter& w, const Pair& v) { write_record(w, v, pair_table); }

// Keys match by exact case: "A" is skipped as unknown, and its number never reaches the text field
// a. Skipping also has to step over nested values such as the one under "zz".
TEST(RecordRules, ObjectFormTakesAnyKeyOrderAndSkipsUnknownKeys) {
  const Sample s = read_ok<Sample>(
      "{\"zz\":{\"deep\":[[{}]]},\"d\":[1,2],\"A\":5,\"a\":\"x\",\"e\":{\"k\":null},\"more\":null}");
  EXPECT_EQ(s.a, "x");
  EXPECT_FALSE(s.b.has_value());
  EXPECT_EQ(s.c, "own default");
  EXPECT_EQ(s.d, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(s.e.kind, JsonValue::Kind::Object);

  const Sample t = read_ok<Sample>("{\"a\":\"x\",\"b\":7,\"c\":\"\",\"d\":[]}");
  EXPECT_EQ(t.b, 7u);
  EXPECT_EQ(t.c, "");  // given empty stays empty
  EXPECT_TRUE(t.e.is_null());
  EXPECT_FALSE(read_ok<Sample>("{\"a\":\"x\",\"b\":null,\"d\":[]}").b.has_value());
}

// d, at position 4, is the last one without a default, so only e can be left off. b and c must be
// written, b as null if it has no value.
TEST(RecordRules, ArrayFormFillsDefaultsOnlyAfterTheLastNonDefaultPosition) {
  const Sample four = read_ok<Sample>("[\"x\",null,\"y\",[3]]");
  EXPECT_EQ(four.c, "y");
  EXPECT_EQ(four.d, std::vector<std::uint32_t>{3});
  EXPECT_TRUE(four.e.is_null());
  const Sample five = read_ok<Sample>("[\"x\",1,\"y\",[],false]");
  EXPECT_EQ(five.e.kind, JsonValue::Kind::Bool);
}

TEST(RecordRules, FaultTextsAndPlaces) {
  struct Case {
    const char* json;
    Expected fault;
  };
  // A missing field is placed at the closing brace and named in table order, so {} reports a
  // although d is missing too. A duplicate is placed at its second key, and a wrong value at its
  // first character. An array that is too short points at its closing bracket. One that is too
  // long points at the first extra element but counts them all: the seven-value case points at the
  // 2 and reports 7.
  const Case cases[] = {
      {"{}", {"missing field `a`", 1, 2}},
      {"{\n  \"a\": \"x\"\n}", {"missing field `d`", 3, 1}},
      {"{\"a\":\"x\",\n\"a\":nul}", {"duplicate field `a`", 2, 1}},  // found before the bad value
      {"{\"d\":[],\"a\":\"x\",\"d\":[]}", {"duplicate field `d`", 1, 17}},
      {"[]", {"invalid length 0, expected struct Sample with 5 elements", 1, 2}},
      {"[\"x\"]", {"invalid length 1, expected struct Sample with 5 elements", 1, 5}},
      // Position 3 has a default, so the count stops at position 4.
      {"[\"x\",null]", {"invalid length 3, expected struct Sample with 5 elements", 1, 10}},
      {"[\"x\",null,\"y\"]", {"invalid length 3, expected struct Sample with 5 elements", 1, 14}},
      {"[\"x\",1,\"y\",[],null,\n  2,3]", {"invalid length 7, expected struct Sample with 5 elements", 2, 3}},
      {"5", {"invalid type: number, expected struct Sample", 1, 1}},
      {" null", {"invalid type: null, expected struct Sample", 1, 2}},
      {"\"x\"", {"invalid type: string, expected struct Sample", 1, 1}},
      {"{\"a\":null,\"d\":[]}", {"invalid type: null, expected a string", 1, 6}},
      {"{\"a\":\"x\",\"c\":null,\"d\":[]}", {"invalid type: null, expected a string", 1, 14}},
      {"{\"a\":\"x\",\"d\":null}", {"invalid type: null, expected a sequence", 1, 14}},
      {"{\"a\":\"x\",\"d\":[1,-1]}", {"invalid value: -1, expected an unsigned 32-bit integer", 1, 17}},
  };
  for (const Case& c : cases) EXPECT_TRUE(fails_with<Sample>(c.json, c.fault));
}

TEST(RecordRules, TuplesAreFixedArraysOnly) {
  const Pair p = read_ok<Pair>("[\"n\",2]");
  EXPECT_EQ(p.name, "n");
  EXPECT_EQ(p.value, 2.0);
  EXPECT_TRUE(fails_with<Pair>("[\"n\"]", {"invalid length 1, expected a tuple of size 2", 1, 5}));
  EXPECT_TRUE(fails_with<Pair>("[\"n\",1,2]", {"invalid length 3, expected a tuple of size 2", 1, 8}));
  // The keys match the member names, but a tuple has no object form, so the brace itself is the
  // fault.
  EXPECT_TRUE(fails_with<Pair>("{\"name\":\"n\",\"value\":1}", {"invalid type: object, expected a tuple of size 2", 1, 1}));
  using Triple = std::array<std::uint8_t, 3>;
  // std::array follows the same rules for length and place, with its own wording.
  EXPECT_TRUE(fails_with<Triple>("[1,2]", {"invalid length 2, expected an array of length 3", 1, 5}));
  EXPECT_TRUE(fails_with<Triple>("[1,2,3,4]", {"invalid length 4, expected an array of length 3", 1, 8}));
}

TEST(RecordRules, WrittenRecordsReadBackEqual) {
  Sample s;
  // The NUL is added as a string of one character, because a literal converted from a pointer
  // would end there.
  s.a = "quote \" backslash \\ line\nbreak tab\t nul" + std::string(1, '\0') + " \xC3\xA9\xF0\x9F\x98\x80";
  s.b = 4294967295u;
  s.c = "";
  s.d = {0, 1, 4294967295u};
  // This value comes from a read itself, so the check below compares two read values. It mixes
  // number forms and gives the key x twice.
  s.e = read_ok<JsonValue>("{\"x\":[1,-2,3.0,1e300,\"t\",null,true],\"x\":{}}");
  const std::string text = write_json_document(s);
  // Line breaks and tabs inside texts must be escaped, and the writer adds none of its own.
  EXPECT_EQ(text.find_first_of("\n\t"), std::string::npos);
  const Sample back = read_ok<Sample>(text);
  EXPECT_EQ(back.a, s.a);
  EXPECT_EQ(back.b, s.b);
  EXPECT_EQ(back.c, s.c);
  EXPECT_EQ(back.d, s.d);
  EXPECT_EQ(back.e, s.e);

  Sample none;
  // Writing leaves nothing out: an unset optional becomes null and a default is written in full,
  // so the output always has each key of the table.
  EXPECT_EQ(write_json_document(none), "{\"a\":\"\",\"b\":null,\"c\":\"own default\",\"d\":[],\"e\":null}");
  EXPECT_EQ(write_json_document(Pair{"p", 0.5}), "[\"p\",0.5]");
}

TEST(JsonWriter, NumbersAndTextsReadBackExactly) {
  // Includes the smallest subnormal and the largest finite double, where printing too few digits
  // or rounding would change the value.
  const double doubles[] = {0.1,  1.0 / 3,   1e300, -1e-300, 5e-324, std::numeric_limits<double>::max(),
                            -0.0, 123456789012345678.0, 2.5, 0};
  for (double d : doubles) {
    std::string out;
    write_json_f64(out, d);
    const double back = read_ok<double>(out);
    EXPECT_EQ(back, d) << out;
    // -0.0 equals 0.0, so the comparison above would miss a lost minus sign.
    EXPECT_EQ(std::signbit(back), std::signbit(d)) << out;
  }
  const float floats[] = {0.1f, 3.4028235e38f, 1e-45f, -7.25f};
  for (float f : floats) EXPECT_EQ(read_ok<float>(write_json_document(f)), f);

  std::string special;
  // JSON has no form for these: NaN becomes 0 and negative infinity the lowest finite double. The
  // writer appends to the string, so both results stand side by side.
  write_json_f64(special, std::numeric_limits<double>::quiet_NaN());
  special += ',';
  write_json_f64(special, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(special, "0,-1.7976931348623157e+308");

  std::string u;
  // The largest 64-bit value can't pass through a double unchanged, so this catches such a detour.
  write_json_u64(u, 18446744073709551615ull);
  EXPECT_EQ(u, "18446744073709551615");

  std::string bad_utf8;
  // The literal is split because the hex escape would otherwise take in the b. The invalid byte
  // becomes U+FFFD, so reading back gives the replacement and not the original byte.
  write_json_string(bad_utf8, "a\xFF" "b\x01");
  EXPECT_EQ(bad_utf8, "\"a\xEF\xBF\xBD" "b\\u0001\"");
  EXPECT_EQ(read_ok<std::string>(bad_utf8), "a\xEF\xBF\xBD" "b\x01");
}

}  // namespace
}  // namespace korva
