// Long texts that must keep their ends, such as paths: cut in the middle to a
// length that fits, with the whole text in a hover card.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace korva {

inline constexpr std::string_view kMiddleCutMark = "\xE2\x80\xA6";  // an ellipsis

// `text` when it holds at most `max_chars` characters; otherwise its first and last
// characters around an ellipsis, `max_chars` characters in all (the start gets the
// odd one). Cuts fall between whole UTF-8 characters; ill-formed bytes count as one
// character each.
std::string cut_in_middle(std::string_view text, std::size_t max_chars);

// After the item just drawn: while it is hovered and `cut` differs from `whole`,
// a hover card with `whole` (wrapped) under `id`.
void whole_text_on_hover(std::string_view id, const std::string& whole, bool cut);

}  // namespace korva
