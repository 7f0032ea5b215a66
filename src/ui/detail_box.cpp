/*
 * Draws labels and framed, scrolling text boxes at the ImGui cursor. Both box functions hand a
 * body callback to description_frame, which paints the frame, opens the scroll area, runs the
 * callback inside it and then claims the whole box in the layout. The callbacks differ only in
 * laying out plain text or game markup, and both fall back to a weak label. Everything here needs
 * a current ImGui window.
 */
#include "ui/detail_box.h"

#include <imgui.h>

#include <algorithm>

#include "text/colour.h"
#include "text/game_markup.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"
#include "ui/theme_colours.h"
#include "ui/tooltip.h"

namespace korva {

namespace {

constexpr Colour kBoxFill = colours::panel_fill;
constexpr Colour kBoxBorder = colours::panel_border;
constexpr Colour kBoxText = colours::panel_text;
constexpr float kBoxRounding = 4.0f;
constexpr float kMarginLeft = 14.0f;
constexpr float kMarginRight = 8.0f;
constexpr float kMarginTop = 12.0f;
constexpr float kMarginBottom = 6.0f;
constexpr float kBoxTextSize = 13.5f;

}  // namespace

void show_centred_label(const StyledText& text) {
  const TextLayout layout = layout_gui_text(plain_rich_text(text.text, resolve_style(text, label_defaults())));
  const float room = ImGui::GetContentRegionAvail().x;
  // A label of 120 in a room of 200 moves right by 40; one wider than the room stays at the left
  // edge instead of starting outside it.
  if (room > layout.size.x) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (room - layout.size.x) / 2);
  add_text_layout(layout);
}

namespace {

// The box's frame and scroll area around `body`, which draws the text.
template <class Body>
void description_frame(std::string_view id, float width, float scroll_height, const Body& body) {
  const ImVec2 min = ImGui::GetCursorScreenPos();
  // The scroll height excludes the margins: 100 gives a box 118 high.
  const ImVec2 max(min.x + width, min.y + kMarginTop + scroll_height + kMarginBottom);
  ImDrawList& list = *ImGui::GetWindowDrawList();
  // The frame goes into the parent's draw list before the child opens, so the text lands on top of
  // it.
  list.AddRectFilled(min, max, to_imu32(kBoxFill), kBoxRounding);
  list.AddRect(min, max, to_imu32(kBoxBorder), kBoxRounding, 0, 1.0f);
  ImGui::BeginGroup();
  ImGui::SetCursorScreenPos(ImVec2(min.x + kMarginLeft, min.y + kMarginTop));
  // Both ends of the view are passed because a string_view need not end in a null.
  const ImGuiID scroll_id = ImGui::GetID(id.data(), id.data() + id.size());
  // A box 300 wide leaves 278 for text; the floor of 1 matters because ImGui reads a zero or
  // negative child size as room to fill.
  const float inner = std::max(width - kMarginLeft - kMarginRight, 1.0f);
  ImGui::BeginChild(scroll_id, ImVec2(inner, std::max(scroll_height, 1.0f)), false,
                    ImGuiWindowFlags_NoBackground);
  body();
  // ImGui wants EndChild after every BeginChild, whatever that returned.
  ImGui::EndChild();
  // Back to the corner, so the Dummy covers margins and frame too and what follows starts below
  // the box, not below the text.
  ImGui::SetCursorScreenPos(min);
  ImGui::Dummy(ImVec2(width, max.y - min.y));
  ImGui::EndGroup();
}

}  // namespace

void show_description_box(std::string_view id, float width, float scroll_height, std::string_view text,
                          std::string_view empty_text) {
  description_frame(id, width, scroll_height, [&] {
    if (!text.empty()) {
      StyledText body;
      body.text = std::string(text);
      body.size = kBoxTextSize;
      body.colour = kBoxText;
      show_label(body);
    } else if (!empty_text.empty()) {
      show_weak_label(empty_text);
    }
  });
}

void show_markup_description_box(std::string_view id, float width, float scroll_height, std::string_view markup,
                                 std::string_view empty_text) {
  description_frame(id, width, scroll_height, [&] {
    if (!markup.empty()) {
      show_rich_label(layout_game_markup(markup, kBoxTextSize, kBoxText));
    } else if (!empty_text.empty()) {
      show_weak_label(empty_text);
    }
  });
}

// Reads the current ImGui style, so the colour is fixed at the time of the call.
StyledText weak_text(std::string_view text, float size) {
  StyledText weak;
  weak.text = std::string(text);
  weak.size = size;
  weak.colour = from_imvec4(ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  return weak;
}

void show_weak_label(std::string_view text, float size) { show_label(weak_text(text, size)); }

}  // namespace korva
