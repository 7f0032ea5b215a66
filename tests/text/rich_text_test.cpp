#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/rich_text.h"

#include "support/fake_measure.h"

namespace korva {
namespace {

using test::HalfSizeMeasure;

RunStyle sized(float size) {
  RunStyle s;
  s.size = size;
  return s;
}

// The rows as the bytes they hold.
std::vector<std::string> row_texts(const TextLayout& layout) {
  std::vector<std::string> rows;
  for (const LaidRow& row : layout.rows) rows.push_back(layout.text.substr(row.byte_begin, row.byte_end - row.byte_begin));
  return rows;
}

TextLayout lay(const RichText& text, float wrap) {
  HalfSizeMeasure m;
  return layout_rich_text(text, wrap, m);
}

TEST(RichText, WrapsAtWhiteSpaceAndCutsLongWords) {
  struct Case {
    const char* text;
    float wrap;  // at size 10 a character is 5 wide
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"alpha beta gamma", kNoWrap, {"alpha beta gamma"}},
      {"alpha beta gamma", 50, {"alpha beta ", "gamma"}},
      {"alpha beta gamma", 49, {"alpha ", "beta ", "gamma"}},
      {"alpha beta gamma", 25, {"alpha ", "beta ", "gamma"}},  // a word exactly as wide fits
      {"abcdefghij", 20, {"abcd", "efgh", "ij"}},              // no white space: cut between characters
      {"ab abcdefghij", 20, {"ab ", "abcd", "efgh", "ij"}},
      {"one\ntwo three", 30, {"one", "two ", "three"}},
      {"a\n\nb\n", kNoWrap, {"a", "", "b", ""}},
      {"spaces      hang", 40, {"spaces      ", "hang"}},
      {"", kNoWrap, {""}},
      {"x y", 0, {"x ", "y"}},  // no room at all: one visible character per row
  };
  for (const Case& c : cases) {
    const TextLayout layout = lay(plain_rich_text(c.text, sized(10)), c.wrap);
    EXPECT_EQ(row_texts(layout), c.rows) << c.text << " @" << c.wrap;
    for (const LaidRow& row : layout.rows) EXPECT_LE(row.width, std::max(c.wrap, 5.0f)) << c.text;
  }
}

TEST(RichText, GlyphPositionsAndRowsAcrossRuns) {
  RichText rich;
  rich.append("big ", sized(20));  // 10 per character
  rich.append("small words", sized(10));  // 5 per character
  const TextLayout layout = lay(rich, 75);
  ASSERT_EQ(row_texts(layout), (std::vector<std::string>{"big small ", "words"}));
  // Row 0 is as tall as its tallest run; the small run sits on the row's bottom.
  EXPECT_FLOAT_EQ(layout.rows[0].height, 20);
  EXPECT_FLOAT_EQ(layout.rows[1].top, 20);
  EXPECT_FLOAT_EQ(layout.rows[1].height, 10);
  EXPECT_FLOAT_EQ(layout.size.y, 30);
  EXPECT_FLOAT_EQ(layout.rows[0].width, 65);  // "big small", trailing space not counted
  HalfSizeMeasure m;
  const std::vector<LaidGlyph> first = row_glyphs(layout, layout.rows[0], m);
  ASSERT_EQ(first.size(), 10u);
  const LaidGlyph& s = first[4];
  EXPECT_EQ(s.c, U's');
  EXPECT_EQ(s.byte, 4u);
  EXPECT_EQ(s.run, 1u);
  EXPECT_FLOAT_EQ(s.x, 40);
  EXPECT_FLOAT_EQ(s.advance, 5);
  EXPECT_FLOAT_EQ(layout.glyph_top(layout.rows[0], s), 10);
  // "words" starts its row at x 0.
  const std::vector<LaidGlyph> second = row_glyphs(layout, layout.rows[1], m);
  ASSERT_EQ(second.size(), 5u);
  EXPECT_EQ(second[0].c, U'w');
  EXPECT_FLOAT_EQ(second[0].x, 0);
  EXPECT_FLOAT_EQ(second[4].x, 20);

  // Hit areas: one rectangle per row for a byte range that wraps.
  const std::vector<ImRect> rects = range_rects(layout, 4, 15, m);  // "small words"
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_FLOAT_EQ(rects[0].Min.x, 40);
  EXPECT_FLOAT_EQ(rects[0].Min.y, 10);
  EXPECT_FLOAT_EQ(rects[0].Max.x, 70);  // includes the hanging space
  EXPECT_FLOAT_EQ(rects[1].Max.x, 25);
  EXPECT_EQ(byte_at_point(layout, ImVec2(42, 15), m), 4u);
  EXPECT_EQ(byte_at_point(layout, ImVec2(42, 5), m), std::nullopt);  // above the small glyph
  EXPECT_EQ(byte_at_point(layout, ImVec2(2, 25), m), 10u);
  EXPECT_EQ(byte_at_point(layout, ImVec2(200, 25), m), std::nullopt);
}

TEST(RichText, LetterSpacingMultiByteAndEmptyLines) {
  RunStyle spaced = sized(10);
  spaced.letter_spacing = 1;
  RichText rich;
  rich.append("\xC3\xA9t\xC3\xA9", spaced);  // three characters in five bytes
  rich.append("\n", sized(14));
  const TextLayout layout = lay(rich, kNoWrap);
  HalfSizeMeasure m;
  const std::vector<LaidGlyph> glyphs = row_glyphs(layout, layout.rows[0], m);
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(glyphs[1].byte, 2u);
  EXPECT_FLOAT_EQ(glyphs[2].x, 12);
  EXPECT_FLOAT_EQ(layout.size.x, 18);
  ASSERT_EQ(layout.rows.size(), 2u);
  // The empty row after the line feed takes the height of the run that ended it.
  EXPECT_FLOAT_EQ(layout.rows[1].height, 14);
  EXPECT_FLOAT_EQ(layout.size.y, 24);

  // Ill-formed bytes still lay out, one replacement character each.
  const TextLayout bad = lay(plain_rich_text("a\xFF\xC3", sized(10)), kNoWrap);
  const std::vector<LaidGlyph> bad_glyphs = row_glyphs(bad, bad.rows[0], m);
  ASSERT_EQ(bad_glyphs.size(), 3u);
  EXPECT_EQ(bad_glyphs[1].c, U'\xFFFD');
}

}  // namespace
}  // namespace korva
