// The program's own window chrome: the frame picture (or its drawn fallback), the
// drag strip, the always-on-top pin, the header region holding the current tab,
// and the tab bar with POWER. Laid out on a design grid of 895 x 1008 units mapped
// onto the panel.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "shell/app.h"
#include "text/colour.h"
#include "ui/theme_colours.h"

namespace korva {

struct FrameServices;

inline constexpr float kDesignWidth = 895.0f;
inline constexpr float kDesignHeight = 1008.0f;

struct DesignRect {
  float x0, y0, x1, y1;
};
inline constexpr DesignRect kWholeFrame{0, 0, 895, 1008};
inline constexpr DesignRect kContentArea{23, 26, 871, 951};
inline constexpr DesignRect kDragStrip{0, 0, 895, 24};
inline constexpr DesignRect kPin{843, 3, 866, 23};
inline constexpr DesignRect kTabBand{0, 951, 895, 1008};
inline constexpr float kTabCellTop = 951, kTabCellBottom = 1008;
inline constexpr float kTabOutlineTop = 955, kTabOutlineBottom = 1004;

struct TabCell {
  std::string_view label;
  float x0, x1;
  std::optional<Tab> tab;  // none: POWER
};
inline constexpr std::array<TabCell, 9> kTabCells{{
    {"MAIN", 12, 105, Tab::Main},
    {"MISSIONS", 110, 203, Tab::Missions},
    {"MINING", 207, 300, Tab::Mining},
    {"INDUSTRY", 304, 397, Tab::Industry},
    {"HISTORY", 401, 494, Tab::History},
    {"COLONIES", 498, 591, Tab::Colonies},
    {"JOURNAL", 595, 688, Tab::Journal},
    {"ROOT", 692, 785, Tab::Root},
    {"POWER", 790, 881, std::nullopt},
}};

inline constexpr Colour kPowerLabel = colours::shell_power_label;
inline constexpr Colour kShownTabLabel = colours::lit_green;
inline constexpr Colour kOtherTabLabel = colours::shell_other_tab_label;
inline constexpr Colour kPinOnText = colours::lit_green;
inline constexpr Colour kPinOffText = colours::off_grey;
inline constexpr Colour kDiagnosticText = colours::message_orange;

// The screen rectangle of a design rectangle on a panel at `min` of `size`.
ImRect design_to_screen(const DesignRect& r, ImVec2 panel_min, ImVec2 panel_size);
// The label colour of a tab cell while `shown` is the current tab.
Colour tab_label_colour(const TabCell& cell, Tab shown);
// The fallback frame's diagnostic line for the packed "assets/ui" entry names.
std::string frame_diagnostic_line(const std::vector<std::string>& ui_names);

// Draws the chrome into the current (central panel) window and hands the header
// region to the header. Sets tooltip_bounds for the frame.
void show_window_frame(App& app, FrameServices& services);

}  // namespace korva
