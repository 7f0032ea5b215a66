#include "shell/window_frame.h"

#include <imgui_internal.h>

#include <cmath>

#include "data_pack/data_pack.h"
#include "shell/header.h"
#include "shell/update.h"
#include "text/font_registry.h"
#include "text/response.h"
#include "text/rich_text_paint.h"
#include "text/widget_probe.h"
#include "ui/pack_images.h"
#include "ui/texture_cache.h"
#include "ui/theme_colours.h"
#include "ui/tooltip_placement.h"

namespace korva {
namespace {

constexpr float kTabLabelSize = 15.0f;
constexpr float kPinTextSize = 11.0f;
constexpr float kDiagnosticSize = 11.0f;

ImRect shrink(const ImRect& r, float by) { return ImRect(r.Min.x + by, r.Min.y + by, r.Max.x - by, r.Max.y - by); }

ImVec2 text_size(ImFont* font, float size, std::string_view text) {
  return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

void text_centred(ImDrawList& list, ImFont* font, float size, ImVec2 middle, Colour colour, std::string_view text) {
  const ImVec2 s = text_size(font, size, text);
  paint_font_text(list, font, size, ImVec2(middle.x - s.x * 0.5f, middle.y - s.y * 0.5f), colour, text);
}

// An area of its own above the panel, fixed at `rect`, sensing the pointer over
// exactly its size. Call end_chrome_area after.
bool begin_chrome_area(const char* name, const ImRect& rect) {
  ImGui::SetNextWindowPos(rect.Min);
  ImGui::SetNextWindowSize(rect.GetSize());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                     ImGuiWindowFlags_NoScrollWithMouse;
  const bool shown = ImGui::Begin(name, nullptr, flags);
  ImGui::PopStyleVar(3);
  return shown;
}

void draw_fallback_frame(ImDrawList& list, const ImRect& content, ImVec2 panel_min, ImVec2 panel_size) {
  list.AddRect(ImVec2(content.Min.x - 3, content.Min.y - 3), ImVec2(content.Max.x + 3, content.Max.y + 3),
               to_imu32(colours::frame_outline), 4.0f, 0, 2.0f);
  const ImRect band = design_to_screen(kTabBand, panel_min, panel_size);
  list.AddRectFilled(band.Min, band.Max, to_imu32(colours::frame_band));
  for (const TabCell& cell : kTabCells) {
    const ImRect r = design_to_screen({cell.x0, kTabOutlineTop, cell.x1, kTabOutlineBottom}, panel_min, panel_size);
    list.AddRect(r.Min, r.Max, to_imu32(colours::frame_box), 2.0f, 0, 1.0f);
  }
  std::vector<std::string> names;
  const DataPack& pack = data_pack();
  auto it = pack.begin();
  while (auto name = next_ui_asset_name(it, pack.end())) names.push_back(std::move(*name));
  const std::string line = frame_diagnostic_line(names);
  ImFont* mono = font_for(FontFamily::Monospace, kDiagnosticSize);
  if (mono == nullptr) return;
  const ImVec2 s = text_size(mono, kDiagnosticSize, line);
  const ImVec2 at(content.Min.x + 8.0f, content.Max.y - 14.0f - s.y * 0.5f);
  paint_font_text(list, mono, kDiagnosticSize, at, kDiagnosticText, line);
}

void show_pin(App& app, FrameServices& services, const ImRect& rect) {
  if (begin_chrome_area("##always_on_top_pin", rect)) {
    const bool clicked = released_click(ImGui::InvisibleButton("pin", rect.GetSize()));
    probe_control(ControlKind::Toggle, "pin");
    ImDrawList& list = *ImGui::GetWindowDrawList();
    const char* picture = app.always_on_top ? "ui/topon.png" : "ui/topoff.png";
    if (picture_packed(picture)) {
      paint_pack_picture(list, picture, rect.Min, rect.Max);
    } else if (ImFont* font = font_for(FontFamily::Bold, kPinTextSize)) {
      text_centred(list, font, kPinTextSize, rect.GetCenter(), app.always_on_top ? kPinOnText : kPinOffText, "TOP");
    }
    if (clicked) {
      app.always_on_top = !app.always_on_top;
      services.window.set_always_on_top(app.always_on_top);
    }
  }
  ImGui::End();
}

void show_tab_bar(App& app, FrameServices& services, ImVec2 panel_min, ImVec2 panel_size) {
  ImFont* font = font_for(FontFamily::Tabs, kTabLabelSize);
  bool power = false;
  for (std::size_t i = 0; i < kTabCells.size(); ++i) {
    const TabCell& cell = kTabCells[i];
    const ImRect rect = design_to_screen({cell.x0, kTabCellTop, cell.x1, kTabCellBottom}, panel_min, panel_size);
    char name[16] = "##tab_cell_0";
    name[11] = static_cast<char>('0' + i);
    if (begin_chrome_area(name, rect)) {
      // Any button acts on its press, without waiting for the release.
      constexpr ImGuiButtonFlags any_button_press = ImGuiButtonFlags_MouseButtonLeft |
                                                    ImGuiButtonFlags_MouseButtonRight |
                                                    ImGuiButtonFlags_MouseButtonMiddle | ImGuiButtonFlags_PressedOnClick;
      const bool pressed = ImGui::InvisibleButton("cell", rect.GetSize(), any_button_press);
      probe_control(ControlKind::Button, cell.label);
      if (font != nullptr) {
        const ImVec2 middle(std::round(rect.GetCenter().x), std::round(rect.GetCenter().y));
        text_centred(*ImGui::GetWindowDrawList(), font, kTabLabelSize, middle, tab_label_colour(cell, app.current_tab),
                     cell.label);
      }
      if (pressed) {
        if (cell.tab) {
          app.current_tab = *cell.tab;
        } else {
          power = true;
        }
      }
    }
    ImGui::End();
  }
  if (power) power_off(app, services);
}

}  // namespace

ImRect design_to_screen(const DesignRect& r, ImVec2 panel_min, ImVec2 panel_size) {
  const float sx = panel_size.x / kDesignWidth, sy = panel_size.y / kDesignHeight;
  return ImRect(panel_min.x + r.x0 * sx, panel_min.y + r.y0 * sy, panel_min.x + r.x1 * sx, panel_min.y + r.y1 * sy);
}

Colour tab_label_colour(const TabCell& cell, Tab shown) {
  if (!cell.tab) return kPowerLabel;
  return *cell.tab == shown ? kShownTabLabel : kOtherTabLabel;
}

std::string frame_diagnostic_line(const std::vector<std::string>& ui_names) {
  if (ui_names.empty()) return "frame: assets/ui/frame.png not in pack (no assets/ui/* packed)";
  std::string line = "frame: assets/ui/frame.png not in pack; packed: ";
  for (std::size_t i = 0; i < ui_names.size(); ++i) {
    if (i > 0) line += ", ";
    line += ui_names[i];
  }
  return line;
}

void show_window_frame(App& app, FrameServices& services) {
  ImGuiWindow* panel = ImGui::GetCurrentWindow();
  const ImVec2 panel_min = panel->Pos;
  const ImVec2 panel_size = panel->Size;
  ImDrawList& list = *panel->DrawList;
  const ImRect content = design_to_screen(kContentArea, panel_min, panel_size);

  set_tooltip_bounds(shrink(content, 4.0f));
  list.AddRectFilled(content.Min, content.Max, to_imu32(colours::black), 3.0f);
  if (picture_packed("ui/frame.png")) {
    const ImRect whole = design_to_screen(kWholeFrame, panel_min, panel_size);
    paint_pack_picture(list, "ui/frame.png", whole.Min, whole.Max);
  } else {
    draw_fallback_frame(list, content, panel_min, panel_size);
  }

  const ImRect strip = design_to_screen(kDragStrip, panel_min, panel_size);
  ImGui::SetCursorScreenPos(strip.Min);
  ImGui::InvisibleButton("winmove", strip.GetSize());
  probe_control(ControlKind::Area, "winmove");
  if (ImGui::IsItemActivated() && ImGui::IsMouseDown(ImGuiMouseButton_Left)) services.window.start_drag();

  show_pin(app, services, design_to_screen(kPin, panel_min, panel_size));

  const ImRect region = shrink(content, 3.0f);
  ImGui::SetCursorScreenPos(region.Min);
  ImGui::BeginChild("##header_region", region.GetSize(), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
  show_header(app);
  ImGui::EndChild();

  show_tab_bar(app, services, panel_min, panel_size);
}

}  // namespace korva
