// The colour of a faction name (exact, case-sensitive match), grey for any other.
#pragma once
#include <string_view>

#include "text/colour.h"
#include "ui/theme_colours.h"

namespace korva {

inline constexpr Colour kFallbackFactionColour = colours::faction_other;

Colour faction_colour(std::string_view name);

}  // namespace korva
