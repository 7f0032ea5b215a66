// Walks over the planetary-industry records, and the planet type colours.
#pragma once
#include <cstdint>
#include <set>
#include <string_view>

#include "database/industry_records.h"
#include "text/colour.h"

namespace korva {

// Adds the raw inputs of a commodity: ids without a record, without inputs, or
// reached six steps below the start. Callers start with depth 0.
void collect_raw_inputs(const PiDb& pi, std::uint64_t type_id, std::set<std::uint64_t>& out, std::uint8_t depth);
// Adds the commodity and everything it is made from within six steps, each id
// expanded the first time it is reached.
void collect_input_tree(const HashMap<std::uint64_t, PiCommodity>& commodities, std::uint64_t type_id,
                        std::set<std::uint64_t>& out, std::uint8_t depth);
Colour planet_type_colour(std::string_view planet_type);

}  // namespace korva
