/*
 * Draws a centred row of planet type buttons that share one optional selection. show_planet_types
 * lays out the row and show_planet_button draws each cell, writing a clicked name into the
 * caller's `selected`. The planet's name is the key to the rest: the widget id, the colour, the
 * picture's path and the description in the hover tip.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "data_pack/data_pack.h"
#include "text/colour.h"
#include "text/font_registry.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"
#include "text/widget_probe.h"
#include "ui/pack_images.h"
#include "ui/texture_cache.h"
#include "ui/theme_colours.h"
#include "ui/tooltip.h"
#include "views/colonies/colonies_views.h"
#include "views/colonies/colonies_walks.h"

namespace korva {

namespace {

constexpr Colour kSelectedRed = colours::colonies_selected_red;
constexpr Colour kSquareFill = colours::colonies_square_fill;
constexpr float kCellExtra = 30.0f;  // the caption below the square
constexpr float kHoverWidth = 340.0f;

TextLayout line_in(std::string_view text, float size, FontFamily family, Colour colour) {
  RunStyle style;
  style.family = family;
  style.size = size;
  style.colour = colour;
  return layout_gui_text(plain_rich_text(text, style));
}

// The first character of the name (a whole UTF-8 sequence).
std::string_view first_character(std::string_view name) {
  if (name.empty()) return name;
  // Bytes that continue a UTF-8 sequence have 10 as their top two bits, so the end moves past
  // them: for a name starting with the bytes C3 89 it goes from 1 to 2 and both bytes are
  // returned.
  std::size_t end = 1;
  while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
  return name.substr(0, end);
}

void show_planet_button(const std::string& name, float cell_width, float square, std::optional<std::string>& selected,
                        const TextMap& planet_desc) {
  // The button inside has the same label in each cell, so the name tells them apart; names within
  // a row must differ.
  ImGui::PushID(name.data(), name.data() + name.size());
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  const ImVec2 size(cell_width, square + kCellExtra);
  ImGui::InvisibleButton("planet", size);
  probe_control(ControlKind::Button, name);
  const Response cell = item_response();
  // Read before the click is stored below, so a button clicked now is painted as selected from the
  // next frame on.
  const bool is_selected = selected == name;
  const Colour colour = planet_type_colour(name);
  ImDrawList& list = *ImGui::GetWindowDrawList();
  const float cx = top_left.x + cell_width / 2;
  // The square's centre stays 25 below the cell's top whatever its size: a side of 50 spans 0 to
  // 50, a side of 40 spans 5 to 45.
  const ImVec2 smin(cx - square / 2, top_left.y + 25 - square / 2);
  const ImVec2 smax(cx + square / 2, top_left.y + 25 + square / 2);
  list.AddRectFilled(smin, smax, to_imu32(kSquareFill), 6);
  if (is_selected)
    list.AddRect(smin, smax, to_imu32(kSelectedRed), 6, 0, 2.5f);
  else
    list.AddRect(smin, smax, to_imu32(colour), 6, 0, 1.5f);
  const std::string picture = "planets/" + name + ".png";
  if (picture_packed(picture)) {
    paint_pack_picture(list, picture, ImVec2(smin.x + 3, smin.y + 3), ImVec2(smax.x - 3, smax.y - 3));
  } else {
    // Without a packed picture the name's first character stands in, centred in the square.
    const TextLayout letter = line_in(first_character(name), 20, FontFamily::Proportional, colour);
    paint_text_layout(list, ImVec2(cx - letter.size.x / 2, (smin.y + smax.y - letter.size.y) / 2), letter);
  }
  const TextStyleSpec caption_font = bold_font(13.5f);
  const TextLayout caption = line_in(name, caption_font.size, caption_font.family, is_selected ? kSelectedRed : colour);
  // The caption's middle lies 12 above the cell's lower edge: with a square of 50 the cell is 80
  // high and the middle is at 68.
  paint_text_layout(list, ImVec2(cx - caption.size.x / 2, top_left.y + size.y - 12 - caption.size.y / 2), caption);
  if (const auto desc = planet_desc.find(name); desc != planet_desc.end()) {
    show_tooltip_body(cell, [&](float width) { show_planet_hover(name, desc->second, width); });
  }
  // Clicking the selected planet again keeps it selected; nothing here clears the choice.
  if (cell.clicked) selected = name;
  ImGui::PopID();
}

}  // namespace

void show_planet_hover(std::string_view name, std::string_view description, float width) {
  const float wrap = std::min(width, kHoverWidth);
  const TextStyleSpec font = bold_font(14);
  StyledText title;
  title.text = std::string(name);
  title.size = font.size;
  title.family = font.family;
  title.colour = planet_type_colour(name);
  show_label(title, wrap);
  ImGui::Dummy(ImVec2(0, 4));
  show_label(tip_text(description), wrap);
}

void show_planet_types(float cell_width, const std::vector<std::string>& names, std::optional<std::string>& selected,
                       const TextMap& planet_desc, float square) {
  // With no horizontal spacing the cells touch, so the row is exactly as wide as the sum used for
  // centring below.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, ImGui::GetStyle().ItemSpacing.y));
  // Eight cells of 70 in a width of 700 leave 140, so the row starts 70 in. A row wider than the
  // space starts at the left edge.
  const float lead = std::max((ImGui::GetContentRegionAvail().x - static_cast<float>(names.size()) * cell_width) / 2, 0.0f);
  ImGui::BeginGroup();
  // Gives the first SameLine an item to follow and sets the row's height, even when the lead is 0.
  ImGui::Dummy(ImVec2(lead, square + kCellExtra));
  for (const std::string& name : names) {
    ImGui::SameLine();
    show_planet_button(name, cell_width, square, selected, planet_desc);
  }
  ImGui::EndGroup();
  ImGui::PopStyleVar();
}

}  // namespace korva
