// The colour of a faction name (exact, case-sensitive match), grey for any other.
#pragma once
#include <string_view>

#include "text/colour.h"

namespace korva {

inline constexpr Colour kFallbackFactionColour = rgb(160, 160, 160);

Colour faction_colour(std::string_view name);

}  // namespace korva
