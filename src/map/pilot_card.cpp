#include "map/pilot_card.h"

#include <algorithm>

namespace korva {

bool is_wormhole_system_name(std::string_view name) {
  if (name == "Thera") return true;
  return name.size() == 7 && (name[0] == 'J' || name[0] == 'j') &&
         std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string pilot_card_text(std::string_view location, const std::optional<std::uint64_t>& pilot_system,
                            bool follow_pilot) {
  if (pilot_system) return follow_pilot ? "Following the pilot" : "Centre on the pilot and follow";
  if (location.empty()) return "No position yet: the log has not named a system";
  const std::string_view where = is_wormhole_system_name(location) ? ", outside the map" : ", a name the map does not hold";
  return "In " + std::string(location) + std::string(where);
}

}  // namespace korva
