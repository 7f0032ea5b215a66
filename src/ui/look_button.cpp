/*
 * Draws buttons with their own colours and opens windows held at a fixed anchor. look_button is
 * built on ImGui's internal item calls: it reserves space, asks for the interaction, then paints
 * shape and label from the theme's visuals with the look's overrides. The window pair shares the
 * font stack: begin_centred_window leaves two fonts pushed, and end_centred_window pops them
 * around the window's end. Controls are also reported to the widget probe.
 */
#include "text/response.h"
#include "text/widget_probe.h"
#include "ui/look_button.h"

#include <imgui_internal.h>

#include "text/font_registry.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"
#include "ui/theme.h"
#include "ui/themed.h"

namespace korva {

bool look_button(std::string_view id, std::string_view label, ImVec2 size, const ButtonLook& look) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  const ImGuiID gid = ImGui::GetID(id.data(), id.data() + id.size());
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  // Space is claimed before the clipping test, so a button scrolled out of view still holds its
  // place and the scroll range stays steady.
  ImGui::ItemSize(size);
  if (!ImGui::ItemAdd(bb, gid)) return false;
  bool hovered = false, held = false;
  // Must follow ItemAdd, and must precede the visuals, which depend on the hovered and held flags
  // it fills in.
  const bool pressed = released_click(ImGui::ButtonBehavior(bb, gid, &hovered, &held));
  probe_control(ControlKind::Button, label.empty() ? id : label);
  WidgetVisuals visuals = widget_visuals(interaction_state(hovered, held, false));
  // An override replaces the theme's value in every state, so a button with its own fill keeps
  // that fill when hovered or held.
  if (look.fill) visuals.fill = *look.fill;
  if (look.border) visuals.border = Stroke{1.0f, *look.border};
  paint_widget_shape(*window->DrawList, bb.Min, bb.Max, visuals);
  RunStyle style;
  style.family = look.bold ? bold_family() : FontFamily::Proportional;
  style.size = look.font_size;
  style.colour = look.text.value_or(visuals.foreground.colour);
  const TextLayout layout = layout_gui_text(plain_rich_text(label, style));
  // Centred on both axes: a label 60 wide in a button 110 wide starts 25 from the left. A label
  // larger than the button sticks out equally on both sides.
  const ImVec2 origin((bb.Min.x + bb.Max.x - layout.size.x) * 0.5f, (bb.Min.y + bb.Max.y - layout.size.y) * 0.5f);
  paint_text_layout(*window->DrawList, origin, layout);
  return pressed;
}

namespace {

// The window's close button as the title bar places it, recorded for the tests.
void probe_close_button(const char* title) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiStyle& style = ImGui::GetStyle();
  const float size = ImGui::GetFontSize();
  const ImRect bar = window->TitleBarRect();
  // The button is a font size plus two paddings wide, against the bar's right edge: with size 15
  // and padding 4 it starts 23 from it.
  const ImVec2 min(bar.Max.x - style.FramePadding.x * 2 - size, bar.Min.y);
  const ImRect rect(min, ImVec2(min.x + size + style.FramePadding.x * 2, min.y + size + style.FramePadding.y * 2));
  ImGui::PushClipRect(window->Rect().Min, window->Rect().Max, false);  // the title bar is outside the body
  // The ID ImGui itself gives a window's close button.
  probe_control_at(ControlKind::Button, window->GetID("#CLOSE"), std::string("close ") + title, rect);
  ImGui::PopClipRect();
}

}  // namespace

bool begin_centred_window(const char* title, bool* open, float title_size, bool bold_title,
                          std::optional<Colour> title_colour, std::optional<ImVec2> fixed_size,
                          std::optional<float> top) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  if (top) {
    // The pivot puts the middle of the window's top edge on the point; the branch below puts the
    // window's centre there. Set on every frame, so the window cannot be dragged away.
    ImGui::SetNextWindowPos(ImVec2(viewport->GetCenter().x, viewport->Pos.y + *top), ImGuiCond_Always,
                            ImVec2(0.5f, 0.0f));
  } else {
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  }
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
  if (fixed_size) {
    ImGui::SetNextWindowSize(*fixed_size, ImGuiCond_Always);
    flags |= ImGuiWindowFlags_NoResize;
  } else {
    flags |= ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize;
  }
  // The title's font stays pushed until the window has ended: a font pushed in one
  // window and popped in another leaves the new window's draw list without the font
  // texture. The body gets the font that was current before.
  ImFont* body_font = ImGui::GetFont();
  ImFont* title_font = font_for(bold_title ? bold_family() : FontFamily::Proportional, title_size);
  // Something is pushed even when no title font was found, so the two pops at the end always
  // match.
  ImGui::PushFont(title_font != nullptr ? title_font : body_font);
  // Begin draws the title, so the colour is needed only across that call; left pushed, it would
  // tint the body too.
  if (title_colour) ImGui::PushStyleColor(ImGuiCol_Text, to_imu32(*title_colour));
  const bool shown = begin_themed_window(title, open, flags);
  if (title_colour) ImGui::PopStyleColor();
  ImGui::PushFont(body_font);
  // A null open means the window has no close box to record.
  if (open != nullptr && shown) probe_close_button(title);
  return shown;
}

// The body font is popped inside the window and the title font after it has ended, the reverse of
// the pushes. Both were pushed even when begin returned false.
void end_centred_window() {
  ImGui::PopFont();
  end_themed_window();
  ImGui::PopFont();
}

}  // namespace korva
