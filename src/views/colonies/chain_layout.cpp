/*
 * Sorts the input tree of a chosen commodity into columns by tier and works out where the graph's
 * nodes sit and how far it pans. layout_production_chain collects the tree, fills the columns and
 * reorders them in repeated sweeps; its row map must match the columns whenever a barycentre is
 * read. The pan range and pan_to_show rest on the same pitches as chain_node_box, so a change to
 * that grid affects all three.
 */
#include "views/colonies/chain_layout.h"

#include <algorithm>
#include <limits>
#include <set>

#include "ui/theme_colours.h"
#include "views/colonies/colonies_walks.h"

namespace korva {

void index_column_positions(const ChainColumns& columns, std::size_t column_count, RowMap& rows) {
  rows.clear();
  for (std::size_t c = 0; c < column_count && c < columns.size(); ++c)
    for (std::size_t r = 0; r < columns[c].size(); ++r) rows[columns[c][r]] = r;
}

float input_barycentre(const NeighbourMap& neighbours, std::uint64_t type_id, const RowMap& rows) {
  std::uint64_t sum = 0;
  std::uint64_t count = 0;
  if (const auto list = neighbours.find(type_id); list != neighbours.end()) {
    // A neighbour listed twice counts twice, and one without a row is left out: rows 1 and 4 give
    // 2.5.
    for (std::uint64_t neighbour : list->second) {
      if (const auto row = rows.find(neighbour); row != rows.end()) {
        sum += row->second;
        ++count;
      }
    }
  }
  if (count == 0) return std::numeric_limits<float>::max();
  return static_cast<float>(sum) / static_cast<float>(count);
}

namespace {

void sort_column(std::vector<std::uint64_t>& column, const NeighbourMap& neighbours, const RowMap& rows) {
  std::vector<std::pair<float, std::uint64_t>> keyed;
  keyed.reserve(column.size());
  for (std::uint64_t id : column) keyed.emplace_back(input_barycentre(neighbours, id, rows), id);
  // Equal keys keep their present order, so a round does not shuffle them; ids without a placed
  // neighbour carry the largest float and end up last.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < column.size(); ++i) column[i] = keyed[i].second;
}

}  // namespace

ChainColumns layout_production_chain(const PiDb& pi, std::uint64_t selected) {
  std::set<std::uint64_t> tree;
  collect_input_tree(pi.commodities, selected, tree, 0);
  const auto own = pi.commodities.find(selected);
  const std::size_t n = (own == pi.commodities.end() || own->second.tier == 0) ? 1 : own->second.tier;
  ChainColumns columns(n + 1);
  // The set yields ascending ids, which is the starting row order. Ids without a record go to
  // column 0, and a tier above n has no column.
  for (std::uint64_t id : tree) {
    const auto found = pi.commodities.find(id);
    const std::size_t tier = found == pi.commodities.end() ? 0 : found->second.tier;
    if (tier <= n) columns[tier].push_back(id);
  }
  NeighbourMap users;
  NeighbourMap inputs;
  for (std::uint64_t id : tree) {
    const auto found = pi.commodities.find(id);
    if (found == pi.commodities.end()) continue;
    for (const PiInput& input : found->second.inputs) {
      // The depth limit of the tree walk can leave an input out; it then pulls on no row.
      if (tree.count(input.type_id) == 0) continue;
      users[input.type_id].push_back(id);
      inputs[id].push_back(input.type_id);
    }
  }
  RowMap rows;
  index_column_positions(columns, columns.size(), rows);
  for (int round = 0; round < 4; ++round) {
    // Going down from n - 1, each column follows the rows of its users; the second sweep goes up
    // from 1 and follows the inputs. Rows are indexed again after each sort because the next
    // column reads them.
    for (std::size_t c = n; c-- > 0;) {
      sort_column(columns[c], users, rows);
      index_column_positions(columns, columns.size(), rows);
    }
    for (std::size_t c = 1; c <= n; ++c) {
      sort_column(columns[c], inputs, rows);
      index_column_positions(columns, columns.size(), rows);
    }
  }
  return columns;
}

PanRange chain_pan_range(float area_width, float area_height, const ChainColumns& columns) {
  std::size_t longest = 1;
  for (const auto& column : columns) longest = std::max(longest, column.size());
  const float count = static_cast<float>(std::max<std::size_t>(columns.size(), 1));
  PanRange range;
  // Each minimum stays at or below its maximum, as std::clamp requires. An area of 600 by 220 with
  // four columns and at most five rows gives x from -240 to 0 and y from -254 to 24.
  range.min_x = std::min(area_width - kChainColumnPitch * count, 0.0f);
  range.max_x = 0;
  range.min_y = std::min(area_height - (static_cast<float>(longest) * kChainRowPitch + 10) - 24, -24.0f);
  range.max_y = 24;
  return range;
}

void clamp_chain_pan(float pan[2], const PanRange& range) {
  pan[0] = std::clamp(pan[0], range.min_x, range.max_x);
  pan[1] = std::clamp(pan[1], range.min_y, range.max_y);
}

void pan_to_show(float pan[2], const ChainColumns& columns, std::uint64_t type_id, float area_width,
                 float area_height) {
  constexpr float kMargin = 8.0f;
  pan[0] = 0;
  pan[1] = 0;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    for (std::size_t r = 0; r < columns[c].size(); ++r) {
      if (columns[c][r] != type_id) continue;
      // The box is measured at zero pan, so the pan must be cleared first. In an area of 600 by
      // 220, the node at column 3, row 4 ends at (832, 435), which gives a pan of (-240, -223).
      const NodeBox box = chain_node_box(c, r, pan);
      pan[0] = std::min(area_width - kMargin - box.max_x, 0.0f);
      pan[1] = std::min(area_height - kMargin - box.max_y, 0.0f);
      clamp_chain_pan(pan, chain_pan_range(area_width, area_height, columns));
      return;
    }
  }
}

NodeBox chain_node_box(std::size_t column, std::size_t row, const float pan[2]) {
  // Column 0 is centred at 105, half a pitch, so its box runs from 8 to 202 before panning.
  const float cx = pan[0] + 105 + kChainColumnPitch * static_cast<float>(column);
  const float cy = pan[1] + 48 + kChainRowPitch * static_cast<float>(row);
  return NodeBox{cx - kChainNodeWidth / 2, cy - kChainNodeHeight / 2, cx + kChainNodeWidth / 2,
                 cy + kChainNodeHeight / 2};
}

Colour chain_line_colour(std::size_t column, std::size_t row) {
  static constexpr Colour palette[10] = {
      colours::chain_red,  colours::chain_orange, colours::chain_yellow, colours::chain_green,  colours::chain_teal,
      colours::chain_blue, colours::chain_violet, colours::chain_pink, colours::chain_lime, colours::chain_sky,
  };
  if (column == 0) return colours::off_grey;
  // Colours repeat after ten rows: row 12 takes the colour of row 2.
  return palette[row % 10];
}

}  // namespace korva
