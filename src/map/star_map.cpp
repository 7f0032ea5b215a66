#include "map/star_map.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "map/faction_colour_map.h"
#include "map/map_camera.h"
#include "database/unicode_text.h"
#include "map/map_draw.h"
#include "shell/app.h"
#include "shell/pack/data_pack.h"
#include "shell/texture_cache.h"
#include "shell/window_runner.h"
#include "shell/widgets/rich_text_paint.h"
#include "shell/widgets/text_styles.h"
#include "shell/widgets/faction_colour.h"
#include "shell/widgets/number_format.h"
#include "shell/widgets/tooltip.h"

namespace korva {
namespace {

constexpr const char* kTickerSeparator = "  ::  ";
constexpr const char* kNoTickerLine = "KORVA SUBNET  //  NO RECORDS LOADED";
const Colour kLegendGreen = rgb(120, 235, 140);

std::string pick_ticker_line(const TextList& lines) {
  if (lines.empty()) return kNoTickerLine;
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  std::uint64_t nanos = 0;
  if (since.count() > 0)
    nanos = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() %
                                       1000000000);
  return lines[ticker_index(nanos, lines.size())];
}

void draw_ticker(App& app) {
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  const float w = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  ImGui::Dummy(ImVec2(w, 30));
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  const ImVec2 p1(p0.x + w, p0.y + 30);
  dl.PushClipRect(p0, p1, true);
  dl.AddRectFilled(p0, p1, to_imu32(Colour{0, 0, 0, 238}));
  dl.AddLine(ImVec2(p0.x, p1.y - 0.5f), ImVec2(p1.x, p1.y - 0.5f), to_imu32(rgb(45, 45, 45)), 1);
  const FontFamily family = pack_has_asset("fonts/tickertext.ttf") ? FontFamily::Ticker : FontFamily::Proportional;
  const Colour colour = rgb(90, 235, 110);
  auto width = [&](std::string_view s) { return map_text(s, family, 13, colour).size.x; };
  if (app.ticker_text.empty()) {
    app.ticker_text = pick_ticker_line(app.ticker);
    app.ticker_offset = w;
  }
  for (int guard = 0; guard < 256 && app.ticker_offset + width(app.ticker_text) < 2 * w; ++guard)
    app.ticker_text += kTickerSeparator + pick_ticker_line(app.ticker);
  const std::size_t sep = app.ticker_text.find(kTickerSeparator);
  if (sep != std::string::npos) {
    const std::size_t cut = sep + 6;
    const float pw = width(std::string_view(app.ticker_text).substr(0, cut));
    if (app.ticker_offset + pw < 0) {
      app.ticker_text.erase(0, cut);
      app.ticker_offset += pw;
    }
  }
  app.ticker_offset -= std::min(ImGui::GetIO().DeltaTime, 0.1f) * 55;
  const TextLayout layout = map_text(app.ticker_text, family, 13, colour);
  if (!layout.text.empty())
    paint_text_layout(dl, ImVec2(p0.x + app.ticker_offset, (p0.y + p1.y) / 2 - layout.size.y / 2), layout);
  dl.PopClipRect();
}

struct Frame {
  MapCamera cam;
  ImDrawList* dl = nullptr;
  bool hovering = false;
  ImVec2 pointer{0, 0};
  bool clicked = false;
  ImVec2 at(float x, float y) const {
    ImVec2 p;
    cam.to_screen(x, y, p.x, p.y);
    return p;
  }
};

struct Hovered {
  std::uint64_t id = 0;
  ImVec2 pos;
};

void draw_camera_input(App& app, Frame& f) {
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const ImVec2 size(std::max(1.0f, avail.x), std::max(1.0f, avail.y));
  ImGui::InvisibleButton("##star_map", size);
  f.cam.area = MapArea{p0.x, p0.y, p0.x + size.x, p0.y + size.y};
  const ImGuiIO& io = ImGui::GetIO();
  f.hovering = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  f.pointer = io.MousePos;
  const float threshold = io.MouseDragThreshold;
  f.clicked = ImGui::IsItemDeactivated() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
              io.MouseDragMaxDistanceSqr[0] < threshold * threshold;
  f.cam.pan_x = app.map_pan[0];
  f.cam.pan_y = app.map_pan[1];
  f.cam.zoom = app.map_zoom;
  if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0)) {
    f.cam.pan_x += io.MouseDelta.x;
    f.cam.pan_y += io.MouseDelta.y;
  }
  if (f.hovering) zoom_about(f.cam, io.MouseWheel * kWheelNotchPoints, f.pointer.x, f.pointer.y);
  clamp_camera(f.cam);
  if (app.centre_on_pilot) {
    app.centre_on_pilot = false;
    if (app.pilot_system) {
      const auto it = app.map.systems.find(*app.pilot_system);
      if (it != app.map.systems.end()) centre_camera_on(f.cam, it->second.x, it->second.y);
    }
  }
  if (app.map_first_show) {
    app.map_first_show = false;
    f.cam.pan_y = pan_range_y(f.cam.area, f.cam.world_size()).upper;
  }
  app.map_pan[0] = f.cam.pan_x;
  app.map_pan[1] = f.cam.pan_y;
  app.map_zoom = f.cam.zoom;
}

void draw_background(const App& app, Frame& f) {
  const MapArea& a = f.cam.area;
  f.dl->AddRectFilled(ImVec2(a.left, a.top), ImVec2(a.right, a.bottom), to_imu32(rgb(6, 6, 6)));
  for (const auto& star : app.map.starfield) {
    const ImVec2 p = f.at(star.x, star.y);
    if (a.contains(p.x, p.y))
      f.dl->AddCircleFilled(p, star.radius, to_imu32(Colour{210, 220, 255, star.alpha}));
  }
}

std::uint64_t region_faction(const App& app, std::uint64_t region) {
  const auto it = app.map.regions.find(region);
  return it == app.map.regions.end() ? 0 : it->second.parent_id;
}

void draw_edges(const App& app, Frame& f) {
  if (f.cam.zoom < 1) return;
  const auto jumps_it = app.feeds.find("system_jumps");
  const FeedMap* jumps = jumps_it == app.feeds.end() ? nullptr : &jumps_it->second;
  auto jumps_of = [&](std::uint64_t id) -> double {
    const auto it = jumps->find(id);
    return it == jumps->end() ? 0.0 : static_cast<double>(it->second);
  };
  MapMesh shadow0, shadow, core0, core1;
  std::vector<TwoColourBand> bands;
  const Colour shade{0, 0, 0, 140};
  const MapArea& a = f.cam.area;
  for (const ResolvedEdge& e : app.map_edges) {
    const ImVec2 pa = f.at(e.ax, e.ay), pb = f.at(e.bx, e.by);
    if (!a.contains(pa.x, pa.y) && !a.contains(pb.x, pb.y)) continue;
    if (!edge_kind_shown(e.kind, f.cam.zoom)) continue;
    const double v = jumps ? std::min(jumps_of(e.system_a), jumps_of(e.system_b)) : 0.0;
    if (e.kind == 0) {
      add_segment_quad(shadow0, pa, pb, 3.5f, shade);
      add_segment_quad(core0, pa, pb, 1.1f, jumps ? traffic_band_colour(v) : rgb(60, 60, 60));
    } else if (e.kind == 1) {
      add_segment_quad(shadow, pa, pb, 3.9f, shade);
      add_segment_quad(core1, pa, pb, 1.5f, jumps ? traffic_band_colour(v) : rgb(95, 95, 95));
    } else {
      const float core = e.kind == 3 ? 3.0f : 2.1f;
      add_segment_quad(shadow, pa, pb, core + 2.4f, shade);
      bands.push_back({pa, pb, core, faction_map_colour(region_faction(app, e.group_b), e.group_b),
                       faction_map_colour(region_faction(app, e.group_a), e.group_a)});
    }
  }
  for (MapMesh* m : {&shadow0, &shadow, &core0, &core1}) add_mesh(*f.dl, *m);
  for (const TwoColourBand& b : bands) {
    MapMesh m;
    add_two_colour_band(m, b);
    add_mesh(*f.dl, m);
  }
}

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

bool bounds_off_screen(const HashMap<std::uint64_t, MapRect>& bounds, std::uint64_t id, const Frame& f) {
  const auto it = bounds.find(id);
  if (it == bounds.end()) return false;
  BoxAcc box;
  box.add(f.at(it->second.min_x, it->second.min_y));
  box.add(f.at(it->second.max_x, it->second.max_y));
  return !box.meets(f.cam.area);
}

std::vector<ImVec2> project(const Frame& f, const std::vector<MapPoint>& poly) {
  std::vector<ImVec2> out;
  out.reserve(poly.size());
  for (const MapPoint& p : poly) out.push_back(f.at(p.x, p.y));
  return out;
}

void add_triangles(const Frame& f, const PolygonList& tris, Colour c) {
  MapMesh m;
  for (const auto& t : tris)
    if (t.size() == 3) add_triangle(m, f.at(t[0].x, t[0].y), f.at(t[1].x, t[1].y), f.at(t[2].x, t[2].y), c);
  add_mesh(*f.dl, m);
}

struct AreaLabel {
  std::string name;
  ImVec2 pos;
  Colour colour;
  std::size_t triangles = 0;
};

void draw_constellations(const App& app, Frame& f, std::vector<AreaLabel>& labels) {
  if (!constellations_shown(f.cam.zoom)) return;
  const MapDb& map = app.map;
  for (const auto& [id, polys] : map.con_polys) {
    if (bounds_off_screen(app.constellation_bounds, id, f)) continue;
    const auto con = map.constellations.find(id);
    const std::uint64_t region = con == map.constellations.end() ? 0 : con->second.parent_id;
    const Colour light = lighten_channel_mix(faction_map_colour(region_faction(app, region), region));
    BoxAcc box;
    for (const auto& poly : polys) {
      if (poly.size() < 3) continue;
      const auto pts = project(f, poly);
      BoxAcc pbox;
      for (const ImVec2& p : pts) box.add(p), pbox.add(p);
      if (pbox.meets(f.cam.area))
        f.dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), to_imu32(light), ImDrawFlags_Closed, 0.8f);
    }
    const auto tris = map.con_tris.find(id);
    if (tris != map.con_tris.end()) add_triangles(f, tris->second, with_alpha(light, 20));
    if (!constellation_labels_shown(f.cam.zoom) || !box.meets(f.cam.area) || con == map.constellations.end())
      continue;
    const auto lp = map.con_label.find(id);
    const ImVec2 pos = lp != map.con_label.end() ? f.at(lp->second.x, lp->second.y)
                                                 : ImVec2((box.l + box.r) / 2, (box.t + box.b) / 2);
    labels.push_back({con->second.name, pos, rgb(150, 150, 150), 0});
  }
}

void draw_regions(const App& app, Frame& f, std::vector<AreaLabel>& labels) {
  if (!regions_shown(f.cam.zoom)) return;
  const MapDb& map = app.map;
  for (const auto& [id, polys] : map.region_polys) {
    if (bounds_off_screen(app.region_bounds, id, f)) continue;
    const auto owner_it = app.fw_owners.find(id);
    const Colour colour = faction_map_colour(owner_it == app.fw_owners.end() ? 0 : owner_it->second, id);
    const auto tris = map.region_tris.find(id);
    if (tris != map.region_tris.end()) add_triangles(f, tris->second, with_alpha(colour, 10));
    const auto insets = app.region_insets.find(id);
    BoxAcc box;
    for (std::size_t i = 0; i < polys.size(); ++i) {
      if (polys[i].size() < 3) continue;
      const auto pts = project(f, polys[i]);
      BoxAcc pbox;
      for (const ImVec2& p : pts) box.add(p), pbox.add(p);
      if (!pbox.meets(f.cam.area)) continue;
      if (insets != app.region_insets.end() && i < insets->second.size() &&
          insets->second[i].size() == polys[i].size()) {
        MapMesh rim;
        add_rim(rim, pts, project(f, insets->second[i]), with_alpha(colour, 55));
        add_mesh(*f.dl, rim);
      }
      f.dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), to_imu32(colour), ImDrawFlags_Closed, 1.6f);
    }
    const auto reg = map.regions.find(id);
    if (!box.meets(f.cam.area) || reg == map.regions.end()) continue;
    const auto lp = map.region_label.find(id);
    const ImVec2 pos = lp != map.region_label.end() ? f.at(lp->second.x, lp->second.y)
                                                    : ImVec2((box.l + box.r) / 2, (box.t + box.b) / 2);
    labels.push_back({reg->second.name, pos, colour, tris == map.region_tris.end() ? 0 : tris->second.size()});
  }
}

void paint_pack_image(ImDrawList& dl, std::string_view path, ImVec2 min, ImVec2 max, Colour tint = rgb(255, 255, 255)) {
  paint_texture(dl, pack_texture(path), min, max, to_imu32(tint));
}

const char* const kMilitiaIcons[4] = {"ui/caldarinode.png", "ui/minmatarnode.png", "ui/amarrnode.png",
                                      "ui/gallentenode.png"};
const char* const kFactionIcons[19] = {
    "ui/caldarinode.png", "ui/minmatarnode.png", "ui/amarrnode.png",   "ui/gallentenode.png", "ui/joviannode.png",
    "ui/concordnode.png", "ui/ammatarnode.png",  "ui/khanidnode.png",  "ui/nonenode.png",     "ui/guristasnode.png",
    "ui/angelnode.png",   "ui/nonenode.png",     "ui/nonenode.png",    "ui/orenode.png",      "ui/thukkernode.png",
    "ui/nonenode.png",    "ui/nonenode.png",     "ui/nonenode.png",    "ui/sanshanode.png"};

std::optional<Hovered> draw_nodes(const App& app, Frame& f) {
  if (!system_nodes_shown(f.cam.zoom)) return std::nullopt;
  const NodeSizes n = node_sizes(f.cam.zoom);
  const auto fw_it = app.feeds.find("fw_systems");
  const FeedMap* fw = fw_it == app.feeds.end() ? nullptr : &fw_it->second;
  struct Label {
    const SystemNode* node;
    ImVec2 pos;
  };
  std::vector<Label> labels;
  std::optional<Hovered> hovered;
  const bool mixed = pack_has_asset("ui/mixednode.png");
  for (const SystemNode& node : app.system_nodes) {
    const ImVec2 p = f.at(node.x, node.y);
    if (!f.cam.area.contains(p.x, p.y)) continue;
    const auto reg = app.map.regions.find(node.region_id);
    std::optional<std::uint64_t> occupier;
    if (fw) {
      const auto it = fw->find(node.system_id);
      if (it != fw->end()) occupier = it->second;
    }
    std::string_view icon = "ui/nonenode.png";
    if (occupier) {
      if (*occupier >= 500001 && *occupier <= 500004) icon = kMilitiaIcons[*occupier - 500001];
    } else if (reg != app.map.regions.end() && reg->second.name == "Syndicate") {
      icon = "ui/intakinode.png";
    } else if (reg != app.map.regions.end() && reg->second.parent_id >= 500001 && reg->second.parent_id <= 500019) {
      icon = kFactionIcons[reg->second.parent_id - 500001];
    }
    if (occupier && mixed) {
      const float h = 0.7f * n.icon_side;
      paint_pack_image(*f.dl, "ui/mixednode.png", ImVec2(p.x - h, p.y - h), ImVec2(p.x + h, p.y + h));
    }
    if (pack_has_asset(icon)) {
      const float h = n.icon_side / 2;
      paint_pack_image(*f.dl, icon, ImVec2(p.x - h, p.y - h), ImVec2(p.x + h, p.y + h));
    } else {
      f.dl->AddCircleFilled(p, n.dot_radius, to_imu32(security_colour(node.security)));
    }
    if (app.selected_system == node.system_id)
      f.dl->AddCircle(p, n.reach, IM_COL32_WHITE, 0, 1.5f);
    labels.push_back({&node, ImVec2(p.x, p.y + n.label_drop)});
    if (f.hovering) {
      const float dx = f.pointer.x - p.x, dy = f.pointer.y - p.y;
      if (dx * dx + dy * dy <= n.reach * n.reach) hovered = Hovered{node.system_id, p};
    }
  }
  std::stable_partition(labels.begin(), labels.end(),
                        [&](const Label& l) { return !hovered || l.node->system_id != hovered->id; });
  for (const Label& l : labels) {
    const TextLayout t = map_text(security_label(l.node->name, l.node->security, " "), FontFamily::Proportional,
                                  n.label_size, security_colour(l.node->security));
    const float w = t.size.x, h = t.size.y;
    f.dl->AddRectFilled(ImVec2(l.pos.x - (w + 6) / 2, l.pos.y - 1.5f), ImVec2(l.pos.x + (w + 6) / 2, l.pos.y + h + 1.5f),
                        to_imu32(Colour{0, 0, 0, 191}), 2);
    paint_text_layout(*f.dl, ImVec2(l.pos.x - w / 2, l.pos.y), t);
  }
  return hovered;
}

Response hover_area(const std::string& key, const ImRect& box) {
  const ImGuiID id = ImGui::GetID(key.c_str());
  ImGui::ItemAdd(box, id, nullptr, ImGuiItemFlags_NoNav);
  Response r;
  r.id = id;
  r.rect = box;
  r.hovered = ImGui::IsMouseHoveringRect(box.Min, box.Max) && ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  return r;
}

void draw_area_labels(const App& app, Frame& f, const std::vector<AreaLabel>& cons, std::vector<AreaLabel> regions) {
  std::vector<MapArea> placed;
  for (const AreaLabel& l : cons) {
    const TextLayout t = map_text(l.name, FontFamily::Proportional, constellation_label_size(f.cam.zoom), l.colour);
    const float w = t.size.x + 8, h = t.size.y + 4;
    const MapArea box{l.pos.x - w / 2, l.pos.y - h / 2, l.pos.x + w / 2, l.pos.y + h / 2};
    if (std::any_of(placed.begin(), placed.end(), [&](const MapArea& p) { return labels_overlap(box, p); })) continue;
    placed.push_back(box);
    f.dl->AddRectFilled(ImVec2(box.left, box.top), ImVec2(box.right, box.bottom), to_imu32(Colour{0, 0, 0, 191}), 2);
    paint_text_layout(*f.dl, ImVec2(box.left + 4, box.top + 2), t);
    const auto desc = app.constellation_descs_by_name.find(to_upper(l.name));
    if (desc != app.constellation_descs_by_name.end())
      show_tooltip(hover_area("conlbl" + l.name, ImRect(box.left, box.top, box.right, box.bottom)),
                   tip_text(desc->second));
  }
  std::stable_sort(regions.begin(), regions.end(),
                   [](const AreaLabel& a, const AreaLabel& b) { return a.triangles > b.triangles; });
  for (const AreaLabel& l : regions) {
    const TextLayout t = map_text(l.name, FontFamily::Proportional, region_label_size(f.cam.zoom), l.colour);
    const float w = t.size.x + 20, h = t.size.y + 14;
    const ImVec2 b0(l.pos.x - w / 2, l.pos.y - h / 2), b1(l.pos.x + w / 2, l.pos.y + h / 2);
    f.dl->AddRectFilled(b0, b1, to_imu32(Colour{0, 0, 0, static_cast<std::uint8_t>(l.colour.a * 191 / 255)}), 2);
    f.dl->AddRect(b0, b1, to_imu32(l.colour), 2, 0, 1);
    paint_text_layout(*f.dl, ImVec2(b0.x + 10, b0.y + 5), t);
    const auto desc = app.region_descs_by_name.find(to_upper(l.name));
    if (desc == app.region_descs_by_name.end()) continue;
    const std::string& text = desc->second;
    const Colour colour = l.colour;
    const std::string name = l.name;
    show_tooltip_body(hover_area("reglbl" + l.name, ImRect(b0, b1)), [&](float width) {
      show_label(style_text(14, true, name, colour));
      ImGui::Dummy(ImVec2(0, 4));
      show_label(tip_text(text), width);
    });
  }
}


void draw_pilot_marker(App& app, Frame& f) {
  if (!app.log_read || !app.character || !app.pilot_system) return;
  const auto it = app.map.systems.find(*app.pilot_system);
  if (it == app.map.systems.end()) return;
  ImVec2 pos = f.at(it->second.x, it->second.y);
  if (app.pilot_travel < 1)
    app.pilot_travel = std::min(app.pilot_travel + std::min(ImGui::GetIO().DeltaTime, 0.1f) / 1.1f, 1.0f);
  if (app.previous_pilot_system && app.pilot_travel < 1) {
    const auto prev = app.map.systems.find(*app.previous_pilot_system);
    if (prev != app.map.systems.end()) {
      const ImVec2 q = f.at(prev->second.x, prev->second.y);
      const float t = glide_fraction(app.pilot_travel);
      pos = ImVec2(q.x + t * (pos.x - q.x), q.y + t * (pos.y - q.y));
    }
  }
  if (!f.cam.area.contains(pos.x, pos.y)) return;
  const Colour green = rgb(60, 255, 90);
  if (pack_has_asset("ui/playerlocation.png"))
    paint_pack_image(*f.dl, "ui/playerlocation.png", ImVec2(pos.x - 17, pos.y - 17), ImVec2(pos.x + 17, pos.y + 17),
                     green);
  else
    f.dl->AddCircle(pos, 13.6f, to_imu32(green), 0, 2);
}

// A fixed overlay window holding one clickable rectangle; returns its response.
Response overlay_button(const char* id, ImVec2 pos, ImVec2 size) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::Begin(id, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
  ImGui::InvisibleButton("##hit", size);
  Response r = item_response();
  r.clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
  return r;
}

void end_overlay_button() {
  ImGui::End();
  ImGui::PopStyleVar(2);
}

void centre_text(ImDrawList& dl, ImVec2 centre, std::string_view text, TextStyleSpec font, Colour c) {
  const TextLayout t = map_text(text, font.family, font.size, c);
  paint_text_layout(dl, ImVec2(centre.x - t.size.x / 2, centre.y - t.size.y / 2), t);
}

void draw_follow_button(App& app, const Frame& f) {
  if (!app.log_read || !app.character) return;
  const Response r = overlay_button("korva_follow_toggle", ImVec2(f.cam.area.left + 10, f.cam.area.top + 10),
                                    ImVec2(30, 30));
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  const Colour c = app.follow_pilot ? rgb(60, 255, 90) : rgb(90, 90, 90);
  if (pack_has_asset("ui/enablelocation.png"))
    paint_pack_image(dl, "ui/enablelocation.png", r.rect.Min, r.rect.Max, c);
  else
    centre_text(dl, r.rect.GetCenter(), "@", bold_font(16), c);
  const char* card = !app.pilot_system   ? "No position yet: the log has not named a system"
                     : app.follow_pilot ? "Following the pilot"
                                        : "Centre on the pilot and follow";
  show_tooltip(r, tip_text(card));
  if (r.clicked) {
    app.follow_pilot = !app.follow_pilot;
    if (app.follow_pilot) app.centre_on_pilot = true;
  }
  end_overlay_button();
}

struct ServiceLook {
  const char* icon;
  Colour fallback;
};

ServiceLook service_look(std::uint32_t letter) {
  switch (letter) {
    case 'c': return {"ui/clone.png", rgb(60, 200, 70)};
    case 's': return {"ui/research.png", rgb(70, 110, 235)};
    case 'i': return {"ui/factory.png", rgb(235, 200, 40)};
    default: return {"ui/refining.png", rgb(220, 60, 50)};
  }
}

constexpr float kServiceCell = 25.8f;
constexpr float kServiceStep = 25.8f * 1.15f;

std::vector<std::uint32_t> utf8_letters(std::string_view s) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) out.push_back(c < 0x80 ? c : 0x80u);  // any non-ASCII letter draws as "other"
  }
  return out;
}

void draw_station_services(ImDrawList& dl, std::string_view letters, float x, float y) {
  for (std::uint32_t letter : utf8_letters(letters)) {
    const ServiceLook look = service_look(letter);
    const ImVec2 a(x, y), b(x + kServiceCell, y + kServiceCell);
    if (pack_has_asset(look.icon)) paint_pack_image(dl, look.icon, a, b);
    else dl.AddRectFilled(a, b, to_imu32(look.fallback), 1);
    x += kServiceStep;
  }
}

std::string service_union(const std::vector<StationEntry>& stations) {
  std::string all;
  for (const auto& s : stations) all += s.services;
  std::string out;
  for (char c : {'r', 'i', 's', 'c'})
    if (all.find(c) != std::string::npos) out += c;
  return out;
}

std::uint32_t losses_of(const KillCountsMap& m, std::uint64_t id) {
  const auto it = m.find(id);
  return it == m.end() ? 0 : it->second.ship_kills + it->second.pod_kills;
}

void draw_safety_panel(const App& app, Frame& f, const Hovered& hovered) {
  const MapDb& map = app.map;
  const auto sys = map.systems.find(hovered.id);
  if (sys == map.systems.end()) return;
  const SystemEntry& e = sys->second;
  auto name_of = [](const HashMap<std::uint64_t, AreaEntry>& m, std::uint64_t id) {
    const auto it = m.find(id);
    return it == m.end() ? std::string() : it->second.name;
  };
  const TextLayout line1 = map_text(security_label(e.name, e.security, "  "), FontFamily::Proportional, 18, kTipTextColour);
  const TextLayout line2 = map_text(name_of(map.constellations, e.constellation_id) + " / " +
                                        name_of(map.regions, e.region_id),
                                    FontFamily::Proportional, 18, kTipTextColour);
  const float T = line1.size.y + line2.size.y, M = std::max(line1.size.x, line2.size.x);
  static const std::vector<StationEntry> kNone;
  const auto st_it = map.stations.find(hovered.id);
  const std::vector<StationEntry>& stations = st_it == map.stations.end() ? kNone : st_it->second;
  const Colour faded{158, 144, 116, 179};
  struct Row {
    TextLayout name, detail;
  };
  std::vector<Row> rows;
  float K = 0;
  for (const auto& s : stations) {
    Row r{map_text(s.name, FontFamily::Proportional, 16.9f, faded),
          map_text(s.detail, FontFamily::Proportional, 16.9f, faction_colour(s.faction))};
    const float n = static_cast<float>(utf8_letters(s.services).size());
    K = std::max({K, r.name.size.x + 8 + n * kServiceStep, r.detail.size.x});
    rows.push_back(std::move(r));
  }
  const float H = rows.empty() ? 0 : rows[0].name.size.y + rows[0].detail.size.y + 9;
  const std::string all = service_union(stations);
  const float u = static_cast<float>(all.size());
  const StationGrid grid = station_grid(stations.size(), f.cam.area.height() - 70 - T, H);
  const float W = std::max({M + (u * kServiceStep + 16) + 26 + 96, grid.columns * (K + 18) - 18, K}) + 24;
  const float Hp = T + grid.rows * H + 46;
  float x = 0, y = 0;
  place_panel(f.cam.area, hovered.pos.x, hovered.pos.y, W, Hp, x, y);
  ImDrawList& dl = *f.dl;
  dl.AddRectFilled(ImVec2(x, y), ImVec2(x + W, y + Hp), to_imu32(Colour{0, 0, 0, 230}), 3);
  dl.AddRect(ImVec2(x, y), ImVec2(x + W, y + Hp), to_imu32(rgb(70, 70, 70)), 3, 0, 1);
  const float cx = x + 12;
  float cy = y + 12;
  paint_text_layout(dl, ImVec2(cx, cy), line1);
  draw_station_services(dl, all, cx + line1.size.x + 16, cy + (line1.size.y - kServiceCell) / 2 - 4);
  cy += line1.size.y;
  paint_text_layout(dl, ImVec2(cx, cy), line2);
  cy += line2.size.y;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int col = static_cast<int>(i) / grid.rows, row = static_cast<int>(i) % grid.rows;
    const float sx = cx + col * (K + 18), sy = cy + row * H + 3;
    const float ly = std::round(sy) + 0.5f;
    dl.AddLine(ImVec2(sx, ly), ImVec2(sx + std::min(K, 110.0f), ly), to_imu32(rgb(65, 65, 65)), 1);
    paint_text_layout(dl, ImVec2(sx, sy + 6), rows[i].name);
    draw_station_services(dl, stations[i].services, sx + rows[i].name.size.x + 8,
                          sy + 6 + (rows[i].name.size.y - kServiceCell) / 2 - 3);
    paint_text_layout(dl, ImVec2(sx, sy + 6 + rows[i].name.size.y), rows[i].detail);
  }
  const auto avg_it = app.kills_avg.find(hovered.id);
  const KillsTrend trend = kills_trend(losses_of(app.kills_now, hovered.id), losses_of(app.kills_prev, hovered.id),
                                       avg_it == app.kills_avg.end() ? 0.0 : avg_it->second.mean);
  const char* icon = trend == KillsTrend::Falling ? "ui/safe.png"
                     : trend == KillsTrend::Steady ? "ui/unsafe.png"
                                                   : "ui/dangerous.png";
  if (pack_has_asset(icon)) paint_pack_image(dl, icon, ImVec2(x + W - 32, y + 6), ImVec2(x + W - 6, y + 32));
  const auto now_it = app.kills_now.find(hovered.id);
  const KillCounts now = now_it == app.kills_now.end() ? KillCounts{} : now_it->second;
  const FontFamily loss_family = pack_has_asset("fonts/boldtext.ttf") ? FontFamily::Bold : FontFamily::Proportional;
  RichText losses;
  RunStyle st;
  st.family = loss_family;
  st.size = 13;
  st.colour = rgb(235, 210, 70);
  losses.append(std::to_string(now.ship_kills), st);
  st.colour = rgb(150, 255, 150);
  losses.append("  :  ", st);
  st.colour = rgb(220, 70, 60);
  losses.append(std::to_string(now.pod_kills), st);
  const TextLayout lt = layout_gui_text(losses);
  paint_text_layout(dl, ImVec2(x + W - 46 - lt.size.x, y + 19 - lt.size.y / 2), lt);
  const auto jumps_feed = app.feeds.find("system_jumps");
  if (jumps_feed != app.feeds.end()) {
    const auto j = jumps_feed->second.find(hovered.id);
    if (j != jumps_feed->second.end() && j->second != 0) {
      if (pack_has_asset("ui/jumps.png"))
        paint_pack_image(dl, "ui/jumps.png", ImVec2(x + W - 26, y + Hp - 26), ImVec2(x + W - 8, y + Hp - 8));
      const TextStyleSpec font = bold_font(14);
      const TextLayout jt = map_text(format_thousands(j->second), font.family, font.size, kTipTextColour);
      paint_text_layout(dl, ImVec2(x + W - 31 - jt.size.x, y + Hp - 17 - jt.size.y / 2), jt);
    }
  }
}

const char* const kTrendRows[3][2] = {
    {"ui/safe.png", "kills falling"}, {"ui/unsafe.png", "kills steady"}, {"ui/dangerous.png", "kills rising"}};
const char* const kServiceRows[4][2] = {{"r", "refining"}, {"i", "industry"}, {"s", "researching"}, {"c", "cloning"}};
struct SecurityRow {
  const char* text;
  float sample;
};
const SecurityRow kSecurityRows[5] = {
    {"1.0 to 0.9", 0.95f}, {"0.8 to 0.5", 0.6f}, {"0.4 to 0.1", 0.35f}, {"0.0 to -0.4", -0.2f}, {"-0.5 and below", -0.8f}};

void draw_legend(App& app, Frame& f) {
  const FontFamily header = pack_has_asset("fonts/boldtext.ttf") ? FontFamily::Bold : FontFamily::Proportional;
  auto regular = [](std::string_view s, Colour c = rgb(120, 235, 140)) {
    return map_text(s, FontFamily::Proportional, 13.75f, c);
  };
  auto head = [&](std::string_view s) { return map_text(s, header, 13.75f, kLegendGreen); };
  auto wid = [&](std::string_view s) { return regular(s).size.x; };
  float lw = std::max(wid("SYSTEM SAFETY"), wid("STATION SERVICES"));
  for (const auto& r : kTrendRows) lw = std::max(lw, 33.8f + wid(r[1]));
  for (const auto& r : kServiceRows) lw = std::max(lw, 33.8f + wid(r[1]));
  float rw = std::max({wid("SECURITY"), wid("GATE TRAFFIC, JUMPS/HR"), wid("PVP Losses:"),
                       wid("Hulls") + wid(" : ") + wid("Pods")});
  for (const auto& r : kSecurityRows) rw = std::max(rw, 34 + wid(r.text));
  for (const auto& b : kTrafficBands) rw = std::max(rw, 34 + wid(b.label));
  const bool open = app.map_legend_open;
  const float bw = open ? lw + 22 + rw + 20 : 140, bh = open ? 324 : 30;
  const float R = f.cam.area.right - 8, B = f.cam.area.bottom - 8, L = R - bw;
  ImDrawList& dl = *f.dl;
  dl.AddRectFilled(ImVec2(L, B - bh), ImVec2(R, B), to_imu32(Colour{0, 0, 0, 170}), 3);
  dl.AddRect(ImVec2(L, B - bh), ImVec2(R, B), to_imu32(rgb(60, 150, 80)), 3, 0, 1);
  if (open) {
    const float xl = L + 10, xr = R - 10 - rw;
    paint_text_layout(dl, ImVec2(xl, B - 277.6f), head("SYSTEM SAFETY"));
    float y = B - 259.6f;
    for (const auto& r : kTrendRows) {
      if (pack_has_asset(r[0])) paint_pack_image(dl, r[0], ImVec2(xl, y), ImVec2(xl + kServiceCell, y + kServiceCell));
      paint_text_layout(dl, ImVec2(xl + 33.8f, y + 5.9f), regular(r[1]));
      y += 28.8f;
    }
    paint_text_layout(dl, ImVec2(xl, B - 165.2f), head("STATION SERVICES"));
    y = B - 147.2f;
    for (const auto& r : kServiceRows) {
      draw_station_services(dl, r[0], xl, y);
      paint_text_layout(dl, ImVec2(xl + 33.8f, y + 5.9f), regular(r[1]));
      y += 28.8f;
    }
    auto swatch = [&](float yy, Colour c) {
      dl.AddRectFilled(ImVec2(xr, yy + 5), ImVec2(xr + 26, yy + 13), to_imu32(c), 1);
    };
    paint_text_layout(dl, ImVec2(xr, B - 314), head("SECURITY"));
    y = B - 296;
    for (const auto& r : kSecurityRows) {
      swatch(y, security_colour(r.sample));
      paint_text_layout(dl, ImVec2(xr + 34, y), regular(r.text));
      y += 18;
    }
    paint_text_layout(dl, ImVec2(xr, B - 200), head("GATE TRAFFIC, JUMPS/HR"));
    y = B - 182;
    for (const auto& b : kTrafficBands) {
      swatch(y, traffic_band_colour(b.lower));
      paint_text_layout(dl, ImVec2(xr + 34, y), regular(b.label));
      y += 18;
    }
    paint_text_layout(dl, ImVec2(xr, B - 68), regular("PVP Losses:"));
    const Colour yellow = rgb(235, 210, 70), red = rgb(220, 70, 60);
    const float hulls = wid("Hulls"), sep = wid(" : ");
    paint_text_layout(dl, ImVec2(xr, B - 50), regular("Hulls", yellow));
    paint_text_layout(dl, ImVec2(xr + hulls, B - 50), regular(" : "));
    paint_text_layout(dl, ImVec2(xr + hulls + sep, B - 50), regular("Pods", red));
    const TextLayout xt = regular("X", yellow), yt = regular("Y", red);
    paint_text_layout(dl, ImVec2(xr + (hulls - xt.size.x) / 2, B - 32), xt);
    paint_text_layout(dl, ImVec2(xr + hulls, B - 32), regular(":"));
    paint_text_layout(dl, ImVec2(xr + hulls + sep + (wid("Pods") - yt.size.x) / 2, B - 32), yt);
  }
  const Response bar = overlay_button("korva_legend_toggle", ImVec2(L + 3, B - 25), ImVec2(bw - 6, 22));
  ImDrawList& bl = *ImGui::GetWindowDrawList();
  const TextLayout title = head("LEGEND");
  const ImVec2 c = bar.rect.GetCenter();
  paint_text_layout(bl, ImVec2(bar.rect.Min.x + 6, c.y - title.size.y / 2), title);
  const char* icon = open ? "collapse.png" : "expand.png";
  const ImVec2 ic(bar.rect.Max.x - 14, c.y);
  if (pack_has_asset(icon))
    paint_pack_image(bl, icon, ImVec2(ic.x - 11, ic.y - 11), ImVec2(ic.x + 11, ic.y + 11), kLegendGreen);
  else
    centre_text(bl, ic, open ? "v" : "^", bold_font(14), kLegendGreen);
  if (bar.clicked) app.map_legend_open = !app.map_legend_open;
  end_overlay_button();
}

int utc_year() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  return tm.tm_year + 1900;
}

void draw_decorations(Frame& f) {
  ImDrawList& dl = *f.dl;
  const MapArea& a = f.cam.area;
  const MapArea wide{a.left - 200, a.top - 200, a.right + 200, a.bottom + 200};
  const Colour grey = rgb(105, 105, 105);
  ImVec2 p = f.at(1.02f, 0.93f);
  p.x -= 100;
  if (wide.contains(p.x, p.y)) {
    const TextLayout t = map_text("INTERGALACTIC SPACE", FontFamily::Proportional, 13, grey);
    paint_text_layout(dl, ImVec2(p.x, p.y - t.size.y), t);
  }
  p = f.at(-0.02f, 0.05f);
  p.x += 100;
  if (wide.contains(p.x, p.y)) {
    const TextLayout t = map_text("TO GALACTIC CORE", FontFamily::Proportional, 13, grey);
    paint_text_layout(dl, ImVec2(p.x - t.size.x, p.y), t);
  }
  request_continuous_frames();
  const Colour title_colour = rgb(160, 210, 170);
  const TextStyleSpec big = bold_font(34), era_font = bold_font(22);
  const ImVec2 anchor = f.at(-0.06f, 1.1f);
  const TextLayout title = map_text("NEW EDEN", big.family, big.size, title_colour);
  paint_text_layout(dl, ImVec2(anchor.x, anchor.y - title.size.y), title);
  const std::string era = "CIRCA " + std::to_string(utc_year() - 1898) + " YC";
  paint_text_layout(dl, ImVec2(anchor.x, anchor.y + 4), map_text(era, era_font.family, era_font.size, title_colour));
  const TextLayout hint =
      map_text("DRAG TO PAN   MOUSE WHEEL TO ZOOM", FontFamily::Monospace, 11, rgb(120, 120, 120));
  const ImVec2 hp(a.right - 10 - hint.size.x, a.top + 8);
  dl.AddRectFilled(ImVec2(hp.x - 5, hp.y - 5), ImVec2(hp.x + hint.size.x + 5, hp.y + hint.size.y + 5),
                   to_imu32(Colour{0, 0, 0, 191}), 3);
  paint_text_layout(dl, hp, hint);
}

}  // namespace

void draw_star_map(App& app) {
  ImGui::PushID("star_map");
  draw_ticker(app);
  ImGui::Dummy(ImVec2(0, 4));
  Frame f;
  draw_camera_input(app, f);
  f.dl = ImGui::GetWindowDrawList();
  const MapArea& a = f.cam.area;
  f.dl->PushClipRect(ImVec2(a.left, a.top), ImVec2(a.right, a.bottom), true);
  draw_background(app, f);
  draw_edges(app, f);
  std::vector<AreaLabel> con_labels, region_labels;
  draw_constellations(app, f, con_labels);
  draw_regions(app, f, region_labels);
  f.dl->PopClipRect();
  f.dl->PushClipRect(ImVec2(a.left, a.top), ImVec2(a.right, a.bottom), false);
  const std::optional<Hovered> hovered = draw_nodes(app, f);
  draw_area_labels(app, f, con_labels, std::move(region_labels));
  draw_pilot_marker(app, f);
  if (hovered) draw_safety_panel(app, f, *hovered);
  if (hovered && f.clicked) app.selected_system = hovered->id;
  draw_follow_button(app, f);
  draw_legend(app, f);
  draw_decorations(f);
  f.dl->PopClipRect();
  ImGui::PopID();
}

}  // namespace korva
