// Pieces the MINING and INDUSTRY tabs share: a centred one-line label, the framed,
// scrolling description box, a weak label, the red line shown in place of a
// market price that is missing and the line that tells an old price's time.
#pragma once
#include <string_view>

#include "shell/widgets/price_board.h"
#include "shell/widgets/text_styles.h"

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

// In place of a missing price, in (225,80,70) at `size` points, bold when the bold
// font is packed: why it is missing ("PRICE FEED UPDATING", "PRICE FEED FAILED",
// "NO PRICE"), with `detail` on its hover card; `id` tells the card apart.
void show_missing_price(std::string_view id, PriceLack lack, std::string_view detail, float size);
// Under a price that is not current: its time ("AS OF 06/01 14:05") or "AGE
// UNKNOWN", as weak text at `size` points; nothing for a current price.
void show_price_age(const PriceAge& age, float size = 10.0f);

}  // namespace korva
