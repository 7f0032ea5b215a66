// Long texts that must keep their ends, such as paths: cut in the middle to a
// length that fits, with the whole text in a hover card. A text that names paths is
// drawn so that no row breaks inside one, each cut only to its line's width.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/fit_text.h"

namespace korva {

inline constexpr std::string_view kMiddleCutMark = kCutMark;

// `text` when it holds at most `max_chars` characters; otherwise its first and last
// characters around an ellipsis, `max_chars` characters in all (the start gets the
// odd one). Cuts fall between whole UTF-8 characters; ill-formed bytes count as one
// character each.
std::string cut_in_middle(std::string_view text, std::size_t max_chars);

// After the item just drawn: while it is hovered and `cut` differs from `whole`,
// a hover card with `whole` (wrapped) under `id`.
void whole_text_on_hover(std::string_view id, const std::string& whole, bool cut);

// How a text naming paths is drawn.
struct PathTextLook {
  RunStyle style{};
  bool centred = false;   // each row centred in the width
  float min_height = 0;   // the least height it takes
};
// `text` at the cursor, `width` wide, its rows as fit_naming_paths lays them: no row
// breaks inside one of `paths`, and one is cut in the middle only where it is wider
// than a whole row. It takes its height in the layout. While any path is cut,
// hovering the text shows every path it names, whole, one a line (under `id`).
void show_text_naming_paths(std::string_view id, std::string_view text, const std::vector<std::string>& paths,
                            float width, const PathTextLook& look);
// One path on one line: cut in the middle to `width`, whole on hover (under `id`).
void show_path_line(std::string_view id, const std::string& path, float width, const RunStyle& style);
// Paths one a line (show_path_line), under `id`, in a region `width` wide of their
// own: as tall as the lines up to `max_lines`, scrolled inside past that.
void show_path_lines(std::string_view id, const std::vector<std::string>& paths, float width, std::size_t max_lines,
                     const RunStyle& style);
// After a one-line text field showing `text` in an inner width of `inner_width`:
// while it is hovered and not being edited, a card with the whole text when the
// field cannot show it all.
void field_text_on_hover(std::string_view id, const std::string& text, float inner_width);

}  // namespace korva
