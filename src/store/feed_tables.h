// The constant tables of the live feeds: the two hourly map feeds and the five
// market hubs.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace korva {

struct FeedSpec {
  std::string_view feed_name;
  std::string_view api_path;
  std::string_view id_key;
  std::string_view value_key;
  std::string_view fallback_key;
  double period_secs;
};

inline constexpr std::array<FeedSpec, 2> feed_table{{
    {"fw_systems", "/fw/systems/", "solar_system_id", "occupier_faction_id", "owner_faction_id", 3600.0},
    {"system_jumps", "/universe/system_jumps/", "system_id", "ship_jumps", "ship_jumps", 3600.0},
}};

struct TradeHub {
  std::string_view hub_name;
  std::string_view region_name;
  std::uint64_t region_id;
};

inline constexpr std::array<TradeHub, 5> trade_hub_table{{
    {"Jita", "The Forge", 10000002},
    {"Amarr", "Domain", 10000043},
    {"Dodixie", "Sinq Laison", 10000032},
    {"Rens", "Heimatar", 10000030},
    {"Hek", "Metropolis", 10000042},
}};

// The hub of a stored index; any index above 4 reads as 4.
inline const TradeHub& trade_hub(std::uint64_t index) {
  return trade_hub_table[index > 4 ? 4 : static_cast<std::size_t>(index)];
}

}  // namespace korva
