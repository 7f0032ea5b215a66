// The production-chain graph's layout and geometry: the commodities of an input tree
// in tier columns, rows ordered by the barycentre of their neighbours, and the
// rectangles, pan range and line colours the graph is drawn with.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "database/industry_records.h"
#include "json/hash_map.h"
#include "text/colour.h"

namespace korva {

using ChainColumns = std::vector<std::vector<std::uint64_t>>;
using RowMap = HashMap<std::uint64_t, std::size_t>;
using NeighbourMap = HashMap<std::uint64_t, std::vector<std::uint64_t>>;

inline constexpr float kChainColumnPitch = 210.0f;
inline constexpr float kChainNodeWidth = 194.0f;
inline constexpr float kChainRowPitch = 88.0f;
inline constexpr float kChainNodeHeight = 70.0f;
inline constexpr float kChainAreaInset = 6.0f;  // the pane height less the graph area's
inline constexpr float kChainLineWidth = 1.6f;

// Clears `rows`, then stores each commodity's row within its column.
void index_column_positions(const ChainColumns& columns, std::size_t column_count, RowMap& rows);
// The mean row of the neighbours that have a row; the largest finite float when none.
float input_barycentre(const NeighbourMap& neighbours, std::uint64_t type_id, const RowMap& rows);
// Columns 0 ... n (n the commodity's tier, 1 for a P0 or an unknown id), each holding
// the tree's commodities of that tier in row order.
ChainColumns layout_production_chain(const PiDb& pi, std::uint64_t selected);

struct PanRange {
  float min_x = 0, max_x = 0, min_y = 0, max_y = 0;
};
// The pan range of a graph area of that size over `columns`.
PanRange chain_pan_range(float area_width, float area_height, const ChainColumns& columns);
// The pan kept within the range.
void clamp_chain_pan(float pan[2], const PanRange& range);

// The pan nearest to none that shows the node of `type_id` whole, a margin inside
// an area of that size, within the pan range; none when the node is not laid out.
void pan_to_show(float pan[2], const ChainColumns& columns, std::uint64_t type_id, float area_width,
                 float area_height);

// A node's rectangle, relative to the graph area's top-left corner plus the pan.
struct NodeBox {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};
NodeBox chain_node_box(std::size_t column, std::size_t row, const float pan[2]);

// The colour of the lines into a node at that column and row.
Colour chain_line_colour(std::size_t column, std::size_t row);

}  // namespace korva
