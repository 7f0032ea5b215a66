// What the follow button's hover card says about the pilot's position.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korva {

// "No position yet: the log has not named a system" until a log named one; for a
// name the map does not hold, where the log places the pilot: "In J123450, outside
// the map" for wormhole space; for a name a Japanese, Korean or Chinese client writes
// in its own script (which the fonts cannot draw) "In a system named in Japanese: the
// map holds the English names only"; else "In <name>, a name the map does not hold".
// Otherwise whether the view follows the pilot.
std::string pilot_card_text(std::string_view location, const std::optional<std::uint64_t>& pilot_system,
                            bool follow_pilot);

// True for the names of wormhole space, which the map does not draw: J and six
// digits (J123450), and Thera.
bool is_wormhole_system_name(std::string_view name);

}  // namespace korva
