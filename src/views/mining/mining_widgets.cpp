/*
 * Small text helpers for the mining views: a feed notice, a label in the theme's disabled colour,
 * and a framed, scrolling text box that falls back to that label when it has no text.
 */
#include <imgui.h>

#include "shell/widgets/colour.h"
#include "shell/widgets/text_styles.h"
#include "shell/widgets/themed.h"
#include "views/mining/mining_views.h"

namespace korva {

namespace {
constexpr Colour kFeedUpdating = rgb(225, 80, 70);
constexpr Colour kDescriptionText = rgb(150, 220, 160);
}  // namespace

void show_price_feed_updating(float size) { show_label(style_text(size, true, "PRICE FEED UPDATING", kFeedUpdating)); }

void show_weak_label(std::string_view text) {
  StyledText weak;
  weak.text = std::string(text);
  // ImGui stores channels as floats from 0 to 1, so 0.5 becomes 127 after truncation. Alpha is set
  // to 255, dropping any transparency.
  const ImVec4 c = ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled);
  weak.colour = Colour{static_cast<std::uint8_t>(c.x * 255), static_cast<std::uint8_t>(c.y * 255),
                       static_cast<std::uint8_t>(c.z * 255), 255};
  show_label(weak);
}

void show_description_box(const char* id, float width, float height, std::string_view text,
                          std::string_view empty_text) {
  ImGui::BeginGroup();
  ImGui::PushItemWidth(width);
  // 28 is the frame's 14 units of padding on both sides.
  const float inner = width - 28;
  begin_themed_frame(FrameStyle{rgb(18, 26, 20), Stroke{1, rgb(60, 130, 80)}, 4, ImVec2(14, 12)});
  // ImGui reads a zero or negative child width as "fill the rest", hence the minimum of 1.
  ImGui::BeginChild(id, ImVec2(inner > 0 ? inner : 1, height), false);
  if (!text.empty()) {
    StyledText body;
    body.text = std::string(text);
    body.size = 13.5f;
    body.colour = kDescriptionText;
    show_label(body);
  } else if (!empty_text.empty()) {
    show_weak_label(empty_text);
  }
  ImGui::EndChild();
  end_themed_frame();
  ImGui::PopItemWidth();
  ImGui::EndGroup();
}

}  // namespace korva
