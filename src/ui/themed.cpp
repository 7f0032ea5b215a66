#include "text/response.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"
#include "text/widget_probe.h"
#include "ui/themed.h"
#include "ui/tooltip.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace korva {
namespace {

const ImVec2 kButtonPadding{8.0f, 3.0f};
// A frame fill at least this opaque hides what lies beneath it.
constexpr std::uint8_t kOpaqueEnough = 128;
// A combo box's arrow: 60 % of the box's height, 6 units from its right edge, the
// face text ending 2 units before it.
constexpr float kComboIconShare = 0.6f;
constexpr float kComboIconInset = 6.0f;
constexpr float kComboFaceGap = 2.0f;

ImGuiID id_of(std::string_view id) { return ImGui::GetID(id.data(), id.data() + id.size()); }

// What an entry of a disabled block (BeginDisabled) is drawn in: greyed out.
constexpr Colour kDisabledText = rgb(110, 110, 110);

bool item_disabled() { return (ImGui::GetCurrentContext()->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0; }

// A widget's label laid out on one line in the text layer, so the tests' probe sees
// it like every other text.
TextLayout label_layout(std::string_view text, FontFamily family, float size) {
  RunStyle style;
  style.family = family;
  style.size = size;
  return layout_gui_text(plain_rich_text(text, style));
}

// The colour changes nothing of the layout, so it is given once the state is known.
void set_colour(TextLayout& layout, Colour colour) {
  for (TextRun& run : layout.runs) run.style.colour = colour;
}

// The label painted at `at`, cut at `clip`.
void paint_label_at(ImDrawList& list, const TextLayout& layout, ImVec2 at, ImVec2 clip_min, ImVec2 clip_max) {
  if (layout.text.empty()) return;
  list.PushClipRect(clip_min, clip_max, true);
  paint_text_layout(list, at, layout);
  list.PopClipRect();
}

// The label centred in [min, max] and cut there.
void paint_label(ImDrawList& list, const TextLayout& layout, ImVec2 min, ImVec2 max) {
  const ImVec2 at(std::round((min.x + max.x - layout.size.x) * 0.5f),
                  std::round((min.y + max.y - layout.size.y) * 0.5f));
  paint_label_at(list, layout, at, min, max);
}

struct ComboFrame {
  ImGuiID popup_id;
  float width;
};
std::vector<ComboFrame>& combo_stack() {
  static std::vector<ComboFrame> stack;
  return stack;
}

// An open list takes the pointer from every other window, and the GUI closes it on a
// press elsewhere only in the next frame, so that press would be lost. Right after a
// frame begins, before anything is drawn, a press outside the open list (or Escape)
// closes it, so the control under the pointer takes that same press and its release.
struct ListWatch {
  ImGuiID list = 0;           // the list shown last frame
  int shown_frame = -1;
  ImRect box;                 // the box it opened from
  ImGuiID closed_by_box = 0;  // a list closed by a press on its own box, until the next press
};

void watch_open_list(ImGuiContext* context, ImGuiContextHook* hook) {
  ImGuiContext& g = *context;
  auto& watch = *static_cast<ListWatch*>(hook->UserData);
  const bool pressed = g.IO.MouseClicked[0] || g.IO.MouseClicked[1];
  if (pressed) watch.closed_by_box = 0;
  if (watch.shown_frame != g.FrameCount - 1) return;
  for (int level = 0; level < g.OpenPopupStack.Size; ++level) {
    const ImGuiPopupData& popup = g.OpenPopupStack[level];
    if (popup.PopupId != watch.list) continue;
    const bool over_list = g.HoveredWindow != nullptr && popup.Window != nullptr &&
                           g.HoveredWindow->RootWindow == popup.Window->RootWindow;
    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    if (!escape && (!pressed || over_list)) return;
    if (pressed && watch.box.Contains(g.IO.MousePos)) watch.closed_by_box = watch.list;
    ImGui::ClosePopupToLevel(level, true);
    return;
  }
}

void forget_list_watch(ImGuiContext*, ImGuiContextHook* hook) { delete static_cast<ListWatch*>(hook->UserData); }

// The current context's watch, set up the first time a list opens in it.
ListWatch& list_watch() {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  for (const ImGuiContextHook& hook : g.Hooks)
    if (hook.Callback == &watch_open_list) return *static_cast<ListWatch*>(hook.UserData);
  auto* watch = new ListWatch;
  ImGuiContextHook hook;
  hook.Type = ImGuiContextHookType_NewFramePost;
  hook.Callback = &watch_open_list;
  hook.UserData = watch;
  ImGui::AddContextHook(&g, &hook);
  hook.Type = ImGuiContextHookType_Shutdown;
  hook.Callback = &forget_list_watch;
  ImGui::AddContextHook(&g, &hook);
  return *watch;
}

// Frames nest, so each keeps its own splitter: the content goes to channel 1 and
// the frame's shape, known only at the end, to channel 0 beneath it.
struct OpenFrame {
  FrameStyle style;
  ImVec2 start;
  ProbePlace cover_from;  // the fill covers what the window drew before the frame began
  ImDrawListSplitter splitter;
  ~OpenFrame() { splitter.ClearFreeMemory(); }
};
std::vector<std::unique_ptr<OpenFrame>>& frame_stack() {
  static std::vector<std::unique_ptr<OpenFrame>> stack;
  return stack;
}

}  // namespace

WidgetState interaction_state(bool hovered, bool held, bool open) {
  if (open) return WidgetState::Open;
  if (held) return WidgetState::Active;
  if (hovered) return WidgetState::Hovered;
  return WidgetState::Inactive;
}

ShapeRect widget_shape(ImVec2 min, ImVec2 max, const WidgetVisuals& visuals) {
  const float e = visuals.expansion;
  return {ImVec2(min.x - e, min.y - e), ImVec2(max.x + e, max.y + e)};
}

void paint_widget_shape(ImDrawList& list, ImVec2 min, ImVec2 max, const WidgetVisuals& visuals) {
  const ShapeRect r = widget_shape(min, max, visuals);
  list.AddRectFilled(r.min, r.max, to_imu32(visuals.fill), visuals.rounding);
  if (visuals.border.width > 0.0f) {
    list.AddRect(r.min, r.max, to_imu32(visuals.border.colour), visuals.rounding, 0, visuals.border.width);
  }
}

bool themed_button(std::string_view id, std::string_view label, const ButtonOptions& options) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  TextLayout layout = label_layout(label, options.family, options.font_size);
  ImVec2 size = options.size;
  if (size.x <= 0.0f) size.x = layout.size.x + kButtonPadding.x * 2.0f;
  if (size.y <= 0.0f) size.y = layout.size.y + kButtonPadding.y * 2.0f;
  const ImGuiID gid = id_of(id);
  const ImRect bb(window->DC.CursorPos, ImVec2(window->DC.CursorPos.x + size.x, window->DC.CursorPos.y + size.y));
  ImGui::ItemSize(size);
  if (!ImGui::ItemAdd(bb, gid)) return false;
  bool hovered = false, held = false;
  const bool pressed = released_click(ImGui::ButtonBehavior(bb, gid, &hovered, &held));
  probe_control(ControlKind::Button, label.empty() ? id : label);
  const bool disabled = item_disabled();
  WidgetVisuals visuals =
      widget_visuals(disabled ? WidgetState::NonInteractive : interaction_state(hovered, held, false));
  if (options.selected) {
    visuals.fill = theme().selection_fill;
    visuals.border = theme().selection_stroke;
  }
  ImDrawList& list = *window->DrawList;
  paint_widget_shape(list, bb.Min, bb.Max, visuals);
  set_colour(layout, disabled ? kDisabledText : options.text_colour.value_or(visuals.foreground.colour));
  paint_label(list, layout, bb.Min, bb.Max);
  return pressed;
}

bool themed_checkbox(const char* label, bool& value) {
  const Theme& t = theme();
  ImGui::PushStyleColor(ImGuiCol_FrameBg, to_imvec4(t.inactive.fill));
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, to_imvec4(t.hovered.fill));
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, to_imvec4(t.active.fill));
  const bool toggled = ImGui::Checkbox(label, &value);
  ImGui::PopStyleColor(3);
  // The edge: the cards' green at rest (a button's dark red border is too faint on
  // black for an empty box), the tick's own colour under the pointer.
  const bool lit = ImGui::IsItemHovered() || ImGui::IsItemActive();
  const Stroke edge = lit ? t.selection_stroke : t.non_interactive.border;
  const ImVec2 min = ImGui::GetItemRectMin();
  const float side = ImGui::GetFrameHeight();
  ImGui::GetWindowDrawList()->AddRect(min, ImVec2(min.x + side, min.y + side), to_imu32(edge.colour),
                                      ImGui::GetStyle().FrameRounding, 0, edge.width);
  return toggled;
}

ComboListPlacement place_combo_list(float box_top, float box_bottom, float area_top, float area_bottom,
                                    float max_height) {
  const float below = std::max(area_bottom - box_bottom, 0.0f);
  const float above = std::max(box_top - area_top, 0.0f);
  if (max_height <= below) return {max_height, false};
  if (max_height <= above) return {max_height, true};
  return above > below ? ComboListPlacement{above, true} : ComboListPlacement{below, false};
}

float combo_box_width(float width, float face_width, float height, bool grow_to_face) {
  if (!grow_to_face) return width;
  const float needed =
      kButtonPadding.x + face_width + kComboFaceGap + height * kComboIconShare + kComboIconInset;
  return std::max(width, needed);
}

bool begin_themed_combo(std::string_view id, std::string_view preview, float width, ComboArrowPainter arrow,
                        const ComboOptions& options) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  const TextStyleSpec body = text_style(TextStyle::Button);
  const float face_size = options.face_size.value_or(body.size);
  TextLayout face = label_layout(preview, body.family, face_size);
  // The face's text with the button padding above and below and 2 units of border.
  const float height = face_size + kButtonPadding.y * 2.0f + 2.0f;
  if (width <= 0.0f) width = ImGui::GetContentRegionAvail().x;
  width = combo_box_width(width, face.size.x, height, options.grow_to_face);
  const ImGuiID gid = id_of(id);
  const ImGuiID popup_id = ImHashStr("##themed_combo", 0, gid);
  const ImRect bb(window->DC.CursorPos, ImVec2(window->DC.CursorPos.x + width, window->DC.CursorPos.y + height));
  ImGui::ItemSize(bb.GetSize());
  if (!ImGui::ItemAdd(bb, gid)) return false;
  bool hovered = false, held = false;
  const bool pressed = ImGui::ButtonBehavior(bb, gid, &hovered, &held);
  probe_control(ControlKind::Combo, preview);
  bool open = ImGui::IsPopupOpen(popup_id, ImGuiPopupFlags_None);
  ListWatch& watch = list_watch();
  if (pressed && !open && watch.closed_by_box != popup_id) {
    ImGui::OpenPopupEx(popup_id, ImGuiPopupFlags_None);
    open = true;
  }
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ComboListPlacement placement = place_combo_list(bb.Min.y, bb.Max.y, viewport->WorkPos.y,
                                                        viewport->WorkPos.y + viewport->WorkSize.y,
                                                        options.max_list_height);
  const bool above = placement.above;
  const bool disabled = item_disabled();
  const WidgetVisuals& visuals =
      widget_visuals(disabled ? WidgetState::NonInteractive : interaction_state(hovered, held, open));
  ImDrawList& list = *window->DrawList;
  paint_widget_shape(list, bb.Min, bb.Max, visuals);
  const float icon = height * kComboIconShare;
  const ImVec2 icon_min(bb.Max.x - icon - kComboIconInset, bb.Min.y + (height - icon) * 0.5f);
  const ImVec2 icon_max(icon_min.x + icon, icon_min.y + icon);
  set_colour(face, disabled ? kDisabledText : options.face_colour.value_or(visuals.foreground.colour));
  paint_label_at(list, face, ImVec2(bb.Min.x + kButtonPadding.x, std::round(bb.Min.y + (height - face.size.y) * 0.5f)),
                 bb.Min, ImVec2(icon_min.x - kComboFaceGap, bb.Max.y));
  if (arrow != nullptr) arrow(list, icon_min, icon_max, above);
  if (!open) return false;
  ImGui::SetNextWindowPos(above ? bb.GetTL() : bb.GetBL(), ImGuiCond_Always, ImVec2(0.0f, above ? 1.0f : 0.0f));
  // The list grows to its widest entry, but never past the right edge of the window.
  const float max_width = std::max(width, viewport->WorkPos.x + viewport->WorkSize.x - bb.Min.x);
  ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(max_width, placement.max_height));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_Popup |
                                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4.0f, 4.0f));
  const bool shown = ImGui::BeginPopupEx(popup_id, flags);
  ImGui::PopStyleVar();
  if (!shown) return false;
  watch.list = popup_id;
  watch.shown_frame = ImGui::GetFrameCount();
  watch.box = bb;
  combo_stack().push_back({popup_id, width});
  return true;
}

bool themed_combo_item(std::string_view label, bool selected, float trailing_width, std::string_view full_text) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  const TextStyleSpec body = text_style(TextStyle::Button);
  TextLayout layout = label_layout(label, body.family, body.size);
  // As wide as the list, less the room kept free at its right end.
  const float keep = trailing_width > 0.0f ? trailing_width + ImGui::GetStyle().ItemSpacing.x : 0.0f;
  const float width = std::max(ImGui::GetContentRegionAvail().x - keep, layout.size.x + kButtonPadding.x * 2.0f);
  const ImVec2 size(width, layout.size.y + kButtonPadding.y * 2.0f);
  const ImGuiID gid = id_of(label);
  const ImRect bb(window->DC.CursorPos, ImVec2(window->DC.CursorPos.x + size.x, window->DC.CursorPos.y + size.y));
  ImGui::ItemSize(size);
  // The list opens scrolled to the entry it shows (which may lie out of view yet).
  if (selected && ImGui::IsWindowAppearing()) ImGui::SetScrollHereY(0.5f);
  if (!ImGui::ItemAdd(bb, gid)) return false;
  if (selected) ImGui::SetItemDefaultFocus();
  bool hovered = false, held = false;
  const bool pressed = ImGui::ButtonBehavior(bb, gid, &hovered, &held, ImGuiButtonFlags_PressedOnRelease);
  probe_control(ControlKind::ComboItem, label);
  if (!full_text.empty() && full_text != label) show_tooltip(item_response(), tip_text(full_text));
  const bool disabled = item_disabled();
  ImDrawList& list = *window->DrawList;
  const Theme& t = theme();
  if (selected || hovered) {
    const Colour fill = selected ? t.selection_fill : t.hovered.fill;
    list.AddRectFilled(bb.Min, bb.Max, to_imu32(fill), t.inactive.rounding);
  }
  const Colour colour = disabled  ? kDisabledText
                        : hovered ? t.hovered.foreground.colour
                        : selected ? t.selection_stroke.colour
                                   : t.inactive.foreground.colour;
  set_colour(layout, colour);
  paint_label_at(list, layout, ImVec2(bb.Min.x + kButtonPadding.x, bb.Min.y + kButtonPadding.y), bb.Min, bb.Max);
  if (pressed) ImGui::CloseCurrentPopup();
  return pressed;
}

void end_themed_combo() {
  if (combo_stack().empty()) return;
  combo_stack().pop_back();
  ImGui::EndPopup();
}

FrameStyle card_frame() {
  const WidgetVisuals& v = theme().non_interactive;
  return {with_alpha(v.fill, 0), v.border, v.rounding, ImVec2(8.0f, 8.0f)};
}

void begin_themed_frame(const FrameStyle& style) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  auto frame = std::make_unique<OpenFrame>();
  frame->style = style;
  frame->start = ImGui::GetCursorScreenPos();
  frame->cover_from = begin_cover();
  frame->splitter.Split(list, 2);
  frame->splitter.SetCurrentChannel(list, 1);
  const ImVec2 start = frame->start;
  frame_stack().push_back(std::move(frame));
  ImGui::BeginGroup();
  ImGui::SetCursorScreenPos(ImVec2(start.x + style.inner_margin.x, start.y + style.inner_margin.y));
  ImGui::BeginGroup();
}

void end_themed_frame() {
  if (frame_stack().empty()) return;
  std::unique_ptr<OpenFrame> frame = std::move(frame_stack().back());
  frame_stack().pop_back();
  ImGui::EndGroup();
  const ImVec2 inner_max = ImGui::GetItemRectMax();
  const FrameStyle& style = frame->style;
  const ImVec2 max(inner_max.x + style.inner_margin.x, inner_max.y + style.inner_margin.y);
  ImGui::SetCursorScreenPos(max);
  ImGui::Dummy(ImVec2(0.0f, 0.0f));
  ImGui::EndGroup();
  ImDrawList* list = ImGui::GetWindowDrawList();
  frame->splitter.SetCurrentChannel(list, 0);
  if (style.fill.a != 0) list->AddRectFilled(frame->start, max, to_imu32(style.fill), style.rounding);
  if (style.fill.a >= kOpaqueEnough) probe_cover(ImRect(frame->start, max), frame->cover_from);
  if (style.border.width > 0.0f) {
    list->AddRect(frame->start, max, to_imu32(style.border.colour), style.rounding, 0, style.border.width);
    probe_outline(ImRect(frame->start, max), style.border.width);
  }
  frame->splitter.Merge(list);
}

bool begin_themed_window(const char* title, bool* open, ImGuiWindowFlags flags) {
  const Theme& t = theme();
  ImGui::PushStyleColor(ImGuiCol_WindowBg, to_imvec4(t.window_fill));
  ImGui::PushStyleColor(ImGuiCol_Border, to_imvec4(t.window_stroke.colour));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, t.window_rounding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, t.window_stroke.width);
  const bool shown = ImGui::Begin(title, open, flags);
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(2);
  return shown;
}

void end_themed_window() { ImGui::End(); }

float begin_scrolled_rows(std::string_view id, float width, float content_height, float max_height) {
  const bool scrolled = content_height > max_height;
  const float height = std::max(1.0f, std::min(content_height, max_height));
  ImGui::BeginChild(ImGui::GetID(id.data(), id.data() + id.size()), ImVec2(width, height), false,
                    scrolled ? ImGuiWindowFlags_AlwaysVerticalScrollbar
                             : ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  return scrolled ? width - ImGui::GetStyle().ScrollbarSize : width;
}

void end_scrolled_rows() { ImGui::EndChild(); }

}  // namespace korva
