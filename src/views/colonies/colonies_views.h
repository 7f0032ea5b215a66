// The COLONIES tab's views: the planet-type row, the tier lists of commodity cards,
// the commodity card itself and the production-chain graph.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/industry_records.h"
#include "database/shared_readers.h"
#include "database/type_records.h"
#include "text/response.h"
#include "views/colonies/chain_layout.h"
#include "views/colonies/colonies_logic.h"

namespace korva {

inline constexpr float kPlanetCellWidth = 88.0f;
inline constexpr float kPlanetSquare = 46.0f;

// One button per planet type; a click sets `selected`.
void show_planet_types(float cell_width, const std::vector<std::string>& names, std::optional<std::string>& selected,
                       const TextMap& planet_desc, float square);
// A planet button's hover card content.
void show_planet_hover(std::string_view name, std::string_view description, float width);

// A heading and rows of four cards per non-empty tier; a card click sets `selected`.
void show_colonies_tiers(const CommodityColumns& columns, const TypeMap& types, const PiDb& pi,
                         std::optional<std::uint64_t>& selected);
// The cards from position `first` of the tier's list, four cells `width` wide in all.
void show_card_row(float width, std::size_t first, const std::vector<CommodityEntry>& tier, const TypeMap& types,
                   const PiDb& pi, std::optional<std::uint64_t>& selected);

// The clickable commodity card, as wide as the space available.
Response draw_pi_card(const PiDb& pi, const TypeMap& types, std::uint64_t type_id, bool selected);

// The chain pane, `height` high: the hint while nothing is selected, else the
// selected commodity's input tree in tier columns, panned by dragging; a click on a
// node selects it. The layout is cached in `layout` for `layout_for`. When
// `just_chosen`, the pan brings the selected commodity into view.
void draw_production_chain(const TypeMap& types, const PiDb& pi, std::optional<std::uint64_t>& selected,
                           float pan[2], ChainColumns& layout, std::optional<std::uint64_t>& layout_for, float height,
                           bool just_chosen);

}  // namespace korva
