/*
 * Checks the text helpers against fixed tables of input and result, and the hash map for a
 * separate seed in each map. Case mapping and trimming must follow Unicode rather than ASCII, and
 * broken UTF-8 must turn into a fixed number of replacement characters.
 */
#include <gtest/gtest.h>

#include "json/hash_map.h"
#include "json/unicode_text.h"
#include "json/utf8.h"

namespace korva {
namespace {

TEST(UnicodeText, CaseMappingIsFullUnicode) {
  struct Case {
    const char* in;
    const char* lower;
    const char* upper;
  };
  // Lowering İ gives two code points, i and a combining dot, so a result can't be assumed to have
  // the length of its input.
  const Case cases[] = {
      {"Jita", "jita", "JITA"},
      {"", "", ""},
      {"ÖRVAR Ærø", "örvar ærø", "ÖRVAR ÆRØ"},
      {"Straße", "straße", "STRASSE"},  // full upper mapping grows the text
      {"ΣΊΣΥΦΟΣ", "σίσυφος", "ΣΊΣΥΦΟΣ"},  // final sigma
      {"İ", "i\xCC\x87", "İ"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_lower(c.in), c.lower) << c.in;
    EXPECT_EQ(to_upper(c.in), c.upper) << c.in;
  }
}

TEST(UnicodeText, TrimUsesUnicodeWhiteSpace) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"  Jita \t\r\n", "Jita"},
      {"\xC2\xA0" "Amarr" "\xE3\x80\x80", "Amarr"},  // no-break space, ideographic space
      {"\xE2\x80\x83 x y \xE2\x80\xA8", "x y"},
      {"   ", ""},
      {"", ""},
      {"a\xE2\x80\x8B", "a\xE2\x80\x8B"},  // zero-width space is not white space
  };
  for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.in;
  EXPECT_EQ(trim_end("  x  "), "  x");
}

TEST(Utf8, LossyReplacesMaximalSubparts) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::string r = "\xEF\xBF\xBD";
  // A cut-off but so far valid sequence gives one U+FFFD, while bytes that can't begin or continue
  // a valid sequence give one each.
  const Case cases[] = {
      {"plain", "plain"},
      {"a\x80" "b", "a" + r + "b"},
      {"\xE2\x82", r},                      // cut-off sequence: one replacement
      {"\xF0\x9F\x98", r},
      {"\xC0\xAF", r + r},                  // overlong: each byte
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
      {"é✓😀", "é✓😀"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out);
    // Ties the two functions together: a text is valid exactly when the lossy conversion leaves it
    // unchanged.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
  }
}

TEST(HashMap, EachMapGetsItsOwnKey) {
  HashMap<std::string, int> a, b;
  EXPECT_NE(a.hash_function().seed, b.hash_function().seed);
  a["x"] = 1;
  // A string_view finds a std::string key directly, without building a string for the lookup.
  EXPECT_EQ(a.find(std::string_view("x"))->second, 1);
}

}  // namespace
}  // namespace korva
