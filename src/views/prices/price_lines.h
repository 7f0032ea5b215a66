// The lines the MINING and INDUSTRY tabs show for a price: the red line in place of
// a market price that is missing and the line that tells an old price's time.
#pragma once
#include <string_view>

#include "text/colour.h"
#include "ui/theme_colours.h"
#include "views/prices/price_board.h"

namespace korva {

// The colour of a missing price's line.
inline constexpr Colour kMissingPriceColour = colours::prices_missing_price;

// In place of a missing price, in (225,80,70) at `size` points, bold when the bold
// font is packed: why it is missing ("PRICE FEED UPDATING", "PRICE FEED FAILED",
// "NO PRICE"), with `detail` on its hover card; `id` tells the card apart.
void show_missing_price(std::string_view id, PriceLack lack, std::string_view detail, float size);
// Under a price that is not current: its time ("AS OF 06/01 14:05") or "AGE
// UNKNOWN", as weak text at `size` points; nothing for a current price.
void show_price_age(const PriceAge& age, float size = 10.0f);

}  // namespace korva
