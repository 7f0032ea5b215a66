// The panel of the hovered system: names, stations with their services, the kills
// trend with the losses, and the gate jumps of the last hour.
#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>

#include "map/map_draw.h"
#include "map/map_frame.h"
#include "map/map_text.h"
#include "shell/app.h"
#include "text/number_format.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"
#include "text/widget_probe.h"
#include "ui/faction_colour.h"
#include "ui/theme_colours.h"

namespace korva {

namespace {

struct ServiceLook {
  MapAsset icon;
  Colour fallback;
};

ServiceLook service_look(char32_t letter) {
  switch (letter) {
    case 'c': return {MapAsset::Clone, colours::station_clone};
    case 's': return {MapAsset::Research, colours::station_research};
    case 'i': return {MapAsset::Factory, colours::station_factory};
    default: return {MapAsset::Refining, colours::station_refining};
  }
}

// UTF-8 characters (a continuation byte starts none).
std::size_t letter_count(std::string_view s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

// The union row: r, i, s and c, in this order, each only when some station has it.
std::string_view service_union(const std::vector<StationEntry>& stations, char (&out)[5]) {
  std::size_t n = 0;
  for (char c : {'r', 'i', 's', 'c'}) {
    const bool any = std::any_of(stations.begin(), stations.end(),
                                 [&](const StationEntry& s) { return s.services.find(c) != std::string::npos; });
    if (any) out[n++] = c;
  }
  return std::string_view(out, n);
}

std::uint32_t losses_of(const KillCountsMap& m, std::uint64_t id) {
  const auto it = m.find(id);
  return it == m.end() ? 0 : it->second.ship_kills + it->second.pod_kills;
}

// The station name colour: the hover-card text faded to 70 %, a premultiplied figure.
const Colour kStationNameColour = colours::map_station_name;

constexpr Colour kScrollTrack = colours::scroll_track;
constexpr Colour kScrollThumb = colours::hint_grey;

}  // namespace

PanelScroll panel_scroll() {
  const ImGuiStorage& storage = *ImGui::GetStateStorage();
  return PanelScroll{kept_system("panel_system"), storage.GetInt(ImGui::GetID("panel_offset")),
                     storage.GetInt(ImGui::GetID("panel_last"))};
}

void set_panel_scroll(const PanelScroll& s) {
  keep_system("panel_system", s.system);
  ImGuiStorage& storage = *ImGui::GetStateStorage();
  storage.SetInt(ImGui::GetID("panel_offset"), s.offset);
  storage.SetInt(ImGui::GetID("panel_last"), s.last);
}

float take_panel_wheel(float notches) {
  PanelScroll s = panel_scroll();
  if (!s.system || s.last <= 0 || notches == 0) return notches;
  const int rows = std::max(1, static_cast<int>(std::lround(std::fabs(notches))));
  if (notches < 0 && s.offset < s.last) s.offset = std::min(s.last, s.offset + rows);
  else if (notches > 0 && s.offset > 0) s.offset = std::max(0, s.offset - rows);
  else return notches;
  set_panel_scroll(s);
  return 0;
}

void draw_station_services(ImDrawList& dl, StarMapCache& cache, std::string_view letters, float x, float y) {
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(letters[i]);
    if ((c & 0xC0) == 0x80) continue;
    const ServiceLook look = service_look(c < 0x80 ? c : 0x80u);  // any non-ASCII letter draws as "other"
    const ImVec2 a(x, y), b(x + kServiceCell, y + kServiceCell);
    if (map_asset_packed(cache, look.icon)) paint_map_asset(dl, cache, look.icon, a, b);
    else dl.AddRectFilled(a, b, to_imu32(look.fallback), 1);
    x += kServiceStep;
  }
}

void draw_safety_panel(const App& app, MapFrame& f, const HoveredSystem& hovered) {
  StarMapCache& cache = *f.cache;
  const MapDb& map = app.map;
  const auto sys = map.systems.find(hovered.id);
  if (sys == map.systems.end()) {
    set_panel_scroll({});
    return;
  }
  const SystemEntry& e = sys->second;
  auto name_of = [](const HashMap<std::uint64_t, AreaEntry>& m, std::uint64_t id) -> std::string_view {
    const auto it = m.find(id);
    return it == m.end() ? std::string_view() : std::string_view(it->second.name);
  };
  std::string title = security_label(e.name, e.security, "  ");
  std::string place(name_of(map.constellations, e.constellation_id));
  place += " / ";
  place += name_of(map.regions, e.region_id);
  const MapLine line1 = map_line(title, FontFamily::Proportional, 18, kTipTextColour);
  const MapLine line2 = map_line(place, FontFamily::Proportional, 18, kTipTextColour);
  const float T = line1.size.y + line2.size.y, M = std::max(line1.size.x, line2.size.x);
  static const std::vector<StationEntry> kNone;
  const auto st_it = map.stations.find(hovered.id);
  const std::vector<StationEntry>& stations = st_it == map.stations.end() ? kNone : st_it->second;
  struct Row {
    MapLine name, detail;
  };
  std::vector<Row> rows;
  rows.reserve(stations.size());
  float K = 0;
  for (const auto& s : stations) {
    Row r{map_line(s.name, FontFamily::Proportional, 16.9f, kStationNameColour),
          map_line(s.detail, FontFamily::Proportional, 16.9f, faction_colour(s.faction))};
    const float n = static_cast<float>(letter_count(s.services));
    K = std::max({K, r.name.size.x + 8 + n * kServiceStep, r.detail.size.x});
    rows.push_back(r);
  }
  const float H = rows.empty() ? 0 : rows[0].name.size.y + rows[0].detail.size.y + 9;
  char union_letters[5];
  const std::string_view all = service_union(stations, union_letters);
  const float u = static_cast<float>(all.size());
  PanelContent content;
  content.title_width = M + (u * kServiceStep + 16) + 26 + 96;
  content.title_height = T;
  content.row_width = K;
  content.row_height = H;
  content.stations = stations.size();
  const PanelLayout panel = layout_safety_panel(f.cam.area, hovered.pos.x, hovered.pos.y, hovered.node, content);
  // A list longer than the panel shows scrolls by whole rows, so no station is cut.
  PanelScroll scroll = panel_scroll();
  if (scroll.system != hovered.id) scroll = PanelScroll{hovered.id, 0, 0};
  scroll.last = panel.rows - panel.rows_shown;
  scroll.offset = std::clamp(scroll.offset, 0, scroll.last);
  set_panel_scroll(scroll);
  const float x = panel.x, y = panel.y, W = panel.width, Hp = panel.height;
  ImDrawList& dl = *f.dl;
  dl.AddRectFilled(ImVec2(x, y), ImVec2(x + W, y + Hp), to_imu32(colours::safety_panel_fill), 3);
  probe_cover(ImRect(x, y, x + W, y + Hp));
  dl.AddRect(ImVec2(x, y), ImVec2(x + W, y + Hp), to_imu32(colours::dim_grey), 3, 0, 1);
  const float cx = x + 12;
  float cy = y + 12;
  paint_map_line(dl, ImVec2(cx, cy), line1);
  draw_station_services(dl, cache, all, cx + line1.size.x + 16, cy + (line1.size.y - kServiceCell) / 2 - 4);
  cy += line1.size.y;
  paint_map_line(dl, ImVec2(cx, cy), line2);
  cy += line2.size.y;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int col = static_cast<int>(i) / panel.rows, row = static_cast<int>(i) % panel.rows - scroll.offset;
    if (row < 0 || row >= panel.rows_shown) continue;
    const float sx = cx + col * (K + 18), sy = cy + row * H + 3;
    const float ly = std::round(sy) + 0.5f;
    dl.AddLine(ImVec2(sx, ly), ImVec2(sx + std::min(K, 110.0f), ly), to_imu32(colours::rule_grey), 1);
    paint_map_line(dl, ImVec2(sx, sy + 6), rows[i].name);
    draw_station_services(dl, cache, stations[i].services, sx + rows[i].name.size.x + 8,
                          sy + 6 + (rows[i].name.size.y - kServiceCell) / 2 - 3);
    paint_map_line(dl, ImVec2(sx, sy + 6 + rows[i].name.size.y), rows[i].detail);
  }
  if (scroll.last > 0) {
    // Where the rows in sight stand in the whole list, along the panel's right edge.
    const float top = cy + 3, height = panel.rows_shown * H, bar_x = x + W - 6;
    const float thumb = height * panel.rows_shown / panel.rows;
    const float thumb_top = top + (height - thumb) * scroll.offset / scroll.last;
    dl.AddRectFilled(ImVec2(bar_x - 1.5f, top), ImVec2(bar_x + 1.5f, top + height), to_imu32(kScrollTrack), 1.5f);
    dl.AddRectFilled(ImVec2(bar_x - 1.5f, thumb_top), ImVec2(bar_x + 1.5f, thumb_top + thumb),
                     to_imu32(kScrollThumb), 1.5f);
  }
  const auto avg_it = app.kills_avg.find(hovered.id);
  const KillsTrend trend = kills_trend(losses_of(app.kills_now, hovered.id), losses_of(app.kills_prev, hovered.id),
                                       avg_it == app.kills_avg.end() ? 0.0 : avg_it->second.mean);
  const MapAsset icon = trend == KillsTrend::Falling ? MapAsset::Safe
                        : trend == KillsTrend::Steady ? MapAsset::Unsafe
                                                      : MapAsset::Dangerous;
  if (map_asset_packed(cache, icon))
    paint_map_asset(dl, cache, icon, ImVec2(x + W - 32, y + 6), ImVec2(x + W - 6, y + 32));
  // Losses: ships, "  :  ", capsules, one line; its right edge 14 left of the icon.
  const auto now_it = app.kills_now.find(hovered.id);
  const KillCounts now = now_it == app.kills_now.end() ? KillCounts{} : now_it->second;
  const FontFamily loss_family = map_bold_family(cache);
  const std::string ships = std::to_string(now.ship_kills), pods = std::to_string(now.pod_kills);
  const MapLine loss[3] = {map_line(ships, loss_family, 13, colours::ship_loss_yellow),
                           map_line("  :  ", loss_family, 13, colours::figure_green),
                           map_line(pods, loss_family, 13, colours::pod_loss_red)};
  float lx = x + W - 46 - (loss[0].size.x + loss[1].size.x + loss[2].size.x);
  for (const MapLine& part : loss) {
    paint_map_line(dl, ImVec2(lx, y + 19 - part.size.y / 2), part);
    lx += part.size.x;
  }
  const auto jumps_feed = app.feeds.find("system_jumps");
  if (jumps_feed != app.feeds.end()) {
    const auto j = jumps_feed->second.find(hovered.id);
    if (j != jumps_feed->second.end() && j->second != 0) {
      if (map_asset_packed(cache, MapAsset::Jumps))
        paint_map_asset(dl, cache, MapAsset::Jumps, ImVec2(x + W - 26, y + Hp - 26), ImVec2(x + W - 8, y + Hp - 8));
      const std::string jumps = format_thousands(j->second);
      const MapLine jt = map_line(jumps, map_bold_family(cache), 14, kTipTextColour);
      paint_map_line(dl, ImVec2(x + W - 31 - jt.size.x, y + Hp - 17 - jt.size.y / 2), jt);
    }
  }
}

}  // namespace korva
