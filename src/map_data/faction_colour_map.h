// The map's faction colours: one opaque colour per (faction, region), the shade
// varied per region so that neighbouring regions of one faction stay apart.
#pragma once
#include <cstdint>

#include "text/colour.h"

namespace korva {

// Always opaque. Faction 0 and factions without a recipe of their own share the
// last recipe of the table.
Colour faction_map_colour(std::uint64_t faction_id, std::uint64_t region_id);

}  // namespace korva
