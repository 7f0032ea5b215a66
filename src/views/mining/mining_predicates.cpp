/*
 * Tests ore families against the mining filters: a family must pass both the space and the mineral
 * test, and the search over all families stops at the first that does.
 */
#include "views/mining/mining_predicates.h"

#include <algorithm>

#include "views/mining/mining_state.h"

namespace korva {

bool ore_family_matches(const OreFamily& family, std::uint8_t selector, const std::optional<std::string>& mineral) {
  // Selector 3 looks for "wh"; 5 or above skips the space test.
  if (selector < 5) {
    const std::string_view code = space_class_table[selector].code;
    if (std::find(family.space.begin(), family.space.end(), code) == family.space.end()) return false;
  }
  if (mineral && std::find(family.minerals.begin(), family.minerals.end(), *mineral) == family.minerals.end()) {
    return false;
  }
  return true;
}

bool any_ore_family_matches(const MiningState& part, std::uint8_t selector) {
  for (const OreFamily& family : part.mining.families)
    if (ore_family_matches(family, selector, part.mineral)) return true;
  return false;
}

}  // namespace korva
