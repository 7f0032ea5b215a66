// The map's lower layers: background, starfield, gate edges, constellation and
// region shapes, and their labels with hover cards.
#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "map/map_draw.h"
#include "map/map_frame.h"
#include "map/map_text.h"
#include "map/star_map_state.h"
#include "map_data/faction_colour_map.h"
#include "shell/app.h"
#include "text/game_markup.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"
#include "text/widget_probe.h"
#include "ui/theme_colours.h"
#include "ui/tooltip.h"

namespace korva {

namespace {

// Screen bounding box grown point by point. `any` tells an empty box from one at the origin;
// without it the first point would be joined to (0, 0). An empty box meets nothing, and boxes that
// only touch do meet.
struct BoxAcc {
  bool any = false;
  float l = 0, t = 0, r = 0, b = 0;
  void add(ImVec2 p) {
    if (!any) {
      l = r = p.x;
      t = b = p.y;
      any = true;
      return;
    }
    l = std::min(l, p.x), r = std::max(r, p.x), t = std::min(t, p.y), b = std::max(b, p.y);
  }
  bool meets(const MapArea& a) const { return any && r >= a.left && l <= a.right && b >= a.top && t <= a.bottom; }
};

// Cheap test before a whole area is projected. Two opposite corners are enough because the camera
// only scales and shifts; it flips y, so min_y lands lower on screen, and BoxAcc puts the sides in
// order again. An area without stored bounds counts as visible and is left to the outline test.
bool bounds_off_screen(const HashMap<std::uint64_t, MapRect>& bounds, std::uint64_t id, const MapFrame& f) {
  const auto it = bounds.find(id);
  if (it == bounds.end()) return false;
  BoxAcc box;
  box.add(f.at(it->second.min_x, it->second.min_y));
  box.add(f.at(it->second.max_x, it->second.max_y));
  return !box.meets(f.cam.area);
}

// Projects the polygon into `out` (its room reused).
void project(const MapFrame& f, const std::vector<MapPoint>& poly, std::vector<ImVec2>& out) {
  out.clear();
  for (const MapPoint& p : poly) out.push_back(f.at(p.x, p.y));
}

// Projects an outline of at least 3 points into `out`, adding its points to the
// area's box; true when the outline's own screen box meets the map.
bool project_outline(const MapFrame& f, const std::vector<MapPoint>& poly, std::vector<ImVec2>& out, BoxAcc& box) {
  if (poly.size() < 3) return false;
  project(f, poly, out);
  BoxAcc own;
  // `box` takes the points of outlines outside the map too, so the middle used for a label covers
  // the whole area and not just its visible parts.
  for (const ImVec2& p : out) box.add(p), own.add(p);
  return own.meets(f.cam.area);
}

// The label point when there is one, else the middle of the area's screen box.
ImVec2 label_position(const MapFrame& f, const MapPoint* point, const BoxAcc& box) {
  // An empty box would give (0, 0); the callers rule that out by requiring box.meets first.
  return point ? f.at(point->x, point->y) : ImVec2((box.l + box.r) / 2, (box.t + box.b) / 2);
}

// Every point list of exactly three points as one filled triangle.
void add_polygon_triangles(const MapFrame& f, const PolygonList& tris, Colour colour) {
  // Counted ahead because ShapeWriter reserves by count. The loop below must skip by the same
  // test, as each begun shape needs exactly three vertices.
  std::size_t count = 0;
  for (const auto& t : tris) count += t.size() == 3 ? 1 : 0;
  if (count == 0) return;
  const ImU32 c = to_imu32(colour);
  ShapeWriter out(*f.dl, 3, kTrianglePattern, count);
  for (const auto& t : tris) {
    if (t.size() != 3) continue;
    out.begin_shape();
    for (const MapPoint& p : t) out.vertex(f.at(p.x, p.y), c);
  }
}

template <class T>
const T* find_in(const HashMap<std::uint64_t, T>& m, std::uint64_t id) {
  const auto it = m.find(id);
  return it == m.end() ? nullptr : &it->second;
}

// The hover-only interaction of a label box, its id made from `prefix` and the name.
Response hover_area(std::string& id_text, std::string_view prefix, std::string_view name, const ImRect& box) {
  // The prefix keeps a constellation and a region of the same name from sharing an id.
  id_text.assign(prefix);
  id_text.append(name);
  const ImGuiID id = ImGui::GetID(id_text.c_str());
  ImGui::ItemAdd(box, id, nullptr, ImGuiItemFlags_NoNav);
  Response r;
  r.id = id;
  r.rect = box;
  // Hovering is tested on the rectangle directly and the item is never made active, so a label
  // takes no press or drag away from the map. The flag keeps the hover alive while another item is
  // held.
  r.hovered = ImGui::IsMouseHoveringRect(box.Min, box.Max) &&
              ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  return r;
}

// A region's parent_id serves as its faction; an unknown region gives faction 0.
std::uint64_t region_faction(const MapDb& map, std::uint64_t region) {
  const AreaEntry* entry = find_in(map.regions, region);
  return entry ? entry->parent_id : 0;
}

// A region's or constellation's description in a hover card: the game's markup
// (italics, bold, breaks) drawn as such, never its tags as text.
void show_area_description(std::string_view text, float width) {
  show_rich_label(layout_game_markup(text, kBodyTextSize, kTipTextColour), width);
}

}  // namespace

void draw_map_background(const App& app, MapFrame& f) {
  const MapArea& a = f.cam.area;
  f.dl->AddRectFilled(ImVec2(a.left, a.top), ImVec2(a.right, a.bottom), to_imu32(colours::map_backdrop));
  for (const auto& star : app.map.starfield) {
    // Stars go through the same camera as the systems, so they move and spread with pan and zoom,
    // while their radius stays fixed in pixels.
    const ImVec2 p = f.at(star.x, star.y);
    if (a.contains(p.x, p.y)) f.dl->AddCircleFilled(p, star.radius, to_imu32(with_alpha(colours::map_star, star.alpha)));
  }
}

// Works in two passes: the first collects the edges to draw and counts them by kind, the second
// writes them in batches from that list. The order of batches is the drawing order, so no shadow
// covers the core of another edge.
void draw_gate_edges(const App& app, MapFrame& f) {
  const StarMapState& part = star_map_part(app);
  if (f.cam.zoom < 1) return;
  StarMapCache& c = *f.cache;
  const MapArea& a = f.cam.area;
  std::vector<VisibleEdge>& shown = c.visible_edges;
  shown.clear();
  std::size_t kind0 = 0, kind1 = 0, two_colour = 0;
  for (std::size_t i = 0; i < part.map_edges.size(); ++i) {
    const ResolvedEdge& e = part.map_edges[i];
    const ImVec2 pa = f.at(e.ax, e.ay), pb = f.at(e.bx, e.by);
    // One end inside the area is enough to keep an edge.
    if (!a.contains(pa.x, pa.y) && !a.contains(pb.x, pb.y)) continue;
    if (!edge_kind_shown(e.kind, f.cam.zoom)) continue;
    ImVec2 corners[4];
    if (!segment_corners(pa, pb, 1, corners)) continue;  // too short: neither shadow nor core adds anything
    // The index is kept because the cache's colour arrays run parallel to map_edges.
    shown.push_back(VisibleEdge{pa, pb, static_cast<std::uint32_t>(i)});
    (e.kind == 0 ? kind0 : e.kind == 1 ? kind1 : two_colour) += 1;
  }
  if (shown.empty()) return;
  const ImU32 shade = to_imu32(colours::map_shade);
  auto kind_of = [&](const VisibleEdge& v) { return part.map_edges[v.edge].kind; };
  auto core_width = [](std::uint8_t kind) { return kind == 3 ? 3.0f : 2.1f; };
  // Batches in order: kind-0 shadows, common shadows, kind-0 cores, kind-1 cores.
  auto batch = [&](std::size_t count, auto&& wanted, auto&& width, auto&& colour) {
    if (count == 0) return;
    ShapeWriter out(*f.dl, 4, kQuadPattern, count);
    for (const VisibleEdge& v : shown) {
      const std::uint8_t kind = kind_of(v);
      if (!wanted(kind)) continue;
      ImVec2 corners[4];
      segment_corners(v.a, v.b, width(kind), corners);
      const ImU32 col = colour(v);
      write_band(out, corners, col, col);
    }
  };
  auto shade_of = [&](const VisibleEdge&) { return shade; };
  auto core_of = [&](const VisibleEdge& v) { return c.core[v.edge]; };
  batch(kind0, [](std::uint8_t k) { return k == 0; }, [](std::uint8_t) { return 3.5f; }, shade_of);
  // Each shadow is 2.4 wider than its core, 1.2 on either side: 3.5 over 1.1 for kind 0, 3.9 over
  // 1.5 for kind 1, 5.4 over 3 for kind 3 and 4.5 over 2.1 for other kinds.
  batch(kind1 + two_colour, [](std::uint8_t k) { return k != 0; },
        [&](std::uint8_t k) { return k == 1 ? 3.9f : core_width(k) + 2.4f; }, shade_of);
  batch(kind0, [](std::uint8_t k) { return k == 0; }, [](std::uint8_t) { return 1.1f; }, core_of);
  batch(kind1, [](std::uint8_t k) { return k == 1; }, [](std::uint8_t) { return 1.5f; }, core_of);
  // Two-colour cores last, in edge order, blending from one end's colour to the other's.
  if (two_colour == 0) return;
  ShapeWriter out(*f.dl, 4, kQuadPattern, two_colour);
  for (const VisibleEdge& v : shown) {
    const std::uint8_t kind = kind_of(v);
    if (kind < 2) continue;
    ImVec2 corners[4];
    segment_corners(v.a, v.b, core_width(kind), corners);
    // segment_corners was given a first, so corners 0 and 1 lie at end a and must take its colour;
    // the blend comes from interpolation between the vertices.
    write_band(out, corners, c.band_at_a[v.edge], c.band_at_b[v.edge]);
  }
}

void draw_constellation_shapes(const App& app, MapFrame& f) {
  const StarMapState& part = star_map_part(app);
  StarMapCache& c = *f.cache;
  // Cleared before the zoom test, since draw_area_labels reads this list later in the frame and
  // would otherwise show labels of a hidden layer.
  c.con_labels.clear();
  if (!constellations_shown(f.cam.zoom)) return;
  const MapDb& map = app.map;
  for (const auto& [id, polys] : map.con_polys) {
    if (bounds_off_screen(part.constellation_bounds, id, f)) continue;
    const auto con = map.constellations.find(id);
    const Colour* cached = find_in(c.con_colour, id);
    // A constellation missing from the table counts as one of region 0.
    const Colour light = cached ? *cached : lighten_channel_mix(faction_map_colour(region_faction(map, 0), 0));
    BoxAcc box;
    // Each outline is drawn before the next is projected, because they all share c.points.
    for (const auto& poly : polys)
      if (project_outline(f, poly, c.points, box))
        f.dl->AddPolyline(c.points.data(), static_cast<int>(c.points.size()), to_imu32(light), ImDrawFlags_Closed,
                          0.8f);
    if (const PolygonList* tris = find_in(map.con_tris, id)) add_polygon_triangles(f, *tris, with_alpha(light, 20));
    // The name comes from the constellation table, so shapes without an entry there are drawn but
    // get no label.
    if (!constellation_labels_shown(f.cam.zoom) || !box.meets(f.cam.area) || con == map.constellations.end())
      continue;
    const ImVec2 pos = label_position(f, find_in(map.con_label, id), box);
    c.con_labels.push_back(AreaLabel{con->second.name, pos, colours::constellation_label, 0, id});
  }
}

void draw_region_shapes(const App& app, MapFrame& f) {
  const StarMapState& part = star_map_part(app);
  StarMapCache& c = *f.cache;
  c.region_labels.clear();
  if (!regions_shown(f.cam.zoom)) return;
  const MapDb& map = app.map;
  for (const auto& [id, polys] : map.region_polys) {
    if (bounds_off_screen(part.region_bounds, id, f)) continue;
    const Colour* cached = find_in(c.region_colour, id);
    // The owner is looked up only when no colour is cached; a region without one falls back to
    // owner 0.
    const std::uint64_t* owner = cached ? nullptr : find_in(app.fw_owners, id);
    const Colour colour = cached ? *cached : faction_map_colour(owner ? *owner : 0, id);
    const PolygonList* tris = find_in(map.region_tris, id);
    if (tris) add_polygon_triangles(f, *tris, with_alpha(colour, 10));
    const std::vector<MapPolygon>* insets = find_in(part.region_insets, id);
    BoxAcc box;
    for (std::size_t i = 0; i < polys.size(); ++i) {
      if (!project_outline(f, polys[i], c.points, box)) continue;
      // Insets pair with outlines by index, and their points one to one, so both sizes are checked
      // before add_rim joins them. They need a buffer of their own because c.points is still in
      // use for the rim and the border line.
      if (insets && i < insets->size() && (*insets)[i].size() == polys[i].size()) {
        project(f, (*insets)[i], c.inset_points);
        add_rim(*f.dl, c.points, c.inset_points, with_alpha(colour, 55));
      }
      f.dl->AddPolyline(c.points.data(), static_cast<int>(c.points.size()), to_imu32(colour), ImDrawFlags_Closed,
                        1.6f);
    }
    const auto reg = map.regions.find(id);
    if (!box.meets(f.cam.area) || reg == map.regions.end()) continue;
    const ImVec2 pos = label_position(f, find_in(map.region_label, id), box);
    // The triangle count stands in for the region's size when draw_area_labels orders the labels.
    c.region_labels.push_back(AreaLabel{reg->second.name, pos, colour, tris ? tris->size() : 0, id});
  }
}

// Uses the label lists filled by the two shape layers, so it must run after them in the same
// frame. Region labels come second and lie over the constellation labels; they are not tested for
// overlap.
void draw_area_labels(const App& app, MapFrame& f) {
  (void)app;
  StarMapCache& c = *f.cache;
  c.placed.clear();
  for (const AreaLabel& l : c.con_labels) {
    const MapLine t = map_line(l.name, FontFamily::Proportional, constellation_label_size(f.cam.zoom), l.colour);
    // Padding of 4 at each side and 2 above and below, matching the text offset used when
    // painting: a text of 60 by 14 gets a box of 68 by 18.
    const float w = t.size.x + 8, h = t.size.y + 4;
    const MapArea box{l.pos.x - w / 2, l.pos.y - h / 2, l.pos.x + w / 2, l.pos.y + h / 2};
    // First come, first placed: a label that overlaps one already placed is dropped for this
    // frame, with its hover card. As both boxes are shrunk by 4, an overlap of 6 still passes:
    // right edge 100 becomes 96, left edge 94 becomes 98.
    if (std::any_of(c.placed.begin(), c.placed.end(),
                    [&](const ImVec4& p) { return labels_overlap(box, MapArea{p.x, p.y, p.z, p.w}); }))
      continue;
    c.placed.push_back(ImVec4(box.left, box.top, box.right, box.bottom));
    f.dl->AddRectFilled(ImVec2(box.left, box.top), ImVec2(box.right, box.bottom), to_imu32(colours::label_backing), 2);
    probe_cover(ImRect(box.left, box.top, box.right, box.bottom));
    paint_map_line(*f.dl, ImVec2(box.left + 4, box.top + 2), t);
    const std::string* const* desc = find_in(c.con_desc, l.id);
    // Both tests are needed: the id may have no entry, or its entry may hold a null pointer.
    if (desc && *desc) {
      const Response r = hover_area(c.id_text, "conlbl", l.name, ImRect(box.left, box.top, box.right, box.bottom));
      if (r.hovered)
        show_tooltip_body(r, [&](float width) { show_area_description(**desc, width); });
    }
  }
  // Regions with more triangles first, so smaller regions' labels lie on top; equal
  // counts keep their collection order.
  std::vector<AreaLabel>& regions = c.region_labels;
  // Insertion sort in place; the strict comparison is what keeps equal counts in order. Counts 5,
  // 9, 9, 2 become 9, 9, 5, 2 with the two nines unswapped.
  for (std::size_t i = 1; i < regions.size(); ++i)
    for (std::size_t j = i; j > 0 && regions[j - 1].triangles < regions[j].triangles; --j)
      std::swap(regions[j - 1], regions[j]);
  for (const AreaLabel& l : regions) {
    const MapLine t = map_line(l.name, FontFamily::Proportional, region_label_size(f.cam.zoom), l.colour);
    // The text starts 10 from the left and 5 from the top, which leaves 9 below it: a text of 80
    // by 16 gets a box of 100 by 30.
    const float w = t.size.x + 20, h = t.size.y + 14;
    const ImVec2 b0(l.pos.x - w / 2, l.pos.y - h / 2), b1(l.pos.x + w / 2, l.pos.y + h / 2);
    // The backing follows the label's own alpha at about three quarters: 255 gives 191, 128 gives
    // 95.
    f.dl->AddRectFilled(b0, b1, to_imu32(with_alpha(colours::black, static_cast<std::uint8_t>(l.colour.a * 191 / 255))), 2);
    probe_cover(ImRect(b0, b1));
    f.dl->AddRect(b0, b1, to_imu32(l.colour), 2, 0, 1);
    paint_map_line(*f.dl, ImVec2(b0.x + 10, b0.y + 5), t);
    const std::string* const* desc = find_in(c.region_desc, l.id);
    // The label is already painted here; without a description it just gets no hover area.
    if (!desc || !*desc) continue;
    const Response r = hover_area(c.id_text, "reglbl", l.name, ImRect(b0, b1));
    if (!r.hovered) continue;
    const std::string& text = **desc;
    const Colour colour = l.colour;
    const std::string_view name = l.name;
    show_tooltip_body(r, [&](float width) {
      show_label(style_text(14, true, name, colour));
      ImGui::Dummy(ImVec2(0, 4));
      show_area_description(text, width);
    });
  }
}

}  // namespace korva
