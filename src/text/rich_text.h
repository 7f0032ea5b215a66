// Rich text: one text made of runs, each with its own font family, size, colour,
// underline, italics and letter spacing, laid out with wrapping across runs into
// rows and glyph positions. Layout is pure given a text measurer, so it is tested
// with a fake one; rich_text_paint.h measures with the GUI's fonts and paints.
#pragma once
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "text/colour.h"
#include "text/font_registry.h"

namespace korva {

// The body text style: 15 points, proportional, the theme's default text colour.
inline constexpr float kBodyTextSize = 15.0f;
inline constexpr Colour kDefaultTextColour = rgb(150, 220, 160);

struct RunStyle {
  FontFamily family = FontFamily::Proportional;
  float size = kBodyTextSize;
  Colour colour = kDefaultTextColour;
  bool underline = false;  // 1 unit, in the run's colour
  bool italic = false;
  float letter_spacing = 0;  // extra advance after every character
  friend bool operator==(const RunStyle&, const RunStyle&) = default;
};

// A byte range of RichText::text in one style.
struct TextRun {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  RunStyle style;
};

// A layout description: the whole text and its runs in order. A line feed always
// starts a new row; rows are left aligned and every run sits on the bottom of its row.
struct RichText {
  std::string text;
  std::vector<TextRun> runs;

  // Appends one run (an empty text still makes a run, so an empty label keeps its
  // line height).
  void append(std::string_view s, const RunStyle& style);
  std::string_view run_text(const TextRun& run) const {
    return std::string_view(text).substr(run.begin, run.end - run.begin);
  }
};

// The whole text in one style.
RichText plain_rich_text(std::string_view text, const RunStyle& style);

// What layout needs to know of fonts. select() names the font every later call
// measures in, until the next select(). Advances depend only on the family and the
// size (layout asks once per family and size for the ASCII characters).
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  virtual void select(const RunStyle& style) = 0;
  // Height of a row of the selected font and size.
  virtual float line_height() const = 0;
  // Advance of one character in the selected font and size (letter spacing aside).
  virtual float advance(char32_t c) const = 0;
};

// One character placed in its row (line feeds and carriage returns are no glyphs).
struct LaidGlyph {
  float x = 0;        // left edge, from the layout's left
  float advance = 0;  // including the run's letter spacing
  std::uint32_t byte = 0;  // offset of the character in the text
  std::uint32_t run = 0;   // index into TextLayout::runs
  char32_t c = 0;
};

struct LaidRow {
  float top = 0;
  float height = 0;
  float width = 0;  // trailing white space at a wrap is not counted
  std::uint32_t byte_begin = 0;  // first byte of the row
  std::uint32_t byte_end = 0;    // one past its last byte, line feed excluded
  std::uint32_t run_begin = 0;   // the run holding the row's first byte
};

// A laid-out text: its rows with their byte ranges. Glyph positions are not kept
// (a long text would need megabytes of them every frame); they are measured again
// for the rows that are painted or hit-tested, with the measurer of the layout.
struct TextLayout {
  std::string text;
  std::vector<TextRun> runs;
  std::vector<float> run_height;  // line height of each run
  std::vector<LaidRow> rows;      // at least one
  ImVec2 size{0, 0};

  // Top of a glyph box (runs sit on the bottom of their row).
  float glyph_top(const LaidRow& row, const LaidGlyph& g) const { return row.top + row.height - run_height[g.run]; }
};

inline constexpr float kNoWrap = std::numeric_limits<float>::infinity();

// Lays the text out, wrapping at `wrap_width` (kNoWrap: one row per line). Rows
// break after white space; a word wider than the row breaks between characters.
TextLayout layout_rich_text(const RichText& text, float wrap_width, TextMeasure& measure);

// The glyphs of one row, measured again with the layout's measurer.
std::vector<LaidGlyph> row_glyphs(const TextLayout& layout, const LaidRow& row, TextMeasure& measure);

// One rectangle per row covering the glyphs whose bytes lie in [begin, end),
// relative to the layout's top-left.
std::vector<ImRect> range_rects(const TextLayout& layout, std::uint32_t begin, std::uint32_t end, TextMeasure& measure);

// Byte offset of the glyph under a point relative to the layout's top-left.
std::optional<std::uint32_t> byte_at_point(const TextLayout& layout, ImVec2 point, TextMeasure& measure);

// The rows that overlap [y0, y1) (relative to the layout's top), as indices.
std::pair<std::size_t, std::size_t> rows_between(const TextLayout& layout, float y0, float y1);

}  // namespace korva
