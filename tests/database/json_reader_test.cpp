// The strict JSON reader: syntax, strings, numbers by field type, nesting depth,
// map keys and the any-value tree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "database/db.h"
#include "json/json_codec.h"
#include "read_helpers.h"

namespace korva {
namespace {

using test::Expected;
using test::fails;
using test::fails_with;
using test::read_ok;
using test::reads;

// Puts the value under a key that Db does not know, so that reading takes the path that skips a
// value instead of storing it.
std::string skipped(const std::string& value) { return "{\"not_a_section\":" + value + "}"; }

// Each fault is a message, a line and a column, both counted from 1. The column marks the
// offending spot: the closing bracket after a trailing comma, the digit after a leading zero, the
// backslash of a bad escape. At the end of input it is one past the last byte, so three spaces
// give column 4.
TEST(JsonSyntax, MalformedDocumentsAreRejectedWhereTheFaultIs) {
  struct Case {
    std::string json;
    Expected fault;
    bool as_unknown_value;  // also rejected when it stands under an unknown key
  };
  // The rows marked false concern the start or end of the whole document. A byte order mark, form
  // feed or vertical tab does not count as whitespace. "[True]" fails as no value at all, since no
  // literal starts with a capital, while "[tru]" starts like one and fails as a literal.
  const Case cases[] = {
      {"", {"unexpected end of input", 1, 1}, false},
      {"   ", {"unexpected end of input", 1, 4}, false},
      {"\xEF\xBB\xBF{}", {"expected value", 1, 1}, false},
      {"{} x", {"trailing characters", 1, 4}, false},
      {"{}{}", {"trailing characters", 1, 3}, false},
      {"\f{}", {"expected value", 1, 1}, false},
      {"\v[]", {"expected value", 1, 1}, false},
      {"[1,]", {"trailing comma", 1, 4}, true},
      {"{\"a\":1,}", {"trailing comma", 1, 8}, true},
      {"[1 2]", {"expected `,` or `]`", 1, 4}, true},
      {"{\"a\":1 \"b\":2}", {"expected `,` or `}`", 1, 8}, true},
      {"{\"a\" 1}", {"expected `:`", 1, 6}, true},
      {"{a:1}", {"expected a string key", 1, 2}, true},
      {"{'a':1}", {"expected a string key", 1, 2}, true},
      {"['a']", {"expected value", 1, 2}, true},
      {"// note\n[]", {"expected value", 1, 1}, true},
      {"[/* note */]", {"expected value", 1, 2}, true},
      {"[NaN]", {"expected value", 1, 2}, true},
      {"[Infinity]", {"expected value", 1, 2}, true},
      {"[-Infinity]", {"invalid number", 1, 3}, true},
      {"[+1]", {"expected value", 1, 2}, true},
      {"[01]", {"invalid number: leading zero", 1, 3}, true},
      {"[-01]", {"invalid number: leading zero", 1, 4}, true},
      {"[1.]", {"invalid number", 1, 4}, true},
      {"[.5]", {"expected value", 1, 2}, true},
      {"[1e]", {"invalid number", 1, 4}, true},
      {"[1e+]", {"invalid number", 1, 5}, true},
      {"[-]", {"invalid number", 1, 3}, true},
      {"[tru]", {"invalid literal", 1, 2}, true},
      {"[nul]", {"invalid literal", 1, 2}, true},
      {"[True]", {"expected value", 1, 2}, true},
      {"[1", {"unexpected end of input", 1, 3}, true},
      {"{\"a\":", {"unexpected end of input", 1, 6}, true},
      {"[\"abc", {"unexpected end of input in string", 1, 6}, true},
      {"[\"a\x01\"]", {"control character in string", 1, 4}, true},
      {"[\"a\nb\"]", {"control character in string", 1, 4}, true},
      {"[\"\\x\"]", {"invalid escape", 1, 3}, true},
      {"[\"\\u12G4\"]", {"invalid escape", 1, 3}, true},
      {"[\"\\ud800\"]", {"unpaired surrogate escape", 1, 3}, true},
      {"[\"\\ud800\\u0041\"]", {"unpaired surrogate escape", 1, 3}, true},
      {"[\"x\\udc00\"]", {"unpaired surrogate escape", 1, 4}, true},
      {"[\"\xC3\"]", {"invalid UTF-8 in string", 1, 3}, true},
      {"[\"\xC0\xAF\"]", {"invalid UTF-8 in string", 1, 3}, true},
      {"[\"\xED\xA0\x80\"]", {"invalid UTF-8 in string", 1, 3}, true},
      {"[\"\xF4\x90\x80\x80\"]", {"invalid UTF-8 in string", 1, 3}, true},
      {"[\"abcdefghij\xFFklmnop\"]", {"invalid UTF-8 in string", 1, 13}, true},
      {"[\n  1,\n  2,,\n]", {"expected value", 3, 5}, true},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(fails_with<JsonValue>(c.json, c.fault));
    // Skipping has to refuse the same bad syntax as storing. Only the failure is tested here,
    // because the wrapper shifts the column.
    if (c.as_unknown_value) { EXPECT_TRUE(fails<Db>(skipped(c.json))); }
  }
}

TEST(JsonSyntax, StrictWhitespaceAndEscapesRead) {
  EXPECT_TRUE(reads<JsonValue>(" \t\r\n{ \"a\" : [ 1 , 2 ] } \t\r\n"));
  EXPECT_TRUE(reads<Db>(skipped(" \t\r\n{ \"a\" : [ 1 , { } , [ ] , \"x\\n\" , true , false , null , -1.5e-3 ] } ")));
  // The expected text is a std::string because one case holds a zero byte, where a C string would
  // end. The surrogate pair d83d de00 becomes one four-byte UTF-8 character, and the longer text
  // checks that raw multi-byte characters come through unchanged.
  const struct {
    const char* json;
    std::string text;
  } cases[] = {
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t"},
      {"\"\\u00e9\\u20AC\"", "\xC3\xA9\xE2\x82\xAC"},
      {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
      {"\"\\u0000\"", std::string(1, '\0')},
      {"\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 long enough to pass the word-wise scan\"",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 long enough to pass the word-wise scan"},
      {"\"\"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(read_ok<std::string>(c.json), c.text) << c.json;
}

// Spelling counts as well as value: -0, 1.0 and 1e1 are whole numbers, but a sign, fraction or
// exponent is refused for an unsigned field. A value that is too large is refused and not wrapped,
// so 256 does not become 0 in 8 bits.
TEST(JsonNumbers, UnsignedFieldsTakePlainIntegersWithinTheirWidth) {
  struct Case {
    const char* json;
    int width;  // 8, 16, 32 or 64
    bool ok;
    std::uint64_t value;
  };
  const Case cases[] = {
      {"0", 8, true, 0},
      {"255", 8, true, 255},
      {"256", 8, false, 0},
      {"-1", 8, false, 0},
      {"-0", 8, false, 0},
      {"1.0", 8, false, 0},
      {"1e1", 8, false, 0},
      {"1E0", 8, false, 0},
      {"\"1\"", 8, false, 0},
      {"null", 8, false, 0},
      {"true", 8, false, 0},
      {"65535", 16, true, 65535},
      {"65536", 16, false, 0},
      {"4294967295", 32, true, 4294967295u},
      {"4294967296", 32, false, 0},
      {"18446744073709551615", 64, true, 18446744073709551615ull},
      {"18446744073709551616", 64, false, 0},
      {"99999999999999999999999", 64, false, 0},
      {"0.5", 64, false, 0},
  };
  for (const Case& c : cases) {
    bool ok = false;
    std::uint64_t v = 0;
    // The type is a template argument and must be known at compile time, so each width needs its
    // own case; the default stands for 64.
    switch (c.width) {
      case 8: {
        auto r = read_json_document<std::uint8_t>(c.json);
        // ok is assigned first, so the value is read only when the document was accepted.
        ok = r.ok(), v = ok ? *r.value : 0;
        break;
      }
      case 16: {
        auto r = read_json_document<std::uint16_t>(c.json);
        ok = r.ok(), v = ok ? *r.value : 0;
        break;
      }
      case 32: {
        auto r = read_json_document<std::uint32_t>(c.json);
        ok = r.ok(), v = ok ? *r.value : 0;
        break;
      }
      default: {
        auto r = read_json_document<std::uint64_t>(c.json);
        ok = r.ok(), v = ok ? *r.value : 0;
      }
    }
    EXPECT_EQ(ok, c.ok) << c.json << " as u" << c.width;
    if (c.ok) { EXPECT_EQ(v, c.value) << c.json; }
  }
  // The message tells the causes apart: a number that does not fit is quoted as written, another
  // kind of value is named by its type, and a syntax fault such as 01 is reported as such. The
  // first two point at the start of the value, the last at the digit that breaks the rule.
  EXPECT_TRUE(fails_with<std::uint8_t>("256", {"invalid value: 256, expected an unsigned 8-bit integer", 1, 1}));
  EXPECT_TRUE(fails_with<std::uint32_t>(" -0", {"invalid value: -0, expected an unsigned 32-bit integer", 1, 2}));
  EXPECT_TRUE(fails_with<std::uint8_t>("\"1\"", {"invalid type: string, expected an unsigned 8-bit integer", 1, 1}));
  EXPECT_TRUE(fails_with<std::uint8_t>("01", {"invalid number: leading zero", 1, 2}));
}

// Overflow and underflow are treated differently: 1e400 is an error, while 1e-400 becomes zero. A
// zero with a huge exponent stays zero and is not an overflow.
TEST(JsonNumbers, DoublesRoundCorrectlyAndRejectOverflow) {
  const double subnormal_min = std::numeric_limits<double>::denorm_min();
  struct Case {
    const char* json;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"3", true, 3.0},
      {"-3", true, -3.0},
      {"2.5", true, 2.5},
      {"1e2", true, 100.0},
      {"1E-2", true, 0.01},
      {"0.1", true, 0.1},
      {"123456.789e-3", true, 123.456789},
      {"9007199254740993", true, 9007199254740992.0},  // ties to even
      {"12345678901234567890123", true, 1.2345678901234568e22},
      {"0.30000000000000004441", true, 0.30000000000000004},
      {"1.7976931348623157e308", true, std::numeric_limits<double>::max()},
      {"4.9e-324", true, subnormal_min},
      {"18446744073709551616", true, 18446744073709551616.0},
      {"0e999999999999", true, 0.0},
      {"1e-400", true, 0.0},
      {"1e400", false, 0},
      {"-1e400", false, 0},
      {"1.8e308", false, 0},
      {"\"1\"", false, 0},
      {"null", false, 0},
  };
  for (const Case& c : cases) {
    auto r = read_json_document<double>(c.json);
    EXPECT_EQ(r.ok(), c.ok) << c.json;
    if (c.ok && r.ok()) { EXPECT_EQ(*r.value, c.value) << c.json; }
  }
  // Minus zero equals zero under ==, so only signbit can show that the sign was kept.
  EXPECT_TRUE(std::signbit(read_ok<double>("-0")));
  EXPECT_TRUE(std::signbit(read_ok<double>("-1e-400")));
  EXPECT_TRUE(fails_with<double>("1e400", {"number out of range", 1, 1}));
}

// The text is read as a double and then narrowed. 1e39 fits a double, so it is accepted and
// narrows to infinity; 1e400 already fails as a double. Values too small for a float become zero
// with their sign kept.
TEST(JsonNumbers, FloatsRoundFromTheDoubleAndOverflowToInfinity) {
  const float fmax = std::numeric_limits<float>::max();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* json;
    float value;
  };
  const Case cases[] = {
      {"0.1", 0.1f},
      {"16", 16.0f},
      {"-2.5", -2.5f},
      {"3.4028234663852886e38", fmax},
      {"3.4028235677973362e38", fmax},  // just below the halfway point to 2^128
      {"3.4028235677973366e38", inf},   // the halfway point rounds to even: infinity
      {"1e39", inf},
      {"-1e300", -inf},
      {"1e-50", 0.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(read_ok<float>(c.json), c.value) << c.json;
  EXPECT_TRUE(std::signbit(read_ok<float>("-1e-50")));
  EXPECT_TRUE(fails<float>("1e400"));
}

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonDepth, At127LevelsReadsAndThe128thIsRejected) {
  EXPECT_TRUE(reads<JsonValue>(nested_arrays(127)));
  EXPECT_TRUE(fails_with<JsonValue>(nested_arrays(128), {"nesting too deep", 1, 128}));
  // The object is level 1, so the 127th array is level 128. Five characters stand before the
  // arrays, which puts its bracket at column 5 + 127 = 132.
  EXPECT_TRUE(fails_with<JsonValue>("{\"a\":" + nested_arrays(127) + "}", {"nesting too deep", 1, 132}));

  // Inside the database: the document (1), the mission list (2), the mission (3)
  // and its any-value source take 124 more levels.
  const std::string mission_head =
      "{\"missions\":[{\"id\":\"m\",\"name\":\"M\",\"level\":1,\"part\":1,\"enemy_faction\":\"f\",\"chain\":{},"
      "\"attributes\":{\"damage_dealt\":[],\"damage_to_deal\":[],\"recommended_ships\":[]},\"tags\":[],"
      "\"blitz\":{\"available\":false},\"pockets\":[],\"warnings\":[],\"source\":";
  // 3 + 124 = 127 levels still read, and one more array is the 128th: typed records and the
  // any-value tree count against one limit.
  EXPECT_TRUE(reads<Db>(mission_head + nested_arrays(124) + "}]}"));
  EXPECT_TRUE(fails_with<Db>(mission_head + nested_arrays(125) + "}]}", {"nesting too deep"}));
}

// A million levels pass here because the limit of 127 does not apply to a value that is skipped.
// Recursing once per level could exhaust the stack, so the skipper has to follow the nesting
// without it.
TEST(JsonDepth, DeepValuesUnderUnknownKeysAreSkippedWithoutDepthOrStack) {
  const std::size_t deep = 1'000'000;
  EXPECT_TRUE(reads<Db>(skipped(nested_arrays(deep))));
  std::string objects;
  for (std::size_t i = 0; i < deep; ++i) objects += "{\"k\":";
  objects += "0";
  objects += std::string(deep, '}');
  EXPECT_TRUE(reads<Db>(skipped(objects)));
  // Unbalanced or unclosed deep values still fail cleanly.
  EXPECT_TRUE(fails<Db>(skipped(std::string(deep, '[') + std::string(deep - 1, ']'))));
  EXPECT_TRUE(fails<Db>(skipped(std::string(deep, '[') + "}")));
}

TEST(JsonMaps, IdKeysArePlainUnsignedDecimals) {
  const auto zero_and_max = read_ok<IdTextMap>("{\"0\":\"zero\",\"18446744073709551615\":\"max\"}");
  EXPECT_EQ(zero_and_max.at(0), "zero");
  EXPECT_EQ(zero_and_max.at(18446744073709551615ull), "max");

  const char* rejected[] = {"007", "+7", "-7", "7.0", "1e3", "18446744073709551616", " 7", "7 ", "", "\\u0037", "0x7", "seven"};
  for (const char* key : rejected) {
    const std::string json = std::string("{\"1\":\"a\",\n \"") + key + "\":\"b\"}";
    EXPECT_TRUE(fails_with<IdTextMap>(
        json, {"invalid id key: expected an unsigned decimal integer without sign or leading zero", 2, 2}));
  }
  const auto repeated = read_ok<IdTextMap>("{\"7\":\"first\",\"8\":\"x\",\"7\":\"later\"}");
  EXPECT_EQ(repeated.size(), 2u);
  EXPECT_EQ(repeated.at(7), "later");
}

TEST(JsonMaps, TextKeysAreDecodedAndTheLaterRepeatWins) {
  const auto m = read_ok<TextMap>("{\"\\u0041b\":\"1\",\"\":\"empty\",\"Ab\":\"2\"}");
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(m.at("Ab"), "2");
  EXPECT_EQ(m.at(""), "empty");
  EXPECT_TRUE(fails_with<TextMap>("{\"a\":1}", {"invalid type: number, expected a string", 1, 6}));
  EXPECT_TRUE(fails_with<TextMap>("[]", {"invalid type: array, expected a map", 1, 1}));

  // Order is by byte value: B (66) comes before a (97), and a before ab, which it begins. The
  // repeated b takes the later value 5.
  const auto ordered = read_ok<OrderedTextMap<std::uint32_t>>("{\"b\":1,\"ab\":2,\"a\":3,\"B\":4,\"b\":5}");
  std::string keys;
  for (const auto& [k, v] : ordered) keys += k + "=" + std::to_string(v) + " ";
  EXPECT_EQ(keys, "B=4 a=3 ab=2 b=5 ");
}

// The kind follows from spelling and size. A plain integer is Unsigned, or Signed when negative,
// as long as it fits 64 bits; past either end it becomes a Float. 1e2 is a Float too, because of
// its exponent.
TEST(JsonAnyValue, KeepsTheTreeAsItStands) {
  const JsonValue v = read_ok<JsonValue>(
      "{\"u\":18446744073709551615,\"s\":-9223372036854775808,\"big\":18446744073709551616,"
      "\"neg\":-9223372036854775809,\"f\":2.5,\"e\":1e2,\"n\":null,\"b\":true,\"t\":\"x\",\"a\":[1,[]],\"u\":0}");
  ASSERT_EQ(v.kind, JsonValue::Kind::Object);
  ASSERT_EQ(v.members.size(), 11u);  // the repeated "u" is kept
  // find returns the first of the repeated members, so "u" gives the maximum and not the closing
  // 0. The typed maps differ: they keep the later value.
  EXPECT_EQ(v.find("u")->unsigned_value, 18446744073709551615ull);
  EXPECT_EQ(v.members.back().value.kind, JsonValue::Kind::Unsigned);
  EXPECT_EQ(v.find("s")->kind, JsonValue::Kind::Signed);
  EXPECT_EQ(v.find("s")->signed_value, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(v.find("big")->kind, JsonValue::Kind::Float);
  EXPECT_EQ(v.find("neg")->kind, JsonValue::Kind::Float);
  EXPECT_EQ(v.find("f")->float_value, 2.5);
  EXPECT_EQ(v.find("e")->kind, JsonValue::Kind::Float);
  EXPECT_TRUE(v.find("n")->is_null());
  EXPECT_TRUE(v.find("b")->boolean);
  EXPECT_EQ(v.find("t")->text, "x");
  EXPECT_EQ(v.find("a")->items.size(), 2u);
  // A missing key gives a null pointer, so a caller that is not sure of the key must test the
  // result before using it.
  EXPECT_EQ(v.find("missing"), nullptr);
}

}  // namespace
}  // namespace korva
