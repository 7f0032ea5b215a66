/*
 * Shortens and wraps text to a pixel width, measuring it character by character through the
 * caller's TextMeasure. The single-line cuts turn the advances into running sums, keep as many
 * characters as fit beside kCutMark, and cut only at character starts, so no multi-byte character
 * is split. fit_naming_paths finds the named paths first, then splits each line into words that
 * hold a path whole, cuts a path only when its word is wider than a row, and fills the rows
 * greedily.
 */
#include "text/fit_text.h"

#include <algorithm>

#include "text/text_scan.h"

namespace korva {
namespace {

// Where each character of `text` starts and its advance.
struct Glyphs {
  std::vector<std::size_t> starts;
  std::vector<float> advances;
};

// The style must be selected before the first advance is asked for. Line breaks get no entry, so
// an index here counts measured characters, and `starts` leads back to the byte. Letter spacing is
// added after each character, the last included.
Glyphs glyphs_of(std::string_view text, const RunStyle& style, TextMeasure& measure) {
  Glyphs g;
  measure.select(style);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = next_scalar(text, i);
    if (c == '\n' || c == '\r') continue;
    g.starts.push_back(start);
    g.advances.push_back(measure.advance(c) + style.letter_spacing);
  }
  return g;
}

// Sums of the first n advances, n = 0 .. size.
std::vector<float> running_sums(const std::vector<float>& advances, bool from_end) {
  // From the end, sums[n] is the width of the last n characters: advances 1, 2, 4 give 0, 1, 3, 7
  // from the start and 0, 4, 6, 7 from the end.
  std::vector<float> sums(advances.size() + 1, 0.0f);
  for (std::size_t n = 1; n <= advances.size(); ++n)
    sums[n] = sums[n - 1] + advances[from_end ? advances.size() - n : n - 1];
  return sums;
}

// One word of a text: what lies between white space, a named path counting as part
// of the word whatever it holds. `path_begin`/`path_end`: the longest path in it
// (bytes within the word), empty when it names none.
struct Word {
  std::string text;
  std::string space_before;
  std::size_t path_begin = 0;
  std::size_t path_end = 0;
};

struct Span {
  std::size_t begin;
  std::size_t end;
};

// The places `text` names one of `paths`, in order, none overlapping (of two that
// start together the longer).
std::vector<Span> path_places(std::string_view text, const std::vector<std::string>& paths) {
  std::vector<Span> found;
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    for (std::size_t at = text.find(path); at != std::string_view::npos; at = text.find(path, at + 1))
      found.push_back({at, at + path.size()});
  }
  // With the longer of two equal starts first, the pass below keeps it and drops what overlaps it:
  // in "see /a/b/c", the paths "/a/b" (4 to 8) and "/a/b/c" (4 to 10) leave only 4 to 10.
  std::sort(found.begin(), found.end(), [](const Span& a, const Span& b) {
    return a.begin != b.begin ? a.begin < b.begin : a.end > b.end;
  });
  std::vector<Span> kept;
  for (const Span& s : found)
    if (kept.empty() || s.begin >= kept.back().end) kept.push_back(s);
  return kept;
}

// `places` count bytes in the whole text and `offset` is where `line` starts in it. Text touching
// a path joins its word: `in "/a b/c".` with the path `/a b/c` gives `in` and `"/a b/c".`, the
// latter with its path at 1 to 7. White space after the last word is dropped.
std::vector<Word> words_of(std::string_view line, std::size_t offset, const std::vector<Span>& places) {
  std::vector<Word> words;
  std::string space;
  // Points at the last element of `words` or is null; it is set anew at each emplace_back, which
  // may move the elements.
  Word* word = nullptr;
  auto place_at = [&](std::size_t at) -> const Span* {
    for (const Span& s : places)
      if (s.begin == at + offset) return &s;
    return nullptr;
  };
  for (std::size_t i = 0; i < line.size();) {
    // Tested before white space, so that a space inside a path does not end the word. A path
    // running past the line is read as plain characters.
    if (const Span* path = place_at(i); path != nullptr && path->end <= offset + line.size()) {
      if (word == nullptr) {
        word = &words.emplace_back();
        word->space_before = std::move(space);
        space.clear();
      }
      const std::size_t length = path->end - path->begin;
      if (length > word->path_end - word->path_begin) {
        word->path_begin = word->text.size();
        word->path_end = word->path_begin + length;
      }
      word->text.append(line.substr(i, length));
      i += length;
      continue;
    }
    const std::size_t start = i;
    const char32_t c = next_scalar(line, i);
    if (is_white_space(c)) {
      space.append(line.substr(start, i - start));
      word = nullptr;
      continue;
    }
    if (word == nullptr) {
      word = &words.emplace_back();
      word->space_before = std::move(space);
      space.clear();
    }
    word->text.append(line.substr(start, i - start));
  }
  return words;
}

}  // namespace

float text_width(std::string_view text, const RunStyle& style, TextMeasure& measure) {
  const Glyphs g = glyphs_of(text, style, measure);
  float width = 0;
  for (const float a : g.advances) width += a;
  return width;
}

std::string cut_in_middle_to_width(std::string_view text, float width, const RunStyle& style,
                                   TextMeasure& measure) {
  const Glyphs g = glyphs_of(text, style, measure);
  const std::vector<float> head = running_sums(g.advances, false);
  if (head.back() <= width) return std::string(text);
  const std::vector<float> tail = running_sums(g.advances, true);
  const float budget = width - text_width(kCutMark, style, measure);
  const std::size_t n = g.advances.size();
  // `kept` counts the characters on both sides, the head taking the odd one; the loop tests the
  // sums for one more. With ten characters of 10, a mark of 10 and a width of 60, the budget is
  // 50, so five stay: three before the mark and two after. With no room even for one, the mark
  // stands alone, however narrow the width.
  std::size_t kept = 0;
  while (kept < n && head[(kept + 2) / 2] + tail[(kept + 1) / 2] <= budget) ++kept;
  const std::size_t from_head = (kept + 1) / 2;
  const std::size_t from_tail = kept / 2;
  std::string out(text.substr(0, from_head < n ? g.starts[from_head] : text.size()));
  out += kCutMark;
  if (from_tail > 0) out += text.substr(g.starts[n - from_tail]);
  return out;
}

// Keeps the file name whole and shortens the folder from its end. At 10 per character and for the
// mark, "/data/store/pilot.korva" in 180 leaves 180 - 10 - 120 = 50 for the folder: "/data", the
// mark, "/pilot.korva".
std::string cut_path_to_width(std::string_view path, float width, const RunStyle& style, TextMeasure& measure) {
  const float whole = text_width(path, style, measure);
  const std::size_t slash = path.rfind('/');
  if (whole <= width || slash == std::string_view::npos || slash == 0) {
    return cut_in_middle_to_width(path, width, style, measure);
  }
  const std::string_view name = path.substr(slash);  // "/pilot.korva"
  const float room = width - text_width(kCutMark, style, measure) - text_width(name, style, measure);
  const Glyphs g = glyphs_of(path.substr(0, slash), style, measure);
  std::size_t kept = 0;
  float used = 0;
  while (kept < g.advances.size() && used + g.advances[kept] <= room) used += g.advances[kept++];
  // Not one character of the folder fits beside the name, so the name has to give way too.
  if (kept == 0) return cut_in_middle_to_width(path, width, style, measure);
  return std::string(path.substr(0, g.starts.size() > kept ? g.starts[kept] : slash)) + std::string(kCutMark) +
         std::string(name);
}

std::string cut_at_end_to_width(std::string_view text, float width, const RunStyle& style, TextMeasure& measure) {
  const Glyphs g = glyphs_of(text, style, measure);
  const std::vector<float> head = running_sums(g.advances, false);
  if (head.back() <= width) return std::string(text);
  const float budget = width - text_width(kCutMark, style, measure);
  std::size_t kept = 0;
  while (kept < g.advances.size() && head[kept + 1] <= budget) ++kept;
  std::string out(text.substr(0, g.starts[kept]));
  // No white space hangs before the mark.
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
  return out + std::string(kCutMark);
}

// Wraps at white space and keeps the text's own line breaks. A word wider than `width` that names
// no path is left whole on its row.
PathRows fit_naming_paths(std::string_view text, const std::vector<std::string>& paths, float width,
                          const RunStyle& style, TextMeasure& measure) {
  PathRows out;
  const std::vector<Span> places = path_places(text, paths);
  std::size_t line_start = 0;
  // `<=` gives a text ending in a line feed its last, empty line, and with it that line feed in
  // the result.
  while (line_start <= text.size()) {
    // The places are in order, so a line end moved past one path is still tested against the later
    // ones.
    std::size_t line_end = text.find('\n', line_start);
    // A line feed inside a path is part of the path.
    for (const Span& s : places)
      if (line_end != std::string_view::npos && s.begin < line_end && line_end < s.end) line_end = text.find('\n', s.end);
    const std::string_view line =
        text.substr(line_start, line_end == std::string_view::npos ? std::string_view::npos : line_end - line_start);
    if (line_start > 0) out.text += '\n';
    float x = 0;
    bool row_empty = true;
    for (Word& word : words_of(line, line_start, places)) {
      float w = text_width(word.text, style, measure);
      if (w > width && word.path_end > word.path_begin) {
        const std::string path = word.text.substr(word.path_begin, word.path_end - word.path_begin);
        // What surrounds the path in its word, such as quotes, stays whole, and the path gets the
        // width that remains, at least 0.
        const float around = w - text_width(path, style, measure);
        word.text = word.text.substr(0, word.path_begin) +
                    cut_path_to_width(path, std::max(width - around, 0.0f), style, measure) +
                    word.text.substr(word.path_end);
        w = text_width(word.text, style, measure);
        out.cut = true;
      }
      const float space = text_width(word.space_before, style, measure);
      // The space before a word counts only when the word stays on the row: words of 60 and 40
      // with a space of 10 need 110, so at width 100 the second starts a new row and its space is
      // dropped.
      if (!row_empty && x + space + w > width) {
        out.text += '\n';
        x = 0;
        row_empty = true;
      }
      if (!row_empty) {
        out.text += word.space_before;
        x += space;
      }
      out.text += word.text;
      x += w;
      row_empty = false;
    }
    if (line_end == std::string_view::npos) break;
    line_start = line_end + 1;
  }
  return out;
}

}  // namespace korva
