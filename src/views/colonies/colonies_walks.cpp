/*
 * Walks the commodity records from a product down to its inputs, and maps planet type names to
 * colours. Both walks recurse from a depth the caller starts at 0, add to a set they do not clear,
 * and stop at a fixed depth, so records that loop back still come to an end.
 */
#include "views/colonies/colonies_walks.h"

#include "ui/theme_colours.h"

namespace korva {

void collect_raw_inputs(const PiDb& pi, std::uint64_t type_id, std::set<std::uint64_t>& out, std::uint8_t depth) {
  const auto found = pi.commodities.find(type_id);
  // Depths 0 to 5 are expanded; an id reached at depth 6 counts as raw whatever its record says.
  if (found != pi.commodities.end() && depth <= 5 && !found->second.inputs.empty()) {
    for (const PiInput& input : found->second.inputs)
      collect_raw_inputs(pi, input.type_id, out, static_cast<std::uint8_t>(depth + 1));
    return;
  }
  out.insert(type_id);
}

void collect_input_tree(const HashMap<std::uint64_t, PiCommodity>& commodities, std::uint64_t type_id,
                        std::set<std::uint64_t>& out, std::uint8_t depth) {
  if (depth == 7) return;
  // An id already in the set is not walked again, so one passed in beforehand would hide its
  // inputs.
  if (!out.insert(type_id).second) return;
  const auto found = commodities.find(type_id);
  if (found == commodities.end()) return;
  for (const PiInput& input : found->second.inputs)
    collect_input_tree(commodities, input.type_id, out, static_cast<std::uint8_t>(depth + 1));
}

Colour planet_type_colour(std::string_view name) {
  struct Row {
    std::string_view name;
    Colour colour;
  };
  static constexpr Row rows[] = {
      {"Barren", colours::planet_barren},   {"Gas", colours::planet_gas},   {"Ice", colours::planet_ice},
      {"Lava", colours::planet_lava},     {"Oceanic", colours::planet_oceanic}, {"Plasma", colours::planet_plasma},
      {"Storm", colours::planet_storm},   {"Temperate", colours::planet_temperate},
  };
  // Names must match exactly, case included; others get the fallback colour.
  for (const Row& row : rows)
    if (row.name == name) return row.colour;
  return colours::planet_other;
}

}  // namespace korva
