/*
 * Fills a StarMapState from the map data: inset outlines, bounding rectangles, resolved edges, a
 * flat list of systems, and descriptions keyed by upper-cased name. The insets and systems are
 * appended, so the state passed in should have empty tables; a second run would double them.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "json/unicode_text.h"
#include "map/star_map_state.h"

namespace korva {

namespace {

float length(float x, float y) { return std::sqrt(x * x + y * y); }

}  // namespace

MapPolygon inset_polygon(const MapPolygon& polygon) {
  const std::size_t n = polygon.size();
  if (n < 3) return polygon;
  // Sums twice the signed area, of which only the sign is used: it gives the winding, so that
  // inwards is right for outlines listed in either direction. The unit square (0,0), (1,0), (1,1),
  // (0,1) sums to 2, so s is 1.
  float area = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const MapPoint& p = polygon[i];
    const MapPoint& q = polygon[(i + 1) % n];
    area += p.x * q.y - p.y * q.x;
  }
  const float s = area >= 0.0f ? 1.0f : -1.0f;
  MapPolygon out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const MapPoint& a = polygon[(i + n - 1) % n];
    const MapPoint& c = polygon[i];
    const MapPoint& b = polygon[(i + 1) % n];
    const float ux = c.x - a.x, uy = c.y - a.y;
    const float vx = b.x - c.x, vy = b.y - c.y;
    // Repeated points make an edge of length 0. The floor avoids dividing by zero and leaves that
    // edge a zero normal, so the other edge alone sets the direction.
    const float lu = std::max(length(ux, uy), 0.000001f);
    const float lv = std::max(length(vx, vy), 0.000001f);
    // Unit normals of the two edges at the corner, turned inwards by s. The edge from (0,0) to
    // (1,0) with s = 1 gives (0,1), which points into the square.
    const float gx = s * -uy / lu, gy = s * ux / lu;
    const float hx = s * -vy / lv, hy = s * vx / lv;
    const float sx = gx + hx, sy = gy + hy;
    const float ls = std::max(length(sx, sy), 0.000001f);
    const float mx = sx / ls, my = sy / ls;
    const float dot = gx * mx + gy * my;
    // Dividing by the cosine between normal and bisector keeps both edges 0.0055 from the old
    // ones. At a right angle the cosine is 0.707 and d about 0.0078, moving corner (0,0) to
    // (0.0055, 0.0055). The floor of 0.35 stops sharp corners from shooting far away.
    const float d = std::min(0.0055f / std::max(std::fabs(dot), 0.35f), 0.0165f);
    out[i] = MapPoint{c.x + d * mx, c.y + d * my};
  }
  return out;
}

std::optional<MapRect> polygon_bounds(const PolygonList& polygons) {
  constexpr float big = std::numeric_limits<float>::max();
  // Starts inside out, so the first real coordinate becomes both minimum and maximum.
  MapRect r{big, big, -big, -big};
  bool any_x = false, any_y = false;
  for (const auto& polygon : polygons) {
    for (const MapPoint& p : polygon) {
      // A coordinate that is not a number leaves the rectangle as it is.
      if (p.x < r.min_x) r.min_x = p.x;
      if (p.x > r.max_x) r.max_x = p.x;
      if (p.y < r.min_y) r.min_y = p.y;
      if (p.y > r.max_y) r.max_y = p.y;
      any_x = any_x || !std::isnan(p.x);
      any_y = any_y || !std::isnan(p.y);
    }
  }
  // Without a number on both axes the rectangle would still be inside out on one of them.
  if (!any_x || !any_y) return std::nullopt;
  return r;
}

void build_star_map_tables(StarMapState& part, const MapDb& map) {
  for (const auto& [region_id, polygons] : map.region_polys) {
    auto& insets = part.region_insets[region_id];
    insets.reserve(polygons.size());
    for (const auto& polygon : polygons) insets.push_back(inset_polygon(polygon));
    if (auto bounds = polygon_bounds(polygons)) part.region_bounds[region_id] = *bounds;
  }
  for (const auto& [con_id, polygons] : map.con_polys)
    if (auto bounds = polygon_bounds(polygons)) part.constellation_bounds[con_id] = *bounds;

  part.map_edges = resolve_all_edges(map);
  part.system_nodes.reserve(map.systems.size());
  for (const auto& [system_id, system] : map.systems)
    part.system_nodes.push_back({system_id, system.region_id, system.x, system.y, system.security, system.name});

  // Texts for ids the map does not name are dropped. Areas with the same upper-cased name share
  // one entry, and the last one visited wins.
  for (const auto& [region_id, text] : map.region_desc) {
    if (const auto region = map.regions.find(region_id); region != map.regions.end())
      part.region_descs_by_name[to_upper(region->second.name)] = text;
  }
  for (const auto& [con_id, text] : map.con_desc) {
    if (const auto con = map.constellations.find(con_id); con != map.constellations.end())
      part.constellation_descs_by_name[to_upper(con->second.name)] = text;
  }
}

}  // namespace korva
