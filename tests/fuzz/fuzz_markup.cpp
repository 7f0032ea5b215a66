// Game markup and rich-text layout on arbitrary bytes: never crashes, runs stay
// inside the text, rows and glyphs stay ordered and inside the wrap width.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/game_markup.h"
#include "text/rich_text.h"
#include "text/text_scan.h"

namespace {

// Takes a bold flag and a wrap width from the first input byte, lays out the other bytes as
// markup, and traps at the first offset or position that breaks order. The runs are checked before
// the layout, because the layout is built from them. Rows and their glyphs are then checked
// against the same width. The measure stands in for a font: the size stored by select sets both
// the line height and the glyph advances.
class ByteMeasure final : public korva::TextMeasure {
 public:
  void select(const korva::RunStyle& style) override { size_ = style.size; }
  float line_height() const override { return size_; }
  // Widths run from zero to six eighths of the size, so zero-width glyphs are covered too: at size
  // 8, 'a' (97 % 7 = 6) is 6 wide and 'b' (98 % 7 = 0) has no width.
  float advance(char32_t c) const override { return static_cast<float>(c % 7) * size_ / 8; }

 private:
  float size_ = 0;
};

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool bold = data[0] & 1;
  // The seven bits above the bold flag give widths from 0 to 508 in steps of 4; byte 3 means bold
  // with a wrap of 4.
  const float wrap = static_cast<float>(data[0] >> 1) * 4;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const korva::RichText rich = korva::layout_game_markup(text, 13.0f, korva::rgb(226, 205, 165), bold);
  std::uint32_t previous_end = 0;
  for (const korva::TextRun& run : rich.runs) {
    // Runs must tile the text with no gap, overlap or empty run; the check after the loop catches
    // an uncovered tail.
    check(run.begin == previous_end && run.begin < run.end && run.end <= rich.text.size());
    check(run.style.size >= 8.0f && run.style.size <= 28.0f);
    previous_end = run.end;
  }
  check(previous_end == rich.text.size());

  ByteMeasure measure;
  const korva::TextLayout layout = korva::layout_rich_text(rich, wrap, measure);
  check(!layout.rows.empty());
  float top = 0;
  std::uint32_t previous_row_end = 0;
  for (const korva::LaidRow& row : layout.rows) {
    check(row.top == top && row.byte_begin <= row.byte_end && row.byte_end <= layout.text.size());
    // Rows may leave bytes out between them but may not overlap.
    check(row.byte_begin >= previous_row_end);
    previous_row_end = row.byte_end;
    top += row.height;
    // Only a row's first glyph may cross the wrap width, and only when visible.
    const auto glyphs = korva::row_glyphs(layout, row, measure);
    std::uint32_t last_byte = row.byte_begin;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      const korva::LaidGlyph& g = glyphs[i];
      check(g.byte >= last_byte && g.byte < row.byte_end);
      last_byte = g.byte;
      const bool space = korva::is_white_space(g.c);
      if (!space && i > 0) check(g.x + g.advance <= wrap * 1.0001f + 0.01f);
    }
  }
  korva::range_rects(layout, 0, static_cast<std::uint32_t>(layout.text.size() / 2), measure);
  korva::byte_at_point(layout, ImVec2(wrap / 2, top / 2), measure);
  return 0;
}
