/*
 * The star map's arithmetic: camera limits and zoom, what shows at which zoom, colours and label
 * sizes, and where the safety panel goes. The functions share no changing state; the camera
 * functions edit the camera they are given. zoom_about leaves the pan unclamped, so clamp_camera
 * has to follow it, while centre_camera_on clamps for itself. The panel is tried near the pointer
 * first and moves to the free room around the node when it does not fit there.
 */
#include "map/map_camera.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "ui/theme_colours.h"

namespace korva {

// Symmetric about 0. For an area 800 wide and a world of 1000 it gives -170 to 170; for a world of
// 500 the ends cross (90 and -90), which clamp_pan handles.
PanRange pan_range_x(const MapArea& area, float w) {
  const float hw = area.width() / 2;
  return {hw - 50 - 0.52f * w, 50 - hw + 0.52f * w};
}

// Not symmetric: the ends add up to 50, so a world too small to pan rests at 25 rather than 0.
PanRange pan_range_y(const MapArea& area, float w) {
  const float hh = area.height() / 2;
  return {hh - 100 - 0.5f * w, 150 - hh + 0.5f * w};
}

float clamp_pan(float value, PanRange r) {
  // std::clamp needs ordered bounds, so crossed ones take the midpoint instead.
  if (r.upper >= r.lower) return std::clamp(value, r.lower, r.upper);
  return (r.lower + r.upper) / 2;
}

void zoom_about(MapCamera& cam, float scroll, float px, float py) {
  if (scroll == 0 || !std::isfinite(scroll)) return;
  const float old_zoom = cam.zoom;
  const float new_zoom = std::clamp(old_zoom * (1 + 0.0015f * scroll), kMinMapZoom, kMaxMapZoom);
  cam.zoom = new_zoom;
  // Uses the zoom after clamping, so at a limit the factor is 0 and the pan stays put. Otherwise
  // the point under the pointer holds still: from pan 0, doubling the zoom with the pointer 100
  // right of centre gives pan -100, and the point lands at 200 - 100.
  const float f = new_zoom / old_zoom - 1;
  cam.pan_x -= (px - cam.area.cx() - cam.pan_x) * f;
  cam.pan_y -= (py - cam.area.cy() - cam.pan_y) * f;
}

void clamp_camera(MapCamera& cam) {
  const float w = cam.world_size();
  cam.pan_x = clamp_pan(cam.pan_x, pan_range_x(cam.area, w));
  cam.pan_y = clamp_pan(cam.pan_y, pan_range_y(cam.area, w));
}

void centre_camera_on(MapCamera& cam, float x, float y) {
  const float w = cam.world_size();
  // The axes take opposite signs: with a world of 1000, x 0.75 asks for a pan of -250 and y 0.75
  // for 250, before clamping.
  cam.pan_x = clamp_pan(-w * (x - 0.5f), pan_range_x(cam.area, w));
  cam.pan_y = clamp_pan(w * (y - 0.5f), pan_range_y(cam.area, w));
}

bool constellations_shown(float z) { return z > 2; }
bool constellation_labels_shown(float z) { return z > 2 && z <= 10; }
// Regions end at exactly 6, where system nodes take over just above it, so the two do not show
// together.
bool regions_shown(float z) { return z <= 6; }
bool system_nodes_shown(float z) { return z > 6; }

// Kind 0 appears with the system nodes and kind 1 with the constellations; other kinds show from
// zoom 1.
bool edge_kind_shown(std::uint8_t kind, float z) {
  if (z < 1) return false;
  if (kind == 0) return z > 6;
  if (kind == 1) return z > 2;
  return true;
}

// Must stay in ascending order, because the look-up keeps the last band whose lower bound is
// reached.
const TrafficBand kTrafficBands[6] = {
    {0, colours::kills_under_5, "under 5"},        {5, colours::kills_5_to_39, "5 to 39"},
    {40, colours::kills_40_to_149, "40 to 149"},     {150, colours::kills_150_to_499, "150 to 499"},
    {500, colours::kills_500_to_1999, "500 to 1999"},   {2000, colours::kills_2000_and_above, "2000 and above"},
};

Colour traffic_band_colour(double v) {
  Colour c = kTrafficBands[0].colour;
  for (const auto& band : kTrafficBands)
    if (v >= band.lower) c = band.colour;
  return c;
}

int security_tenths(float security) {
  // As the game shows it: a system above 0 never reads 0.0, whatever it rounds to.
  if (security > 0 && security < 0.05f) return 1;
  // Half away from zero; the small lift keeps 0.45 (stored as 0.4499999...) a 0.5.
  const double tenths = std::floor(std::abs(static_cast<double>(security)) * 10 + 0.5 + 1e-4);
  // The cap keeps the conversion within int for huge input.
  const int magnitude = static_cast<int>(std::min(tenths, 1e6));
  return security < 0 ? -magnitude : magnitude;
}

std::string security_text(float security) {
  const int tenths = security_tenths(security);
  // The sign is written apart, since -5 / 10 is 0 and would lose it: -5 gives "-0.5".
  std::string out = tenths < 0 ? "-" : "";
  out += std::to_string(std::abs(tenths) / 10);
  out += '.';
  out += static_cast<char>('0' + std::abs(tenths) % 10);
  return out;
}

// Must stay in descending order, as the first match wins. The INT_MIN entry catches whatever is
// left.
const SecurityBand kSecurityBands[7] = {
    {9, colours::security_1_0, "1.0 to 0.9"},   {7, colours::security_0_8, "0.8 to 0.7"},
    {5, colours::security_0_6, "0.6 to 0.5"},   {3, colours::security_0_4, "0.4 to 0.3"},
    {1, colours::security_0_2, "0.2 to 0.1"},   {-4, colours::security_0_0, "0.0 to -0.4"},
    {INT_MIN, colours::security_negative, "-0.5 and below"},
};

Colour security_colour(float s) {
  const int tenths = security_tenths(s);
  for (const auto& band : kSecurityBands)
    if (tenths >= band.lowest_tenths) return band.colour;
  return kSecurityBands[6].colour;
}

Colour lighten_channel_mix(Colour base) {
  auto up = [](std::uint8_t c) {
    // Moves a channel 35% of the way to 255 and drops the fraction: 100 becomes 154.
    const float v = std::clamp(c + 0.35f * (255.0f - c), 0.0f, 255.0f);
    return static_cast<std::uint8_t>(v);
  };
  return rgb(up(base.r), up(base.g), up(base.b));
}

KillsTrend kills_trend(std::uint32_t now, std::uint32_t prev, double avg) {
  // A drop is tested first, so it counts as falling even above the average. With equal counts the
  // average decides: 5 after 5 rises against 4 and is steady against 6.
  if (now == 0 || now < prev) return KillsTrend::Falling;
  if (now > avg || now > prev) return KillsTrend::Rising;
  return KillsTrend::Steady;
}

NodeSizes node_sizes(float z) {
  NodeSizes n{};
  // The dot stops growing near zoom 14.3, and with it the sizes derived from it. The label's own
  // cap is reached at zoom 21.
  n.dot_radius = std::min(0.35f * z + 2, 7.0f);
  n.reach = n.dot_radius + 3;
  n.icon_side = 7.8f * n.dot_radius;
  n.label_drop = 0.55f * n.icon_side + 6;
  n.label_size = std::min(9 * (1 + 0.06f * (z - 1)), 19.8f);
  return n;
}

float constellation_label_size(float z) { return std::min(10 * (1 + 0.06f * (z - 1)), 22.0f); }
float region_label_size(float z) { return std::min(12 * (1 + 0.06f * (z - 1)), 26.4f); }

void append_security_label(std::string& out, std::string_view name, float security, std::string_view separator) {
  out += name;
  out += separator;
  out += security_text(security);
}

std::string security_label(std::string_view name, float security, std::string_view separator) {
  std::string out;
  append_security_label(out, name, security, separator);
  return out;
}

bool labels_overlap(const MapArea& a, const MapArea& b) {
  // Each box is shrunk by 4 on every side, so labels may cross by less than 8 before they count as
  // overlapping.
  return a.right - 4 >= b.left + 4 && b.right - 4 >= a.left + 4 && a.bottom - 4 >= b.top + 4 &&
         b.bottom - 4 >= a.top + 4;
}

StationGrid station_grid(std::size_t stations, float available, float h) {
  StationGrid g;
  g.rows_fit = h > 0 ? std::max(1, static_cast<int>(std::floor(std::max(available, h) / h))) : 1;
  const int n = static_cast<int>(stations);
  g.columns = std::max(1, (n + g.rows_fit - 1) / g.rows_fit);
  // Rows are worked out again from the columns to even out the grid: 5 stations with room for 4
  // rows need 2 columns, and then 3 rows do.
  g.rows = std::max(1, (n + g.columns - 1) / g.columns);
  return g;
}

std::size_t ticker_index(std::uint64_t nanos, std::size_t count) {
  return count == 0 ? 0 : static_cast<std::size_t>(nanos % count);
}

void place_panel(const MapArea& a, float px, float py, float w, float h, float& x, float& y) {
  auto clamp_both = [&] {
    if (x < a.left + 10) x = a.left + 10;
    else if (x + w > a.right - 10) x = a.right - 10 - w;
    if (y < a.top + 10) y = a.top + 10;
    else if (y + h > a.bottom - 10) y = a.bottom - 10 - h;
  };
  x = px + 20;
  if (x + w > a.right - 10) x = px - 20 - w;
  y = py - 6;
  clamp_both();
  // Clamping can push the panel under the pointer. It then goes 16 below it, or above it when
  // there is no room below.
  if (px >= x && px <= x + w && py >= y && py <= y + h) {
    y = py + 16;
    if (py + 16 + h > a.bottom - 10) y = py - 16 - h;
    clamp_both();
  }
}

namespace {

bool overlaps(const MapArea& a, const MapArea& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

float panel_width(const PanelContent& c, int columns) {
  // Columns have gaps of 18 between them but none after the last: three of 100 take 336, plus 24
  // of padding.
  return std::max({c.title_width, columns * (c.row_width + 18) - 18, c.row_width}) + 24;
}

float panel_height(const PanelContent& c, int rows) { return c.title_height + rows * c.row_height + 46; }

// The panel laid out inside `room`: the narrowest grid that shows every station,
// else the widest grid the room takes with as many rows in sight as fit. Empty
// (width 0) when not even one column or one row fits.
PanelLayout fit_panel(const PanelContent& c, const MapArea& room) {
  PanelLayout best;
  const int n = std::max(1, static_cast<int>(c.stations));
  for (int columns = 1; columns <= n; ++columns) {
    const float w = panel_width(c, columns);
    if (w > room.width()) break;
    const int rows = (n + columns - 1) / columns;
    int shown = rows;
    if (c.row_height > 0 && panel_height(c, rows) > room.height())
      shown = static_cast<int>(std::floor((room.height() - c.title_height - 46) / c.row_height));
    // Too few rows fit at this width, but more columns need fewer rows, so the search goes on.
    if (shown < 1 || panel_height(c, shown) > room.height()) continue;
    best = PanelLayout{0, 0, w, panel_height(c, shown), columns, rows, shown};
    // The first grid that shows all rows is the narrowest. With 6 stations and room for 2 rows,
    // one and two columns fall short and three columns stop the search.
    if (shown == rows) break;
  }
  return best;
}

int stations_shown(const PanelLayout& l, std::size_t stations) {
  // The last row may be part empty: 5 stations in 3 rows of 2 count as 5, not 6.
  return std::min(static_cast<int>(stations), l.rows_shown * l.columns);
}

}  // namespace

PanelLayout layout_safety_panel(const MapArea& a, float px, float py, const MapArea& node, const PanelContent& c) {
  // The 70 covers panel_height's fixed 46 and leaves 24, enough for the margins of 10 at top and
  // bottom.
  const StationGrid grid = station_grid(c.stations, a.height() - 70 - c.title_height, c.row_height);
  PanelLayout panel{0, 0, panel_width(c, grid.columns), panel_height(c, grid.rows), grid.columns, grid.rows, grid.rows};
  place_panel(a, px, py, panel.width, panel.height, panel.x, panel.y);
  const MapArea inner{a.left + 10, a.top + 10, a.right - 10, a.bottom - 10};
  auto in_area = [&](const PanelLayout& l) {
    return l.x >= inner.left - 0.01f && l.x + l.width <= inner.right + 0.01f && l.y >= inner.top - 0.01f &&
           l.y + l.height <= inner.bottom + 0.01f;
  };
  if (in_area(panel) && !overlaps(MapArea{panel.x, panel.y, panel.x + panel.width, panel.y + panel.height}, node))
    return panel;

  // Beside the node, then under and over it: the room on each side, kept clear of it.
  const float right = std::max(px + 20, node.right + 4), left = std::min(px - 20, node.left - 4);
  const float below = std::max(py + 16, node.bottom + 4), above = std::min(py - 16, node.top - 4);
  const MapArea rooms[] = {{right, inner.top, inner.right, inner.bottom},
                           {inner.left, inner.top, left, inner.bottom},
                           {inner.left, below, inner.right, inner.bottom},
                           {inner.left, inner.top, inner.right, above}};
  std::optional<PanelLayout> chosen;
  for (int side = 0; side < 4; ++side) {
    const MapArea& room = rooms[side];
    if (room.width() <= 0 || room.height() <= 0) continue;
    PanelLayout l = fit_panel(c, room);
    if (l.width <= 0) continue;
    const bool beside = side < 2;
    if (beside) {
      l.x = side == 0 ? room.left : room.right - l.width;
      // fit_panel keeps the height within the room, so these bounds are in order.
      l.y = std::clamp(py - 6, room.top, room.bottom - l.height);
    } else {
      l.x = std::clamp(px + 20 + l.width > inner.right ? px - 20 - l.width : px + 20, room.left, room.right - l.width);
      l.y = side == 2 ? room.top : room.bottom - l.height;
    }
    if (l.rows_shown == l.rows) return l;
    // Strictly more stations are needed to replace an earlier side, so ties keep the order right,
    // left, below, above.
    if (!chosen || stations_shown(l, c.stations) > stations_shown(*chosen, c.stations)) chosen = l;
  }
  // When no side has room for even one row, the first placement is used although it may cover the
  // node.
  return chosen ? *chosen : panel;
}

// Starts slowly and speeds up: halfway through the time it has covered 0.125 of the way.
float glide_fraction(float t) { return t * t * t; }

}  // namespace korva
