/*
 * Draws one commodity card: an invisible button takes the clicks, and the picture or framed body,
 * icon, fitted name and planet dots are painted over its rectangle. draw_pi_card looks the
 * commodity up, reserves the rectangle, takes the response from the button and then picks one of
 * two bodies, depending on whether the frame picture is packed. The list of supplying planet types
 * is made once per call and feeds both the lit dots and the hover tip. The bodies are child
 * regions of their own, so the cursor is put back under the card once they are done.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>

#include "data_pack/data_pack.h"
#include "text/colour.h"
#include "text/font_registry.h"
#include "text/game_markup.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"
#include "text/widget_probe.h"
#include "ui/pack_images.h"
#include "ui/texture_cache.h"
#include "ui/theme.h"
#include "ui/theme_colours.h"
#include "ui/themed.h"
#include "ui/tooltip.h"
#include "views/colonies/colonies_views.h"
#include "views/colonies/colonies_walks.h"

namespace korva {

namespace {

constexpr std::string_view kFramePicture = "ui/materialblock.png";
constexpr Colour kNameColour = colours::item_name_green;
constexpr Colour kSelectedStroke = colours::colonies_selected_stroke;
constexpr Colour kDarkDot = colours::colonies_dark_dot;
constexpr Colour kPipeColour = colours::colonies_pipe;
constexpr Colour kFramedFill = colours::card_fill;
constexpr float kHoverWidth = 360.0f;
// NoInputs matters here: these regions lie over the card's button, and without it they would take
// the hover and the clicks meant for the button.
constexpr ImGuiWindowFlags kRegionFlags =
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground |
    ImGuiWindowFlags_NoInputs;

// Selection wins over the tier: a selected card gets the 2 wide stroke whatever its tier, any
// other the 1 wide stroke in its tier's dimmed colour.
Stroke card_stroke(std::uint8_t tier, bool selected) {
  if (selected) return Stroke{2.0f, kSelectedStroke};
  return Stroke{1.0f, dimmed_tier_colour(tier)};
}

// The name inside a card with the frame picture, fitted to the region.
void draw_block_name(ImVec2 min, ImVec2 max, std::string_view name) {
  ImGui::SetCursorScreenPos(min);
  // BeginChild reads a size of zero as "the space left" and a negative one as measured from the
  // far edge, so both sides are held at 1 or more on a very small card.
  const ImVec2 size(std::max(max.x - min.x, 1.0f), std::max(max.y - min.y, 1.0f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(size.x, 0), ImVec2(size.x, FLT_MAX));
  ImGui::BeginChild("name", size, false, kRegionFlags);
  fit_bold_text(name, kNameColour);
  ImGui::EndChild();
}

// The card's body without the frame picture: a framed row of the icon and the name.
// `overlay` paints over the body, in the body's own painter (the body is a region of
// its own, drawn above the card's window).
void draw_framed_card(ImVec2 min, float width, const Stroke& stroke, const std::string& icon, std::string_view name,
                      const std::function<void(ImDrawList&)>& overlay) {
  ImGui::SetCursorScreenPos(min);
  // The height is 68: the 54 of the icon, the frame's margin of 6 above and below, and 2 more.
  ImGui::BeginChild("framed", ImVec2(std::max(width, 1.0f), 54 + 12 + 2), false, kRegionFlags);
  begin_themed_frame(FrameStyle{.fill = kFramedFill, .border = stroke, .rounding = 4, .inner_margin = ImVec2(6, 6)});
  const float inner = std::max(ImGui::GetContentRegionAvail().x - 6, 1.0f);
  ImGui::BeginGroup();
  show_pack_image(pack_image(icon, 54));
  ImGui::SameLine(0, 6);
  // The name gets what the icon and the gap leave over: of an inner width of 200 that is 200 - 54
  // - 6 = 140.
  const float name_width = std::max(inner - 54 - 6, 1.0f);
  ImGui::BeginChild("name", ImVec2(name_width, 54), false, kRegionFlags);
  fit_bold_text(name, kNameColour);
  ImGui::EndChild();
  ImGui::EndGroup();
  // An item without height that stretches the content to the inner width, so the frame does not
  // shrink around a narrower row.
  ImGui::Dummy(ImVec2(inner, 0));
  end_themed_frame();
  // Has to run before EndChild: until then the current window is still this region, so the list
  // handed over is the one drawn above the card's window.
  overlay(*ImGui::GetWindowDrawList());
  ImGui::EndChild();
}

// Paints a dot for each of the first eight planets in the order of `pi.planets`, lit when the name
// is in `supply`. The lookup is a binary search, so `supply` must be sorted ascending by name.
void paint_planet_dots(ImDrawList& list, const ImRect& card, const PiDb& pi, const std::vector<std::string>& supply) {
  const float s = planet_dot_spacing(card.GetWidth());
  int k = 0;
  for (const auto& entry : pi.planets) {
    if (k == 8) break;
    const std::string& name = entry.first;
    const bool lit = std::binary_search(supply.begin(), supply.end(), name);
    // Places are counted from the right edge: with a spacing of 14 the dot for k = 7 sits 11 from
    // the edge and the one for k = 0 sits 11 + 7 * 14 = 109 from it. With fewer than eight planets
    // the free places are on the right.
    const ImVec2 centre(card.Max.x - 11 - s * static_cast<float>(7 - k), card.Max.y - 11);
    list.AddCircleFilled(centre, 5, to_imu32(lit ? planet_type_colour(name) : kDarkDot));
    ++k;
  }
}

// The names one after the other, "|" between them; a name that would pass `width`
// starts the next line (the "|" before it ends the line it follows).
void show_supply_planets(const std::vector<std::string>& supply, float width) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, ImGui::GetStyle().ItemSpacing.y));
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float right = ImGui::GetCursorScreenPos().x + width;
  for (std::size_t i = 0; i < supply.size(); ++i) {
    StyledText name;
    name.text = supply[i];
    name.colour = planet_type_colour(supply[i]);
    // Laid out before it is placed, because its width decides below whether it still fits on the
    // current line.
    const TextLayout name_layout = layout_gui_text(plain_rich_text(name.text, resolve_style(name, label_defaults())));
    if (i > 0) {
      ImGui::SameLine();
      StyledText pipe;
      pipe.text = "|";
      pipe.colour = kPipeColour;
      show_label(pipe, kNoWrap);
      // Without this SameLine the name falls to the next line. With the limit at 300, a "|" ending
      // at 250 and a spacing of 4, a name 46 wide stays and one 47 wide wraps.
      if (ImGui::GetItemRectMax().x + spacing + name_layout.size.x <= right) ImGui::SameLine();
    }
    add_text_layout(name_layout);
  }
  ImGui::PopStyleVar();
}

void show_card_hover(std::string_view description, const std::vector<std::string>& supply, float width) {
  const float wrap = std::min(width, kHoverWidth);
  // The game's own description, in its markup (<i>, <b>, links), as the other cards show it.
  if (!description.empty()) show_rich_label(layout_game_markup(description, 13, kTipTextColour), wrap);
  if (!supply.empty()) {
    ImGui::Dummy(ImVec2(0, 16));
    show_supply_planets(supply, wrap);
  }
}

}  // namespace

// Draws the card at the cursor over the full width available. An id without a record still gets a
// card, with an empty name, no description and tier 0, and the probe then knows it as "card <id>".
Response draw_pi_card(const PiDb& pi, const TypeMap& types, std::uint64_t type_id, bool selected) {
  const auto record = pi.commodities.find(type_id);
  const bool known = record != pi.commodities.end();
  const std::string name = known ? std::string(lookup_type_name(types, type_id)) : std::string();
  const std::string_view description = known ? lookup_type_desc(types, type_id) : std::string_view();
  const std::uint8_t tier = known ? record->second.tier : 0;
  const std::vector<std::string> supply = supplying_planet_types(pi, type_id);
  const Stroke stroke = card_stroke(tier, selected);
  const std::string icon = type_icon_path(types, type_id);

  const bool frame_picture = picture_packed(kFramePicture);
  const float w = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const float h = pi_card_height(w, frame_picture);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + w, min.y + h);
  ImGui::InvisibleButton("card", ImVec2(w, h));
  probe_control(ControlKind::Button, name.empty() ? "card " + std::to_string(type_id) : name);
  // Taken straight after the button, before the bodies submit items of their own.
  const Response card = item_response();
  ImDrawList& list = *ImGui::GetWindowDrawList();
  if (frame_picture) {
    paint_pack_picture(list, kFramePicture, min, max);
    // The icon's place is a share of the card, so it scales with the picture: on a card of 300 by
    // 100 it spans 7.68 to 93.84 across and 8.7 to 89.86 down.
    const ImVec2 icon_min(min.x + 0.0256f * w, min.y + 0.087f * h);
    const ImVec2 icon_max(min.x + 0.3128f * w, min.y + 0.8986f * h);
    paint_block_icon(list, icon, icon_min, icon_max);
    // Here the stroke is drawn for a selected card only; the tier's colour shows just in the
    // framed body.
    if (selected) list.AddRect(min, max, to_imu32(stroke.colour), 3, 0, stroke.width);
    paint_planet_dots(list, card.rect, pi, supply);
    draw_block_name(ImVec2(icon_max.x + 8, min.y + 5), ImVec2(max.x - 8, max.y - 5), name);
  } else {
    draw_framed_card(min, w, stroke, icon, name,
                     [&](ImDrawList& body) { paint_planet_dots(body, card.rect, pi, supply); });
  }
  // Both bodies move the cursor. It returns to the card's lower edge, and an item without height
  // lets the layout go on from there whichever body was drawn.
  ImGui::SetCursorScreenPos(ImVec2(min.x, max.y));
  ImGui::Dummy(ImVec2(w, 0));
  if (!description.empty() || !supply.empty())
    show_tooltip_body(card, [&](float width) { show_card_hover(description, supply, width); });
  return card;
}

}  // namespace korva
