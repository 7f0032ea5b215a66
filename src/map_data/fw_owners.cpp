/*
 * Counts the occupied systems of each region in one pass, then settles the owners region by
 * region. The counts matter only where the fixed owner is 0, and regions absent from
 * region_faction get no entry even if they were counted.
 */
#include "map_data/fw_owners.h"

namespace korva {

HashMap<std::uint64_t, std::uint64_t> compute_fw_owners(const FeedMaps& feeds, const MapDb& map) {
  // region id -> (faction id -> systems occupied)
  HashMap<std::uint64_t, HashMap<std::uint64_t, std::uint32_t>> counts;
  if (const auto feed = feeds.find(std::string_view("fw_systems")); feed != feeds.end()) {
    for (const auto& [system_id, system] : map.systems) {
      const auto occupier = feed->second.find(system_id);
      if (occupier != feed->second.end()) ++counts[system.region_id][occupier->second];
    }
  }
  HashMap<std::uint64_t, std::uint64_t> owners;
  for (const auto& [region_id, fixed_owner] : map.region_faction) {
    std::uint64_t owner = fixed_owner;
    if (owner == 0) {
      if (const auto region = counts.find(region_id); region != counts.end()) {
        std::uint32_t best = 0;
        for (const auto& [faction, count] : region->second) {
          // A strict comparison: with 3 systems each, the faction visited first stays the owner,
          // so ties follow the map's iteration order.
          if (count > best) {
            best = count;
            owner = faction;
          }
        }
      }
    }
    owners[region_id] = owner;
  }
  return owners;
}

}  // namespace korva
