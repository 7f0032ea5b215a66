// The star map's camera and the small rules of its layers: projection, zoom and
// pan limits, what shows at which zoom, colour ramps and the safety panel's trend.
// Plain maths, no GUI context.
#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/colour.h"

namespace korva {

struct MapArea {
  float left = 0, top = 0, right = 0, bottom = 0;
  float width() const { return right - left; }
  float height() const { return bottom - top; }
  float cx() const { return (left + right) / 2; }
  float cy() const { return (top + bottom) / 2; }
  bool contains(float x, float y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

inline constexpr float kMinMapZoom = 0.5f;
inline constexpr float kMaxMapZoom = 14.0f;
inline constexpr float kWheelNotchPoints = 50.0f;

struct MapCamera {
  MapArea area;
  float pan_x = 0, pan_y = 0;
  float zoom = kMinMapZoom;

  float world_size() const { return std::min(area.width(), area.height()) * 1.6f * zoom; }
  // Normalised map position (y upward) to screen.
  void to_screen(float x, float y, float& sx, float& sy) const {
    const float w = world_size();
    sx = area.cx() + pan_x + w * (x - 0.5f);
    sy = area.cy() + pan_y + w * (0.5f - y);
  }
};

struct PanRange {
  float lower = 0, upper = 0;
};
PanRange pan_range_x(const MapArea& area, float world_size);
PanRange pan_range_y(const MapArea& area, float world_size);
// Clamped into the range, or the midpoint when the range is empty.
float clamp_pan(float value, PanRange range);

// Wheel zoom by `scroll` points about pointer (px, py): changes zoom and pan.
void zoom_about(MapCamera& cam, float scroll, float px, float py);
// Both pan axes clamped for the camera's zoom.
void clamp_camera(MapCamera& cam);
// Pan that puts normalised (x, y) at the area's centre, clamped.
void centre_camera_on(MapCamera& cam, float x, float y);

// Which layers show at a zoom.
bool constellations_shown(float zoom);
bool constellation_labels_shown(float zoom);
bool regions_shown(float zoom);
bool system_nodes_shown(float zoom);
bool edge_kind_shown(std::uint8_t kind, float zoom);

// Gate traffic: the colour of the last band whose lower bound v reaches.
struct TrafficBand {
  double lower;
  Colour colour;
  const char* label;
};
extern const TrafficBand kTrafficBands[6];
Colour traffic_band_colour(double jumps);
// The security status as the game shows it, in tenths: rounded to one decimal, half away
// from zero, never -0.0, and 0 < s < 0.05 shows 0.1 (the game's own display rule).
int security_tenths(float security);
// That shown value as text: "0.9", "0.1", "0.0", "-0.3".
std::string security_text(float security);
// The security colours by shown value, highest first: a system takes the colour of the
// first band whose lowest value its shown value reaches; the legend shows these rows.
struct SecurityBand {
  int lowest_tenths;
  Colour colour;
  const char* label;
};
extern const SecurityBand kSecurityBands[7];
Colour security_colour(float security);
// A constellation's colour: every channel lightened by 35 % towards white.
Colour lighten_channel_mix(Colour base);

enum class KillsTrend { Falling, Steady, Rising };
KillsTrend kills_trend(std::uint32_t now, std::uint32_t prev, double avg);

// Node sizes at zoom z.
struct NodeSizes {
  float dot_radius, reach, icon_side, label_drop, label_size;
};
NodeSizes node_sizes(float zoom);
float constellation_label_size(float zoom);
float region_label_size(float zoom);

// "Jita 0.9": the name, `separator` and `security_text`.
std::string security_label(std::string_view name, float security, std::string_view separator);
void append_security_label(std::string& out, std::string_view name, float security, std::string_view separator);

// Constellation label overlap, both boxes shrunk by 4 on every side.
bool labels_overlap(const MapArea& a, const MapArea& b);

// Safety panel station columns.
struct StationGrid {
  int rows_fit = 1, columns = 1, rows = 1;
};
StationGrid station_grid(std::size_t stations, float available, float row_height);

// Ticker index from the sub-second nanoseconds of the clock.
std::size_t ticker_index(std::uint64_t sub_second_nanos, std::size_t count);

// Panel position beside node (px, py) inside the area.
void place_panel(const MapArea& area, float px, float py, float w, float h, float& x, float& y);

// The safety panel's content, measured: the width its title block needs without
// stations (the names, the union row, the trend and the losses), the titles' height
// T, the widest station row K, the height H of a station row, and the station count.
struct PanelContent {
  float title_width = 0;
  float title_height = 0;
  float row_width = 0;
  float row_height = 0;
  std::size_t stations = 0;
};
// Where the panel goes and how its stations are laid out: the rectangle, the station
// grid (columns, rows of a column) and how many rows are in sight (fewer than `rows`
// when the station list scrolls).
struct PanelLayout {
  float x = 0, y = 0, width = 0, height = 0;
  int columns = 1, rows = 1, rows_shown = 1;
};
// The panel of the node at (px, py), whose icon and label cover `node`: where
// place_panel puts it when it leaves the node in sight; otherwise beside the node
// (right, then left), or below or above it, in the first of these places where the
// whole panel fits, its stations in as many columns as that room takes; where none
// does, in the place that shows the most stations, the rest scrolling. A panel that
// fits nowhere without covering the node goes where place_panel puts it.
PanelLayout layout_safety_panel(const MapArea& area, float px, float py, const MapArea& node, const PanelContent& c);

// Cubic ease of the pilot marker's glide.
float glide_fraction(float travel);

}  // namespace korva
