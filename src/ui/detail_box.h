// Pieces the MINING and INDUSTRY tabs share: a centred one-line label, the framed,
// scrolling description box and a weak label.
#pragma once
#include <string_view>

#include "text/text_styles.h"

namespace korva {

// The styled text on one line, centred in the available width.
void show_centred_label(const StyledText& text);

// The description box: fill (18,26,20), a 1-unit border (60,130,80), corner radius
// 4, inner margins 14 left, 8 right, 12 top, 6 bottom, holding a vertical scroll area
// `scroll_height` high with the text wrapped at 13.5 points in (150,220,160); an empty
// text shows `empty_text` as weak text (nothing when that is empty too). `width` is
// the whole box's width; `id` names the scroll area.
void show_description_box(std::string_view id, float width, float scroll_height, std::string_view text,
                          std::string_view empty_text);

// The same box with a text in the game's own markup (an item's description), laid
// out at the same size and colour.
void show_markup_description_box(std::string_view id, float width, float scroll_height, std::string_view markup,
                                 std::string_view empty_text);

// The text in the GUI's weak (disabled) text colour, at `size` points.
StyledText weak_text(std::string_view text, float size = 15.0f);
// A label of weak_text.
void show_weak_label(std::string_view text, float size = 15.0f);
}  // namespace korva
