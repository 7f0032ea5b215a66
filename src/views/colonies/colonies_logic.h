// The COLONIES tab's pure logic: the commodity lists of a planet type, the heights of
// the tier area and the chain pane, and the grip's clamp.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/industry_records.h"
#include "database/type_records.h"
#include "text/colour.h"
#include "ui/theme_colours.h"

namespace korva {

// One listed commodity: its type id and its name.
using CommodityEntry = std::pair<std::uint64_t, std::string>;
// The commodities of tiers P0 to P4, each list sorted by name.
using CommodityColumns = std::array<std::vector<CommodityEntry>, 5>;

inline constexpr float kMinGraphHeight = 120.0f;
inline constexpr float kSeparatorHeight = 6.0f;
inline constexpr float kGripHeight = 10.0f;

// The commodities that can be made from the resources of `planet_type`: a P0 resource
// when the planet type lists it, a P1 to P4 commodity when at least one of its raw
// inputs is listed; tiers above 4 are left out. Each list is sorted by name, byte-wise,
// keeping the visiting order of equal names.
CommodityColumns build_commodity_columns(const PiDb& pi, const TypeMap& types, std::string_view planet_type);

// The tier headings and colours, P0 to P4.
struct TierLook {
  std::string_view heading;
  Colour colour;
};
inline constexpr TierLook kTierLooks[5] = {
    {"P0 - RAW RESOURCES", colours::tier_p0},
    {"P1 - PROCESSED MATERIALS", colours::tier_p1},
    {"P2 - REFINED COMMODITIES", colours::tier_p2},
    {"P3 - SPECIALIZED COMMODITIES", colours::tier_p3},
    {"P4 - ADVANCED COMMODITIES", colours::tier_p4},
};
// The tier colour at 60 %: a card's border when it is not selected. Tiers above 3
// take the P4 colour.
Colour dimmed_tier_colour(std::uint8_t tier);

// A commodity card's height at that width: with the frame picture the picture's
// aspect within 54 ... 86.4, else 54.
float pi_card_height(float width, bool frame_picture);
// The spacing of the card's eight planet dots.
float planet_dot_spacing(float card_width);
// The planet types (byte-wise ascending) listing at least one raw input of the id.
std::vector<std::string> supplying_planet_types(const PiDb& pi, std::uint64_t type_id);

// The planet type names, in the map's (byte-wise) order.
std::vector<std::string> planet_type_names(const PiDb& pi);

// The split of the height below the planet row.
struct ColoniesHeights {
  float graph_max = 0;  // the tallest the chain pane may be
  float graph = 0;      // the chain pane's height this frame
  float tiers = 0;      // the tier area's height (0: not drawn)
};
ColoniesHeights colonies_heights(float available, float wanted_graph);

// The wanted chain-pane height after the grip moved `drag_dy` units (down is
// positive: dragging up makes the pane taller), kept within 120 ... the tallest.
float grip_graph_height(float wanted_graph, float drag_dy, float available);

}  // namespace korva
