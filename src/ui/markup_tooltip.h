// A hover card whose text is in the game's own markup (item descriptions, biographies).
#pragma once
#include <string_view>

#include "text/response.h"

namespace korva {

// The card of show_tooltip with `text` laid out as game markup at 13 points in the
// hover-card colour; nothing for an empty text. Returns the response unchanged.
Response show_markup_tooltip(const Response& response, std::string_view text);

}  // namespace korva
