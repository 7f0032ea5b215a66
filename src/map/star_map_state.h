// What the MAIN tab (the star map) keeps: the tables it draws from, made from the
// map data at start (area outlines moved inwards, their rectangles, resolved edges,
// the systems as drawn, descriptions by area name), the ticker's lines, the view
// (pan, zoom, the system chosen, the legend) and the draw cache.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/map_records.h"
#include "database/shared_readers.h"
#include "json/hash_map.h"
#include "map/star_map_cache.h"
#include "map_data/edge_resolution.h"
#include "shell/app.h"

namespace korva {

// One system as the star map draws it close up.
struct SystemNode {
  std::uint64_t system_id = 0;
  std::uint64_t region_id = 0;
  float x = 0;
  float y = 0;
  float security = 0;
  std::string name;
};

// An axis-aligned rectangle in normalised map coordinates. A region or
// constellation without points has no rectangle (empty), never infinities.
struct MapRect {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

using MapPolygon = std::vector<MapPoint>;

struct StarMapState {
  HashMap<std::uint64_t, std::vector<MapPolygon>> region_insets;
  HashMap<std::uint64_t, MapRect> region_bounds;         // regions with at least one point
  HashMap<std::uint64_t, MapRect> constellation_bounds;  // constellations with at least one point
  std::vector<ResolvedEdge> map_edges;
  std::vector<SystemNode> system_nodes;
  TextMap region_descs_by_name;         // upper-cased region name -> description
  TextMap constellation_descs_by_name;  // upper-cased constellation name -> description
  TextList ticker;
  std::string ticker_text;
  float ticker_offset = 0;
  float pan[2] = {0, 0};
  float zoom = 0.5f;
  bool first_show = true;
  bool legend_open = false;
  std::optional<std::uint64_t> selected_system;
  // Derived tables and reused scratch lists (rebuilt on demand).
  StarMapCache cache;
};

inline StarMapState& star_map_part(App& app) { return part_of(app.tabs.star_map); }
inline const StarMapState& star_map_part(const App& app) { return part_of(app.tabs.star_map); }

// A region outline moved inwards (fewer than 3 points: unchanged), in 32-bit floats.
MapPolygon inset_polygon(const MapPolygon& polygon);
// The rectangle around every point of every polygon; none without points.
std::optional<MapRect> polygon_bounds(const PolygonList& polygons);
// The tables the map draws from, made from the map data.
void build_star_map_tables(StarMapState& part, const MapDb& map);

}  // namespace korva
