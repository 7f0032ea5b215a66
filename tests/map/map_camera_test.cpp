/*
 * Checks the geometry and styling rules behind the map view as pure functions, with no window or
 * frame: the camera's projection, pan limits and zoom, what is visible at which zoom, colours, the
 * placement of the safety panel, and label sizes and texts. Most tests run a table of inputs
 * through one function and print the inputs when a row fails. The expected values are written out
 * by hand, so changing a constant in the map code means working out the matching rows again. All
 * camera and panel tests share one fixed map area, and their literal coordinates hold for that
 * area alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

#include "map/map_camera.h"

namespace korva {
namespace {

// Its centre is (447.5, 521) and its half height 487, the figure used in the pan range check
// below.
const MapArea kArea{0, 34, 895, 1008};  // 895 x 974

TEST(MapCamera, ProjectionAndPanRanges) {
  MapCamera cam{kArea, 10, -20, 1};
  const float w = cam.world_size();
  // The world is a square sized from the area's width, not its height: 1432 units at zoom 1,
  // growing in proportion to zoom.
  EXPECT_FLOAT_EQ(w, 895 * 1.6f);
  float x, y;
  cam.to_screen(0.5f, 0.5f, x, y);
  EXPECT_FLOAT_EQ(x, kArea.cx() + 10);
  EXPECT_FLOAT_EQ(y, kArea.cy() - 20);
  cam.to_screen(1, 1, x, y);  // y grows upward on the map
  EXPECT_FLOAT_EQ(x, kArea.cx() + 10 + w / 2);
  EXPECT_FLOAT_EQ(y, kArea.cy() - 20 - w / 2);

  struct Case {
    float value, lower, upper, want;
  };
  // The last two rows have lower above upper, an empty range. The value is then ignored and the
  // midpoint returned: 10 and 0 give 5, 4 and -2 give 1.
  const Case cases[] = {{5, 0, 10, 5}, {-3, 0, 10, 0}, {12, 0, 10, 10}, {7, 10, 0, 5}, {-100, 4, -2, 1}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(clamp_pan(c.value, {c.lower, c.upper}), c.want);

  // Small map: both ranges empty, pan pinned to the midpoints (0 and 25).
  MapCamera small{kArea, 300, 300, 0.5f};
  // At zoom 0.5 the world is 716 units. The upper y limit is 150 - 487 + 358 = 21, below the lower
  // limit of 29, so pan_y lands on their midpoint, 25, whatever it was before.
  clamp_camera(small);
  EXPECT_FLOAT_EQ(small.pan_x, 0);
  EXPECT_FLOAT_EQ(small.pan_y, 25);
  EXPECT_FLOAT_EQ(pan_range_y(kArea, 1000).upper, 150 - 487 + 500);
}

TEST(MapCamera, WheelZoomKeepsPointAndClamps) {
  struct Case {
    float zoom, scroll, want;
  };
  // The step is proportional to the current zoom, 0.15 % per scroll unit: 2 with -50 gives 2 * (1
  // - 0.075) = 1.85. Results are held within 0.5 and 14, so 13 with 1000 stops at 14 instead of
  // reaching 32.5.
  const Case cases[] = {{1, 100, 1.15f}, {14, 100, 14}, {0.5f, -100, 0.5f}, {1, 0, 1}, {13, 1000, 14}, {2, -50, 1.85f}};
  for (const auto& c : cases) {
    MapCamera cam{kArea, 0, 0, c.zoom};
    zoom_about(cam, c.scroll, 600, 300);
    EXPECT_NEAR(cam.zoom, c.want, 1e-5) << c.zoom << " " << c.scroll;
  }
  MapCamera cam{kArea, 30, -40, 3};
  float x0, y0, px, py;
  // The scroll is applied at the screen position of map point (0.3, 0.7), so that same point must
  // project to the same place afterwards, although both zoom and pan have changed.
  cam.to_screen(0.3f, 0.7f, px, py);
  zoom_about(cam, 150, px, py);
  cam.to_screen(0.3f, 0.7f, x0, y0);
  EXPECT_NEAR(x0, px, 1e-2);
  EXPECT_NEAR(y0, py, 1e-2);
}

TEST(MapCamera, CentringPutsSystemInTheMiddle) {
  // Zoom 8 makes the world 11456 units, so centring needs a pan of about 1145.6 on both axes. That
  // is well inside the pan limits; at a low zoom the clamp could keep the system off centre.
  MapCamera cam{kArea, 0, 0, 8};
  centre_camera_on(cam, 0.4f, 0.6f);
  float x, y;
  cam.to_screen(0.4f, 0.6f, x, y);
  EXPECT_NEAR(x, kArea.cx(), 1e-2);
  EXPECT_NEAR(y, kArea.cy(), 1e-2);
}

TEST(MapLayers, WhatShowsAtWhichZoom) {
  struct Case {
    float zoom;
    bool k0, k1, k2, k3, k9, cons, con_labels, regions, nodes;
  };
  // Rows sit on or beside the switching points. Region display and system nodes swap between 6 and
  // 7, so no row shows both, and constellation labels are still on at exactly 10 but off just
  // above it. Kind 9 stands for a kind outside 0 to 3 and follows kinds 2 and 3.
  const Case cases[] = {
      {0.9f, false, false, false, false, false, false, false, true, false},
      {1.5f, false, false, true, true, true, false, false, true, false},
      {2.0f, false, false, true, true, true, false, false, true, false},
      {3.0f, false, true, true, true, true, true, true, true, false},
      {6.0f, false, true, true, true, true, true, true, true, false},
      {7.0f, true, true, true, true, true, true, true, false, true},
      {10.0f, true, true, true, true, true, true, true, false, true},
      {10.01f, true, true, true, true, true, true, false, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(edge_kind_shown(0, c.zoom), c.k0) << c.zoom;
    EXPECT_EQ(edge_kind_shown(1, c.zoom), c.k1) << c.zoom;
    EXPECT_EQ(edge_kind_shown(2, c.zoom), c.k2) << c.zoom;
    EXPECT_EQ(edge_kind_shown(3, c.zoom), c.k3) << c.zoom;
    EXPECT_EQ(edge_kind_shown(9, c.zoom), c.k9) << c.zoom;
    EXPECT_EQ(constellations_shown(c.zoom), c.cons) << c.zoom;
    EXPECT_EQ(constellation_labels_shown(c.zoom), c.con_labels) << c.zoom;
    EXPECT_EQ(regions_shown(c.zoom), c.regions) << c.zoom;
    EXPECT_EQ(system_nodes_shown(c.zoom), c.nodes) << c.zoom;
  }
}

TEST(MapColours, TrafficSecurityAndLightening) {
  struct T {
    double v;
    Colour want;
  };
  for (const T& c : {T{0, rgb(70, 120, 220)}, T{3, rgb(70, 120, 220)}, T{5, rgb(60, 200, 90)},
                     T{40, rgb(225, 210, 70)}, T{499, rgb(240, 150, 50)}, T{500, rgb(225, 70, 60)},
                     T{1e6, rgb(245, 245, 245)}})
    EXPECT_EQ(traffic_band_colour(c.v), c.want) << c.v;
  struct S {
    float s;
    Colour want;
  };
  // By the value a system's label shows: 0.45 reads 0.5, 0.29 reads 0.3, 0.0346 reads 0.1.
  for (const S& c : {S{0.95f, rgb(45, 220, 190)}, S{0.75f, rgb(70, 210, 90)}, S{0.6f, rgb(160, 220, 60)},
                     S{0.45f, rgb(160, 220, 60)}, S{0.35f, rgb(235, 165, 55)}, S{0.29f, rgb(235, 165, 55)},
                     S{0.2f, rgb(225, 105, 45)}, S{0.0346f, rgb(225, 105, 45)}, S{0.0f, rgb(200, 55, 45)},
                     S{-0.0019f, rgb(200, 55, 45)}, S{-0.2f, rgb(200, 55, 45)}, S{-0.449f, rgb(200, 55, 45)},
                     S{-0.45f, rgb(150, 35, 60)}, S{-0.5f, rgb(150, 35, 60)}, S{-1.0f, rgb(150, 35, 60)}})
    EXPECT_EQ(security_colour(c.s), c.want) << c.s;
  // Each channel moves 35 % of the way to 255: 0 becomes 89, 100 becomes 154, and 255 stays.
  EXPECT_EQ(lighten_channel_mix(rgb(0, 100, 255)), rgb(89, 154, 255));
}

TEST(MapSecurity, TheShownValueAndItsColourAgreeWithTheLegend) {
  struct T {
    float s;
    const char* shown;
  };
  // Halves round away from zero, but any positive value below 0.05 is raised to 0.1, so 0.0001
  // never reads as 0.0. Small negatives do read 0.0, and without a minus sign.
  for (const T& c : {T{0.946f, "0.9"}, T{1.0f, "1.0"}, T{0.45f, "0.5"}, T{0.4499f, "0.4"}, T{0.25f, "0.3"},
                     T{0.0499f, "0.1"}, T{0.0346f, "0.1"}, T{0.0001f, "0.1"}, T{0.05f, "0.1"}, T{0.0f, "0.0"},
                     T{-0.0f, "0.0"}, T{-0.0019f, "0.0"}, T{-0.0499f, "0.0"}, T{-0.05f, "-0.1"}, T{-0.26f, "-0.3"},
                     T{-1.0f, "-1.0"}})
    EXPECT_EQ(security_text(c.s), c.shown) << c.s;
  // Every shown value's colour is the swatch of the legend row that names it, and every
  // swatch is the colour of some shown value.
  std::set<std::uint32_t> drawn;
  for (int tenths = -10; tenths <= 10; ++tenths) {
    const float s = static_cast<float>(tenths) / 10;
    const Colour colour = security_colour(s);
    drawn.insert(to_imu32(colour));
    // Taking the first row whose lower bound is met works only while the bands are ordered from
    // highest to lowest.
    const auto row = std::find_if(std::begin(kSecurityBands), std::end(kSecurityBands),
                                  [&](const SecurityBand& b) { return tenths >= b.lowest_tenths; });
    ASSERT_NE(row, std::end(kSecurityBands)) << s;
    EXPECT_EQ(row->colour, colour) << s;
    // the row's label spans the shown value: "0.4 to 0.3" holds 0.4 and 0.3, "-0.5 and below" -0.7
    const std::string label = row->label;
    // std::stof reads just the leading number, so "-0.5 and below" gives a top of -0.5. A label
    // without " to " is taken to reach down to -1.0.
    const float top = std::stof(label), bottom = label.find(" to ") != std::string::npos
                                                     ? std::stof(label.substr(label.find(" to ") + 4))
                                                     : -1.0f;
    EXPECT_TRUE(bottom - 1e-4f <= s && s <= top + 1e-4f) << label << " " << security_text(s);
  }
  // Each drawn colour was matched to a row above, so equal counts mean that every row is used and
  // no two rows share a swatch.
  EXPECT_EQ(drawn.size(), std::size(kSecurityBands));
}

TEST(SafetyPanel, TrendGridAndPlacement) {
  struct K {
    std::uint32_t now, prev;
    double avg;
    KillsTrend want;
  };
  // The change from prev to now decides first: 2 after 3 falls even with an average of 0, and 4
  // after 3 rises even with an average of 9. The average matters when the two are equal, as in 3,
  // 3 against 2.5.
  for (const K& c : {K{0, 5, 0, KillsTrend::Falling}, K{3, 3, 3, KillsTrend::Steady}, K{3, 3, 2.5, KillsTrend::Rising},
                     K{2, 3, 0, KillsTrend::Falling}, K{4, 3, 9, KillsTrend::Rising}})
    EXPECT_EQ(kills_trend(c.now, c.prev, c.avg), c.want) << c.now << "/" << c.prev << "/" << c.avg;

  // 250 / 50 fits 5 rows, 12 stations then need 3 columns, and spreading them evenly leaves 4 rows
  // rather than 5.
  const StationGrid g = station_grid(12, 250, 50);
  EXPECT_EQ(g.rows_fit, 5);
  EXPECT_EQ(g.columns, 3);
  EXPECT_EQ(g.rows, 4);
  // No stations and a zero row height must still give a 1 by 1 grid, not a division by zero.
  const StationGrid none = station_grid(0, 100, 0);
  EXPECT_EQ(none.columns, 1);
  EXPECT_EQ(none.rows, 1);

  float x, y;
  // Beside the node the panel keeps 20 units away and starts 6 above its centre; below or above it
  // the gap is 16.
  place_panel(kArea, 100, 300, 200, 100, x, y);  // room on the right
  EXPECT_FLOAT_EQ(x, 120);
  EXPECT_FLOAT_EQ(y, 294);
  place_panel(kArea, 850, 300, 200, 100, x, y);  // near the right edge: opens to the left
  EXPECT_FLOAT_EQ(x, 630);
  place_panel(kArea, 850, 300, 900, 100, x, y);  // too wide: clamped over the node, so moves below
  EXPECT_FLOAT_EQ(y, 316);
  place_panel(kArea, 850, 990, 900, 100, x, y);  // and above when there is no room below
  EXPECT_FLOAT_EQ(y, 990 - 16 - 100);
}

// The panel of a node never covers the node (its icon and label) and stays inside the
// map, 10 units from its edges; the station list scrolls only where no place holds it.
TEST(SafetyPanel, LayoutBesideTheNode) {
  auto node_at = [](float px, float py) { return MapArea{px - 20, py - 20, px + 35, py + 40}; };  // wide label
  auto rect = [](const PanelLayout& l) { return MapArea{l.x, l.y, l.x + l.width, l.y + l.height}; };
  auto covers = [](const MapArea& a, const MapArea& b) {
    // The comparisons are strict, so rectangles that merely touch do not count as covering.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  };
  struct Case {
    const char* what;
    float px, py;
    PanelContent content;  // title width, title height, row width, row height, stations
    const char* side;      // where it lies: "right", "left", "below", "above"
    bool scrolls;
  };
  // In the two-column case one column of 30 would be 44 + 30 * 43 + 46 = 1380 units high, more
  // than the map. In the last case 15 rows need 735 units but only 437 lie below the node, and the
  // empty side leaves the chosen place unchecked.
  const Case cases[] = {
      {"a small panel to the right, past the label", 200, 500, {150, 44, 200, 43, 3}, "right", false},
      {"near the right edge: to the left", 800, 500, {150, 44, 200, 43, 3}, "left", false},
      {"too wide beside a centred node: below", 447, 300, {300, 44, 500, 43, 8}, "below", false},
      {"no room below: above", 447, 900, {300, 44, 500, 43, 8}, "above", false},
      {"many stations: two columns beside the node", 150, 500, {150, 44, 300, 43, 30}, "right", false},
      {"fits nowhere whole: the place showing most, scrolling", 447, 521, {300, 44, 500, 43, 15}, "", true},
  };
  const MapArea inner{kArea.left + 10, kArea.top + 10, kArea.right - 10, kArea.bottom - 10};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MapArea node = node_at(c.px, c.py);
    const PanelLayout l = layout_safety_panel(kArea, c.px, c.py, node, c.content);
    const MapArea r = rect(l);
    EXPECT_FALSE(covers(r, node));
    EXPECT_GE(r.left, inner.left);
    EXPECT_LE(r.right, inner.right);
    EXPECT_GE(r.top, inner.top);
    EXPECT_LE(r.bottom, inner.bottom);
    // Since the panel does not cover the node, one of the four sides must apply, and "above" is
    // what remains. A panel lying diagonally counts as right or left.
    const std::string side = r.left >= node.right ? "right" : r.right <= node.left ? "left"
                             : r.top >= node.bottom ? "below" : "above";
    if (*c.side) { EXPECT_EQ(side, c.side); }
    EXPECT_EQ(l.rows_shown < l.rows, c.scrolls);
    EXPECT_GE(l.columns * l.rows, static_cast<int>(c.content.stations));
    EXPECT_FLOAT_EQ(l.height, c.content.title_height + l.rows_shown * c.content.row_height + 46);
    // Columns are 18 units apart, with no gap after the last: two of 300 take 618, plus 24 around
    // them.
    EXPECT_GE(l.width, std::max(c.content.title_width, l.columns * (c.content.row_width + 18) - 18) + 24);
  }
  // The panel that leaves its node in sight where it stands goes where it always went.
  const PanelLayout plain = layout_safety_panel(kArea, 100, 300, MapArea{90, 290, 110, 310}, {100, 44, 150, 43, 2});
  float x, y;
  place_panel(kArea, 100, 300, plain.width, plain.height, x, y);
  EXPECT_FLOAT_EQ(plain.x, x);
  EXPECT_FLOAT_EQ(plain.y, y);
}

TEST(MapLabels, SizesTextsAndOverlap) {
  const NodeSizes n = node_sizes(6.01f);
  // The radius is 2 + 0.35 * zoom: 4.1035 at 6.01 and 6.9 at 14.
  EXPECT_NEAR(n.dot_radius, 4.1035f, 1e-4);
  EXPECT_NEAR(n.icon_side, 32.0f, 0.1f);
  EXPECT_NEAR(node_sizes(14).dot_radius, 6.9f, 1e-4);
  EXPECT_NEAR(node_sizes(14).label_size, 16.02f, 1e-3);
  EXPECT_NEAR(constellation_label_size(30), 22, 1e-4);
  EXPECT_NEAR(region_label_size(1), 12, 1e-4);
  EXPECT_EQ(security_label("Jita", 0.946f, " "), "Jita 0.9");
  EXPECT_EQ(security_label("Jita", 0.946f, "  "), "Jita  0.9");
  EXPECT_EQ(security_label("X", -0.26f, " "), "X -0.3");
  EXPECT_EQ(security_label("Egbinger", 0.0346f, "  "), "Egbinger  0.1");
  EXPECT_EQ(security_label("WF-1LM", -0.0019f, " "), "WF-1LM 0.0");

  const MapArea a{0, 0, 100, 20};
  struct O {
    MapArea b;
    bool want;
  };
  // A slight overlap is tolerated: 7 units across or 7.5 down is allowed, while 8 on both axes
  // counts. The last row lies wholly inside the first label.
  for (const O& c : {O{{93, 0, 193, 20}, false}, O{{92, 12, 192, 32}, true}, O{{92, 12.5f, 192, 32}, false},
                     O{{50, 5, 60, 15}, true}})
    EXPECT_EQ(labels_overlap(a, c.b), c.want) << c.b.left << "," << c.b.top;

  EXPECT_EQ(ticker_index(999999999, 7), 999999999u % 7);
  // An empty ticker list yields index 0 instead of a modulo by zero, so the caller must still
  // check for entries before using it.
  EXPECT_EQ(ticker_index(5, 0), 0u);
  EXPECT_FLOAT_EQ(glide_fraction(0.5f), 0.125f);
}

}  // namespace
}  // namespace korva
