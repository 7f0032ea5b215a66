// The map's upper layers: the pilot marker, the follow button, the legend and the
// fixed decorations (edge captions, title, era line, hint).
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>

#include <imgui.h>
#include <imgui_internal.h>

#include "map/map_frame.h"
#include "map/map_text.h"
#include "map/pilot_card.h"
#include "map/star_map_state.h"
#include "shell/app.h"
#include "shell/window_runner.h"
#include "text/text_styles.h"
#include "text/widget_probe.h"
#include "ui/theme_colours.h"
#include "ui/tooltip.h"

namespace korva {

namespace {

const Colour kLegendGreen = colours::fold_green;

// A fixed foreground window holding one clickable rectangle of exactly `size` (no
// minimum window size, so it takes no pointer input beyond the rectangle). It is
// kept in front of the content window, which comes to the front whenever the map
// is clicked. Pair with end_overlay_button.
Response overlay_button(const char* id, ImVec2 pos, ImVec2 size, ControlKind kind, std::string_view label) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  ImGui::Begin(id, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  ImGui::InvisibleButton("##hit", size);
  probe_control(kind, label);
  return item_response();  // clicked: pressed and released on it, no drag past the threshold
}

void end_overlay_button() {
  ImGui::End();
  ImGui::PopStyleVar(3);
}

void centre_line(ImDrawList& dl, ImVec2 centre, std::string_view text, FontFamily family, float size, Colour c) {
  const MapLine t = map_line(text, family, size, c);
  paint_map_line(dl, ImVec2(centre.x - t.size.x / 2, centre.y - t.size.y / 2), t);
}

const char* const kTrendRows[3] = {"kills falling", "kills steady", "kills rising"};
constexpr MapAsset kTrendIcons[3] = {MapAsset::Safe, MapAsset::Unsafe, MapAsset::Dangerous};
const char* const kServiceRows[4][2] = {{"r", "refining"}, {"i", "industry"}, {"s", "researching"}, {"c", "cloning"}};
constexpr float kLegendText = 13.75f;
// The security rows past the first five make the open legend this much taller, at its top.
constexpr float kSecurityExtra = 18.0f * (std::size(kSecurityBands) - 5);

float regular_width(std::string_view s) { return map_line_width(s, FontFamily::Proportional, kLegendText); }

// The column widths of the open legend, measured once (fixed texts, fixed fonts).
void measure_legend(StarMapCache& c) {
  if (c.legend_left > 0) return;
  float lw = std::max(regular_width("SYSTEM SAFETY"), regular_width("STATION SERVICES"));
  for (const char* r : kTrendRows) lw = std::max(lw, 33.8f + regular_width(r));
  for (const auto& r : kServiceRows) lw = std::max(lw, 33.8f + regular_width(r[1]));
  c.legend_hulls = regular_width("Hulls");
  c.legend_sep = regular_width(" : ");
  c.legend_pods = regular_width("Pods");
  float rw = std::max({regular_width("SECURITY"), regular_width("GATE TRAFFIC, JUMPS/HR"), regular_width("PVP Losses:"),
                       c.legend_hulls + c.legend_sep + c.legend_pods});
  for (const auto& b : kSecurityBands) rw = std::max(rw, 34 + regular_width(b.label));
  for (const auto& b : kTrafficBands) rw = std::max(rw, 34 + regular_width(b.label));
  c.legend_left = lw;
  c.legend_right = rw;
}

int utc_year() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  return tm.tm_year + 1900;
}

}  // namespace

void draw_pilot_marker(App& app, MapFrame& f) {
  if (!app.log_read || !app.character || !app.pilot_system) return;
  const auto it = app.map.systems.find(*app.pilot_system);
  if (it == app.map.systems.end()) return;
  ImVec2 pos = f.at(it->second.x, it->second.y);
  if (app.pilot_travel < 1) {
    app.pilot_travel = std::min(app.pilot_travel + std::min(ImGui::GetIO().DeltaTime, 0.1f) / 1.1f, 1.0f);
    request_continuous_frames();
  }
  if (app.previous_pilot_system && app.pilot_travel < 1) {
    const auto prev = app.map.systems.find(*app.previous_pilot_system);
    if (prev != app.map.systems.end()) {
      const ImVec2 q = f.at(prev->second.x, prev->second.y);
      const float t = glide_fraction(app.pilot_travel);
      pos = ImVec2(q.x + t * (pos.x - q.x), q.y + t * (pos.y - q.y));
    }
  }
  if (!f.cam.area.contains(pos.x, pos.y)) return;
  const Colour green = colours::follow_green;
  if (map_asset_packed(*f.cache, MapAsset::PlayerLocation))
    paint_map_asset(*f.dl, *f.cache, MapAsset::PlayerLocation, ImVec2(pos.x - 17, pos.y - 17),
                    ImVec2(pos.x + 17, pos.y + 17), to_imu32(green));
  else
    f.dl->AddCircle(pos, 13.6f, to_imu32(green), 0, 2);
}

void draw_follow_button(App& app, MapFrame& f) {
  if (!app.log_read || !app.character) return;
  const Response r = overlay_button("korva_follow_toggle", ImVec2(f.cam.area.left + 10, f.cam.area.top + 10),
                                    ImVec2(30, 30), ControlKind::Toggle, "korva_follow_toggle");
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  const Colour c = app.follow_pilot ? colours::follow_green : colours::off_grey;
  if (map_asset_packed(*f.cache, MapAsset::EnableLocation))
    paint_map_asset(dl, *f.cache, MapAsset::EnableLocation, r.rect.Min, r.rect.Max, to_imu32(c));
  else
    centre_line(dl, r.rect.GetCenter(), "@", map_bold_family(*f.cache), 16, c);
  if (r.hovered) show_tooltip(r, tip_text(pilot_card_text(app.location, app.pilot_system, app.follow_pilot)));
  if (r.clicked) {
    app.follow_pilot = !app.follow_pilot;
    if (app.follow_pilot) app.centre_on_pilot = true;
  }
  end_overlay_button();
}

void draw_legend(App& app, MapFrame& f) {
  StarMapState& part = star_map_part(app);
  StarMapCache& c = *f.cache;
  measure_legend(c);
  const FontFamily header = map_bold_family(c);
  auto regular = [](std::string_view s, Colour colour = kLegendGreen) {
    return map_line(s, FontFamily::Proportional, kLegendText, colour);
  };
  auto head = [&](std::string_view s) { return map_line(s, header, kLegendText, kLegendGreen); };
  const bool open = part.legend_open;
  const float lw = c.legend_left, rw = c.legend_right;
  const float bw = open ? lw + 22 + rw + 20 : 140, bh = open ? 324 + kSecurityExtra : 30;
  const float R = f.cam.area.right - 8, B = f.cam.area.bottom - 8, L = R - bw;
  ImDrawList& dl = *f.dl;
  dl.AddRectFilled(ImVec2(L, B - bh), ImVec2(R, B), to_imu32(colours::legend_backing), 3);
  probe_cover(ImRect(L, B - bh, R, B));
  dl.AddRect(ImVec2(L, B - bh), ImVec2(R, B), to_imu32(colours::frame_green), 3, 0, 1);
  if (open) {
    const float xl = L + 10, xr = R - 10 - rw;
    // The left column keeps to the middle of the room the taller right column makes.
    const float lift = kSecurityExtra / 2;
    paint_map_line(dl, ImVec2(xl, B - 277.6f - lift), head("SYSTEM SAFETY"));
    float y = B - 259.6f - lift;
    for (std::size_t i = 0; i < 3; ++i) {
      if (map_asset_packed(c, kTrendIcons[i]))
        paint_map_asset(dl, c, kTrendIcons[i], ImVec2(xl, y), ImVec2(xl + kServiceCell, y + kServiceCell));
      paint_map_line(dl, ImVec2(xl + 33.8f, y + 5.9f), regular(kTrendRows[i]));
      y += 28.8f;
    }
    paint_map_line(dl, ImVec2(xl, B - 165.2f - lift), head("STATION SERVICES"));
    y = B - 147.2f - lift;
    for (const auto& r : kServiceRows) {
      draw_station_services(dl, c, r[0], xl, y);
      paint_map_line(dl, ImVec2(xl + 33.8f, y + 5.9f), regular(r[1]));
      y += 28.8f;
    }
    // Rows 18 apart: a swatch from (xr, y + 5) to (xr + 26, y + 13), then the text.
    auto swatch_rows = [&](float yy, const auto& rows, auto&& text_of, auto&& colour_of) {
      for (const auto& r : rows) {
        dl.AddRectFilled(ImVec2(xr, yy + 5), ImVec2(xr + 26, yy + 13), to_imu32(colour_of(r)), 1);
        paint_map_line(dl, ImVec2(xr + 34, yy), regular(text_of(r)));
        yy += 18;
      }
    };
    paint_map_line(dl, ImVec2(xr, B - 314 - kSecurityExtra), head("SECURITY"));
    swatch_rows(
        B - 296 - kSecurityExtra, kSecurityBands, [](const SecurityBand& b) { return b.label; },
        [](const SecurityBand& b) { return b.colour; });
    paint_map_line(dl, ImVec2(xr, B - 200), head("GATE TRAFFIC, JUMPS/HR"));
    swatch_rows(
        B - 182, kTrafficBands, [](const TrafficBand& b) { return b.label; },
        [](const TrafficBand& b) { return traffic_band_colour(b.lower); });
    paint_map_line(dl, ImVec2(xr, B - 68), regular("PVP Losses:"));
    const Colour yellow = colours::ship_loss_yellow, red = colours::pod_loss_red;
    const float hulls = c.legend_hulls, sep = c.legend_sep;
    paint_map_line(dl, ImVec2(xr, B - 50), regular("Hulls", yellow));
    paint_map_line(dl, ImVec2(xr + hulls, B - 50), regular(" : "));
    paint_map_line(dl, ImVec2(xr + hulls + sep, B - 50), regular("Pods", red));
    const MapLine xt = regular("X", yellow), yt = regular("Y", red);
    paint_map_line(dl, ImVec2(xr + (hulls - xt.size.x) / 2, B - 32), xt);
    paint_map_line(dl, ImVec2(xr + hulls, B - 32), regular(":"));
    paint_map_line(dl, ImVec2(xr + hulls + sep + (c.legend_pods - yt.size.x) / 2, B - 32), yt);
  }
  const Response bar =
      overlay_button("korva_legend_toggle", ImVec2(L + 3, B - 25), ImVec2(bw - 6, 22), ControlKind::Toggle, "LEGEND");
  ImDrawList& bl = *ImGui::GetWindowDrawList();
  const MapLine title = head("LEGEND");
  const ImVec2 centre = bar.rect.GetCenter();
  paint_map_line(bl, ImVec2(bar.rect.Min.x + 6, centre.y - title.size.y / 2), title);
  const MapAsset icon = open ? MapAsset::Collapse : MapAsset::Expand;
  const ImVec2 ic(bar.rect.Max.x - 14, centre.y);
  if (map_asset_packed(c, icon))
    paint_map_asset(bl, c, icon, ImVec2(ic.x - 11, ic.y - 11), ImVec2(ic.x + 11, ic.y + 11), to_imu32(kLegendGreen));
  else
    centre_line(bl, ic, open ? "v" : "^", map_bold_family(c), 14, kLegendGreen);
  if (bar.clicked) part.legend_open = !part.legend_open;
  end_overlay_button();
}

void draw_decorations(MapFrame& f) {
  ImDrawList& dl = *f.dl;
  const MapArea& a = f.cam.area;
  const MapArea wide{a.left - 200, a.top - 200, a.right + 200, a.bottom + 200};
  const Colour grey = colours::map_grey;
  ImVec2 p = f.at(1.02f, 0.93f);
  p.x -= 100;
  if (wide.contains(p.x, p.y)) {
    const MapLine t = map_line("INTERGALACTIC SPACE", FontFamily::Proportional, 13, grey);
    paint_map_line(dl, ImVec2(p.x, p.y - t.size.y), t);
  }
  p = f.at(-0.02f, 0.05f);
  p.x += 100;
  if (wide.contains(p.x, p.y)) {
    const MapLine t = map_line("TO GALACTIC CORE", FontFamily::Proportional, 13, grey);
    paint_map_line(dl, ImVec2(p.x - t.size.x, p.y), t);
  }
  request_continuous_frames();
  const Colour title_colour = colours::legend_title;
  const FontFamily bold = map_bold_family(*f.cache);
  const ImVec2 anchor = f.at(-0.06f, 1.1f);
  const MapLine title = map_line("NEW EDEN", bold, 34, title_colour);
  paint_map_line(dl, ImVec2(anchor.x, anchor.y - title.size.y), title);
  char era[32];
  std::snprintf(era, sizeof era, "CIRCA %d YC", utc_year() - 1898);
  paint_map_line(dl, ImVec2(anchor.x, anchor.y + 4), map_line(era, bold, 22, title_colour));
  const MapLine hint = map_line("DRAG TO PAN   MOUSE WHEEL TO ZOOM", FontFamily::Monospace, 11, colours::hint_grey);
  const ImVec2 hp(a.right - 10 - hint.size.x, a.top + 8);
  dl.AddRectFilled(ImVec2(hp.x - 5, hp.y - 5), ImVec2(hp.x + hint.size.x + 5, hp.y + hint.size.y + 5),
                   to_imu32(colours::label_backing), 3);
  probe_cover(ImRect(hp.x - 5, hp.y - 5, hp.x + hint.size.x + 5, hp.y + hint.size.y + 5));
  paint_map_line(dl, hp, hint);
}

}  // namespace korva
