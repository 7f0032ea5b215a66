// The MINING tab's pure rules: which filter choices are offered, the repairs the
// tab makes to its filters and grade, the tile rows, the lit test of a tile, the
// names a tile or the detail shows, refine yields in mineral order and the price of
// one cubic metre of ore.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/mining_records.h"
#include "text/rich_text.h"
#include "views/mining/mining_state.h"

namespace korva {

// The SECURITY list: 5 ("-") first, then each class 0..4 some family passes with the mineral.
std::vector<std::uint8_t> mining_space_choices(const MiningDb& mining, const std::optional<std::string>& mineral);
// The MINERAL list (without "-"): the minerals, in database order, some family yields under the class.
std::vector<std::string> mining_mineral_choices(const MiningDb& mining, std::uint8_t space);
// Resets a SECURITY class no family passes, then a mineral no family passes under it.
void repair_mining_filters(MiningState& part);

// The grade slot to show: `selected` when that slot is present, else the first
// present slot; `selected` unchanged when the family has none.
std::size_t repair_grade(const OreFamily& family, std::size_t selected);
// The family's grade at the slot, or null.
const OreGrade* grade_at(const OreFamily& family, std::size_t slot);

// A tile is 54.6 units wide: a 50.6-unit picture inside a 2-unit margin.
inline constexpr float kOreTileWidth = 54.6f;

// Lengths of the tile rows of each section.
std::vector<std::size_t> asteroid_row_sizes(std::size_t tiles);   // at most three rows of ceil(n/3)
std::pair<std::size_t, std::size_t> ice_row_sizes(std::size_t tiles);  // the last three ices on a row of their own
float ore_tile_row_width(std::size_t tiles, float spacing);
// A row of `tiles` split into rows that fit `available` (at least one tile each), so
// a long section (many moon ores) wraps instead of running out of sight. The rows
// share the tiles evenly (9 in room for 8: 5 and 4), so no tile is left alone.
std::vector<std::size_t> fit_tile_row(std::size_t tiles, float spacing, float available);

// The room a tile's name may take: the tile and the row's spacing, less a gap that
// keeps neighbouring names and frames apart, less the frame's inset on both sides
// for a tile whose frame is drawn around its name.
inline constexpr float kTileNameGap = 6.0f;
float tile_name_room(float spacing, float frame_inset);
// A tile's name fitted to `room`: one line at 13 points when it fits, else two lines
// broken at the space that gives the narrower block, else the same at 11 points,
// where the best it found is taken, fitting or not.
struct TileNameFit {
  float size = 0;
  std::vector<std::string> lines;  // one or two
};
TileNameFit fit_tile_name(std::string_view name, float room, TextMeasure& measure);

// A tile is lit when its family passes the filters and, for a grade tile while a
// mineral is chosen, that grade yields the mineral.
bool ore_tile_lit(const MiningDb& mining, const OreTileRef& tile, std::uint8_t space,
                  const std::optional<std::string>& mineral);
struct OreLabel {
  std::string name;
  std::string slug;
};
OreLabel ore_tile_label(const OreFamily& family, const OreTileRef& tile);
std::string ore_tile_description(const OreFamily& family, const OreTileRef& tile);
// The detail's name and image for the shown grade.
OreLabel ore_detail_label(const OreFamily& family, const OreGrade* shown);
std::string ore_detail_description(const OreFamily& family, const OreGrade* shown);
// What the yields are counted per: "per unit" for one, else "per N units".
std::string portion_text(std::uint64_t portion);

// The detail row's column widths for the available width: the description box
// min(max(W - 220, 220), 360), the left column max(W - box - 12, 220).
struct OreDetailWidths {
  float left = 0;
  float right = 0;
};
OreDetailWidths ore_detail_widths(float available);

// The grade's yields of the database's minerals, in the database's order.
std::vector<std::pair<std::string, std::uint64_t>> refine_yields(const MiningDb& mining, const OreGrade& grade);
// The space between refine-yield cells in a row of `room` units: 18 normally; less,
// down to 8, when that puts every cell of `widths` on one row; 18 again (the cells
// then wrap into rows) when not even that does.
float refine_cell_gap(const std::vector<float>& widths, float room);

// The ISK price of one cubic metre of the grade; none without a price or volume.
std::optional<double> ore_price_per_m3(const OreGrade& grade, double volume, const PriceMap& prices);

// The mineral name as shown under its icon: capitals, one word per line for
// clathrates and isotopes.
std::string refine_output_caption(std::string_view mineral);

// True when the filters light tiles only in the CLASSIFIED section: every tile of
// the asteroid, ice and moon rows is dimmed and some classified tile is lit.
bool only_classified_lit(const MiningState& part);

// The tile the category chooser reports as clicked, applied to the selection.
void select_ore_tile(MiningState& part, const OreTileRef& tile);

}  // namespace korva
