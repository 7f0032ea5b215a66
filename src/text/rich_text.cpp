#include "text/rich_text.h"

#include <algorithm>
#include <array>

#include "text/text_scan.h"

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

// Greedy row filling, one character at a time, keeping only what the rows need.
// When a visible character would cross the wrap width, the row is cut before the
// word it belongs to (the word moves down) or, for a word wider than the row, right
// before the character. White space never wraps: it hangs past the row's edge.
class RowBuilder {
 public:
  RowBuilder(TextLayout& out, float wrap_width) : out_(out), wrap_(wrap_width) { start_row(0, 0); }

  void place(char32_t c, std::uint32_t byte, std::uint32_t run, float advance, float height) {
    const bool space = is_white_space(c);
    if (!space && previous_space_) {
      // A new word: what came before it stays on this row if the word moves down.
      word_byte_ = byte;
      word_run_ = run;
      word_x_ = x_;
      ink_before_word_ = ink_;
      height_before_word_ = std::max(height_before_word_, word_height_);
      word_height_ = 0;
      word_glyphs_ = 0;
    }
    if (!space) {
      // At most twice: the word moves down, then a still-too-wide word is cut.
      for (int pass = 0; pass < 2 && row_glyphs_ > 0 && x_ + advance > wrap_; ++pass) {
        if (word_byte_ > row().byte_begin) {
          move_word_down();
        } else {
          cut_before(byte, run);
        }
      }
    }
    x_ += advance;
    ++row_glyphs_;
    ++word_glyphs_;
    word_height_ = std::max(word_height_, height);
    if (!space) ink_ = x_;
    previous_space_ = space;
  }

  void line_feed(std::uint32_t byte, std::uint32_t next_run, float run_height) {
    close_row(byte, x_, run_height);
    start_row(byte + 1, next_run);
  }

  // Closes the last row and sets every row's top.
  void finish(std::uint32_t end_byte, float run_height) {
    close_row(end_byte, x_, run_height);
    float top = 0, width = 0;
    for (LaidRow& r : out_.rows) {
      r.top = top;
      top += r.height;
      width = std::max(width, r.width);
    }
    out_.size = ImVec2(width, top);
  }

 private:
  LaidRow& row() { return out_.rows.back(); }

  void start_row(std::uint32_t byte, std::uint32_t run) {
    out_.rows.push_back(LaidRow{0, 0, 0, byte, byte, run});
    x_ = ink_ = word_x_ = ink_before_word_ = 0;
    height_before_word_ = word_height_ = 0;
    row_glyphs_ = word_glyphs_ = 0;
    word_byte_ = byte;
    word_run_ = run;
    previous_space_ = false;
  }

  void close_row(std::uint32_t end_byte, float width, float empty_height) {
    LaidRow& r = row();
    r.byte_end = end_byte;
    r.width = width;
    r.height = row_glyphs_ > 0 ? std::max(height_before_word_, word_height_) : empty_height;
  }

  void move_word_down() {
    LaidRow& r = row();
    r.byte_end = word_byte_;
    r.width = ink_before_word_;
    r.height = height_before_word_;
    out_.rows.push_back(LaidRow{0, 0, 0, word_byte_, word_byte_, word_run_});
    x_ -= word_x_;
    ink_ = std::max(0.0f, ink_ - word_x_);
    word_x_ = ink_before_word_ = height_before_word_ = 0;
    row_glyphs_ = word_glyphs_;
  }

  void cut_before(std::uint32_t byte, std::uint32_t run) {
    close_row(byte, x_, 0);
    start_row(byte, run);
  }

  TextLayout& out_;
  float wrap_;
  float x_ = 0;
  float ink_ = 0;               // end of the row's last visible glyph
  std::uint32_t word_byte_ = 0;  // the row's last word
  std::uint32_t word_run_ = 0;
  float word_x_ = 0;
  float ink_before_word_ = 0;
  float height_before_word_ = 0;
  float word_height_ = 0;       // of the glyphs from the last word on
  std::uint32_t row_glyphs_ = 0;
  std::uint32_t word_glyphs_ = 0;
  bool previous_space_ = false;
};

// Walks the glyphs of one row, measuring them again.
template <class F>
void walk_row(const TextLayout& layout, const LaidRow& row, TextMeasure& measure, F&& f) {
  const std::string_view text = layout.text;
  float x = 0;
  for (std::uint32_t r = row.run_begin; r < layout.runs.size(); ++r) {
    const TextRun& run = layout.runs[r];
    if (run.begin >= row.byte_end && run.begin > row.byte_begin) break;
    const std::size_t end = std::min<std::size_t>({run.end, row.byte_end, text.size()});
    std::size_t i = std::max<std::size_t>(run.begin, row.byte_begin);
    if (i >= end) continue;
    measure.select(run.style);
    const std::string_view span = text.substr(0, end);
    while (i < end) {
      const auto byte = static_cast<std::uint32_t>(i);
      const char32_t c = next_scalar(span, i);
      if (c == '\r' || c == '\n') continue;
      const float advance = measure.advance(c) + run.style.letter_spacing;
      f(LaidGlyph{x, advance, byte, r, c});
      x += advance;
    }
  }
}

// Advances of the ASCII characters in one family and size, measured once per
// layout: a long text has thousands of runs but only a few styles.
class AsciiAdvanceCache {
 public:
  const float* table(const RunStyle& style, TextMeasure& measure) {
    for (const Entry& e : entries_)
      if (e.family == style.family && e.size == style.size) return e.advance.data();
    Entry& e = entries_.emplace_back();
    e.family = style.family;
    e.size = style.size;
    for (char32_t c = 0; c < 128; ++c) e.advance[c] = measure.advance(c);
    return e.advance.data();
  }

 private:
  struct Entry {
    FontFamily family;
    float size;
    std::array<float, 128> advance;
  };
  std::vector<Entry> entries_;
};

}  // namespace

TextLayout layout_rich_text(const RichText& rich, float wrap_width, TextMeasure& measure) {
  TextLayout out;
  out.text = rich.text;
  out.runs = rich.runs;
  out.run_height.reserve(rich.runs.size());
  RowBuilder rows(out, wrap_width > 0 ? wrap_width : 0);
  AsciiAdvanceCache advances;
  float height = 0;
  const std::string_view text = rich.text;
  for (std::size_t r = 0; r < rich.runs.size(); ++r) {
    const TextRun& run = rich.runs[r];
    measure.select(run.style);
    height = measure.line_height();
    out.run_height.push_back(height);
    const float* ascii = advances.table(run.style, measure);
    const float spacing = run.style.letter_spacing;
    const auto run_index = static_cast<std::uint32_t>(r);
    const std::size_t end = std::min<std::size_t>(run.end, text.size());
    const std::string_view span = text.substr(0, end);
    std::size_t i = std::min<std::size_t>(run.begin, end);
    while (i < end) {
      const auto byte = static_cast<std::uint32_t>(i);
      const char32_t c = next_scalar(span, i);
      if (c == '\n') {
        // The next row starts in this run unless the line feed ends it.
        rows.line_feed(byte, i < end ? run_index : run_index + 1, height);
      } else if (c != '\r') {
        rows.place(c, byte, run_index, (c < 128 ? ascii[c] : measure.advance(c)) + spacing, height);
      }
    }
  }
  rows.finish(static_cast<std::uint32_t>(text.size()), height);
  return out;
}

std::vector<LaidGlyph> row_glyphs(const TextLayout& layout, const LaidRow& row, TextMeasure& measure) {
  std::vector<LaidGlyph> glyphs;
  walk_row(layout, row, measure, [&](const LaidGlyph& g) { glyphs.push_back(g); });
  return glyphs;
}

std::pair<std::size_t, std::size_t> rows_between(const TextLayout& layout, float y0, float y1) {
  const auto first = std::upper_bound(layout.rows.begin(), layout.rows.end(), y0,
                                      [](float y, const LaidRow& row) { return y < row.top + row.height; });
  auto last = first;
  while (last != layout.rows.end() && last->top < y1) ++last;
  return {static_cast<std::size_t>(first - layout.rows.begin()), static_cast<std::size_t>(last - layout.rows.begin())};
}

std::vector<ImRect> range_rects(const TextLayout& layout, std::uint32_t begin, std::uint32_t end, TextMeasure& measure) {
  std::vector<ImRect> rects;
  // Rows are in byte order: start at the first that ends after `begin`.
  auto it = std::partition_point(layout.rows.begin(), layout.rows.end(),
                                 [&](const LaidRow& row) { return row.byte_end <= begin && row.byte_begin < begin; });
  for (; it != layout.rows.end() && it->byte_begin < end; ++it) {
    const LaidRow& row = *it;
    bool any = false;
    ImRect rect;
    walk_row(layout, row, measure, [&](const LaidGlyph& g) {
      if (g.byte < begin || g.byte >= end) return;
      const ImRect box(g.x, layout.glyph_top(row, g), g.x + g.advance, row.top + row.height);
      if (any) {
        rect.Add(box);
      } else {
        rect = box;
        any = true;
      }
    });
    if (any) rects.push_back(rect);
  }
  return rects;
}

std::optional<std::uint32_t> byte_at_point(const TextLayout& layout, ImVec2 p, TextMeasure& measure) {
  if (p.y < 0 || p.y >= layout.size.y) return std::nullopt;
  const auto [first, last] = rows_between(layout, p.y, p.y);
  if (first >= layout.rows.size()) return std::nullopt;
  const LaidRow& row = layout.rows[first];
  std::optional<std::uint32_t> hit;
  walk_row(layout, row, measure, [&](const LaidGlyph& g) {
    if (!hit && p.x >= g.x && p.x < g.x + g.advance && p.y >= layout.glyph_top(row, g)) hit = g.byte;
  });
  return hit;
}

}  // namespace korva
