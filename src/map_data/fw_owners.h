// Faction-warfare owners: for every region the map names in region_faction, its
// fixed owner, or else the faction occupying most of its systems in the
// "fw_systems" feed (0 when the feed names none of them).
#pragma once
#include <cstdint>

#include "database/map_records.h"
#include "store/store_record.h"

namespace korva {

HashMap<std::uint64_t, std::uint64_t> compute_fw_owners(const FeedMaps& feeds, const MapDb& map);

}  // namespace korva
