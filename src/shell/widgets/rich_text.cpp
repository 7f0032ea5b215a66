#include "shell/widgets/rich_text.h"

#include <algorithm>

#include "shell/widgets/text_scan.h"

namespace korva {

void RichText::append(std::string_view s, const RunStyle& style) {
  const auto begin = static_cast<std::uint32_t>(text.size());
  text.append(s);
  runs.push_back(TextRun{begin, static_cast<std::uint32_t>(text.size()), style});
}

RichText plain_rich_text(std::string_view text, const RunStyle& style) {
  RichText rich;
  rich.append(text, style);
  return rich;
}

namespace {

// Greedy row filling. Glyphs are placed as they come; when a visible character
// would cross the wrap width, the row is cut before the word it belongs to (the
// word moves down) or, for a word wider than the row, right before the character.
// White space never wraps: it hangs past the edge of its row.
class RowBuilder {
 public:
  RowBuilder(TextLayout& out, float wrap_width) : out_(out), wrap_(wrap_width) { start_row(0); }

  void place(char32_t c, std::uint32_t byte, std::uint32_t run, float advance) {
    const bool space = is_white_space(c);
    const auto index = static_cast<std::uint32_t>(out_.glyphs.size());
    if (!space && previous_space_) word_start_ = index;
    if (!space) {
      // At most twice: the word moves down, then a still-too-wide word is cut.
      for (int pass = 0; pass < 2 && x_ + advance > wrap_ && index > out_.rows.back().glyph_begin; ++pass) {
        const std::uint32_t cut = word_start_ > out_.rows.back().glyph_begin ? word_start_ : index;
        wrap_before(cut, byte);
      }
    }
    out_.glyphs.push_back(LaidGlyph{x_, advance, byte, run, c});
    x_ += advance;
    previous_space_ = space;
  }

  void line_feed(std::uint32_t byte, float line_height) {
    close_row(byte, x_, line_height);
    start_row(byte + 1);
  }

  // Closes the last row and sets every row's height and top.
  void finish(std::uint32_t end_byte, float line_height) {
    close_row(end_byte, x_, line_height);
    float top = 0, width = 0;
    for (std::size_t r = 0; r < out_.rows.size(); ++r) {
      LaidRow& row = out_.rows[r];
      float h = 0;
      for (std::uint32_t i = row.glyph_begin; i < row.glyph_end; ++i) h = std::max(h, out_.run_height[out_.glyphs[i].run]);
      if (row.glyph_begin == row.glyph_end) h = empty_height_[r];
      row.height = h;
      row.top = top;
      top += h;
      width = std::max(width, row.width);
    }
    out_.size = ImVec2(width, top);
  }

 private:
  void start_row(std::uint32_t byte) {
    const auto g = static_cast<std::uint32_t>(out_.glyphs.size());
    out_.rows.push_back(LaidRow{0, 0, 0, g, g, byte, byte});
    empty_height_.push_back(0);
    x_ = 0;
    word_start_ = g;
    previous_space_ = false;
  }

  void close_row(std::uint32_t end_byte, float width, float empty_height) {
    LaidRow& row = out_.rows.back();
    row.glyph_end = static_cast<std::uint32_t>(out_.glyphs.size());
    row.byte_end = end_byte;
    row.width = width;
    empty_height_.back() = empty_height;
  }

  // Ends the row before glyph `cut` (or before the glyph about to be placed at
  // `byte` when cut is one past the last); the glyphs from `cut` move down.
  void wrap_before(std::uint32_t cut, std::uint32_t byte) {
    auto& glyphs = out_.glyphs;
    const LaidRow& row = out_.rows.back();
    float width = 0;  // up to the last visible glyph that stays
    for (std::uint32_t i = cut; i > row.glyph_begin; --i) {
      if (!is_white_space(glyphs[i - 1].c)) {
        width = glyphs[i - 1].x + glyphs[i - 1].advance;
        break;
      }
    }
    const bool moves = cut < glyphs.size();
    const float shift = moves ? glyphs[cut].x : x_;
    const std::uint32_t cut_byte = moves ? glyphs[cut].byte : byte;
    out_.rows.back().glyph_end = cut;
    out_.rows.back().byte_end = cut_byte;
    out_.rows.back().width = width;
    out_.rows.push_back(LaidRow{0, 0, 0, cut, cut, cut_byte, cut_byte});
    empty_height_.push_back(0);
    for (std::uint32_t i = cut; i < glyphs.size(); ++i) glyphs[i].x -= shift;
    x_ -= shift;
    word_start_ = cut;
  }

  TextLayout& out_;
  float wrap_;
  float x_ = 0;
  std::uint32_t word_start_ = 0;  // first glyph of the row's last word
  bool previous_space_ = false;
  std::vector<float> empty_height_;
};

}  // namespace

TextLayout layout_rich_text(const RichText& rich, float wrap_width, TextMeasure& measure) {
  TextLayout out;
  out.text = rich.text;
  out.styles.reserve(rich.runs.size());
  out.run_height.reserve(rich.runs.size());
  out.glyphs.reserve(rich.text.size());
  RowBuilder rows(out, wrap_width > 0 ? wrap_width : 0);
  float height = 0;
  const std::string_view text = rich.text;
  for (std::size_t r = 0; r < rich.runs.size(); ++r) {
    const TextRun& run = rich.runs[r];
    measure.select(run.style);
    height = measure.line_height();
    out.styles.push_back(run.style);
    out.run_height.push_back(height);
    const auto run_index = static_cast<std::uint32_t>(r);
    const std::size_t end = std::min<std::size_t>(run.end, text.size());
    std::size_t i = std::min<std::size_t>(run.begin, end);
    while (i < end) {
      const auto byte = static_cast<std::uint32_t>(i);
      const char32_t c = next_scalar(text.substr(0, end), i);
      if (c == '\n') {
        rows.line_feed(byte, height);
      } else if (c != '\r') {
        rows.place(c, byte, run_index, measure.advance(c) + run.style.letter_spacing);
      }
    }
  }
  rows.finish(static_cast<std::uint32_t>(text.size()), height);
  return out;
}

std::vector<ImRect> range_rects(const TextLayout& layout, std::uint32_t begin, std::uint32_t end) {
  std::vector<ImRect> rects;
  for (const LaidRow& row : layout.rows) {
    if (row.byte_end <= begin && row.byte_begin < begin) continue;
    if (row.byte_begin >= end) break;
    bool any = false;
    ImRect rect;
    for (std::uint32_t i = row.glyph_begin; i < row.glyph_end; ++i) {
      const LaidGlyph& g = layout.glyphs[i];
      if (g.byte < begin || g.byte >= end) continue;
      const ImRect box(g.x, layout.glyph_top(row, g), g.x + g.advance, row.top + row.height);
      if (!any) {
        rect = box;
        any = true;
      } else {
        rect.Add(box);
      }
    }
    if (any) rects.push_back(rect);
  }
  return rects;
}

std::optional<std::uint32_t> byte_at_point(const TextLayout& layout, ImVec2 p) {
  if (p.y < 0 || p.y >= layout.size.y) return std::nullopt;
  // Rows are sorted by top: find the last row starting at or above the point.
  auto it = std::upper_bound(layout.rows.begin(), layout.rows.end(), p.y,
                             [](float y, const LaidRow& row) { return y < row.top; });
  if (it == layout.rows.begin()) return std::nullopt;
  const LaidRow& row = *(it - 1);
  for (std::uint32_t i = row.glyph_begin; i < row.glyph_end; ++i) {
    const LaidGlyph& g = layout.glyphs[i];
    if (p.x >= g.x && p.x < g.x + g.advance && p.y >= layout.glyph_top(row, g)) return g.byte;
  }
  return std::nullopt;
}

}  // namespace korva
