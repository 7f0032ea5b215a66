#include "views/colonies/colonies_walks.h"

namespace korva {

void collect_raw_inputs(const PiDb& pi, std::uint64_t type_id, std::set<std::uint64_t>& out, std::uint8_t depth) {
  const auto found = pi.commodities.find(type_id);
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
      {"Barren", rgb(245, 224, 66)},   {"Gas", rgb(252, 134, 167)},   {"Ice", rgb(230, 248, 250)},
      {"Lava", rgb(255, 140, 26)},     {"Oceanic", rgb(90, 130, 255)}, {"Plasma", rgb(0, 255, 251)},
      {"Storm", rgb(162, 177, 186)},   {"Temperate", rgb(98, 214, 69)},
  };
  for (const Row& row : rows)
    if (row.name == name) return row.colour;
  return rgb(180, 180, 180);
}

}  // namespace korva
