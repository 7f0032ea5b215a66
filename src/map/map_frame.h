// What the star map's layers share within one frame: the camera, the painter, the
// pointer and the cache, and the layer functions draw_star_map calls in order.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include <imgui.h>

#include "map/map_camera.h"
#include "map/star_map_cache.h"
#include "text/font_registry.h"

namespace korva {

struct App;

struct MapFrame {
  MapCamera cam;
  ImDrawList* dl = nullptr;
  bool hovering = false;
  ImVec2 pointer{0, 0};
  bool pressed = false;  // the primary button went down on the map this frame
  bool clicked = false;  // ... and came up this frame without a drag past the threshold
  StarMapCache* cache = nullptr;
  ImVec2 at(float x, float y) const {
    ImVec2 p;
    cam.to_screen(x, y, p.x, p.y);
    return p;
  }
};

struct HoveredSystem {
  std::uint64_t id = 0;
  ImVec2 pos;
  MapArea node;  // what the node covers on screen: its icon (or dot) and its label
};

// A system id kept by the GUI between frames under `key`, in the map's id scope.
void keep_system(const char* key, std::optional<std::uint64_t> system);
std::optional<std::uint64_t> kept_system(const char* key);

// The station list of the last drawn panel: its system (none: no panel last frame),
// how many rows are scrolled away and at most (0 when the whole list is in sight).
// Kept by the GUI between frames, in the map's id scope: the panel itself is drawn
// anew every frame.
struct PanelScroll {
  std::optional<std::uint64_t> system;
  int offset = 0;
  int last = 0;
};
PanelScroll panel_scroll();
void set_panel_scroll(const PanelScroll& scroll);
// The wheel's notches over the map while a panel's list is longer than it shows:
// down scrolls the list down to its end, up scrolls it back to its start, a row a
// notch. Returns the notches left for the zoom.
float take_panel_wheel(float notches);

// Brings the cache up to date with the App's tables and feeds.
void refresh_star_map_cache(App& app);

// Layers, in drawing order.
void draw_map_background(const App& app, MapFrame& f);
void draw_gate_edges(const App& app, MapFrame& f);
void draw_constellation_shapes(const App& app, MapFrame& f);
void draw_region_shapes(const App& app, MapFrame& f);
std::optional<HoveredSystem> draw_system_nodes(const App& app, MapFrame& f);
void draw_area_labels(const App& app, MapFrame& f);
void draw_pilot_marker(App& app, MapFrame& f);
void draw_safety_panel(const App& app, MapFrame& f, const HoveredSystem& hovered);
void draw_follow_button(App& app, MapFrame& f);
void draw_legend(App& app, MapFrame& f);
void draw_decorations(MapFrame& f);

// One cell per letter (UTF-8 characters), 29.67 apart: the service's icon, or its
// coloured square when the icon is not packed.
void draw_station_services(ImDrawList& dl, StarMapCache& cache, std::string_view letters, float x, float y);
inline constexpr float kServiceCell = 25.8f;
inline constexpr float kServiceStep = 25.8f * 1.15f;

}  // namespace korva
