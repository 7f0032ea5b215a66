// Helpers of the MISSIONS views: a label text in a colour, the right edge of the
// space left in the current region (a table cell or a frame included), and a themed
// frame across the available width whose content stays inside it.
#pragma once
#include <imgui.h>
#include <imgui_internal.h>

#include <string_view>

#include "text/text_styles.h"
#include "ui/themed.h"

namespace korva {

// The text at the label size in `colour`.
StyledText coloured(std::string_view text, Colour colour);

// The screen x at which the current region ends.
float region_right();

// Opens the frame on construction and closes it on destruction. While it is open
// the region's right edge moves in by the frame's margin, so labels wrap, tables
// size and fields stretch to the frame's inner width instead of running under its
// border.
class WideFrame {
 public:
  explicit WideFrame(const FrameStyle& style);
  ~WideFrame();
  WideFrame(const WideFrame&) = delete;
  WideFrame& operator=(const WideFrame&) = delete;

 private:
  ImGuiWindow* window_;
  float work_right_;
  float content_right_;
};

}  // namespace korva
