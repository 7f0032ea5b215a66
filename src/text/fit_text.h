// Texts fitted to a width, measured in their style: cut in the middle (a path keeps
// its start and its file name) or at the end, around an ellipsis; and a text that
// names paths fitted to rows so that no row ever breaks inside a path.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "text/rich_text.h"

namespace korva {

inline constexpr std::string_view kCutMark = "\xE2\x80\xA6";  // an ellipsis

// The width of `text` on one row (line feeds count nothing).
float text_width(std::string_view text, const RunStyle& style, TextMeasure& measure);

// `text` when it fits `width`; otherwise its first and last characters around an
// ellipsis, as many as fit (the start gets the odd one). Cuts fall between whole
// characters.
std::string cut_in_middle_to_width(std::string_view text, float width, const RunStyle& style, TextMeasure& measure);
// A path cut in the middle to `width`: its file name kept whole after the ellipsis
// where that leaves room for some of its start, else as cut_in_middle_to_width.
std::string cut_path_to_width(std::string_view path, float width, const RunStyle& style, TextMeasure& measure);
// `text` when it fits `width`; otherwise as much of its start as fits before an
// ellipsis.
std::string cut_at_end_to_width(std::string_view text, float width, const RunStyle& style, TextMeasure& measure);

// `text` laid into rows of `width` with line feeds: rows break between words as a
// wrapped label's do, but never inside one of `paths` (each place the text names
// one, spaces and all). A path goes whole onto the row where it fits, onto a row of
// its own where it does not, and only when it is wider than a whole row is it cut in
// the middle to fit it (cut_path_to_width). `cut`: a path was cut. A word that names no path and is wider
// than a row is left for the label to break.
struct PathRows {
  std::string text;
  bool cut = false;
};
PathRows fit_naming_paths(std::string_view text, const std::vector<std::string>& paths, float width,
                          const RunStyle& style, TextMeasure& measure);

}  // namespace korva
