/*
 * Builds coloured label text, finds the screen x where the region ends, and narrows the current
 * window's right edge while a frame object lives.
 */
#include "views/missions/mission_frames.h"

#include <algorithm>
#include <string>

namespace korva {

StyledText coloured(std::string_view text, Colour colour) {
  StyledText styled;
  styled.text = std::string(text);
  styled.colour = colour;
  return styled;
}

float region_right() { return ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x; }

WideFrame::WideFrame(const FrameStyle& style)
    : window_(ImGui::GetCurrentWindow()),
      work_right_(window_->WorkRect.Max.x),
      content_right_(window_->ContentRegionRect.Max.x) {
  // Both values come from the region outside the frame: with 400 units free and a margin of 12,
  // content gets 376, and the zero-height item below holds the frame that wide.
  const float inner = ImGui::GetContentRegionAvail().x - 2 * style.inner_margin.x;
  const float right = region_right() - style.inner_margin.x;
  begin_themed_frame(style);
  window_->WorkRect.Max.x = std::min(window_->WorkRect.Max.x, right);
  window_->ContentRegionRect.Max.x = std::min(window_->ContentRegionRect.Max.x, right);
  ImGui::Dummy(ImVec2(std::max(inner, 1.0f), 0));
}

WideFrame::~WideFrame() {
  window_->WorkRect.Max.x = work_right_;
  window_->ContentRegionRect.Max.x = content_right_;
  end_themed_frame();
}

}  // namespace korva
