/*
 * Draws one frame of the map tab: the cache is brought up to date, the ticker strip is drawn,
 * pointer input moves the camera, and then the map's layers are painted over each other. Pan,
 * zoom, ticker text and the chosen system live in StarMapState from frame to frame, while a fresh
 * MapFrame carries the camera, pointer and draw list to the layer functions. Input has to be taken
 * before the layers are drawn, because they are placed by the camera it leaves behind.
 */
#include "map/star_map.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "map/map_frame.h"
#include "map/map_text.h"
#include "map/star_map_state.h"
#include "shell/app.h"
#include "text/response.h"
#include "text/widget_probe.h"
#include "ui/theme_colours.h"

namespace korva {
namespace {

constexpr std::string_view kTickerSeparator = "  ::  ";
constexpr std::string_view kNoTickerLine = "KORVA SUBNET  //  NO RECORDS LOADED";

// The part of the clock below one second goes to ticker_index as the varying input, so successive
// calls can land on different lines. An empty list never gets that far.
std::string_view pick_ticker_line(const TextList& lines) {
  if (lines.empty()) return kNoTickerLine;
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  std::uint64_t nanos = 0;
  // A clock set before the epoch leaves nanos at 0; a negative remainder would become a huge
  // number in the cast.
  if (since.count() > 0)
    nanos = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() %
                                       1000000000);
  return lines[ticker_index(nanos, lines.size())];
}

void draw_ticker(App& app) {
  StarMapState& part = star_map_part(app);
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  const float w = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  ImGui::Dummy(ImVec2(w, 30));
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  const ImVec2 p1(p0.x + w, p0.y + 30);
  dl.PushClipRect(p0, p1, true);
  dl.AddRectFilled(p0, p1, to_imu32(colours::ticker_fill));
  probe_moving_view(ImRect(p0, p1));  // the line runs through the strip
  dl.AddLine(ImVec2(p0.x, p1.y - 0.5f), ImVec2(p1.x, p1.y - 0.5f), to_imu32(colours::scroll_track), 1);
  const FontFamily family =
      map_asset_packed(part.cache, MapAsset::TickerFont) ? FontFamily::Ticker : FontFamily::Proportional;
  const Colour colour = colours::clock_green;
  auto width = [&](std::string_view s) { return map_line_width(s, family, 13); };
  // An empty text means a fresh start: the first line begins at the right edge and scrolls into
  // view.
  if (part.ticker_text.empty()) {
    part.ticker_text = pick_ticker_line(part.ticker);
    part.ticker_offset = w;
  }
  // Room for a few strip widths of text, so refilling does not reallocate each time.
  if (part.ticker_text.capacity() < 1024) part.ticker_text.reserve(1024);
  // Lines are added until the text ends at least two strip widths from the left edge. With w =
  // 800, an offset of 800 and 300 of text, 1100 is below 1600, so more is appended. The guard ends
  // the loop after 256 additions, even if they add almost no width.
  for (int guard = 0; guard < 256 && part.ticker_offset + width(part.ticker_text) < 2 * w; ++guard) {
    part.ticker_text += kTickerSeparator;
    part.ticker_text += pick_ticker_line(part.ticker);
  }
  // The leading line goes once it and its separator have left the strip. The offset grows by the
  // removed width, so the rest does not jump: at offset -312 with a 310 wide piece, the next line
  // starts at -2.
  const std::size_t sep = part.ticker_text.find(kTickerSeparator);
  if (sep != std::string::npos) {
    const std::size_t cut = sep + kTickerSeparator.size();
    const float pw = width(std::string_view(part.ticker_text).substr(0, cut));
    if (part.ticker_offset + pw < 0) {
      part.ticker_text.erase(0, cut);
      part.ticker_offset += pw;
    }
  }
  // Scrolls 55 units a second. The step is capped at 0.1 s, so after a stall the text moves 5.5 at
  // most instead of leaping.
  part.ticker_offset -= std::min(ImGui::GetIO().DeltaTime, 0.1f) * 55;
  const MapLine line = map_line(part.ticker_text, family, 13, colour);
  if (!line.text.empty())
    paint_map_line(dl, ImVec2(p0.x + part.ticker_offset, (p0.y + p1.y) / 2 - line.size.y / 2), line);
  dl.PopClipRect();
}

void take_camera_input(App& app, MapFrame& f) {
  StarMapState& part = star_map_part(app);
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // ImGui asserts on an invisible button of zero size, so a collapsed window still gets one unit
  // each way.
  const ImVec2 size(std::max(1.0f, avail.x), std::max(1.0f, avail.y));
  ImGui::InvisibleButton("##star_map", size);
  probe_control(ControlKind::Area, "star map");
  f.cam.area = MapArea{p0.x, p0.y, p0.x + size.x, p0.y + size.y};
  const ImGuiIO& io = ImGui::GetIO();
  f.hovering = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  f.pointer = io.MousePos;
  f.pressed = ImGui::IsItemActivated();
  f.clicked = item_response().clicked;  // the program's one click rule
  f.cam.pan_x = part.pan[0];
  f.cam.pan_y = part.pan[1];
  f.cam.zoom = part.zoom;
  // The threshold of 0 lets the map follow the pointer from the first movement instead of after
  // ImGui's default drag distance.
  if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0)) {
    f.cam.pan_x += io.MouseDelta.x;
    f.cam.pan_y += io.MouseDelta.y;
  }
  // The wheel zooms, unless a hover card too tall for its room took it last frame (a
  // region's long description) or the hovered system's station list scrolls first.
  const bool card_takes_wheel = ImGui::GetCurrentContext()->HoveredIdPreviousFrameUsingMouseWheel;
  if (f.hovering && !card_takes_wheel)
    zoom_about(f.cam, take_panel_wheel(io.MouseWheel) * kWheelNotchPoints, f.pointer.x, f.pointer.y);
  clamp_camera(f.cam);
  // The request is used up even when the pilot's system is unknown or not on the map, so it cannot
  // fire in some later frame.
  if (app.centre_on_pilot) {
    app.centre_on_pilot = false;
    if (app.pilot_system) {
      const auto it = app.map.systems.find(*app.pilot_system);
      if (it != app.map.systems.end()) centre_camera_on(f.cam, it->second.x, it->second.y);
    }
  }
  // Needs the final zoom of this frame, since the pan range is worked out from the world size.
  if (part.first_show) {
    part.first_show = false;
    f.cam.pan_y = pan_range_y(f.cam.area, f.cam.world_size()).upper;
  }
  part.pan[0] = f.cam.pan_x;
  part.pan[1] = f.cam.pan_y;
  part.zoom = f.cam.zoom;
}

}  // namespace

// Keeps an optional 64-bit id in the window's ImGui storage, which holds 32-bit ints: 0x100000002
// is stored as low 2 and high 1. The "set" flag tells an absent system from id 0. Keys depend on
// the ID stack, so kept_system has to be called in the same window and under the same pushed IDs.
void keep_system(const char* key, std::optional<std::uint64_t> system) {
  ImGuiStorage& storage = *ImGui::GetStateStorage();
  ImGui::PushID(key);
  const std::uint64_t id = system.value_or(0);
  storage.SetBool(ImGui::GetID("set"), system.has_value());
  storage.SetInt(ImGui::GetID("low"), static_cast<int>(static_cast<std::uint32_t>(id)));
  storage.SetInt(ImGui::GetID("high"), static_cast<int>(static_cast<std::uint32_t>(id >> 32)));
  ImGui::PopID();
}

std::optional<std::uint64_t> kept_system(const char* key) {
  const ImGuiStorage& storage = *ImGui::GetStateStorage();
  ImGui::PushID(key);
  std::optional<std::uint64_t> system;
  // Each half passes through a 32-bit unsigned type first. A low half of 0xFFFFFFFF is stored as
  // -1 and would otherwise be sign-extended over the high half.
  if (storage.GetBool(ImGui::GetID("set")))
    system = static_cast<std::uint64_t>(static_cast<std::uint32_t>(storage.GetInt(ImGui::GetID("low")))) |
             static_cast<std::uint64_t>(static_cast<std::uint32_t>(storage.GetInt(ImGui::GetID("high")))) << 32;
  ImGui::PopID();
  return system;
}

void draw_star_map(App& app) {
  StarMapState& part = star_map_part(app);
  refresh_star_map_cache(app);
  ImGui::PushID("star_map");
  draw_ticker(app);
  ImGui::Dummy(ImVec2(0, 4));
  MapFrame f;
  f.cache = &part.cache;
  take_camera_input(app, f);
  f.dl = ImGui::GetWindowDrawList();
  const MapArea& a = f.cam.area;
  f.dl->PushClipRect(ImVec2(a.left, a.top), ImVec2(a.right, a.bottom), true);
  draw_map_background(app, f);
  draw_gate_edges(app, f);
  draw_constellation_shapes(app, f);
  draw_region_shapes(app, f);
  f.dl->PopClipRect();
  // Passing false replaces the clip in force instead of narrowing it, so the remaining layers are
  // bounded by the map area alone.
  f.dl->PushClipRect(ImVec2(a.left, a.top), ImVec2(a.right, a.bottom), false);
  const std::optional<HoveredSystem> hovered = draw_system_nodes(app, f);
  draw_area_labels(app, f);
  draw_pilot_marker(app, f);
  if (hovered) draw_safety_panel(app, f, *hovered);
  else set_panel_scroll({});
  // A click: pressed and released on the same system without a drag past the threshold.
  if (f.pressed) keep_system("pressed_system", hovered ? std::optional(hovered->id) : std::nullopt);
  // The pressed system is kept because the release usually comes in a later frame. A press on
  // empty map stores no system, which equals no id, so releasing over a system then selects
  // nothing here.
  if (hovered && f.clicked && kept_system("pressed_system") == hovered->id) part.selected_system = hovered->id;
  draw_follow_button(app, f);
  draw_legend(app, f);
  draw_decorations(f);
  f.dl->PopClipRect();
  ImGui::PopID();
}

}  // namespace korva
