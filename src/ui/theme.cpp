/*
 * Keeps the look as one compile-time record and copies it into an ImGui style. Widgets that draw
 * themselves read the record through theme() or pick one state's visuals with widget_visuals(),
 * while stock ImGui widgets see only what apply_theme() wrote. The panel fill written to the
 * window background doubles as the mark that style_has_theme() compares. Start-up spacing is a
 * separate step, so applying the theme again leaves spacing alone.
 */
#include "ui/theme.h"

namespace korva {
namespace {

// Fills in what the five states share, a border and foreground stroke of width 1 and a rounding of
// 3, so a state differs only in its colours and expansion.
constexpr WidgetVisuals visuals(Colour fill, Colour border, Colour foreground, float expansion) {
  return {fill, {1.0f, border}, {1.0f, foreground}, 3.0f, expansion};
}

// The initialisers are positional and must follow the field order of Theme. Neighbours of one type
// swap without a compile error: of the run 3, 3, 8 the last is the window margin, the first two
// the roundings.
constexpr Theme kTheme{
    visuals(rgb(0, 0, 0), rgb(60, 150, 80), rgb(150, 220, 160), 0),      // non-interactive
    visuals(rgb(14, 40, 20), rgb(110, 30, 30), rgb(150, 255, 160), 0),   // inactive
    visuals(rgb(20, 58, 28), rgb(180, 50, 45), rgb(200, 255, 205), 1),   // hovered
    visuals(rgb(26, 76, 36), rgb(180, 50, 45), rgb(200, 255, 205), 1),   // active
    visuals(rgb(20, 58, 28), rgb(180, 50, 45), rgb(150, 255, 160), 0),   // open
    rgb(26, 76, 36),
    {1.0f, rgb(150, 255, 160)},
    rgb(120, 200, 255),
    rgb(10, 20, 13),
    rgb(18, 18, 18),
    rgb(8, 18, 11),
    rgb(235, 200, 70),
    rgb(225, 80, 70),
    rgb(10, 16, 12),
    {1.0f, rgb(80, 190, 105)},
    3.0f,
    3.0f,
    8.0f,
    rgb(0, 0, 0),
    {2.0f, rgb(150, 255, 160)},
    0.5f,
    0.5f,
    rgb(150, 220, 160),
    rgb(200, 255, 205),
};

// The design's vertical item spacing: the base spacing of 3 times 1.45.
constexpr float kItemSpacingY = 3.0f * 1.45f;

}  // namespace

const Theme& theme() { return kTheme; }

const WidgetVisuals& widget_visuals(WidgetState state) {
  // There is no default label, so a compiler with switch warnings on can point here when a state
  // is added to the enum.
  switch (state) {
    case WidgetState::NonInteractive: return kTheme.non_interactive;
    case WidgetState::Inactive: return kTheme.inactive;
    case WidgetState::Hovered: return kTheme.hovered;
    case WidgetState::Active: return kTheme.active;
    case WidgetState::Open: return kTheme.open;
  }
  // Reached only by a value outside the enum, such as a cast integer; it then looks like a widget
  // at rest.
  return kTheme.inactive;
}

void apply_theme(ImGuiStyle& style) {
  const Theme& t = kTheme;
  // Must come first, because it rewrites the whole colour table. Entries not assigned below, such
  // as the drag-and-drop target and the modal dimming, keep ImGui's dark values.
  ImGui::StyleColorsDark(&style);
  ImVec4* c = style.Colors;
  // The panel: the full-window area everything is drawn in. Its fill is the marker.
  c[ImGuiCol_WindowBg] = to_imvec4(t.panel_fill);
  // Zero alpha lets the parent's background show through child windows, including those of
  // begin_scrolled_rows().
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = to_imvec4(t.window_fill);
  c[ImGuiCol_Border] = to_imvec4(t.window_stroke.colour);
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_Text] = to_imvec4(t.default_text);
  c[ImGuiCol_TextDisabled] = to_imvec4(t.non_interactive.border.colour);
  // Hovering or pressing a frame leaves its fill unchanged. themed_checkbox() pushes the per-state
  // fills over these three for its own call.
  c[ImGuiCol_FrameBg] = to_imvec4(t.extreme_background);
  c[ImGuiCol_FrameBgHovered] = to_imvec4(t.extreme_background);
  c[ImGuiCol_FrameBgActive] = to_imvec4(t.extreme_background);
  c[ImGuiCol_TitleBg] = to_imvec4(t.window_fill);
  c[ImGuiCol_TitleBgActive] = to_imvec4(t.inactive.fill);
  c[ImGuiCol_TitleBgCollapsed] = to_imvec4(t.window_fill);
  c[ImGuiCol_MenuBarBg] = to_imvec4(t.window_fill);
  c[ImGuiCol_ScrollbarBg] = to_imvec4(t.extreme_background);
  c[ImGuiCol_ScrollbarGrab] = to_imvec4(t.non_interactive.border.colour);
  c[ImGuiCol_ScrollbarGrabHovered] = to_imvec4(t.window_stroke.colour);
  c[ImGuiCol_ScrollbarGrabActive] = to_imvec4(t.selection_stroke.colour);
  c[ImGuiCol_CheckMark] = to_imvec4(t.selection_stroke.colour);
  c[ImGuiCol_SliderGrab] = to_imvec4(t.inactive.foreground.colour);
  c[ImGuiCol_SliderGrabActive] = to_imvec4(t.active.foreground.colour);
  c[ImGuiCol_Button] = to_imvec4(t.inactive.fill);
  c[ImGuiCol_ButtonHovered] = to_imvec4(t.hovered.fill);
  c[ImGuiCol_ButtonActive] = to_imvec4(t.active.fill);
  // The selection fill equals the active fill, rgb(26, 76, 36), so a selected header keeps its
  // colour when pressed and turns darker, rgb(20, 58, 28), when hovered.
  c[ImGuiCol_Header] = to_imvec4(t.selection_fill);
  c[ImGuiCol_HeaderHovered] = to_imvec4(t.hovered.fill);
  c[ImGuiCol_HeaderActive] = to_imvec4(t.active.fill);
  c[ImGuiCol_Separator] = to_imvec4(t.non_interactive.border.colour);
  c[ImGuiCol_SeparatorHovered] = to_imvec4(t.hovered.border.colour);
  c[ImGuiCol_SeparatorActive] = to_imvec4(t.active.border.colour);
  c[ImGuiCol_ResizeGrip] = to_imvec4(t.inactive.fill);
  c[ImGuiCol_ResizeGripHovered] = to_imvec4(t.hovered.fill);
  c[ImGuiCol_ResizeGripActive] = to_imvec4(t.active.fill);
  c[ImGuiCol_Tab] = to_imvec4(t.inactive.fill);
  c[ImGuiCol_TabHovered] = to_imvec4(t.hovered.fill);
  c[ImGuiCol_TabActive] = to_imvec4(t.active.fill);
  c[ImGuiCol_TabUnfocused] = to_imvec4(t.inactive.fill);
  c[ImGuiCol_TabUnfocusedActive] = to_imvec4(t.active.fill);
  c[ImGuiCol_TableHeaderBg] = to_imvec4(t.faint_background);
  c[ImGuiCol_TableBorderStrong] = to_imvec4(t.non_interactive.border.colour);
  c[ImGuiCol_TableBorderLight] = to_imvec4(t.faint_background);
  c[ImGuiCol_TableRowBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_TableRowBgAlt] = to_imvec4(t.faint_background);
  c[ImGuiCol_TextSelectedBg] = to_imvec4(t.selection_fill);
  c[ImGuiCol_NavHighlight] = to_imvec4(t.selection_stroke.colour);
  c[ImGuiCol_PlotLines] = to_imvec4(t.default_text);
  c[ImGuiCol_PlotHistogram] = to_imvec4(t.warning);
  style.WindowRounding = t.window_rounding;
  style.PopupRounding = t.menu_rounding;
  style.ChildRounding = 0.0f;
  // The style has one frame rounding for all states, so the inactive one stands in; visuals()
  // gives every state the same 3.
  style.FrameRounding = t.inactive.rounding;
  style.GrabRounding = t.inactive.rounding;
  style.ScrollbarRounding = t.inactive.rounding;
  style.TabRounding = t.inactive.rounding;
  style.WindowBorderSize = t.window_stroke.width;
  style.PopupBorderSize = t.window_stroke.width;
  style.FrameBorderSize = 0.0f;  // the themed layer strokes its own widgets
}

void apply_theme() { apply_theme(ImGui::GetStyle()); }

// Exact float comparison works because both sides come from the same constant through to_imvec4().
// While another window background is pushed, as begin_themed_window() does around Begin, the
// answer is false.
bool style_has_theme(const ImGuiStyle& style) {
  const ImVec4& fill = style.Colors[ImGuiCol_WindowBg];
  const ImVec4 marker = to_imvec4(kTheme.panel_fill);
  return fill.x == marker.x && fill.y == marker.y && fill.z == marker.z && fill.w == marker.w;
}

// Assigns rather than adds, so a second call changes nothing. ItemSpacing.x keeps its value, which
// themed_combo_item() uses as the gap before trailing content.
void apply_start_spacing(ImGuiStyle& style) {
  style.WindowPadding = ImVec2(kTheme.window_margin, kTheme.window_margin);
  style.ItemSpacing.y = kItemSpacingY;
}

std::array<float, 4> clear_color() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

}  // namespace korva
