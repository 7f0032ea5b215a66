/*
 * Draws one icon with a tooltip for each tag key that has a tip, and skips the other keys. The row
 * function counts those keys first to work out the starting x of a right-aligned row, then hands
 * the drawing over. Both passes use the same tip lookup, so the computed width matches the icons
 * drawn.
 */
#include "views/missions/mission_tags.h"

#include <algorithm>

#include <imgui.h>

#include "text/text_styles.h"
#include "ui/pack_images.h"
#include "ui/tooltip.h"
#include "views/missions/mission_frames.h"
#include "views/missions/missions_logic.h"

namespace korva {
namespace {

std::size_t known_tags(const TextList& tags) {
  return static_cast<std::size_t>(
      std::count_if(tags.begin(), tags.end(), [](const std::string& key) { return tag_tip(key).has_value(); }));
}

float row_right_edge() { return region_right(); }

}  // namespace

void draw_tag_icons(const TextList& tags, float size, const std::optional<std::string>* blitz) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float left = ImGui::GetCursorScreenPos().x;
  bool first = true;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const std::optional<std::string_view> tip = tag_tip(tags[i]);
    if (!tip) continue;
    // Tests the right edge of the icon drawn last; when wrapping, x goes back to the first icon's
    // start.
    if (!first) {
      // Next to the last icon while it fits, else at the start of a new line.
      const float next = ImGui::GetItemRectMax().x + spacing;
      if (next + size <= row_right_edge()) {
        ImGui::SameLine();
      } else {
        ImGui::SetCursorScreenPos(ImVec2(left, ImGui::GetCursorScreenPos().y));
      }
    }
    first = false;
    ImGui::PushID(static_cast<int>(i));
    const Response icon = show_pack_image(pack_image("tags/" + tags[i] + ".png", size));
    show_tooltip(icon, tip_text_owned(tag_hover_text(tags[i], *tip, blitz)));
    ImGui::PopID();
  }
}

void show_tag_row(const TextList& tags, float size, const std::optional<std::string>* blitz, bool right_aligned) {
  const std::size_t n = known_tags(tags);
  ImGui::BeginGroup();
  if (right_aligned && n > 0) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Three icons of 20 with a spacing of 8 take 76. A row wider than the room starts at the
    // cursor instead and wraps.
    const float width = static_cast<float>(n) * size + static_cast<float>(n - 1) * spacing;
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    const float x = std::max(cursor.x, row_right_edge() - width);
    ImGui::SetCursorScreenPos(ImVec2(x, cursor.y));
  }
  // With no known tag, an empty item keeps the row's height.
  if (n == 0) ImGui::Dummy(ImVec2(0, size));
  draw_tag_icons(tags, size, blitz);
  ImGui::EndGroup();
}

}  // namespace korva
