// One-line texts of the map in one style, measured and painted without building a
// text layout: the map draws hundreds of labels a frame. A text holding a line
// break goes through the rich-text layer instead, so both paths look the same.
#pragma once
#include <string_view>

#include <imgui.h>

#include "text/rich_text.h"

namespace korva {

struct MapLine {
  std::string_view text;  // not owned: lives at least as long as the line is used
  RunStyle style;
  ImFont* font = nullptr;
  ImVec2 size{0, 0};
  bool multi_row = false;
};

// Measures `text` in the family and size (the GUI's fonts, as the rich-text layer).
MapLine map_line(std::string_view text, FontFamily family, float size, Colour colour);
// The width alone.
float map_line_width(std::string_view text, FontFamily family, float size);
// Paints the line with its top-left at `origin`, clipped like paint_text_layout, and
// records it in the widget probe when one is recording.
void paint_map_line(ImDrawList& list, ImVec2 origin, const MapLine& line);

}  // namespace korva
