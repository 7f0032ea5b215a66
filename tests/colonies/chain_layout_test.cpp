// The production-chain graph's layout and geometry.
#include <gtest/gtest.h>

#include <limits>

#include "colonies/pi_fixture.h"
#include "views/colonies/chain_layout.h"

namespace korva {
namespace {

using test::commodity;

TEST(ChainLayout, Cases) {
  // The worked example: X (P2) from u < w; u uses only b, w only a, a < b.
  PiDb example;
  const std::uint64_t a = 1, b = 2, u = 10, w = 11, x = 20;
  example.commodities[a] = commodity(0);
  example.commodities[b] = commodity(0);
  example.commodities[u] = commodity(1, {b});
  example.commodities[w] = commodity(1, {a});
  example.commodities[x] = commodity(2, {u, w});

  // A P3 with a shared P1 input and an input id without a record.
  PiDb wide;
  wide.commodities[1] = commodity(0);
  wide.commodities[2] = commodity(0);
  wide.commodities[3] = commodity(0);
  wide.commodities[10] = commodity(1, {3});
  wide.commodities[11] = commodity(1, {1, 2});
  wide.commodities[20] = commodity(2, {11, 10, 99});
  wide.commodities[30] = commodity(3, {20, 11});

  // Records that form a cycle, and a P1 that lists a higher tier: that input is left
  // out, and the resource only it uses has no user in the layout, so it sinks.
  PiDb cycle;
  cycle.commodities[5] = commodity(1, {6});
  cycle.commodities[6] = commodity(1, {5});
  cycle.commodities[7] = commodity(1, {8, 4});
  cycle.commodities[8] = commodity(3, {3});
  cycle.commodities[3] = commodity(0);
  cycle.commodities[4] = commodity(0);

  struct Case {
    const char* what;
    const PiDb* pi;
    std::uint64_t selected;
    ChainColumns expected;
  };
  const Case cases[] = {
      {"worked example", &example, x, {{b, a}, {u, w}, {x}}},
      {"a P0 resource: two columns, the second empty", &example, a, {{a}, {}}},
      {"an id without a record", &example, 77, {{77}, {}}},
      {"a P1 without inputs in the tree", &example, u, {{b}, {u}}},
      {"an id without a record sits at tier 0", &wide, 30, {{3, 99, 1, 2}, {10, 11}, {20}, {30}}},
      {"a cycle is laid out once", &cycle, 5, {{}, {5, 6}}},
      {"a higher-tier input is left out", &cycle, 7, {{4, 3}, {7}}},
  };
  for (const Case& c : cases) EXPECT_EQ(layout_production_chain(*c.pi, c.selected), c.expected) << c.what;
}

TEST(ChainLayout, BarycentreAndRows) {
  const ChainColumns columns = {{4, 5}, {6}};
  RowMap rows;
  rows[999] = 3;
  index_column_positions(columns, columns.size(), rows);
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows.at(5), 1u);
  EXPECT_EQ(rows.at(6), 0u);
  NeighbourMap neighbours;
  neighbours[6] = {4, 5, 5, 42};  // a repeated neighbour counts twice; 42 has no row
  neighbours[7] = {};
  EXPECT_FLOAT_EQ(input_barycentre(neighbours, 6, rows), 2.0f / 3.0f);
  EXPECT_EQ(input_barycentre(neighbours, 7, rows), std::numeric_limits<float>::max());
  EXPECT_EQ(input_barycentre(neighbours, 8, rows), std::numeric_limits<float>::max());
}

// Five columns, the selected P4 (id 5) alone in the last.
ChainColumns p4_chain() { return {{1}, {2}, {3}, {4}, {5}}; }

TEST(ChainGeometry, PanRangeAndClamp) {
  const ChainColumns p4(5, std::vector<std::uint64_t>{1});
  struct Case {
    float width, height;
    ChainColumns columns;
    PanRange range;
  };
  const Case cases[] = {
      {860, 214, p4, {-190, 0, -24, 24}},
      {1100, 214, p4, {0, 0, -24, 24}},
      {860, 214, {{1, 2, 3, 4, 5, 6}, {7}}, {0, 0, -348, 24}},
      {860, 214, {}, {0, 0, -24, 24}},  // no columns count as one column of one row
  };
  for (const Case& c : cases) {
    const PanRange r = chain_pan_range(c.width, c.height, c.columns);
    EXPECT_FLOAT_EQ(r.min_x, c.range.min_x);
    EXPECT_FLOAT_EQ(r.max_x, c.range.max_x);
    EXPECT_FLOAT_EQ(r.min_y, c.range.min_y);
    EXPECT_FLOAT_EQ(r.max_y, c.range.max_y);
  }
  float pan[2] = {-500, 400};
  clamp_chain_pan(pan, PanRange{-190, 0, -24, 24});
  EXPECT_FLOAT_EQ(pan[0], -190);
  EXPECT_FLOAT_EQ(pan[1], 24);

  // A commodity just chosen is brought into view, the pan kept as near none as that allows.
  struct Shown {
    const char* what;
    ChainColumns columns;
    std::uint64_t id;
    float width;
    float pan_x, pan_y;
  };
  const Shown shown[] = {
      {"a P4 in the last of five columns", p4_chain(), 5, 860, -190, 0},
      {"the same in a pane wide enough", p4_chain(), 5, 1100, 0, 0},
      {"a deep row", {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10}}, 10, 860, 0, 214 - 8 - (48 + 3 * 88 + 35)},
      {"not laid out", p4_chain(), 99, 860, 0, 0},
  };
  for (const Shown& c : shown) {
    float at[2] = {33, 33};
    pan_to_show(at, c.columns, c.id, c.width, 214);
    EXPECT_FLOAT_EQ(at[0], c.pan_x) << c.what;
    EXPECT_FLOAT_EQ(at[1], c.pan_y) << c.what;
  }

  const float origin[2] = {0, 0};
  const NodeBox first = chain_node_box(0, 0, origin);
  EXPECT_FLOAT_EQ(first.min_x, 8);
  EXPECT_FLOAT_EQ(first.max_x, 202);
  EXPECT_FLOAT_EQ(first.min_y, 13);
  EXPECT_FLOAT_EQ(first.max_y, 83);
  const float moved[2] = {-10, 5};
  const NodeBox later = chain_node_box(2, 1, moved);
  EXPECT_FLOAT_EQ(later.min_x, -10 + 105 + 420 - 97);
  EXPECT_FLOAT_EQ(later.min_y, 5 + 48 + 88 - 35);

  EXPECT_EQ(chain_line_colour(0, 3), rgb(90, 90, 90));
  EXPECT_EQ(chain_line_colour(1, 0), rgb(220, 70, 70));
  EXPECT_EQ(chain_line_colour(3, 9), rgb(120, 180, 230));
  EXPECT_EQ(chain_line_colour(2, 13), rgb(90, 200, 110));
}

}  // namespace
}  // namespace korva
